#pragma once
// The rules of the rest-day calendar, without widgets: the month text of a schedule, the days
// of a month, the weekly rest days of a month and the copy of another month's rest days.
//
// A month text is six digits: a four-digit year and a two-digit month. With Taiwan years
// (date_format '0') the year is the Taiwan year written with leading zeros to four digits.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::masterdata {

struct RestLine {
    int lineNo = 0;
    QDate date;
    QString note;       // holdnote
    QString remark;     // holdrem
    QString worktype;
};

class RestDays
{
public:
    // Whether the settings write Taiwan years (date_format '0').
    static bool taiwanYears();

    // The month of the working date as a month text.
    static QString defaultMonth(const QDate &today, bool taiwan);
    // The first day of the month a month text names; invalid when it names none (not six
    // digits, or a month part outside 01 to 12).
    static QDate firstDay(const QString &month, bool taiwan);
    // Days of the month a month text names; 0 when it names none.
    static int daysOfMonth(const QString &month, bool taiwan);

    // Every Saturday ("星期六") and Sunday ("星期日") of the month, in date order, numbered 1..n.
    static QList<RestLine> weeklyLines(const QString &month, bool taiwan);

    struct Copy {
        QList<RestLine> lines;      // as stored, in line order
        int monthday = 0;           // the source month's days
        int hwkday = 0;             // and working days
        bool found = false;         // the source month had lines
        QString failure;            // the warning of a read that failed (then nothing found)
    };
    // The rest days of the schedule `sourceNo` in line order, with their own line numbers and
    // dates, and the month's day counts. Every value is a bound parameter.
    static Copy copyMonth(const QSqlDatabase &db, const QString &sourceNo);
};

} // namespace vm::masterdata
