// The selections of the money reports over a real store: receipts as summary and detail
// (deposits by their booking's customer, kinds folded or named, names from the stay or the
// booking, the name and booking filters), refunds by kind, and the unpaid and settlement lists
// with their balances; a balance too wide for its column is found by the table's check.

#include "platform/db/datasession.h"
#include "platform/text/decimal.h"
#include "platform/text/big5.h"
#include "reports/accounts.h"
#include "testsupport/storesite.h"

#include <QtTest>

using namespace vm;
using namespace vm::reports;
using vm::text::Decimal;

namespace {

// Parses strictly as an ISO date. Text that doesn't parse gives an invalid QDate without any
// message, so a typo in a test date acts like an empty date.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Two bytes over the 50 that the summary keeps, so 25 characters remain there, while the detail is
// expected to keep all 26. A cut that counted 50 characters instead of bytes would leave this name
// whole and fail the summary rows.
const QString kLong = QString(26, QChar(0x9577)); // 52 bytes

// The base opens the store before the session member is built on it, and the constructor body then
// fills the tables. Tests check ok before they select. The payments go in as K2, K3, K1, K4, which
// is also their date order, so the expected rows would show a sort by number at once.
struct Fixture : test::StoreSite {
    db::DataSession session{db()};
    Fixture()
    {
        // The booking's name carries a suffix that the stay's name lacks, so a result row shows
        // which table its name came from. moneypay 300 and discount 50 make up the 350 that the
        // refund rows show as pastpay.
        add(QStringLiteral("orsalc"), {{"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", "王小明(訂)"},
                                       {"tel1", "02-1111"}, {"mobtel", "0911"}, {"hamount", "3000"},
                                       {"tax", "150"}, {"tamount", "3150"}, {"moneypay", "300"},
                                       {"discount", "50"}});
        // Blanks stand at both ends on purpose: the summary is expected to show the name with its
        // leading blank and without the trailing one, the detail without either.
        add(QStringLiteral("orsalc"), {{"salcno", "B2"}, {"ctmno", "C002"}, {"ctmname", " 李大華 "}});
        add(QStringLiteral("stay"), {{"stayno", "T1"}, {"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", "王小明"}});
        add(QStringLiteral("stay"), {{"stayno", "T2"}, {"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", kLong}});
        // Cash 600 and card 400 make the 1000. The summary folds the deposit into othpay with
        // cashpay 0, and the detail shows the 600 and 400 in their own columns.
        deposit("P1", "B1", d("2024-01-05"), "S01", {{"cashpay", "600"}, {"crdpay", "400"}, {"totpay", "1000"}});
        deposit("P2", "B2", d("2024-01-06"), "S02", {{"tranpay", "500"}, {"totpay", "500"}});
        deposit("P9", "B9", d("2024-01-07"), "S01", {{"cashpay", "100"}, {"totpay", "100"}}); // booking deleted
        // Without a stay number the name has to come from the booking, so K2 shows the suffixed
        // name, while K1, which has stay T1, shows the plain one.
        payment("K2", "B1", "", d("2024-01-03"), "S01", "C001", {{"cashpay", "100"}, {"totpay", "100"}});
        // No amounts at all: a payment of zero still gets its row in the summary.
        payment("K3", "B2", "", d("2024-01-04"), "S02", "C002", {});
        payment("K1", "B1", "T1", d("2024-01-10"), "S01", "C001",
                {{"cashpay", "2000"}, {"crdpay", "1000"}, {"totpay", "3000"}});
        payment("K4", "B1", "T2", d("2024-01-11"), "S01", "C001", {});
        // Stay T9 is never added. The detail line is still listed, with an empty name: it doesn't
        // fall back to the booking's name as the summary does for K3.
        line("K3", "B2", "T9", d("2024-01-04"), "C002", "0");
        // The two lines of K1 split its 3000 into 1800 and 1200. Both are expected to carry the
        // payment's full cash 2000 and card 1000, so adding up those columns line by line would
        // count the payment twice.
        line("K1", "B1", "T1", d("2024-01-10"), "C001", "1800");
        line("K1", "B1", "T2", d("2024-01-10"), "C001", "1200");
        line("KX", "B1", "T1", d("2024-01-10"), "C001", "50"); // its payment is missing
    }
    // The hash comes by value and the fixed keys are inserted last, so a caller passes just the
    // amounts, and a key given in both places takes the value of the argument.
    void deposit(const char *no, const char *salcno, const QDate &date, const char *staff, QVariantHash v)
    {
        v.insert(QStringLiteral("orpno"), QString::fromLatin1(no));
        v.insert(QStringLiteral("salcno"), QString::fromLatin1(salcno));
        v.insert(QStringLiteral("datadate"), date);
        v.insert(QStringLiteral("salesno"), QString::fromLatin1(staff));
        add(QStringLiteral("orprepay"), v);
    }
    // An empty stayno is stored as an empty text, not as a null one, and marks a payment that
    // belongs to the booking alone.
    void payment(const char *no, const char *salcno, const char *stayno, const QDate &date, const char *staff,
                 const char *ctmno, QVariantHash v)
    {
        v.insert(QStringLiteral("cashino"), QString::fromLatin1(no));
        v.insert(QStringLiteral("salcno"), QString::fromLatin1(salcno));
        v.insert(QStringLiteral("stayno"), QString::fromLatin1(stayno));
        v.insert(QStringLiteral("datadate"), date);
        v.insert(QStringLiteral("salesno"), QString::fromLatin1(staff));
        v.insert(QStringLiteral("ctmno"), QString::fromLatin1(ctmno));
        add(QStringLiteral("orcashin"), v);
    }
    void line(const char *cashino, const char *salcno, const char *stayno, const QDate &date, const char *ctmno,
              const char *tpay)
    {
        add(QStringLiteral("orcashtra"),
            {{"cashino", cashino}, {"salcno", salcno}, {"stayno", stayno}, {"datadate", date}, {"ctmno", ctmno},
             {"tpay", tpay}});
    }
};

// Amounts are written without decimals so that the expected rows can hold plain whole numbers such
// as "3000". Other values use QVariant's own text, which is empty for an invalid value.
QString cell(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString(0);
    return v.toString();
}

// Rows are taken in table order and not sorted, so comparing the result checks the order of the
// selection along with its contents. Columns are fetched by name and joined in the order asked
// for, for example "S2|3500|500".
QStringList rows(const ReportTable &t, const QStringList &columns)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns)
            cells << cell(t.value(r, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The defaults as the window gives them: every key up to the largest at opening.
ReportInputs defaults(int format = 1)
{
    ReportInputs in;
    // The empty start leaves the range open below. An empty end does not open it above, which is
    // why a real last date is given here.
    in.setRange(QStringLiteral("dates"), QDate(), d("2024-12-31"));
    in.setRange(QStringLiteral("customers"), QString(), QStringLiteral("C002"));
    in.setRange(QStringLiteral("staff"), QString(), QStringLiteral("S02"));
    // 1 selects the summary and 2 the detail. Selections that don't deal with receipts are given
    // the same inputs.
    in.set(QStringLiteral("format"), format);
    return in;
}

// Cash and card, each followed by a full-width blank, the last one included. Payment K1 and
// deposit P1 were both paid in these two kinds.
const QString kBoth = QStringLiteral("現金　信用卡　");

} // namespace

// Qt Test runs the private slots and calls a slot once for each row of its _data partner. The
// three data-driven tests build a new store per row, so no row sees what another one added.
class TstAccounts : public QObject
{
    Q_OBJECT
private slots:
    void payKindsInOrder();
    void receipts_data();
    void receipts();
    void refunds_data();
    void refunds();
    void balances_data();
    void balances();
    void tooWideBalance();
};

// payKinds takes eight amounts in a fixed order and names those that aren't zero. Seven names of
// two characters and one of three, with a blank after each, are 25 full-width characters, hence
// the 50 bytes.
void TstAccounts::payKindsInOrder()
{
    QList<Decimal> all(8, Decimal(1));
    const QString every = payKinds(all);
    QCOMPARE(every, QStringLiteral("現金　轉帳　劃撥　匯款　信用卡　期票　其他　折讓　"));
    QCOMPARE(text::big5Width(every), 50);
    QCOMPARE(payKinds(QList<Decimal>(8, Decimal())), QString());
    QList<Decimal> discountOnly(8, Decimal());
    // A negative amount is named too: what counts is being different from zero, not being above
    // it.
    discountOnly[7] = Decimal(-5);
    QCOMPARE(payKinds(discountOnly), QStringLiteral("折讓　"));
}

// The keys in "changes" are input names. "customers.to" or "dates.from" replaces one end of a
// range and leaves the other at its default.
void TstAccounts::receipts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QStringList>("expected");
    // Columns are cashino, salcno, ctmno, othpay, cashpay, totpay, premark and ctmname. A deposit
    // has no cashino, its amount stands in othpay and premark is "*". K1 shows 2000 against 3000
    // because its card part of 1000 isn't among these columns.
    const QStringList all = {
        "K2|B1|C001|0|100|100||王小明(訂)", "K3|B2|C002|0|0|0|| 李大華",
        "K1|B1|C001|0|2000|3000||王小明",   "K4|B1|C001|0|0|0||" + kLong.left(25),
        "|B1|C001|1000|0|1000|*|王小明(訂)",
        "|B2|C002|500|0|500|*| 李大華"};
    QTest::newRow("summary: settlements, then deposits; kinds folded") << 1 << QVariantMap() << all;
    QTest::newRow("summary: a customer beyond the frozen end is outside")
        << 1 << QVariantMap{{"customers.to", "C001"}} << QStringList{all.at(0), all.at(2), all.at(3), all.at(4)};
    // S02 took payment K3 and deposit P2, so the range has to work on both sources.
    QTest::newRow("summary: the staff range") << 1 << QVariantMap{{"staff.from", "S02"}}
                                              << QStringList{all.at(1), all.at(5)};
    // Both ends belong to the range: P1 is dated on the first day and P2 on the last. The
    // settlements of 3, 4, 10 and 11 January fall outside.
    QTest::newRow("summary: the date range")
        << 1 << QVariantMap{{"dates.from", d("2024-01-05")}, {"dates.to", d("2024-01-06")}}
        << QStringList{all.at(4), all.at(5)};
    // An empty end is compared as the smallest date rather than ignored. All rows here are dated,
    // so nothing is left.
    QTest::newRow("summary: an empty to-date keeps empty dates only")
        << 1 << QVariantMap{{"dates.to", QDate()}} << QStringList();
    QTest::newRow("summary: booking with trailing blanks") << 1 << QVariantMap{{"salcno", "B2  "}}
                                                           << QStringList{all.at(1), all.at(5)};
    // The text is looked for anywhere in the name, and the parenthesis is an ordinary character.
    // K1 of the same booking drops out because its name is the stay's, which has no suffix.
    QTest::newRow("summary: the name filter is literal") << 1 << QVariantMap{{"ctmname", "明(訂"}}
                                                         << QStringList{all.at(0), all.at(4)};
    QTest::newRow("summary: a pattern character is not a wildcard")
        << 1 << QVariantMap{{"ctmname", "%"}} << QStringList();
    // The filter works on the name after the cut: 26 characters can't be found in the 25 that
    // remain. The next row finds the same stay with the shortened text.
    QTest::newRow("summary: a long stay name is cut to 50 bytes")
        << 1 << QVariantMap{{"ctmname", kLong}} << QStringList();
    QTest::newRow("summary: the stay's name, cut") << 1 << QVariantMap{{"ctmname", kLong.left(25)}}
                                                   << QStringList{all.at(3)};

    // Columns are salcno, stayno, cashino, tpay, cashpay, crdpay, ctmname and paytype. The deposit
    // mark stands in front of the name here instead of in a column of its own, and KX gives no
    // line since it has no payment.
    const QStringList lines = {"B2|T9|K3|0|0|0||", "B1|T1|K1|1800|2000|1000|王小明|" + kBoth,
                               "B1|T2|K1|1200|2000|1000|" + kLong + "|" + kBoth,
                               "B1|||1000|600|400|*王小明(訂)|" + kBoth, "B2|||500|0|0|*李大華|轉帳　"};
    QTest::newRow("detail: lines with the whole payment's kinds, then deposits") << 2 << QVariantMap() << lines;
    // The star before the deposit's name must not hide it from the filter. T2's line goes because
    // its long name doesn't contain the character.
    QTest::newRow("detail: one character keeps the starred deposit rows")
        << 2 << QVariantMap{{"ctmname", "王"}} << QStringList{lines.at(1), lines.at(3)};
    QTest::newRow("detail: a long stay name stays whole")
        << 2 << QVariantMap{{"ctmname", kLong}} << QStringList{lines.at(2)};
}

