// The list command bar over a code list edited in the line grid (the customer kinds): edit,
// save in one forced transaction that drops the rows left with a blank key, a failed save that
// keeps the clerk's list, undo, F3, rights and captions.

#include "framework/cmdmenu2.h"
#include "framework/xbrowse.h"
#include "inputsfixture.h"

#include <QTableView>
#include <QToolButton>

using namespace vm;
using vm::testing::TestForm;

// One Site serves the whole run, while the form, its bar, grid and view are built again by
// makeForm in each test. A test drives the bar and grid with real clicks and keys, then checks the
// mode, the messages, the grid and the table itself.
class tst_cmdmenu2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void saveDropsBlankKeys();
    void failedSaveKeepsTheList();
    void undoAndF3();
    void rightsAndCaptions_data();
    void rightsAndCaptions();

private:
    bool makeForm(const QStringList &rows);
    void typeInto(int row, int column, const QString &text);
    QStringList stored();

    std::unique_ptr<vm::testing::Site> m_site;
    // Null until makeForm runs. The bar, grid and view pointers below belong to the same form, so
    // use them only between makeForm and cleanup.
    TestForm *m_form = nullptr;
    cmdmenu2 *m_bar = nullptr;
    xbrowse *m_grid = nullptr;
    db::BufferedView *m_view = nullptr;
};

void tst_cmdmenu2::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    // When this check fails, Qt Test runs none of the test functions.
    QVERIFY(m_site->ok);
}

void tst_cmdmenu2::init()
{
    // The Site is shared and rightsAndCaptions changes two of these settings, so they are put back
    // before each test and each data row.
    setSetting("log_changes", "0");
    setSetting("login_required", "0");
    setSetting("english_ui", "0");
    setSetting("hide_adjust_buttons", "0");
    // The tests compare the full message list, so a message left from an earlier test would fail
    // them.
    m_site->site.messenger().clear();
}

void tst_cmdmenu2::cleanup()
{
    // Deleting null is harmless, so this also works after a test that stopped before its form was
    // built.
    delete m_form;
    m_form = nullptr;
    m_site->exec("DELETE FROM ckind");
}

// Fills the table before the form is built, so the view finds the rows there. Returns false when
// an insert, the showing of the form or the opening of the view fails, so callers wrap it in
// QVERIFY.
bool tst_cmdmenu2::makeForm(const QStringList &rows)
{
    // Line numbers go up in tens: A, B, C get 10, 20, 30.
    for (int i = 0; i < rows.size(); ++i)
        if (!m_site->exec("INSERT INTO ckind (line_no, ckindno) VALUES (?, ?)", {(i + 1) * 10, rows.at(i)}))
            return false;
    m_form = new TestForm([this](TestForm *f) {
        m_view = f->session->openView("ckind_v");
        m_grid = f->add(new xbrowse, "xbrowse1");
        m_grid->pbrowselect = "ckind_v";
        // This order sets the model's column numbers: line_no is 0 and ckindno is 1, the column
        // the tests type into.
        m_grid->setColumns({{"line_no", "序號"}, {"ckindno", "類別代號"}});
        m_bar = f->add(new cmdmenu2, "cmdmenu1");
        m_bar->ptablename = "ckind_v";
        // Names the field whose blank value makes a save drop the row.
        m_bar->pdelkey = "ckindno";
        m_bar->hideButton(cmdmenu2::seabtn);
        m_bar->hideButton(cmdmenu2::prnbtn);
    });
    m_form->setWindowTitle("客戶類別建立系統");
    // m_view is tested last because the setup function above is what fills it.
    return m_form->showUp() && m_view;
}

// Types text into a cell of the grid as the clerk does (blank text clears the cell).
void tst_cmdmenu2::typeInto(int row, int column, const QString &text)
{
    QTableView *g = m_grid->Grid1();
    // The editor is looked up below as the focus widget, so the grid must hold the focus first.
    g->setFocus();
    g->setCurrentIndex(g->model()->index(row, column));
    QTest::keyClick(g, Qt::Key_Space);   // typing opens the editor
    QWidget *editor = QApplication::focusWidget();
    // A failed check here leaves only this helper: the test is marked failed, but the calling
    // function goes on.
    QVERIFY(editor && g->isAncestorOf(editor));
    auto *e = qobject_cast<QLineEdit *>(editor);
    QVERIFY(e);
    // Clears both the old value and any blank typed by the key that opened the editor.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    // Waits until the focus has left the editor, either for the grid itself or for a widget
    // outside it, so the next step does not meet an open editor.
    QTRY_VERIFY(!g->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == g);
}

QStringList tst_cmdmenu2::stored()
{
    // Reads the table, not the view, and sorts by key, so unsaved edits do not show and grid order
    // is not checked.
    return m_site->column("SELECT ckindno FROM ckind ORDER BY ckindno");
}

