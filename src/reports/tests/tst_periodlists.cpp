// The period lists' selections over a real store: the date ranges' defaults (future arrivals
// and stays hidden, empty dates kept by an empty start), the filters and how they combine, a
// booking's amounts once on its last listed row, the paid and unpaid stays, the goods summed
// per item from bookings or stays, and the keep-deposit refunds with their bookings.

#include "platform/db/datasession.h"
#include "platform/text/decimal.h"
#include "reports/periodlists.h"
#include "testsupport/storesite.h"

#include <QtTest>

using namespace vm;
using namespace vm::reports;
using vm::text::Decimal;

namespace {

// Fixed rather than read from the clock. Rows are dated around it: B2's line of 2026-06-20 and
// stay S4 of 2026-06-16 lie just past it, so moving this date changes the expected rows.
const QDate kToday(2026, 6, 15);

// Text that is not an ISO date gives an invalid QDate, which line() takes as no date at all, so a
// typing slip here changes a row without any error.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// An omitted phone arrives as {} and makes a null QString, which Qt SQL treats as NULL. This turns
// it into empty, non-null text before it goes into the row.
QString b(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

struct Fixture : test::StoreSite {
    db::DataSession session{db()};

    // Only rooms 101 (type D) and 102 (type T) exist. Room 999 must stay out of this list, because
    // lines and stays use it to show what happens when the room has no record to take a type from.
    Fixture()
    {
        add(QStringLiteral("house"), {{"hsno", "101"}, {"hstno", "D"}});
        add(QStringLiteral("house"), {{"hsno", "102"}, {"hstno", "T"}});
    }
    // The three int arguments go to clsmark, tkmark and checkmk in that order. Swapping them still
    // compiles, and only the filter rows would show it.
    void booking(const QString &salcno, int state, int queue, int confirm, const QString &name,
                 const QString &tel1, const QString &mobtel, const QVariantHash &more = {})
    {
        QVariantHash v{{"salcno", salcno}, {"clsmark", state},   {"tkmark", queue}, {"checkmk", confirm},
                       {"ctmname", name},  {"tel1", b(tel1)},   {"mobtel", b(mobtel)}};
        // QVariantHash::insert replaces the value of a key already there, so an entry in more wins
        // over the argument of the same name.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        add(QStringLiteral("orsalc"), v);
    }
    // The line's own ctmno stays blank, so when a customer range finds a booking line, the match
    // comes from the booking's ctmno. The eatmark1 of 1 is what bookedColumns() later expects as a
    // "v" under eat1.
    void line(const QString &salcno, const QString &hsno, const QDate &stdate, const QDate &booked)
    {
        QVariantHash v{{"salcno", salcno}, {"hsno", hsno}, {"tradeqty", "1"}, {"ctmno", ""},
                       {"eatmark1", 1}};
        // An invalid date leaves the key out instead of storing some placeholder. B3's line relies
        // on this to have neither an arrival nor a booked date.
        if (stdate.isValid())
            v.insert(QStringLiteral("stdate"), stdate);
        if (booked.isValid())
            v.insert(QStringLiteral("datadate"), booked);
        add(QStringLiteral("orsitem"), v);
    }

    // The bookings of the booking list: B1 settled with four lines, the last stored after B2's
    // (a room added by a later edit), one on a room missing from the room file; B2 held and
    // wait-listed, known by its mobile phone, a quote and a percent sign in its name, one line
    // arriving after today; B3 never given a state, with empty dates; B4 held and regular.
    void bookings()
    {
        // The amounts differ from one another so that a mixed-up column shows in the result:
        // hamount 3000 against tamount 3150, and a backpay of 7 that must turn up in neither
        // passpay nor nowunpay.
        booking(QStringLiteral("B1"), 1, 1, 2, QStringLiteral("王小明"), QStringLiteral("02-1234"), {},
                {{"casename", "春季專案"},
                 {"salesno", "S1"},
                 {"ctmno", "C001"},
                 {"hamount", "3000"},
                 {"tamount", "3150"},
                 {"orpay", "1000"},
                 {"moneypay", "2000"},
                 {"discount", "100"},
                 {"backpay", "7"}});
        booking(QStringLiteral("B2"), 2, 2, 1, QStringLiteral("A'b%c"), {}, QStringLiteral("0912"),
                {{"ctmno", "C002"}, {"tamount", "500"}, {"orpay", "200"}});
        booking(QStringLiteral("B3"), 0, 1, 1, QStringLiteral("張三"), {}, {});
        booking(QStringLiteral("B4"), 2, 1, 1, QStringLiteral("李四"), {}, {});
        // The order of these calls matters, since the expected lists name the rows in the order
        // they are stored here. Sorting the calls by booking would also remove the case of B1's
        // last line standing apart from its others.
        line(QStringLiteral("B1"), QStringLiteral("101"), d("2026-06-01"), d("2026-05-01"));
        line(QStringLiteral("B1"), QStringLiteral("102"), d("2026-06-02"), d("2026-05-01"));
        line(QStringLiteral("B1"), QStringLiteral("999"), d("2026-06-03"), d("2026-05-01"));
        line(QStringLiteral("B2"), QStringLiteral("102"), d("2026-06-20"), d("2026-05-02"));
        line(QStringLiteral("B2"), QStringLiteral("101"), d("2026-06-10"), d("2026-05-02"));
        line(QStringLiteral("B1"), QStringLiteral("101"), d("2026-06-04"), d("2026-05-01"));
        line(QStringLiteral("B3"), QStringLiteral("101"), {}, {});
        line(QStringLiteral("B4"), QStringLiteral("102"), d("2026-06-05"), d("2026-05-03"));
    }
};

// The default criteria: both date ranges from the empty date to today.
ReportInputs defaults(std::initializer_list<std::pair<const char *, QVariant>> more = {})
{
    // One set of criteria serves the four selections, whichever of the ranges each of them reads.
    // The entries in more are set after the ranges, and a test that needs another range changes
    // the returned copy.
    ReportInputs in;
    in.setRange(QStringLiteral("booked"), QDate(), kToday);
    in.setRange(QStringLiteral("arrive"), QDate(), kToday);
    in.setRange(QStringLiteral("dates"), QDate(), kToday);
    for (const auto &[name, value] : more)
        in.set(QString::fromLatin1(name), value);
    return in;
}

// Turns each row into one colon-joined string, so a comparison checks row order and repeated rows
// as well as values. An empty value leaves nothing between its colons, as in "S3::0:300".
QStringList rowsOf(const ReportTable &t, std::initializer_list<const char *> columns)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList parts;
        for (const char *c : columns) {
            const QVariant v = t.value(r, QString::fromLatin1(c));
            // A Decimal is a custom type that QVariant::toString() would not turn into its number
            // by itself, so it is unpacked first. A QDate comes out in ISO form, which is why
            // expected dates read like 2026-07-01.
            parts << (v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString() : v.toString());
        }
        out << parts.join(QLatin1Char(':'));
    }
    return out;
}

} // namespace

