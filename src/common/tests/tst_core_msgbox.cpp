/*
 * Checks the rules behind msgbox without opening a window: the first letter of a message picks the
 * buttons, icon and caption, and the rest is the text to show. TempSite supplies a scripted
 * messenger; a test queues an answer, calls msgbox and then reads the recorded BoxRequest entries.
 * An answer must be queued before the question is asked, and a question without one is reported as
 * a test failure. Separate tests cover the message built from a store error and the external
 * player started by bellbox.
 */
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "testsupport/tempsite.h"

#include <QtTest>

using namespace vm;

// QTest::addColumn needs a type known to Qt's meta-type system, and this makes the button lists
// usable as a column.
Q_DECLARE_METATYPE(QList<int>)

class TestCoreMsgbox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxes_data();
    void boxes();
    void statusWindows();
    void noCodeShowsNothing_data();
    void noCodeShowsNothing();
    void unexpectedQuestionFailsLoudly();
    void storeFailuresGetTheirBox();
    void bellboxHandsTheFileToThePlayer();
};

// Seven codes in two languages give fourteen rows, and three single rows add the lower-case code,
// the empty text and the line break.
void TestCoreMsgbox::boxes_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("answer");     // scripted; 0 = none needed
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    const QString mw = QStringLiteral("Message window");
    // Only the Chinese caption differs from code to code; in English they all share the one in mw.
    struct Code { const char *code; QList<int> buttons; BoxIcon icon; const char *zh; int answer; };
    const QList<Code> codes = {
        {"S", {BoxOk}, BoxIcon::Information, "訊息視窗", 0},
        {"W", {BoxOk}, BoxIcon::Stop, "警示視窗", 0},
        {"X", {BoxOk, BoxCancel}, BoxIcon::Stop, "警示視窗", BoxCancel},
        {"Y", {BoxYes, BoxNo}, BoxIcon::Question, "選擇視窗", BoxNo},
        {"Z", {BoxYes, BoxNo, BoxCancel}, BoxIcon::Question, "選擇視窗", BoxCancel},
        {"R", {BoxRetry, BoxCancel}, BoxIcon::Question, "訊息視窗", BoxRetry},
        {"I", {BoxAbort, BoxRetry, BoxIgnore}, BoxIcon::Question, "訊息視窗", BoxIgnore},
    };
    for (bool english : {false, true}) {
        for (const Code &c : codes) {
            const QString caption = english ? mw : QString::fromUtf8(c.zh);
            // S and W have a single button and no scripted answer, so BoxOk is expected; for the
            // others the scripted button must come back, BoxNo in the case of Y.
            const int result = c.answer ? c.answer : BoxOk;
            // The text is wrapped in two blanks on each side, while the expected text has none, so
            // each of these rows also checks that both ends are trimmed.
            QTest::addRow("%s %s", c.code, english ? "en" : "zh")
                << english << QString::fromLatin1(c.code) + QStringLiteral("  存檔不成功,請重存!  ")
                << c.buttons << int(c.icon) << caption << c.answer << result
                << QStringLiteral("存檔不成功,請重存!");
        }
    }
    QTest::newRow("lower-case code") << false << QStringLiteral("y存檔完畢!是否繼續")
                                     << QList<int>{BoxYes, BoxNo} << int(BoxIcon::Question)
                                     << QStringLiteral("選擇視窗") << int(BoxYes) << int(BoxYes)
                                     << QStringLiteral("存檔完畢!是否繼續");
    // A code with nothing behind it still opens its box, with an empty text.
    QTest::newRow("S alone") << false << QStringLiteral("S") << QList<int>{BoxOk}
                             << int(BoxIcon::Information) << QStringLiteral("訊息視窗") << 0
                             << int(BoxOk) << QString();
    QTest::newRow("carriage return breaks the line")
        << true << QStringLiteral("W第一行\r第二行") << QList<int>{BoxOk} << int(BoxIcon::Stop) << mw
        << 0 << int(BoxOk) << QStringLiteral("第一行\n第二行");
}

void TestCoreMsgbox::boxes()
{
    QFETCH(bool, english);
    QFETCH(QString, message);
    QFETCH(QList<int>, buttons);
    QFETCH(int, icon);
    QFETCH(QString, caption);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, shown);

    test::TempSite site;
    setSetting("english_ui", english ? "!" : "0");
    // Queued only where a question is expected: an answer left over would fail the pending() check
    // below.
    if (answer)
        site.messenger().answer(answer);
    QCOMPARE(msgbox(message), result);
    QCOMPARE(site.messenger().pending(), 0);
    // texts() holds the message exactly as the caller passed it, with code and blanks, while the
    // request's text has both removed.
    QCOMPARE(site.messenger().texts(), QStringList{message});
    const BoxRequest &r = site.messenger().requests().constFirst();
    QCOMPARE(r.buttons, buttons);
    QCOMPARE(int(r.icon), icon);
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.text, shown);         // the message stays the caller's, in either language
    QVERIFY(!r.status);
}

