// The customer rules without widgets: running numbers over a real store (two stations taking at
// once), the identity-number and age rules, the payment-terms text, the user-defined field summary
// and the dial list.

#include "customers/customerrules.h"

#include "common/settings.h"
#include "platform/text/big5.h"
#include "testsupport/storesite.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace vm;
using namespace vm::customers;
using vm::test::StoreSite;

// Each test with a _data partner runs once per row, and its QFETCH names must match the columns
// that partner adds. The numbering tests build a fresh StoreSite for each run and fill it through
// seed, so no row sees another's counter or codes. The identity, age, payment, dial and address
// tests pass plain values to free functions and need no store, while the field summary is checked
// both ways. The two-station test also needs the customer_station program beside the test binary.
class TstCustomerRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningNumbers_data();
    void runningNumbers();
    void limitRefuses_data();
    void limitRefuses();
    void twoStationsTakeDistinctCodes();
    void identityRule_data();
    void identityRule();
    void ageRule_data();
    void ageRule();
    void payTerms();
    void udfSummaryCutsAtHundredBytes();
    void dialList_data();
    void dialList();
    void pickedAddress_data();
    void pickedAddress();
};

namespace {

// QVERIFY returns only from this helper: a failed insert marks the test as failed, but the calling
// test carries on with a partly filled store.
void seed(const StoreSite &s, const QString &counter, const QStringList &codes)
{
    // An empty counter adds no seqno row at all, so the first take has to create the row that
    // runningNumbers counts at the end.
    if (!counter.isEmpty())
        QVERIFY(s.add(QStringLiteral("seqno"), {{QStringLiteral("ctmseqno"), counter}}) > 0);
    for (const QString &c : codes)
        QVERIFY(s.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), c}}) > 0);
}

} // namespace

void TstCustomerRules::runningNumbers_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("proposed");
    // Each entry is the code expected from the next take on the same store, so a later entry
    // depends on the earlier ones.
    QTest::addColumn<QStringList>("taken");   // successive takes

    QTest::newRow("counter ahead") << "C00041" << QStringList{"C00012", "C00040"} << "C00042"
                                   << QStringList{"C00042", "C00043"};
    // The proposal looks at the counter alone, 41 + 1 = 42. The take also looks at the stored
    // codes, finds 90 and gives 91, then 92.
    QTest::newRow("a stored code above the counter") << "C00041" << QStringList{"C00012", "C00040", "C00090"}
                                                     << "C00042" << QStringList{"C00091", "C00092"};
    // In turn: a letter among the digits, seven characters, another prefix, and a leading space.
    // If C000901 or D00500 counted, the take would jump far past 42.
    QTest::newRow("codes that are no running numbers do not count")
        << "C00041" << QStringList{"C0009A", "C000901", "D00500", " C0099"} << "C00042" << QStringList{"C00042"};
    QTest::newRow("no stored code qualifies") << "C00007" << QStringList{} << "C00008" << QStringList{"C00008"};
    // With no counter the proposal starts at 1 even though C00003 is stored; the take steps over
    // it to 4.
    QTest::newRow("an empty counter") << "" << QStringList{"C00003"} << "C00001" << QStringList{"C00004", "C00005"};
}

void TstCustomerRules::runningNumbers()
{
    QFETCH(QString, counter);
    QFETCH(QStringList, stored);
    QFETCH(QString, proposed);
    QFETCH(QStringList, taken);
    StoreSite s;
    QVERIFY(s.ok);
    seed(s, counter, stored);
    CustomerNumbering n(s.db());
    // Proposing uses up nothing: in the first row C00042 is proposed here and is still the first
    // code taken below.
    QCOMPARE(n.propose(QStringLiteral("C")).code, proposed);
    for (const QString &want : taken) {
        const NumberResult r = n.take(QStringLiteral("C"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.code, want);
        // The counter holds the number given out, committed at once.
        QCOMPARE(s.column(QStringLiteral("SELECT ctmseqno FROM seqno"), {}), QStringList{want});
    }
    // Repeated takes update the one counter row; they never add a second.
    QCOMPARE(s.count(QStringLiteral("seqno")), 1);
}

void TstCustomerRules::limitRefuses_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("proposalRefused");
    // The next number would be 100000, so the proposal is refused as well as the take.
    QTest::newRow("counter at 99999") << "C99999" << QStringList{} << true;
    // The proposal sees only the counter and offers C00002; the take meets the stored C99999 and
    // is refused.
    QTest::newRow("stored code at 99999") << "C00001" << QStringList{"C99999"} << false;
}

