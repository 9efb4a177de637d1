// The selections of the monthly statistics over a real store: the night engine (whole nights,
// nights outside the range, calendar months across years) through the booked and the stayed
// room statistics alike, the filters of each window, room revenue from both sources, goods
// totals and the customer stay totals with their two groupings, and the year box's range.

#include "platform/db/datasession.h"
#include "platform/text/decimal.h"
#include "reports/monthstats.h"
#include "testsupport/storesite.h"

#include <QtTest>

using namespace vm;
using namespace vm::reports;
using vm::text::Decimal;

namespace {

// Gives an invalid QDate for text that isn't an ISO date, without a message.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A blank text, never a null one (the store holds no NULLs).
QString b(const QString &s)
{
    // Optional text arguments left at {} arrive as null strings, which is the case this turns into
    // an empty text.
    return s.isNull() ? QStringLiteral("") : s;
}

// Starts with no rows of its own: each test adds what it needs through the helpers, which also
// work out the dates that depend on the nights.
struct Fixture : test::StoreSite {
    db::DataSession session{db()};

    void room(const QString &hsno, const QString &name, int persons, const QString &type = {})
    {
        add(QStringLiteral("house"),
            {{"hsno", hsno}, {"hsname", name}, {"hsqty", persons}, {"hstno", b(type)}});
    }
    // The state goes into clsmark: 0 firm, 1 settled, 2 held, 3 cancelled. The queue goes into
    // tkmark, where 2 stands for wait-listed in these tests.
    void booking(const QString &salcno, int state, const QString &staff = {}, int queue = 1,
                 const QDate &date = {})
    {
        QVariantHash v{{"salcno", salcno}, {"clsmark", state}, {"salesno", b(staff)}, {"tkmark", queue}};
        // Without a valid date the column isn't passed at all, and the row gets whatever the store
        // gives a new record.
        if (date.isValid())
            v.insert(QStringLiteral("datadate"), date);
        add(QStringLiteral("orsalc"), v);
    }
    void line(const QString &salcno, const QString &hsno, const QDate &from, const QString &nights,
              const QString &price = QStringLiteral("0"), const QString &ctmno = {})
    {
        // Just whole nights move the end date, which is the last night and not the day of
        // departure: 3 nights from 30 January end on 1 February. qMax keeps 0.5 nights from ending
        // before they start: whole is 0, taken as 1, so the end is the start itself.
        const int whole = int(Decimal::fromString(nights).integerPart());
        add(QStringLiteral("orsitem"),
            {{"salcno", salcno},
             {"hsno", hsno},
             {"stdate", from},
             {"tradeqty", nights},
             {"enddate", from.addDays(qMax(whole, 1) - 1)},
             {"saleprice", price},
             {"ctmno", b(ctmno)}});
    }
    // The last night is worked out as in line(), unless a valid end is given. That allows a stay
    // whose dates span more days than it has nights.
    void stay(const QString &stayno, const QString &hsno, const QDate &from, const QString &nights,
              const QDate &end = {}, const QVariantHash &more = {})
    {
        const int whole = int(Decimal::fromString(nights).integerPart());
        QVariantHash v{{"stayno", stayno},
                       {"hsno", hsno},
                       {"stdate", from},
                       {"dayqty", nights},
                       {"enddate", end.isValid() ? end : from.addDays(qMax(whole, 1) - 1)}};
        // Inserted last, so an entry in "more" replaces a standard field of the same name.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        add(QStringLiteral("stay"), v);
    }
};

ReportInputs dates(const QDate &from, const QDate &to)
{
    ReportInputs in;
    in.setRange(QStringLiteral("dates"), from, to);
    return in;
}

// A plain double is enough for exact comparison here, as the expected values, such as 1600.5 or
// 2501, have an exact binary form.
double num(const ReportTable &t, int row, const char *column)
{
    return t.value(row, QString::fromLatin1(column)).value<Decimal>().toDouble();
}

// The rooms of a result, and "room:m1=2,m2=1,tot=3" for its month fields that are not zero.
QStringList monthsOf(const ReportTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList parts;
        for (int m = 1; m <= 12; ++m) {
            const double v = num(t, r, qPrintable(QStringLiteral("m%1").arg(m)));
            // Months of zero are left out to keep the expected texts short, while the total is
            // always written. A figure in a wrong month still shows up, since the month appears
            // with its number.
            if (v != 0)
                parts << QStringLiteral("m%1=%2").arg(m).arg(v);
        }
        parts << QStringLiteral("tot=%1").arg(num(t, r, "totm"));
        out << t.value(r, QStringLiteral("hsno")).toString() + QLatin1Char(':')
                + parts.join(QLatin1Char(','));
    }
    return out;
}

