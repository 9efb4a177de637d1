// The settlement search windows and the booking's payment list through their widgets: what each
// hands back, the rows its list gets, the customer of each row, the browse's sorts and seek.

#include "booking/booking.h"
#include "common/appcontext.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "payments/payments.h"
#include "payments/settlementprint.h"
#include "payments/settlementsearch.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "common/xreport2.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "testsupport/pdftext.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QDateEdit>
#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QPrinter>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace vm;
using namespace vm::test;
using namespace vm::payments;
using vm::text::Decimal;

namespace {

// Drives the windows against a small store filled by one fixture and compares their answers, list
// cells, printed text and messages with fixed expectations. Each test builds its own Site first,
// because the windows work from the rows and the date it sets, then opens a window by its
// registered name, types or clicks, and deletes it. Where ok() may open a list, the handler for
// that list is installed beforehand. The _data functions supply the cases of the tests they are
// named after. The expected values are worked out from the fixture's rows, so a change to those
// rows has to be carried into the tests.
class Site : public StoreSite
{
public:
    Site()
    {
        registerBooking();
        registerPayments();
        // Without decimals the amounts read as plain whole numbers, so the tests can compare cells
        // with texts such as "300".
        setSetting(QStringLiteral("amount_decimals"), QStringLiteral("0"));
        // The date is fixed before any row is added: the settlements below are dated from it, and
        // the search ranges count days from it.
        app()._xtoday = QDate(2026, 12, 21);
        const QDate today = app()._xtoday;
        add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                       {QStringLiteral("ctmno"), QStringLiteral("C1")},
                                       {QStringLiteral("ctmname"), QStringLiteral("王大明")},
                                       {QStringLiteral("tel1"), QStringLiteral("02-1")}});
        add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B2")},
                                       {QStringLiteral("ctmno"), QStringLiteral("C2")},
                                       {QStringLiteral("ctmname"), QStringLiteral("李小華")},
                                       {QStringLiteral("tel1"), QStringLiteral("03-2")}});
        // The stay has a customer of its own, C9, while its booking B1 has C1, so a list shows
        // which of the two it took. Its balance is 1000 - 700 = 300.
        add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S1")},
                                     {QStringLiteral("salcno"), QStringLiteral("B1")},
                                     {QStringLiteral("ctmno"), QStringLiteral("C9")},
                                     {QStringLiteral("ctmname"), QStringLiteral("住客")},
                                     {QStringLiteral("tamount"), QVariant::fromValue(Decimal(1000))},
                                     {QStringLiteral("moneypay"), QVariant::fromValue(Decimal(700))}});
        add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")}});
        // Adds a settlement header only; its lines go to orcashtra separately. An empty stayno
        // means a settlement of the booking itself.
        const auto settle = [this](const char *no, const QDate &day, const char *salcno, const char *stayno) {
            add(QStringLiteral("orcashin"), {{QStringLiteral("cashino"), QString::fromLatin1(no)},
                                             {QStringLiteral("datadate"), day},
                                             {QStringLiteral("salcno"), QString::fromLatin1(salcno)},
                                             {QStringLiteral("stayno"), QString::fromLatin1(stayno)},
                                             {QStringLiteral("totpay"), QVariant::fromValue(Decimal(100))}});
        };
        // The headers go in as K3, K1, K2, so a list that comes back as K1, K2, K3 was ordered by
        // its query or sort and not by the order of insertion.
        settle("K3", today, "B1", "S1");
        // Five days back puts K1 outside a range of today only.
        settle("K1", today.addDays(-5), "B1", "");
        settle("K2", today, "B2", "");
        // Two lines pay the same stay S1. K4 has a line but no orcashin header, so it can appear
        // only in lists read from the lines.
        for (const char *k : {"K3", "K4"})
            add(QStringLiteral("orcashtra"), {{QStringLiteral("cashino"), QString::fromLatin1(k)},
                                              {QStringLiteral("salcno"), QStringLiteral("B1")},
                                              {QStringLiteral("stayno"), QStringLiteral("S1")},
                                              {QStringLiteral("tpay"), QVariant::fromValue(Decimal(350))}});
        // No stay row is called GONE: this line tests what is shown when the stay can't be found.
        add(QStringLiteral("orcashtra"), {{QStringLiteral("cashino"), QStringLiteral("K5")},
                                          {QStringLiteral("salcno"), QStringLiteral("B1")},
                                          {QStringLiteral("stayno"), QStringLiteral("GONE")},
                                          {QStringLiteral("tpay"), QVariant::fromValue(Decimal(20))}});
    }
};

} // namespace

