/*
 * Puts small shell scripts in the place of the system's open command and checks what vm::desktop
 * hands to them and what it returns. Each test method writes its script into a temporary folder,
 * makes it executable and names it through setOpenCommand. That setting outlives the call, so a
 * test sets its own command before it opens anything.
 */
#include "platform/desktop/opener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestOpener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsTheReplacementCommandWithThePath()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("opened.txt"));
        const QString recorder = dir.filePath(QStringLiteral("record.sh"));
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each run appends its argument count and first argument. A path split at its blanks would
        // give a count above 1.
        script.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + log.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

        // A name with blanks and shell characters reaches the program as one argument.
        const QString target = dir.filePath(QStringLiteral("報表 $(x); a.xlsx"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.close();

        vm::desktop::setOpenCommand(recorder);
        QVERIFY(vm::desktop::openFile(target));
        // Gives an empty text as long as the script has not made the log.
        auto recorded = [&] {
            QFile l(log);
            return l.open(QIODevice::ReadOnly) ? QString::fromUtf8(l.readAll()).trimmed() : QString();
        };
        // The script is a process of its own and may write after openFile has returned, so the log
        // is polled.
        QTRY_COMPARE(recorded(), QStringLiteral("1|") + target);

        // The recorder could still start here; the missing target alone must make the call fail.
        QVERIFY(!vm::desktop::openFile(dir.filePath(QStringLiteral("missing.xlsx"))));
    }

    // A hand-over fails when the program cannot start or ends at once with a failure (xdg-open
    // ends with 3 when it knows no program for the type); a program still running has taken it.
    void failedHandOverIsReported_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        QTest::newRow("no program for the type") << QStringLiteral("exit 3") << false;
        QTest::newRow("program opened it") << QStringLiteral("exit 0") << true;
        QTest::newRow("program keeps running") << QStringLiteral("sleep 5") << true;
    }
    void failedHandOverIsReported()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("open.sh"));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        const QString target = dir.filePath(QStringLiteral("labels.csv"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.close();
        vm::desktop::setOpenCommand(program);
        QCOMPARE(vm::desktop::openFile(target), ok);
        QCOMPARE(vm::desktop::openUrl(QStringLiteral("https://example.org")), ok);
        // The target exists, so only the program that cannot start explains the failure.
        vm::desktop::setOpenCommand(dir.filePath(QStringLiteral("missing-program")));
        QVERIFY(!vm::desktop::openFile(target));
    }
};

QTEST_GUILESS_MAIN(TestOpener)
#include "tst_opener.moc"
