// The customer form's detail windows over a real store, opened from the form's buttons: idle
// windows only show, line numbers, the margin rule, goods codes and price pictures, the staff
// pick, the captions of the user-defined fields, the memo editor, and a new customer saved with
// its talk header and rows (or thrown away by Undo).

#include "customers/ctmdetails.h"
#include "customers/ctmform.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/detailwindow.h"
#include "framework/showgrid.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "masterdata/masterdata.h"
#include "platform/db/bufferedview.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::customers;
using vm::text::Decimal;

namespace {

// Seeds one customer, one talk row, one salesperson and one goods item. The tests count on this: a
// count of 1 in ctm or ctmritem means that nothing was added to the seed.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerMasterdata();
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("customer_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("price_decimals"), QStringLiteral("2"));
        // This caption differs on purpose from the 舊名 stored with customer C1 below, so a test can
        // tell whether a window shows the stored caption or the current setting.
        setSetting(QStringLiteral("customer_field_caption_1"), QStringLiteral("新名"));
        app()._xtoday = QDate(2024, 1, 10);
        add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                    {QStringLiteral("ctmname"), QStringLiteral("甲")},
                                    {QStringLiteral("udfcap1"), QStringLiteral("舊名")},
                                    {QStringLiteral("udffld1"), QStringLiteral("v1")}});
        add(QStringLiteral("ctmritem"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                         {QStringLiteral("line_no"), 1},
                                         {QStringLiteral("rnote"), QStringLiteral("初訪")},
                                         {QStringLiteral("rmemo"), QStringLiteral("原內容")}});
        // With a single salesperson on file, row 0 of the staff pick is 王業務. Likewise G1 is the
        // only seeded goods code, which makes NOPE an unknown one.
        add(QStringLiteral("sales"), {{QStringLiteral("salesno"), QStringLiteral("S01")},
                                      {QStringLiteral("salesname"), QStringLiteral("王業務")}});
        add(QStringLiteral("goods"), {{QStringLiteral("goodno"), QStringLiteral("G1")},
                                      {QStringLiteral("goodname"), QStringLiteral("咖啡")}});
    }
    ~Site() override
    {
        vm::test::closeOpenForms();
    }
    // Tests do not delete the returned form; it is left to closeOpenForms() in the destructor. A
    // window that is not exposed in time only causes a warning.
    CustomerForm *open()
    {
        auto *f = new CustomerForm;
        f->open({1, 5});
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("customer form not exposed");
        return f;
    }
};

// Opens the detail window behind a button of the form and runs `drive` on it; the window is
// closed afterwards by its close button when `drive` left it open.
void withDetail(CustomerForm *f, const char *button, const std::function<void(detailwindow *)> &drive)
{
    // Set once the handler has met a detail window. Without it, a button that opened nothing would
    // skip every check in `drive` and the test would still pass.
    bool ran = false;
    // The handler has to be registered before the click, because a modal window holds up the click
    // until it is closed. A failed check inside `drive` returns only from `drive`, so the closing
    // step below still runs and the click can return.
    test::onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<detailwindow *>(w);
        QVERIFY(d);
        ran = true;
        drive(d);
        if (!d->isReleased() && d->closeButton())
            test::click(d->closeButton());
    });
    test::click(f->button(QString::fromUtf8(button)));
    QVERIFY(ran);
}

QTableView *table(detailwindow *d)
{
    return d->grid()->Grid1();
}

