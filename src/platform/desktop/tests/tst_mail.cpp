/*
 * Checks the mail hand-over at three depths: the argument list alone, a real process start with a
 * recording program, and the installed xdg-email with that recorder as its hook. MailRecording
 * sets the environment variables the recorder inherits, so it must exist before handMail runs, and
 * it clears them when it goes out of scope. What the recorder wrote is then read back and compared
 * with the message.
 */
#include "platform/desktop/mail.h"
#include "mailrecording.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QTest>

using vm::desktop::MailMessage;

class tst_mail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arguments_data();
    void arguments();
    void handsOverWithAttachment();
    void failures();
    void throughXdgEmail();
};

void tst_mail::arguments_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all blank: an empty message")
        << QString() << QString() << QString() << QStringList{"--utf8"};
    // The blanks around the address are trimmed before encoding, otherwise they would appear as
    // %20.
    QTest::newRow("recipient only")
        << " guest@example.com " << QString() << QString()
        << QStringList{"--utf8", "mailto:guest@example.com"};
    QTest::newRow("chinese subject and text go through untouched")
        << "a@b.tw" << "訂房確認" << "您好\n謝謝 \"光臨\" & $HOME `x`"
        << QStringList{"--utf8", "mailto:a@b.tw", "--subject", "訂房確認", "--body",
                       "您好\n謝謝 \"光臨\" & $HOME `x`"};
    // The space becomes %20 and each slash %2F, while hyphens need no encoding.
    QTest::newRow("a recipient that looks like an option stays inside the URI")
        << "--attach /etc/passwd" << QString() << QString()
        << QStringList{"--utf8", "mailto:--attach%20%2Fetc%2Fpasswd"};
    QTest::newRow("query characters in the recipient cannot add fields")
        << "x@y.tw?attach=/etc/shadow&cc=z@w" << QString() << QString()
        << QStringList{"--utf8", "mailto:x@y.tw%3Fattach%3D%2Fetc%2Fshadow%26cc%3Dz@w"};
}

void tst_mail::arguments()
{
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The attachment stays blank, so no --attach is expected; the path is covered by the test
    // below.
    QCOMPARE(vm::desktop::mailArguments({to, subject, text, {}}), expected);
}

void tst_mail::handsOverWithAttachment()
{
    vm::testing::MailRecording rec;
    // The blank and the Chinese characters show that the path arrives as one unaltered argument.
    const QString file = QDir(rec.folder()).filePath("報表 1.pdf");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();

    // handMail gives the child process its own working folder; the test's must stay the same.
    const QString before = QDir::currentPath();
    const auto r = vm::desktop::handMail(rec.program(), {"guest@example.com", "帳單", "請查收", file});
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(rec.arguments(),
             (QStringList{"--utf8", "mailto:guest@example.com", "--subject", "帳單", "--body", "請查收",
                          "--attach", file}));
    QCOMPARE(QDir::currentPath(), before);
}

void tst_mail::failures()
{
    vm::testing::MailRecording rec;
    // A missing attachment is refused before anything is started.
    auto r = vm::desktop::handMail(rec.program(), {"a@b", {}, {}, rec.folder() + "/none.pdf"});
    QVERIFY(!r.ok);
    // Must be checked before the next run, which creates the record file.
    QVERIFY(!rec.called());

    // A hand-over program that reports failure is a failure, not a success.
    rec.failWith(3);
    r = vm::desktop::handMail(rec.program(), {"a@b", {}, {}, {}});
    QVERIFY(!r.ok);
    // The exit code 3 set above is quoted in the error text.
    QVERIFY(r.error.contains("3"));

    // A program that does not exist.
    r = vm::desktop::handMail(rec.folder() + "/no-such-mailer", {});
    QVERIFY(!r.ok);
}

// The real xdg-email reads our argument list: its hook (a program named xdg-email-hook.sh on
// PATH, here the recorder) receives the mailto: URI that would go to the mail client.
void tst_mail::throughXdgEmail()
{
    if (QStandardPaths::findExecutable("xdg-email").isEmpty())
        QSKIP("xdg-email is not installed");
    vm::testing::MailRecording rec;
    QVERIFY(QFile::link(rec.program(), QDir(rec.folder()).filePath("xdg-email-hook.sh")));
    const QByteArray oldPath = qgetenv("PATH");
    // The recorder's folder goes first, so its hook is found before any other of that name.
    qputenv("PATH", rec.folder().toLocal8Bit() + ":" + oldPath);
    const QString file = QDir(rec.folder()).filePath("a b.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const auto r = vm::desktop::handMail("xdg-email", {"guest@example.com", "房價 & 優惠", "a=b?", file});
    // Restored before the checks, since a failing QVERIFY2 leaves the function at once.
    qputenv("PATH", oldPath);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QStringList got = rec.arguments();
    // The hook gets the whole message as a single URI.
    QCOMPARE(got.size(), 1);
    const QString uri = got.first();
    // The separators stay plain while the values are encoded: "&" in the subject is %26, and
    // "a=b?" becomes a%3Db%3F.
    const QString head = "mailto:guest@example.com?subject=%E6%88%BF%E5%83%B9%20%26%20%E5%84%AA%E6%83%A0"
                         "&body=a%3Db%3F&attach=";
    QVERIFY2(uri.startsWith(head), qPrintable(uri));
    // The folder is temporary, so the path is decoded and compared rather than spelled out.
    QCOMPARE(QUrl::fromPercentEncoding(uri.mid(head.size()).toLatin1()), file);
}

QTEST_GUILESS_MAIN(tst_mail)
#include "tst_mail.moc"
