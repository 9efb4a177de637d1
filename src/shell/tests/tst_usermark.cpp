// The users window and the function list: a user added with one ticked row per function, the
// "可用" rule, the list check of Edit after a function was renamed or moved, the save's password
// and id checks, and the next login's rights.

#include "common/appcontext.h"
#include "common/rights.h"
#include "framework/formfactory.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/big5.h"
#include "schema/schema.h"
#include "shell/getpass.h"
#include "shell/menuitems.h"
#include "shell/mmenu.h"
#include "shell/password.h"
#include "shell/shellforms.h"
#include "shell/usermark.h"
#include "shell/pusermark.h"
#include "common/xreport2.h"
#include "framework/prtseter.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"

#include <QPrinter>
#include <QProcess>
#include "testsupport/storesite.h"
#include "testsupport/pdftext.h"

#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

namespace {

// Overwrites as much of the string as the value is wide in Big5, so the flags after the position
// stay where they are. A one-character value replaces exactly one place.
void mark(QString &s, int pos, const QString &v)
{
    s = text::big5Replace(s, pos, text::big5Width(v), v);
}

// Arguments of the last RecordingWindow opened. Nothing resets them between tests, so read them
// straight after the print that fills them.
QVariantList g_printed;

// Takes the place of the print window: it keeps the arguments it was opened with and then releases
// itself. The release is queued with a zero timer, so it runs from the event loop after onInit has
// returned, not in the middle of opening.
class RecordingWindow : public stdforms
{
public:
    explicit RecordingWindow(const QString &name) : stdforms(name) {}
    bool isModalWindow() const override { return true; }
protected:
    void onInit(const QVariantList &args) override
    {
        g_printed = args;
        QTimer::singleShot(0, this, [this] { release(); });
    }
};

// Reads ok0 to ok9 in order, so index 0 is the "可用" tick and rightsText turns the result into the
// ten-digit text the tests compare.
QList<bool> ticksOf(db::BufferedView *v, int row)
{
    QList<bool> t;
    for (int i = 0; i < 10; ++i)
        t.append(v->value(row, QStringLiteral("ok%1").arg(i)).toBool());
    return t;
}

// Gives the first row with exactly this funno, or -1. Tests that hand the result straight to
// setValue need a funno that is in the current list.
int rowOf(db::BufferedView *v, const QString &funno)
{
    for (int r = 0; r < v->rowCount(); ++r)
        if (v->value(r, QStringLiteral("funno")).toString() == funno)
            return r;
    return -1;
}

} // namespace

// Every test starts from its own store, a freshly loaded function list and an open users window,
// all built by init and taken down by cleanup. Tests drive the window through its command bar and
// then check the messages, the grid's view and the stored rows.
class TestUsermark : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::StoreSite> m_site;
    // Owned by the fixture: cleanup deletes it, so a test may release the window but must not
    // delete it.
    usermark *m_form = nullptr;

    // Belongs to the current site, so it is valid only between init and cleanup. An answer has to
    // be queued before the command that asks the question.
    test::ScriptedMessenger &messages() { return m_site->messenger(); }

    // The factory hands back the base type; the cast holds because the name is registered for
    // usermark. The arguments 7 and 3 are the window's own menu pad and bar, the cell that
    // nextLoginAppliesTheRights looks up.
    void openWindow()
    {
        m_form = static_cast<usermark *>(FormFactory::instance().create(QStringLiteral("usermark")));
        QVERIFY(m_form);
        m_form->open({7, 3}, QStringLiteral("usermark"));
        m_form->show();
        QVERIFY(m_form->lineView(1));
    }

    // Adds a user through the window; `change` edits the rights rows before the save.
    void addUser(const QString &id, const QString &password,
                 const std::function<void(db::BufferedView *)> &change = {})
    {
        // Add fills the rights rows from the function list before it returns, which is why the
        // change callback can already find its rows by funno.
        m_form->commands()->add();
        m_form->master()->setValue(QStringLiteral("logno"), id);
        m_form->master()->setValue(QStringLiteral("logname"), QStringLiteral("使用者") + id);
        m_form->passwordInput()->setText(password);
        if (change)
            change(m_form->lineView(1));
        // Queued first because the question comes up inside save. With No the window goes back to
        // rest instead of starting another new user.
        messages().answer(BoxNo);   // "Y存檔完畢!是否繼續"
        m_form->commands()->save();
        // In these tests pcondflag is 1 while adding, 2 at rest and 3 while editing, so 2 here
        // means that the save went through.
        QCOMPARE(m_form->pcondflag(), 2);
    }