// Keeps the table's order and repeats, so a comparison also finds a room that is listed twice.
QStringList column(const ReportTable &t, const char *name)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QString::fromLatin1(name)).toString();
    return out;
}

} // namespace

// The tests that read the store build a new Fixture per data row, so their rows can't influence
// one another. yearBox needs no store at all.
class TstMonthstats : public QObject
{
    Q_OBJECT
private slots:
    void nights_data();
    void nights();
    void bookedFilters_data();
    void bookedFilters();
    void roomMissingFromFile();
    void revenue_data();
    void revenue();
    void goods_data();
    void goods();
    void stayTotals_data();
    void stayTotals();
    void yearBox_data();
    void yearBox();
};

// The expected rows hold for both selections, so a case added here tests bookings and stays
// together.
void TstMonthstats::nights_data()
{
    // Spans "stdate/nights" in room 101; the same spans as booking lines and as stays.
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    // The nights of 30 and 31 January count for m1 and that of 1 February for m2: a span is
    // divided by night, not put under its starting month.
    QTest::newRow("3 nights from 30 January") << QStringList{"2024-01-30/3"} << d("2024-01-01")
                                              << d("2024-02-28") << QStringList{"101:m1=2,m2=1,tot=3"};
    // The nights of 30 and 31 December lie before the range and are dropped, leaving 1 and 2
    // January. A span that starts too early is trimmed, not left out.
    QTest::newRow("from 30 December 2023 into 2024")
        << QStringList{"2023-12-30/4"} << d("2024-01-01") << d("2024-12-31") << QStringList{"101:m1=2,tot=2"};
    QTest::newRow("2.5 nights are 2") << QStringList{"2024-03-10/2.5"} << d("2024-03-01") << d("2024-03-31")
                                      << QStringList{"101:m3=2,tot=2"};
    // The result has no row at all, not a row with zeros: a room appears only when at least one
    // whole night falls inside the range.
    QTest::newRow("0.5 nights are none")
        << QStringList{"2024-03-10/0.5"} << d("2024-03-01") << d("2024-03-31") << QStringList{};
    // The four nights give two to December and two to January, 1 July 2023 gives one to m7, and of
    // the last span 30 June counts while 1 July 2024 is outside. That makes 2 + 1 + 1 + 2 = 6.
    QTest::newRow("July to June: each month under its number")
        << QStringList{"2023-12-30/4", "2023-07-01/1", "2024-06-30/2"} << d("2023-07-01") << d("2024-06-30")
        << QStringList{"101:m1=2,m6=1,m7=1,m12=2,tot=6"};
    // The month fields carry no year, so 2 nights of 2023 and 3 of 2024 are added up in the same
    // field.
    QTest::newRow("two years: both Januaries in m1")
        << QStringList{"2023-01-05/2", "2024-01-10/3"} << d("2023-01-01") << d("2024-12-31")
        << QStringList{"101:m1=5,tot=5"};
    QTest::newRow("nights before the range")
        << QStringList{"2024-02-20/3"} << d("2024-03-01") << d("2024-03-31") << QStringList{};
    QTest::newRow("reversed range") << QStringList{"2024-03-10/2"} << d("2024-03-31") << d("2024-03-01")
                                    << QStringList{};
    // The two ends are treated differently: an empty start lets in nights of any earlier year,
    // here 2020, whereas the empty end of the next row lets in none.
    QTest::newRow("empty start: no lower bound")
        << QStringList{"2020-05-01/2"} << QDate() << d("2024-03-31") << QStringList{"101:m5=2,tot=2"};
    QTest::newRow("empty end: nothing")
        << QStringList{"2024-03-10/2"} << d("2024-03-01") << QDate() << QStringList{};
}