// The open cell editor of the grid, or null.
QLineEdit *editor(detailwindow *d)
{
    // Qt item views parent their cell editors to the viewport. The visibility test passes over an
    // editor that is already closed but not yet destroyed.
    for (QLineEdit *e : table(d)->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types a text into a grid cell and leaves it with Enter; false when the cell took no editor.
bool typeCell(detailwindow *d, int row, int col, const QString &text)
{
    QTableView *t = table(d);
    t->setFocus();
    // The cell is made current before editing starts. A cell that refuses editing opens no line
    // edit, which is how the function comes to return false.
    t->setCurrentIndex(t->model()->index(row, col));
    t->edit(t->currentIndex());
    QLineEdit *e = editor(d);
    if (!e)
        return false;
    // Selecting everything makes the typed text replace the old content instead of being added to
    // it.
    e->selectAll();
    test::typeText(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    // Qt's stock delegates queue the commit that follows Return, so the event loop has to run
    // before the model can hold the text. The true below says only that an editor was there: a
    // refused value, such as NOPE in pitchedProducts, returns true as well.
    QCoreApplication::processEvents();
    return true;
}

QString cell(detailwindow *d, int row, int col)
{
    // Reads the displayed text, so comparisons cover the number format too, as with 200.00. Tests
    // that need the underlying value ask the grid's view instead.
    return table(d)->model()->index(row, col).data().toString().trimmed();
}

} // namespace

class TstCtmDetails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleWindowsOnlyShow_data();
    void idleWindowsOnlyShow();
    void newCustomerSavedWithItsRows();
    void undoDropsDetailRows();
    void pitchedProducts();
    void talkSalespersonAndMemo();
};

void TstCtmDetails::idleWindowsOnlyShow_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("zh") << false;
    QTest::newRow("en") << true;
}

// Idle: every window shows the customer's rows and takes nothing; the captions are the stored
// ones, after Edit the current settings.
void TstCtmDetails::idleWindowsOnlyShow()
{
    QFETCH(bool, english);
    Site s;
    QVERIFY(s.ok);
    if (english)
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    CustomerForm *f = s.open();
    // Three of the windows share the form name ctmitem and two share ctmsetff, so the title is
    // what tells them apart. The titles are expected in Chinese in the English run as well.
    struct W { const char *button, *title, *set; };
    for (const W &w : {W{"cmdsetff", "專屬資料建立", "ctmsetff"}, W{"cmdritem", "洽談記錄建立處理", "ctmitem"},
                       W{"cmdsitem", "推銷產品資料建立處理", "ctmitem"}, W{"cmdcitem", "聯絡資料建立處理", "ctmitem"},
                       W{"cmdrecrem", "洽談備註建立處理", "ctmsetff"}}) {
        withDetail(f, w.button, [&](detailwindow *d) {
            QCOMPARE(d->windowTitle(), QString::fromUtf8(w.title));
            QCOMPARE(d->formName(), QString::fromUtf8(w.set));
            QCOMPARE(d->pcondflag(), 2);
            // Not every detail window has to have a grid. Where there is one, it must refuse both
            // open() and enter() and keep its button disabled.
            if (d->grid()) {
                QVERIFY(!d->grid()->open());
                QVERIFY(!d->grid()->enter());
                QVERIFY(!d->grid()->Scmdbtn1()->isEnabled());
            }
        });
    }
    QCOMPARE(f->lineView(CustomerForm::Header)->rowCount(), 0);   // idle appends no header
    withDetail(f, "cmdritem", [](detailwindow *d) { QCOMPARE(cell(d, 0, 6), QStringLiteral("初訪")); });
    // Typing into the field while idle must leave the customer's own value at v1.
    withDetail(f, "cmdsetff", [&](detailwindow *d) {
        QCOMPARE(d->input<QLineEdit>(QStringLiteral("udfcap1"))->text().trimmed(), QStringLiteral("舊名"));
        auto *value = d->input<QLineEdit>(QStringLiteral("udffld1"));
        value->setFocus();
        test::typeText(value, QStringLiteral("X"));
        QCOMPARE(f->master()->value(QStringLiteral("udffld1")).toString().trimmed(), QStringLiteral("v1"));
    });
    // From here the same caption field is expected to show 新名 from the settings in place of the
    // stored 舊名.
    test::click(f->bar()->button(CmdButtons::editbtn));
    withDetail(f, "cmdsetff", [&](detailwindow *d) {
        QCOMPARE(d->pcondflag(), 3);
        QCOMPARE(d->input<QLineEdit>(QStringLiteral("udfcap1"))->text().trimmed(), QStringLiteral("新名"));
        auto *value = d->input<QLineEdit>(QStringLiteral("udffld20"));
        value->setFocus();
        test::typeText(value, QStringLiteral("二十"));
        // The field is left before the window closes, and the typed text is then expected in the
        // form's master view.
        value->clearFocus();
    });
    QCOMPARE(f->master()->value(QStringLiteral("udffld20")).toString().trimmed(), QStringLiteral("二十"));
    // The column is still NULL in the store, which reads back as a null string.
    QCOMPARE(s.column(QStringLiteral("SELECT udffld20 FROM ctm")), QStringList{QString()});   // nothing written yet
    test::click(f->bar()->button(CmdButtons::savebtn));
    // Concatenation with NULL gives NULL, so this single string shows that both the new caption
    // and the value were written.
    QCOMPARE(s.column(QStringLiteral("SELECT udfcap1 || udffld20 FROM ctm")), QStringList{QStringLiteral("新名二十")});
}

