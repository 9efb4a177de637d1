// The simple controls: mode gate, defaults, page frame and help strip.

#include "framework/controls.h"
#include "framework/stdforms.h"

#include "common/settings.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTimer>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace vm;

namespace {

// A form with one of each input and a plain button, no command bar.
class ControlsForm : public stdforms
{
public:
    ControlsForm() : stdforms(QStringLiteral("tstcontrols")) {}
    // The five pointers are null until buildControls has run. The controls are children of the
    // form and go with it.
    combo *cb = nullptr;
    chkbox *ck = nullptr;
    opkey *op = nullptr;
    spin *sp = nullptr;
    scmdbtn *btn = nullptr;

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        cb = new combo(this);
        // Two items, so that the Down key in modeGate has a second one to move to.
        cb->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        ck = new chkbox(this);
        op = new opkey(this);
        sp = new spin(this);
        btn = new scmdbtn(this);
        // The list type is spelled out because the five pointers have different types and none
        // could be deduced.
        for (QWidget *w : std::initializer_list<QWidget *>{cb, ck, op, sp, btn})
            lay->addWidget(w);
    }
};

} // namespace

// Each test and each data row gets its own site and open form, so modes and settings do not carry
// over. The fhelp hooks are shared by the whole program, so the tests that replace them put them
// back themselves.
class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void defaults();
    void modeGate_data();
    void modeGate();
    void focusPassesOnWhenIdle();
    void functionKeyWithoutBar();
    void pageFrame();
    void helpStrip();
    void calendarWindow_data();
    void calendarWindow();

private:
    std::unique_ptr<test::TempSite> m_site;
    ControlsForm *m_form = nullptr;
};

void TestControls::init()
{
    // The site comes first and cleanup drops it last, so it is there for the form's whole life.
    m_site = std::make_unique<test::TempSite>();
    QVERIFY(m_site->isValid());
    m_form = new ControlsForm;
    m_form->open();
    m_form->show();
    // The tests send mouse and focus events, which need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestControls::cleanup()
{
    // The form is released before it is deleted, and both happen while the site still exists.
    m_form->release();
    delete m_form;
    m_form = nullptr;
    m_site.reset();
}

void TestControls::defaults()
{
    QCOMPARE(slabel().text(), QStringLiteral("欄位說明"));
    QCOMPARE(m_form->btn->text(), QStringLiteral("Command1"));
    QCOMPARE(m_form->ck->text(), QStringLiteral("說明"));
    QVERIFY(!m_form->ck->isChecked());
    QCOMPARE(m_form->op->buttonCount(), 2);
    // Option buttons are numbered from 1, so button(2) is the last of the two, and value() starts
    // at 1.
    QCOMPARE(m_form->op->button(2)->text(), QStringLiteral("Option2"));
    QCOMPARE(m_form->op->value(), 1);
}

void TestControls::modeGate_data()
{
    QTest::addColumn<int>("mode");
    // Whether input may change a control in that mode: yes in 1 and 3, no in 2, 4 and 7.
    QTest::addColumn<bool>("changes");
    QTest::newRow("adding") << 1 << true;
    QTest::newRow("idle") << 2 << false;
    QTest::newRow("editing") << 3 << true;
    QTest::newRow("deleting") << 4 << false;
    QTest::newRow("undoing") << 7 << false;
}

// Gives each input one click or key and compares it with its starting value: unchecked, option 1,
// 0 and index 0. Where the mode allows changes they become checked, 2, 1 and 1; elsewhere they
// stay.
void TestControls::modeGate()
{
    QFETCH(int, mode);
    QFETCH(bool, changes);
    m_form->setPcondflag(mode);
    ControlsForm *f = m_form;

    QTest::mouseClick(f->ck, Qt::LeftButton);
    QCOMPARE(f->ck->isChecked(), changes);

    QTest::mouseClick(f->op->button(2), Qt::LeftButton);
    QCOMPARE(f->op->value(), changes ? 2 : 1);

    f->sp->setFocus();
    QTest::keyClick(f->sp, Qt::Key_Up);
    QCOMPARE(f->sp->value(), changes ? 1 : 0);

    f->cb->setFocus();
    QTest::keyClick(f->cb, Qt::Key_Down);
    QCOMPARE(f->cb->currentIndex(), changes ? 1 : 0);

    // The spinner's own context menu (step up, paste...) opens only where it may change.
    bool menuOpened = false;
    // An open menu can hold up sendEvent below until it closes, so the timer that notes and closes
    // it must be started first. With no menu open it finds no popup and the flag stays false.
    QTimer::singleShot(50, [&menuOpened] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            menuOpened = true;
            menu->close();
        }
    });
    // The event goes to the line edit inside the spinner, where a real right click would land.
    QWidget *spinEdit = f->sp->findChild<QLineEdit *>();
    QVERIFY(spinEdit);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), spinEdit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(spinEdit, &menuEvent);
    // Longer than the timer's 50 ms, so the timer has fired before the flag is compared, also when
    // no menu came up.
    QTest::qWait(80);
    QCOMPARE(menuOpened, changes);

    // Buttons take clicks in every mode.
    QSignalSpy clicked(f->btn, &QPushButton::clicked);
    QTest::mouseClick(f->btn, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
}

