// The text inputs on a standard form over a real table: a canned phrase taken from the phrase
// picker and appended to the typed text, cancelling it, the inputs following the mode, the empty
// value selected on entry, the edit menu, and a bad date refused on leaving.

#include "framework/getkey.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "inputsfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using vm::testing::TestForm;

// One site with its tables serves the whole run, while each test builds its own form with
// makeForm() and cleanup() deletes it. A test has to set the field values it relies on, since the
// rows are shared.
class tst_textinputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void phraseTaken_data();
    void phraseTaken();
    void phraseCancelled();
    void followsMode();
    void emptyValueSelected();
    void plainDoubleClick();
    void editMenu();
    void badDateRefused();

private:
    bool makeForm(int mode);

    std::unique_ptr<vm::testing::Site> m_site;
    // The control and view pointers that follow are set by makeForm() and not cleared by
    // cleanup(), so they may be used only between the two.
    TestForm *m_form = nullptr;
    getkey *m_getkey = nullptr;
    stextbox *m_stext = nullptr;
    textget *m_memo = nullptr;
    getkey *m_date = nullptr;
    getkey *m_number = nullptr;
    QLineEdit *m_other = nullptr;
    db::BufferedView *m_view = nullptr;
};

// A failed check here skips all the tests. The blank columns of row S1 give the inputs an empty
// start, and the line_no of 0 is the number that emptyValueSelected() expects to see as 0.0.
void tst_textinputs::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    QVERIFY(m_site->ok);
    QVERIFY(m_site->exec("INSERT INTO phrase (phraseno, phrasename) VALUES ('01', '準時入住'), ('02', '需要加床'), ('03', '素食早餐')"));
    QVERIFY(m_site->exec("INSERT INTO sales (salesno, saddr, rem, startdate) VALUES ('S1', '', '', '')"));
    QVERIFY(m_site->exec("INSERT INTO ckind (line_no, ckindno) VALUES (0, 'K')"));
}

// Puts back english_ui, which editMenu() changes, and empties the messages, because
// badDateRefused() compares the whole list.
void tst_textinputs::init()
{
    setSetting("log_changes", "0");
    setSetting("english_ui", "0");
    m_site->site.messenger().clear();
}

// Runs after failed tests too. Deleting null is harmless, and the reset keeps a test that builds
// no form from deleting the old one twice.
void tst_textinputs::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

// The tests use mode 2 as the idle one, in which the inputs refuse typing, and 1 or 3 to let them
// accept it. A false result means that the form did not show or the sales table did not open.
bool tst_textinputs::makeForm(int mode)
{
    m_form = new TestForm([this](TestForm *f) {
        m_view = f->session->openTable("sales", db::BufferedView::Buffering::Table, {"salesno"});
        m_getkey = f->add(new getkey, "getkey1");
        m_getkey->setCaption("地址");
        m_getkey->bind(m_view, "saddr");
        m_getkey->input()->penablephrase = true;
        // Not bound to a field, so phraseTaken() can check only its text and not a stored value.
        m_stext = f->add(new stextbox, "stextbox1");
        m_stext->input()->penablephrase = true;
        m_memo = f->add(new textget, "textget1");
        m_memo->bind(m_view, "rem");
        m_memo->input()->penablephrase = true;
        m_date = f->add(new getkey, "getkey2");
        m_date->bind(m_view, "startdate");
        m_number = f->add(new getkey, "getkey3");
        m_number->bind(f->session->openTable("ckind", db::BufferedView::Buffering::Table), "line_no");
        m_other = f->add(new QLineEdit, "other");
    });
    if (!m_form->showUp() || !m_view)
        return false;
    // Set once the form is up, so that the inputs already exist when the mode reaches them.
    m_form->setPcondflag(mode);
    return true;
}