// Adding: the grid gives one blank row numbered when its 項次 cell is entered; a row added by
// moving below keeps 0 until the save numbers it, an empty one is dropped; the next contact date
// goes into the talk header, saved once with the customer.
void TstCtmDetails::newCustomerSavedWithItsRows()
{
    Site s;
    QVERIFY(s.ok);
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    f->keyInput()->Text1()->setFocus();
    // The customer code is typed before any detail window opens. The saved rows and the talk
    // header are later expected to carry it.
    test::typeText(f->keyInput()->Text1(), QStringLiteral("N1"));
    f->master()->setValue(QStringLiteral("ctmname"), QStringLiteral("新客"));
    withDetail(f, "cmdritem", [](detailwindow *d) {
        QCOMPARE(d->pcondflag(), 1);
        db::BufferedView *v = d->grid()->view();
        // The new customer has no talk rows yet, so enter() has to supply the first one. Its
        // number appears when the cell in column 0 becomes current.
        QVERIFY(d->grid()->enter());
        QCOMPARE(v->rowCount(), 1);
        table(d)->setCurrentIndex(table(d)->model()->index(0, 0));
        QCOMPARE(cell(d, 0, 0), QStringLiteral("1"));
        QVERIFY(typeCell(d, 0, 6, QStringLiteral("第一次")));
        table(d)->setFocus();
        // Typing ended with Return, which may have moved the current cell, so it is set back to
        // row 0. Down on the last row is what adds a row, taking the count from 1 to 2.
        table(d)->setCurrentIndex(table(d)->model()->index(0, 6));
        QTest::keyClick(table(d), Qt::Key_Down);
        QCOMPARE(v->rowCount(), 2);
        QVERIFY(typeCell(d, 1, 6, QStringLiteral("第二次")));
        QCOMPARE(v->value(1, QStringLiteral("line_no")).value<Decimal>(), Decimal(0));
        table(d)->setCurrentIndex(table(d)->model()->index(1, 6));
        // The same step from row 1 adds a third row, which is left empty. It is the one that must
        // be missing after the save.
        QTest::keyClick(table(d), Qt::Key_Down);
        QCOMPARE(v->rowCount(), 3);
        QVERIFY(d->belowView());
        QCOMPARE(d->belowView()->rowCount(), 1);   // the header the form appended
        auto *next = d->input<QLineEdit>(QStringLiteral("nextdate"));
        next->setFocus();
        next->selectAll();
        // The date is typed in the format the application is set to, so the test does not depend
        // on that setting. The store is later expected to hold 2024-02-01.
        test::typeText(next, text::formatDate(QDate(2024, 2, 1), app().dateFormatCode));
        next->clearFocus();
    });
    // The one talk row is the seeded row of C1.
    QCOMPARE(s.count(QStringLiteral("ctmritem")), 1);   // the windows wrote nothing
    QCOMPARE(s.count(QStringLiteral("ctmrec")), 0);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // Stored line numbers are ten times the shown ones, so dividing by 10 turns 10 and 20 into 1
    // and 2. The second row, still 0 in the window, has become 2. The filter on N1 keeps the
    // seeded row of C1 out.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ':' || (line_no / 10) || ':' || rnote FROM ctmritem WHERE ctmno = 'N1' "
                                     "ORDER BY line_no")),
             (QStringList{QStringLiteral("N1:1:第一次"), QStringLiteral("N1:2:第二次")}));
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ' ' || nextdate FROM ctmrec")), QStringList{QStringLiteral("N1 2024-02-01")});
}