// A number past 99999 would repeat a code or run into seven characters: refused, nothing written.
void TstCustomerRules::limitRefuses()
{
    QFETCH(QString, counter);
    QFETCH(QStringList, stored);
    QFETCH(bool, proposalRefused);
    StoreSite s;
    QVERIFY(s.ok);
    seed(s, counter, stored);
    CustomerNumbering n(s.db());
    QCOMPARE(n.propose(QStringLiteral("C")).ok(), !proposalRefused);
    const NumberResult r = n.take(QStringLiteral("C"));
    QVERIFY(!r.ok());
    QVERIFY(r.code.isEmpty());
    QCOMPARE(r.error, CustomerNumbering::limitText());
    // The counter must still hold its seeded value after the refusal.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmseqno FROM seqno")), QStringList{counter});
}

// Two processes take numbers at the same moment while the counter lags behind the highest stored
// code: the re-check runs inside the take's write transaction, so no code is computed twice.
void TstCustomerRules::twoStationsTakeDistinctCodes()
{
    StoreSite s;
    QVERIFY(s.ok);
    seed(s, QStringLiteral("C00010"), {QStringLiteral("C00050")});
    const QString station = QCoreApplication::applicationDirPath() + QStringLiteral("/customer_station");
    QVERIFY2(QFile::exists(station), qPrintable(station));
    const QString go = s.site.filePath(QStringLiteral("go"));
    const int count = 60;
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->start(station, {s.store->filePath(), go, QString::number(count)});
        QVERIFY(p->waitForStarted());
    }
    // The go file is created only after both processes have started and had 300 ms to get ready,
    // so that their takes overlap.
    QTest::qWait(300);
    QFile(go).open(QIODevice::WriteOnly);
    QStringList all;
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        all << QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QCOMPARE(all.size(), 2 * count);
    // The codes have a fixed width, so text order is number order and the first and last entries
    // are the lowest and highest numbers.
    all.sort();
    QCOMPARE(all.removeDuplicates(), 0);
    QCOMPARE(all.first(), QStringLiteral("C00051"));
    // 50 + 2 * 60 = 170, so the last code is C00170. With 120 distinct codes from C00051 to
    // C00170, no number was skipped either.
    QCOMPARE(all.last(), QStringLiteral("C%1").arg(50 + 2 * count, 5, 10, QLatin1Char('0')));
}

void TstCustomerRules::identityRule_data()
{
    QTest::addColumn<QString>("idno");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("letter then 1") << "A123456789" << 0 << 1;
    QTest::newRow("lower-case letter then 1") << "b123456789" << 2 << 1;
    QTest::newRow("letter then 2") << "F223456789" << 1 << 2;
    // With no second character to read, the result is 2, the same as for a letter followed by 2.
    QTest::newRow("a letter alone") << "Q" << 0 << 2;
    // A number that begins with a digit says nothing about sex, so the earlier value 3 is kept.
    QTest::newRow("business number") << "12345678" << 3 << 3;
    QTest::newRow("Chinese first character") << "甲123" << 1 << 1;
    QTest::newRow("blank") << "" << 2 << 2;
}

void TstCustomerRules::identityRule()
{
    QFETCH(QString, idno);
    QFETCH(int, before);
    QFETCH(int, after);
    QCOMPARE(sexFromIdentity(idno, before), after);
}

void TstCustomerRules::ageRule_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("result");
    // Only the years are subtracted, 2024 - 1980 = 44, although the birthday in May has not yet
    // come on the working date of 10 January.
    QTest::newRow("no age yet") << QDate(1980, 5, 1) << 0 << 44;
    QTest::newRow("an age given stays") << QDate(1980, 5, 1) << 30 << 30;
    QTest::newRow("no birth date") << QDate() << 0 << 0;
    // 2024 - 2025 would be -1; the age stays 0 instead.
    QTest::newRow("a birth date after the working date") << QDate(2025, 1, 1) << 0 << 0;
}

void TstCustomerRules::ageRule()
{
    QFETCH(QDate, birth);
    QFETCH(int, age);
    QFETCH(int, result);
    QCOMPARE(ageFromBirthDate(birth, QDate(2024, 1, 10), age), result);
}

void TstCustomerRules::payTerms()
{
    // Of the kinds tried here, 1 gives the on-delivery wording while 0 and 2 both give the monthly
    // one. The days are printed without padding.
    QCOMPARE(payTermsText(1, 30), QStringLiteral("貨到30期票"));
    QCOMPARE(payTermsText(0, 0), QStringLiteral("月結0期票"));
    QCOMPARE(payTermsText(2, 999), QStringLiteral("月結999期票"));
}

