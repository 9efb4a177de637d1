// The main form: the hot spots' rights test, the icons and their module switches, the site's
// title pictures, the adjust icon, and the end of the run while a window holds typed input.

#include "common/appcontext.h"
#include "common/startup.h"
#include "framework/formfactory.h"
#include "platform/text/big5.h"
#include "schema/schema.h"
#include "shell/funor.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "shell/shellhooks.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

using namespace vm;

namespace {

// Writes v over the bytes from pos on, counted from 1, and replaces exactly as many bytes as v is
// wide in Big5. The string keeps its length, so switches at later positions do not shift.
void mark(QString &s, int pos, const QString &v)
{
    s = text::big5Replace(s, pos, text::big5Width(v), v);
}

// One opening as a Recorder saw it: the form's name and the arguments it was given.
struct Opening {
    QString name;
    QVariantList args;
};
// Kept outside the windows because each Recorder releases itself; the list outlives them and
// init() empties it before each test.
QList<Opening> g_opened;

// Stands for the windows of the other parts; records how it was opened.
class Recorder : public stdforms
{
public:
    explicit Recorder(const QString &name) : stdforms(name) {}
    bool isModalWindow() const override { return true; }
protected:
    void onInit(const QVariantList &args) override
    {
        // The entry is added while the window opens, so a test can look at name and arguments even
        // after the window is gone.
        g_opened.append({formName(), args});
        // Posted instead of called here, so onInit returns first and the window is released on a
        // later turn of the event loop. With this as context the call is dropped if the window is
        // deleted before that.
        QTimer::singleShot(0, this, [this] { release(); });
    }
};

// A modeless window holding typed input (adding).
class Typing : public stdforms
{
public:
    Typing() : stdforms(QStringLiteral("typing")) {}
protected:
    // Flag 1 is what makes the exit and backup icons ask first. endOfRun() sets 2 later, and the
    // same window then no longer holds up the end of the run.
    void onInit(const QVariantList &) override { setPcondflag(1); }
};

} // namespace