private Q_SLOTS:
    void initTestCase()
    {
        schema::registerAll();
        registerShellForms();
        // Registered after the shell's own forms so that the print command opens the recorder.
        // userReportHoldsNoPassword therefore constructs the real pusermark itself instead of
        // asking the factory.
        FormFactory::instance().registerForm(QStringLiteral("pusermark"),
                                             [] { return new RecordingWindow(QStringLiteral("pusermark")); });
    }

    // The order matters: the store must exist before the list can be loaded, and the list must be
    // there before the window adds or edits a user, since both read it.
    void init()
    {
        m_site = std::make_unique<test::StoreSite>();
        QVERIFY(m_site->ok);
        QString error;
        QVERIFY2(renewMenuItems(m_site->db(), &error), qPrintable(error));
        openWindow();
    }

    // Takes things down in reverse: the window goes while its store is still open, and the site
    // goes last. The rights in _xUr belong to the whole application, so a login made in one test
    // would otherwise still apply in the next.
    void cleanup()
    {
        if (m_form)
            m_form->release();
        delete m_form;
        // Keeps the next cleanup from touching a deleted window if init stops before openWindow
        // has set a new one.
        m_form = nullptr;
        app()._xUr.clear();
        m_site.reset();
    }

    // The function list names every cell of the menu bar once, and nothing else can change it.
    void functionListIsTheMenusCells()
    {
        // Builds each cell's code from pad and bar as two digits each, so pad 1, bar 5 becomes
        // "01-05". Items without a positive pad are left out.
        QSet<QString> cells;
        for (int pad = 1; pad <= 7; ++pad)
            for (const MenuBarItem &i : menuPad(pad))
                if (i.pad > 0)
                    cells.insert(QStringLiteral("%1-%2").arg(i.pad, 2, 10, QLatin1Char('0')).arg(i.bar, 2, 10, QLatin1Char('0')));
        const QList<MenuItemRow> rows = readMenuItems(m_site->db());
        // The size of the shipped list. Several tests below repeat 85 for the rows of a new user,
        // so adding or dropping a menu function means changing them all.
        QCOMPARE(rows.size(), 85);
        QSet<QString> listed;
        for (const MenuItemRow &r : rows) {
            // Comparing the sets further down could not show a code listed twice, so duplicates
            // are caught here, with the code as the failure text.
            QVERIFY2(!listed.contains(r.funno), qPrintable(r.funno));
            listed.insert(r.funno);
            // The code has to agree with the row's own column and row numbers: 7 and 3 must be
            // listed as "07-03".
            QCOMPARE(r.funno, QStringLiteral("%1-%2").arg(r.menucol, 2, 10, QLatin1Char('0')).arg(r.menurow, 2, 10, QLatin1Char('0')));
            QVERIFY(!r.funname.isEmpty());
        }
        // Set equality works both ways: a menu cell missing from the list fails, and so does a
        // listed code without a cell.
        QCOMPARE(listed, cells);
        QSqlQuery q(m_site->db());
        // Plain SQL must be refused for all three kinds of write. The count that follows confirms
        // that no row went or came.
        QVERIFY(!q.exec(QStringLiteral("DELETE FROM menuitem")));
        QVERIFY(!q.exec(QStringLiteral("UPDATE menuitem SET funname = 'x'")));
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO menuitem (funno) VALUES ('09-09')")));
        QCOMPARE(m_site->count(QStringLiteral("menuitem")), 85);
        // A renewal (every structure update runs one) loads the shipped list again.
        QString error;
        // Renewing with a single made-up row shows that the list is replaced and not merged: the
        // count falls from 85 to 1 and returns to 85 with the shipped list.
        QVERIFY2(renewMenuItems(m_site->db(), QList<MenuItemRow>{{QStringLiteral("01-01"), 1, 1, QStringLiteral("x"), QString()}}, &error),
                 qPrintable(error));
        QCOMPARE(m_site->count(QStringLiteral("menuitem")), 1);
        QVERIFY2(renewMenuItems(m_site->db(), &error), qPrintable(error));
        QCOMPARE(m_site->count(QStringLiteral("menuitem")), 85);
    }

    // Each text holds ok0 to ok9 from left to right, and "usable" is the new value of the first
    // one. In the third row ok5 (列印) is already set, so setting "可用" changes the first digit
    // alone.
    void usableRule_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("after");
        QTest::newRow("cleared clears all") << "1111111111" << false << "0000000000";
        QTest::newRow("set on an empty row sets all") << "0000000000" << true << "1111111111";
        QTest::newRow("set while print is set") << "0000010000" << true << "1000010000";
        QTest::newRow("cleared with some set") << "1010000001" << false << "0000000000";
    }
    void usableRule()
    {
        QFETCH(QString, before);
        QFETCH(bool, usable);
        QFETCH(QString, after);
        QList<bool> ticks;
        for (QChar c : before)
            ticks.append(c == QLatin1Char('1'));
        // Checks the bare rule first, so a failure here lies in usableTicked and not in the grid's
        // handling of changes.
        QCOMPARE(rightsText(usableTicked(ticks, usable)), after);
        // The same through the grid's view while editing.
        addUser(QStringLiteral("U1"), QStringLiteral("pw"));
        // The window applies the rule only while adding or editing, so the same change made at
        // rest would leave the other ticks alone.
        m_form->commands()->edit();
        QCOMPARE(m_form->pcondflag(), 3);
        db::BufferedView *v = m_form->lineView(1);
        // Puts ok0 on the opposite value first, so that setting it below is a real change. This
        // step already sets off the rule, so the other nine ticks are written after it; they do
        // not set it off themselves.
        v->setValue(0, QStringLiteral("ok0"), !usable);
        for (int i = 1; i < 10; ++i)
            v->setValue(0, QStringLiteral("ok%1").arg(i), ticks.at(i));
        v->setValue(0, QStringLiteral("ok0"), usable);
        QCOMPARE(rightsText(ticksOf(v, 0)), after);
    }

    // The grid shows the ticks as tick boxes that change only while adding or editing; the
    // other columns cannot be changed.
    void gridTicks()
    {
        addUser(QStringLiteral("U1"), QStringLiteral("pw"));
        QAbstractItemModel *m = m_form->rightsGrid()->Grid1()->model();
        // Columns 0 and 1 are the code and the name, 2 to 11 the ten ticks and 12 the remark.
        // Column 2 is therefore "可用".
        const QModelIndex usable = m->index(0, 2);
        QCOMPARE(m->data(usable, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!m->setData(usable, Qt::Unchecked, Qt::CheckStateRole));   // idle
        m_form->commands()->edit();
        QVERIFY(m->flags(usable) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(m->flags(m->index(0, 12)) & Qt::ItemIsEditable));
        // Goes through the model as a click on the box would. Clearing "可用" must also clear the
        // other nine, so the whole row reads as zeros.
        QVERIFY(m->setData(usable, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(rightsText(ticksOf(m_form->lineView(1), 0)), QStringLiteral("0000000000"));
        // The rows are fixed to the function list, so the insert button is hidden and a direct
        // call to insert a line is refused as well.
        QVERIFY(m_form->rightsGrid()->Scmdbtn1()->isHidden());
        QVERIFY(!m_form->rightsGrid()->insertLine());
        m_form->commands()->undo();
    }

    void addedUserGetsEveryFunctionTicked()
    {
        m_form->commands()->add();
        db::BufferedView *v = m_form->lineView(1);
        QCOMPARE(v->rowCount(), 85);
        for (int r = 0; r < v->rowCount(); ++r)
            QCOMPARE(rightsText(ticksOf(v, r)), QStringLiteral("1111111111"));
        // Filling appends 85 rows; the window must then go back to the first one.
        QCOMPARE(v->currentRow(), 0);
        QVERIFY(messages().texts().contains(QStringLiteral("C功能表整理中,請稍待!")));
        m_form->master()->setValue(QStringLiteral("logno"), QStringLiteral("U1"));
        // The blanks around the word are deliberate: the save trims them, so the stored hash has
        // to verify against "secret".
        m_form->passwordInput()->setText(QStringLiteral("  secret "));
        messages().answer(BoxNo);
        m_form->commands()->save();
        QCOMPARE(m_form->pcondflag(), 2);
        QCOMPARE(m_site->count(QStringLiteral("useritem")), 85);
        // DISTINCT folds the 85 rows into their different values, so a single result proves that
        // every row has the same rights text. The next check does the same for the id.
        QCOMPARE(m_site->column(QStringLiteral("SELECT DISTINCT usright FROM useritem")), QStringList{QStringLiteral("1111111111")});
        QCOMPARE(m_site->column(QStringLiteral("SELECT DISTINCT logno FROM useritem")), QStringList{QStringLiteral("U1")});
        const QString stored = m_site->column(QStringLiteral("SELECT logid FROM usermark")).value(0);
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(QStringLiteral("secret"), stored));
        QVERIFY(m_form->passwordInput()->text().isEmpty());
        const QStringList order = {QStringLiteral("C密碼設定檢核中,請稍待!"), QStringLiteral("C檢核完成,存檔中!")};
        // Joined with a separator, the two messages match only if the second directly follows the
        // first, so order and adjacency are checked at once.
        QVERIFY(messages().texts().join(QLatin1Char('|')).contains(order.join(QLatin1Char('|'))));
        // Editing without a password keeps the stored one.
        m_form->commands()->edit();
        messages().answer(BoxNo);
        m_form->commands()->save();
        QCOMPARE(m_site->column(QStringLiteral("SELECT logid FROM usermark")).value(0), stored);
        // Print opens the user report window with the id and this window's views.
        m_form->commands()->print();
        // The recorder kept what print passed on: the id first, then this window's session as a
        // QObject pointer.
        QCOMPARE(g_printed.value(0).toString(), QStringLiteral("U1"));
        QCOMPARE(qobject_cast<db::DataSession *>(g_printed.value(1).value<QObject *>()), m_form->session());
    }

    // A new user saved with no password typed gets the hash of the empty password: the login
    // takes the empty password and refuses any other.
    void newUserWithoutPassword()
    {
        addUser(QStringLiteral("U0"), QString());
        const QString stored = m_site->column(QStringLiteral("SELECT logid FROM usermark")).value(0);
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(QString(), stored));
        QVERIFY(!verifyPassword(QStringLiteral("x"), stored));
        AppContext &c = app();
        mark(c._xsysmark, 40, QStringLiteral("1"));
        mark(c._xsysmark, 254, QStringLiteral("1"));
        // The wrong password comes first and must be refused; the empty one must then log in. Each
        // try uses a login window of its own.
        for (const QString &typed : {QStringLiteral("x"), QString()}) {
            // The pointer owns the login window while the checks run, so a check that fails and
            // returns early still frees it.
            std::unique_ptr<stdforms> form(FormFactory::instance().create(QStringLiteral("getpass")));
            auto *login = static_cast<vm::getpass *>(form.get());
            login->open({}, QStringLiteral("getpass"));
            login->userInput()->setText(QStringLiteral("U0"));
            login->passwordInput()->setText(typed);
            QCOMPARE(login->login(), typed.isEmpty());
            if (!typed.isEmpty()) {
                QCOMPARE(messages().texts().last(), QStringLiteral("W密碼不符;請重新輸入"));
                // A refused login leaves its window open, so the test has to close it.
                login->release();
            }
            // This is the smart pointer giving up ownership, not the window's own release; without
            // it the window would be deleted twice.
            form.release(); // the window deletes itself once closed
        }
    }

    // Another station saved the same id after it was typed: the save looks again inside its
    // transaction.
    void idTakenMeanwhileIsRefused()
    {
        m_form->commands()->add();
        m_form->master()->setValue(QStringLiteral("logno"), QStringLiteral("U1"));
        m_form->passwordInput()->setText(QStringLiteral("pw"));
        // Uses a second connection, and only after the id was typed, so the check made when the id
        // is entered cannot see the row.
        QSqlQuery q(m_site->otherStation());
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO usermark (logno, logname, logid, deptno, logname2, logname3, logname4, "
                                       "logname5, rem, address, tel, flono, costmark, umark1, umark2, umark3, telidno) "
                                       "VALUES ('U1', 'other', '', '', '', '', '', '', '', '', '', '', 0, 0, 0, 0, '')")),
                 qPrintable(q.lastError().text()));
        m_form->commands()->save();
        QCOMPARE(messages().texts().last(), QStringLiteral("S此編號已存在檔內"));
        // The refused save stays in adding mode, and the 85 rights rows are still in the grid, so
        // the user can type another id and save again. The single usermark row is the other
        // station's.
        QCOMPARE(m_form->pcondflag(), 1);
        QCOMPARE(m_site->count(QStringLiteral("usermark")), 1);
        QCOMPARE(m_site->count(QStringLiteral("useritem")), 0);
        QCOMPARE(m_form->lineView(1)->rowCount(), 85);
    }

    // A function renamed and another moved to a new cell: ticks follow the name.
    void editRebuildsAfterTheListChanged()
    {
        // Clears one tick in each of two functions, a different one each time, so that after the
        // rebuild it shows which rights were carried over and which were not.
        addUser(QStringLiteral("U1"), QStringLiteral("pw"), [](db::BufferedView *v) {
            v->setValue(rowOf(v, QStringLiteral("01-05")), QStringLiteral("ok3"), false);
            v->setValue(rowOf(v, QStringLiteral("02-04")), QStringLiteral("ok4"), false);
        });
        // Code and rights text are joined into one value per row, so one list comparison after the
        // undo covers both.
        const QStringList before = m_site->column(QStringLiteral("SELECT funno || usright FROM useritem ORDER BY funno"));
        // Unchanged list.
        m_form->commands()->edit();
        QCOMPARE(messages().texts().last(), QStringLiteral("C檢核項目完成"));
        m_form->commands()->undo();

        QList<MenuItemRow> list = shippedMenuItems();
        // The two entries change in different ways: 02-04 keeps its cell under a new name, while
        // 01-05 keeps its name and moves to row 15.
        for (MenuItemRow &r : list) {
            if (r.funno == QLatin1String("02-04"))
                r.funname = QStringLiteral("訂房資料管理");
            if (r.funno == QLatin1String("01-05"))
                r.funno = QStringLiteral("01-15"), r.menurow = 15;
        }
        QVERIFY(renewMenuItems(m_site->db(), list));
        m_form->commands()->edit();
        QCOMPARE(messages().texts().last(), QStringLiteral("S檢核項目有更新,請再定義權限"));
        QVERIFY(messages().texts().contains(QStringLiteral("C項目檢核中,請稍待!")));
        db::BufferedView *v = m_form->lineView(1);
        QCOMPARE(v->rowCount(), 85);
        QCOMPARE(v->currentRow(), 0);
        QCOMPARE(rowOf(v, QStringLiteral("01-05")), -1);
        // The cleared ok3 came along to the new cell because the name stayed the same. The renamed
        // 02-04 matches no stored name, so it starts with all ten ticks and its cleared ok4 is
        // gone.
        QCOMPARE(rightsText(ticksOf(v, rowOf(v, QStringLiteral("01-15")))), QStringLiteral("1110111111"));
        QCOMPARE(rightsText(ticksOf(v, rowOf(v, QStringLiteral("02-04")))), QStringLiteral("1111111111"));
        // Undo leaves the stored rows as they were.
        m_form->commands()->undo();
        QCOMPARE(m_site->column(QStringLiteral("SELECT funno || usright FROM useritem ORDER BY funno")), before);
        // Saved, the rebuilt rows replace the old ones.
        m_form->commands()->edit();
        messages().answer(BoxNo);
        m_form->commands()->save();
        // Still 85 and not 170: the save removes the old rows as well as writing the rebuilt ones.
        QCOMPARE(m_site->count(QStringLiteral("useritem")), 85);
        QCOMPARE(m_site->column(QStringLiteral("SELECT usright FROM useritem WHERE funno = '01-15'")),
                 QStringList{QStringLiteral("1110111111")});

        // A function only removed from the list is no change; its row stays.
        list.removeIf([](const MenuItemRow &r) { return r.funno == QLatin1String("03-05"); });
        QVERIFY(renewMenuItems(m_site->db(), list));
        m_form->commands()->edit();
        QCOMPARE(messages().texts().last(), QStringLiteral("C檢核項目完成"));
        QVERIFY(rowOf(m_form->lineView(1), QStringLiteral("03-05")) >= 0);
        m_form->commands()->undo();
    }

    // After the list changed, rights that cannot be read are said so in the system's words and
    // the lines stay as they were: nothing is ticked again as if the user had no rights.
    void rightsThatCannotBeReadAreSaid()
    {
        addUser(QStringLiteral("U1"), QStringLiteral("pw"), [](db::BufferedView *v) {
            v->setValue(rowOf(v, QStringLiteral("01-05")), QStringLiteral("ok3"), false);
        });
        // The new name is only there to make the list check find a difference; without one it
        // would finish before reading the stored rights.
        QList<MenuItemRow> list = shippedMenuItems();
        for (MenuItemRow &r : list)
            if (r.funno == QLatin1String("02-04"))
                r.funname = QStringLiteral("訂房資料管理");
        QVERIFY(renewMenuItems(m_site->db(), list));
        // With the table under another name the read of the stored rights fails, while the
        // function list can still be read.
        QVERIFY(m_site->exec(QStringLiteral("ALTER TABLE useritem RENAME TO gone")));
        m_form->commands()->edit();
        const QStringList said = messages().texts();
        QVERIFY2(std::any_of(said.cbegin(), said.cend(), [](const QString &t) {
                     return t.startsWith(QStringLiteral("W無法讀取資料表useritem(")) && t.contains(QStringLiteral("no such table"));
                 }),
                 qPrintable(said.join(QLatin1Char('|'))));
        QVERIFY(!said.contains(QStringLiteral("S檢核項目有更新,請再定義權限")));
        db::BufferedView *v = m_form->lineView(1);
        // The ok3 cleared above is still off, so the lines were not rebuilt with every tick on.
        QCOMPARE(rightsText(ticksOf(v, rowOf(v, QStringLiteral("01-05")))), QStringLiteral("1110111111"));
        QCOMPARE(v->rowCount(), 85);
        m_form->commands()->undo();
        QVERIFY(m_site->exec(QStringLiteral("ALTER TABLE gone RENAME TO useritem")));
    }

    // Delete asks first and takes the user's rights rows with it.
    void deleteTakesTheRights()
    {
        addUser(QStringLiteral("U1"), QStringLiteral("pw"));
        addUser(QStringLiteral("U2"), QStringLiteral("pw"));
        // The window is not relied on to stand on the first user after two adds, so the test moves
        // there. The two checks that follow make sure that master and rights rows both belong to
        // U1 before anything is deleted.
        m_form->navigator()->topClick();
        QCOMPARE(m_form->master()->value(QStringLiteral("logno")).toString(), QStringLiteral("U1"));
        QCOMPARE(m_form->lineView(1)->value(0, QStringLiteral("logno")).toString(), QStringLiteral("U1"));
        // Answering No must leave both users in place; only the second round, answered Yes,
        // deletes.
        m_site->messenger().answer(BoxNo);
        m_form->commands()->del();
        QCOMPARE(m_site->count(QStringLiteral("usermark")), 2);
        m_site->messenger().answer(BoxYes);
        m_form->commands()->del();
        QCOMPARE(m_site->column(QStringLiteral("SELECT logno FROM usermark")), QStringList{QStringLiteral("U2")});
        QCOMPARE(m_site->column(QStringLiteral("SELECT DISTINCT logno FROM useritem")), QStringList{QStringLiteral("U2")});
    }

    // A close asked for from outside is the window's own close step (its close button), and
    // does nothing while that button is off.
    void closeFromOutsideIsTheCloseButton()
    {
        // A second window, apart from the fixture's own. The guarded pointer turns null if the
        // window deletes itself, so the later checks never touch freed memory.
        QPointer<stdforms> w = FormFactory::instance().open(QStringLiteral("usermark"), {7, 3}).form;
        QVERIFY(w);
        auto *u = static_cast<usermark *>(w.data());
        u->commands()->add();
        QVERIFY(!u->close());
        // Gives a close that was only queued the time to happen, so that the check does not pass
        // too early.
        QTest::qWait(20);
        QVERIFY(w && !w->isReleased());
        u->commands()->undo();
        // close() gives false here too, although the window does go: the close request itself is
        // turned down and the window's own step releases it a little later. That is why the last
        // check waits.
        QVERIFY(!u->close());
        QTRY_VERIFY(!w || w->isReleased());
    }

    // Saved rights are the next login's: a cleared "可用" disables the bar.
    void nextLoginAppliesTheRights()
    {
        // Clears only "可用" of 07-03, the users window's own cell. The rule then clears the other
        // nine, so the login has to load ten zeros for it, while 07-04 keeps all ten ticks.
        addUser(QStringLiteral("U1"), QStringLiteral("pw"), [](db::BufferedView *v) {
            v->setValue(rowOf(v, QStringLiteral("07-03")), QStringLiteral("ok0"), false);
        });
        AppContext &c = app();
        mark(c._xsysmark, 40, QStringLiteral("1"));
        mark(c._xsysmark, 254, QStringLiteral("1"));
        std::unique_ptr<stdforms> form(FormFactory::instance().create(QStringLiteral("getpass")));
        auto *login = static_cast<vm::getpass *>(form.get());
        login->open({}, QStringLiteral("getpass"));
        login->userInput()->setText(QStringLiteral("U1"));
        login->passwordInput()->setText(QStringLiteral("pw"));
        QVERIFY(login->login());
        form.release();
        QCOMPARE(c._xUr.cell(7, 3).value_or(QString()), QStringLiteral("0000000000"));
        QCOMPARE(c._xUr.cell(7, 4).value_or(QString()), QStringLiteral("1111111111"));
        MenuBarItem users;
        for (const MenuBarItem &i : menuPad(7))
            if (i.bar == 3)
                users = i;
        // Closes the window that init opened before the bar is asked, so that an open users window
        // plays no part in the answer.
        m_form->release();
        QTRY_VERIFY(!isnullobj(QStringLiteral("usermark.form1.name")));
        QVERIFY(!menuBarEnabled(users));
        // The counter-check: with no rights loaded the same bar is enabled, so it was the zeros
        // that disabled it.
        c._xUr.clear();
        QVERIFY(menuBarEnabled(users));
    }

    // The user report prints the user's fields and rights rows, never the password.
    void userReportHoldsNoPassword()
    {
        const QString hash = hashPassword(QStringLiteral("secret-pw"));
        // The rows go straight into the store, so the test knows the exact hash to look for in the
        // output.
        QVERIFY(m_site->add(QStringLiteral("usermark"), {{QStringLiteral("logno"), QStringLiteral("U7")},
                                                         {QStringLiteral("logname"), QStringLiteral("林小華")},
                                                         {QStringLiteral("logid"), hash}}) > 0);
        QVERIFY(m_site->add(QStringLiteral("useritem"), {{QStringLiteral("logno"), QStringLiteral("U7")},
                                                         {QStringLiteral("funno"), QStringLiteral("01-05")},
                                                         {QStringLiteral("funname"), QStringLiteral("客戶資料建立")},
                                                         {QStringLiteral("ok0"), true}}) > 0);
        QVERIFY(report::installDefaultLayouts(reportFolder()) >= 0);
        const QString pdf = QDir(m_site->site.path()).filePath(QStringLiteral("users.pdf"));
        // A reference to the printer that the report code shares. The file name set here is taken
        // back after the print, so later printing does not go to this file.
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        auto *w = new pusermark;
        w->open({QStringLiteral("U7")}, QStringLiteral("pusermark"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("使用者密碼列印視窗"));
        QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
        printer.setOutputFileName(QString());
        w->release();
        delete w;
        const QString text = test::pdfText(pdf);
        // Also shows that the text of the PDF can be read at all; on empty text the two checks for
        // missing words below would pass without proving anything.
        QVERIFY2(text.contains(QStringLiteral("林小華")) && text.contains(QStringLiteral("客戶資料建立")), qPrintable(text));
        // Looks for the first 12 characters only, so a hash that was cut off or wrapped on the
        // page would still be found.
        QVERIFY(!text.contains(hash.left(12)));
        QVERIFY(!text.contains(QStringLiteral("secret-pw")));
    }
};

QTEST_MAIN(TestUsermark)
#include "tst_usermark.moc"