// Needed for ReportInputs to be a test data column, used by addColumn and QFETCH. The macro
// specialises a Qt template, so it must stand outside the unnamed namespace and before the first
// such use.
Q_DECLARE_METATYPE(vm::ReportInputs)

class TstPeriodlists : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots and pairs a test with its table by name: bookedLines_data()
    // fills the rows, then bookedLines() runs once per row. Renaming one of a pair breaks the
    // link. bookedColumns() has no table and runs once.
    void bookedLines_data();
    void bookedLines();
    void amountsOnce_data();
    void amountsOnce();
    void bookedColumns();
    void stays_data();
    void stays();
    void goods_data();
    void goods();
    void holds_data();
    void holds();
};

void TstPeriodlists::bookedLines_data()
{
    QTest::addColumn<ReportInputs>("in");
    QTest::addColumn<QStringList>("rows");
    // Seven of the eight stored lines: B2's line on room 102 arrives on 2026-06-20 and is missing.
    // B1:101 appears twice because two separate lines of B1 use that room.
    const QStringList all = {"B1:101", "B1:102", "B1:999", "B2:101", "B1:101", "B3:101", "B4:102"};
    QTest::newRow("defaults hide future arrivals, keep empty dates") << defaults() << all;
    ReportInputs later = defaults();
    later.setRange(QStringLiteral("arrive"), QDate(), d("2026-12-31"));
    QTest::newRow("arrival end moved")
        << later << QStringList{"B1:101", "B1:102", "B1:999", "B2:102", "B2:101", "B1:101", "B3:101", "B4:102"};
    // The start day itself counts, so B1:102 of 2026-06-02 stays while B1's first line of
    // 2026-06-01 goes. B3 has no arrival date and fails as soon as a start is given.
    ReportInputs start = defaults();
    start.setRange(QStringLiteral("arrive"), d("2026-06-02"), kToday);
    QTest::newRow("a start date drops empty dates")
        << start << QStringList{"B1:102", "B1:999", "B2:101", "B1:101", "B4:102"};
    // A start after the end selects nothing. Were the ends swapped instead, the lines booked from
    // 2026-05-01 to 2026-05-03 would appear.
    ReportInputs reversed = defaults();
    reversed.setRange(QStringLiteral("booked"), d("2026-05-03"), d("2026-05-01"));
    QTest::newRow("reversed range") << reversed << QStringList();
    // B3 holds state 0 and must not be counted as settled here, nor as held in the next row.
    QTest::newRow("state 0 only under all") << defaults({{"state", 1}})
                                            << QStringList{"B1:101", "B1:102", "B1:999", "B1:101"};
    QTest::newRow("held") << defaults({{"state", 2}}) << QStringList{"B2:101", "B4:102"};
    QTest::newRow("held and wait-listed combine") << defaults({{"state", 2}, {"queue", 2}})
                                                  << QStringList{"B2:101"};
    QTest::newRow("to be confirmed") << defaults({{"confirm", 1}})
                                     << QStringList{"B2:101", "B3:101", "B4:102"};
    QTest::newRow("phone only in mobtel") << defaults({{"phone", "091"}}) << QStringList{"B2:101"};
    // The text may match inside the number: "-12" is found in the middle of 02-1234.
    QTest::newRow("phone in tel1") << defaults({{"phone", "-12"}})
                                   << QStringList{"B1:101", "B1:102", "B1:999", "B1:101"};
    QTest::newRow("quote and percent literally") << defaults({{"ctmname", "'b%"}}) << QStringList{"B2:101"};
    QTest::newRow("a percent is no wildcard") << defaults({{"ctmname", "%c"}}) << QStringList{"B2:101"};
    QTest::newRow("case-sensitive") << defaults({{"ctmname", "a'B"}}) << QStringList();
    // The leading blank is part of the search text and 王小明 contains none, so nothing matches. The
    // stay list differs: it trims the name, as its " 5% " row shows.
    QTest::newRow("texts as typed, blanks included") << defaults({{"ctmname", " 小明"}}) << QStringList();
    QTest::newRow("blanks only: no condition") << defaults({{"ctmname", "  "}}) << all;
    QTest::newRow("project") << defaults({{"casename", "春季"}})
                             << QStringList{"B1:101", "B1:102", "B1:999", "B1:101"};
    QTest::newRow("room") << defaults({{"hsno", "102"}}) << QStringList{"B1:102", "B4:102"};
    // The type comes from the room's record, so B1's line on 999 has none to compare and drops
    // out, though the unfiltered list keeps it.
    QTest::newRow("type drops a missing room") << defaults({{"hstno", "D"}})
                                               << QStringList{"B1:101", "B2:101", "B1:101", "B3:101"};
    // B1's C001 lies below the start, and B3 and B4 carry no ctmno, which leaves B2.
    ReportInputs customers = defaults();
    customers.setRange(QStringLiteral("customers"), QStringLiteral("C002"), QStringLiteral("C00299999999"));
    QTest::newRow("customer ends cut to ten") << customers << QStringList{"B2:101"};
    ReportInputs staff = defaults();
    staff.setRange(QStringLiteral("staff"), QStringLiteral("S1"), QStringLiteral("S1"));
    QTest::newRow("staff range") << staff << QStringList{"B1:101", "B1:102", "B1:999", "B1:101"};
}

