// The vouchers that deposits, settlements and refunds post into the ledger.
#include "common/settings.h"
#include "ledger/posting.h"
#include "platform/db/store.h"
#include "testsupport/storesite.h"

#include <QtTest>

using namespace vm;
using namespace vm::ledger;
using vm::test::StoreSite;
using vm::text::Decimal;

// Calls the posting functions directly on a StoreSite, with no document form around them. The
// switches are set first, then a Posting is written, and the tables are read back as text. Some
// tests wrap the call in a transaction of their own, as a document's save does; others let
// postVoucher() run alone.
class tst_ledgerposting : public QObject
{
    Q_OBJECT

private:
    // Sets the three switches of the kinds and the two ledger settings they depend on. Prefix and
    // item codes are fixed, so D01, S01 or R01 in a line shows which kind wrote it.
    static void switches(const QString &ledger, const QString &numbering, const QString &deposits,
                         const QString &settlements, const QString &refunds)
    {
        setSetting("ledger_enabled", ledger);
        setSetting("ledger_numbering", numbering);
        setSetting("ledger_number_prefix", "P");
        setSetting("post_deposits", deposits);
        setSetting("post_settlements", settlements);
        setSetting("post_refunds", refunds);
        setSetting("deposit_ledger_item", "D01");
        setSetting("settlement_ledger_item", "S01");
        setSetting("refund_ledger_item", "R01");
    }
    // Renders a voucher as "header / line", with several lines joined by semicolons. In SQL a null
    // makes the whole joined text null, so a full match also shows that none of these columns was
    // left null.
    static QString voucher(const StoreSite &s, const QString &no)
    {
        const QStringList h = s.column("SELECT tradeno || '|' || datadate || '|' || tpricea || '|' || tpriceb "
                                       "FROM cash WHERE tradeno = ?", {no});
        const QStringList l = s.column("SELECT line_no || '|' || itemno || '|' || rem || '|' || tpricea || '|' "
                                       "|| tpriceb || '|' || checkno || '|' || amount || '|' || datadate || '|' "
                                       "|| ctmno || '|' || cashdate || paybank || goodno FROM cashi WHERE tradeno = ?",
                                       {no});
        return h.join(';') + " / " + l.join(';');
    }

private slots:
    void inForce_data();
    void inForce();
    void threeShapes_data();
    void threeShapes();
    void resaveKeepsNumberAndRemoveDeletes();
    void refusals();
    void failedSaveLeavesNoVoucher();
};

// The deposit column also holds for settlements, which follow the same rule.
void tst_ledgerposting::inForce_data()
{
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<QString>("numbering");
    QTest::addColumn<bool>("paysBack");
    QTest::addColumn<bool>("deposit");
    QTest::addColumn<bool>("refund");
    QTest::newRow("all on") << "1" << "0" << true << true << true;
    QTest::newRow("ledger off: refund still posts") << "0" << "0" << true << false << true;
    QTest::newRow("typed numbers: refund still posts") << "1" << "1" << true << false << true;
    QTest::newRow("refund keeps the deposit") << "1" << "0" << false << true << false;
}

void tst_ledgerposting::inForce()
{
    QFETCH(QString, ledger);
    QFETCH(QString, numbering);
    QFETCH(bool, paysBack);
    StoreSite s;
    // The switches of all three kinds are on, so only the ledger, the numbering and the refund's
    // outcome decide.
    switches(ledger, numbering, "1", "1", "1");
    QTEST(postingInForce(PostingKind::Deposit), "deposit");
    QTEST(postingInForce(PostingKind::Settlement), "deposit");
    QTEST(postingInForce(PostingKind::Refund, paysBack), "refund");
    // Now the reverse: the ledger settings stay as they were, and the kind's own switch alone
    // stops it.
    setSetting("post_deposits", "0");
    QVERIFY(!postingInForce(PostingKind::Deposit));
}

void tst_ledgerposting::threeShapes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // Amounts are stored scaled: 2 places for income and expense, 4 for the face amount.
    QTest::newRow("deposit") << int(PostingKind::Deposit)
                             << "P00001|2026-03-05|123457|0 / 10|D01|王小明|123457|0||15000000|2026-03-05|C001|";
    // Same shape as the deposit, with its own item and the cheque number. 1234.57 is stored as
    // 123457, 1500 as 15000000, and line number 1 as 10.
    QTest::newRow("settlement") << int(PostingKind::Settlement)
                                << "P00001|2026-03-05|123457|0 / 10|S01|王小明|123457|0|CHK01|15000000|2026-03-05|C001|";
    // The total moves to the expense column, and the line carries neither a cheque number nor a
    // face amount.
    QTest::newRow("refund") << int(PostingKind::Refund)
                            << "P00001|2026-03-05|0|123457 / 10|R01|王小明|0|123457||0|2026-03-05|C001|";
}

void tst_ledgerposting::threeShapes()
{
    QFETCH(int, kind);
    StoreSite s;
    // The ledger is off and numbers are typed, yet the voucher is written under a running number:
    // postVoucher() does not ask the switches, so a caller must ask postingInForce() first.
    switches("0", "1", "1", "1", "1");
    Posting p;
    p.kind = PostingKind(kind);
    p.date = QDate(2026, 3, 5);
    p.total = Decimal::fromString("1234.5650");   // rounds half away to 1234.57
    p.chequeAmount = p.kind == PostingKind::Refund ? Decimal() : Decimal::fromString("1500");
    // Given for every kind, to show that only the settlement's line keeps it.
    p.chequeNo = "CHK01";
    p.customerCode = "C001";
    p.text = "王小明";
    // Stands for the document's save. postVoucher() joins it, so the voucher lasts only because of
    // the commit below.
    vm::db::WriteTransaction save(s.db());
    const PostingResult r = postVoucher(s.db(), p);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(save.commit());
    QCOMPARE(r.voucherNo, QStringLiteral("P00001"));
    QTEST(voucher(s, r.voucherNo), "expected");
}