void tst_textinputs::phraseTaken_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("firstListed");
    QTest::addColumn<QString>("expected");
    // The picker starts at the first phrase at or after the typed text (phrases sort in Big5
    // order: 素 AFC0, 準 B7C7, 需 BBDD); the chosen phrase is appended to the text.
    QTest::newRow("getkey appends to the typed text") << "getkey" << " 準 " << "準時入住" << "準需要加床";
    QTest::newRow("blank getkey takes the phrase") << "getkey" << "" << "素食早餐" << "需要加床";
    QTest::newRow("stextbox likewise") << "stextbox" << "" << "素食早餐" << "需要加床";
    // The memo input takes the phrase as the phrase field holds it: 40 bytes with its blanks.
    QTest::newRow("blank memo gets the padded phrase") << "textget" << "" << "素食早餐"
                                                       << "需要加床" + QString(32, ' ');
}

void tst_textinputs::phraseTaken()
{
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, firstListed);
    QFETCH(QString, expected);
    QVERIFY(makeForm(3));
    // A QPlainTextEdit gets its mouse events through its viewport but holds the focus itself,
    // hence one widget to click and another for focus and typing.
    QWidget *box = input == "getkey" ? static_cast<QWidget *>(m_getkey->Text1())
                   : input == "stextbox" ? static_cast<QWidget *>(m_stext) : m_memo->viewport();
    QWidget *focusBox = input == "textget" ? static_cast<QWidget *>(m_memo) : box;
    focusBox->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focusBox);
    if (!typed.isEmpty())
        vm::testing::typeText(focusBox, typed);

    QString listed;
    // Has to be arranged before the double click, since the picker is modal and mouseDClick() does
    // not return until it closes. The handler notes the first row listed, moves to 需要加床 and takes
    // it with Return.
    vm::testing::onNextModal([&](QWidget *w) {
        auto *seek = qobject_cast<seekwindow *>(w);
        QVERIFY(seek);
        QCOMPARE(seek->windowTitle(), QString("片語選擇視窗"));
        QTableView *grid = seek->grid()->Grid1();
        listed = grid->model()->index(0, 0).data().toString();
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == "需要加床")
                grid->setCurrentIndex(grid->model()->index(r, 0));
        QTest::keyClick(grid, Qt::Key_Return);
    });
    QTest::mouseDClick(box, Qt::LeftButton);
    // If no picker opened, listed is still empty and the test fails here.
    QCOMPARE(listed, firstListed);
    const QString value = input == "getkey" ? m_getkey->Text1()->text()
                          : input == "stextbox" ? m_stext->text() : m_memo->toPlainText();
    QCOMPARE(value, expected);
    if (input == "getkey")
        QCOMPARE(m_view->value("saddr").toString(), expected);   // the bound field has it
    if (input == "textget")
        QCOMPARE(m_view->value("rem").toString(), expected);
    QTRY_COMPARE(QApplication::focusWidget(), focusBox);
}

void tst_textinputs::phraseCancelled()
{
    QVERIFY(makeForm(1));
    m_getkey->Text1()->setFocus();
    vm::testing::typeText(m_getkey->Text1(), "台北");
    vm::testing::onNextModal([](QWidget *w) {
        // Command2 leaves the picker without a choice, and the typed text must then stay as it
        // was.
        QTest::mouseClick(qobject_cast<seekwindow *>(w)->grid()->Command2(), Qt::LeftButton);
    });
    QTest::mouseDClick(m_getkey->Text1(), Qt::LeftButton);
    QCOMPARE(m_getkey->Text1()->text(), QString("台北"));
    QTRY_COMPARE(QApplication::focusWidget(), m_getkey->Text1());
}

