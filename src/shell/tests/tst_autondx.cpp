// The maintenance window: opened from the menu bar and by the start-up at a version change, its
// captions, and both of its operations over all 54 tables of a temporary site's store.

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/rights.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/gendbc.h"
#include "framework/getkey.h"
#include "platform/db/store.h"
#include "schema/maintenancelist.h"
#include "schema/schema.h"
#include "shell/application.h"
#include "shell/autondx.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/tempsite.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

namespace {

// Runs action on the maintenance window once it is up (it is modal).
void whenUp(const std::function<void(autondx *)> &action)
{
    // The timer only queues the work, so whenUp has to be called before the statement that opens
    // the window. That statement blocks in the window's own event loop, and it is this loop that
    // fires the timer.
    QTimer::singleShot(0, [action] {
        // Keeps handling events until an autondx is the active modal window, so it does not matter
        // if the timer fires a little early. On a timeout the macro returns from the lambda and
        // action is not run.
        QTRY_VERIFY(qobject_cast<autondx *>(QApplication::activeModalWidget()));
        action(qobject_cast<autondx *>(QApplication::activeModalWidget()));
    });
}

// button is an object name such as Scmdbtn1, not a caption. click() runs directly connected slots
// before it returns, so a caller can read the window's state straight after press().
void press(autondx *w, const QString &text, const QString &button)
{
    w->panel()->Getkey1()->Text1()->setText(text);
    w->panel()->findChild<QPushButton *>(button)->click();
}

// A failed query gives -1 rather than 0, so a missing table cannot pass for an emptied one where a
// test expects 0 rows.
int rows(db::Store &store, const QString &table)
{
    QSqlQuery q(store.connection());
    return q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)) && q.next() ? q.value(0).toInt() : -1;
}

// A site with its store, one row in every table of the list.
struct StoreSite {
    // Declared before the store so that it is destroyed after it: the store goes first, then the
    // folder its file lies in.
    test::TempSite site;
    std::unique_ptr<db::Store> store;

    explicit StoreSite(const std::function<void(AppContext &)> &before = {})
        : site(before)
    {
        store = std::make_unique<db::Store>(db::Store::fileIn(site.filePath(QStringLiteral("data"))));
        QVERIFY(store->open());
        db::Store::setCurrent(store.get());
        // Each row is inserted with no values of its own. One row per table is enough to tell the
        // outcomes apart later: 1 means the operation kept the data, 0 that it emptied the table.
        // The registry lookup is dereferenced, so the schema must be registered before a StoreSite
        // is built.
        for (const QString &t : db::allTables(schema::maintenanceList())) {
            db::StoreError why;
            QVERIFY2(db::insertRow(store->connection(), *db::SchemaRegistry::instance().table(t), {}, &why) > 0, qPrintable(why.text));
        }
    }
    // The destructor body runs before the members go, so the current store is cleared while the
    // object it points to still exists.
    ~StoreSite() { db::Store::setCurrent(nullptr); }
};

} // namespace

