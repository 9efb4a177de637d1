#pragma once
// Dates as the screens show them. Storage is always Gregorian (QDate); the Taiwan calendar
// (year - 1911) is presentation only. The code is the value of the setting date_format:
//   "1" month/day/year, "2" year/month/day, "3" day/month/year (four-digit Gregorian years),
//   anything else ("0", blank) year.month.day in the Taiwan calendar.

#include <QDate>
#include <QString>

namespace vm::text {

enum class DateOrder { YMD, MDY, DMY };

struct DateStyle {
    DateOrder order = DateOrder::YMD;
    QChar separator = QLatin1Char('.');
    bool roc = true;              // Taiwan years
};

DateStyle dateStyle(const QString &dateFormatCode);

// Taiwan year of a Gregorian year (calendar year - 1911).
inline int rocYear(int gregorianYear) { return gregorianYear - 1911; }

// "115.12.22" for code "0", "12/22/2026" for "1", and so on; an invalid date gives an empty text.
// The Taiwan year is shown with at least three digits, zero-padded.
QString formatDate(const QDate &d, const QString &dateFormatCode);

// Reads a date typed in the given format: separators may be '.', '/' or '-', or none at all
// (then the digits are split by position: yyyMMdd / yyyyMMdd for year first, MMddyyyy, ddMMyyyy).
// Taiwan years take 1 to 4 digits. Blank text gives an invalid (empty) date; ok tells whether
// the text was a date (a blank text counts as a valid empty date).
QDate parseDate(const QString &text, const QString &dateFormatCode, bool *ok = nullptr);

// ISO text for storage ('' for the empty date) and back.
QString toIso(const QDate &d);
QDate fromIso(const QString &iso);

// The stored form yyyy-MM-dd read digit by digit, from UTF-16 or Latin-1/UTF-8 units; false
// (date untouched) for any other text. A stored day that does not exist gives an invalid date,
// as Qt's reading of ISO dates does.
template <typename Unit>
bool storedDigits(const Unit *t, qsizetype size, QDate *date)
{
    if (size != 10 || t[4] != Unit('-') || t[7] != Unit('-'))
        return false;
    int parts[3] = {0, 0, 0};
    for (int i = 0, p = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            ++p;
            continue;
        }
        if (t[i] < Unit('0') || t[i] > Unit('9'))
            return false;
        parts[p] = parts[p] * 10 + int(t[i] - Unit('0'));
    }
    *date = QDate(parts[0], parts[1], parts[2]);
    return true;
}

} // namespace vm::text
