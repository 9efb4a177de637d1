// The store steps of an invoice run: the range check, the total's numerals, and numbering one
// document in one transaction (taken, already numbered by another station, a used number, a
// used-up track, a document gone).

#include "invoice/invoicerun.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"
#include "testsupport/storesite.h"

#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using vm::text::Decimal;

namespace {

void addRange(test::StoreSite &s, const QVariantHash &changes = {})
{
    QVariantHash row{{"tradeno", "R1"},        {"rphead3", "AB"},       {"init3", "00000001"},
                     {"final3", "00000003"},   {"nowcount3", "00000000"}, {"rphead2", "CD"},
                     {"init2", "00000001"},    {"final2", "00000009"},  {"nowcount2", "00000000"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    QVERIFY(s.add("recpseq", row) > 0);
}

} // namespace

class tst_invoicerun : public QObject
{
    Q_OBJECT
private slots:
    void rangeCheck_data();
    void rangeCheck();
    void numerals_data();
    void numerals();
    void numbering();
    void failedNumberingGivesTheNumberBack();
};

void tst_invoicerun::rangeCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantHash>("changes");
    QTest::addColumn<bool>("ok");
    const QVariantHash none;
    QTest::newRow("a sound range") << "R1" << none << true;
    QTest::newRow("an id not on file") << "R9" << none << false;
    // Refused only when a field is blank and, with it, a counter is blank or a start above its end.
    QTest::newRow("blank counter: counts as 0") << "R1" << QVariantHash{{"nowcount3", ""}} << true;
    QTest::newRow("both counters blank") << "R1" << QVariantHash{{"nowcount3", ""}, {"nowcount2", ""}} << true;
    QTest::newRow("blank letters, counter sound") << "R1" << QVariantHash{{"rphead3", ""}} << true;
    QTest::newRow("blank letters and a blank counter")
        << "R1" << QVariantHash{{"rphead3", ""}, {"nowcount2", ""}} << false;
    QTest::newRow("blank end: below its start") << "R1" << QVariantHash{{"final3", ""}} << false;
    QTest::newRow("start above end, nothing blank") << "R1" << QVariantHash{{"init2", "00000010"}} << true;
    QTest::newRow("start above end and blank letters")
        << "R1" << QVariantHash{{"init2", "00000010"}, {"rphead3", ""}} << false;
    QTest::newRow("one track only: the duplicate's blanks do not count")
        << "R1" << QVariantHash{{"rfixmark", 1}, {"rphead2", ""}, {"init2", ""}, {"nowcount2", ""}} << true;
}

void tst_invoicerun::rangeCheck()
{
    QFETCH(QString, id);
    QFETCH(QVariantHash, changes);
    QFETCH(bool, ok);
    test::StoreSite s;
    addRange(s, changes);
    QCOMPARE(checkRange(s.db(), id).isEmpty(), ok);
    if (!ok)
        QCOMPARE(checkRange(s.db(), id), QStringLiteral("S 發票資料設定有誤,請重新確認"));
}

void tst_invoicerun::numerals_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("numerals");
    QTest::newRow("1,050") << "1050" << "零零零零壹零伍零";
    QTest::newRow("rounded") << "23456788.5" << "貳參肆伍陸柒捌玖";
    QTest::newRow("100,000,000: none") << "100000000" << "";
    QTest::newRow("negative: none") << "-1" << "";
}

void tst_invoicerun::numerals()
{
    QFETCH(QString, total);
    QFETCH(QString, numerals);
    const auto n = totalNumerals(Decimal::fromString(total));
    QCOMPARE(n ? n->join(QString()) : QString(), numerals);
}

