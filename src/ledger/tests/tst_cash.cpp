// The voucher form through its widgets: running and typed numbers, the totals, the lines kept and
// refused at save, the phrase appended to a line's text; the item list and the voucher search.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/cmdmenu2.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "framework/xbrowse.h"
#include "ledger/cashform.h"
#include "ledger/ledger.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTableView>
#include <QtTest>

using namespace vm;
using namespace vm::test;
using namespace vm::ledger;
using vm::text::Decimal;

namespace {

// A StoreSite made ready for the voucher form: running numbers with the prefix P, amounts without
// decimals, a fixed day and two item codes, A01 and B01. A test that needs another setting changes
// it after building the site and before calling open(), as typedNumbers and totalsPicture do.
class LedgerSite : public StoreSite
{
public:
    LedgerSite()
    {
        // Forms are created by name in open(), which returns null for a name the factory cannot
        // create, so the ledger is registered before anything else.
        registerLedger();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("ledger_enabled"), QStringLiteral("1"));
        // "0" has the program number the vouchers; "1" leaves the number to be typed.
        setSetting(QStringLiteral("ledger_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("ledger_number_prefix"), QStringLiteral("P"));
        setSetting(QStringLiteral("ledger_amount_decimals"), QStringLiteral("0"));
        setSetting(QStringLiteral("date_format"), QStringLiteral("2"));
        // The day is fixed because saved lines are compared with the date 2026-03-05.
        app()._xtoday = QDate(2026, 3, 5);
        add("costi", {{"itemno", "A01"}, {"itemname", "房租"}});
        add("costi", {{"itemno", "B01"}, {"itemname", "水電"}});
    }
    ~LedgerSite() override
    {
        // This body runs before the StoreSite destructor, so forms a test left open are closed
        // while the site below them still exists.
        vm::test::closeOpenForms();
    }
    // Null comes back both for an unknown name and for a form that is not an F, so callers verify
    // the pointer before they use it. A window that is not exposed in time only gives a warning.
    template <class F>
    F *open(const QString &name, const QVariantList &args = {6, 4})
    {
        stdforms *f = FormFactory::instance().create(name);
        if (!f)
            return nullptr;
        f->open(args, name);
        // Set again so that the fixed day holds whatever opening the form did to it.
        app()._xtoday = QDate(2026, 3, 5);
        f->show();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("%s not exposed", qPrintable(name));
        return qobject_cast<F *>(f);
    }
};

void press(CashForm *f, int button)
{
    click(f->bar()->button(CmdButtons::Button(button)));
}

// A line typed through the grid's model, as the cells are left.
void typeLine(CashForm *f, int row, const QString &item, const QString &income, const QString &rem = {})
{
    db::BufferedView *v = f->lines();
    // Rows are appended until the wanted index exists: asking for row 2 in a view of one row
    // appends two.
    while (v->rowCount() <= row)
        v->append();
    QAbstractItemModel *m = f->lineGrid(1)->Grid1()->model();
    // Columns are found by field name, so the helper does not depend on the order of the grid's
    // columns. A field the grid lacks gives -1, which is no column of the model.
    const auto col = [f](const char *field) {
        const QList<XColumn> &cols = f->lineGrid(1)->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).field == QLatin1String(field))
                return i;
        return -1;
    };
    // A null QString leaves the cell untouched, while an empty one would be typed in as a blank.
    // When a QVERIFY fails here it leaves only this helper; the test is marked as failed but its
    // caller carries on.
    if (!item.isNull())
        QVERIFY(m->setData(m->index(row, col("itemno")), item, Qt::EditRole));
    if (!income.isNull())
        QVERIFY(m->setData(m->index(row, col("tpricea")), income, Qt::EditRole));
    if (!rem.isNull())
        QVERIFY(m->setData(m->index(row, col("rem")), rem, Qt::EditRole));
}

// Reads the value held by the master view, not the text of the box, so separators and padding play
// no part in a comparison.
Decimal header(CashForm *f, const char *field)
{
    return f->master()->value(QString::fromLatin1(field)).value<Decimal>();
}

} // namespace

// Each test builds its own LedgerSite, so the store starts fresh and the first running number is
// P00001 whichever test runs first. Most checks come in pairs: what the form shows, then what a
// query finds in the tables after the save.
class tst_cash : public QObject
{
    Q_OBJECT
private slots:
    void runningNumbers();
    void typedNumbers();
    void totalsFollowTheLines();
    void totalsPicture_data();
    void totalsPicture();
    void linesAtSave();
    void phraseKeepsFiftyBytes();
    void itemList();
    void search();
};