void TstMonthstats::nights()
{
    QFETCH(QStringList, spans);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    Fixture fx;
    QVERIFY(fx.ok);
    fx.room(QStringLiteral("101"), QStringLiteral("海景"), 2);
    // No state is set in the inputs of this test, and the booking's nights are expected to count
    // all the same.
    fx.booking(QStringLiteral("B1"), 1);
    int n = 0;
    for (const QString &s : spans) {
        const QStringList p = s.split(QLatin1Char('/'));
        // Each span is stored twice, as a line of the one booking and as a stay with its own
        // number, so the two selections read the same nights from different tables.
        fx.line(QStringLiteral("B1"), QStringLiteral("101"), QDate::fromString(p[0], Qt::ISODate), p[1]);
        fx.stay(QStringLiteral("T%1").arg(++n), QStringLiteral("101"), QDate::fromString(p[0], Qt::ISODate),
                p[1]);
    }
    QCOMPARE(monthsOf(selectPorsalcm(fx.session, dates(from, to))), rows);
    QCOMPARE(monthsOf(selectPctmm(fx.session, dates(from, to))), rows);
}

// Rooms R0 to R3 have staff codes none, S1, S2 and S1. Only R1 is of type T1, the others are T2.
void TstMonthstats::bookedFilters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("staffFrom");
    QTest::addColumn<QString>("staffTo");
    QTest::addColumn<QString>("roomFrom");
    QTest::addColumn<QString>("roomTo");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("rooms");
    // Room R<n> is booked by a booking of state n; R0's booking has no staff code.
    QTest::newRow("結清 is state 1 only") << 1 << ""
                                          << "S2"
                                          << ""
                                          << "R3"
                                          << "" << QStringList{"R1"};
    QTest::newRow("保留") << 2 << ""
                          << "S2"
                          << ""
                          << "R3"
                          << "" << QStringList{"R2"};
    QTest::newRow("取消") << 3 << ""
                          << "S2"
                          << ""
                          << "R3"
                          << "" << QStringList{"R3"};
    // 4 puts no condition on the state. R0 stays in although its staff code is empty, because the
    // range has no start and an empty code sorts before S2.
    QTest::newRow("全部 with the defaults: state 0 and no staff too")
        << 4 << ""
        << "S2"
        << ""
        << "R3"
        << "" << QStringList{"R0", "R1", "R2", "R3"};
    // For staff and rooms a range with both ends empty means no limit, unlike the dates, where an
    // empty end leaves nothing.
    QTest::newRow("staff ends cleared") << 4 << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "" << QStringList{"R0", "R1", "R2", "R3"};
    // The same code at both ends picks one member, whose bookings have states 1 and 3.
    QTest::newRow("one staff member") << 4 << "S1"
                                      << "S1"
                                      << ""
                                      << "R3"
                                      << "" << QStringList{"R1", "R3"};
    QTest::newRow("room range") << 4 << ""
                                << ""
                                << "R1"
                                << "R2"
                                << "" << QStringList{"R1", "R2"};
    QTest::newRow("room type") << 4 << ""
                               << ""
                               << ""
                               << ""
                               << "T1" << QStringList{"R1"};
}