void TstPeriodlists::bookedLines()
{
    // Each data row gets a new Fixture, so nothing stored for one row reaches the next. QVERIFY
    // returns from the test when the site is not ready, before any booking is added.
    QFETCH(ReportInputs, in);
    QFETCH(QStringList, rows);
    Fixture f;
    QVERIFY(f.ok);
    f.bookings();
    QCOMPARE(rowsOf(selectPdayorsitem(f.session, in), {"salcno", "hsno"}), rows);
}

// For B1, passpay is moneypay 2000 plus discount 100, so 2100, and nowunpay is tamount 3150 less
// orpay 1000 less 2100, so 50. The other lines of the booking show zeros, which keeps a column
// total from counting it more than once.
void TstPeriodlists::amountsOnce_data()
{
    QTest::addColumn<ReportInputs>("in");
    QTest::addColumn<QStringList>("rows");
    // salcno:hsno:tamount:orpay:backpay:passpay:nowunpay
    QTest::newRow("last listed line, also when stored apart")
        << defaults({{"state", 1}})
        << QStringList{"B1:101:0:0:0:0:0", "B1:102:0:0:0:0:0", "B1:999:0:0:0:0:0",
                       "B1:101:3150:1000:7:2100:50"};
    // Type T leaves B1 only its line on room 102, and the amounts move there. The last line must
    // therefore be found among the rows that pass the criteria, not among the stored ones.
    QTest::newRow("last remaining line after a filter")
        << defaults({{"state", 1}, {"hstno", "T"}}) << QStringList{"B1:102:3150:1000:7:2100:50"};
    QTest::newRow("one line each") << defaults({{"state", 2}})
                                   << QStringList{"B2:101:500:200:0:0:300", "B4:102:0:0:0:0:0"};
}

