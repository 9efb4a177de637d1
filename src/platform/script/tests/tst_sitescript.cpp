// Site scripts change a window's controls by name and cannot reach anything else.

#include "platform/script/sitescript.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace vm::script;
using namespace std::chrono_literals;

namespace {

// A window like the framework's: a label, a key input with its text box inside an unnamed
// container, and a button.
struct Window {
    // Held by value and the ancestor of every other widget here, so destroying the struct deletes
    // them all; the pointers below own nothing.
    QWidget form;
    QLabel *label1;
    QWidget *fgetkey1;
    QLineEdit *text1;
    QPushButton *savebtn;
    Window()
    {
        form.setObjectName(QStringLiteral("Form1"));
        // A plain QWidget has neither a text nor a title property, so the script's caption of the
        // form is this window title.
        form.setWindowTitle(QStringLiteral("房型資料"));
        label1 = new QLabel(QStringLiteral("房型"), &form);
        label1->setObjectName(QStringLiteral("label1"));
        // A known starting place and size, so that a test can tell a move from a resize.
        label1->setGeometry(10, 10, 80, 20);
        auto *frame = new QWidget(&form); // unnamed: looked through
        fgetkey1 = new QWidget(frame);
        fgetkey1->setObjectName(QStringLiteral("fgetkey1"));
        // Being a child of fgetkey1, it is the script member `ooKey.fgetkey1.text1`, not a direct
        // member of `ooKey`.
        text1 = new QLineEdit(fgetkey1);
        text1->setObjectName(QStringLiteral("text1"));
        savebtn = new QPushButton(QStringLiteral("存檔"), &form);
        savebtn->setObjectName(QStringLiteral("savebtn"));
    }
};

} // namespace

