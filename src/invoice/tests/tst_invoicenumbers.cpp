// Invoice numbers taken from purchased ranges and their check codes, on a real store: the
// take and proposal cases, a counter beyond the end, a blank counter below the range's start,
// an unknown range, joining the caller's transaction, two processes taking from one track, the
// check-code methods with odd characters, and a site's own rule in the sandboxed engine.

#include "invoice/invoicenumbers.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using Status = InvoiceNumber::Status;

namespace {

// Stores one purchased range. The arguments fill the triplicate track (the fields ending in 3),
// while the duplicate track is fixed at ZZ with counter 7 and end 9, so a test can tell whether
// one track disturbs the other.
void addRange(const test::StoreSite &s, const QString &id, const QString &letters, const QString &init,
              const QString &counter, const QString &end)
{
    // A null QString would be bound as SQL NULL; this turns it into empty text, so a blank field
    // is stored as blank.
    auto text = [](const QString &v) { return v.isNull() ? QStringLiteral("") : v; };
    QVERIFY(s.add(QStringLiteral("recpseq"), {{QStringLiteral("tradeno"), id},
                                              {QStringLiteral("rphead3"), text(letters)},
                                              {QStringLiteral("init3"), text(init)},
                                              {QStringLiteral("nowcount3"), text(counter)},
                                              {QStringLiteral("final3"), text(end)},
                                              {QStringLiteral("rphead2"), QStringLiteral("ZZ")},
                                              {QStringLiteral("nowcount2"), QStringLiteral("00000007")},
                                              {QStringLiteral("final2"), QStringLiteral("00000009")}}) > 0);
}

// Reads the triplicate counter straight from the table, not through the code under test. An id
// without a row gives an empty string.
QString counterOf(const test::StoreSite &s, const QString &id)
{
    return s.column(QStringLiteral("SELECT nowcount3 FROM recpseq WHERE tradeno = ?"), {id}).value(0);
}

// Puts the rule into the current site's script folder, so a TempSite has to exist first. WriteOnly
// replaces the previous script, and the file is closed on return, before the rule is run.
void writeScript(const QString &text)
{
    QDir().mkpath(siteScriptFolder());
    QFile f(QDir(siteScriptFolder()).filePath(QStringLiteral("udfchkrecno.js")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

class TstInvoiceNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takes_data();
    void takes();
    void usedUpTrackKeepsItsCounter();
    void proposalNeverRunsOut();
    void unknownRangeIsNoData();
    void takeJoinsTheCallersTransaction();
    void twoProcessesTakeDistinctNumbers();
    void checkCodes_data();
    void checkCodes();
    void siteRule();
};

void TstInvoiceNumbers::takes_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("init");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("stored");

    // The counter holds the last number taken. The next one is 49 + 1 = 50, which still equals the
    // end and is therefore given out.
    QTest::newRow("last number of the track") << "QW" << "" << "00000049" << "00000050" << "QW00000050" << "00000050";
    QTest::newRow("counter at the end") << "QW" << "" << "00000050" << "00000050" << "NODATA" << "00000050";
    QTest::newRow("counter typed beyond the end") << "QW" << "" << "00000090" << "00000050" << "NODATA" << "00000090";
    // A blank counter counts as 0, so the first number is 1, padded to eight digits.
    QTest::newRow("blank counter") << "QW" << "" << "" << "00000050" << "QW00000001" << "00000001";
    // Blank letters still take up two places, so the digits begin at the same position in every
    // number.
    QTest::newRow("blank letters") << "" << "" << "00000003" << "00000050" << "  00000004" << "00000004";
    // Counter + 1 would be 1, below the start, so the start itself is the first number. In the
    // next row 120 + 1 = 121 is already past the start and is used.
    QTest::newRow("start above the counter") << "AB" << "00000100" << "" << "00000150" << "AB00000100" << "00000100";
    QTest::newRow("counter inside the range") << "AB" << "00000100" << "00000120" << "00000150" << "AB00000121" << "00000121";
    // The first candidate, 200, is beyond the end of 150. The take is refused and the counter
    // stays blank.
    QTest::newRow("start beyond the end") << "AB" << "00000200" << "" << "00000150" << "NODATA" << "";
}

void TstInvoiceNumbers::takes()
{
    QFETCH(QString, letters);
    QFETCH(QString, init);
    QFETCH(QString, counter);
    QFETCH(QString, end);
    QFETCH(QString, number);
    QFETCH(QString, stored);
    test::StoreSite s;
    QVERIFY(s.ok);
    addRange(s, QStringLiteral("R1"), letters, init, counter, end);
    // Type "1" takes a number and stores the counter; "0", used further down, only proposes one.
    // The trailing blanks in "R1  " must not keep the row from being found.
    const InvoiceNumber n = getrecp(s.db(), QStringLiteral("recpseq"), QStringLiteral("nowcount3"),
                                    QStringLiteral("rphead3"), QStringLiteral("1"), QString(), 1, QStringLiteral("R1  "));
    QCOMPARE(n.number, number);
    QCOMPARE(n.status, number == QLatin1String("NODATA") ? Status::NoData : Status::Ok);
    QCOMPARE(counterOf(s, QStringLiteral("R1")), stored);
}

void TstInvoiceNumbers::usedUpTrackKeepsItsCounter()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    addRange(s, QStringLiteral("R1"), QStringLiteral("QW"), QString(), QStringLiteral("00000049"), QStringLiteral("00000050"));
    QCOMPARE(takeInvoiceNumber(s.db(), Track::Triplicate, QStringLiteral("R1")).number, QStringLiteral("QW00000050"));
    // The second take would be 51, beyond the end of 50. It has to leave the counter at 50, not
    // push it past the end.
    const InvoiceNumber again = takeInvoiceNumber(s.db(), Track::Triplicate, QStringLiteral("R1"));
    QCOMPARE(again.status, Status::NoData);
    QCOMPARE(again.number, QStringLiteral("NODATA"));
    QCOMPARE(counterOf(s, QStringLiteral("R1")), QStringLiteral("00000050"));
    // The duplicate track is counted apart.
    QCOMPARE(takeInvoiceNumber(s.db(), Track::Duplicate, QStringLiteral("R1")).number, QStringLiteral("ZZ00000008"));
    // A pair that does not belong together is refused, nothing stored.
    const InvoiceNumber mixed = getrecp(s.db(), QStringLiteral("recpseq"), QStringLiteral("nowcount3"),
                                        QStringLiteral("rphead2"), QStringLiteral("1"), QString(), 1, QStringLiteral("R1"));
    // Failed is kept apart from NoData: the call itself was wrong, the range is not used up.
    QCOMPARE(mixed.status, Status::Failed);
}

void TstInvoiceNumbers::proposalNeverRunsOut()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    addRange(s, QStringLiteral("R1"), QStringLiteral("QW"), QString(), QStringLiteral("00000050"), QStringLiteral("00000050"));
    // A proposal is not checked against the end: 50 + 1 = 51 comes back as Ok although the range
    // stops at 50. The stored counter does not move.
    const InvoiceNumber p = proposeInvoiceNumber(s.db(), Track::Triplicate, QStringLiteral("R1"));
    QCOMPARE(p.status, Status::Ok);
    QCOMPARE(p.number, QStringLiteral("QW00000051"));
    QCOMPARE(counterOf(s, QStringLiteral("R1")), QStringLiteral("00000050"));
}