void TstAccounts::receipts()
{
    QFETCH(int, format);
    QFETCH(QVariantMap, changes);
    QFETCH(QStringList, expected);
    Fixture f;
    QVERIFY(f.ok);
    ReportInputs in = defaults(format);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        in.set(it.key(), it.value());
    const ReportTable t = selectPdaypay(f.session, in);
    // The last four field names differ between the two forms, so they prove that the format chose
    // the field list before the rows are compared.
    if (format == 1) {
        QCOMPARE(t.fieldNames().mid(t.fieldNames().size() - 4),
                 (QStringList{"ctmname", "tel1", "mobtel", "premark"}));
        QCOMPARE(rows(t, {"cashino", "salcno", "ctmno", "othpay", "cashpay", "totpay", "premark", "ctmname"}),
                 expected);
    } else {
        QCOMPARE(t.fieldNames().mid(t.fieldNames().size() - 4),
                 (QStringList{"salesno", "dispay", "paytype", "premark"}));
        QCOMPARE(rows(t, {"salcno", "stayno", "cashino", "tpay", "cashpay", "crdpay", "ctmname", "paytype"}),
                 expected);
    }
}

// Columns are rvkno, backtype, pastpay and ctmno. R3 is in no expected row because its booking B9
// doesn't exist.
void TstAccounts::refunds_data()
{
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QStringList>("expected");
    const QString r1 = "R1|取消|350|C001", r2 = "R2||0|C002", r4 = "R4|保留|350|C001";
    QTest::newRow("全部: every flag, stored order, deleted booking left out")
        << QVariantMap() << QStringList{r1, r2, r4};
    QTest::newRow("取消") << QVariantMap{{"kind", 1}} << QStringList{r1};
    // The filter looks at the third flag itself, while the shown type follows the first flag that
    // is set. R4 has flags 2 and 3, so it is found as kind 3 but reads as kind 2.
    QTest::newRow("沒收 under a row that shows 保留") << QVariantMap{{"kind", 3}} << QStringList{r4};
    QTest::newRow("退還訂金: only the deleted booking's") << QVariantMap{{"kind", 4}} << QStringList();
    QTest::newRow("staff") << QVariantMap{{"salesno", "S02"}} << QStringList{r2};
    QTest::newRow("name") << QVariantMap{{"ctmname", "李"}} << QStringList{r2};
    QTest::newRow("cancel date range") << QVariantMap{{"dates.from", d("2024-02-03")}} << QStringList{r4};
}