void tst_cmdmenu2::saveDropsBlankKeys()
{
    QVERIFY(makeForm({"A", "B", "C"}));
    auto &m = m_site->site.messenger();
    // Save stays off until edit is pressed.
    QVERIFY(!m_bar->button(cmdmenu2::savebtn)->isEnabled());
    QTest::mouseClick(m_bar->button(cmdmenu2::editbtn), Qt::LeftButton);
    // Mode 3 is editing and mode 2, checked after the save, is idle.
    QCOMPARE(m_form->pcondflag(), 3);
    QVERIFY(m_bar->button(cmdmenu2::savebtn)->isEnabled());
    QVERIFY(!m_bar->button(cmdmenu2::closebtn)->isEnabled());

    typeInto(1, 1, "");                                   // B's key cleared
    // The current row decides where the new row goes. With A at 0 current, the blank row lands at
    // 1, the cleared B moves to 2 and C to 3, which is why row 3 is picked next.
    m_grid->Grid1()->setCurrentIndex(m_grid->Grid1()->model()->index(0, 1));
    QTest::mouseClick(m_grid->Scmdbtn1(), Qt::LeftButton);  // a blank row after A
    m_grid->Grid1()->setCurrentIndex(m_grid->Grid1()->model()->index(3, 1));
    QTest::keyClick(m_grid->Grid1(), Qt::Key_Down);         // a new row past the last one
    typeInto(4, 1, "D");
    // A, the inserted blank, the cleared B, C and D.
    QCOMPARE(m_view->rowCount(), 5);

    QTest::mouseClick(m_bar->button(cmdmenu2::savebtn), Qt::LeftButton);
    QCOMPARE(m.texts(), QStringList{"S存檔完畢!"});
    // Two of the five rows have a blank key, so three are left: the untouched blank row is dropped
    // just like the cleared B.
    QCOMPARE(stored(), (QStringList{"A", "C", "D"}));
    QCOMPARE(m_form->pcondflag(), 2);
    QCOMPARE(m_view->rowCount(), 3);                      // read again from the table
    QVERIFY(!m_bar->button(cmdmenu2::savebtn)->isEnabled());
    QVERIFY(m_bar->button(cmdmenu2::editbtn)->isEnabled());
}

void tst_cmdmenu2::failedSaveKeepsTheList()
{
    QVERIFY(makeForm({"A", "B"}));
    QTest::mouseClick(m_bar->button(cmdmenu2::editbtn), Qt::LeftButton);
    typeInto(1, 1, "X");
    // Another station deletes the row meanwhile: the forced write finds nothing and fails.
    QVERIFY(m_site->exec("DELETE FROM ckind WHERE ckindno = 'B'"));
    QTest::mouseClick(m_bar->button(cmdmenu2::savebtn), Qt::LeftButton);

    QCOMPARE(m_site->site.messenger().texts(), QStringList{"W存檔不成功!請重存!"});
    // X did not reach the table, and B is gone through the outside delete.
    QCOMPARE(stored(), QStringList{"A"});
    QCOMPARE(m_form->pcondflag(), 3);                     // still editing, the input kept
    QCOMPARE(m_grid->Grid1()->model()->index(1, 1).data().toString(), QString("X"));
    QVERIFY(m_bar->button(cmdmenu2::savebtn)->isEnabled());
}

void tst_cmdmenu2::undoAndF3()
{
    QVERIFY(makeForm({"A", "B"}));
    QTest::mouseClick(m_bar->button(cmdmenu2::editbtn), Qt::LeftButton);
    typeInto(0, 1, "Z");
    QTest::mouseClick(m_bar->button(cmdmenu2::abortbtn), Qt::LeftButton);
    QCOMPARE(m_form->pcondflag(), 2);
    // Undo brings back the A that Z had replaced, and does so without a message.
    QCOMPARE(m_grid->Grid1()->model()->index(0, 1).data().toString(), QString("A"));
    QVERIFY(m_site->site.messenger().texts().isEmpty());

    // F3 in the grid presses save while editing, and does nothing while idle.
    QTest::keyClick(m_grid->Grid1(), Qt::Key_F3);
    // A save would have left a message, so the empty list shows that F3 did nothing.
    QVERIFY(m_site->site.messenger().texts().isEmpty());
    QTest::mouseClick(m_bar->button(cmdmenu2::editbtn), Qt::LeftButton);
    typeInto(1, 1, "");
    QTest::keyClick(m_grid->Grid1(), Qt::Key_F3);
    QCOMPARE(m_site->site.messenger().texts(), QStringList{"S存檔完畢!"});
    // F3 takes the same path as the button: B's cleared key drops its row.
    QCOMPARE(stored(), QStringList{"A"});
}

void tst_cmdmenu2::rightsAndCaptions_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("editShown");
    QTest::addColumn<QString>("saveCaption");
    // The first two rows share a rights string with 0 in fourth place and differ only in login, so
    // the edit button is hidden in the first and shown in the second.
    QTest::newRow("no edit right") << "1" << "1110111111" << false << false << "存檔&S";
    QTest::newRow("rights unused without login") << "0" << "1110111111" << false << true << "存檔&S";
    QTest::newRow("english") << "0" << "1111111111" << true << true << "Save&S";
}

void tst_cmdmenu2::rightsAndCaptions()
{
    QFETCH(QString, login);
    QFETCH(QString, rights);
    QFETCH(bool, english);
    QFETCH(bool, editShown);
    QFETCH(QString, saveCaption);
    // Both settings are in place before the form is built.
    setSetting("login_required", login);
    setSetting("english_ui", english ? "!" : "0");
    QVERIFY(makeForm({"A"}));
    m_form->puserright = rights;
    // The rights are set on a form that is already showing, so they are applied and the bar
    // brought in line before the buttons are checked.
    m_form->applyRights();
    m_bar->sync();
    QCOMPARE(m_bar->button(cmdmenu2::editbtn)->isVisible(), editShown);
    QCOMPARE(m_bar->button(cmdmenu2::savebtn)->text(), saveCaption);
    QVERIFY(!m_bar->button(cmdmenu2::seabtn)->isVisible());   // hidden by the form's design
}

QTEST_MAIN(tst_cmdmenu2)
#include "tst_cmdmenu2.moc"
