/*
 * Computes monthly room nights and room income, goods totals and customer stay totals from
 * bookings and stays. Each selection turns its inputs into a Where, runs one ordered query and
 * adds the rows up in C++. The three room statistics share monthRows, which reads its columns by
 * position and spreads each span over the months through forEachNight. Amounts stay scaled
 * integers while they are summed and become Decimal only when a result row is filled.
 */
#include "reports/monthstats.h"

#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"
#include "reports/selection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace vm::reports {

using text::Decimal;

namespace {

// Dates are stored as ISO text. Null or empty text gives an invalid date, for which forEachNight
// yields no nights.
QDate dateOf(const QVariant &stored)
{
    return QDate::fromString(stored.toString(), Qt::ISODate);
}

// The room statistics over a query giving, per candidate: hsno, hsname, hsqty, stdate, nights
// quantity, price of a night (all as stored), ordered by room number.
ReportTable monthRows(QSqlQuery &q, bool amounts, const QDate &from, const QDate &to)
{
    ReportTable t(monthColumns(amounts));
    QHash<QString, int> rowOf;
    // Indexed directly by month number, 1 to 12; element 0 stays unused.
    struct Sums {
        qint64 m[13] = {};
    };
    QList<Sums> sums;
    QList<QVariantList> heads;
    while (q.next()) {
        const QString hsno = q.value(0).toString();
        const qint64 price = q.value(5).toLongLong();
        // The row is looked up at the first night inside the range, so a room whose candidates
        // have no such night gets no row at all. Later nights of the same span reuse the index.
        int row = -1;
        forEachNight(dateOf(q.value(3)), q.value(4).toLongLong(), from, to, [&](const QDate &d) {
            if (row < 0) {
                auto it = rowOf.constFind(hsno);
                if (it == rowOf.cend()) {
                    // A room missing from the room file keeps a blank name and 0 persons.
                    it = rowOf.insert(hsno, int(sums.size()));
                    // sums and heads grow together, so one index serves both, and rows keep the
                    // order in which the query first brings each room.
                    sums.append(Sums());
                    heads.append(
                        QVariantList{hsno, q.value(1).toString(),
                                     QVariant::fromValue(Decimal::fromScaled(q.value(2).toLongLong(), 0))});
                }
                row = it.value();
            }
            // Three nights from 30 January at 1000.0000, stored as 10000000, add 20000000 to m[1]
            // and 10000000 to m[2]; without amounts they add 2 and 1.
            sums[row].m[d.month()] += amounts ? price : 1;
        });
    }
    for (int r = 0; r < sums.size(); ++r) {
        QVariantList values = heads.at(r);
        qint64 total = 0;
        // Values are appended in the order of monthColumns: three room columns, twelve months,
        // then the total.
        for (int m = 1; m <= 12; ++m) {
            total += sums.at(r).m[m];
            values << QVariant::fromValue(amounts ? Decimal::fromScaled(sums.at(r).m[m], 4)
                                                  : Decimal::fromScaled(sums.at(r).m[m], 0));
        }
        values << QVariant::fromValue(amounts ? Decimal::fromScaled(total, 4)
                                              : Decimal::fromScaled(total, 0));
        t.append(values);
    }
    return t;
}

// Must give the same six columns in the same order as kStaySelect, since monthRows reads both by
// position. The left join keeps lines whose room is not in house.
const QString kLineSelect =
    QStringLiteral("SELECT i.hsno, h.hsname, h.hsqty, i.stdate, i.tradeqty, i.saleprice FROM orsitem i"
                   " JOIN orsalc s ON s.salcno = i.salcno LEFT JOIN house h ON h.hsno = i.hsno");
const QString kStaySelect =
    QStringLiteral("SELECT t.hsno, h.hsname, h.hsqty, t.stdate, t.dayqty, t.thprice FROM stay t"
                   " LEFT JOIN house h ON h.hsno = t.hsno");

} // namespace

