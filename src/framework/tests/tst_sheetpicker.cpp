/*
 * Runs vm::pickSpreadsheet on real files and checks three outcomes: a typed path that is read and
 * opened, a blank text that falls back to the file chooser, and a file that cannot be read as a
 * spreadsheet. Before each test, init() replaces both outside effects: the desktop open command
 * becomes a shell script that logs its argument, and the chooser becomes a lambda that counts its
 * calls and returns m_answer. The tests then compare the returned pick with that counter, the log
 * and the messenger's texts.
 */
#include "framework/sheetpicker.h"
#include "platform/desktop/opener.h"
#include "platform/sheet/xlsxwriter.h"
#include "testsupport/tempsite.h"

#include <QFile>
#include <QtTest>

class TestSheetPicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        QVERIFY(m_site->isValid());
        m_log = m_site->filePath(QStringLiteral("opened.txt"));
        const QString recorder = m_site->filePath(QStringLiteral("record.sh"));
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Appending rather than overwriting means a second open would add a line, and the
        // comparison with a single path would fail.
        script.write("#!/bin/sh\necho \"$1\" >> \"" + m_log.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        vm::desktop::setOpenCommand(recorder);
        m_asked = 0;
        vm::setSheetFileChooser([this](QWidget *) {
            ++m_asked;
            return m_answer;
        });
    }
    void cleanup()
    {
        // The chooser lambda captures this, so it is taken out before the test object goes away.
        vm::setSheetFileChooser({});
        vm::desktop::setOpenCommand(QString());
        m_site.reset();
    }

    void typedPathIsReadAndOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void typedPathIsReadAndOpened()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == QLatin1String("xls")) {
            // Both rows share the checks below, so this sample must hold a first sheet 客戶 with 王小明
            // at (1, 1), as the other branch writes.
            path = qEnvironmentVariable("VMERP_SOURCE_DIR") + QStringLiteral("/src/platform/sheet/tests/data/sample.xls");
        } else {
            path = m_site->filePath(QStringLiteral("客戶.xlsx"));
            vm::sheet::XlsxWriter w(path, QStringLiteral("客戶"));
            w.writeText(1, 1, QStringLiteral("王小明"));
            QVERIFY(w.close());
        }
        // The two spaces on each side must be gone from pick.path.
        const auto pick = vm::pickSpreadsheet(nullptr, QStringLiteral("  ") + path + QStringLiteral("  "));
        QCOMPARE(pick.path, path);
        QVERIFY(pick.read);
        QCOMPARE(m_asked, 0);
        QVERIFY(vm::lastWorkbook());
        QCOMPARE(vm::lastWorkbook()->sheets.first().name, QStringLiteral("客戶"));
        QCOMPARE(vm::lastWorkbook()->sheets.first().text(1, 1), QStringLiteral("王小明"));
        // The script runs as its own process, so the log is polled until the path turns up.
        QTRY_COMPARE(opened(), path);
    }

    void blankTextAsksForAFile()
    {
        m_answer = QString();
        auto pick = vm::pickSpreadsheet(nullptr, QStringLiteral("   "));
        QCOMPARE(m_asked, 1);
        QVERIFY(pick.path.isEmpty());   // cancelled: the value becomes the empty path
        QVERIFY(!pick.read);
        QVERIFY(m_site->messenger().texts().isEmpty());

        m_answer = qEnvironmentVariable("VMERP_SOURCE_DIR") + QStringLiteral("/src/platform/sheet/tests/data/sample.xls");
        pick = vm::pickSpreadsheet(nullptr, QString());
        QCOMPARE(m_asked, 2);
        QCOMPARE(pick.path, m_answer);
        QVERIFY(pick.read);
    }

    void unreadableFileIsReported()
    {
        const QString path = m_site->filePath(QStringLiteral("notes.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just text");
        f.close();
        const auto pick = vm::pickSpreadsheet(nullptr, path);
        QCOMPARE(pick.path, path);
        QVERIFY(!pick.read);
        QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("W無法讀取試算表檔案:") + path});
        // An absent launch cannot be polled for, so a wrong one gets 100 ms to reach the log.
        QTest::qWait(100);
        QVERIFY(opened().isEmpty());
    }

private:
    QString opened() const
    {
        // A log that was never written reads as an empty string, and trimmed() drops the newline
        // echo adds.
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    std::unique_ptr<vm::test::TempSite> m_site;
    QString m_log, m_answer;
    int m_asked = 0;
};

QTEST_MAIN(TestSheetPicker)
#include "tst_sheetpicker.moc"