// Every test function makes a fresh Site, so rows changed by one, such as the updates in browse()
// and print(), do not reach the next.
class TestSettlementSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void browse();
    void bookingSearch_data();
    void bookingSearch();
    void payments();
    void print();
    void printThatCannotReadSaysWhy_data();
    void printThatCannotReadSaysWhy();
    void bothLanguages_data();
    void bothLanguages();
};

// An empty hits list and {"-"} differ: the first means the list opened without rows, the second
// that it did not open at all.
void TestSettlementSearch::search_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("booking");
    QTest::addColumn<QString>("stay");
    QTest::addColumn<int>("fromDays");   // 99: empty
    QTest::addColumn<int>("toDays");
    QTest::addColumn<QStringList>("hits");   // rows of the list: number/customer; "-" not opened
    QTest::addColumn<QString>("answer");
    // K1 is five days old and the range is today only, yet it is the answer: a typed number goes
    // ahead of the dates.
    QTest::newRow("typed number outside the dates") << "K1" << "" << "" << 0 << 0 << QStringList{"-"} << "K1";
    // With no lower bound all three settlements up to today are listed, and the first row, K1, is
    // the one taken.
    QTest::newRow("no lower bound, all") << "" << "" << "" << 99 << 0 << QStringList{"K1/C1", "K2/C2", "K3/C9"}
                                         << "K1";
    // The two ends are not alike: an empty "from" sets no bound, but an empty "to" finds nothing.
    QTest::newRow("empty to: nothing") << "" << "" << "" << 99 << 99 << QStringList{} << "";
    QTest::newRow("from after to: nothing") << "" << "" << "" << 1 << 0 << QStringList{} << "";
    QTest::newRow("the stay's only") << "" << "" << "S1" << 99 << 0 << QStringList{"K3/C9"} << "K3";
    // K3 belongs to B1 through its stay and is found by the booking number, but still shows the
    // stay's customer C9.
    QTest::newRow("the booking's, stays too") << "" << "B1" << "" << 99 << 0 << QStringList{"K1/C1", "K3/C9"} << "K1";
}

void TestSettlementSearch::search()
{
    QFETCH(QString, number);
    QFETCH(QString, booking);
    QFETCH(QString, stay);
    QFETCH(int, fromDays);
    QFETCH(int, toDays);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    Site site;
    auto *w = openWindow<SettlementSearch>(QStringLiteral("orcashinsfmt"), {QString()});
    QVERIFY(w);
    QVERIFY(w->fromDate()->text().trimmed().isEmpty()); // starts empty
    w->numberInput()->Text1()->setText(number);
    w->bookingInput()->Text1()->setText(booking);
    w->stayInput()->Text1()->setText(stay);
    const QDate today = app()._xtoday;
    // 99 becomes an invalid QDate, which stands for an empty date input; other values are days
    // from the fixed today.
    w->setRange(fromDays == 99 ? QDate() : today.addDays(fromDays), toDays == 99 ? QDate() : today.addDays(toDays));
    // The mark stays in place unless the handler below runs, which shows whether a list was
    // opened.
    QStringList got{QStringLiteral("-")};
    // Installed before ok(), since the list is modal and has to be dealt with while ok() is still
    // running.
    onNextModal<hitlist>([&](hitlist *h) {
        got.clear();
        QAbstractItemModel *m = h->grid()->Grid1()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            got << m->index(r, 0).data().toString().trimmed() + QLatin1Char('/')
                       + m->index(r, 4).data().toString().trimmed();
        // Takes the row the list stands on when it opens, the first one; with no rows the answer
        // stays blank.
        click(h->grid()->Command1());
    });
    w->ok();
    QCOMPARE(got, hits);
    QCOMPARE(w->pkeyvalue.trimmed(), answer);
    delete w;
    auto *c = openWindow<SettlementSearch>(QStringLiteral("orcashinsfmt"), {QString()});
    click(c->cancelButton());
    // Compared untrimmed: a cancelled search answers this word padded with blanks to ten
    // characters, and callers can tell it from a blank answer.
    QCOMPARE(c->pkeyvalue, QStringLiteral("NOSHOW    "));
    delete c;
}

