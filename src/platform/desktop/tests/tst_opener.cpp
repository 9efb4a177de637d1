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
        auto recorded = [&] {
            QFile l(log);
            return l.open(QIODevice::ReadOnly) ? QString::fromUtf8(l.readAll()).trimmed() : QString();
        };
        QTRY_COMPARE(recorded(), QStringLiteral("1|") + target);

        QVERIFY(!vm::desktop::openFile(dir.filePath(QStringLiteral("missing.xlsx"))));
    }
};

QTEST_GUILESS_MAIN(TestOpener)
#include "tst_opener.moc"