void TestControls::focusPassesOnWhenIdle()
{
    m_form->setPcondflag(2);
    m_form->ck->setFocus(Qt::TabFocusReason);
    // The focus may move on only after the event loop has run, so this check retries.
    QTRY_VERIFY(QApplication::focusWidget() != m_form->ck);
    m_form->setPcondflag(3);
    m_form->ck->setFocus(Qt::TabFocusReason);
    // Leaves time for a late move of the focus, which would otherwise slip past the next check.
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), m_form->ck);
}

void TestControls::functionKeyWithoutBar()
{
    m_form->setPcondflag(3);
    m_form->ck->setFocus();
    QTest::keyClick(m_form->ck, Qt::Key_F3);   // no command bar: nothing happens
    QVERIFY(m_site->messenger().texts().isEmpty());
    // The key leaves the form in editing mode too.
    QCOMPARE(m_form->pcondflag(), 3);
}

void TestControls::pageFrame()
{
    // The colour is packed as red + 256 * green + 65536 * blue, here 3302600, and must come out as
    // QColor(200, 100, 50). It is set before the page frames are built.
    app()._xformrgb = 200 + 256 * 100 + 65536 * 50;
    auto *page = new stdpage(m_form);
    // A frame inside a page of another one, to check that nested pages take the form colour too.
    auto *inner = new stdpage(page->page(1));
    page->show();
    QCOMPARE(page->count(), 2);
    // Tabs count from 0 but page() counts from 1, so page(2) is the tab at index 1.
    QCOMPARE(page->tabText(0), QStringLiteral("Page1"));
    QCOMPARE(page->tabText(1), QStringLiteral("Page2"));
    const QColor form(200, 100, 50);
    QCOMPARE(page->page(2)->palette().color(QPalette::Window), form);
    QCOMPARE(inner->page(1)->palette().color(QPalette::Window), form);
    page->setPageCount(4);
    // Added pages are captioned by their own number: index 3 reads Page4.
    QCOMPARE(page->tabText(3), QStringLiteral("Page4"));
}

void TestControls::helpStrip()
{
    QStringList topics;
    int calculators = 0;
    // The hooks are returned by reference, and these copies keep the old functions so they can be
    // put back at the end. The replacements refer to local variables and must not outlive this
    // test.
    auto opener = fhelp::helpOpener();
    auto launcher = fhelp::calculatorLauncher();
    fhelp::helpOpener() = [&](const QString &t) { topics << t; };
    fhelp::calculatorLauncher() = [&] { ++calculators; return true; };

    fhelp h(m_form);
    QTest::mouseClick(h.findChild<QPushButton *>(QStringLiteral("vmhelp")), Qt::LeftButton);
    QVERIFY(topics.isEmpty());   // blank topic: nothing
    h.ptopic = QStringLiteral("CH04");
    QTest::mouseClick(h.findChild<QPushButton *>(QStringLiteral("vmhelp")), Qt::LeftButton);
    QTest::mouseClick(h.findChild<QAbstractButton *>(QStringLiteral("Image3")), Qt::LeftButton);
    // The button and the picture both open the same topic; the earlier click with a blank topic
    // added nothing.
    QCOMPARE(topics, (QStringList{"CH04", "CH04"}));
    QTest::mouseClick(h.findChild<QPushButton *>(QStringLiteral("cacul")), Qt::LeftButton);
    QTest::mouseClick(h.findChild<QAbstractButton *>(QStringLiteral("Image1")), Qt::LeftButton);
    // One start from the button and one from the picture.
    QCOMPARE(calculators, 2);
    // No calculator to start: the clerk is told so.
    fhelp::calculatorLauncher() = [] { return false; };
    QTest::mouseClick(h.findChild<QPushButton *>(QStringLiteral("cacul")), Qt::LeftButton);
    QCOMPARE(m_site->messenger().texts().last(), QStringLiteral("W找不到計算機程式,計算機沒有開啟"));

    // Later tests must not reach the lambdas above once their locals are gone.
    fhelp::helpOpener() = opener;
    fhelp::calculatorLauncher() = launcher;
}

void TestControls::calendarWindow_data()
{
    QTest::addColumn<QString>("english");
    // The window title expected for each language setting.
    QTest::addColumn<QString>("caption");
    QTest::newRow("Chinese") << "0" << "萬年曆";
    QTest::newRow("English") << "!" << "Calendar";
}

void TestControls::calendarWindow()
{
    QFETCH(QString, english);
    QFETCH(QString, caption);
    // Set before the help strip and its calendar window are made.
    setSetting(QStringLiteral("english_ui"), english);
    auto runner = fhelp::calendarRunner();
    QString title;
    QSize size;
    bool modal = false;
    // Takes the place of the function that runs the window. It returns at once, so the test does
    // not wait for a clerk, and it notes title, size and modal state while the window exists.
    fhelp::calendarRunner() = [&](CalendarWindow &w) {
        title = w.windowTitle();
        size = w.size();
        modal = w.isModal();
    };
    fhelp h(m_form);
    QTest::mouseClick(h.findChild<QPushButton *>(QStringLiteral("cale")), Qt::LeftButton);
    // Put back before the checks, because a failed QCOMPARE leaves the function at once and the
    // hook would keep references to dead locals.
    fhelp::calendarRunner() = runner;
    QCOMPARE(title, caption);
    QCOMPARE(size, QSize(300, 192));
    QVERIFY(modal);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