QPair<QDate, QDate> yearRange(int year, bool taiwanYears)
{
    // Zero is tested before the offset, otherwise an empty Taiwan year would turn into 1911.
    // Taiwan year 113 gives 1 January to 31 December 2024.
    if (year == 0)
        return {};
    const int y = taiwanYears ? year + 1911 : year;
    return {QDate(y, 1, 1), QDate(y, 12, 31)};
}

QList<db::FieldDef> monthColumns(bool amounts)
{
    const QString n = amounts ? QStringLiteral("N(13,4)") : QStringLiteral("N(13,0)");
    QStringList defs = {QStringLiteral("hsno C(15)"), QStringLiteral("hsname C(60)"),
                        QStringLiteral("hsqty N(13,0)")};
    for (int m = 1; m <= 12; ++m)
        defs << QStringLiteral("m%1 ").arg(m) + n;
    defs << QStringLiteral("totm ") + n;
    return ReportTable::columnsOf(defs);
}

ReportTable selectPorsalcm(db::DataSession &session, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates")), to = in.dateTo(QStringLiteral("dates"));
    Where w;
    // The condition only narrows the candidates; forEachNight decides which nights count.
    w.overlap(QStringLiteral("i"), from, to);
    w.range(QStringLiteral("i.hsno"), in.from(QStringLiteral("rooms")), in.to(QStringLiteral("rooms")));
    const QString sf = in.from(QStringLiteral("staff")), st = in.to(QStringLiteral("staff"));
    // With both ends blank no staff condition is added at all, unlike the room range, which is
    // always passed on.
    if (!sf.isEmpty() || !st.isEmpty())
        w.range(QStringLiteral("s.salesno"), sf, st);
    // The room type comes from the left-joined house row, so choosing one also drops lines whose
    // room is missing there.
    w.equal(QStringLiteral("h.hstno"), in.text(QStringLiteral("hstno")));
    // States 1 to 3 are compared with clsmark as they are; 4, the default, adds no condition.
    const int state = in.number(QStringLiteral("state"), 4);
    if (state >= 1 && state <= 3)
        w.add(QStringLiteral("s.clsmark = ?"), state);
    QSqlQuery q = runSelection(session, kLineSelect + w.sql() + QStringLiteral(" ORDER BY i.hsno"), w.values);
    return monthRows(q, false, from, to);
}

ReportTable selectPctmm(db::DataSession &session, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates")), to = in.dateTo(QStringLiteral("dates"));
    Where w;
    w.overlap(QStringLiteral("t"), from, to);
    w.range(QStringLiteral("t.hsno"), in.from(QStringLiteral("rooms")), in.to(QStringLiteral("rooms")));
    w.equal(QStringLiteral("t.ctmno"), in.text(QStringLiteral("ctmno")));
    w.equal(QStringLiteral("t.salesno"), in.text(QStringLiteral("salesno")));
    QSqlQuery q = runSelection(session, kStaySelect + w.sql() + QStringLiteral(" ORDER BY t.hsno"), w.values);
    return monthRows(q, false, from, to);
}

ReportTable selectPhousem(db::DataSession &session, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates")), to = in.dateTo(QStringLiteral("dates"));
    // Any value other than 1 reads stays, which is also the default.
    const bool bookings = in.number(QStringLiteral("source"), 2) == 1;
    const QString a = bookings ? QStringLiteral("i") : QStringLiteral("t");
    Where w;
    w.overlap(a, from, to);
    w.range(a + QStringLiteral(".hsno"), in.from(QStringLiteral("rooms")), in.to(QStringLiteral("rooms")));
    w.equal(a + QStringLiteral(".ctmno"), in.text(QStringLiteral("ctmno")));
    // A booking line carries its own customer number, but its staff code is on the booking head; a
    // stay holds both.
    w.equal((bookings ? QStringLiteral("s") : a) + QStringLiteral(".salesno"),
            in.text(QStringLiteral("salesno")));
    // Leaves out bookings marked 2 (保留) or 3 (取消), the same marks the state option of
    // selectPorsalcm compares.
    if (bookings)
        w.addTerm(QStringLiteral("s.clsmark NOT IN (2, 3)"));
    QSqlQuery q = runSelection(session,
                      (bookings ? kLineSelect : kStaySelect) + w.sql() + QStringLiteral(" ORDER BY ") + a
                          + QStringLiteral(".hsno"),
                      w.values);
    return monthRows(q, true, from, to);
}