void TstAccounts::refunds()
{
    QFETCH(QVariantMap, changes);
    QFETCH(QStringList, expected);
    Fixture f;
    QVERIFY(f.ok);
    auto refund = [&](const char *no, const char *salcno, const QDate &date, const char *staff, int flag1,
                      int flag2, int flag3, int flag4) {
        f.add(QStringLiteral("revoke"), {{"rvkno", no}, {"salcno", salcno}, {"datadate", date}, {"salesno", staff},
                                         {"backmk1", flag1}, {"backmk2", flag2}, {"backmk3", flag3},
                                         {"backmk4", flag4}});
    };
    refund("R1", "B1", d("2024-02-01"), "S01", 1, 0, 0, 0);
    refund("R2", "B2", d("2024-02-02"), "S02", 0, 0, 0, 0);
    refund("R3", "B9", d("2024-02-02"), "S01", 0, 0, 0, 1);
    refund("R4", "B1", d("2024-02-03"), "S01", 0, 1, 1, 0);
    ReportInputs in = defaults();
    // 5 puts no condition on the flags, so R2, which has none set, is listed as well. Kinds 1 to 4
    // each ask for one flag.
    in.set(QStringLiteral("kind"), 5);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        in.set(it.key(), it.value());
    const ReportTable t = selectPcashback(f.session, in);
    QCOMPARE(rows(t, {"rvkno", "backtype", "pastpay", "ctmno"}), expected);
}