void TstPeriodlists::amountsOnce()
{
    QFETCH(ReportInputs, in);
    QFETCH(QStringList, rows);
    Fixture f;
    QVERIFY(f.ok);
    f.bookings();
    QCOMPARE(rowsOf(selectPdayorsitem(f.session, in),
                    {"salcno", "hsno", "tamount", "orpay", "backpay", "passpay", "nowunpay"}),
             rows);
}

// Room 999 narrows the list to one row. The positions passed to mid() are fixed, so a column added
// before ctmname shifts them and fails here. The three trailing colons stand for empty eat2, live
// and hstno.
void TstPeriodlists::bookedColumns()
{
    Fixture f;
    QVERIFY(f.ok);
    f.bookings();
    const ReportTable t = selectPdayorsitem(f.session, defaults({{"hsno", "999"}}));
    QCOMPARE(t.fieldNames().first(), QStringLiteral("line_no"));
    QCOMPARE(t.fieldNames().mid(19, 6), (QStringList{"ctmname", "tel1", "mobtel", "tkmark", "clsmark", "checkmk"}));
    QCOMPARE(t.fieldNames().last(), QStringLiteral("hstno"));
    QCOMPARE(rowsOf(t, {"ctmname", "tel1", "tkmark", "clsmark", "checkmk", "salesno", "sumhprice", "eat1",
                        "eat2", "live", "hstno"}),
             QStringList{"王小明:02-1234:1:1:2:S1:0:v:::"});
    // A room or a type among the criteria switches to the second layout; date ranges alone keep
    // the first.
    QCOMPARE(pdayorsitemLayout(defaults()), QStringLiteral("rpdayorsitem1"));
    QCOMPARE(pdayorsitemLayout(defaults({{"hsno", "101"}})), QStringLiteral("rpdayorsitem2"));
    QCOMPARE(pdayorsitemLayout(defaults({{"hstno", "D"}})), QStringLiteral("rpdayorsitem2"));
}