void TstCtmDetails::undoDropsDetailRows()
{
    Site s;
    QVERIFY(s.ok);
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    f->keyInput()->Text1()->setFocus();
    test::typeText(f->keyInput()->Text1(), QStringLiteral("N2"));
    // The first window fills a grid row and the second a single field of the talk header, so Undo
    // is tested on both kinds of detail data.
    withDetail(f, "cmdcitem", [](detailwindow *d) {
        QVERIFY(d->grid()->enter());
        QVERIFY(typeCell(d, 0, 1, QStringLiteral("陳經理")));
    });
    withDetail(f, "cmdrecrem", [](detailwindow *d) {
        auto *who = d->input<QLineEdit>(QStringLiteral("mcontact"));
        who->setFocus();
        test::typeText(who, QStringLiteral("林"));
        who->clearFocus();
    });
    // The contact row is held by the form's own view and outlives the window it was typed in. That
    // is what gives Undo something to drop.
    QCOMPARE(f->lineView(CustomerForm::Contacts)->rowCount(), 1);
    test::click(f->bar()->button(CmdButtons::abortbtn));
    QCOMPARE(f->lineView(CustomerForm::Contacts)->rowCount(), 0);
    QCOMPARE(f->lineView(CustomerForm::Header)->rowCount(), 0);
    // Counts cannot be negative, so a sum of 0 means both tables are empty.
    QCOMPARE(s.count(QStringLiteral("ctmcitem")) + s.count(QStringLiteral("ctmrec")), 0);
    // The one remaining customer is the seeded C1; N2 never reached the store.
    QCOMPARE(s.count(QStringLiteral("ctm")), 1);
}

// A goods code not on file keeps the cell; the name follows a known code; the margin is the
// quoted minus the trade price while it is 0 and then stays; a price beyond its picture is refused.
void TstCtmDetails::pitchedProducts()
{
    Site s;
    QVERIFY(s.ok);
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::editbtn));
    withDetail(f, "cmdsitem", [&](detailwindow *d) {
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("note"))->text(), QStringLiteral("(毛利必須為零才會重新計算)"));
        QVERIFY(d->grid()->enter());
        QVERIFY(typeCell(d, 0, 1, QStringLiteral("NOPE")));
        QCOMPARE(s.messenger().texts().value(0), QStringLiteral("此資料不在檔內"));
        // After the refusal the editor stays open with the typed text. The correction therefore
        // goes into this same editor, not through typeCell(), which would start a new edit.
        QLineEdit *still = editor(d);
        QVERIFY(still);
        QCOMPARE(still->text(), QStringLiteral("NOPE"));
        still->selectAll();
        QTest::keyClicks(still, QStringLiteral("G1"));
        QTest::keyClick(still, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(d->grid()->view()->value(0, QStringLiteral("goodno")).toString().trimmed(), QStringLiteral("G1"));
        QCOMPARE(cell(d, 0, 2), QStringLiteral("咖啡"));
        // 1200 - 1000 gives the 200.00 checked below. The margin must not be settled while only
        // the quoted price is in: it would become 1200, no longer be 0, and stay there.
        QVERIFY(typeCell(d, 0, 4, QStringLiteral("1200")));
        QVERIFY(typeCell(d, 0, 5, QStringLiteral("1000")));
        QCOMPARE(cell(d, 0, 6), QStringLiteral("200.00"));
        // The new prices would give 300, but the margin is already 200 and not 0, so it is left
        // alone.
        QVERIFY(typeCell(d, 0, 4, QStringLiteral("1300")));
        QVERIFY(typeCell(d, 0, 5, QStringLiteral("1000")));
        QCOMPARE(cell(d, 0, 6), QStringLiteral("200.00"));
        // The number of messages is noted first so that the check asks for exactly one more,
        // whatever was reported earlier.
        const int shown = int(s.messenger().texts().size());
        QVERIFY(typeCell(d, 0, 4, QStringLiteral("123456789012")));   // 11 whole digits with 2 places
        QCOMPARE(s.messenger().texts().size(), shown + 1);
        QLineEdit *refused = editor(d);
        QVERIFY(refused);
        QCOMPARE(refused->text(), QStringLiteral("123456789012"));
        refused->selectAll();
        // The quoted price that is finally kept is 1.5, and the margin is not worked out again
        // from it.
        QTest::keyClicks(refused, QStringLiteral("1.5"));
        QTest::keyClick(refused, Qt::Key_Return);
    });
    // The same prices that left 200 standing in the grid give 300 here, because the margin passed
    // in is 0.
    QCOMPARE(productMargin(Decimal(1300), Decimal(1000), Decimal(0)), Decimal(300));
    test::click(f->bar()->button(CmdButtons::savebtn));
    // The three amounts are stored times 10000: 1.5 as 15000, 1000 as 10000000 and the kept margin
    // of 200 as 2000000.
    QCOMPARE(s.column(QStringLiteral("SELECT goodno || ' ' || qprice || ' ' || dprice || ' ' || pamount FROM ctmsitem")),
             QStringList{QStringLiteral("G1 15000 10000000 2000000")});
}

