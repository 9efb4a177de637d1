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

} // namespace vm::text