void TstPeriodlists::stays_data()
{
    QTest::addColumn<ReportInputs>("in");
    QTest::addColumn<QStringList>("rows");
    // stayno:hstno:passpay:nowunpay
    const QStringList all = {"S1:D:800:0", "S2:T:1200:-200", "S3::0:300"};
    QTest::newRow("defaults hide future stays") << defaults() << all;
    QTest::newRow("paid: nothing unpaid") << defaults({{"paid", 1}}) << QStringList{"S1:D:800:0"};
    // Unpaid means a nowunpay other than zero, not just above it: S2 owes 1000 and paid 1200, so
    // its -200 is listed here.
    QTest::newRow("unpaid takes the overpaid") << defaults({{"paid", 2}})
                                               << QStringList{"S2:T:1200:-200", "S3::0:300"};
    QTest::newRow("phone only in mobtel") << defaults({{"phone", "0933"}}) << QStringList{"S3::0:300"};
    QTest::newRow("type drops a missing room") << defaults({{"hstno", "T"}}) << QStringList{"S2:T:1200:-200"};
    QTest::newRow("room") << defaults({{"hsno", "101"}}) << QStringList{"S1:D:800:0"};
    QTest::newRow("staff") << defaults({{"salesno", "S9"}}) << QStringList{"S2:T:1200:-200"};
    // Taken as a wildcard, "%" would bring in S1 and S2 too; only S3's name, 5%, holds the
    // character.
    QTest::newRow("name literally") << defaults({{"ctmname", "%"}}) << QStringList{"S3::0:300"};
    QTest::newRow("name trimmed") << defaults({{"ctmname", " 5% "}}) << QStringList{"S3::0:300"};
    QTest::newRow("project") << defaults({{"casename", "團"}}) << QStringList{"S1:D:800:0"};
}