// Each test gets a fresh site from init(), writes the switches and files it needs, and then calls
// openForm(). Clicks go to the real form, while the windows it would open are replaced by
// Recorders and its message boxes are answered and logged by the site's messenger. The results are
// read from g_opened and from the messenger's texts.
class TestFunor : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::StoreSite> m_site;
    // Owned by the test and deleted in cleanup(); null in tests that do not open the form.
    funor *m_form = nullptr;

    // Creates the form by name through the factory. Tests call it after setting up switches,
    // pictures and the marker file, so the form starts with them in place.
    void openForm()
    {
        m_form = static_cast<funor *>(FormFactory::instance().create(QStringLiteral("funor")));
        m_form->resize(funor::kDesignWidth, funor::kDesignHeight);
        m_form->open({}, QStringLiteral("funor"));
        m_form->show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        schema::registerAll();
        // Has to come before the loop below: versview is also one of the shell's own forms, and
        // the Recorder registered later under that name is the one the about icon must reach.
        registerShellForms();
        for (const char *name : {"orsalc", "counter", "versview", "registry", "addmail", "addmsg2", "wkregistry"}) {
            // The lambda keeps its own copy of the name, so it stays valid when the factory calls
            // it long after the loop has ended.
            const QString n = QString::fromLatin1(name);
            FormFactory::instance().registerForm(n, [n] { return new Recorder(n); });
        }
    }

    void init()
    {
        m_site = std::make_unique<test::StoreSite>();
        // A failed site stops the test here, before anything is opened on it.
        QVERIFY(m_site->ok);
        g_opened.clear();
    }

    void cleanup()
    {
        // Runs after a failed check too, so the form may still be open or may not exist at all. It
        // goes before the site, which is reset last.
        if (m_form)
            m_form->release();
        delete m_form;
        m_form = nullptr;
        // The rights cells and the two hooks belong to the whole process. Left in place they would
        // reach the next row, and the hooks hold references to locals of a test that has returned.
        app()._xUr.clear();
        setBackup7Hook({});
        setScriptEditorHook({});
        m_site.reset();
    }

    void spotsAreTheMenusCells()
    {
        // Ties the picture's spots to the menu: a spot with a pad must match one bar of that pad
        // in number, form and caption together.
        const QList<HotSpot> spots = hotSpots();
        QCOMPARE(spots.size(), 29);
        QSet<QString> forms;
        for (const HotSpot &s : spots) {
            forms.insert(s.form);
            // A spot on pad 0 has no menu bar to be compared with; it is still counted among the
            // forms.
            if (s.pad == 0)
                continue;
            bool inMenu = false;
            for (const MenuBarItem &i : menuPad(s.pad))
                inMenu = inMenu || (i.bar == s.bar && i.form == s.form && i.caption == s.caption);
            QVERIFY2(inMenu, qPrintable(s.form));
        }
        // As many different forms as spots, so no two spots open the same form.
        QCOMPARE(forms.size(), 29);
        QVERIFY(forms.contains(QStringLiteral("counter")));
    }

    void spotRightsTest_data()
    {
        // The first character of the cell decides: "1000000000" opens although the rest is 0,
        // "0111111111" and a leading blank are refused although the rest is 1. A cell that was not
        // loaded refuses nothing. Login "0" skips the test and passes no arguments, while a blank
        // login switch counts as on.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("cell");      // "-": never loaded
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("no login, refused cell") << "0" << "0000000000" << true << QVariantList{};
        QTest::newRow("login, refused") << "1" << "0111111111" << false << QVariantList{};
        QTest::newRow("login, allowed") << "1" << "1000000000" << true << QVariantList{2, 4};
        QTest::newRow("login, blank first") << "1" << " 111111111" << false << QVariantList{};
        QTest::newRow("login, never loaded") << "1" << "-" << true << QVariantList{2, 4};
        QTest::newRow("blank login switch") << " " << "-" << true << QVariantList{2, 4};
    }
    void spotRightsTest()
    {
        QFETCH(QString, login);
        QFETCH(QString, cell);
        QFETCH(bool, opens);
        QFETCH(QVariantList, args);
        mark(app()._xsysmark, 40, login);
        // For "-" the cell is left unset, which is a different case from a cell full of zeros.
        if (cell != QLatin1String("-"))
            app()._xUr.setCell(2, 4, cell);
        openForm();
        // A real mouse click on the spot's widget, so the wiring from picture to form is tested as
        // well as the rights.
        QTest::mouseClick(m_form->findChild<QWidget *>(QStringLiteral("spot_orsalc")), Qt::LeftButton);
        if (opens) {
            QCOMPARE(g_opened.size(), 1);
            QCOMPARE(g_opened.first().name, QStringLiteral("orsalc"));
            // With login on, the window is handed the pad and bar of its cell, here 2 and 4.
            QCOMPARE(g_opened.first().args, args);
            QVERIFY(m_site->messenger().texts().isEmpty());
        } else {
            QVERIFY(g_opened.isEmpty());
            QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("S 使用權限不足,不可使用此功能")});
        }
        // The front desk opens with no test and no arguments.
        app()._xUr.setCell(2, 4, QStringLiteral("0000000000"));
        // The orsalc cell is now all zeros for every row, including those that were allowed above,
        // and counter must still open.
        m_form->clickSpot(QStringLiteral("counter"));
        QCOMPARE(g_opened.last().name, QStringLiteral("counter"));
        QCOMPARE(g_opened.last().args, QVariantList{});
        QVERIFY(m_form->findChild<QWidget *>(QStringLiteral("spot_counter"))->cursor().shape() == Qt::PointingHandCursor);
    }

    void icons_data()
    {
        // Icons 3 to 6 each depend on one byte of string 5, and "1" alone turns them on: blank,
        // "0" and "!" all lead to the message. Icon 2 opens nothing and shows no message.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("switchPos");   // string 5; 0 none
        QTest::addColumn<QString>("switchValue");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("about") << 1 << 0 << "" << "versview" << QVariantList{7, 10} << "";
        QTest::newRow("service") << 2 << 0 << "" << "" << QVariantList{} << "";
        QTest::newRow("calls on") << 3 << 1 << "1" << "registry" << QVariantList{} << "";
        QTest::newRow("calls blank") << 3 << 1 << " " << "" << QVariantList{} << "S 請選購或啟動來電精靈";
        QTest::newRow("mail on") << 4 << 93 << "1" << "addmail" << QVariantList{"", "", "", ""} << "";
        QTest::newRow("mail off") << 4 << 93 << "0" << "" << QVariantList{} << "S 請選購或啟動郵件精靈";
        QTest::newRow("sms on") << 5 << 51 << "1" << "addmsg2" << QVariantList{""} << "";
        QTest::newRow("sms other") << 5 << 51 << "!" << "" << QVariantList{} << "S 請選購或啟動簡訊精靈";
        QTest::newRow("to-do on") << 6 << 95 << "1" << "wkregistry" << QVariantList{} << "";
        QTest::newRow("to-do off") << 6 << 95 << "0" << "" << QVariantList{} << "S 請選購或啟動待辦精靈";
    }
    void icons()
    {
        QFETCH(int, icon);
        QFETCH(int, switchPos);
        QFETCH(QString, switchValue);
        QFETCH(QString, opened);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        // Login is on and no cell is loaded, so rights refuse nothing and the module switch alone
        // decides the outcome.
        mark(app()._xsysmark, 40, QStringLiteral("1"));
        if (switchPos)
            mark(app()._xsysmark5, switchPos, switchValue);
        openForm();
        // The icon is the clickable widget and the img child is its highlighted picture, which
        // starts hidden.
        QWidget *w = m_form->findChild<QWidget *>(QStringLiteral("icon%1").arg(icon));
        QWidget *hover = w->findChild<QWidget *>(QStringLiteral("img%1").arg(icon));
        QVERIFY(hover->isHidden());
        // Enter and leave are sent by hand, so the result does not depend on where the pointer
        // really is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(w, &enter);
        QVERIFY(!hover->isHidden());
        QTest::mouseClick(w, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
        QVERIFY(hover->isHidden());
        // An icon that is switched off must open nothing at all, not merely show its message.
        QCOMPARE(g_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) {
            QCOMPARE(g_opened.first().name, opened);
            QCOMPARE(g_opened.first().args, args);
        }
        QCOMPARE(m_site->messenger().texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        // The cell is refused after the form was opened, so this also shows that rights are looked
        // up at the click. The count stays at 1, the opening from before.
        if (icon == 1) {   // the about icon alone tests rights
            app()._xUr.setCell(7, 10, QStringLiteral("0111111111"));
            m_form->clickIcon(1);
            QCOMPARE(g_opened.size(), 1);
            QCOMPARE(m_site->messenger().texts().last(), QStringLiteral("S 使用權限不足,不可使用此功能"));
        }
    }

    // Exit and backup end the run; with a window holding typed input they ask first.
    void endOfRun()
    {
        openForm();
        resetEventLoop();
        int backups = 0;
        bool copied = true;
        // Counts the calls and returns copied by reference, so the test can let the same hook
        // succeed or fail from one click to the next.
        setBackup7Hook([&] { ++backups; return copied; });
        Typing typing;
        typing.open({}, QStringLiteral("typing"));
        typing.show();
        // The answer is laid ready before the click, because the question is put while clickIcon
        // runs.
        m_site->messenger().answer(BoxNo);
        m_form->clickIcon(8);
        m_site->messenger().answer(BoxNo);
        m_form->clickIcon(7);
        // The question comes before the copy: answered No, the backup hook is not even called.
        QCOMPARE(backups, 0);
        QVERIFY(m_site->messenger().texts().last().startsWith(QLatin1Char('Y')));
        // Nothing ended: the loop runs until it is ended.
        bool ended = false;
        // Posted before runEventLoop(), which does not return until the run is ended. Its return
        // is therefore the proof that Yes ended the run.
        QTimer::singleShot(0, [&] {
            m_site->messenger().answer(BoxYes);
            m_form->clickIcon(8);
            ended = true;
        });
        runEventLoop();
        QVERIFY(ended);
        // No window typing: the backup runs and ends the run once it copied.
        typing.setPcondflag(2);
        // A backup that fails runs but does not end the run, so this click needs no loop around
        // it.
        copied = false;
        m_form->clickIcon(7);
        QCOMPARE(backups, 1);
        copied = true;
        // This time the copy succeeds, and the loop has to be running for its end to be seen.
        QTimer::singleShot(0, [&] { m_form->clickIcon(7); });
        runEventLoop();
        QCOMPARE(backups, 2);
        typing.release();
        // Two questions answered No and one answered Yes make 3. The two backups made with flag 2
        // asked nothing.
        QCOMPARE(m_site->messenger().count(QLatin1Char('Y')), 3);
    }

    // The main window's close, where a window manager offers one, is the exit bar.
    void mainWindowCloseIsTheExitBar()
    {
        resetEventLoop();
        MainWindow w;
        w.show();
        Typing typing;
        typing.open({}, QStringLiteral("typing"));
        m_site->messenger().answer(BoxNo);
        // The close is refused whatever the answer will be; the end of the run comes through the
        // question, not through the window closing.
        QVERIFY(!w.close());
        // Waits with the event loop turning, since the question may come after close() has
        // returned.
        QTRY_COMPARE(m_site->messenger().count(QLatin1Char('Y')), 1);
        QVERIFY(w.isVisible());
        m_site->messenger().answer(BoxYes);
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        runEventLoop();   // returns: the run was ended
        QCOMPARE(m_site->messenger().count(QLatin1Char('Y')), 2);
        typing.release();
        w.allowClose();
    }

    void sitePictures_data()
    {
        // Byte 115 of the switches turns the pictures on. The folder may carry blanks or a
        // trailing backslash, and an empty folder stands for the program folder.
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("banner");     // the banner file exists
        QTest::addColumn<bool>("titleShown");
        QTest::addColumn<bool>("bannerShown");
        QTest::newRow("off") << "0" << "pics" << true << false << false;
        QTest::newRow("folder without separator") << "1" << " pics " << true << true << true;
        QTest::newRow("folder with separator") << "1" << "pics\\" << true << true << true;
        QTest::newRow("program folder") << "1" << "" << true << true << true;
        QTest::newRow("banner missing") << "1" << "pics" << false << true << false;
    }
    void sitePictures()
    {
        QFETCH(QString, custom);
        QFETCH(QString, folder);
        QFETCH(bool, banner);
        QFETCH(bool, titleShown);
        QFETCH(bool, bannerShown);
        // The folder as it exists on disk: " pics " and "pics\" both become pics, and an empty
        // name stays empty and leads to the site folder below.
        const QString dir = folder.trimmed().remove(QLatin1Char('\\'));
        QDir(m_site->site.path()).mkpath(dir.isEmpty() ? QStringLiteral(".") : dir);
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString base = dir.isEmpty() ? m_site->site.path() : m_site->site.filePath(dir);
        // The title is saved in every row, so in the "banner missing" row the title must show
        // without the banner.
        QVERIFY(img.save(base + QStringLiteral("/title.png"), "PNG"));
        if (banner)
            QVERIFY(img.save(base + QStringLiteral("/banner.png"), "PNG"));
        mark(app()._xsysmark, 115, custom);
        // Three fields in one string: the folder in bytes 1 to 40, the title file in 41 to 50, the
        // banner file in 51 to 60. Each value is filled to its full width so that nothing of an
        // older value remains behind it.
        mark(app()._xsysmark0, 1, folder.leftJustified(40, QLatin1Char(' ')));
        mark(app()._xsysmark0, 41, QStringLiteral("title.png "));
        mark(app()._xsysmark0, 51, QStringLiteral("banner.png"));
        openForm();
        // isHidden() tells what was set on the label itself and does not depend on whether its
        // window is on screen.
        QCOMPARE(!m_form->findChild<QLabel *>(QStringLiteral("titlepicture"))->isHidden(), titleShown);
        QCOMPARE(!m_form->findChild<QLabel *>(QStringLiteral("bannerpicture"))->isHidden(), bannerShown);
        QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("verlabel"))->text(), QStringLiteral("Ver ") + app()._xverno);
        QVERIFY(m_form->findChild<QLabel *>(QStringLiteral("systemlabel"))->text().startsWith(QStringLiteral("系統:")));
    }

    void adjustIcon()
    {
        // The marker's presence brings out the button; its content is empty. It has to exist
        // before the form is opened.
        QFile marker(m_site->site.filePath(QString::fromLatin1(kAdjustMarker)));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QStringList edited;
        bool compiles = true;
        // The first function stands for the editor and notes the path, the second for the compile
        // step, whose result the test switches through compiles.
        setScriptEditorHook({[&](const QString &path) { edited << path; return true; },
                             [&](const QString &, QString *error) { *error = QStringLiteral("line 1"); return compiles; }});
        openForm();
        auto *adjust = m_form->findChild<QToolButton *>(QStringLiteral("adjbtn"));
        QVERIFY(!adjust->isHidden());
        QVERIFY(adjust->isEnabled());
        QCOMPARE(adjust->toolTip(), QStringLiteral("調整劃面"));
        adjust->click();
        // Without a script file the click ends with a message and the editor is not started.
        QVERIFY(edited.isEmpty());
        QVERIFY(m_site->messenger().texts().last().startsWith(QStringLiteral("S欄位名稱及程式調整檔(")));
        QVERIFY(m_site->messenger().texts().last().endsWith(QStringLiteral("Scr_funor.js),不存在")));
        // An empty file is enough, since the compile step is replaced by the hook.
        QFile script(QDir(siteScriptFolder()).filePath(QStringLiteral("Scr_funor.js")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        // Cleared so that the count of one message below belongs to the second click alone.
        m_site->messenger().clear();
        adjust->click();
        QCOMPARE(edited.size(), 1);
        QCOMPARE(m_site->messenger().texts().size(), 1);
        QVERIFY(m_site->messenger().texts().first().startsWith(QStringLiteral("S按確定編譯程式")));
        // Now the compile step reports failure, and the click must end with the warning in place
        // of a silent return.
        compiles = false;
        adjust->click();
        QVERIFY(m_site->messenger().texts().last().startsWith(QStringLiteral("W程式")));
        QVERIFY(m_site->messenger().texts().last().endsWith(QStringLiteral("編寫錯誤,請修正")));
    }
};

QTEST_MAIN(TestFunor)
#include "tst_funor.moc"
