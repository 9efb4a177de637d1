// setmark and advmark: byte-exact saves, counters, the SMS balance query against a local HTTP
// server, and a setting another station wrote surviving a save.

#include "common/appcontext.h"
#include "common/init.h"
#include "common/settings.h"
#include "platform/text/big5.h"
#include "shell/password.h"
#include "shell/settingspanel.h"
#include "shell/settingswindows.h"
#include "shell/shellforms.h"
#include "shell/smsbalance.h"
#include "shell/vmtool.h"
#include "gatewayserver.h"
#include "testsupport/keyring.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace vm;
using text::big5Mid;

namespace {

// Runs both Init phases again, as a restart would, so the checks after it read what a save left
// behind and not the values still in memory. The outcome of the first phase is ignored; only the
// second decides the return value.
bool reload()
{
    Init(0);
    return Init(1).ok;
}

// Pads the head with letters that follow the Big5 byte position, up to 500 bytes: position 1 gets
// 'a', 26 gets 'z', 27 'a' again. With the four-byte head 客戶 the first letter is 'e', at position
// 5. A field written one byte off therefore shows up as a wrong letter. A head already 500 bytes
// or wider comes back unchanged.
QString fiveHundred(const QString &head)
{
    QString s = head;
    while (text::big5Width(s) < 500)
        s += QChar(QLatin1Char('a' + text::big5Width(s) % 26));
    return s;
}

} // namespace