class tst_autondx : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests: StoreSite looks its tables up in the schema registry, and
    // showForm finds autondx by its registered name.
    void initTestCase()
    {
        schema::registerAll();
        registerShellForms();
    }

    void opensFromTheMenu()
    {
        StoreSite s;
        MainWindow w;
        FormFactory::instance().setMainArea(w.area());
        mmenu(&w);
        QAction *bar = w.menuBar()->findChild<QAction *>(QStringLiteral("bar7_1"));
        QVERIFY(bar);
        // The comparisons sit in a callback; without this flag the test would pass even if the
        // window never came up and none of them ran.
        bool seen = false;
        whenUp([&](autondx *a) {
            seen = true;
            QCOMPARE(a->windowTitle(), QStringLiteral("系統資料索引管理系統"));
            QCOMPARE(a->pcondflag(), 3);
            QCOMPARE(a->pmenucol, QStringLiteral("07"));
            QCOMPARE(a->panel()->ptablecount, 54);
            // Closes the modal window, which lets trigger() below return.
            a->panel()->Scmdbtn4()->click();
        });
        bar->trigger();
        QVERIFY(seen);
        QVERIFY(FormFactory::instance().has(QStringLiteral("autondx")));
        // The factory was given a widget that belongs to w, so it is cleared before w is destroyed
        // at the end of the test.
        FormFactory::instance().setMainArea(nullptr);
    }

    void captions_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Chinese") << false << QStringList{"注   意", "暫存目錄", "執行維護", "結構更新", "離     開"};
        QTest::newRow("English") << true << QStringList{"NOTE", "Temp path", "Maintain", "Data update", "Quit"};
    }

    void captions()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, texts);
        StoreSite s;
        // The value "!" selects the English captions; "0" leaves the Chinese ones.
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        QStringList got;
        // The captions are only collected while the window is up and are compared after showForm
        // has returned, so a wrong caption cannot leave the modal window open.
        whenUp([&](autondx *a) {
            gendbc *p = a->panel();
            got << p->findChild<QLabel *>(QStringLiteral("Slabel1"))->text() << p->Getkey1()->Label1()->text()
                << p->Scmdbtn1()->text() << p->Scmdbtn3()->text() << p->Scmdbtn4()->text();
            p->Scmdbtn4()->click();
        });
        showForm(QStringLiteral("autondx"));
        QCOMPARE(got, texts);
    }

    // ZAP is the one row with an answer queued, for the question it asks before emptying the
    // tables; NEW ends with 0 rows too but queues none. The column last holds only the start of
    // the final message, and closed says whether the window went away by itself.
    void operations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("rowsLeft");     // in each of the 54 tables
        QTest::addColumn<bool>("closed");
        QTest::newRow("maintain") << "BAK\\" << "Scmdbtn1" << QList<int>{} << "S資料索引完成" << 1 << true;
        QTest::newRow("ZAP empties all 54") << "ZAP" << "Scmdbtn1" << QList<int>{BoxYes} << "S資料索引完成" << 0 << true;
        QTest::newRow("#ctm@CHECK") << "#ctm@CHECK" << "Scmdbtn1" << QList<int>{} << "S資料索引完成" << 1 << true;
        QTest::newRow("@QUIT stays open") << "@quit" << "Scmdbtn1" << QList<int>{} << "S結束資料維護" << 1 << false;
        QTest::newRow("update from bak") << "bak\\" << "Scmdbtn3" << QList<int>{} << "S資料結構更新完成" << 1 << true;
        QTest::newRow("NEW") << "NEW" << "Scmdbtn3" << QList<int>{} << "S資料結構更新完成" << 0 << true;
        QTest::newRow("missing folder stays open") << "old\\" << "Scmdbtn3" << QList<int>{} << "W資料來源目錄不存在:" << 1 << false;
    }

    void operations()
    {
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QList<int>, answers);
        QFETCH(QString, last);
        QFETCH(int, rowsLeft);
        QFETCH(bool, closed);
        StoreSite s;
        // Answers are queued before the window opens, because showForm does not return between the
        // question and the end of the operation.
        for (int a : answers)
            s.site.messenger().answer(a);
        bool stillOpen = false;
        whenUp([&](autondx *a) {
            press(a, text, button);
            // An operation that leaves the window open, such as @quit, needs the extra click on
            // Scmdbtn4, or showForm would not return. The state is noted before that click, since
            // afterwards both cases look alike.
            stillOpen = !a->isReleased();
            if (stillOpen)
                a->panel()->Scmdbtn4()->click();
        });
        showForm(QStringLiteral("autondx"));
        QCOMPARE(stillOpen, !closed);
        // Nothing pending means the queued answer was used: for ZAP, that its question was really
        // put.
        QCOMPARE(s.site.messenger().pending(), 0);
        QVERIFY2(s.site.messenger().texts().last().startsWith(last), qPrintable(s.site.messenger().texts().last()));
        for (const QString &t : db::allTables(schema::maintenanceList()))
            QCOMPARE(rows(*s.store, t), rowsLeft);
    }

    // A changed version asks, opens the window and records the version once it has closed.
    void opensAtAVersionChange()
    {
        // 06.00.0001 differs from the 06.00.0028 named in the message checked below, and this
        // difference is what makes the start offer the update.
        test::TempSite site([](AppContext &c) { c._xoldverno = QStringLiteral("06.00.0001"); });
        {
            // The inner block closes this store before runApplication works on the same file.
            db::Store before(db::Store::fileIn(site.filePath(QStringLiteral("data"))));
            QVERIFY(before.open());
            db::StoreError why;
            QVERIFY(db::insertRow(before.connection(), *db::SchemaRegistry::instance().table(QStringLiteral("ctm")),
                                  {{"ctmno", QStringLiteral("C1")}}, &why) > 0);
        }
        site.messenger().answer(BoxYes);
        bool updated = false;
        whenUp([&](autondx *a) {
            press(a, QStringLiteral("BAK\\"), QStringLiteral("Scmdbtn3"));
            updated = a->isReleased();
        });
        ApplicationHooks hooks;
        // Queued rather than called at once, so that it takes effect inside the running event loop
        // and lets runApplication return to the test.
        hooks.built = [](MainWindow *) { QTimer::singleShot(0, [] { clearEvents(); }); };
        runApplication(hooks);
        QVERIFY(updated);
        const QStringList texts = site.messenger().texts();
        QVERIFY(texts.contains(QStringLiteral("Y請確認已先作備份及所有使用者已離線,是否繼續")));
        QVERIFY(texts.contains(QStringLiteral("S資料結構更新完成")));
        QVERIFY(texts.contains(QStringLiteral("S版本已更新為06.00.0028")));
        QVERIFY(QFileInfo::exists(site.filePath(QStringLiteral("bak/vmerp.db"))));
        // A new store object reads what is on disk after the application has ended: the ctm row
        // added at the start must have survived the update.
        db::Store after(db::Store::fileIn(site.filePath(QStringLiteral("data"))));
        QVERIFY(after.open());
        QCOMPARE(rows(after, QStringLiteral("ctm")), 1);
    }
};

QTEST_MAIN(tst_autondx)
#include "tst_autondx.moc"
