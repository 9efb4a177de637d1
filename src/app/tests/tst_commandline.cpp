// The program's own options: --help and --version print and end, and leave the current folder
// as it was (no site is set up there).

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts the built program once per data row in a fresh temporary folder, then checks its exit,
// the start of its standard output and that the folder is still empty.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionsTouchNothing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("says");
        QTest::newRow("help") << "--help" << "Usage: vmerp_or";
        QTest::newRow("version") << "--version" << "vmerp_or 06.00.0028";
        QTest::newRow("short version") << "-v" << "vmerp_or 06.00.0028";
    }
    void optionsTouchNothing()
    {
        QFETCH(QString, option);
        QFETCH(QString, says);
        // With the variable unset this becomes "/src/app/vmerp_or", and the next check fails
        // showing that path.
        const QString program = qEnvironmentVariable("VMERP_BINARY_DIR") + QStringLiteral("/src/app/vmerp_or");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        QTemporaryDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(program, {option});
        // Also false when the program never started, not just after 20 seconds.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).startsWith(says));
        // Hidden is needed for dot files to count as leftovers too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
};

// Needs no display, as only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
