/*
 * Turns the criteria of a report window into one SELECT statement and its rows into a finished
 * table. A selection gathers its conditions in a Where, passes the text and w.values to
 * runSelection, then reads the result by column position. The placeholders and values must keep
 * the same order, and so must the SELECT list and the code that reads the rows. Where whole
 * records are listed, the schema's field list drives both the SELECT and the table's leading
 * columns, which keeps them aligned. Sums are made in Decimal or in integers, not in floating
 * point.
 */
#include "reports/periodlists.h"

#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"
#include "reports/selection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cstdint>

namespace vm::reports {

using text::Decimal;

namespace {

// Gives a copy of the table's fields, to which callers append their own columns. A name the
// registry does not know gives an empty list.
QList<db::FieldDef> fieldsOf(const char *table)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(QString::fromLatin1(table));
    return t ? t->fields : QList<db::FieldDef>();
}

// The alias keeps apart columns that joined tables share: with alias i, the fields salcno and hsno
// become "i.salcno, i.hsno". The order of the fields is kept, so result column c belongs to
// fields.at(c).
QString selectList(const QString &alias, const QList<db::FieldDef> &fields)
{
    QStringList out;
    for (const db::FieldDef &f : fields)
        out << alias + QLatin1Char('.') + f.name;
    return out.join(QStringLiteral(", "));
}

// For amounts read without a field definition, which db::fromStorage would need. The column holds
// ten-thousandths: 12345 becomes 1.2345, and a NULL becomes 0.
Decimal amount(const QSqlQuery &q, int column)
{
    return Decimal::fromScaled(q.value(column).toLongLong(), 4);
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

// Only 1 prints the mark; any other value, also the 0 that an empty field converts to, prints
// nothing.
QString tick(int mark)
{
    return mark == 1 ? QStringLiteral("v") : QString();
}

} // namespace

// Looks at the same two inputs by which selectPdayorsitem narrows its list to a room or a room
// type.
QString pdayorsitemLayout(const ReportInputs &in)
{
    return in.text(QStringLiteral("hsno")).isEmpty() && in.text(QStringLiteral("hstno")).isEmpty()
               ? QStringLiteral("rpdayorsitem1")
               : QStringLiteral("rpdayorsitem2");
}

// Works in two passes. Which row of a booking is its last is known only when the result has ended,
// and the query runs forward only, so the rows are held in memory with zero amounts and filled in
// afterwards.
ReportTable selectPdayorsitem(db::DataSession &session, const ReportInputs &in)
{
    const QList<db::FieldDef> line = fieldsOf("orsitem");
    QList<db::FieldDef> columns = line;
    // The order here must match the order in which the row is filled below. passpay and nowunpay
    // have to follow the eight amounts directly, as they are written at firstAmount + 8 and
    // firstAmount + 9.
    columns << ReportTable::columnsOf(
        {QStringLiteral("ctmname C(100)"), QStringLiteral("tel1 C(20)"), QStringLiteral("mobtel C(20)"),
         QStringLiteral("tkmark I"), QStringLiteral("clsmark I"), QStringLiteral("checkmk I"),
         QStringLiteral("hamount N(14,4)"), QStringLiteral("samount N(14,4)"), QStringLiteral("tax N(10,4)"),
         QStringLiteral("tamount N(14,4)"), QStringLiteral("orpay N(14,4)"), QStringLiteral("moneypay N(14,4)"),
         QStringLiteral("discount N(14,4)"), QStringLiteral("backpay N(14,4)"), QStringLiteral("passpay N(13,4)"),
         QStringLiteral("nowunpay N(13,4)"), QStringLiteral("salesno C(10)"), QStringLiteral("sumhprice N(12,4)"),
         QStringLiteral("eat1 C(5)"), QStringLiteral("eat2 C(5)"), QStringLiteral("eat3 C(5)"),
         QStringLiteral("live C(5)"), QStringLiteral("hstno C(15)")});
    ReportTable t(columns);

    Where w;
    w.dates(QStringLiteral("i.datadate"), in.dateFrom(QStringLiteral("booked")), in.dateTo(QStringLiteral("booked")));
    w.dates(QStringLiteral("i.stdate"), in.dateFrom(QStringLiteral("arrive")), in.dateTo(QStringLiteral("arrive")));
    w.range(QStringLiteral("s.ctmno"), in.from(QStringLiteral("customers")), in.to(QStringLiteral("customers")), 10);
    w.range(QStringLiteral("s.salesno"), in.from(QStringLiteral("staff")), in.to(QStringLiteral("staff")), 10);
    // The texts as typed: leading and trailing blanks are searched for too.
    auto typed = [&in](const char *name) {
        // Trimming serves only the test for blank. A name typed with a leading blank is searched
        // with that blank, while three blanks alone give an empty text, for which contains adds no
        // condition.
        const QString v = in.value(QString::fromLatin1(name)).toString();
        return v.trimmed().isEmpty() ? QString() : v;
    };
    w.contains({QStringLiteral("s.ctmname")}, typed("ctmname"));
    w.contains({QStringLiteral("s.tel1"), QStringLiteral("s.mobtel")}, typed("phone"));
    w.contains({QStringLiteral("s.casename")}, typed("casename"));
    w.equal(QStringLiteral("i.hsno"), in.text(QStringLiteral("hsno")));
    // A room missing from the room file has a blank type: any type filter drops it.
    w.equal(QStringLiteral("coalesce(h.hstno, '')"), in.text(QStringLiteral("hstno")));
    // The last argument is the number of the choice that means no filter: state 2 adds s.clsmark =
    // 2, state 4 adds nothing. The same holds for 3 in the two lines below.
    w.equal(QStringLiteral("s.clsmark"), in.number(QStringLiteral("state"), 4), 4);
    w.equal(QStringLiteral("s.tkmark"), in.number(QStringLiteral("queue"), 3), 3);
    w.equal(QStringLiteral("s.checkmk"), in.number(QStringLiteral("confirm"), 3), 3);

    // A line without its booking drops out through the inner join, while a line without its room
    // stays. Grouping house by hsno gives one row per room number, so a number stored twice cannot
    // double the booked lines. The order by i._id also settles which row counts as a booking's
    // last.
    const QString sql =
        QStringLiteral("SELECT ") + selectList(QStringLiteral("i"), line)
        + QStringLiteral(", s.ctmname, s.tel1, s.mobtel, s.tkmark, s.clsmark, s.checkmk, s.hamount, s.samount,"
                         " s.tax, s.tamount, s.orpay, s.moneypay, s.discount, s.backpay, s.salesno,"
                         " coalesce(h.hstno, '') FROM orsitem i JOIN orsalc s ON s.salcno = i.salcno"
                         " LEFT JOIN (SELECT hsno, min(hstno) AS hstno FROM house GROUP BY hsno) h"
                         " ON h.hsno = i.hsno")
        + w.sql() + QStringLiteral(" ORDER BY i._id");
    QSqlQuery q = runSelection(session, sql, w.values);

    // The line's own fields fill result columns 0 to n - 1. After them come three texts and three
    // marks (n to n + 5), the eight amounts (n + 6 to n + 13), salesno (n + 14) and the room type
    // (n + 15). A change to the SELECT list shifts these offsets.
    const int n = int(line.size());
    auto at = [&](const char *name) { return t.columnIndex(QString::fromLatin1(name)); };
    // Looked up once, as the positions are the same for every row. The line's fields lead the
    // table, so their indexes also fit a row that is still being filled.
    const int eat1 = at("eatmark1"), eat2 = at("eatmark2"), eat3 = at("eatmark3"), inmark = at("inmark"),
              salcno = at("salcno"), firstAmount = at("hamount");
    QList<QVariantList> rows;
    QList<std::array<Decimal, 8>> amounts;
    QHash<QString, int> lastRow; // booking -> its last listed row
    while (q.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c = 0; c < n; ++c)
            row << db::fromStorage(line.at(c), q.value(c));
        row << q.value(n).toString() << q.value(n + 1).toString() << q.value(n + 2).toString()
            << q.value(n + 3).toInt() << q.value(n + 4).toInt() << q.value(n + 5).toInt();
        // Kept aside under the same index as the row: rows and amounts grow together, one entry
        // per result row.
        std::array<Decimal, 8> a;
        for (int k = 0; k < 8; ++k) {
            a[k] = amount(q, n + 6 + k);
            row << dec(Decimal()); // the booking's amounts: on its last row, below
        }
        // The row already holds the line's fields, so the marks are read back from it and not from
        // the query.
        row << dec(Decimal()) << dec(Decimal()) // passpay, nowunpay
            << q.value(n + 14).toString() << dec(Decimal()) // salesno, sumhprice (always 0)
            << tick(row.at(eat1).toInt()) << tick(row.at(eat2).toInt()) << tick(row.at(eat3).toInt())
            << tick(row.at(inmark).toInt()) << q.value(n + 15).toString();
        // Taken before the row is added, so the size is this row's index. Inserting again replaces
        // the earlier entry: lines of bookings A, B, A leave A at 2 and B at 1.
        lastRow.insert(row.at(salcno).toString(), int(rows.size()));
        rows << row;
        amounts << a;
    }
    // A booking's amounts once: on the last of its listed rows, wherever its lines are stored.
    for (auto it = lastRow.cbegin(); it != lastRow.cend(); ++it) {
        // A reference, so that the amounts land in the stored row and not in a copy.
        QVariantList &row = rows[it.value()];
        const std::array<Decimal, 8> &a = amounts.at(it.value());
        for (int k = 0; k < 8; ++k)
            row[firstAmount + k] = dec(a[k]);
        // moneypay + discount; tamount - moneypay - discount - orpay (backpay takes no part)
        row[firstAmount + 8] = dec(a[5] + a[6]);
        // With tamount 1000, orpay 200, moneypay 500 and discount 50, passpay is 550 and nowunpay
        // 250. An overpaid booking gives a negative nowunpay.
        row[firstAmount + 9] = dec(a[3] - a[5] - a[6] - a[4]);
    }
    for (const QVariantList &row : rows)
        t.append(row);
    return t;
}