// A range id on no row reads blank fields: a take has no number left, a proposal is the first
// number behind blank letters; nothing is stored either way.
void TstInvoiceNumbers::unknownRangeIsNoData()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    addRange(s, QStringLiteral("R1"), QStringLiteral("QW"), QString(), QString(), QStringLiteral("00000050"));
    // Both calls are the same but for the type, so any difference in the results comes from taking
    // versus proposing.
    const auto run = [&](const char *type) {
        return getrecp(s.db(), QStringLiteral("recpseq"), QStringLiteral("nowcount3"), QStringLiteral("rphead3"),
                       QLatin1String(type), QString(), 1, QStringLiteral("R9"));
    };
    const InvoiceNumber taken = run("1");
    QCOMPARE(taken.status, Status::NoData);
    QCOMPARE(taken.number, QStringLiteral("NODATA"));
    const InvoiceNumber proposed = run("0");
    QCOMPARE(proposed.status, Status::Ok);
    QCOMPARE(proposed.number, QStringLiteral("  00000001"));
    QCOMPARE(counterOf(s, QStringLiteral("R1")), QString());
    // The unknown id must not create a row of its own either.
    QCOMPARE(s.count("recpseq"), 1);
}

// A take inside a save joins it: rolled back with the save, the number is not stored.
void TstInvoiceNumbers::takeJoinsTheCallersTransaction()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    addRange(s, QStringLiteral("R1"), QStringLiteral("QW"), QString(), QStringLiteral("00000010"), QStringLiteral("00000050"));
    {
        // The block ends without a commit, so the destructor rolls the save back. The take had
        // moved the counter from 10 to 11, and afterwards it has to read 10 again.
        db::WriteTransaction save(s.db());
        QVERIFY(save.isActive());
        QCOMPARE(takeInvoiceNumber(s.db(), Track::Triplicate, QStringLiteral("R1")).number, QStringLiteral("QW00000011"));
        // The take must not have ended the outer transaction, or the rollback would come too late.
        QVERIFY(db::WriteTransaction::activeOn(s.db()));
    }
    QCOMPARE(counterOf(s, QStringLiteral("R1")), QStringLiteral("00000010"));
}