// Each test builds a fresh window, runs script text against it and then checks the widgets
// themselves from C++. The window is never shown, which matters for the checks of visibility.
class TestSiteScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesControlsByName()
    {
        // Uses both ways to a control, the chain of members and the search by control(), and both
        // reads and writes a caption.
        Window w;
        const ScriptRun r = runSiteScriptText(QStringLiteral(
            "ooKey.label1.caption = '房型代號';\n"
            "ooKey.label1.left = 40; ooKey.label1.top = 25;\n"
            "ooKey.fgetkey1.text1.text = 'A01';\n"
            "ooKey.savebtn.visible = false;\n"
            "ooKey.control('text1').enabled = false;\n"
            "ooKey.caption = ooKey.caption + '(調整)';\n"),
            QStringLiteral("Scr_housetype.js"), &w.form);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(w.label1->text(), QStringLiteral("房型代號"));
        // From (10, 10), left = 40 gives (40, 10) and top = 25 gives (40, 25); the width of 80 has
        // to survive both moves.
        QCOMPARE(w.label1->pos(), QPoint(40, 25));
        QCOMPARE(w.label1->width(), 80);
        QCOMPARE(w.text1->text(), QStringLiteral("A01"));
        // isHidden() is asked because isVisible() would be false for every control of a window
        // that was not shown.
        QVERIFY(w.savebtn->isHidden());
        QVERIFY(!w.text1->isEnabled());
        // The script read the old title and wrote it back with the suffix, so both directions of
        // caption are covered.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("房型資料(調整)"));
    }

    // Before the window shows, a control that was not hidden reads as visible.
    void readsStateBeforeShow()
    {
        Window w;
        // Sets the button's own hidden state, the one thing that tells it from the label while the
        // form is not on screen.
        w.savebtn->hide();
        const ScriptRun r = runSiteScriptText(
            QStringLiteral("if (!ooKey.label1.visible || ooKey.savebtn.visible) throw 'wrong';"
                           "if (ooKey.label1.caption !== '房型') throw 'caption';"),
            QStringLiteral("s.js"), &w.form);
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // Each row is a script that has to be reported as failing with an error text and has to leave
    // the label as it was.
    void failures_data()
    {
        QTest::addColumn<QString>("source");
        // The text does not parse, so no statement of it runs.
        QTest::newRow("syntax") << QStringLiteral("ooKey.label1.caption = ;");
        // Reading the unknown member gives undefined without an error; setting a property on
        // undefined is what raises it.
        QTest::newRow("missing control") << QStringLiteral("ooKey.nosuch.caption = 'x';");
        QTest::newRow("thrown") << QStringLiteral("throw new Error('site');");
        // No module loading, no console, no file, network or process objects.
        QTest::newRow("import") << QStringLiteral("import('/etc/passwd');");
        // require is no part of the language, so the engine knows no such name and raises a
        // reference error.
        QTest::newRow("require") << QStringLiteral("require('fs');");
        QTest::newRow("xhr") << QStringLiteral("new XMLHttpRequest();");
        QTest::newRow("Qt") << QStringLiteral("Qt.openUrlExternally('file:///');");
        QTest::newRow("console") << QStringLiteral("console.log('x');");
        // Ended by the time limit alone; the other rows fail by an error of the engine.
        QTest::newRow("endless") << QStringLiteral("while (true) {}");
    }
    void failures()
    {
        QFETCH(QString, source);
        Window w;
        // The path is only a name here and no such file is opened. The short limit lets the
        // endless row finish after 300 ms instead of the default 5 seconds.
        const ScriptRun r = runSiteScriptText(source, QStringLiteral("/site/scr/Scr_x.js"),
                                              &w.form, 300ms);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.path, QStringLiteral("/site/scr/Scr_x.js"));
        QCOMPARE(w.label1->text(), QStringLiteral("房型"));
    }

    // Steps before the error stay done; the engine of one run leaves nothing for the next.
    void errorStopsTheRest()
    {
        Window w;
        // The call of the unknown bad() raises an error after the caption was set, so the
        // statement that hides the button is not reached.
        ScriptRun r = runSiteScriptText(
            QStringLiteral("ooKey.label1.caption = 'a'; leaked = 1; bad(); ooKey.savebtn.visible = false;"),
            QStringLiteral("s.js"), &w.form);
        QVERIFY(!r.ok);
        QCOMPARE(w.label1->text(), QStringLiteral("a"));
        QVERIFY(!w.savebtn->isHidden());
        r = runSiteScriptText(QStringLiteral("if (typeof leaked !== 'undefined') throw 'kept';"),
                              QStringLiteral("t.js"), &w.form);
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void findsFilesWithoutCase()
    {
        QTemporaryDir dir;
        // The name on disk differs in case from the wanted one in both its base name and its
        // extension.
        QFile f(dir.filePath(QStringLiteral("scr_Goods.JS")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ooKey.label1.caption = '品項';");
        // Closing writes the buffered bytes out, so that the later run reads the whole script.
        f.close();
        const QString path = findSiteScript(dir.path(), QStringLiteral("Scr_goods"));
        // The result carries the spelling on disk, not the one asked for, so that it can be opened
        // on a case-sensitive file system.
        QCOMPARE(path, f.fileName());
        QVERIFY(findSiteScript(dir.path(), QStringLiteral("Scr_house")).isEmpty());
        // Refused for its slash before the folder is even listed.
        QVERIFY(findSiteScript(dir.path(), QStringLiteral("../scr_Goods")).isEmpty());
        // An empty folder has to be refused by name, since a QDir made from an empty path means
        // the current directory.
        QVERIFY(findSiteScript(QString(), QStringLiteral("Scr_goods")).isEmpty());

        Window w;
        const ScriptRun r = runSiteScript(path, &w.form);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(w.label1->text(), QStringLiteral("品項"));
        // A file that cannot be opened is reported in the result like a failing script.
        QVERIFY(!runSiteScript(dir.filePath(QStringLiteral("none.js")), &w.form).ok);
    }
};

// The tests create widgets, which need a full QApplication.
QTEST_MAIN(TestSiteScript)
#include "tst_sitescript.moc"