// A stay carries its own amounts and is listed once, so a single pass is enough and each row is
// complete when it is appended.
ReportTable selectPdaystay(db::DataSession &session, const ReportInputs &in)
{
    const QList<db::FieldDef> stay = fieldsOf("stay");
    QList<db::FieldDef> columns = stay;
    columns << ReportTable::columnsOf(
        {QStringLiteral("hstno C(15)"), QStringLiteral("passpay N(13,4)"), QStringLiteral("nowunpay N(13,4)")});
    ReportTable t(columns);

    Where w;
    w.dates(QStringLiteral("t.stdate"), in.dateFrom(QStringLiteral("arrive")), in.dateTo(QStringLiteral("arrive")));
    w.range(QStringLiteral("t.ctmno"), in.from(QStringLiteral("customers")), in.to(QStringLiteral("customers")), 10);
    // Stored texts carry no trailing blanks and the inputs come trimmed: a trimmed text
    // contained in the name is contained in the trimmed name.
    w.contains({QStringLiteral("t.ctmname")}, in.text(QStringLiteral("ctmname")));
    w.contains({QStringLiteral("t.tel1"), QStringLiteral("t.mobtel")}, in.text(QStringLiteral("phone")));
    w.contains({QStringLiteral("t.casename")}, in.text(QStringLiteral("casename")));
    w.equal(QStringLiteral("t.hsno"), in.text(QStringLiteral("hsno")));
    w.equal(QStringLiteral("coalesce(h.hstno, '')"), in.text(QStringLiteral("hstno")));
    w.equal(QStringLiteral("t.salesno"), in.text(QStringLiteral("salesno")));
    // The same balance as the nowunpay column, computed in the statement so that the filter works
    // before rows are read. A stay of 1000 with 200, 800 and 50 set against it leaves -50 and is
    // listed under choice 2.
    const QString unpaid = QStringLiteral("(t.tamount - t.orpay - t.moneypay - t.discount)");
    // These conditions have no placeholder, so they go straight into terms without a value. Adding
    // a value here would shift all the bindings after it.
    switch (in.number(QStringLiteral("paid"), 3)) {
    case 1: w.terms << unpaid + QStringLiteral(" = 0"); break;
    case 2: w.terms << unpaid + QStringLiteral(" <> 0"); break;
    default: break;
    }
    // As in selectPdayorsitem, the grouped house subquery keeps a stay on one row even when its
    // room number is stored twice. The room type follows the stay's fields, as result column n.
    const QString sql = QStringLiteral("SELECT ") + selectList(QStringLiteral("t"), stay)
                        + QStringLiteral(", coalesce(h.hstno, '') FROM stay t"
                                         " LEFT JOIN (SELECT hsno, min(hstno) AS hstno FROM house GROUP BY hsno) h"
                                         " ON h.hsno = t.hsno")
                        + w.sql() + QStringLiteral(" ORDER BY t._id");
    QSqlQuery q = runSelection(session, sql, w.values);
    const int n = int(stay.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c = 0; c < n; ++c)
            row << db::fromStorage(stay.at(c), q.value(c));
        // The amounts are read from the converted row, so this relies on db::fromStorage giving
        // these fields as Decimal. The indexes hold because the stay's fields come first in the
        // table.
        const Decimal tamount = row.at(t.columnIndex(QStringLiteral("tamount"))).value<Decimal>();
        const Decimal orpay = row.at(t.columnIndex(QStringLiteral("orpay"))).value<Decimal>();
        const Decimal moneypay = row.at(t.columnIndex(QStringLiteral("moneypay"))).value<Decimal>();
        const Decimal discount = row.at(t.columnIndex(QStringLiteral("discount"))).value<Decimal>();
        row << q.value(n).toString() << dec(moneypay + discount) << dec(tamount - moneypay - discount - orpay);
        t.append(row);
    }
    return t;
}