void tst_invoicerun::numbering()
{
    test::StoreSite s;
    addRange(s);
    s.add("orcashin", {{"cashino", "P1"}});
    s.add("orcashin", {{"cashino", "P2"}, {"recpno", "AB00000009"}});   // typed on the settlement form
    s.add("orprepay", {{"orpno", "D1"}});
    s.add("orcashin", {{"cashino", "P3"}, {"recpno", "AB00000002"}});   // the next number is carried

    NumberingResult r = numberDocument(s.db(), DocumentKind::Payment, "P1", Track::Triplicate, "R1",
                                       QDate(2026, 3, 5), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Numbered));
    QCOMPARE(r.number, QStringLiteral("AB00000001"));
    QCOMPARE(s.column("SELECT recpno FROM orcashin WHERE cashino = 'P1'"), QStringList{"AB00000001"});
    QCOMPARE(s.column("SELECT recpno || ':' || tradeno || ':' || dbuser FROM id_recp"),
             QStringList{"AB00000001:P1:clerk"});
    QCOMPARE(s.column("SELECT rpdate3 FROM recpseq"), QStringList{"2026-03-05"});

    // Another station numbered P2 first: nothing spent, its number kept.
    r = numberDocument(s.db(), DocumentKind::Payment, "P2", Track::Triplicate, "R1", QDate(2026, 3, 6), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::AlreadyNumbered));
    QCOMPARE(r.number, QStringLiteral("AB00000009"));
    QCOMPARE(s.column("SELECT nowcount3 FROM recpseq"), QStringList{"00000001"});
    QCOMPARE(s.count("id_recp"), 1);

    // The next number is carried by P3: it is spent, the deposit stays without a number.
    r = numberDocument(s.db(), DocumentKind::Deposit, "D1", Track::Triplicate, "R1", QDate(2026, 3, 6), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Used));
    QCOMPARE(r.number, QStringLiteral("AB00000002"));
    QCOMPARE(s.column("SELECT nowcount3 FROM recpseq"), QStringList{"00000002"});
    QCOMPARE(s.column("SELECT recpno FROM orprepay"), QStringList{""});
    r = numberDocument(s.db(), DocumentKind::Deposit, "D1", Track::Triplicate, "R1", QDate(2026, 3, 7), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Numbered));
    QCOMPARE(s.column("SELECT recpno FROM orprepay"), QStringList{"AB00000003"});

    // Used up; a document gone spends nothing.
    s.add("orcashin", {{"cashino", "P4"}});
    r = numberDocument(s.db(), DocumentKind::Payment, "P4", Track::Triplicate, "R1", QDate(2026, 3, 7), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::NoData));
    QCOMPARE(r.error, QStringLiteral("S發票號碼已用完,請輸入另一組新的號碼"));
    r = numberDocument(s.db(), DocumentKind::Payment, "P9", Track::Duplicate, "R1", QDate(2026, 3, 7), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Gone));
    QCOMPARE(s.column("SELECT nowcount2 FROM recpseq"), QStringList{"00000000"});
    QCOMPARE(s.count("id_recp"), 2);

    // The printer stopped after P1 was numbered: the number is voided, P1 numbered anew next time.
    QString error;
    QVERIFY2(voidAfterFailedSend(s.db(), DocumentKind::Payment, "P1", "AB00000001", "/dev/ttyS0: 中斷", &error),
             qPrintable(error));
    QCOMPARE(s.column("SELECT recpno || ':' || rem FROM badrecp"), QStringList{"AB00000001:/dev/ttyS0: 中斷"});
    QCOMPARE(s.column("SELECT recpno FROM orcashin WHERE cashino = 'P1'"), QStringList{""});
    QCOMPARE(s.column("SELECT count(*) FROM id_recp WHERE recpno = 'AB00000001'"), QStringList{"1"});
}

// The take is one write transaction with the document's number, its registry row and the track's
// date, committed before anything is printed: when a later write fails, the counter goes back
// with it, so the number reached neither a document nor paper and is the next one given, once.
void tst_invoicerun::failedNumberingGivesTheNumberBack()
{
    test::StoreSite s;
    addRange(s);
    s.add("orcashin", {{"cashino", "P1"}});
    QSqlQuery q(s.db());
    QVERIFY(q.exec("CREATE TRIGGER registry_refuses BEFORE INSERT ON id_recp BEGIN "
                   "SELECT RAISE(ABORT, 'registry refuses'); END"));
    NumberingResult r = numberDocument(s.db(), DocumentKind::Payment, "P1", Track::Triplicate, "R1",
                                       QDate(2026, 3, 5), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Failed));
    QVERIFY2(r.error.contains("registry refuses"), qPrintable(r.error));
    QCOMPARE(s.column("SELECT nowcount3 || '/' || ifnull(rpdate3, '') FROM recpseq"), QStringList{"00000000/"});
    QCOMPARE(s.column("SELECT recpno FROM orcashin"), QStringList{""});
    QCOMPARE(s.count("id_recp"), 0);

    QVERIFY(q.exec("DROP TRIGGER registry_refuses"));
    r = numberDocument(s.db(), DocumentKind::Payment, "P1", Track::Triplicate, "R1", QDate(2026, 3, 5), "clerk");
    QCOMPARE(int(r.status), int(NumberingResult::Status::Numbered));
    QCOMPARE(r.number, QStringLiteral("AB00000001"));
    QCOMPARE(s.column("SELECT recpno FROM orcashin"), QStringList{"AB00000001"});
    QCOMPARE(s.column("SELECT recpno FROM id_recp"), QStringList{"AB00000001"});
    QCOMPARE(s.column("SELECT nowcount3 FROM recpseq"), QStringList{"00000001"});
}

QTEST_MAIN(tst_invoicerun)
#include "tst_invoicerun.moc"
