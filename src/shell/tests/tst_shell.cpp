// The shell's start-up windows: the whole run in a site folder, the login, the menu bar's
// disabling rule and the technician console.

#include "common/appcontext.h"
#include "common/init.h"
#include "common/rights.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "schema/schema.h"
#include "shell/application.h"
#include "shell/funor.h"
#include "shell/getpass.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/password.h"
#include "shell/shellforms.h"
#include "shell/siterecovery.h"
#include "shell/vmtool.h"
#include "testsupport/storesite.h"
#include "testsupport/tempsite.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

using namespace vm;

namespace {

void mark(QString &s, int pos, const QString &v)
{
    s = text::big5Replace(s, pos, text::big5Width(v), v);
}

// A stand-in for a window of a later subsystem.
class housetype : public stdforms
{
public:
    housetype() : stdforms(QStringLiteral("housetype")) {}
};

// Clicks a button of the modal window once it is up.
void clickWhenUp(const QString &button)
{
    QTimer::singleShot(0, [button] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *b = QApplication::activeModalWidget()->findChild<QPushButton *>(button);
        QVERIFY(b);
        b->click();
    });
}

QAction *findAction(QMainWindow *w, const QString &name)
{
    return w->menuBar()->findChild<QAction *>(name);
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The login window's caption ends in the station's identity, a user named even where the
    // session names none; its close box gives the login up as 放棄登入 does.
    void loginCaptionAndCloseBox()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        const QByteArray user = qgetenv("USER"), username = qgetenv("USERNAME"), logname = qgetenv("LOGNAME");
        for (const char *name : {"USER", "USERNAME", "LOGNAME"})
            qunsetenv(name);
        QPointer<vm::getpass> w = new vm::getpass;
        w->open();
        for (const auto &[name, value] : {std::pair{"USER", user}, std::pair{"USERNAME", username}, std::pair{"LOGNAME", logname}})
            if (!value.isEmpty())
                qputenv(name, value);
        const QString title = w->windowTitle();
        QVERIFY2(!title.endsWith(QLatin1Char('/')), qPrintable(title));
        QVERIFY2(QDir::home().dirName().isEmpty() || title.endsWith(QLatin1Char('/') + QDir::home().dirName()), qPrintable(title));
        w->show();
        QCloseEvent close;
        QCoreApplication::sendEvent(w.data(), &close);
        QTRY_VERIFY(!w || w->isReleased());
        if (w) {
            QVERIFY(!w->pfuture1.toBool());
            QCOMPARE(w->pkeyvalue, QStringLiteral("NOSHOW"));
        }
        QCoreApplication::processEvents();
        delete w.data();
    }


    void initTestCase()
    {
        schema::registerAll();
        registerShellForms();
    }

    // The whole run on a new site: menu bar and main form; ended through the menu's exit bar.
    void runToMainWindowAndQuit()
    {
        test::TempSite site;
        QVERIFY(QFile::remove(settingsFilePath()));
        Init(0);
        bool built = false;
        ApplicationHooks hooks;
        hooks.built = [&](MainWindow *w) {
            built = true;
            // Ended from the menu once the loop runs (also when a check below fails).
            QTimer::singleShot(0, [w] { findAction(w, QStringLiteral("exitbar"))->trigger(); });
            QCOMPARE(w->windowTitle(), QStringLiteral("訂房管理系統 公司名稱:示範民宿   軟體版本:V06.00.0028"));
            QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!w->close()); // no close box
            QVERIFY(!QApplication::windowIcon().isNull());
            QStringList pads;
            for (QAction *a : w->menuBar()->actions())
                pads << a->text();
            QCOMPARE(pads, menuPadCaptions());
            QVERIFY(w->area()->viewport()->findChild<funor *>());
            QCOMPARE(w->area()->subWindowList().size(), 0);
            QVERIFY(app()._xtop2 > app()._xtop1);
            // Restored, the window lies inside the screen's free area.
            QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w->normalGeometry()));
        };
        QCOMPARE(runApplication(hooks), StartupEnd::Shutdown);
        QVERIFY(built);
        QVERIFY(!app().started);
        QVERIFY(QFile::exists(db::Store::fileIn(site.filePath(QStringLiteral("data")))));
    }

    // The first start of a site builds its store and records it; once the store has gone, a
    // start names it and asks: No ends the run with nothing built, Yes starts with an empty one.
    void storeGoneFromAUsedSite()
    {
        test::TempSite site([](AppContext &c) { c._xoldverno = QStringLiteral("06.00.0028"); });
        ApplicationHooks hooks;
        hooks.built = [](MainWindow *) { QTimer::singleShot(0, [] { clearEvents(); }); };
        QCOMPARE(runApplication(hooks), StartupEnd::Shutdown);
        QVERIFY(site.messenger().texts().isEmpty());
        const QString file = db::Store::fileIn(site.filePath(QStringLiteral("data")));
        QVERIFY(QFile::exists(site.filePath(QLatin1String(kStoreMarker))));
        QVERIFY(QFile::remove(file));

        site.messenger().answer(BoxNo);
        QCOMPARE(runApplication(hooks), StartupEnd::DataUnavailable);
        QCOMPARE(site.messenger().texts().size(), 1);
        QVERIFY(site.messenger().texts().first().contains(QDir::toNativeSeparators(file)));
        QVERIFY(!QFile::exists(file));

        site.messenger().answer(BoxYes);
        QCOMPARE(runApplication(hooks), StartupEnd::Shutdown);
        QCOMPARE(site.messenger().texts().size(), 2);
        QVERIFY(QFile::exists(file));
    }

    // A cancelled login still builds the menu bar and the main form, then shuts down at once.
    void loginCancelled()
    {
        test::TempSite site([](AppContext &c) {
            c._xoldverno = QStringLiteral("06.00.0028");
            mark(c._xsysmark, 40, QStringLiteral("1"));
        });
        bool built = false;
        bool loopRan = false;
        ApplicationHooks hooks;
        hooks.built = [&](MainWindow *) {
            built = true;
            QTimer::singleShot(0, [&] { loopRan = true; clearEvents(); });
        };
        clickWhenUp(QStringLiteral("cancelbtn"));
        QCOMPARE(runApplication(hooks), StartupEnd::Shutdown);
        QVERIFY(built);
        QVERIFY(!loopRan);
        QVERIFY(!app().started);
        QTest::qWait(0); // the timer of a loop that never ran
    }

    void userLogin_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("message");
        QTest::newRow("user with rights") << "AB" << "pw1" << "";
        QTest::newRow("password with blanks") << " AB " << "  pw1 " << "";
        QTest::newRow("shorter id is its own user") << "A" << "pw0" << "";
        QTest::newRow("common first letter only") << "X" << "pw0" << "W無此使用識別碼,請重新輸入";
        QTest::newRow("other letter case") << "ab" << "pw1" << "W無此使用識別碼,請重新輸入";
        QTest::newRow("wrong password") << "AB" << "PW1" << "W密碼不符;請重新輸入";
        QTest::newRow("no rights rows") << "NR" << "pw3" << "W使用等級未建立,請洽系統管理員";
        QTest::newRow("password kept in clear") << "ABC" << "pw2" << "";
        QTest::newRow("clear password, wrong") << "ABC" << "pw" << "W密碼不符;請重新輸入";
    }
    void userLogin()
    {
        QFETCH(QString, id);
        QFETCH(QString, pwd);
        QFETCH(QString, message);
        test::StoreSite site;
        QVERIFY(site.isValid());
        mark(app()._xsysmark, 254, QStringLiteral("1"));
        mark(app()._xsysmark5, 42, QStringLiteral("1"));
        QSqlDatabase conn = site.db();
        const db::TableDef *users = db::SchemaRegistry::instance().table(QStringLiteral("usermark"));
        const db::TableDef *items = db::SchemaRegistry::instance().table(QStringLiteral("useritem"));
        db::StoreError why;
        auto user = [&](const char *logno, const QString &logid, const char *tel) {
            QVERIFY2(db::insertRow(conn, *users, {{"logno", QString::fromLatin1(logno)}, {"logid", logid},
                                                  {"telidno", QString::fromLatin1(tel)}}, &why) > 0,
                     qPrintable(why.text));
        };
        auto right = [&](const char *logno, const char *funno, const char *usright) {
            QVERIFY2(db::insertRow(conn, *items, {{"logno", QString::fromLatin1(logno)},
                                                  {"funno", QString::fromLatin1(funno)},
                                                  {"usright", QString::fromLatin1(usright)}}, &why) > 0,
                     qPrintable(why.text));
        };
        user("AB", hashPassword(QStringLiteral("pw1")), "201");
        user("A", hashPassword(QStringLiteral("pw0")), "");
        user("ABC", QStringLiteral("pw2"), "203");
        user("NR", hashPassword(QStringLiteral("pw3")), "");
        right("AB", "02-01", "1011111111");
        right("AB", "07-03", "0111111111");
        right("AB", "07-03", "1111111101"); // a later row wins
        right("AB", "xx-01", "0000000000"); // names no cell
        right("A", "01-05", "1111111111");
        right("ABC", "03-02", "0111111111");

        vm::getpass w;
        w.open();
        w.show();
        app()._xtelidno = QStringLiteral("999");
        w.userInput()->setText(id);
        w.passwordInput()->setText(pwd);
        // The enter picture does what the enter button does.
        if (pwd.startsWith(QLatin1Char(' ')))
            QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("enterpicture")), Qt::LeftButton);
        else
            w.findChild<QPushButton *>(QStringLiteral("okbtn"))->click();
        if (!message.isEmpty()) {
            QCOMPARE(site.messenger().texts(), QStringList{message});
            // The station keeps its extension until a login succeeds.
            QCOMPARE(app()._xtelidno, QStringLiteral("999"));
            QVERIFY(!w.isReleased());
            QCOMPARE(w.passwordInput()->text(), pwd); // both typed values stay
            QVERIFY(app()._xUr.isEmpty());
        } else {
            QVERIFY2(site.messenger().texts().isEmpty(), qPrintable(site.messenger().texts().join('|')));
            QVERIFY(w.isReleased());
            QCOMPARE(w.pkeyvalue, QString::fromLatin1(kLoginOk));
            QCOMPARE(app()._xnowuser, id.trimmed());
            QVERIFY(app()._xnowpwd.isEmpty());
        }
        if (id == QLatin1String("AB") && message.isEmpty()) {
            QCOMPARE(*app()._xUr.cell(2, 1), QStringLiteral("1011111111"));
            QCOMPARE(*app()._xUr.cell(7, 3), QStringLiteral("1111111101"));
            QVERIFY(!app()._xUr.cell(3, 2));
            QCOMPARE(app()._xtelidno, QStringLiteral("201"));
            setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
            QVERIFY(!isgetright(2, 1));
            QVERIFY(!isgetright(3, 2)); // never loaded: allowed
        }
        if (id == QLatin1String("ABC")) {
            QSqlQuery q(conn);
            QVERIFY(q.exec(QStringLiteral("SELECT logid FROM usermark WHERE logno = 'ABC'")) && q.next());
            const QString stored = q.value(0).toString();
            q.finish();
            // A clear password is replaced by its hash once it matched, and only then.
            QCOMPARE(isPasswordHash(stored), message.isEmpty());
            if (message.isEmpty())
                QVERIFY(verifyPassword(QStringLiteral("pw2"), stored));
        }
        conn = QSqlDatabase();
    }

    void singleLogin()
    {
        test::TempSite site;
        AppContext &c = app();
        mark(c._xsysmark, 254, QStringLiteral("0"));
        mark(c._xsysmark, 335, QStringLiteral("boss      "));
        mark(c._xsysmark, 345, QStringLiteral("secret         "));
        QVERIFY(writeSettings());
        auto attempt = [&](const QString &id, const QString &pwd) {
            vm::getpass w;
            w.open();
            w.userInput()->setText(id);
            w.passwordInput()->setText(pwd);
            return w.login();
        };
        QVERIFY(!attempt(QStringLiteral("boss"), QStringLiteral("Secret")));
        QVERIFY(!attempt(QStringLiteral("bos"), QStringLiteral("secret")));
        QCOMPARE(site.messenger().texts(),
                 (QStringList{"W密碼不符;請重新輸入", "W密碼不符;請重新輸入"}));
        QVERIFY(attempt(QStringLiteral("boss"), QStringLiteral(" secret ")));
        QVERIFY(app()._xUr.isEmpty());
        // Only the hash is kept, in memory and in the settings file.
        QCOMPARE(getmark(345, 15), QString(15, QLatin1Char(' ')));
        QVERIFY(isPasswordHash(setting(QStringLiteral("login_password_hash"))));
        Init(0);
        QVERIFY(Init(1).ok);
        QCOMPARE(getmark(345, 15), QString(15, QLatin1Char(' ')));
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("secret"));
        QVERIFY(attempt(QStringLiteral("boss"), QStringLiteral("secret")));
        QVERIFY(!attempt(QStringLiteral("boss"), QString()));

        // A new password typed in clear over the stored hash (the technician console writes the
        // file): the new one logs in, the old one no longer does, and it ends hashed too.
        file.close();
        mark(c._xsysmark, 345, QStringLiteral("fresh2         "));
        QVERIFY(writeSettings());
        Init(0);
        QVERIFY(Init(1).ok);
        const int before = int(site.messenger().texts().size());
        QVERIFY(!attempt(QStringLiteral("boss"), QStringLiteral("secret")));
        QCOMPARE(getmark(345, 15), QStringLiteral("fresh2         "));
        QVERIFY(attempt(QStringLiteral("boss"), QStringLiteral("fresh2")));
        QCOMPARE(site.messenger().texts().mid(before), QStringList{"W密碼不符;請重新輸入"});
        QCOMPARE(getmark(345, 15), QString(15, QLatin1Char(' ')));
        QVERIFY(verifyPassword(QStringLiteral("fresh2"), setting(QStringLiteral("login_password_hash"))));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("fresh2"));
        Init(0);
        QVERIFY(Init(1).ok);
        QVERIFY(attempt(QStringLiteral("boss"), QStringLiteral("fresh2")));
        QVERIFY(!attempt(QStringLiteral("boss"), QStringLiteral("secret")));
    }

    void menuRule()
    {
        test::TempSite site;
        MainWindow w;
        FormFactory::instance().setMainArea(w.area());
        FormFactory::instance().registerForm(QStringLiteral("housetype"), [] { return new housetype; });
        FormFactory::instance().registerForm(QStringLiteral("advmark"), [] { return new housetype; });
        mmenu(&w);
        auto item = [](int pad, int bar) {
            for (const MenuBarItem &i : menuPad(pad))
                if (i.bar == bar && i.kind == MenuBarItem::Window)
                    return i;
            return MenuBarItem();
        };
        const MenuBarItem house = item(2, 1);
        QCOMPARE(house.form, QStringLiteral("housetype"));
        QVERIFY(menuBarEnabled(house));
        QVERIFY(!menuBarEnabled(item(2, 2)));  // its window is not part of the program yet
        QVERIFY(!menuBarEnabled(item(7, 1)));  // nor is the maintenance window

        // Rights apply only with the login on; a cell never loaded allows.
        app()._xUr.setCell(2, 1, QStringLiteral("0111111111"));
        QVERIFY(menuBarEnabled(house));
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        QVERIFY(!menuBarEnabled(house));
        app()._xUr.setCell(2, 1, QStringLiteral(" 011111111"));
        QVERIFY(menuBarEnabled(house));
        app()._xUr.clear();

        // The bar opens its window with its cell, and waits while the window is open.
        QAction *bar = findAction(&w, QStringLiteral("bar2_1"));
        QVERIFY(bar);
        bar->trigger();
        QCOMPARE(w.area()->subWindowList().size(), 1);
        auto *open = qobject_cast<stdforms *>(w.area()->subWindowList().first()->widget());
        QCOMPARE(open->pmenucol, QStringLiteral("02"));
        QCOMPARE(open->pmenurow, QStringLiteral("01"));
        QCOMPARE(open->puserright, QStringLiteral("1111111111"));
        QMenu *pad2 = w.menuBar()->findChild<QMenu *>(QStringLiteral("pad2"));
        Q_EMIT pad2->aboutToShow();
        QVERIFY(!bar->isEnabled());
        open->release();
        Q_EMIT pad2->aboutToShow();
        QVERIFY(bar->isEnabled());

        // Optional modules: a switch of exactly '0' closes the module; the settings window, when
        // open, closes the whole pad; the newsletter bar never opens.
        const QList<MenuBarItem> pad6 = menuPad(6);
        const MenuBarItem ledger = pad6.at(1);
        QVERIFY(ledger.submenu);
        mark(app()._xsysmark5, 99, QStringLiteral("0"));
        QVERIFY(!menuBarEnabled(ledger));
        QVERIFY(!menuBarEnabled(pad6.at(2)));
        mark(app()._xsysmark5, 99, QStringLiteral(" "));
        QVERIFY(menuBarEnabled(ledger));
        QVERIFY(menuBarEnabled(pad6.at(2))); // advmark with (6, 3, 6)
        QCOMPARE(pad6.at(2).page, 6);
        QVERIFY(!menuBarEnabled(pad6.last()));
        QCOMPARE(pad6.last().caption, QStringLiteral("電 子 報 精 靈"));
        const FormFactory::Opened settings = FormFactory::instance().open(QStringLiteral("advmark"), {6, 1});
        QVERIFY(!menuBarEnabled(ledger));
        QVERIFY(!menuBarEnabled(pad6.at(0)));
        settings.form->release();
        QVERIFY(menuBarEnabled(ledger));

        // The exit bar is never disabled.
        QAction *exit = findAction(&w, QStringLiteral("exitbar"));
        QCOMPARE(exit->text(), QStringLiteral("結束系統作業"));
        app()._xUr.setCell(7, 10, QStringLiteral("0000000000"));
        QMenu *pad7 = w.menuBar()->findChild<QMenu *>(QStringLiteral("pad7"));
        Q_EMIT pad7->aboutToShow();
        QVERIFY(exit->isEnabled());

        FormFactory::instance().unregisterForm(QStringLiteral("housetype"));
        FormFactory::instance().unregisterForm(QStringLiteral("advmark"));
        FormFactory::instance().setMainArea(nullptr);
        w.allowClose();
    }

    void console()
    {
        test::TempSite site;
        vmtool t;
        t.open();
        QCOMPARE(t.prompt(), QStringLiteral("功能選擇<0->K>:"));
        t.answer(QStringLiteral("5"));
        QCOMPARE(t.prompt(), QStringLiteral("輸入參數<1-400>:"));
        t.answer(QStringLiteral("401"));
        QCOMPARE(t.prompt(), QStringLiteral("輸入參數<1-400>:")); // refused, asked again
        t.answer(QStringLiteral("51"));
        QCOMPARE(t.prompt(), QStringLiteral("改為:"));
        t.answer(QStringLiteral("1"));
        QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S參數設定完成")});
        t.answer(QStringLiteral("k"));
        t.answer(QStringLiteral("G"));
        // A folder that cannot be made (a file stands in its way) is refused and asked again.
        QFile blocker(site.filePath(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString prompt = t.prompt();
        t.answer(QStringLiteral("afile/tmp"));
        QVERIFY(site.messenger().texts().last().startsWith(QStringLiteral("W暫存檔路徑無法使用(")));
        QCOMPARE(t.prompt(), prompt);
        QVERIFY(app()._xtemppath != QLatin1String("afile/tmp"));
        t.answer(QStringLiteral("mytmp"));
        // Written at once: the next start reads the changes.
        Init(0);
        QVERIFY(Init(1).ok);
        QCOMPARE(getNmark(QStringLiteral("5"), 51, 1), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("ask_print_page_range")), QStringLiteral("1"));
        QCOMPARE(app()._xtemppath, QStringLiteral("mytmp"));
        t.answer(QStringLiteral("0"));
        QVERIFY(t.isReleased());
    }

    // The marker file sysinit.exe: the console instead of the application, then the run ends.
    void consoleMarker()
    {
        test::TempSite site;
        QFile marker(site.filePath(QString::fromLatin1(kConsoleMarker)));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        bool built = false;
        ApplicationHooks hooks;
        hooks.built = [&](MainWindow *) { built = true; };
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *t = qobject_cast<vmtool *>(QApplication::activeModalWidget());
            QVERIFY(t);
            t->answer(QStringLiteral("0"));
        });
        QCOMPARE(runApplication(hooks), StartupEnd::EndedByInit);
        QVERIFY(!built);
        QVERIFY(!marker.exists());
    }

    // Han text is drawn with the Traditional Chinese face, also for names that are not installed.
    void traditionalChineseFont()
    {
        QVERIFY(chooseTraditionalChineseFont());
        QCOMPARE(QFontInfo(QApplication::font()).family(), QString::fromLatin1(kScreenFontFamily));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("細明體"))).family(), QString::fromLatin1(kScreenFontFamily));
    }

    // Qt's own dialogs follow the interface's language: Chinese, and back to English under
    // english_ui.
    void qtDialogsInInterfaceLanguage()
    {
        auto cancelText = [] {
            QMessageBox box;
            return box.addButton(QMessageBox::Cancel)->text();
        };
        auto pageSetupLabels = [] {
            QPrinter printer;
            QPageSetupDialog dialog(&printer);
            QStringList texts;
            for (const QLabel *l : dialog.findChildren<QLabel *>())
                texts << l->text();
            for (const QGroupBox *g : dialog.findChildren<QGroupBox *>())
                texts << g->title();
            return texts.join(QLatin1Char('|'));
        };
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
        QVERIFY(applyQtTranslations());
        QCOMPARE(cancelText(), QStringLiteral("取消"));
        const QString chinese = pageSetupLabels();
        QVERIFY2(chinese.contains(QStringLiteral("方向")), qPrintable(chinese));
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
        QVERIFY(applyQtTranslations());
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        QVERIFY(pageSetupLabels().contains(QStringLiteral("Orientation")));
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
        QVERIFY(applyQtTranslations());
    }

    // A start that cannot go on says what is wrong and what to do, and ends as a failure.
    void startFailures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("says");
        QTest::newRow("settings file") << "settings" << int(StartupEnd::InitFailed) << "還原設定檔";
        QTest::newRow("store is no database") << "store" << int(StartupEnd::DataUnavailable) << "資料庫無法開啟";
    }
    void startFailures()
    {
        QFETCH(QString, damage);
        QFETCH(int, end);
        QFETCH(QString, says);
        test::TempSite site([](AppContext &c) { c._xoldverno = QStringLiteral("06.00.0028"); });
        Init(0);
        QString target = damage == QLatin1String("settings") ? settingsFilePath()
                                                              : db::Store::fileIn(site.filePath(QStringLiteral("data")));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("this is not what it should be\n").repeated(200));
        f.close();
        site.messenger().clear();
        const StartupEnd e = runApplication();
        QCOMPARE(int(e), end);
        QVERIFY(startFailed(e));
        QCOMPARE(site.messenger().texts().size(), 1);
        const QString box = site.messenger().texts().first();
        QVERIFY2(box.startsWith(QLatin1Char('W')) && box.contains(says) && box.contains(QStringLiteral("詳細:")),
                 qPrintable(box));
    }

    // The marker file sysinit.set shows the main form's adjust icon.
    void adjustMarker_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("no marker") << false;
        QTest::newRow("marker") << true;
    }
    void adjustMarker()
    {
        QFETCH(bool, present);
        test::TempSite site;
        if (present) {
            QFile f(site.filePath(QStringLiteral("sysinit.set")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        funor f;
        f.open();
        QCOMPARE(!f.control(QStringLiteral("adjbtn"))->isHidden(), present);
        f.release();
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