// Adds up lines in one pass over a result sorted by item: a change of goodno closes the running
// item and opens the next row.
ReportTable selectPdaygoods(db::DataSession &session, const ReportInputs &in)
{
    // Only 1 selects the booking goods; any other number lists the stay goods.
    const bool bookings = in.number(QStringLiteral("kind"), 2) == 1;
    Where w;
    w.dates(QStringLiteral("g.datadate"), in.dateFrom(QStringLiteral("dates")), in.dateTo(QStringLiteral("dates")));
    w.range(QStringLiteral("g.goodno"), in.from(QStringLiteral("goods")), in.to(QStringLiteral("goods")));
    // For bookings the customer number is taken from the goods line, for stays from the stay. The
    // name comes from s in both cases, as the alias stands for orsalc or stay.
    w.range((bookings ? QStringLiteral("g") : QStringLiteral("s")) + QStringLiteral(".ctmno"),
            in.from(QStringLiteral("customers")), in.to(QStringLiteral("customers")));
    w.contains({QStringLiteral("s.ctmname")}, in.text(QStringLiteral("ctmname")));
    QString sql;
    if (bookings) {
        // Held (2) and cancelled (3) bookings do not count; wait-listed ones do.
        w.terms << QStringLiteral("s.clsmark NOT IN (2, 3)");
        // Both statements must give the same five columns in the same order, as one loop reads
        // either of them.
        sql = QStringLiteral("SELECT g.goodno, d.goodname, d.unit, g.tradeqty, g.saleprice FROM orsitemg g"
                             " JOIN orsalc s ON s.salcno = g.salcno");
    } else {
        sql = QStringLiteral("SELECT g.goodno, d.goodname, d.unit, g.tradeqty, g.saleprice FROM stayg g"
                             " JOIN stay s ON s.stayno = g.stayno");
    }
    // An item no longer in the goods file keeps its own number, with a blank name and unit.
    sql += QStringLiteral(" LEFT JOIN (SELECT goodno, min(goodname) AS goodname, min(unit) AS unit FROM goods"
                          " GROUP BY goodno) d ON d.goodno = g.goodno");
    // The summing loop needs equal item numbers next to each other; without this order an item
    // could appear on several rows. One goods row per number in the join keeps a line from being
    // counted twice.
    QSqlQuery q = runSelection(session, sql + w.sql() + QStringLiteral(" ORDER BY g.goodno"), w.values);
    ReportTable t(ReportTable::columnsOf({QStringLiteral("goodno C(20)"), QStringLiteral("goodname C(40)"),
                                          QStringLiteral("unit C(4)"), QStringLiteral("tradeqty N(13,3)"),
                                          QStringLiteral("saleprice N(14,4)")}));
    // Quantities in thousandths, amounts exact (thousandths x ten-thousandths) until the sum is made.
    QString code;
    qint64 qty = 0;
    // A line of 1.500 at 20.0000 adds 1500 x 200000 = 300000000, which finish divides by 1000 to
    // 300000, that is 30.0000. The wide type leaves room for such products to add up.
    __int128 sum = 0;
    int row = -1;
    // Writes the totals of the item in progress to its row. Before the first item row is -1 and
    // nothing happens, so an empty result gives an empty table.
    auto finish = [&] {
        if (row < 0)
            return;
        // Rounded without its sign, because integer division cuts toward zero. A sum of -1500
        // becomes 2000 / 1000 = 2 and then -2; adding 500 to the negative sum would give -1.
        __int128 a = sum < 0 ? -sum : sum;
        a = (a + 500) / 1000; // four places, half away from zero
        // A total beyond 64 bits stops at the largest value instead of wrapping around. Its
        // negative fits as well, so the sign can be put back below.
        const qint64 raw = a > __int128(INT64_MAX) ? INT64_MAX : qint64(a);
        t.set(row, QStringLiteral("tradeqty"), dec(Decimal::fromScaled(qty, 3)));
        t.set(row, QStringLiteral("saleprice"), dec(Decimal::fromRaw(sum < 0 ? -raw : raw)));
    };
    while (q.next()) {
        const QString c = q.value(0).toString();
        // The test on row is needed for a first item with an empty number, which would equal the
        // initial code and get no row.
        if (row < 0 || c != code) {
            // Must come before the totals are cleared and before row moves on, as it writes the
            // old totals to the old row.
            finish();
            code = c;
            qty = 0;
            sum = 0;
            row = t.appendEmpty();
            t.set(row, QStringLiteral("goodno"), c);
            t.set(row, QStringLiteral("goodname"), q.value(1).toString());
            t.set(row, QStringLiteral("unit"), q.value(2).toString());
        }
        const qint64 lineQty = q.value(3).toLongLong();
        qty += lineQty;
        // Widened before multiplying; otherwise the product would be formed in 64 bits and could
        // overflow before it reaches the sum.
        sum += __int128(lineQty) * q.value(4).toLongLong();
    }
    // No further item follows the last one to close it, so its totals are written here.
    finish();
    return t;
}