void TstInvoiceNumbers::twoProcessesTakeDistinctNumbers()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    // 30 numbers in the range, 2 × 20 takes: 30 distinct numbers, then NODATA.
    addRange(s, QStringLiteral("R1"), QStringLiteral("QW"), QStringLiteral("00000101"), QString(), QStringLiteral("00000130"));
    const QString station = QCoreApplication::applicationDirPath() + QStringLiteral("/invoice_station");
    QVERIFY2(QFile::exists(station), qPrintable(station));
    // Both processes get this path, but the file is created only after both have started and had
    // 300 ms to settle, so that their takes overlap.
    const QString go = s.site.filePath(QStringLiteral("go"));
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->start(station, {s.store->filePath(), go, QStringLiteral("20"), QStringLiteral("R1")});
        QVERIFY(p->waitForStarted());
    }
    QTest::qWait(300);
    QFile(go).open(QIODevice::WriteOnly);
    QStringList numbers;
    int nodata = 0;
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        // Each process prints one result per line, either a number or NODATA.
        for (const QString &n : QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (n == QLatin1String("NODATA"))
                ++nodata;
            else
                numbers << n;
        }
    }
    numbers.sort();
    // removeDuplicates returns how many entries it removed, so 0 means that no number was given
    // out twice.
    QCOMPARE(numbers.removeDuplicates(), 0);
    QCOMPARE(numbers.size(), 30);
    // 2 × 20 takes less 30 numbers leaves 10 refusals.
    QCOMPARE(nodata, 10);
    // The sorted numbers have to run without a gap from QW00000101 at i = 0 to QW00000130 at i =
    // 29.
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers.at(i), QStringLiteral("QW%1").arg(101 + i, 8, 10, QLatin1Char('0')));
    QCOMPARE(counterOf(s, QStringLiteral("R1")), QStringLiteral("00000130"));
}