void TstCustomerRules::udfSummaryCutsAtHundredBytes()
{
    QStringList caps(20), vals(20);
    QCOMPARE(udfSummary(caps, vals), QString());
    caps[0] = QStringLiteral(" 血型 ");
    vals[0] = QStringLiteral("O ");
    caps[2] = QStringLiteral("嗜好");
    vals[2] = QStringLiteral("登山");
    // A value whose caption is empty is left out together with its separator. Captions and values
    // that are shown are trimmed.
    vals[1] = QStringLiteral("no caption, not shown");
    QCOMPARE(udfSummary(caps, vals), QStringLiteral("血型=O／嗜好=登山"));
    // In Big5 a Chinese character takes two bytes and an ASCII one takes one, so fields 0 to 9
    // take 8 bytes each plus 2 for each separator. Ten fields with their separators already reach
    // 100, and all twenty would need 208.
    for (int i = 0; i < 20; ++i) {
        caps[i] = QStringLiteral("欄位%1").arg(i);
        vals[i] = QStringLiteral("值");
    }
    const QString cut = udfSummary(caps, vals);
    QVERIFY(text::big5Width(cut) <= 100);
    // 99 is allowed because a two-byte character that would straddle the limit has to be dropped
    // whole.
    QVERIFY(text::big5Width(cut) >= 99);
    QVERIFY(cut.startsWith(QStringLiteral("欄位0=值／欄位1=值")));

    StoreSite s;
    QVERIFY(s.ok);
    QVERIFY(s.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                          {QStringLiteral("udfcap2"), QStringLiteral("生日")},
                                          {QStringLiteral("udffld2"), QStringLiteral("0101")}}) > 0);
    QCOMPARE(getudf(s.db(), QStringLiteral("C1")), QStringLiteral("生日=0101"));
    // A customer number that is not on file gives an empty summary, not an error text.
    QCOMPARE(getudf(s.db(), QStringLiteral("C9")), QString());
}

void TstCustomerRules::dialList_data()
{
    QTest::addColumn<QStringList>("phones");   // tel1, tel2, motel2, tellist
    QTest::addColumn<QStringList>("numbers");
    // Numbers are trimmed and blank ones skipped, keeping the order of the arguments. In the last
    // argument a comma ends each number.
    QTest::newRow("three numbers") << QStringList{" 02-1234 ", "", "0912", "03-555,"}
                                   << QStringList{"02-1234", "0912", "03-555"};
    // Only text followed by a comma counts as a number, so 07-2 is not dialled.
    QTest::newRow("a group without its last comma") << QStringList{"", "", "", "07-1,07-2"} << QStringList{"07-1"};
    QTest::newRow("nothing to dial") << QStringList{"", " ", "", ""} << QStringList{};
}

void TstCustomerRules::dialList()
{
    QFETCH(QStringList, phones);
    QFETCH(QStringList, numbers);
    QCOMPARE(dialNumbers(phones.at(0), phones.at(1), phones.at(2), phones.at(3)), numbers);
}

void TstCustomerRules::pickedAddress_data()
{
    QTest::addColumn<QString>("postal");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("fillPostal");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("postalAfter");
    // The first three digits of 10048 become the postal code, while the address keeps all five.
    QTest::newRow("a postal code begins the text") << "" << "10048台北市" << true << "舊址 10048台北市" << "100";
    QTest::newRow("a letter first") << "" << "A區1號" << true << "舊址 A區1號" << "";
    QTest::newRow("a Chinese character first") << "" << "台北市" << true << "舊址 台北市" << "";
    QTest::newRow("a postal code given stays") << "220" << "10048台北市" << true << "舊址 10048台北市" << "220";
    QTest::newRow("the invoice address leaves it") << "" << "10048台北市" << false << "舊址 10048台北市" << "";
}

void TstCustomerRules::pickedAddress()
{
    QFETCH(QString, postal);
    QFETCH(QString, picked);
    QFETCH(bool, fillPostal);
    QFETCH(QString, address);
    QFETCH(QString, postalAfter);
    const AddressPick r = applyPickedAddress(QStringLiteral(" 舊址 "), postal, picked, fillPostal);
    // The expected texts in the table have a space at index 2, which is removed here: the result
    // must read 舊址10048台北市, with nothing between the old address and the picked text.
    QCOMPARE(r.address, QString(address).remove(2, 1));   // the address is trimmed before the text
    QCOMPARE(r.postal, postalAfter);
}

QTEST_GUILESS_MAIN(TstCustomerRules)
#include "tst_customerrules.moc"