void TestSettlementSearch::browse()
{
    Site site;
    auto *w = openWindow<browsewindow>(QStringLiteral("lookorcashibrs"), {QString(10, QLatin1Char(' ')), 1, 1});
    QVERIFY(w);
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(keys(m), (QStringList{"K1", "K2", "K3"}));
    QCOMPARE(keys(m, 4), (QStringList{"C1", "C2", "C9"})); // the stay's customer when it has one
    QCOMPARE(keys(m, 6), (QStringList{"100", "100", "100"}));
    QCOMPARE(w->sortChoice()->count(), 6);
    // K1 is the oldest and comes first; K2 and K3 share a day and follow in key order.
    w->sortBy(1);
    QCOMPARE(keys(m), (QStringList{"K1", "K2", "K3"}));
    // Back to the order by number before seeking, as the seek below is for a settlement number.
    w->sortBy(0);
    w->quickFind(QStringLiteral("K9")); // past the last key: no row, OK answers a blank
    // Both outcomes count as "no row": no current index, or one past the three rows, 0 to 2.
    QVERIFY(!w->grid()->Grid1()->currentIndex().isValid() || w->grid()->Grid1()->currentIndex().row() >= 3);
    click(w->grid()->Command1());
    QVERIFY(w->pkeyvalue.trimmed().isEmpty());
    delete w;

    // 沖帳日期 sorts by the text the date shows: month first, 01/05/2026 before 02/10/2025.
    const QString format = app().dateFormatCode;
    // The format belongs to app() and not to this window, so the old code is kept above and put
    // back at the end.
    app().dateFormatCode = QStringLiteral("1");
    // Shown month first, the dates begin with 12, 01 and 02, so the text order is K2, K3, K1. In
    // order of time it would be K3, K1, K2, so the two ways of sorting can't be confused.
    for (auto [no, day] : {std::pair{"K1", QDate(2025, 12, 1)}, std::pair{"K2", QDate(2026, 1, 5)},
                           std::pair{"K3", QDate(2025, 2, 10)}})
        QVERIFY(site.exec(QStringLiteral("UPDATE orcashin SET datadate = ? WHERE cashino = ?"), {day, QString::fromLatin1(no)}));
    // A new window is opened because the dates in the store and the format have both changed since
    // the first one read its rows.
    w = openWindow<browsewindow>(QStringLiteral("lookorcashibrs"), {QString(10, QLatin1Char(' ')), 1, 1});
    w->sortBy(1);
    QCOMPARE(keys(w->grid()->Grid1()->model()), (QStringList{"K2", "K3", "K1"}));
    delete w;
    app().dateFormatCode = format;
}

void TestSettlementSearch::bookingSearch_data()
{
    QTest::addColumn<QString>("booking");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QString>("answer");
    // A typed booking number is answered directly, without a list.
    QTest::newRow("number at once") << "B2" << "" << "" << "" << QStringList{"-"} << "B2";
    QTest::newRow("customer number") << "" << "C1" << "" << "" << QStringList{"B1"} << "B1";
    // The character stands in the middle of B2's customer name, so a match on the beginning only
    // would miss it.
    QTest::newRow("name contained") << "" << "" << "小" << "" << QStringList{"B2"} << "B2";
    // The underscore matches any one character, as in SQL LIKE: it stands for the middle character
    // of B1's customer name.
    QTest::newRow("a wildcard in the name") << "" << "" << "王_明" << "" << QStringList{"B1"} << "B1";
    // Both phones begin with 0, 02-1 and 03-2, so both bookings are listed and the first one is
    // taken.
    QTest::newRow("phone begins") << "" << "" << "" << "0" << QStringList{"B1", "B2"} << "B1";
    // With no condition the window does not list every booking; it opens no list and answers
    // blanks.
    QTest::newRow("nothing typed") << "" << "" << "" << "" << QStringList{"-"} << "";
}