// The staff pick stores the name, cancel leaves the cell; the memo editor writes on confirm while
// editing and leaves the memo as it was in idle mode.
void TstCtmDetails::talkSalespersonAndMemo()
{
    Site s;
    QVERIFY(s.ok);
    CustomerForm *f = s.open();
    withDetail(f, "cmdritem", [](detailwindow *d) {
        // The memo opens on top of the detail window, so its handler is set inside `drive` and
        // before the click that opens it. Confirm is pressed even though the text is read-only, to
        // show that it changes nothing in idle mode.
        test::onNextModal([](QWidget *w) {
            auto *memo = w->findChild<textget *>(QStringLiteral("rmemo"));
            QVERIFY(memo);
            QVERIFY(memo->isReadOnly());
            QCOMPARE(memo->toPlainText(), QStringLiteral("原內容"));
            test::click(qobject_cast<detailwindow *>(w)->confirmButton());
        });
        QTableView *t = table(d);
        // A single click on column 7 opens the memo. visualRect() gives viewport coordinates, so
        // the click is sent to the viewport and not to the table.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, 7)).center());
        QVERIFY(!d->grid()->view()->hasChanges());
    });
    test::click(f->bar()->button(CmdButtons::editbtn));
    withDetail(f, "cmdritem", [](detailwindow *d) {
        QTableView *t = table(d);
        QVERIFY(d->grid()->enter());
        const QPoint at = t->visualRect(t->model()->index(0, 2)).center();
        test::onNextModal([](QWidget *w) {
            auto *g = w->findChild<showgrid *>();
            QVERIFY(g);
            // Row 0 is the seeded 王業務, and Command1 accepts it; Command2 further down cancels.
            g->Grid1()->setCurrentIndex(g->Grid1()->model()->index(0, 0));
            test::click(g->Command1());
        });
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(cell(d, 0, 2), QStringLiteral("王業務"));
        // The cell is given a different name before the cancelled pick. Had it still held 王業務, a
        // cancel that wrongly stored the pick would go unnoticed.
        d->grid()->view()->setValue(0, QStringLiteral("salesname"), QStringLiteral("手寫"));
        test::onNextModal([](QWidget *w) { test::click(w->findChild<showgrid *>()->Command2()); });
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(cell(d, 0, 2), QStringLiteral("手寫"));
        test::onNextModal([](QWidget *w) {
            auto *memo = w->findChild<textget *>(QStringLiteral("rmemo"));
            QVERIFY(!memo->isReadOnly());
            memo->setPlainText(QStringLiteral("改過"));
            test::click(qobject_cast<detailwindow *>(w)->confirmButton());
        });
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, 7)).center());
    });
    test::click(f->bar()->button(CmdButtons::savebtn));
    // One row is expected, the seeded one, so entering the grid added nothing. It holds the
    // handwritten name that the cancelled pick left alone and the memo text confirmed while
    // editing.
    QCOMPARE(s.column(QStringLiteral("SELECT salesname || rmemo FROM ctmritem")), QStringList{QStringLiteral("手寫改過")});
}

QTEST_MAIN(TstCtmDetails)
#include "tst_ctmdetails.moc"