// Saves one voucher, then a second, then the first again. The first keeps P00005, and the counter
// stays at P00006.
void tst_ledgerposting::resaveKeepsNumberAndRemoveDeletes()
{
    StoreSite s;
    switches("1", "0", "1", "1", "1");
    s.add("seqno", {{"casseqno", "P00004"}});
    Posting p;
    p.kind = PostingKind::Settlement;
    p.date = QDate(2026, 3, 5);
    p.total = 500;
    p.customerCode = "C001";
    // At two bytes a character, the 50 bytes kept hold 25 characters.
    p.text = QString(30, QChar(0x738B));   // 60 bytes: the line keeps 50
    PostingResult first = postVoucher(s.db(), p);
    QVERIFY2(first.ok, qPrintable(first.error));
    QCOMPARE(first.voucherNo, QStringLiteral("P00005"));
    QCOMPARE(s.column("SELECT length(rem) FROM cashi"), QStringList{"25"});

    // A second document's voucher between them; the first is saved again with a new total.
    p.voucherNo.clear();
    QCOMPARE(postVoucher(s.db(), p).voucherNo, QStringLiteral("P00006"));
    // Naming the earlier voucher is what makes this a rewrite; with the field blank, as above, a
    // new number is taken.
    p.voucherNo = first.voucherNo;
    p.total = 800;
    const PostingResult again = postVoucher(s.db(), p);
    QVERIFY(again.ok);
    QCOMPARE(again.voucherNo, QStringLiteral("P00005"));
    QCOMPARE(s.column("SELECT tradeno || ':' || tpricea FROM cash ORDER BY tradeno"),
             (QStringList{"P00005:80000", "P00006:50000"}));
    // The old line went with the old header, so the rewrite does not leave two.
    QCOMPARE(s.column("SELECT count(*) FROM cashi WHERE tradeno = 'P00005'"), QStringList{"1"});
    QCOMPARE(s.column("SELECT casseqno FROM seqno"), QStringList{"P00006"});

    // A hand-made second line on the voucher goes with it.
    s.add("cashi", {{"tradeno", "P00005"}, {"line_no", QVariant::fromValue(Decimal(2))}});
    QVERIFY(removeVoucher(s.db(), "P00005"));
    // Only blanks count as no number: the call succeeds and deletes nothing.
    QVERIFY(removeVoucher(s.db(), "   "));
    // UNION ALL keeps repeats, so the second voucher shows twice, once for its header and once for
    // its line.
    QCOMPARE(s.column("SELECT tradeno FROM cash UNION ALL SELECT tradeno FROM cashi"),
             (QStringList{"P00006", "P00006"}));
}

void tst_ledgerposting::refusals()
{
    StoreSite s;
    switches("1", "0", "1", "1", "1");
    setSetting("deposit_ledger_item", "");
    setSetting("settlement_ledger_item", "");
    setSetting("refund_ledger_item", "");
    const QString blank = "S 沖帳轉收支單的科目未設定 , 請至系統參數設定中設定";
    QCOMPARE(checkPosting(PostingKind::Deposit), blank);
    QCOMPARE(checkPosting(PostingKind::Settlement), blank);
    QCOMPARE(checkPosting(PostingKind::Refund), QString());   // posts with a blank item

    // A face amount the line cannot hold refuses the posting before a number is taken.
    Posting p;
    p.kind = PostingKind::Deposit;
    p.date = QDate(2026, 3, 5);
    p.total = 100000;
    p.chequeAmount = 100000;
    // The total of 100000 fits its own field; only the face amount is above 99999.9999. The later
    // call keeps that total and succeeds.
    const PostingResult r = postVoucher(s.db(), p);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains("票面金額") && r.error.contains("cashi.amount"), qPrintable(r.error));
    // One sum over three tables: no header, no line and no spent number.
    QCOMPARE(s.count("cash") + s.count("cashi") + s.count("seqno"), 0);
    p.chequeAmount = Decimal::fromString("99999.9999");
    // The largest amount that fits is accepted. The deposit item is still blank, so that rule is
    // kept by checkPosting() alone.
    QVERIFY(postVoucher(s.db(), p).ok);
}

void tst_ledgerposting::failedSaveLeavesNoVoucher()
{
    StoreSite s;
    switches("1", "0", "1", "1", "1");
    Posting p;
    p.kind = PostingKind::Deposit;
    p.date = QDate(2026, 3, 5);
    p.total = 1000;
    {
        // Leaves its block without a commit, which undoes the voucher although postVoucher()
        // reported success.
        vm::db::WriteTransaction save(s.db());
        QVERIFY(postVoucher(s.db(), p).ok);
        // the document's own write fails here: the save rolls back
    }
    QCOMPARE(s.count("cash") + s.count("cashi"), 0);
    QCOMPARE(s.count("cash", "station2"), 0);
}

QTEST_MAIN(tst_ledgerposting)
#include "tst_ledgerposting.moc"