void TestSettlementSearch::bookingSearch()
{
    QFETCH(QString, booking);
    QFETCH(QString, customer);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    Site site;
    auto *w = openWindow<BookingSearch>(QStringLiteral("orcshsalcsfmt"), {QString(15, QLatin1Char(' '))});
    QVERIFY(w);
    w->bookingInput()->Text1()->setText(booking);
    // A booking number makes the customer condition needless, so its input is enabled only while
    // the number is empty.
    QCOMPARE(w->customerInput()->Text1()->isEnabled(), booking.isEmpty());
    w->customerInput()->Text1()->setText(customer);
    w->nameInput()->setText(name);
    w->phoneInput()->setText(phone);
    QStringList got{QStringLiteral("-")};
    onNextModal<hitlist>([&](hitlist *h) {
        got = keys(h->grid()->Grid1()->model());
        click(h->grid()->Command1());
    });
    w->ok();
    QCOMPARE(got, hits);
    // The answer keeps the full width of 15, also when nothing was chosen: "B2" is followed by 13
    // blanks.
    QCOMPARE(w->pkeyvalue, answer.leftJustified(15, QLatin1Char(' ')));
    delete w;
}

void TestSettlementSearch::payments()
{
    Site site;
    auto *w = openWindow<BookingPayments>(QStringLiteral("orcashinb"),
                                          {QStringLiteral("B1"), QVariant::fromValue(Decimal(500))});
    QVERIFY(w);
    QCOMPARE(w->depositBox()->text(), QStringLiteral("500"));
    QAbstractItemModel *m = w->grid()->model();
    // The list is made from the lines in orcashtra: K4 and K5 are there without a header, while
    // K1, a settlement of B1 without lines, is not.
    QCOMPARE(keys(m), (QStringList{"K3", "K4", "K5"}));
    // A stay paid twice: both rows show its balance now; a stay gone shows the line's own amounts.
    QCOMPARE(keys(m, 8), (QStringList{"300", "300", "0"}));
    // This column holds what each line paid: K3 shows its line's 350, not the 100 of its header.
    QCOMPARE(keys(m, 10), (QStringList{"350", "350", "20"}));
    delete w;
    // B2 has a settlement, K2, but no line, so its list is empty. The deposit is passed as text
    // here and as a Decimal above; the window takes either.
    auto *none = openWindow<BookingPayments>(QStringLiteral("orcashinb"), {QStringLiteral("B2"), QStringLiteral("0")});
    QCOMPARE(none->grid()->model()->rowCount(), 0);
    QCOMPARE(none->bookingBox()->text(), QStringLiteral("B2"));
    delete none;
}

void TestSettlementSearch::print()
{
    Site site;
    // Nothing is paid on S2, so its balance is the whole 12,345,678.
    site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S2")},
                                      {QStringLiteral("tamount"), QVariant::fromValue(Decimal(12345678))}});
    // A second line gives K3 two stays, S1 and S2, so the print has to show a balance for each.
    site.add(QStringLiteral("orcashtra"), {{QStringLiteral("cashino"), QStringLiteral("K3")},
                                          {QStringLiteral("salcno"), QStringLiteral("B1")},
                                          {QStringLiteral("stayno"), QStringLiteral("S2")},
                                          {QStringLiteral("tpay"), QVariant::fromValue(Decimal(45))}});
    // Puts the digits 777 on the page, which no other value of this fixture contains.
    QVERIFY(site.exec(QStringLiteral("UPDATE orcashin SET cashpay = 7770000 WHERE cashino = 'K3'")));
    QVERIFY(report::installDefaultLayouts(reportFolder()) > 0); // the site's copy of the shipped layouts
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("k3.pdf"));
    // Prints K3 to the PDF and returns the text read back from it, so that the test can print
    // again after changing the store.
    const auto printed = [&] {
        // The old file goes first; otherwise a print that failed would be checked against the text
        // of the previous one.
        QFile::remove(pdf);
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        auto *w = openWindow<reportwindow>(QStringLiteral("pcashi"), {QStringLiteral("K3")});
        QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
        // The printer is fetched by reference and outlives this call, so the file name is taken
        // off it once the print is done.
        printer.setOutputFileName(QString());
        w->release();
        delete w;
        return test::pdfText(pdf);
    };
    QString text = printed();
    // The guest's name comes from the stay S1. On failure the messages shown are added to the
    // text, since they may tell why the page is empty.
    QVERIFY2(text.contains(QStringLiteral("K3")) && text.contains(QStringLiteral("住客")) && text.contains(QStringLiteral("777")),
             qPrintable(text + site.messenger().texts().join(QLatin1Char('|'))));
    // Each stay's balance now: S1 300 (1000 - 700), S2 12,345,678 (past the old 10,000,000 cap).
    QVERIFY2(text.contains(QStringLiteral("12,345,678")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("300")), qPrintable(text));
    // A later payment of S1 shows on the next print.
    QVERIFY(site.exec(QStringLiteral("UPDATE stay SET moneypay = 9000000 WHERE stayno = 'S1'")));
    text = printed();
    QVERIFY2(text.contains(QStringLiteral(" 100")), qPrintable(text));
    // A settlement without lines: nothing printed.
    QFile::remove(pdf);
    // K2 has a header but no orcashtra line, so the outcome is a message and no file.
    auto *w = openWindow<reportwindow>(QStringLiteral("pcashi"), {QStringLiteral("K2")});
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S無資料"));
    QVERIFY(!QFileInfo::exists(pdf));
    w->release();
    delete w;
}