void TstPeriodlists::stays()
{
    QFETCH(ReportInputs, in);
    QFETCH(QStringList, rows);
    Fixture f;
    QVERIFY(f.ok);
    auto stay = [&f](const char *no, const char *hsno, const QDate &from, const QVariantHash &more) {
        QVariantHash v{{"stayno", no}, {"hsno", hsno}, {"stdate", from}, {"dayqty", "1"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        f.add(QStringLiteral("stay"), v);
    };
    // S1 comes out even: 1000 less orpay 200 less moneypay 800 is 0. Its passpay is 800, since
    // orpay is not part of that column.
    stay("S1", "101", d("2026-06-01"),
         {{"tamount", "1000"}, {"orpay", "200"}, {"moneypay", "800"}, {"casename", "團體"}, {"ctmname", "王"}});
    stay("S2", "102", d("2026-06-02"), {{"tamount", "1000"}, {"moneypay", "1200"}, {"salesno", "S9"}});
    stay("S3", "999", d("2026-06-03"), {{"tamount", "300"}, {"mobtel", "0933"}, {"ctmname", "5%"}});
    stay("S4", "101", d("2026-06-16"), {});
    const ReportTable t = selectPdaystay(f.session, in);
    QCOMPARE(rowsOf(t, {"stayno", "hstno", "passpay", "nowunpay"}), rows);
    // mid() without a length runs to the last column, so this also fails when a column is added
    // after nowunpay.
    QCOMPARE(t.fieldNames().mid(t.columnIndex(QStringLiteral("mdis"))),
             (QStringList{"mdis", "hstno", "passpay", "nowunpay"}));
}

void TstPeriodlists::goods_data()
{
    QTest::addColumn<ReportInputs>("in");
    QTest::addColumn<QStringList>("rows");
    // goodno:goodname:unit:tradeqty:saleprice
    QTest::newRow("stays by default")
        << defaults() << QStringList{"G1:咖啡:杯:2:100", "ZZ:::1:10.5"};
    // G1 adds K1's 2 and K2's 1 to 3, and 2 x 50 + 1 x 50 to 150. K2 has state 0 and counts
    // through its queue value of 2; K3 and K4, with states 2 and 3, stay out.
    QTest::newRow("bookings: settled and wait-listed, not held or cancelled")
        << defaults({{"kind", 1}}) << QStringList{"G1:咖啡:杯:3:150", "G2:早餐:份:1:30"};
    QTest::newRow("booking customer is the line's own")
        << [] {
               ReportInputs in = defaults({{"kind", 1}});
               in.setRange(QStringLiteral("customers"), QStringLiteral("C002"), QStringLiteral("C002"));
               return in;
           }()
        << QStringList{"G1:咖啡:杯:1:50"};
    QTest::newRow("name with a quote and a percent")
        << defaults({{"ctmname", "'%"}}) << QStringList{"ZZ:::1:10.5"};
    // No kind is set, so this reads the stay goods. ZZ sorts after G9 and falls outside the range.
    QTest::newRow("goods range") << [] {
        ReportInputs in = defaults();
        in.setRange(QStringLiteral("goods"), QStringLiteral("G1"), QStringLiteral("G9"));
        return in;
    }() << QStringList{"G1:咖啡:杯:2:100"};
}

// Booking goods and stay goods are both stored for each data row, so only the criteria decide
// which are summed. An item counted from the wrong side would change the quantities.
void TstPeriodlists::goods()
{
    QFETCH(ReportInputs, in);
    QFETCH(QStringList, rows);
    Fixture f;
    QVERIFY(f.ok);
    f.add(QStringLiteral("goods"), {{"goodno", "G1"}, {"goodname", "咖啡"}, {"unit", "杯"}});
    f.add(QStringLiteral("goods"), {{"goodno", "G2"}, {"goodname", "早餐"}, {"unit", "份"}});
    f.booking(QStringLiteral("K1"), 1, 1, 1, QStringLiteral("王"), {}, {});
    f.booking(QStringLiteral("K2"), 0, 2, 1, QStringLiteral("林"), {}, {});
    f.booking(QStringLiteral("K3"), 2, 1, 1, QStringLiteral("陳"), {}, {});
    f.booking(QStringLiteral("K4"), 3, 1, 1, QStringLiteral("黃"), {}, {});
    auto bookingGoods = [&f](const char *salcno, const char *ctmno, const char *goodno, const char *qty,
                             const char *price) {
        f.add(QStringLiteral("orsitemg"), {{"salcno", salcno}, {"ctmno", ctmno}, {"goodno", goodno},
                                           {"tradeqty", qty}, {"saleprice", price}, {"datadate", d("2026-06-01")}});
    };
    bookingGoods("K1", "C001", "G1", "2", "50");
    bookingGoods("K1", "C001", "G2", "1", "30");
    bookingGoods("K2", "C002", "G1", "1", "50");
    bookingGoods("K3", "C001", "G1", "5", "50");
    bookingGoods("K4", "C001", "G1", "5", "50");
    bookingGoods("K9", "C001", "G1", "5", "50"); // no booking header
    // K1 was checked in: its goods are stay goods as well; one item is gone from the goods file.
    f.add(QStringLiteral("stay"), {{"stayno", "T1"}, {"salcno", "K1"}, {"ctmname", "王'%s"}});
    f.add(QStringLiteral("stay"), {{"stayno", "T2"}, {"ctmname", "林"}});
    auto stayGoods = [&f](const char *stayno, const char *goodno, const char *qty, const char *price) {
        f.add(QStringLiteral("stayg"), {{"stayno", stayno}, {"goodno", goodno}, {"tradeqty", qty},
                                        {"saleprice", price}, {"datadate", d("2026-06-02")}});
    };
    stayGoods("T1", "ZZ", "1", "10.5");
    // The two lines of T2 merge into one row: 1.5 + 0.5 is 2, and 75 + 25 is 100. G1 is also
    // expected ahead of ZZ although ZZ is stored first, so the result follows the item number.
    stayGoods("T2", "G1", "1.5", "50");
    stayGoods("T2", "G1", "0.5", "50");
    stayGoods("T3", "G1", "9", "50"); // no stay
    QCOMPARE(rowsOf(selectPdaygoods(f.session, in), {"goodno", "goodname", "unit", "tradeqty", "saleprice"}),
             rows);
}

void TstPeriodlists::holds_data()
{
    QTest::addColumn<ReportInputs>("in");
    QTest::addColumn<QStringList>("rows");
    // salcno:holddate:tamount
    QTest::newRow("holds up to today, once per refund, a booking back to booked too")
        << defaults() << QStringList{"H1:2026-07-01:100", "H2:2026-06-30:200", "H2:2026-06-30:200"};
    // H1's refund is dated 2026-06-14 and H3's 2026-06-20, so both fall in this range, while H2's
    // two refunds are earlier. H3 has neither holddate nor tamount, hence the empty date and the
    // 0.
    ReportInputs later = defaults();
    later.setRange(QStringLiteral("dates"), d("2026-06-13"), d("2026-12-31"));
    QTest::newRow("the refund's date, not the booking's")
        << later << QStringList{"H1:2026-07-01:100", "H3::0"};
    QTest::newRow("staff exactly") << defaults({{"salesno", "S1"}}) << QStringList{"H1:2026-07-01:100"};
    QTest::newRow("name literally") << defaults({{"ctmname", "%"}})
                                    << QStringList{"H2:2026-06-30:200", "H2:2026-06-30:200"};
}

void TstPeriodlists::holds()
{
    QFETCH(ReportInputs, in);
    QFETCH(QStringList, rows);
    Fixture f;
    QVERIFY(f.ok);
    // H2 is stored and refunded before H1, yet H1 is expected first, so the rows follow the
    // booking number. The two have different states, and both are listed.
    f.booking(QStringLiteral("H2"), 2, 1, 1, QStringLiteral("5%"), {}, {},
              {{"holddate", d("2026-06-30")}, {"tamount", "200"}});
    f.booking(QStringLiteral("H1"), 1, 1, 1, QStringLiteral("王"), {}, {},
              {{"holddate", d("2026-07-01")}, {"tamount", "100"}, {"salesno", "S1"}});
    f.booking(QStringLiteral("H3"), 2, 1, 1, QStringLiteral("林"), {}, {}, {{"salesno", "S10"}});
    // The keep argument goes to backmk2, and only refunds with 1 there are listed. R4 is dated
    // within the default range but has 0, so H3 does not appear under the defaults.
    auto refund = [&f](const char *no, const char *salcno, int keep, const QDate &until) {
        f.add(QStringLiteral("revoke"), {{"rvkno", no}, {"salcno", salcno}, {"backmk2", keep}, {"hdate", until}});
    };
    refund("R1", "H2", 1, d("2026-06-10"));
    refund("R2", "H1", 1, d("2026-06-14"));
    refund("R3", "H2", 1, d("2026-06-12"));
    refund("R4", "H3", 0, d("2026-06-10"));
    refund("R5", "H3", 1, d("2026-06-20"));
    refund("R6", "H9", 1, d("2026-06-10")); // no booking header
    QCOMPARE(rowsOf(selectPdayhold(f.session, in), {"salcno", "holddate", "tamount"}), rows);
}

// Supplies main() and runs the class. The moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TstPeriodlists)
#include "tst_periodlists.moc"