void TstMonthstats::bookedFilters()
{
    QFETCH(int, state);
    QFETCH(QString, staffFrom);
    QFETCH(QString, staffTo);
    QFETCH(QString, roomFrom);
    QFETCH(QString, roomTo);
    QFETCH(QString, type);
    QFETCH(QStringList, rooms);
    Fixture fx;
    QVERIFY(fx.ok);
    // The position is the booking's number n, which is also its state, so a room in the result
    // tells the state and the staff code of its booking.
    const QStringList staff{QString(), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S1")};
    for (int n = 0; n <= 3; ++n) {
        const QString r = QStringLiteral("R%1").arg(n);
        fx.room(r, r, 1, n == 1 ? QStringLiteral("T1") : QStringLiteral("T2"));
        // Wait-listed and already stayed lines count like the others.
        fx.booking(QStringLiteral("B%1").arg(n), n, staff.at(n), n == 2 ? 2 : 1);
        fx.line(QStringLiteral("B%1").arg(n), r, d("2024-05-01"), QStringLiteral("1"));
    }
    // Marks R1's line as already stayed, which can only be done once the lines are in. R1 is still
    // expected in the results.
    fx.exec(QStringLiteral("UPDATE orsitem SET inmark = 1 WHERE hsno = 'R1'"));
    ReportInputs in = dates(d("2024-05-01"), d("2024-05-31"));
    in.set(QStringLiteral("state"), state);
    in.setRange(QStringLiteral("staff"), staffFrom, staffTo);
    in.setRange(QStringLiteral("rooms"), roomFrom, roomTo);
    in.set(QStringLiteral("hstno"), type);
    // One night per room is enough, since only the presence and order of the rooms are compared
    // here. The counting is tested in nights().
    QCOMPARE(column(selectPorsalcm(fx.session, in), "hsno"), rooms);
}

// Room 101 is booked but has no house record. It must keep its row, with an empty name and 0
// persons, so that its nights aren't lost from the statistics.
void TstMonthstats::roomMissingFromFile()
{
    Fixture fx;
    QVERIFY(fx.ok);
    fx.room(QStringLiteral("102"), QStringLiteral("山景"), 4);
    fx.booking(QStringLiteral("B1"), 0);
    fx.line(QStringLiteral("B1"), QStringLiteral("101"), d("2024-05-01"), QStringLiteral("2"));
    fx.line(QStringLiteral("B1"), QStringLiteral("102"), d("2024-05-03"), QStringLiteral("1"));
    const ReportTable t = selectPorsalcm(fx.session, dates(d("2024-05-01"), d("2024-05-31")));
    // The fixed order at the front and totm at the end are part of what is promised, so the names
    // are checked as well as the values.
    QCOMPARE(t.fieldNames().mid(0, 4), (QStringList{"hsno", "hsname", "hsqty", "m1"}));
    QCOMPARE(t.fieldNames().last(), QStringLiteral("totm"));
    QCOMPARE(column(t, "hsno"), (QStringList{"101", "102"}));
    QCOMPARE(column(t, "hsname"), (QStringList{"", "山景"}));
    QCOMPARE(num(t, 0, "hsqty"), 0.0);
    QCOMPARE(num(t, 1, "hsqty"), 4.0);
}

// Each figure is nights times price, added up per room and month: 2 x 1000.5 + 1 x 500 = 2501 for
// the bookings in 101, and 2 x 800.25 = 1600.5 for its stay.
void TstMonthstats::revenue_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QStringList>("rows");
    // Bookings: firm (state 0) 2 x 1000.5 in 101, wait-listed 1 x 500 in 101, held 700 and
    // cancelled 900 in 102. Stays: 2 x 800.25 in 101 (C1, S1), 1 x 300 in 102 (C2, S2).
    QTest::newRow("訂房: wait-listed counted, held and cancelled not")
        << 1 << ""
        << "" << QStringList{"101:m5=2501,tot=2501"};
    QTest::newRow("住宿: every stay at its price")
        << 2 << ""
        << "" << QStringList{"101:m5=1600.5,tot=1600.5", "102:m5=300,tot=300"};
    QTest::newRow("訂房, the line's customer") << 1 << "C2"
                                               << "" << QStringList{"101:m5=500,tot=500"};
    // S1 also has the held and the cancelled booking, yet room 102 doesn't appear: the staff
    // filter comes on top of the state condition and doesn't replace it.
    QTest::newRow("訂房, the booking's staff") << 1 << ""
                                               << "S1" << QStringList{"101:m5=2001,tot=2001"};
    QTest::newRow("住宿, the stay's customer") << 2 << "C2"
                                               << "" << QStringList{"102:m5=300,tot=300"};
    QTest::newRow("住宿, the stay's staff") << 2 << ""
                                            << "S1" << QStringList{"101:m5=1600.5,tot=1600.5"};
}

