#include "framework/leaveguard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// A window with a guarded input (refuses "bad"), a second input, a save button with the access
// key Alt+S and an undo button that is a free target.
struct Fixture
{
    QWidget window;
    QLineEdit *input = new QLineEdit(&window);
    QLineEdit *other = new QLineEdit(&window);
    QPushButton *save = new QPushButton("&Save", &window);
    QPushButton *undo = new QPushButton("&Undo", &window);
    int checks = 0;
    int saves = 0;
    int undos = 0;

    Fixture()
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(input);
        l->addWidget(other);
        l->addWidget(save);
        l->addWidget(undo);
        QObject::connect(save, &QPushButton::clicked, [this] { ++saves; });
        QObject::connect(undo, &QPushButton::clicked, [this] { ++undos; });
        vm::LeaveGuard::setFreeTarget(undo);
        vm::LeaveGuard::instance().guard(input, [this] {
            ++checks;
            return input->text() != "bad";
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        input->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), input);
    }
};

class tst_leaveguard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moves_data();
    void moves();
    void programmaticMoveIsPutBack();
    void noLeaveIsNotChecked();
    void windowShortcuts();
};

void tst_leaveguard::moves_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("leaves");
    for (const QString how : {"tab", "click input", "click button", "access key", "double click",
                             "click button through its window", "click input through its window"}) {
        QTest::newRow(qPrintable(how + ", bad value")) << how << "bad" << false;
        QTest::newRow(qPrintable(how + ", good value")) << how << "good" << true;
    }
}

void tst_leaveguard::moves()
{
    QFETCH(QString, how);
    QFETCH(QString, value);
    QFETCH(bool, leaves);
    Fixture f;
    f.input->setText(value);

    if (how == "tab")
        QTest::keyClick(f.input, Qt::Key_Tab);
    else if (how == "click input")
        QTest::mouseClick(f.other, Qt::LeftButton);
    else if (how == "click button")
        QTest::mouseClick(f.save, Qt::LeftButton);
    else if (how == "access key")
        QTest::keyClick(f.input, Qt::Key_S, Qt::AltModifier);
    else if (how.endsWith("through its window")) {   // as the window system delivers a click
        QWidget *target = how.startsWith("click button") ? static_cast<QWidget *>(f.save) : f.other;
        QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {},
                          target->mapTo(&f.window, target->rect().center()));
    } else if (how == "double click")
        QTest::mouseDClick(f.other, Qt::LeftButton);
    QCoreApplication::processEvents();

    QCOMPARE(f.checks, 1);   // one check per attempt, so the message shows once
    if (how == "access key") {   // the button is pressed (later: an animated click), focus or not
        if (leaves)
            QTRY_COMPARE(f.saves, 1);
        QTest::qWait(200);
        QCOMPARE(f.saves, leaves ? 1 : 0);
        return;
    }
    QCOMPARE(QApplication::focusWidget() == f.input, !leaves);
    if (how.startsWith("click button"))
        QCOMPARE(f.saves, leaves ? 1 : 0);
}

void tst_leaveguard::programmaticMoveIsPutBack()
{
    Fixture f;
    f.input->setText("bad");
    f.other->setFocus();   // e.g. a function key that focuses another control
    QCOMPARE(f.checks, 1);
    QTRY_COMPARE(QApplication::focusWidget(), f.input);
    QCOMPARE(f.checks, 1);   // putting it back runs no further check

    f.input->setText("good");
    f.other->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(f.checks, 2);
    QCOMPARE(QApplication::focusWidget(), f.other);
}

void tst_leaveguard::noLeaveIsNotChecked()
{
    Fixture f;
    f.input->setText("bad");

    // The undo button is free: it is pressed whatever the input holds.
    QTest::mouseClick(f.undo, Qt::LeftButton);
    QCOMPARE(f.undos, 1);
    QCOMPARE(f.checks, 0);

    // A popup (the edit menu) and another window (a lookup window) are no leave.
    f.input->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.input);
    QMenu menu;
    menu.addAction("x");
    QTimer::singleShot(50, &menu, &QMenu::close);
    menu.exec(f.input->mapToGlobal(QPoint(2, 2)));
    QDialog lookup(&f.window);
    auto *e = new QLineEdit(&lookup);
    lookup.show();
    lookup.activateWindow();
    e->setFocus();
    QTRY_VERIFY(lookup.isActiveWindow());
    lookup.close();
    QCOMPARE(f.checks, 0);

    // Once unguarded, nothing is checked.
    vm::LeaveGuard::instance().unguard(f.input);
    f.window.activateWindow();
    f.input->setFocus();
    QTest::keyClick(f.input, Qt::Key_Tab);
    QCOMPARE(f.checks, 0);
}

// The form's function keys are window shortcuts: F3 (save) is checked first and refused with a
// bad value; F4 (undo) is free.
void tst_leaveguard::windowShortcuts()
{
    Fixture f;
    int f3 = 0, f4 = 0;
    auto *save = new QShortcut(QKeySequence(Qt::Key_F3), &f.window);
    auto *undo = new QShortcut(QKeySequence(Qt::Key_F4), &f.window);
    QObject::connect(save, &QShortcut::activated, [&] { ++f3; });
    QObject::connect(undo, &QShortcut::activated, [&] { ++f4; });
    f.input->setText("bad");
    QTest::keyClick(f.input, Qt::Key_F3);
    QTest::keyClick(f.input, Qt::Key_F4);
    QCOMPARE(f3, 0);
    QCOMPARE(f4, 1);
    QCOMPARE(f.checks, 1);
    f.input->setText("good");
    QTest::keyClick(f.input, Qt::Key_F3);
    QCOMPARE(f3, 1);
}

QTEST_MAIN(tst_leaveguard)
#include "tst_leaveguard.moc"