void tst_textinputs::followsMode()
{
    QVERIFY(makeForm(2));
    m_view->setValue("saddr", QString("高雄市"));
    QCOMPARE(m_getkey->Text1()->text(), QString("高雄市"));   // shown, though idle
    // Puts the focus elsewhere first, so that the click on the idle input could be seen to move
    // it.
    m_other->setFocus();
    QTest::mouseClick(m_getkey->Text1(), Qt::LeftButton);
    QTest::keyClicks(m_getkey->Text1(), "X");
    QTest::mouseDClick(m_getkey->Text1(), Qt::LeftButton);   // opens no picker
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(QApplication::focusWidget() != m_getkey->Text1());
    QCOMPARE(m_getkey->Text1()->text(), QString("高雄市"));
    // Sent straight to the memo whatever has the focus, so it is the memo itself that has to
    // refuse the key.
    QTest::keyClicks(m_memo, "Y");
    QCOMPARE(m_memo->toPlainText(), QString());

    m_form->setPcondflag(3);
    QTest::mouseClick(m_getkey->Text1(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), m_getkey->Text1());
}

void tst_textinputs::emptyValueSelected()
{
    QVERIFY(makeForm(3));
    // A number equal to 0 is selected, so the first key typed replaces it.
    QCOMPARE(m_number->Text1()->text(), QString("0.0"));
    m_number->Text1()->setFocus(Qt::MouseFocusReason);
    // The selection may come shortly after the focus does, so it is waited for.
    QTRY_COMPARE(m_number->Text1()->selectedText(), QString("0.0"));
    QTest::keyClick(m_number->Text1(), Qt::Key_7);
    QCOMPARE(m_number->Text1()->text(), QString("7"));

    m_view->setValue("saddr", QString("台中市"));
    m_getkey->Text1()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_getkey->Text1());
    // Gives a delayed selection time to happen; without the wait the next check could pass too
    // early.
    QTest::qWait(10);
    QVERIFY(!m_getkey->Text1()->hasSelectedText());   // a text that is not blank is not selected
}

// An input whose double click opens nothing keeps the box's own double click (a word selected).
void tst_textinputs::plainDoubleClick()
{
    QVERIFY(makeForm(3));
    QLineEdit *box = m_date->Text1();   // no phrase, calendar, photo or workbook
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    box->setText("abc");
    box->deselect();
    // The click falls 10 pixels from the left edge, inside abc, so the box's own double click
    // selects that word.
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    QCOMPARE(box->selectedText(), QString("abc"));
}

void tst_textinputs::editMenu()
{
    setSetting("english_ui", "!");
    QVERIFY(makeForm(3));
    m_getkey->Text1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_getkey->Text1());
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), m_getkey->Text1()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(m_getkey->Text1(), &e);
    QMenu *menu = nullptr;
    // The menu may open only after the event is handled, so it is polled for. The extra
    // parentheses keep the assignment together as one macro argument.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"Cut", "Copy", "Paste", "Select all"}));
    // An open popup keeps grabbing the input, so it is closed before the form is deleted.
    menu->close();
}

void tst_textinputs::badDateRefused()
{
    QVERIFY(makeForm(3));
    m_date->Text1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_date->Text1());
    // Month 13 and day 40 do not exist, so leaving the input must give one message and bring the
    // focus back.
    QTest::keyClicks(m_date->Text1(), "115.13.40");
    QTest::mouseClick(m_other, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_site->site.messenger().texts(), QStringList{"W日期格式不正確,請重新輸入"});
    QCOMPARE(QApplication::focusWidget(), m_date->Text1());
    QCOMPARE(m_date->Text1()->text(), QString("115.13.40"));   // nothing typed is lost

    m_date->Text1()->clear();
    QTest::keyClicks(m_date->Text1(), "115.01.05");
    QTest::mouseClick(m_other, Qt::LeftButton);
    // The year is counted in the Republic of China calendar: 115 + 1911 = 2026, so 115.01.05 is
    // stored as 5 January 2026.
    QCOMPARE(m_view->value("startdate").toDate(), QDate(2026, 1, 5));
}

QTEST_MAIN(tst_textinputs)
#include "tst_textinputs.moc"