void TstMonthstats::revenue()
{
    QFETCH(int, source);
    QFETCH(QString, customer);
    QFETCH(QString, staff);
    QFETCH(QStringList, rows);
    Fixture fx;
    QVERIFY(fx.ok);
    fx.booking(QStringLiteral("B0"), 0, QStringLiteral("S1"));
    // Wait-listed: state 1 with queue 2. Its customer C2 stands on the line and its staff code S2
    // on the booking, which are the places the two filters are expected to look.
    fx.booking(QStringLiteral("BW"), 1, QStringLiteral("S2"), 2);
    fx.booking(QStringLiteral("BH"), 2, QStringLiteral("S1"));
    fx.booking(QStringLiteral("BC"), 3, QStringLiteral("S1"));
    fx.line(QStringLiteral("B0"), QStringLiteral("101"), d("2024-05-01"), QStringLiteral("2"),
            QStringLiteral("1000.5"), QStringLiteral("C1"));
    fx.line(QStringLiteral("BW"), QStringLiteral("101"), d("2024-05-10"), QStringLiteral("1"),
            QStringLiteral("500"), QStringLiteral("C2"));
    fx.line(QStringLiteral("BH"), QStringLiteral("102"), d("2024-05-01"), QStringLiteral("1"),
            QStringLiteral("700"));
    fx.line(QStringLiteral("BC"), QStringLiteral("102"), d("2024-05-01"), QStringLiteral("1"),
            QStringLiteral("900"));
    fx.stay(QStringLiteral("T1"), QStringLiteral("101"), d("2024-05-01"), QStringLiteral("2"), {},
            {{"thprice", "800.25"}, {"ctmno", "C1"}, {"salesno", "S1"}});
    fx.stay(QStringLiteral("T2"), QStringLiteral("102"), d("2024-05-20"), QStringLiteral("1"), {},
            {{"thprice", "300"}, {"ctmno", "C2"}, {"salesno", "S2"}});
    ReportInputs in = dates(d("2024-05-01"), d("2024-05-31"));
    // 1 reads the booking lines and 2 the stays. The empty customer and staff texts set below it
    // in some rows put no limit on the result.
    in.set(QStringLiteral("source"), source);
    in.set(QStringLiteral("ctmno"), customer);
    in.set(QStringLiteral("salesno"), staff);
    const ReportTable t = selectPhousem(fx.session, in);
    QCOMPARE(monthsOf(t), rows);
    // The price may have a fraction, so the month column is checked to carry four decimals.
    QCOMPARE(t.columns().at(t.columnIndex(QStringLiteral("m5"))).decimals, 4);
}

// Each row reads goodno, goodname, unit, quantity and amount. Entries with the same code are added
// up even at different prices: 3 x 50 + 2 x 40 = 230 for 5 pieces.
void TstMonthstats::goods_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    // Stays dated 1 May: G1 3 at 50 and 2 at 40; G9 (not in the goods file) 1 at 1.5.
    // Bookings: firm dated 10 May (G1 1 at 10), wait-listed dated 31 May (G2 2 at 7),
    // held and cancelled dated 5 May (G1 5 at 100 each).
    QTest::newRow("住宿") << 2 << d("2024-05-31") << QStringList{"G1|可樂|瓶|5|230", "G9|||1|1.5"};
    QTest::newRow("訂房: wait-listed on the last day counts, held and cancelled not")
        << 1 << d("2024-05-31") << QStringList{"G1|可樂|瓶|1|10", "G2|毛巾|條|2|14"};
    // One day less than in the row above, and the booking of 31 May drops out, which shows that
    // the last day itself belongs to the range.
    QTest::newRow("訂房: dated after the range") << 1 << d("2024-05-30") << QStringList{"G1|可樂|瓶|1|10"};
}