// Follows the counter through three vouchers. New only proposes the number after seqno.casseqno;
// Save takes the number that counts, and the form then shows that one.
void tst_cash::runningNumbers()
{
    LedgerSite s;
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    // With running numbers the key box is locked, so the proposal cannot be typed over.
    QVERIFY(!f->keyInput()->isEnabled());
    // No counter row exists yet, so counting starts at 1, in five digits after the prefix.
    QCOMPARE(f->keyInput()->value().trimmed(), QStringLiteral("P00001"));
    typeLine(f, 0, "A01", "500");
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column("SELECT tradeno FROM cash"), QStringList{"P00001"});

    // Another station saves between New and Save: the number shown is only a proposal.
    s.exec("UPDATE seqno SET casseqno = 'P00004'");
    // The counter holds the last number used, so P00004 there makes New propose P00005.
    press(f, CmdButtons::newbtn);
    QCOMPARE(f->keyInput()->value().trimmed(), QStringLiteral("P00005"));
    // P00005 is now taken while the form still shows it as its proposal, so the save has to move
    // on to P00006.
    s.exec("UPDATE seqno SET casseqno = 'P00005'");
    typeLine(f, 0, "A01", "100");
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->keyInput()->value().trimmed(), QStringLiteral("P00006"));
    // Amounts are stored at two places, so the line of 100 is found as 10000. It has to carry the
    // final number, or it would belong to no header.
    QCOMPARE(s.column("SELECT tradeno FROM cashi WHERE tpricea = 10000"), QStringList{"P00006"});

    // A new prefix continues the count.
    setSetting("ledger_number_prefix", "Q");
    // Only the letter changes: after P00006 comes Q00007, not Q00001.
    press(f, CmdButtons::newbtn);
    QCOMPARE(f->keyInput()->value().trimmed(), QStringLiteral("Q00007"));
}

// With typed numbers a blank one is refused at save, and a voucher with a number is saved without
// touching the counter.
void tst_cash::typedNumbers()
{
    LedgerSite s;
    setSetting("ledger_numbering", "1");
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    QVERIFY(f->keyInput()->isEnabled());
    typeLine(f, 0, "A01", "500");
    press(f, CmdButtons::savebtn);
    // A blank number would share its lines with every other blank voucher.
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 收支單號無法為空白,故不可存檔"));
    // The refused save leaves the flag at 1, so the same voucher can be completed; a save that
    // went through sets it to 2.
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(s.count("cash"), 0);
    // The number goes straight into the master view, and the line typed before the refusal is
    // still there to be saved with it.
    f->master()->setValue("tradeno", "M001");
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column("SELECT tradeno FROM cashi"), QStringList{"M001"});
    // No counter row was made, so a later change to running numbers is not affected by typed ones.
    QCOMPARE(s.count("seqno"), 0);
}

// The header total follows the lines while they are edited, before any save: 500 + 1000 = 1500,
// and 500 again once the second line is deleted.
void tst_cash::totalsFollowTheLines()
{
    LedgerSite s;
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    typeLine(f, 0, "A01", "500");
    typeLine(f, 1, "B01", "1000");
    QCOMPARE(header(f, "tpricea"), Decimal(1500));
    // deleteLine() takes no row and works on the current one, so the view is first moved to the
    // line of 1000.
    f->lines()->goTo(1);
    QVERIFY(f->lineGrid(1)->deleteLine());
    QCOMPARE(header(f, "tpricea"), Decimal(500));
    press(f, CmdButtons::savebtn);
    // 500 at two places is stored as 50000; the deleted line leaves no trace in the saved total.
    QCOMPARE(s.column("SELECT tpricea FROM cash"), QStringList{"50000"});
}

// Each row gives one setting of ledger_amount_decimals and what the totals box does with it, first
// for a computed total and then for a typed one.
void tst_cash::totalsPicture_data()
{
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("summed");   // the totals box after lines of 1234567 and 1000
    QTest::addColumn<QString>("typed");    // then typed into it key by key
    QTest::addColumn<QString>("shown");    // what it shows once left
    QTest::addColumn<Decimal>("total");
    // The picture takes 11 whole digits without places, 9 with two: a further digit is refused.
    QTest::newRow("no places") << "0" << "1,235,567" << "123456789012" << "12,345,678,901"
                               << Decimal::parse("12345678901").value();
    // The typed separator does no harm, and the second decimal is refused, not rounded: 2,500.25
    // ends as 2500.2, where rounding would give 2500.3.
    QTest::newRow("one place, separators typed") << "1" << "1,235,567.0" << "2,500.25" << "2,500.2"
                                                 << Decimal::parse("2500.2").value();
    // The tenth whole digit, the 0, is refused, but the point and the 5 after it are still taken,
    // so 1234567890.5 becomes 123456789.5.
    QTest::newRow("two places") << "2" << "1,235,567.00" << "1234567890.5" << "123,456,789.50"
                                << Decimal::parse("123456789.5").value();
}