void TestSettlementSearch::printThatCannotReadSaysWhy_data()
{
    QTest::addColumn<QString>("table");   // renamed away
    // Each case takes away one table the print reads and is named after it, so a failing case
    // points to the table.
    for (const char *t : {"orcashin", "stay", "sales", "orcashtra"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

// A settlement whose tables cannot be read is not "no data": the print says which table and why,
// and prints nothing.
void TestSettlementSearch::printThatCannotReadSaysWhy()
{
    QFETCH(QString, table);
    Site site;
    // The layouts are installed here as well, so that the missing table is the one thing the print
    // lacks.
    QVERIFY(report::installDefaultLayouts(reportFolder()) > 0);
    // A table name can't be a bound value in SQL, so it is put into the statement; it comes from
    // the fixed list of cases.
    QVERIFY(site.exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("k3.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto *w = openWindow<reportwindow>(QStringLiteral("pcashi"), {QStringLiteral("K3")});
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // value() gives an empty text when there was no message at all, where last() would need at
    // least one; the check below then fails normally.
    const QString said = site.messenger().texts().value(site.messenger().texts().size() - 1);
    // The expected message is built with an empty reason and its last character cut off, which
    // leaves the beginning it shares with a message that does hold a reason.
    const QString warning = readFailureText(table, db::QueryResult::failed(QString())).chopped(1);
    QVERIFY2(said.startsWith(warning) && said.contains(QStringLiteral("no such table")), qPrintable(said));
    QVERIFY(!QFileInfo::exists(pdf));
    w->release();
    delete w;
}

void TestSettlementSearch::bothLanguages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("english");
    const QList<QPair<const char *, const char *>> windows{{"orcashinsfmt", "收款沖帳查詢處理"},
                                                           {"orcshsalcsfmt", "訂房資料查詢視窗"},
                                                           {"lookorcashibrs", "應收沖帳資料瀏覽"},
                                                           {"orcashinb", "付款記錄查詢系統"},
                                                           {"pcashi", "應收沖帳資料列印"}};
    // Five windows in two languages make ten cases; the name's suffix keeps the two cases of a
    // window apart.
    for (int english = 0; english < 2; ++english)
        for (const auto &[name, title] : windows)
            QTest::addRow("%s%s", name, english ? " English" : "")
                << QString::fromLatin1(name) << QString::fromUtf8(title) << bool(english);
}

void TestSettlementSearch::bothLanguages()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, english);
    Site site;
    // Set before the window is opened, so that the parts made with it can follow the language.
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    // All five are opened through their common base with one empty argument, so a single test
    // serves them all.
    auto *w = openWindow<stdforms>(name, {QString()});
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title); // the windows' own texts have no English twins
    // The framework's parts follow the interface language.
    bool latin = false;
    // One button with a whole English word is enough. The comparison below works both ways: in
    // English there must be such a button, otherwise there may be none.
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        latin = latin || b->text().contains(QRegularExpression(QStringLiteral("\\b(OK|Exit|Close|Cancel)\\b")));
    if (name != QLatin1String("lookorcashibrs")) // its list buttons are pictures
        QCOMPARE(latin, english);
    w->release();
    delete w;
    // The interface language is put back, so that it does not carry over into what runs next.
    setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT is included
// after it.
QTEST_MAIN(TestSettlementSearch)
#include "tst_settlementsearch.moc"