// Drives the two settings windows and the technician console against a site set up inside the
// test. The saving tests share one course: put known strings in memory, write them to the file,
// work the controls, save, reload, then compare byte ranges. The settings live in the global app()
// context, so a test sets the values it depends on itself and does not count on what an earlier
// one left. The balance tests talk to a gateway on this machine, on the fixed port
// kSmsGatewayPort, which must be free.
class tst_settingswindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keeps the desktop keyring out of reach for the whole run; advmarkSave and balanceButton
        // expect the messages given when it cannot be used.
        test::withoutSessionBus();
        registerShellForms();
    }

    // advmark: positions 1-177 from the controls, 178-500 byte for byte as they were.
    void advmarkSave()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        // 'x' at 1 (no digit: first option, saved '0'), '5' at 42 (no such option: kept).
        QString five = fiveHundred(QString());
        five = text::big5Replace(five, 1, 1, QStringLiteral("x"));
        five = text::big5Replace(five, 42, 1, QStringLiteral("5"));
        five = text::big5Replace(five, 73, 20, QString(20, QLatin1Char(' ')));   // no gateway password kept
        app()._xsysmark5 = five;
        QVERIFY(writeSettings());   // the site's file as it stands
        advmark w;
        // The last number picks the page, counted from one, while the tab index counts from zero:
        // 7 here opens index 6, and the 2 in smsGatewayHostSaved opens index 1.
        w.open({6, 32, 7});
        QCOMPARE(w.pages()->currentIndex(), 6);
        SettingsPanel *p = w.panel();
        QCOMPARE(p->options(QStringLiteral("caller_id_enabled"))->checkedId(), 0);
        // -1 is what QButtonGroup gives when no button is checked. The unknown '5' must not select
        // an option, because the save would then replace it.
        QCOMPARE(p->options(QStringLiteral("extension_by_account"))->checkedId(), -1);
        QCOMPARE(p->text(QStringLiteral("caller_id_folder"))->text(), big5Mid(five, 2, 40));
        // The blanks in front are dropped on saving: the 14 bytes of the path start at position 2
        // and 26 spaces fill the field to 40.
        p->text(QStringLiteral("caller_id_folder"))->setText(QStringLiteral("  Z:\\VMCTI\\DATA\\"));
        p->text(QStringLiteral("sms_account"))->setText(QString(11, QChar(0x5e33)));   // 22 bytes typed
        // The box itself cuts the text to the field's 20 bytes, on a character boundary: ten
        // two-byte characters stay and the eleventh goes.
        QCOMPARE(text::big5Width(p->text(QStringLiteral("sms_account"))->text()), 20);
        // An emptied box has to overwrite the old byte with a blank; position 50 held 'x' from the
        // pattern before.
        p->text(QStringLiteral("message_number_prefix"))->setText(QString());
        p->text(QStringLiteral("sms_password"))->setText(QStringLiteral("gw-secret"));   // no keyring here
        // The id of the chosen button is the digit stored: 2 goes to position 52, and 3 from the
        // next line to position 97.
        p->options(QStringLiteral("sms_provider"))->button(2)->setChecked(true);
        p->options(QStringLiteral("todo_numbering"))->button(3)->setChecked(true);
        // The save succeeds although the password could not be kept. The warning about it comes
        // first and the success message second, and the comparison below fixes that order.
        QVERIFY(w.save());
        QCOMPARE(s.messenger().texts(), (QStringList{QStringLiteral("W桌面密碼庫無法使用,簡訊密碼未儲存"),
                                                     QStringLiteral("S進階參數更新完成,請關閉本系統,重新進入")}));
        QVERIFY(reload());
        const QString now = app()._xsysmark5;
        // Positions count Big5 bytes from 1, not characters. The last row covers 178 to 500, which
        // is 323 bytes, and proves that the save left the tail alone.
        const struct { int pos, len; QString value; } expected[] = {
            {1, 1, QStringLiteral("0")},
            {2, 40, text::big5PadRight(QStringLiteral("Z:\\VMCTI\\DATA\\"), 40)},
            {42, 1, QStringLiteral("5")},
            {43, 5, big5Mid(five, 43, 5).trimmed().leftJustified(5)},
            {50, 1, QStringLiteral(" ")},
            {52, 1, QStringLiteral("2")},
            {53, 20, QString(10, QChar(0x5e33))},
            {73, 20, QString(20, QLatin1Char(' '))},   // the password never in the file
            {97, 1, QStringLiteral("3")},
            {178, 323, big5Mid(five, 178, 323)},
        };
        // The first row that differs ends the test, so the message carries the position to tell
        // which field it was.
        for (const auto &e : expected)
            QVERIFY2(big5Mid(now, e.pos, e.len) == e.value, qPrintable(QStringLiteral("position %1").arg(e.pos)));
    }

    // The SMS gateway's host: a box on the SMS page, saved with the page and read back at the
    // next start.
    void smsGatewayHostSaved()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        advmark w;
        w.open({6, 32, 2});
        QLineEdit *host = w.panel()->text(QStringLiteral("sms_gateway_host"));
        QVERIFY(host);
        QCOMPARE(w.pages()->currentIndex(), 1);
        // isVisibleTo asks whether the box would show if the window did, so it holds only while
        // the page with the box is the current one.
        QVERIFY(host->isVisibleTo(&w));
        host->setText(QStringLiteral("sms.example.test:8080"));
        QVERIFY(w.save());
        QVERIFY(reload());
        QCOMPARE(settings::smsGatewayHost.text().trimmed(), QStringLiteral("sms.example.test:8080"));
    }

    // The counters: written on leaving the box in the table's own form, whatever the window does
    // afterwards; any other text is refused naming the box.
    void counters()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        advmark w;
        w.open({6, 1});
        CounterBox *c = w.counter(QStringLiteral("sveventno"));
        QVERIFY(c);
        c->box()->setText(QStringLiteral("M00041"));
        // commit() writes to the table at once. No save() follows in this test, so the value found
        // after release() can only come from here.
        QVERIFY(c->commit());
        c->box()->setText(QStringLiteral("M41"));
        QVERIFY(!c->commit());
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("W目前編號應為一個起始字元加五位數字,未更新:[01]留言單號"));
        // A refused text does not stay in the box: it falls back to the last accepted number.
        QCOMPARE(c->box()->text(), QStringLiteral("M00041"));
        w.release();   // quit
        // The query returns a list, so the comparison also requires exactly one row in the table.
        QCOMPARE(s.column(QStringLiteral("SELECT sveventno FROM crseqno")), QStringList{QStringLiteral("M00041")});

        // The same path through the other window, whose counter lies in seqno and not in crseqno.
        setmark m;
        m.open({7, 4});
        CounterBox *b = m.counter(QStringLiteral("orsalcseqno"));
        b->box()->setText(QStringLiteral("B00007"));
        QVERIFY(b->commit());
        m.release();
        QCOMPARE(s.column(QStringLiteral("SELECT orsalcseqno FROM seqno")), QStringList{QStringLiteral("B00007")});
    }

    void balanceReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("balance");
        QTest::newRow("balance") << QByteArray("AccountPoint=250\r\n") << int(SmsBalance::Balance) << QStringLiteral("250");
        // The balance is text, not a parsed number: what follows the word is kept to the end of
        // the reply, with the line break taken out.
        QTest::newRow("inside a page") << QByteArray("<html>x AccountPoint=12 y\n</html>") << int(SmsBalance::Balance)
                                       << QStringLiteral("12 y</html>");
        // The 's' before the equals sign means that AccountPoint= does not occur, so a similar
        // word is not taken for the balance.
        QTest::newRow("no word") << QByteArray("MyAccountPoints=5") << int(SmsBalance::NoWord) << QString();
        // 120 digits come in and 98 are kept, with the line end gone as well.
        QTest::newRow("over 98") << "AccountPoint=" + QByteArray(120, '7') + "\r\n" << int(SmsBalance::Balance)
                                 << QString(98, QLatin1Char('7'));
    }
    void balanceReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, balance);
        Gateway g(kSmsGatewayPort, body);
        QVERIFY(g.listening());
        // The password holds characters that would break the query string if sent raw: '&' becomes
        // %26, '=' %3D and the space %20. 密 is sent as its Big5 bytes B1 4B; the second is the
        // letter K, which needs no escape, hence %B1K.
        const SmsBalance r = querySmsBalance(QStringLiteral("127.0.0.1"), kSmsGatewayPort, QStringLiteral("acct"),
                                             QStringLiteral("p&w= 密"), 5000);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.balance, balance);
        QCOMPARE(g.requestLine(),
                 QByteArray("GET /SmQueryGet.asp?username=acct&password=p%26w%3D%20%B1K HTTP/1.1"));
    }

    void balanceFailures()
    {
        {
            // The inner block ends the gateway's life, which frees the port for the refused query
            // after it.
            Gateway silent(kSmsGatewayPort, "AccountPoint=1", true);
            QVERIFY(silent.listening());
            QElapsedTimer t;
            t.start();
            QCOMPARE(int(querySmsBalance(QStringLiteral("127.0.0.1"), kSmsGatewayPort, QStringLiteral("a"),
                                         QStringLiteral("b"), 800).kind),
                     int(SmsBalance::Failed));
            // A refused connection would give Failed as well, so the time shows that the query
            // really waited for an answer. 700 against the limit of 800 ms leaves room for timer
            // inaccuracy.
            QVERIFY(t.elapsed() >= 700);
        }
        // Nothing listens any more.
        QCOMPARE(int(querySmsBalance(QStringLiteral("127.0.0.1"), kSmsGatewayPort, QStringLiteral("a"),
                                     QStringLiteral("b"), 3000).kind),
                 int(SmsBalance::Failed));
    }

    // The button: the saved account (not what is typed since), the wait shown half a second at
    // least, the messages; a provider other than '0' asks nothing.
    void balanceButton()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        // The SMS settings are set by name below, before this test has built a window, so they are
        // registered first.
        registerSettingsWindowSettings();
        setSetting(QStringLiteral("sms_gateway_host"), QStringLiteral("127.0.0.1"));
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("0"));
        setSetting(QStringLiteral("sms_account"), QStringLiteral("saved"));
        advmark w;
        w.open({6, 19, 2});
        // No keyring to keep the password in or to read it from: said, and nothing asked.
        {
            Gateway g(kSmsGatewayPort, "AccountPoint=250\n");
            w.queryBalance();
            QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("S 桌面密碼庫無法使用,無法取得簡訊密碼")});
            // The message alone would not prove that the query was held back; the empty request
            // line does.
            QVERIFY(g.requestLine().isEmpty());
        }
        s.messenger().clear();
        // A password an earlier installation kept in clear is still used.
        setSetting(QStringLiteral("sms_password"), QStringLiteral("pw"));
        // Typed but not saved: the request checked below must still carry the account "saved".
        w.panel()->text(QStringLiteral("sms_account"))->setText(QStringLiteral("typed"));
        {
            Gateway g(kSmsGatewayPort, "AccountPoint=250\n");
            QElapsedTimer t;
            t.start();
            w.queryBalance();
            // The local gateway answers almost at once, so half a second can only come from the
            // minimum time the wait message stays up.
            QVERIFY(t.elapsed() >= 500);
            QVERIFY(g.requestLine().contains("username=saved&password=pw"));
            QCOMPARE(s.messenger().texts(),
                     (QStringList{QStringLiteral("C網頁讀取中...."), QStringLiteral("S 目前簡訊剩餘250通")}));
        }
        s.messenger().clear();
        // The gateway went away with the block above, so this query meets a refused connection.
        w.queryBalance();   // closed port
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 查詢簡訊主機失敗,請檢查是否可上網或是稍候再查詢"));
        s.messenger().clear();
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("1"));
        w.queryBalance();
        // The port is still closed, so a query would have left the failure message; silence shows
        // that none was tried.
        QVERIFY(s.messenger().texts().isEmpty());
        w.release();
    }

    // setmark: the save steps as a table of positions; blank string-1 places become '0', others
    // untouched; strings 2 and 4 become 400 bytes; string 0 keeps 61-400.
    void setmarkSave()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        AppContext &c = app();
        c._xsysmark = text::big5Replace(fiveHundred(QString()), 31, 1, QStringLiteral(" "));
        c._xsysmark = text::big5Replace(c._xsysmark, 291, 1, QStringLiteral("3"));
        c._xsysmark = text::big5Replace(c._xsysmark, 262, 1, QStringLiteral(" "));
        // Copied after the three edits, so the ranges expected to be untouched are compared with
        // what the window really opened on.
        const QString one = c._xsysmark;
        c._xsysmark0 = QString(500, QLatin1Char('0'));
        // A marker among equal zeros: without it a shift within positions 61 to 400 would go
        // unseen.
        c._xsysmark0 = text::big5Replace(c._xsysmark0, 97, 1, QStringLiteral("!"));
        c._xsysmark2 = fiveHundred(QStringLiteral("客戶"));
        c._xsysmark3 = fiveHundred(QString());
        const QString three = c._xsysmark3;
        c._xformrgb = 0;
        QVERIFY(writeSettings());
        setmark w;
        w.open({7, 4});
        SettingsPanel *p = w.panel();
        QCOMPARE(p->options(QStringLiteral("date_format"))->checkedId(), 0);
        QCOMPARE(p->options(QStringLiteral("booking_numbering"))->checkedId(), 3);
        // String 0 holds only zeros in this field. The box shows the default folder instead, and
        // the save then writes that default to positions 1 to 40.
        QCOMPARE(p->text(QStringLiteral("custom_picture_folder"))->text(), QStringLiteral("jpg\\"));
        // A stored colour of 0 stands for this default, not for black.
        QCOMPARE(w.colour(), QColor(236, 233, 216));
        // colourDialog() hands out a replaceable function, so no real dialog opens and blocks the
        // test. An invalid QColor means cancelled, and the colour must stay as it was.
        setmark::colourDialog() = [](QWidget *, const QColor &) { return QColor(); };   // cancelled
        w.chooseColour();
        QCOMPARE(w.colour(), QColor(236, 233, 216));
        setmark::colourDialog() = [](QWidget *, const QColor &) { return QColor(1, 2, 3); };
        w.chooseColour();
        p->options(QStringLiteral("booking_numbering"))->button(1)->setChecked(true);
        p->text(QStringLiteral("customer_remark_caption_2"))->setText(QStringLiteral("備註二"));
        p->text(QStringLiteral("custom_title_picture"))->setText(QStringLiteral("title.jpg"));
        w.box(QStringLiteral("temppath"))->setText(QString());
        // A blank temporary folder stops the save with a message naming the box; the same window
        // can be corrected and saved again.
        QVERIFY(!w.save());
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("W[04]暫存目錄不可為空白,請輸入"));
        w.box(QStringLiteral("temppath"))->setText(QStringLiteral(" mytmp "));
        QVERIFY(w.save());
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("S系統參數更新完成,請關閉本系統,重新進入"));
        // Measured before the reload, which replaces the strings in memory.
        QCOMPARE(text::big5Width(c._xsysmark2), 400);
        QCOMPARE(text::big5Width(c._xsysmark0), 400);
        QVERIFY(reload());
        // Lengths are inclusive: 57 with 444 bytes ends at 500. In string 0, positions 61 to 96
        // are 36 zeros, 97 is the marker and 98 to 400 are 303 zeros, together 340 bytes. The
        // caption 備註二 takes six bytes, so four spaces complete its field of ten.
        const struct { QString which; int pos, len; QString value; } expected[] = {
            {QStringLiteral("1"), 31, 1, QStringLiteral("0")},          // blank became '0'
            {QStringLiteral("1"), 262, 1, QStringLiteral("0")},
            {QStringLiteral("1"), 291, 1, QStringLiteral("1")},
            {QStringLiteral("1"), 1, 30, big5Mid(one, 1, 30)},           // untouched
            {QStringLiteral("1"), 301, 200, big5Mid(one, 301, 200)},
            {QStringLiteral("0"), 1, 40, text::big5PadRight(QStringLiteral("jpg\\"), 40)},
            {QStringLiteral("0"), 41, 10, text::big5PadRight(QStringLiteral("title.jpg"), 10)},
            {QStringLiteral("0"), 61, 340, big5Mid(QString(500, QLatin1Char('0')), 61, 36) + QStringLiteral("!")
                                               + QString(303, QLatin1Char('0'))},
            {QStringLiteral("3"), 11, 10, text::big5PadRight(QStringLiteral("備註二"), 10)},
            {QStringLiteral("3"), 57, 444, big5Mid(three, 57, 444)},
            {QStringLiteral("2"), 401, 100, QString(100, QLatin1Char(' '))},
        };
        for (const auto &e : expected)
            QVERIFY2(big5Mid(*app().sysmark(e.which), e.pos, e.len) == e.value,
                     qPrintable(QStringLiteral("string %1 position %2: %3").arg(e.which).arg(e.pos)
                                    .arg(big5Mid(*app().sysmark(e.which), e.pos, e.len))));
        // The blanks around the name are trimmed and a closing backslash is added.
        QCOMPARE(app()._xtemppath, QStringLiteral("mytmp\\"));
        // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
        QCOMPARE(app()._xformrgb, 1 + 256.0 * 2 + 65536.0 * 3);
        QVERIFY(!settingIs(QStringLiteral("settlement_tax_editable"), QLatin1StringView("0")));
    }

    // A setting another station wrote after this run started survives the save.
    void otherStationSurvives()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        setmark w;
        w.open();
        // A separate process edits the file after the window has opened, so this program's memory
        // still holds the old value. The script puts 0912 right after the tab that ends the _xtel
        // entry's type column.
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys\np=sys.argv[1]\nt=open(p,encoding='utf-8').read()\n"
                                "open(p,'w',encoding='utf-8').write(t.replace('_xtel\\tC\\t','_xtel\\tC\\t0912'))"),
                 settingsFilePath()});
        QVERIFY(p.waitForFinished() && p.exitCode() == 0);
        // A save that wrote every value from memory would put the old _xtel back. The reload makes
        // the next check read the file, not that memory.
        QVERIFY(w.save());
        QVERIFY(reload());
        QCOMPARE(app()._xtel.trimmed(), QStringLiteral("0912"));
    }

    // Switching the login on while single mode runs on the shipped id and password (all zeros)
    // asks for new ones, stored as the login keeps them; given up, the login stays off. A site
    // with an id and password of its own is switched on as before, without a question. The same
    // from the settings window and from the technician console (its byte editor, and the whole
    // settings string as one variable).
    void loginOnAsksForOwnPassword_data()
    {
        QTest::addColumn<QString>("id");          // the site's single id and clear password
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("typed");   // id, password, again; empty: give up
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("road");            // 0 settings window, 1 console byte, 2 console variable
        // The shipped login fills its fields with zeros, ten for the id and fifteen for the
        // password.
        const QString zeroId(10, QLatin1Char('0')), zeroPwd(15, QLatin1Char('0'));
        // Three cases on three roads give nine rows; the tag keeps their names apart.
        for (int road = 0; road < 3; ++road) {
            const char *name[] = {"window", "console byte", "console variable"};
            const QString tag = QStringLiteral(" (%1)").arg(QLatin1String(name[road]));
            QTest::newRow(qPrintable("shipped, new login typed" + tag))
                << zeroId << zeroPwd << QStringList{"boss", "n3w pw", "n3w pw"} << true << true << road;
            QTest::newRow(qPrintable("shipped, given up" + tag)) << zeroId << zeroPwd << QStringList{} << true << false << road;
            QTest::newRow(qPrintable("own login" + tag))
                << QStringLiteral("boss") << QStringLiteral("secret") << QStringList{} << false << true << road;
        }
    }
    // Puts the site's login in the file with the check switched off, turns it on by the chosen
    // road, and lets a queued lambda answer the dialog if one appears. The outcome is checked
    // twice, in memory and again after a reload.
    void loginOnAsksForOwnPassword()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QStringList, typed);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        QFETCH(int, road);
        test::StoreSite s;
        QVERIFY(s.ok);
        setSetting(QStringLiteral("login_user_id"), id);
        setSetting(QStringLiteral("login_password"), password);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QVERIFY(writeSettings());
        setmark w;
        vmtool console;
        if (road == 0) {
            w.open({7, 4});
            w.panel()->options(QStringLiteral("login_required"))->button(1)->setChecked(true);
        } else {
            console.open();
        }
        // The three roads change the same flag: login_required is byte 40 of string 1, which the
        // console sets directly or by replacing the whole string. Each returns whether the change
        // was accepted, so one expectation fits all.
        const auto switchOn = [&] {
            if (road == 0)
                return w.save();
            if (road == 1)
                return console.setByte(QStringLiteral("1"), 40, QStringLiteral("1"));
            return console.setVariable(QStringLiteral("_xsysmark"),
                                       text::big5Replace(app()._xsysmark, 40, 1, QStringLiteral("1")));
        };
        bool seen = false;
        // Queued before the switch, because the dialog blocks inside that call and only its own
        // event loop can run the lambda. Without such a dialog the lambda returns early and seen
        // stays false.
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String("singlelogin"))
                return;
            seen = true;
            if (typed.isEmpty()) {
                // Giving up must make the switch return false and leave the flag off.
                d->reject();
                return;
            }
            // First the two passwords differ: refused, the dialog stays.
            d->findChild<QLineEdit *>(QStringLiteral("loginid"))->setText(typed.at(0));
            d->findChild<QLineEdit *>(QStringLiteral("loginpwd"))->setText(typed.at(1));
            d->findChild<QLineEdit *>(QStringLiteral("loginpwd2"))->setText(QStringLiteral("other"));
            auto *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            ok->click();
            // A mismatch must not close the dialog; the second click then succeeds with only the
            // repeated password corrected.
            QVERIFY(d->isVisible());
            d->findChild<QLineEdit *>(QStringLiteral("loginpwd2"))->setText(typed.at(2));
            ok->click();
        });
        // This comparison has to come first: it performs the switch, during which seen is set.
        QCOMPARE(switchOn(), saved);
        QCOMPARE(seen, asked);
        QCOMPARE(settingIs(QStringLiteral("login_required"), QLatin1StringView("1")), saved);   // in memory too
        if (asked)
            QCOMPARE(s.messenger().texts().first(),
                     QStringLiteral("S目前仍使用出廠的登入識別碼及密碼(全為0),啟動密碼檢查前請設定新的識別碼及密碼"));
        QVERIFY(reload());
        QCOMPARE(settingIs(QStringLiteral("login_required"), QLatin1StringView("1")), saved);
        if (asked && saved) {
            QCOMPARE(setting(QStringLiteral("login_user_id")).trimmed(), typed.at(0));
            // Once the hash is stored, the clear password field is blanked over its full fifteen
            // bytes.
            QCOMPARE(setting(QStringLiteral("login_password")), QString(15, QLatin1Char(' ')));
            QVERIFY(verifyPassword(typed.at(1), setting(QStringLiteral("login_password_hash"))));
            // Searches the raw file, so a clear copy of the password left under another setting
            // would be found too.
            QFile f(settingsFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains(typed.at(1).toUtf8()));
        } else {
            // Both the refused and the unasked case must leave the stored login as it was: still
            // zeros after giving up, still boss and secret for the site with its own.
            QCOMPARE(setting(QStringLiteral("login_user_id")).trimmed(), id);
            QCOMPARE(setting(QStringLiteral("login_password")).trimmed(), password);
        }
    }
};

// Supplies main() with the QApplication the widgets need. The class is declared in a source file,
// so its generated moc code is included here at the end.
QTEST_MAIN(tst_settingswindows)
#include "tst_settingswindows.moc"
