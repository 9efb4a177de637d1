/*
 * Drives the on-screen messenger through real Qt widgets and compares what a user would see with
 * what msgbox returns. Each test builds a temporary site, installs its own GuiMessenger with
 * setMessenger, calls msgbox and later puts the previous messenger back. A modal box blocks its
 * caller, so the reply has to be queued on a timer before msgbox is called, and it then runs
 * inside the box's own event loop. Status windows are looked up among the top-level widgets and
 * driven by keys and clicks sent to a separate main window.
 */
#include "common/msgbox.h"
#include "common/settings.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vm;

// The screen messenger, driven on real widgets: the box shows the caption and the button texts
// of its code, the button pressed gives its result; status windows wait or not as their code says.
class TestCoreGuiMessenger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxButtons_data();
    void boxButtons();
    void statusWindows();
    void enterTakesTheDefault_data();
    void enterTakesTheDefault();
};

// Presses the button with that text on the modal box as soon as it shows; records what it saw.
static void pressWhenShown(const QString &buttonText, QString *caption, QStringList *buttons, QString *text)
{
    // A zero timeout fires on the next pass of an event loop, so this first runs once msgbox has
    // its box open and is waiting. If no message box is the active modal widget yet, it queues
    // itself again. The pointers are captured by value, so the strings they point to must outlive
    // the box.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(buttonText, caption, buttons, text);
            return;
        }
        *caption = box->windowTitle();
        *text = box->text();
        for (QAbstractButton *b : box->buttons())
            *buttons << b->text();
        // Caption, text and buttons are read before the click because the click ends the box. A
        // text that matches no button clicks nothing and leaves the box open.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == buttonText)
                b->click();
    });
}

// The button to press is named by its visible text, so it must be given in the language of the
// row: "否" in a Chinese row, "Cancel" in an English one.
void TestCoreGuiMessenger::boxButtons_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("result");
    QTest::newRow("Y no") << false << "Y存檔完畢!是否繼續" << "否" << "選擇視窗" << QStringList{"是", "否"} << int(BoxNo);
    QTest::newRow("X cancel en") << true << "X確定刪除?" << "Cancel" << "Message window" << QStringList{"OK", "Cancel"} << int(BoxCancel);
    QTest::newRow("I ignore") << false << "I列印中斷" << "略過" << "訊息視窗" << QStringList{"中止", "重試", "略過"} << int(BoxIgnore);
    QTest::newRow("Z yes en") << true << "Z存檔?" << "Yes" << "Message window" << QStringList{"Yes", "No", "Cancel"} << int(BoxYes);
    QTest::newRow("R retry") << false << "R通道忙碌" << "重試" << "訊息視窗" << QStringList{"重試", "取消"} << int(BoxRetry);
    QTest::newRow("W ok") << false << "W版本不符,無法使用" << "確定" << "警示視窗" << QStringList{"確定"} << int(BoxOk);
}

void TestCoreGuiMessenger::boxButtons()
{
    QFETCH(bool, english);
    QFETCH(QString, message);
    QFETCH(QString, press);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);
    QFETCH(int, result);
    test::TempSite site;
    setSetting("english_ui", english ? "!" : "0");
    GuiMessenger gui;
    Messenger *old = setMessenger(&gui);
    QString seenCaption, seenText;
    QStringList seenButtons;
    pressWhenShown(press, &seenCaption, &seenButtons, &seenText);
    const int r = msgbox(message);
    // The old messenger goes back before the comparisons: a failing QCOMPARE returns at once and
    // would leave the destroyed local gui installed.
    setMessenger(old);
    QCOMPARE(r, result);
    QCOMPARE(seenCaption, caption);
    // The code letter is not part of the visible text: "X確定刪除?" must appear as "確定刪除?".
    QCOMPARE(seenText, message.mid(1));
    // Compared as sets because QMessageBox arranges its buttons by the platform's layout rules,
    // not by the order in which they were asked for.
    QCOMPARE(QSet<QString>(seenButtons.begin(), seenButtons.end()), QSet<QString>(buttons.begin(), buttons.end()));
}

void TestCoreGuiMessenger::enterTakesTheDefault_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    // BoxNone names no button, so Enter falls to Yes, the first of the pair that code Y offers.
    QTest::newRow("the first") << int(BoxNone) << int(BoxYes);
    QTest::newRow("No named") << int(BoxNo) << int(BoxNo);
}

// Enter on the box chooses its default button: the first, or the one the caller names.
void TestCoreGuiMessenger::enterTakesTheDefault()
{
    QFETCH(int, defaultButton);
    QFETCH(int, result);
    test::TempSite site;
    GuiMessenger gui;
    Messenger *before = setMessenger(&gui);
    // Declared before it is assigned so that the lambda can capture it by reference and queue
    // itself again; msgbox keeps this frame alive while the box is open.
    std::function<void()> enter;
    enter = [&enter] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(0, enter);
            return;
        }
        QTest::keyClick(box, Qt::Key_Return);
    };
    QTimer::singleShot(0, enter);
    const int answer = msgbox(QStringLiteral("Y找不到資料庫檔案"), defaultButton);
    setMessenger(before);
    QCOMPARE(answer, result);
}

void TestCoreGuiMessenger::statusWindows()
{
    test::TempSite site;
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    GuiMessenger gui;
    Messenger *old = setMessenger(&gui);

    // C: returns at once; the window stays until a key or a click
    QCOMPARE(msgbox("C封存異動記錄檔中,請稍後........."), 0);
    QWidget *status = nullptr;
    // msgbox returns no pointer to a status window, so it is found by object name. The pointer is
    // used again for the later D and C messages, which relies on the messenger reusing one widget.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "vmStatusWindow")
            status = w;
    QVERIFY(status);
    QVERIFY(status->isVisible());
    QCOMPARE(status->findChild<QLabel *>("statusText")->text(), QStringLiteral("封存異動記錄檔中,請稍後........."));
    QTest::keyClick(&main, Qt::Key_A);
    QVERIFY(!status->isVisible());

    // D: waits for one key, then stays on screen until the next status window
    bool returned = false;
    // Fires after 50 ms, while msgbox is still waiting. That returned is false at this point
    // proves the wait, and the space key is what ends it.
    QTimer::singleShot(50, [&] {
        QVERIFY(!returned);
        QVERIFY(status->isVisible());
        QTest::keyClick(&main, Qt::Key_Space);
    });
    QCOMPARE(msgbox("D 2、檢查表記錄數目     正常"), 0);
    returned = true;
    QVERIFY(status->isVisible());
    // With the wait over, a further key does not hide a D window, unlike the C window above, which
    // the A key closed.
    QTest::keyClick(&main, Qt::Key_B);
    QVERIFY(status->isVisible());
    msgbox("C下一個");
    QCOMPARE(status->findChild<QLabel *>("statusText")->text(), QStringLiteral("下一個"));
    QTest::mouseClick(&main, Qt::LeftButton);
    QVERIFY(!status->isVisible());
    setMessenger(old);
}

QTEST_MAIN(TestCoreGuiMessenger)
#include "tst_core_guimessenger.moc"