void TestCoreMsgbox::statusWindows()
{
    test::TempSite site;
    for (bool english : {false, true}) {
        // A blank serves as the value for "not English" here, where boxes() uses "0".
        setSetting("english_ui", english ? "!" : " ");
        // Both passes share one site, so the records of the first must go, or the second would
        // count four requests instead of two.
        site.messenger().clear();
        QCOMPARE(msgbox(QStringLiteral("D 2、檢查表記錄數目     正常")), 0);
        QCOMPARE(msgbox(QStringLiteral("c圖表整理中,請稍後")), 0);
        const auto &req = site.messenger().requests();
        QCOMPARE(req.size(), 2);
        QVERIFY(req.at(0).status && req.at(0).waitForKey);
        QCOMPARE(req.at(0).text, QStringLiteral("2、檢查表記錄數目     正常"));
        QVERIFY(req.at(1).status && !req.at(1).waitForKey);
        // The message was passed with a small c; the request records the capital, so later
        // comparisons need only one form.
        QCOMPARE(req.at(1).code, QChar('C'));
        QVERIFY(req.at(0).caption.isEmpty() && req.at(0).buttons.isEmpty());
    }
}

void TestCoreMsgbox::noCodeShowsNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString();
    QTest::newRow("typed without its code") << QStringLiteral("存檔不成功");
    QTest::newRow("other letter") << QStringLiteral("Q what");
}

// A message whose first character is not a known code returns 0 and is never recorded, whether it
// is empty, starts with a Chinese character or starts with another letter.
void TestCoreMsgbox::noCodeShowsNothing()
{
    QFETCH(QString, message);
    test::TempSite site;
    QCOMPARE(msgbox(message), 0);
    QVERIFY(site.messenger().texts().isEmpty());
}

void TestCoreMsgbox::unexpectedQuestionFailsLoudly()
{
    // A question nobody scripted fails the test (recorded here as the expected failure) and gets
    // the default button, so the code under test goes on predictably.
    test::TempSite site;
    // QEXPECT_FAIL applies to the next check that runs, which is the one the scripted messenger
    // makes inside msgbox. If that check passed, Qt Test would report an unexpected pass, so the
    // line proves that the messenger really complains. Continue lets the test go on afterwards.
    QEXPECT_FAIL("", "a question without a scripted answer must fail the test", Continue);
    const int r = msgbox(QStringLiteral("Y繼續?"));
    QCOMPARE(r, int(BoxYes));
    site.messenger().answer(BoxOk); // not a button of a Yes/No box
    QEXPECT_FAIL("", "an answer that is not a button of the box must fail the test", Continue);
    msgbox(QStringLiteral("Z繼續?"));
    // Both questions are still recorded, one Y and one Z, although neither got a usable answer.
    QCOMPARE(site.messenger().count('Y') + site.messenger().count('Z'), 2);
}

void TestCoreMsgbox::bellboxHandsTheFileToThePlayer()
{
    // A stand-in player on the path that writes down its arguments.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString player = dir.filePath("aplay"), out = dir.filePath("played.txt");
    {
        QFile f(player);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script prints the argument count and then the arguments, each followed by a bar, so
        // "1|name|" shows that the whole name arrived as one argument. Writing to a .tmp name and
        // renaming it keeps the polling below from reading half a file. mv needs its full path
        // because PATH holds only the temporary folder.
        f.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$BELL_OUT.tmp\" && /bin/mv \"$BELL_OUT.tmp\" \"$BELL_OUT\"\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is replaced, not extended, so that a real player on the machine cannot be picked
    // instead.
    qputenv("PATH", QFile::encodeName(dir.path()));
    qputenv("BELL_OUT", QFile::encodeName(out));

    bellbox(dir.filePath("no such sound.wav"));         // nothing to play: no player started
    const QString sound = dir.filePath("門鈴 $(touch x).wav"); // taken as a name, never as a command
    {
        QFile f(sound);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    bellbox(sound);                                      // returns at once
    // Restoring PATH here relies on bellbox having looked up the player before it returned.
    qputenv("PATH", oldPath);
    // The player runs as a separate process, so its output is polled for, up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), "1|" + sound + "|");
    QVERIFY(!QFile::exists(dir.filePath("x")));
}

// A busy store gives an S message, the information box, while the four other kinds tested give W,
// the stop box. The error's own text follows the letter unchanged.
void TestCoreMsgbox::storeFailuresGetTheirBox()
{
    using vm::db::StoreError;
    QCOMPARE(vm::boxText({StoreError::Kind::Busy, QStringLiteral("目前檔案被鎖定,請重試")}),
             QStringLiteral("S目前檔案被鎖定,請重試"));
    for (StoreError::Kind k : {StoreError::Kind::TooWide, StoreError::Kind::NoField, StoreError::Kind::Duplicate,
                               StoreError::Kind::Write})
        QCOMPARE(vm::boxText({k, QStringLiteral("x")}), QStringLiteral("Wx"));
}

QTEST_GUILESS_MAIN(TestCoreMsgbox)
#include "tst_core_msgbox.moc"