void TstInvoiceNumbers::checkCodes_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("code");

    const QString n = QStringLiteral("QW40517283");
    QTest::newRow("method 1") << n << 1 << "9";
    QTest::newRow("method 2") << n << 2 << "7";
    QTest::newRow("method 3") << n << 3 << "4";
    // Here the digits are 4051 and 7283. The outer and inner digits of each half are multiplied
    // and added: 4×1 + 0×5 + 7×3 + 2×8 = 41.
    QTest::newRow("method 4") << n << 4 << "41";
    QTest::newRow("method 5, shipped rule") << n << 5 << "未定";
    // Methods outside 1 to 5 give the same text as method 5 without a site rule.
    QTest::newRow("method 0") << n << 0 << "未定";
    QTest::newRow("method 6") << n << 6 << "未定";
    // 7×9 + 6×7 + 0 + 0 = 105 -> "5", never "05"
    QTest::newRow("method 4, three digits") << QStringLiteral("AB76790000") << 4 << "5";
    // Letters outside A-Z count 0: "qw" lower case and blanks give 0 + 0 + 120 -> 9 - 0 = 9.
    QTest::newRow("method 1, lower-case letters") << QStringLiteral("qw40517283") << 1 << "9";
    QTest::newRow("method 1, blank letters") << QStringLiteral("  40517283") << 1 << "9";
    // A non-digit counts 0 in method 1 and 4; methods 2 and 3 read A up to it.
    QTest::newRow("method 1, letter in a digit position") << QStringLiteral("QW4051728X") << 1 << "8";
    QTest::newRow("method 2, A read up to a non-digit") << QStringLiteral("QW405X7283") << 2 << "2";
    // Missing digits count 0, so a number cut off after its first digit still gets a code.
    QTest::newRow("method 4, short number") << QStringLiteral("QW4") << 4 << "0";
    QTest::newRow("method 1, Z valued 9") << QStringLiteral("ZZ00000000") << 1 << "3";
}

void TstInvoiceNumbers::checkCodes()
{
    QFETCH(QString, number);
    QFETCH(int, method);
    QFETCH(QString, code);
    // A fresh site has no udfchkrecno.js of its own, so method 5 falls back to the shipped rule.
    test::TempSite site;
    const CheckCode c = invoiceCheckCode(number, method);
    // 未定 is a result as well, not an error, so ok() holds for every row.
    QVERIFY(c.ok());
    QCOMPARE(c.code, code);
}

// A site puts its own rule in place; a failing or endless one reports its file and line.
void TstInvoiceNumbers::siteRule()
{
    test::TempSite site;
    writeScript(QStringLiteral("function udfchkrecno(recpno) {\n  return recpno.substring(9) + '!';\n}\n"));
    // Index 9 is the tenth and last character of QW40517283, so the rule returns "3" and adds "!".
    QCOMPARE(invoiceCheckCode(QStringLiteral("QW40517283"), 5).code, QStringLiteral("3!"));

    // The bad call stands on the second line of the script, which is the line the error has to
    // name. The new file has to take effect on the very next call.
    writeScript(QStringLiteral("function udfchkrecno(recpno) {\n  return nosuch(recpno);\n}\n"));
    CheckCode broken = invoiceCheckCode(QStringLiteral("QW40517283"), 5);
    QVERIFY(!broken.ok());
    QVERIFY2(broken.error.contains(QStringLiteral("udfchkrecno.js")) && broken.error.contains(QStringLiteral("line 2")),
             qPrintable(broken.error));

    writeScript(QStringLiteral("function udfchkrecno(recpno) { for (;;) {} }"));
    // The limit of 200 ms ends the loop; the call then returns an error instead of hanging.
    CheckCode endless = invoiceCheckCode(QStringLiteral("QW40517283"), 5, std::chrono::milliseconds(200));
    QVERIFY(!endless.ok());
    QVERIFY2(endless.error.contains(QStringLiteral("interrupted")), qPrintable(endless.error));

    // The engine offers no way out to the machine.
    writeScript(QStringLiteral("function udfchkrecno(r) { return typeof require + typeof console; }"));
    // typeof on an undeclared name gives "undefined" without throwing, so the doubled word shows
    // that neither require nor console exists in the engine.
    QCOMPARE(invoiceCheckCode(QStringLiteral("QW40517283"), 5).code, QStringLiteral("undefinedundefined"));
}

// No widgets are used, so a QCoreApplication is enough. It also supplies the folder in which
// invoice_station is looked up.
QTEST_GUILESS_MAIN(TstInvoiceNumbers)
#include "tst_invoicenumbers.moc"
