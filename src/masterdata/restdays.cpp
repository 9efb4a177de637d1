/*
 * Turns a six-digit month text into dates and builds the rest-day lines of a month, either from
 * its weekends or from a stored schedule. The month functions all go through firstDay, so a text
 * it rejects gives no lines and a day count of 0. copyMonth reads the lines first and the day
 * counts second, and a failed read at either step leaves only the failure text in the result.
 */
#include "masterdata/restdays.h"

#include "common/readfailure.h"
#include "common/settings.h"
#include "platform/db/values.h"
#include "platform/db/schema.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vm::masterdata {

bool RestDays::taiwanYears()
{
    return setting(QStringLiteral("date_format")) == QLatin1String("0");
}

QString RestDays::defaultMonth(const QDate &today, bool taiwan)
{
    // May 2024 gives "011305" with Taiwan years (2024 - 1911 = 113) and "202405" without.
    const int year = taiwan ? today.year() - 1911 : today.year();
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(today.month(), 2, 10, QLatin1Char('0'));
}

QDate RestDays::firstDay(const QString &month, bool taiwan)
{
    const QString m = month.trimmed();
    if (m.size() != 6)
        return {};
    for (const QChar c : m)
        if (!c.isDigit())
            return {};
    // The reverse of defaultMonth: "011305" with Taiwan years is 113 + 1911 = 2024, month 5.
    const int year = m.left(4).toInt() + (taiwan ? 1911 : 0);
    const int mon = m.mid(4, 2).toInt();
    if (mon < 1 || mon > 12)
        return {};
    // QDate has no year 0, so "000005" without Taiwan years still comes out invalid here.
    return QDate(year, mon, 1);
}

int RestDays::daysOfMonth(const QString &month, bool taiwan)
{
    const QDate d = firstDay(month, taiwan);
    return d.isValid() ? d.daysInMonth() : 0;
}

QList<RestLine> RestDays::weeklyLines(const QString &month, bool taiwan)
{
    QList<RestLine> out;
    const QDate first = firstDay(month, taiwan);
    if (!first.isValid())
        return out;
    // Testing for a changed month, not a larger one, also ends December, where the next day is in
    // month 1.
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        if (d.dayOfWeek() == Qt::Saturday)
            out << RestLine{int(out.size()) + 1, d, QStringLiteral("星期六"), {}, {}};
        else if (d.dayOfWeek() == Qt::Sunday)
            out << RestLine{int(out.size()) + 1, d, QStringLiteral("星期日"), {}, {}};
    }
    return out;
}

RestDays::Copy RestDays::copyMonth(const QSqlDatabase &db, const QString &sourceNo)
{
    Copy c;
    // The table definitions supply the field types that fromStorage needs; if either is missing,
    // the result has neither lines nor a failure text.
    const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("rstitem"));
    const db::TableDef *h = db::SchemaRegistry::instance().table(QStringLiteral("rstday"));
    if (!t || !h)
        return c;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT line_no, holdate, holdnote, holdrem, worktype FROM rstitem WHERE rstno = ? "
                             "ORDER BY line_no, \"_id\""));
    q.addBindValue(sourceNo.trimmed());
    if (!q.exec()) {
        c.failure = readFailureText(QStringLiteral("rstitem"), db::QueryResult::failed(q.lastError().text()));
        return c;
    }
    while (q.next()) {
        c.found = true;
        RestLine l;
        l.lineNo = int(db::fromStorage(*t->field(QStringLiteral("line_no")), q.value(0)).value<text::Decimal>().integerPart());
        l.date = db::fromStorage(*t->field(QStringLiteral("holdate")), q.value(1)).toDate();
        l.note = q.value(2).toString();
        l.remark = q.value(3).toString();
        l.worktype = q.value(4).toString();
        c.lines << l;
    }
    // A statement that fails part-way has not given its lines.
    if (q.lastError().isValid()) {
        c = Copy{};
        c.failure = readFailureText(QStringLiteral("rstitem"), db::QueryResult::failed(q.lastError().text()));
        return c;
    }
    const db::QueryResult m = db::runQuery(
        db, QStringLiteral("SELECT monthday, hwkday FROM rstday WHERE rstno = ? ORDER BY \"_id\" LIMIT 1"), {sourceNo.trimmed()});
    // The lines already read are dropped too, so a caller never gets lines without knowing that
    // their day counts failed.
    if (!m.ok) {
        c = Copy{};
        c.failure = readFailureText(QStringLiteral("rstday"), m);
        return c;
    }
    // A schedule without a header row keeps its lines and leaves both counts at 0; found speaks of
    // the lines only.
    if (m.found()) {
        c.monthday = int(db::fromStorage(*h->field(QStringLiteral("monthday")), m.value(QStringLiteral("monthday")))
                             .value<text::Decimal>()
                             .integerPart());
        c.hwkday = int(db::fromStorage(*h->field(QStringLiteral("hwkday")), m.value(QStringLiteral("hwkday")))
                           .value<text::Decimal>()
                           .integerPart());
    }
    return c;
}

} // namespace vm::masterdata