// The two lists are compared in different column orders: stayno, hsname, nowunpay, passpay for the
// unpaid list, and stayno, passpay, nowunpay for the settlement list.
void TstAccounts::balances_data()
{
    QTest::addColumn<bool>("unpaid");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QStringList>("expected");
    // The balance is tamount less orpay, moneypay and discount: S2 has 5000 - 1000 - 3000 - 500 =
    // 500, and its passpay is 3000 + 500. S1 at 0 and S3 at -500 are not open. Room 999 of S4
    // isn't in the house table, so its name is empty.
    QTest::newRow("unpaid: open balances only, stored order, registration date")
        << true << QVariantMap() << QStringList{"S2|山景|500|3500", "S4||100|0", "S6|海景|200|0"};
    QTest::newRow("unpaid: room type drops other types and a missing room")
        << true << QVariantMap{{"hstno", "A"}} << QStringList{"S6|海景|200|0"};
    QTest::newRow("unpaid: room range") << true << QVariantMap{{"rooms.from", "102"}}
                                        << QStringList{"S2|山景|500|3500", "S4||100|0"};
    QTest::newRow("unpaid: staff") << true << QVariantMap{{"salesno", "S02"}} << QStringList{"S4||100|0"};
    // C001 comes first with S2, S1 and S6 by registration date, then C002 with S3 and S4. Settled
    // and overpaid stays remain, so S3 shows -500.
    QTest::newRow("settlement: by customer, then registration; every balance")
        << false << QVariantMap()
        << QStringList{"S2|3500|500", "S1|4000|0", "S6|0|200", "S3|1500|-500", "S4|0|100"};
    QTest::newRow("settlement: booking with trailing blanks") << false << QVariantMap{{"salcno", "B1   "}}
                                                              << QStringList{"S1|4000|0"};
}