void tst_cash::totalsPicture()
{
    QFETCH(QString, decimals);
    QFETCH(QString, summed);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(Decimal, total);
    LedgerSite s;
    // Set before the form is opened, so that its boxes and grid are built with these places.
    setSetting(QStringLiteral("ledger_amount_decimals"), decimals);
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    typeLine(f, 0, "A01", "1234567");
    typeLine(f, 1, "B01", "1000");
    auto *box = qobject_cast<QLineEdit *>(f->input(QStringLiteral("tpricea")));
    QVERIFY(box);
    QCOMPARE(box->text(), summed);
    // The lines show their amounts in the same places as the totals.
    const int places = decimals.toInt();
    // The grid shows no thousands separators: with one place the line reads 1234567.0, while the
    // box shows its total as 1,235,567.0.
    const QString line = QStringLiteral("1234567") + (places ? QStringLiteral(".") + QString(places, QLatin1Char('0')) : QString());
    // Column 4 is the income column, addressed here by position; moving columns in the grid means
    // changing this index.
    QCOMPARE(f->lineGrid(1)->Grid1()->model()->index(0, 4).data().toString(), line);
    box->setFocus();
    // The computed total is selected so that the first key replaces it instead of adding to it.
    box->selectAll();
    typeText(box, typed);
    // Return leaves the box, and only then is the typed text put into its final shape and
    // compared.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), shown);
    QCOMPARE(header(f, "tpricea"), total);
}

// Three lines go into the save: one complete, one with an amount but no item, one empty. The
// second refuses the save until it has an item, and the empty one is dropped without a message.
void tst_cash::linesAtSave()
{
    LedgerSite s;
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    typeLine(f, 0, "A01", "500");
    typeLine(f, 1, QString(), "300");          // an amount without an item
    typeLine(f, 2, QString(), QString());     // nothing at all
    f->lines()->setValue(0, "line_no", QVariant::fromValue(Decimal(0)));   // its 項次 never entered
    press(f, CmdButtons::savebtn);
    // The message names the line by its line number 2, which is row 1 of the view.
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 第 2 項次的科目代號尚未輸入,故不可存檔"));
    QCOMPARE(f->pcondflag(), 1);
    // Only the item is typed; the null amount leaves the 300 already in the row.
    typeLine(f, 1, "B01", QString());
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column("SELECT line_no || ':' || itemno || ':' || tpricea || ':' || datadate FROM cashi ORDER BY _id"),
             (QStringList{"30:A01:50000:2026-03-05", "20:B01:30000:2026-03-05"}));
    // 500 + 300 = 800, stored as 80000.
    QCOMPARE(s.column("SELECT tradeno || ':' || tpricea FROM cash"), QStringList{"P00001:80000"});   // no number spent on the refusal
}

// The limit counts bytes, with two for a Chinese character: 40 letters and five characters make
// exactly 50. The two trailing blanks must go before the phrase is added, or the text would need
// 52 and lose its end.
void tst_cash::phraseKeepsFiftyBytes()
{
    LedgerSite s;
    s.add("phrase", {{"phraseno", "1"}, {"phrasename", "月租金收入"}});
    CashForm *f = s.open<CashForm>("cash");
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    typeLine(f, 0, "A01", "1", QString(40, QLatin1Char('x')) + "  ");
    // Registered before pickPhrase(), because the modal picker holds up the test until something
    // answers it.
    onNextModal([](QWidget *w) {
        if (auto *sw = qobject_cast<seekwindow *>(w))
            sw->grid()->pick();
    });
    f->pickPhrase(0);
    QCOMPARE(f->lines()->value(0, "rem").toString(), QString(40, QLatin1Char('x')) + "月租金收入");
}

