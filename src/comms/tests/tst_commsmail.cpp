// addmail through its widgets: the mail client's window and the sendmail-style program both get
// the single mail (recorded by vm_mailrecorder), once through the real xdg-email; the refusals
// and the failure text; the plain-address rule and the bulk line ends.

#include "comms/comms.h"
#include "comms/commsmail.h"
#include "comms/mailwindow.h"
#include "comms/smsbulk.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/textget.h"
#include "mailrecording.h"
#include "testsupport/scriptedmessenger.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using vm::testing::MailRecording;

namespace {

// Compared as a whole, the leading W included; the single mail and the bulk run have to show the
// same text.
const QString kFailure = QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員");

// The base64 body of the first part whose header holds `type`.
QByteArray partBody(const QByteArray &mail, const QByteArray &type)
{
    // Works on the raw message: finds the type, skips to the blank line that ends the part's
    // header, and decodes up to the next boundary. A type that does not occur gives an empty body,
    // which makes the caller's compare fail.
    const qsizetype at = mail.indexOf(type);
    if (at < 0)
        return {};
    const qsizetype start = mail.indexOf("\r\n\r\n", at) + 4;
    // The Base64 alphabet has no '-', so the first -- after the header can only be the boundary; a
    // body without one runs to the end of the mail.
    qsizetype end = mail.indexOf("--", start);
    if (end < 0)
        end = mail.size();
    return QByteArray::fromBase64(mail.mid(start, end - start));
}

// Of the arguments, the second shows up in the kind box and the fourth is the mail address. The
// caller owns the window, which is null when the factory gives no addmail.
std::unique_ptr<addmail> openMail(const QVariantList &args)
{
    registerComms();
    std::unique_ptr<addmail> w(qobject_cast<addmail *>(FormFactory::instance().create(QStringLiteral("addmail"))));
    if (w)
        w->open(args);
    return w;
}

} // namespace