void TstAccounts::balances()
{
    QFETCH(bool, unpaid);
    QFETCH(QVariantMap, changes);
    QFETCH(QStringList, expected);
    // A bare store rather than Fixture, so that the stays added below are the only ones.
    test::StoreSite site;
    QVERIFY(site.ok);
    db::DataSession session(site.db());
    site.add(QStringLiteral("house"), {{"hsno", "101"}, {"hsname", "海景"}, {"hstno", "A"}});
    site.add(QStringLiteral("house"), {{"hsno", "102"}, {"hsname", "山景"}, {"hstno", "B"}});
    // Arrival is set 60 days after registration to tell the two dates apart. S5 arrives on 29
    // February 2024, inside the range, but was registered the day before it starts. S6 arrives
    // after the range and is still expected.
    auto stay = [&](const char *no, const char *ctmno, const QDate &reg, const char *hsno, const char *tamount,
                    const char *orpay, const char *moneypay, const char *discount, const char *staff = "S01",
                    const char *salcno = "B2") {
        site.add(QStringLiteral("stay"),
                 {{"stayno", no}, {"ctmno", ctmno}, {"datadate", reg}, {"hsno", hsno}, {"tamount", tamount},
                  {"orpay", orpay}, {"moneypay", moneypay}, {"discount", discount}, {"salesno", staff},
                  {"salcno", salcno}, {"stdate", reg.addDays(60)}});
    };
    stay("S1", "C001", d("2024-03-01"), "101", "5000", "1000", "3000", "1000", "S01", "B1");
    stay("S2", "C001", d("2024-02-01"), "102", "5000", "1000", "3000", "500");
    stay("S3", "C002", d("2024-01-15"), "101", "1000", "0", "1500", "0");
    stay("S4", "C002", d("2024-03-10"), "999", "100", "0", "0", "0", "S02");
    stay("S5", "C001", d("2023-12-31"), "101", "100", "0", "0", "0"); // nights inside, registered before
    stay("S6", "C001", d("2024-04-01"), "101", "200", "0", "0", "0");
    ReportInputs in = defaults();
    in.setRange(QStringLiteral("dates"), d("2024-01-01"), d("2024-04-30"));
    // The end has to reach 999, or S4 would drop out through the room range and not show how a
    // missing room is handled.
    in.setRange(QStringLiteral("rooms"), QString(), QStringLiteral("999"));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        in.set(it.key(), it.value());
    if (unpaid)
        QCOMPARE(rows(selectPunpay(session, in), {"stayno", "hsname", "nowunpay", "passpay"}), expected);
    else
        QCOMPARE(rows(selectPctmde(session, in), {"stayno", "passpay", "nowunpay"}), expected);
}

// Nothing is paid, so the balance is the whole 12345678. These eight digits are too many for
// nowunpay in the unpaid list. The selection still returns the full value, and it is fitsColumns
// that reports the column.
void TstAccounts::tooWideBalance()
{
    test::StoreSite site;
    QVERIFY(site.ok);
    db::DataSession session(site.db());
    site.add(QStringLiteral("stay"), {{"stayno", "S1"}, {"ctmno", "C001"}, {"datadate", d("2024-01-01")},
                                      {"tamount", "12345678"}});
    ReportInputs in = defaults();
    const ReportTable unpaid = selectPunpay(session, in);
    QCOMPARE(unpaid.rowCount(), 1);
    QCOMPARE(unpaid.value(0, QStringLiteral("nowunpay")).value<Decimal>(), Decimal(12345678));
    QString column;
    QVERIFY(!unpaid.fitsColumns(&column));
    QCOMPARE(column, QStringLiteral("nowunpay"));
    // Nine integer digits fit the settlement list's balance.
    QVERIFY(selectPctmde(session, in).fitsColumns());
}

// No GUI application is started: the selections need just the store.
QTEST_GUILESS_MAIN(TstAccounts)
#include "tst_accounts.moc"