void TstMonthstats::goods()
{
    QFETCH(int, kind);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    Fixture fx;
    QVERIFY(fx.ok);
    fx.add(QStringLiteral("goods"), {{"goodno", "G1"}, {"goodname", "可樂"}, {"unit", "瓶"}});
    fx.add(QStringLiteral("goods"), {{"goodno", "G2"}, {"goodname", "毛巾"}, {"unit", "條"}});
    // The stay begins on 1 April but is dated 1 May. Its goods are expected in May, so it is
    // datadate that decides and not the arrival.
    fx.stay(QStringLiteral("T1"), QStringLiteral("101"), d("2024-04-01"), QStringLiteral("1"), {},
            {{"datadate", d("2024-05-01")}});
    // Only the first entry names std::tuple. That fixes the element type of the list for the plain
    // braces after it.
    for (const auto &[code, qty, price] :
         {std::tuple{"G1", "3", "50"}, {"G1", "2", "40"}, {"G9", "1", "1.5"}})
        fx.add(QStringLiteral("stayg"),
               {{"stayno", "T1"}, {"goodno", code}, {"tradeqty", qty}, {"saleprice", price}});
    fx.booking(QStringLiteral("B0"), 0, {}, 1, d("2024-05-10"));
    fx.booking(QStringLiteral("BW"), 1, {}, 2, d("2024-05-31"));
    fx.booking(QStringLiteral("BH"), 2, {}, 1, d("2024-05-05"));
    fx.booking(QStringLiteral("BC"), 3, {}, 1, d("2024-05-05"));
    // The room nights lie in July, outside the range. The goods of this booking must count
    // nevertheless, since the booking's own date is what matters.
    fx.line(QStringLiteral("BW"), QStringLiteral("101"), d("2024-07-01"), QStringLiteral("3"));
    for (const auto &[salcno, code, qty, price] : {std::tuple{"B0", "G1", "1", "10"},
                                                   {"BW", "G2", "2", "7"},
                                                   {"BH", "G1", "5", "100"},
                                                   {"BC", "G1", "5", "100"}})
        fx.add(QStringLiteral("orsitemg"),
               {{"salcno", salcno}, {"goodno", code}, {"tradeqty", qty}, {"saleprice", price}});
    ReportInputs in = dates(d("2024-05-01"), to);
    in.set(QStringLiteral("kind"), kind);
    // A code missing from the goods table, such as G9, keeps its row with empty name and unit.
    const ReportTable t = selectPorsitemgm(fx.session, in);
    QStringList got;
    for (int r = 0; r < t.rowCount(); ++r)
        got << QStringList{t.value(r, QStringLiteral("goodno")).toString(),
                           t.value(r, QStringLiteral("goodname")).toString(),
                           t.value(r, QStringLiteral("unit")).toString(),
                           QString::number(num(t, r, "totqty")), QString::number(num(t, r, "totamount"))}
                   .join(QLatin1Char('|'));
    QCOMPARE(got, rows);
}

// Each row reads ctmno, stayno, ctmname, stdate, hamount and tamount. T1 has only two of its five
// nights in February but counts with its full amounts: 1000 + 500 = 1500 and 1260 + 525 = 1785 for
// C1. The date shown is its first night inside the range, 1 February, not its arrival.
void TstMonthstats::stayTotals_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("rows");
    // In February: T1 (C1 王小明, 5 nights from 29 January, 1000/200/60/1260), T2 (C1, 1 night
    // on 10 February, 500/0/25/525), T3 (C2 王小明 too, 100/0/5/105), T4 (no customer number,
    // 陳大同, 10/0/0/10), T5 (C3, span over February but only 1 night on 25 January).
    QTest::newRow("客戶編號") << 1
                              << QStringList{"|T4|陳大同|2024-02-10|10|10",
                                             "C1|T1|王小明|2024-02-01|1500|1785",
                                             "C2|T3|王小明|2024-02-12|100|105"};
    // Customers C1 and C2 share a name and fall together: 1500 + 100 = 1600 and 1785 + 105 = 1890.
    // The row keeps the number C1 and the stay T1 of its first stay.
    QTest::newRow("客戶名稱: one name, one row")
        << 2 << QStringList{"C1|T1|王小明|2024-02-01|1600|1890", "|T4|陳大同|2024-02-10|10|10"};
}