class tst_commsmail : public QObject
{
    Q_OBJECT

private slots:
    void plainAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "guest@example.com" << true;
        QTest::newRow("blank") << "" << false;
        QTest::newRow("two") << "a@b.c,d@e.f" << false;
        QTest::newRow("semicolon") << "a@b.c;d@e.f" << false;
        // A line break in the address would start a header line of its own in the mail.
        QTest::newRow("line break") << "a@b.c\r\nBcc: x@y.z" << false;
        QTest::newRow("blank inside") << "a@b.c d@e.f" << false;
        // It has an @, but a sendmail-style program would take the leading - as the start of an
        // option.
        QTest::newRow("option") << "-oQ/tmp@x" << false;
        QTest::newRow("no at") << "guest" << false;
    }
    void plainAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, plain);
        QCOMPARE(singleMailAddress(address), plain);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("crlf");
        // Lone CRs and lone LFs turn into CR LF, while a pair already complete is not doubled; the
        // two CRs here give two pairs.
        QTest::newRow("cr") << "a\rb\r" << "a\r\nb\r\n";
        QTest::newRow("crlf kept") << "a\r\nb" << "a\r\nb";
        QTest::newRow("lf") << "a\nb" << "a\r\nb";
    }
    void lineEnds()
    {
        QFETCH(QString, text);
        QFETCH(QString, crlf);
        QCOMPARE(crlfLineEnds(text), crlf);
    }

    // "at once": the MIME message on the program's input, subject encoded, the attachment a part,
    // nothing shown, the window open, the folder kept.
    void atOnce()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        MailRecording rec;
        registerCommsSettings();
        // 0 takes the way through mail_send_command, 1 the way through mail_client_command.
        setSetting(QStringLiteral("mail_show_window"), QStringLiteral("0"));
        setSetting(QStringLiteral("mail_send_command"), rec.program());
        const QString file = QDir(rec.folder()).filePath(QStringLiteral("房價 a.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given because of the NUL inside, 8 + 1 + 5 = 14 bytes; without it writing
        // would stop after "attached".
        f.write("attached\0bytes", 14);
        f.close();
        test::ScriptedMessenger m;
        // The blanks around the address must be gone in the To line checked below.
        auto w = openMail({"C001", "客戶", "王小明", " guest@example.com "});
        QVERIFY(w);
        QCOMPARE(w->box(QStringLiteral("kind"))->text(), QStringLiteral("客戶"));
        // If the line break survived into the header, the rest would become a Bcc line; the check
        // against one comes below.
        w->box(QStringLiteral("subject"))->setText(QStringLiteral("優惠\r\nBcc: x@y.z"));
        w->text()->setPlainText(QStringLiteral("您好\n第二行"));
        // Replaces the file dialog, which would wait for a user.
        addmail::fileChooser() = [file](QWidget *) { return file; };
        w->findChild<QPushButton *>(QStringLiteral("attachbtn"))->click();
        QCOMPARE(w->box(QStringLiteral("attachment"))->text(), file);
        const QString folder = QDir::currentPath();
        w->findChild<QPushButton *>(QStringLiteral("sendbtn"))->click();
        QCOMPARE(m.texts(), QStringList{});
        QVERIFY(!w->isReleased());
        QCOMPARE(QDir::currentPath(), folder);
        // -t makes a sendmail-style program read the recipients from the headers, so no address is
        // among the arguments; -i keeps a line with a single dot from ending the mail.
        QCOMPARE(rec.arguments(), (QStringList{"-i", "-t"}));
        const QByteArray mail = rec.input();
        QVERIFY2(mail.startsWith("To: guest@example.com\r\nSubject: =?UTF-8?B?"), mail.constData());
        QVERIFY(!mail.contains("\nBcc:"));
        QCOMPARE(QString::fromUtf8(partBody(mail, "text/plain")), QStringLiteral("您好\n第二行"));
        QCOMPARE(partBody(mail, "application/octet-stream"), QByteArray("attached\0bytes", 14));
    }

    // Through the mail client's window: the hand-over program's arguments; a blank address is
    // handed over unchanged.
    void throughWindow()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        MailRecording rec;
        registerCommsSettings();
        setSetting(QStringLiteral("mail_show_window"), QStringLiteral("1"));
        setSetting(QStringLiteral("mail_client_command"), rec.program());
        test::ScriptedMessenger m;
        auto w = openMail({"", "", "", ""});
        QVERIFY(w);
        w->box(QStringLiteral("subject"))->setText(QStringLiteral("主題"));
        w->text()->setPlainText(QStringLiteral("a=b"));
        w->findChild<QPushButton *>(QStringLiteral("sendbtn"))->click();
        QCOMPARE(m.texts(), QStringList{});
        // The blank address adds no argument, and a=b arrives as one piece.
        QCOMPARE(rec.arguments(), (QStringList{"--utf8", "--subject", "主題", "--body", "a=b"}));
    }

    void throughXdgEmail()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
            QSKIP("xdg-email is not installed");
        test::StoreSite s;
        QVERIFY(s.ok);
        MailRecording rec;
        // xdg-email runs a program of this name when it finds one on the PATH, so the link puts
        // the recorder in place of a real mail client.
        QVERIFY(QFile::link(rec.program(), QDir(rec.folder()).filePath(QStringLiteral("xdg-email-hook.sh"))));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", rec.folder().toLocal8Bit() + ":" + oldPath);
        registerCommsSettings();
        setSetting(QStringLiteral("mail_show_window"), QStringLiteral("1"));
        setSetting(QStringLiteral("mail_client_command"), QStringLiteral("xdg-email"));
        test::ScriptedMessenger m;
        auto w = openMail({"C1", "客戶", "", "guest@example.com"});
        w->box(QStringLiteral("subject"))->setText(QStringLiteral("房 & 價"));
        w->findChild<QPushButton *>(QStringLiteral("sendbtn"))->click();
        // Put back before the compares, since a failing QCOMPARE returns at once and would leave
        // the changed PATH to later tests.
        qputenv("PATH", oldPath);
        QCOMPARE(m.texts(), QStringList{});
        // 房 is E6 88 BF and 價 is E5 83 B9 in UTF-8; the & has to be %26, or it would begin a new
        // field of the mailto address. The empty text adds no body field.
        QCOMPARE(rec.arguments(), QStringList{QStringLiteral("mailto:guest@example.com?subject=%E6%88%BF%20%26%20%E5%83%B9")});
    }

    // Refusals (nothing run) and failures (the failure text), the window open with its inputs.
    void refusals_data()
    {
        QTest::addColumn<QString>("showWindow");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("attachment");
        // Above 0 the recorder ends with this code, 0 lets it succeed, and -1 names a program that
        // does not exist.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Separates refusals made before anything is started from failures reported afterwards; a
        // program that cannot be found counts as not run.
        QTest::addColumn<bool>("ran");
        const QString bad = QStringLiteral("W EMAIL須為一個正確的郵件位址,郵件未傳送");
        QTest::newRow("blank address") << "0" << "" << "" << 0 << bad << false;
        QTest::newRow("two addresses") << "0" << "a@b.c, d@e.f" << "" << 0 << bad << false;
        QTest::newRow("missing attachment") << "0" << "a@b.c" << "/no/such/file.txt" << 0
                                            << "W郵件附件/no/such/file.txt不存在或無法讀取,郵件未傳送" << false;
        QTest::newRow("missing attachment, window") << "1" << "a@b.c" << "/no/such/file.txt" << 0
                                                    << "W郵件附件/no/such/file.txt不存在或無法讀取,郵件未傳送" << false;
        QTest::newRow("exit code") << "0" << "a@b.c" << "" << 3 << kFailure << true;
        QTest::newRow("exit code, window") << "1" << "a@b.c" << "" << 3 << kFailure << true;
        QTest::newRow("no program") << "0" << "a@b.c" << "" << -1 << kFailure << false;
        QTest::newRow("no program, window") << "1" << "a@b.c" << "" << -1 << kFailure << false;
    }
    void refusals()
    {
        QFETCH(QString, showWindow);
        QFETCH(QString, address);
        QFETCH(QString, attachment);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, ran);
        test::StoreSite s;
        QVERIFY(s.ok);
        MailRecording rec;
        if (exitCode > 0)
            rec.failWith(exitCode);
        const QString program = exitCode < 0 ? rec.folder() + QStringLiteral("/no-such-mailer") : rec.program();
        registerCommsSettings();
        setSetting(QStringLiteral("mail_show_window"), showWindow);
        // Both commands name the same program, so showWindow alone decides which way is tested.
        setSetting(QStringLiteral("mail_send_command"), program);
        setSetting(QStringLiteral("mail_client_command"), program);
        test::ScriptedMessenger m;
        auto w = openMail({"C1", "客戶", "", address});
        w->box(QStringLiteral("attachment"))->setText(attachment);
        w->text()->setPlainText(QStringLiteral("text"));
        w->findChild<QPushButton *>(QStringLiteral("sendbtn"))->click();
        QCOMPARE(m.texts(), QStringList{message});
        QCOMPARE(rec.called(), ran);
        QVERIFY(!w->isReleased());
        QCOMPARE(w->text()->toPlainText(), QStringLiteral("text"));
    }

    // mailctm: the address-less and unticked rows dropped, one mail at once per row in order,
    // the text's line ends CR LF; a program that fails shows the failure text per row and goes on.
    void bulk_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("sent") << 0;
        QTest::newRow("failing program") << 1;
    }
    void bulk()
    {
        QFETCH(int, exitCode);
        test::StoreSite s;
        QVERIFY(s.ok);
        MailRecording rec;
        if (exitCode)
            rec.failWith(exitCode);
        // C2 has no address and C4 is unticked below, so C1 and C3 are the ones mailed.
        const char *rows[][2] = {{"C1", "a@b.c"}, {"C2", ""}, {"C3", "c@d.e"}, {"C4", "f@g.h"}};
        for (const auto &r : rows)
            s.add(QStringLiteral("ctm"), {{"ctmno", r[0]}, {"email", r[1]}});
        registerComms();
        registerCommsSettings();
        setSetting(QStringLiteral("mail_show_window"), QStringLiteral("1"));
        setSetting(QStringLiteral("mail_send_command"), rec.program());
        // The window is switched on and its command leads nowhere: the bulk run has to use
        // mail_send_command regardless, or the "sent" case would show failure texts.
        setSetting(QStringLiteral("mail_client_command"), QStringLiteral("/no/such/client"));
        test::ScriptedMessenger m;
        std::unique_ptr<mailctm> w(qobject_cast<mailctm *>(FormFactory::instance().create(QStringLiteral("mailctm"))));
        QVERIFY(w);
        w->open();
        QCOMPARE(w->windowTitle(), QStringLiteral("客戶整批郵件發送"));
        w->button(QStringLiteral("query"))->click();
        // The query lists the customer without an address too; that row and the unticked one drop
        // out on sending, which leaves 4 - 2 = 2.
        QCOMPARE(w->list()->rowCount(), 4);
        w->button(QStringLiteral("toggle"))->click();
        w->list()->item(3, 6)->setCheckState(Qt::Unchecked);
        w->subject()->setText(QStringLiteral(" 通知 "));
        w->text()->setPlainText(QStringLiteral("line1\rline2"));
        const QString folder = QDir::currentPath();
        w->button(QStringLiteral("send"))->click();
        // The mails may still be going out when the click returns, so the run is waited for, up to
        // 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w->sending(), 20000);
        QCOMPARE(w->list()->rowCount(), 2);
        QCOMPARE(QDir::currentPath(), folder);
        const QString done = QStringLiteral("S通知郵件傳送完成!") + folder;
        // A failing program gives one failure text per mailed row, two here, and the closing text
        // still follows.
        QCOMPARE(m.texts(), (exitCode ? QStringList{kFailure, kFailure, done} : QStringList{done}));
        const QByteArray mails = rec.input();
        // The recorded input holds both mails in a row; cutting at the second To line keeps
        // partBody inside one mail.
        const qsizetype second = mails.indexOf("To: c@d.e\r\n");
        // The subject was typed with a blank at both ends and has to be trimmed before it is
        // encoded.
        QVERIFY(mails.startsWith("To: a@b.c\r\nSubject: " + ("=?UTF-8?B?" + QStringLiteral("通知").toUtf8().toBase64() + "?=")));
        QVERIFY(second > 0);
        QCOMPARE(partBody(mails.left(second), "text/plain"), QByteArray("line1\r\nline2"));
        QCOMPARE(partBody(mails.mid(second), "text/plain"), QByteArray("line1\r\nline2"));
        QVERIFY(!mails.contains("f@g.h"));
    }
};

QTEST_MAIN(tst_commsmail)
#include "tst_commsmail.moc"