ReportTable selectPorsitemgm(db::DataSession &session, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates")), to = in.dateTo(QStringLiteral("dates"));
    const bool bookings = in.number(QStringLiteral("kind"), 2) == 1;
    Where w;
    // The document's date, both ends inclusive; an empty end keeps only empty dates.
    if (from.isValid())
        w.add(QStringLiteral("s.datadate >= ?"), isoOrNull(from));
    w.add(QStringLiteral("s.datadate <= ?"), isoOrNull(to));
    w.range(QStringLiteral("g.goodno"), in.from(QStringLiteral("goods")), in.to(QStringLiteral("goods")));
    // Here s is the booking head or the stay, depending on the source. Both queries use that
    // alias, so the date and staff conditions fit either one; only the customer number changes
    // table.
    w.equal((bookings ? QStringLiteral("g") : QStringLiteral("s")) + QStringLiteral(".ctmno"),
            in.text(QStringLiteral("ctmno")));
    w.equal(QStringLiteral("s.salesno"), in.text(QStringLiteral("salesno")));
    QString sql;
    if (bookings) {
        w.addTerm(QStringLiteral("s.clsmark NOT IN (2, 3)"));
        sql =
            QStringLiteral("SELECT g.goodno, d.goodname, d.unit, g.tradeqty, g.saleprice FROM orsitemg g"
                           " JOIN orsalc s ON s.salcno = g.salcno LEFT JOIN goods d ON d.goodno = g.goodno");
    } else {
        sql = QStringLiteral("SELECT g.goodno, d.goodname, d.unit, g.tradeqty, g.saleprice FROM stayg g"
                             " JOIN stay s ON s.stayno = g.stayno LEFT JOIN goods d ON d.goodno = g.goodno");
    }
    QSqlQuery q = runSelection(session, sql + w.sql() + QStringLiteral(" ORDER BY g.goodno"), w.values);
    ReportTable t(ReportTable::columnsOf({QStringLiteral("goodno C(20)"), QStringLiteral("goodname C(40)"),
                                          QStringLiteral("unit C(4)"), QStringLiteral("totqty N(13,4)"),
                                          QStringLiteral("totamount N(13,4)")}));
    // Quantities in thousandths; amounts as exact products (thousandths x ten-thousandths).
    struct Sum {
        QString code, name, unit;
        qint64 qty = 0;
        __int128 amount = 0;
    };
    QList<Sum> sums;
    QHash<QString, int> rowOf;
    while (q.next()) {
        const QString code = q.value(0).toString();
        auto it = rowOf.constFind(code);
        if (it == rowOf.cend()) {
            it = rowOf.insert(code, int(sums.size()));
            sums.append({code, q.value(1).toString(), q.value(2).toString()});
        }
        // Taken after the append above, which may move the list's elements.
        Sum &s = sums[it.value()];
        const qint64 qty = q.value(3).toLongLong();
        s.qty += qty;
        // Widened before multiplying so the product cannot overflow 64 bits. 1.500 at 20.0000 is
        // 1500 x 200000 = 300000000, which the rounding below brings to 300000, or 30.0000.
        s.amount += __int128(qty) * q.value(4).toLongLong();
    }
    for (const Sum &s : sums) {
        // To four places, half away from zero; a sum beyond the column is refused by the window.
        __int128 a = s.amount;
        // Integer division truncates toward zero, so the sign is set aside and half a unit added
        // to the magnitude: -1500 becomes 2000 / 1000 = 2 and then -2.
        const bool neg = a < 0;
        if (neg)
            a = -a;
        a = (a + 500) / 1000;
        // Clamped so that the narrowing cast cannot wrap to a wrong, plausible amount.
        const qint64 raw = a > __int128(INT64_MAX) ? INT64_MAX : qint64(a);
        t.append({s.code, s.name, s.unit, QVariant::fromValue(Decimal::fromScaled(s.qty, 3)),
                  QVariant::fromValue(Decimal::fromRaw(neg ? -raw : raw))});
    }
    return t;
}