// Covers the item list's save rules first, then how the item and voucher pickers answer and where
// they stand.
void tst_cash::itemList()
{
    LedgerSite s;
    listform *f = s.open<listform>("costi", {6, 13});
    QVERIFY(f);
    click(f->listBar()->button(cmdmenu2::editbtn));
    db::BufferedView *v = f->view();
    const int row = v->append();
    v->setValue(row, "itemno", "A01");        // a code another row holds
    click(f->listBar()->button(cmdmenu2::savebtn));
    // The repeated code refuses the save with a message naming it, and the store keeps its two
    // rows.
    QVERIFY(s.messenger().texts().last().contains("A01"));
    QCOMPARE(s.count("costi"), 2);
    // The same unsaved row is used again. Its name alone does not keep it: without a code it is
    // left out and the save raises no need for one.
    v->setValue(row, "itemno", "");            // a blank code is dropped
    v->setValue(row, "itemname", "雜支");
    click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(s.column("SELECT itemno FROM costi ORDER BY itemno"), (QStringList{"A01", "B01"}));
    onNextModal([](QWidget *w) {
        if (auto *sw = qobject_cast<seekwindow *>(w))
            sw->grid()->pick();
    });
    QCOMPARE(showSeek("seekcosti", QString(), 5, 20), QStringLiteral("A01"));

    // The item picker stands in the middle of the main window whatever position it is given;
    // the voucher picker keeps its position.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The factory keeps this pointer beyond the test, and the area is a local object, so it is
    // taken away again at the end.
    FormFactory::instance().setMainArea(&area);
    const QPoint middle = area.viewport()->mapToGlobal(area.viewport()->rect().center());
    // Each picker is tried at an ordinary position and at (0, 0), so that zero is seen to be no
    // special case.
    for (const char *picker : {"seekcosti", "seekcash"})
        for (const QPoint &at : {QPoint(5, 20), QPoint(0, 0)}) {
            QPoint centre, topLeft;
            onNextModal([&](QWidget *w) {
                centre = w->frameGeometry().center();
                topLeft = w->pos();
                // Cancelling makes showSeek() return NOSHOW, which also proves that the picker
                // really opened and was answered.
                qobject_cast<seekwindow *>(w)->grid()->cancel();
            });
            QCOMPARE(showSeek(QLatin1String(picker), QString(), at.x(), at.y()), QStringLiteral("NOSHOW"));
            // Two pixels are allowed because halving odd widths and heights rounds.
            if (QLatin1String(picker) == QLatin1String("seekcosti"))
                QVERIFY2((centre - middle).manhattanLength() <= 2, picker);
            else {   // at its anchor, counted from the working area's top left
                // The position is given downwards first and then across, so the converted point is
                // transposed to get x and y for the screen.
                const QPoint anchor = stdforms::unitsToPixels(at.x(), at.y()).transposed();
                const QPoint origin = area.viewport()->mapToGlobal(QPoint(0, 0));
                QCOMPARE(topLeft, origin + anchor);
            }
        }
    FormFactory::instance().setMainArea(nullptr);
}

// Shows the three ways the search window ends: a typed number, a choice by dates, and cancel.
void tst_cash::search()
{
    LedgerSite s;
    // Makes a header with the given number of lines; 0 gives a voucher that has only its header.
    const auto voucher = [&s](const char *no, const char *date, int lines) {
        s.add("cash", {{"tradeno", no}, {"datadate", QDate::fromString(date, Qt::ISODate)}});
        for (int i = 1; i <= lines; ++i)
            s.add("cashi", {{"tradeno", no}, {"line_no", QVariant::fromValue(Decimal(i))}, {"itemno", "A01"}});
    };
    voucher("V1", "2026-03-01", 1);
    voucher("V2", "2026-03-02", 0);
    voucher("V3", "2026-03-03", 2);
    voucher("V4", "2026-04-01", 1);

    // A typed number answers at once, whatever the dates.
    auto *w = s.open<CashSearch>("cashsfmt", {});
    QVERIFY(w);
    w->keyInput()->Text1()->setText("V4");
    w->ok();
    // The key comes back padded to ten characters, here V4 and eight blanks. V4 is dated in April.
    QCOMPARE(w->pkeyvalue, QStringLiteral("V4        "));

    // Dates: three vouchers, one without lines and one with two, make four rows.
    w = s.open<CashSearch>("cashsfmt", {});
    w->fromDate()->setText("2026/03/01");
    w->toDate()->setText("2026/03/31");
    // Stays -1 if the list of hits never appears, which keeps that case apart from an empty list.
    int rows = -1;
    onNextModal([&rows](QWidget *list) {
        if (auto *h = qobject_cast<hitlist *>(list)) {
            rows = h->findChild<QTableView *>()->model()->rowCount();
            h->release();
        }
    });
    w->ok();
    // V1 gives one row, V2 one although it has no lines, and V3 two; V4 lies after the last date.
    // Closing the list without a choice leaves a key of ten blanks.
    QCOMPARE(rows, 4);
    QCOMPARE(w->pkeyvalue, QString(10, QLatin1Char(' ')));

    w = s.open<CashSearch>("cashsfmt", {});
    w->cancel();
    // Cancel is told apart from "nothing chosen" by this word in the key.
    QVERIFY(w->pkeyvalue.startsWith("NOSHOW"));
}

QTEST_MAIN(tst_cash)
#include "tst_cash.moc"