void TstMonthstats::stayTotals()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, rows);
    Fixture fx;
    QVERIFY(fx.ok);
    // Returns the fields that stay() takes as its "more" argument. The name goes through fromUtf8
    // because it isn't plain ASCII, unlike the numbers and amounts.
    auto amounts = [](const char *ctmno, const char *name, const char *h, const char *s, const char *tax,
                      const char *t) {
        return QVariantHash{{"ctmno", ctmno}, {"ctmname", QString::fromUtf8(name)},
                            {"hamount", h},   {"samount", s},
                            {"tax", tax},     {"tamount", t}};
    };
    fx.stay(QStringLiteral("T1"), QStringLiteral("101"), d("2024-01-29"), QStringLiteral("5"), {},
            amounts("C1", "王小明", "1000", "200", "60", "1260"));
    fx.stay(QStringLiteral("T2"), QStringLiteral("102"), d("2024-02-10"), QStringLiteral("1"), {},
            amounts("C1", "王小明", "500", "0", "25", "525"));
    fx.stay(QStringLiteral("T3"), QStringLiteral("103"), d("2024-02-12"), QStringLiteral("1"), {},
            amounts("C2", "王小明", "100", "0", "5", "105"));
    fx.stay(QStringLiteral("T4"), QStringLiteral("104"), d("2024-02-10"), QStringLiteral("1"), {},
            amounts("", "陳大同", "10", "0", "0", "10"));
    // The explicit end date makes the dates overlap February although the single night is in
    // January. A selection that compared only start and end dates would list C3.
    fx.stay(QStringLiteral("T5"), QStringLiteral("105"), d("2024-01-25"), QStringLiteral("1"),
            d("2024-02-05"), amounts("C3", "林一", "999", "0", "0", "999"));
    ReportInputs in = dates(d("2024-02-01"), d("2024-02-28"));
    in.set(QStringLiteral("grouping"), grouping);
    const ReportTable t = selectPstaym(fx.session, in);
    QStringList got;
    for (int r = 0; r < t.rowCount(); ++r)
        got << QStringList{t.value(r, QStringLiteral("ctmno")).toString(),
                           t.value(r, QStringLiteral("stayno")).toString(),
                           t.value(r, QStringLiteral("ctmname")).toString(),
                           t.value(r, QStringLiteral("stdate")).toDate().toString(Qt::ISODate),
                           QString::number(num(t, r, "hamount")),
                           QString::number(num(t, r, "tamount"))}
                   .join(QLatin1Char('|'));
    QCOMPARE(got, rows);
    // The stay's own layout; the first stay's nights and last night, the whole amounts.
    QCOMPARE(t.columnIndex(QStringLiteral("stayno")), 0);
    // By number, the customer without one comes first and C1 second. By name, C1's group leads.
    const int c1 = grouping == 1 ? 1 : 0;
    // The full 5 nights are expected here, not the 2 in February, and the last night is 29 January
    // plus 4 days, 2 February.
    QCOMPARE(num(t, c1, "dayqty"), 5.0);
    QCOMPARE(t.value(c1, QStringLiteral("enddate")).toDate(), d("2024-02-02"));
    // Holds for both groupings, because the further stays of the group add 0 to T1's 200.
    QCOMPARE(num(t, c1, "samount"), 200.0);
}

// With Taiwan years on, 1911 is added: 113 + 1911 = 2024. The range runs from the first to the
// last day of the resulting year.
void TstMonthstats::yearBox_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("taiwan");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("113 under Taiwan years") << 113 << true << d("2024-01-01") << d("2024-12-31");
    // The offset is added whatever the size of the number. A western year typed in this mode isn't
    // recognised as one, so 2024 becomes 2024 + 1911.
    QTest::newRow("2024 under Taiwan years is 3935") << 2024 << true << d("3935-01-01") << d("3935-12-31");
    QTest::newRow("2024 otherwise") << 2024 << false << d("2024-01-01") << d("2024-12-31");
    // Zero stands for an empty box and gives two invalid dates instead of the year 1911.
    QTest::newRow("0 sets nothing") << 0 << true << QDate() << QDate();
}

// yearRange depends on its two arguments alone, so no store is opened, and the Taiwan setting is
// passed in directly.
void TstMonthstats::yearBox()
{
    QFETCH(int, year);
    QFETCH(bool, taiwan);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    const QPair<QDate, QDate> r = yearRange(year, taiwan);
    QCOMPARE(r.first, from);
    QCOMPARE(r.second, to);
}

// Runs without a GUI application, as nothing here opens a window.
QTEST_GUILESS_MAIN(TstMonthstats)
#include "tst_monthstats.moc"