// Lists refunds, not bookings: a booking with two matching refunds appears twice, with its full
// amounts on both rows.
ReportTable selectPdayhold(db::DataSession &session, const ReportInputs &in)
{
    Where w;
    w.terms << QStringLiteral("r.backmk2 = 1");
    w.dates(QStringLiteral("r.hdate"), in.dateFrom(QStringLiteral("dates")), in.dateTo(QStringLiteral("dates")));
    w.range(QStringLiteral("s.ctmno"), in.from(QStringLiteral("customers")), in.to(QStringLiteral("customers")));
    w.contains({QStringLiteral("s.ctmname")}, in.text(QStringLiteral("ctmname")));
    w.equal(QStringLiteral("s.salesno"), in.text(QStringLiteral("salesno")));
    // This order is the column order of the table. The loops below go by these names first and by
    // the schema second, so the schema's own order has no effect.
    const QStringList names = {QStringLiteral("datadate"), QStringLiteral("salcno"),  QStringLiteral("holddate"),
                               QStringLiteral("ctmname"),  QStringLiteral("tel1"),    QStringLiteral("mobtel"),
                               QStringLiteral("hamount"),  QStringLiteral("samount"), QStringLiteral("tax"),
                               QStringLiteral("tamount"),  QStringLiteral("orpay")};
    const QList<db::FieldDef> booking = fieldsOf("orsalc");
    QList<db::FieldDef> columns;
    for (const QString &name : names)
        for (const db::FieldDef &f : booking)
            if (f.name == name)
                columns << f;
    ReportTable t(columns);
    // Built from the fields found, not from the names: a name the schema lacks is missing from
    // both the table and the statement, and result column c stays columns.at(c).
    QStringList select;
    for (const db::FieldDef &f : columns)
        select << QStringLiteral("s.") + f.name;
    QSqlQuery q = runSelection(session,
                      QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
                          + QStringLiteral(" FROM revoke r JOIN orsalc s ON s.salcno = r.salcno") + w.sql()
                          + QStringLiteral(" ORDER BY s.salcno, r._id"),
                      w.values);
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << db::fromStorage(columns.at(c), q.value(c));
        t.append(row);
    }
    return t;
}

} // namespace vm::reports