ReportTable selectPstaym(db::DataSession &session, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates")), to = in.dateTo(QStringLiteral("dates"));
    const bool byName = in.number(QStringLiteral("grouping"), 1) == 2;
    Where w;
    w.overlap(QStringLiteral("t"), from, to);
    w.range(QStringLiteral("t.hsno"), in.from(QStringLiteral("rooms")), in.to(QStringLiteral("rooms")));
    w.equal(QStringLiteral("t.ctmno"), in.text(QStringLiteral("ctmno")));
    w.equal(QStringLiteral("t.salesno"), in.text(QStringLiteral("salesno")));
    // Grouping compares each row only with the one before, so the sort has to bring a customer's
    // stays together. The stay number then decides which stay of a group comes first.
    const QString order = byName ? QStringLiteral(" ORDER BY substr(t.ctmname, 1, 99) COLLATE big5, t.stayno")
                                 : QStringLiteral(" ORDER BY t.ctmno, t.stayno");
    QSqlQuery q = runSelection(session,
                      QStringLiteral("SELECT t.stayno, t.ctmno, t.ctmname, t.stdate, t.dayqty, t.enddate,"
                                     " t.hamount, t.samount, t.tax, t.tamount FROM stay t")
                          + w.sql() + order,
                      w.values);
    // The result has the columns of the stay table itself; those not set below keep what
    // appendEmpty gives them.
    const db::TableDef *stay = db::SchemaRegistry::instance().table(QStringLiteral("stay"));
    ReportTable t(stay ? stay->fields : QList<db::FieldDef>());
    QString groupKey;
    int row = -1;
    qint64 sums[4] = {};
    // Writes the running sums into the open row. It runs at each key change and once after the
    // loop, and does nothing while no row is open.
    auto closeGroup = [&] {
        if (row < 0)
            return;
        const char *names[4] = {"hamount", "samount", "tax", "tamount"};
        for (int i = 0; i < 4; ++i)
            t.set(row, QString::fromLatin1(names[i]), QVariant::fromValue(Decimal::fromScaled(sums[i], 4)));
    };
    while (q.next()) {
        QDate firstNight;
        // Walks the nights only to find the first one in range. Five nights from 28 March with a
        // range starting 1 April give 1 April.
        forEachNight(dateOf(q.value(3)), q.value(4).toLongLong(), from, to, [&](const QDate &d) {
            if (!firstNight.isValid())
                firstNight = d;
        });
        if (!firstNight.isValid())
            continue; // no night in the range
        const QString key = byName ? q.value(2).toString() : q.value(1).toString();
        // The row test matters for the first stay: groupKey starts empty, so an empty customer key
        // would otherwise seem to belong to an open group.
        if (row < 0 || key != groupKey) {
            closeGroup();
            groupKey = key;
            row = t.appendEmpty();
            for (qint64 &s : sums)
                s = 0;
            // These details come from the group's first stay in range and are not updated by later
            // ones; only the four amounts cover the whole group.
            t.set(row, QStringLiteral("stayno"), q.value(0).toString());
            t.set(row, QStringLiteral("ctmno"), q.value(1).toString());
            t.set(row, QStringLiteral("ctmname"), q.value(2).toString());
            t.set(row, QStringLiteral("stdate"), firstNight);
            t.set(row, QStringLiteral("dayqty"),
                  QVariant::fromValue(Decimal::fromScaled(q.value(4).toLongLong(), 3)));
            t.set(row, QStringLiteral("enddate"), dateOf(q.value(5)));
        }
        // Query columns 6 to 9 follow the order of the names in closeGroup, so the two must change
        // together.
        for (int i = 0; i < 4; ++i)
            sums[i] += q.value(6 + i).toLongLong();
    }
    // No key change follows the last group, so its sums are written here.
    closeGroup();
    return t;
}

} // namespace vm::reports
