// The keyboard over every registered data-entry form: Tab walks the declared inputs in their
// order, the focus stays inside the window after every mode change (so the command bar's access
// keys keep answering), Ctrl+Tab turns the pages, the New values of a form reached from another
// window, the buttons whose state or answer depends on the mode, and a new clerk's day by keys.

#include "app/areas.h"
#include "app/demosite.h"
#include "common/appcontext.h"
#include "common/init.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/gridfit.h"
#include "framework/pchoice.h"
#include "framework/xbrowse.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"
#include "formsweep.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace vm;
using namespace vm::test::sweep;

namespace {

// A control the clerk types into or ticks.
bool isEntry(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->isCheckable();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// The declared field whose input holds w; -1 for the key input, -2 for none.
int fieldOf(const masterform *f, const QWidget *w)
{
    if (f->keyInput() && (f->keyInput() == w || f->keyInput()->isAncestorOf(w)))
        return -1;
    for (int i = 0; i < f->decl().fields.size(); ++i) {
        const QWidget *in = f->input(f->decl().fields.at(i).field);
        if (in && (in == w || in->isAncestorOf(w)))
            return i;
    }
    return -2;
}

// Whether a declared field's input has a control that takes entry and shows once its page is
// in front.
bool takesTab(const masterform *f, const FieldDecl &d)
{
    if (d.kind == FieldKind::Label || d.kind == FieldKind::Display)
        return false;
    QWidget *in = f->input(d.field);
    if (!in)
        return false;
    QList<QWidget *> candidates = in->findChildren<QWidget *>();
    candidates.prepend(in);
    for (QWidget *w : candidates) {
        bool shown = true;
        for (QWidget *p = w; p && p != f; p = p->parentWidget())
            shown = shown && (!p->isHidden() || qobject_cast<QStackedWidget *>(p->parentWidget()));
        if (shown && isEntry(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return true;
    }
    return false;
}

// The line grid that holds w (the grid itself or a cell's editor), else null.
QAbstractItemView *gridOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *v = qobject_cast<QAbstractItemView *>(p))
            return v;
    return nullptr;
}
bool inGrid(QWidget *w)
{
    return gridOf(w) != nullptr;
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 %2 in %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

QString focusFault(const stdforms *f)
{
    const QWidget *w = QApplication::focusWidget();
    if (!w || !(w == f || f->isAncestorOf(w)))
        return QStringLiteral("the focus left the window (on %1)").arg(describe(w));
    if (!w->isEnabled() || !w->isVisible())
        return QStringLiteral("the focus is on %1, disabled or hidden").arg(describe(w));
    return QString();
}

// ---- the clerk's keys ----

// Tabs from the focus to the input of `field` (the key input for an empty field) and types the
// text over what it shows. False when Tab never reaches it.
bool typeInto(masterform *f, const QString &field, const QString &text)
{
    QWidget *target = field.isEmpty() ? static_cast<QWidget *>(f->keyInput()) : f->input(field);
    for (int i = 0; target && i < 120; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (w && (w == target || target->isAncestorOf(w))) {
            QTest::keyClick(w, Qt::Key_Home);
            QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClicks(w, text);
            return true;
        }
        // A line grid keeps Tab for its cells: Ctrl+Tab goes on past it.
        const bool inGrid = w && (qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractItemView *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr));
        QTest::keyClick(w ? w : static_cast<QWidget *>(f), Qt::Key_Tab, inGrid ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    return false;
}

// An access key of the window's buttons (Alt and the letter), pressed where the focus is; the
// button clicks a moment later.
void accessKey(QWidget *form, char letter)
{
    QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    QTest::keyClick(w, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
    QTest::qWait(250);
}


// Tabs (or back-tabs) from the focus until it rests on target or inside it; false when it
// never gets there.
bool tabTo(QWidget *window, QWidget *target, Qt::KeyboardModifiers back = Qt::NoModifier)
{
    for (int i = 0; target && i < 200; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (w && (w == target || target->isAncestorOf(w)))
            return true;
        QTest::keyClick(w ? w : window, back ? Qt::Key_Backtab : Qt::Key_Tab, back);
        QCoreApplication::processEvents();
    }
    return false;
}

// A button without an access key: Tab to it and press the space bar.
bool pressByTab(QWidget *window, QAbstractButton *button, Qt::KeyboardModifiers back = Qt::NoModifier)
{
    if (!button || !tabTo(window, button, back))
        return false;
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    return true;
}

// Ctrl+Tab (Ctrl+Shift+Tab back) where the focus is: the page frame turns.
void turnPage(QWidget *form, bool back = false)
{
    QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    if (back)
        QTest::keyClick(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

// Inside a line grid: Tab from cell to cell to the column of `field` on the current line, then
// the text typed over the cell. False when the focus is not in the grid or Tab never gets there.
bool typeInCell(xbrowse *grid, const QString &field, const QString &text)
{
    int column = -1;
    for (int c = 0; c < grid->columns().size(); ++c)
        if (grid->columns().at(c).field == field)
            column = c;
    QTableView *t = grid->Grid1();
    for (int i = 0; column >= 0 && i < 40; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (!w || !(w == t || t->isAncestorOf(w)))
            return false;
        if (t->currentIndex().column() == column && w == t) {
            // The first key opens the cell's editor, which takes the rest.
            for (const QChar c : text)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QCoreApplication::processEvents();
            return true;
        }
        QTest::keyClick(w, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    return false;
}

// The typed text of a date in the site's format.
QString dateText(const QDate &d)
{
    return text::formatDate(d, app().dateFormatCode);
}
} // namespace

class TstKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerProgramWindows(); }
    void cleanup()
    {
        // A test that stood a window in for another puts the program's own back.
        registerProgramWindows();
        FormFactory::instance().setMainArea(nullptr);
    }

    // In add mode Tab goes from the first input through the declared inputs in their order,
    // every stop an enabled input of the window that takes keys (or a button of the page in
    // front, before the next page's inputs).
    void tabWalksDeclaredInputs_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : entryForms())
            QTest::newRow(qPrintable(n)) << n;
    }
    void tabWalksDeclaredInputs()
    {
        QFETCH(QString, name);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QPointer<masterform> f = openForm(name);
        if (!f)
            QSKIP("the window does not stay open on an empty store");
        f->commands()->run(CommandBar::Add);
        QCoreApplication::processEvents();
        if (f->mode() != FormMode::Adding) {
            f->release();
            QSKIP("the window refuses to add on an empty store");
        }
        QVERIFY2(focusFault(f).isEmpty(), qPrintable(focusFault(f)));
        int last = -2;
        QStringList walk;
        for (int step = 0; step < 80; ++step) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY2(focusFault(f).isEmpty(), qPrintable(walk.join(QLatin1String(" > ")) + QLatin1String(": ") + focusFault(f)));
            const int field = fieldOf(f, w);
            if (field == -2 && f->pages() && f->pages()->isAncestorOf(w) && inGrid(w)) {
                // The line grid of the page in front: Tab walks its cells and leaves it at the
                // last cell of its last line.
                QWidget *grid = gridOf(w);
                for (int cell = 0; cell < 60 && inGrid(QApplication::focusWidget())
                                   && gridOf(QApplication::focusWidget()) == grid; ++cell) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    QCoreApplication::processEvents();
                }
                QVERIFY2(gridOf(QApplication::focusWidget()) != grid,
                         qPrintable(walk.join(QLatin1String(" > ")) + QLatin1String(": Tab never left the grid")));
                continue;
            }
            if (field == -2 && f->pages() && f->pages()->isAncestorOf(w) && qobject_cast<QAbstractButton *>(w)
                && !isEntry(w)) {
                // A button of the page in front (查可訂房 and the like) between its inputs and the
                // next page's.
                QTest::keyClick(w, Qt::Key_Tab);
                QCoreApplication::processEvents();
                continue;
            }
            if (field == -2 || field < last) {
                // Past the declared inputs (a grid, the bar) or wrapped round: only when no
                // later declared input could have taken the focus.
                for (int i = last + 1; i < f->decl().fields.size(); ++i)
                    QVERIFY2(!takesTab(f, f->decl().fields.at(i)),
                             qPrintable(walk.join(QLatin1String(" > ")) + QLatin1String(" > ") + describe(w)
                                        + QLatin1String(": skipped ") + f->decl().fields.at(i).field));
                break;
            }
            walk << describe(w);
            QVERIFY2(isEntry(w), qPrintable(walk.join(QLatin1String(" > ")) + QLatin1String(": no input")));
            QVERIFY2(field > last || step == 0, qPrintable(walk.join(QLatin1String(" > ")) + QLatin1String(": Tab stayed")));
            last = field;
            QTest::keyClick(w, Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (f->mode() != FormMode::Adding)
                break;   // an input's own step ended the add (a check answered)
        }
        QVERIFY2(walk.size() >= 1, "Tab reached no declared input");
        f->release();
        QCoreApplication::processEvents();
    }

    // After add, undo, edit and undo again the focus is on an enabled control inside the window.
    void focusStaysInsideAfterModeChanges_data() { tabWalksDeclaredInputs_data(); }
    void focusStaysInsideAfterModeChanges()
    {
        QFETCH(QString, name);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        fillEveryTable(site, QDate(2026, 12, 27));
        site.messenger().answer({BoxNo, BoxNo, BoxNo, BoxNo});
        QPointer<masterform> f = openForm(name);
        if (!f)
            QSKIP("the window does not stay open");
        const CommandBar::Action road[] = {CommandBar::Add, CommandBar::Undo, CommandBar::Edit, CommandBar::Undo};
        const char *names[] = {"add", "undo", "edit", "undo"};
        for (int i = 0; i < 4 && f; ++i) {
            if (!f->bar()->button(i % 2 ? CmdButtons::abortbtn : i ? CmdButtons::editbtn : CmdButtons::newbtn)->isEnabled())
                continue;
            f->commands()->run(road[i]);
            QCoreApplication::processEvents();
            if (f)
                QVERIFY2(focusFault(f).isEmpty(), qPrintable(QString::fromLatin1(names[i]) + QLatin1String(": ") + focusFault(f)));
        }
        if (f)
            f->release();
        QCoreApplication::processEvents();
    }

    // In the main window's area (where a button's access key answers only while the focus is in
    // its window) Alt+E, then Alt+U on the stay form work without a click.
    void accessKeysAfterEditInTheMainArea()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S00001")}});
        QMdiArea area;
        area.resize(1200, 800);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        FormFactory::instance().setMainArea(&area);
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("stay"));
        QVERIFY(o.ok && o.form);
        QPointer<stdforms> f = o.form;
        QApplication::setActiveWindow(&area);
        QCoreApplication::processEvents();
        auto key = [](Qt::Key k) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
            QTest::keyClick(target, k, Qt::AltModifier);
            QCoreApplication::processEvents();
        };
        area.setActiveSubWindow(area.subWindowList().value(0));
        f->setFocus();
        // A button pressed by its access key clicks a moment later.
        key(Qt::Key_E);
        QTRY_COMPARE(f->mode(), FormMode::Editing);
        QVERIFY2(focusFault(f).isEmpty(), qPrintable(focusFault(f)));
        key(Qt::Key_U);
        QTRY_COMPARE(f->mode(), FormMode::Idle);
        key(Qt::Key_E);
        QTRY_COMPARE(f->mode(), FormMode::Editing);
        f->release();
        QCoreApplication::processEvents();
    }

    // A deposit started from the booking's 付訂金 gets the working date as the menu's 新增 gives
    // it; a deposit with its date cleared is not saved, the box named and the input kept.
    void depositFromBookingHasItsDate()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("deposit_numbering"), QStringLiteral("1"));
        site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B0001")},
                                            {QStringLiteral("datadate"), QDate(2026, 12, 20)}});
        // A form's data session takes the working date from the clock.
        const QDate today = QDate::currentDate();
        app()._xtoday = today;
        QPointer<masterform> f = openForm(QStringLiteral("orprepay"), {3, 1, QStringLiteral("B0001")});
        QVERIFY(f);
        QCOMPARE(f->mode(), FormMode::Adding);
        QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), today);
        QCOMPARE(f->master()->value(QStringLiteral("salcno")).toString().trimmed(), QStringLiteral("B0001"));
        // The booking's own date beside it, in the site's format.
        QCOMPARE(f->findChild<QLineEdit *>(QStringLiteral("booking1"))->text(),
                 text::formatDate(QDate(2026, 12, 20), app().dateFormatCode));
        f->master()->setValue(QStringLiteral("datadate"), QDate());
        f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(text::Decimal(500)));
        site.messenger().clear();
        f->commands()->run(CommandBar::Save);
        QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S 預收日期不可為空白"));
        QCOMPARE(f->mode(), FormMode::Adding);
        QCOMPARE(site.count(QStringLiteral("orprepay")), 0);
        QCOMPARE(f->master()->value(QStringLiteral("cashpay")).value<text::Decimal>(), text::Decimal(500));
        f->release();
        QCoreApplication::processEvents();
    }

    // With no booking shown the booking form's links answer that the number is blank.
    void bookingLinksWithoutBooking_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *b : {"orprepaybtn", "revokebtn", "orcashinbtn", "orcashinbbtn", "tostay", "tocustomer"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void bookingLinksWithoutBooking()
    {
        QFETCH(QString, button);
        test::StoreSite site;
        QVERIFY(site.ok);
        QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
        QVERIFY(f);
        QAbstractButton *b = f->button(button);
        QVERIFY(b);
        if (!b->isVisible())
            f->pages()->setCurrentIndex(0);
        site.messenger().clear();
        b->click();
        QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S 訂房單號不可為空白")});
        f->release();
        QCoreApplication::processEvents();
    }

    // Buttons by mode: the stay form's 帶訂單(Q) only while adding or editing; after a refused
    // edit on an empty booking file the booking form's buttons stay as they were.
    void buttonsFollowTheMode()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        {
            QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
            QVERIFY(f);
            QList<QAbstractButton *> buttons = f->findChildren<QAbstractButton *>();
            QHash<QAbstractButton *, bool> before;
            for (QAbstractButton *b : buttons)
                before.insert(b, b->isEnabled());
            site.messenger().clear();
            f->commands()->run(CommandBar::Edit);
            QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S 無資料可修改，請點選新增功能")});
            QCOMPARE(f->mode(), FormMode::Idle);
            for (QAbstractButton *b : buttons)
                QVERIFY2(b->isEnabled() == before.value(b), qPrintable(b->objectName() + QLatin1String(" changed")));
            f->release();
        }
        site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S00001")}});
        QPointer<masterform> f = openForm(QStringLiteral("stay"));
        QVERIFY(f);
        QAbstractButton *order = f->button(QStringLiteral("cmdcalc"));
        QVERIFY(order);
        QVERIFY(!order->isEnabled());
        f->commands()->run(CommandBar::Edit);
        QVERIFY(order->isEnabled());
        f->commands()->run(CommandBar::Undo);
        QVERIFY(!order->isEnabled());
        site.messenger().answer(BoxNo);
        f->commands()->run(CommandBar::Add);
        QVERIFY(order->isEnabled());
        f->commands()->run(CommandBar::Undo);
        QVERIFY(!order->isEnabled());
        f->release();
        QCoreApplication::processEvents();
    }

    // The deposit form's 印發票 while browsing opens the deposit invoice printing on the shown
    // deposit, as the settlement form's opens the settlement's.
    void invoiceButtonsOpenThePrinting_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bar");
        QTest::newRow("deposit") << "orprepay" << "printinvoice" << "spaytax" << "orprepay" << "orpno" << 37;
        QTest::newRow("settlement") << "orcashin" << "cmdinv" << "paytax" << "orcashin" << "cashino" << 36;
    }
    void invoiceButtonsOpenThePrinting()
    {
        QFETCH(QString, form);
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(int, bar);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("invoice_enabled"), QStringLiteral("1"));
        site.add(table, {{key, QStringLiteral("P0001")}});
        QVariantList args;
        FormFactory::instance().registerForm(window, [&args] { return static_cast<stdforms *>(new Recorded(&args)); });
        QPointer<masterform> f = openForm(form);
        QVERIFY(f);
        QAbstractButton *b = f->button(button);
        QVERIFY(b && b->isEnabled() && b->isVisible());
        b->click();
        QCoreApplication::processEvents();
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.at(1).toInt(), bar);
        QCOMPARE(args.at(2).toString().trimmed(), QStringLiteral("P0001"));
        f->release();
        QCoreApplication::processEvents();
    }

    // Every grid of every window shows its dates in the site's format: not as the toolkit
    // writes a date ("27 Dec 2026") nor as it is stored ("2026-12-27").
    void gridsShowTheSiteDateFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        for (const QString &n : FormFactory::instance().names())
            QTest::newRow(qPrintable(n)) << n << QStringLiteral("0");
        QTest::newRow("stay, day first") << QStringLiteral("stay") << QStringLiteral("3");
    }
    void gridsShowTheSiteDateFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        test::StoreSite site([&format](AppContext &) { setSetting(QStringLiteral("date_format"), format); });
        QVERIFY(site.ok);
        const QDate day(2026, 12, 27);
        fillEveryTable(site, day);
        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open({}, name);
        if (form->isReleased())
            QSKIP("the window does not stay open");
        form->show();
        QCoreApplication::processEvents();
        const QString shown = text::formatDate(day, format);
        for (const QAbstractItemView *v : form->findChildren<QAbstractItemView *>()) {
            const QAbstractItemModel *m = v->model();
            if (!m)
                continue;
            for (int r = 0; r < qMin(m->rowCount(), 5); ++r)
                for (int c = 0; c < m->columnCount(); ++c) {
                    const QVariant d = m->index(r, c).data(Qt::DisplayRole);
                    const QString t = d.toString();
                    QVERIFY2(d.metaType() != QMetaType::fromType<QDate>() && d.metaType() != QMetaType::fromType<QDateTime>()
                                 && !t.contains(QLatin1String("Dec")) && !t.contains(QLatin1String("2026-12-27")),
                             qPrintable(QStringLiteral("%1 column %2: \"%3\" (shown should be \"%4\")")
                                            .arg(v->objectName()).arg(c).arg(t, shown)));
                }
        }
        form->release();
        QCoreApplication::processEvents();
    }

    // The new clerk's first day by keys alone on the demo site's settings: the room-type window
    // from the main window's menu; room type, rooms, goods and a customer set up; a booking of
    // both rooms over three nights taken over from the free-room search, with goods and tax; a
    // deposit; the check-in; goods on a stay; the stays settled with 代入未沖 and 自動沖帳 and
    // the settlement printed; and all of it there, at the same prices and totals, after the
    // store is opened again.
    void newClerkRoadByKeys()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        QVERIFY(giveRunningNumbers());
        Init(0);
        QVERIFY(Init(1).ok);
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        // The layouts a new site's first start puts in its report folder.
        QVERIFY(report::installDefaultLayouts(reportFolder()) > 0);
        const QDate today = app()._xtoday;
        setUpMasters(site);
        if (QTest::currentTestFailed())
            return;
        const QString booking = bookTwoRooms(site, today);
        if (QTest::currentTestFailed())
            return;
        checkIn(site, booking);
        if (QTest::currentTestFailed())
            return;
        goodsOnStay(site);
        if (QTest::currentTestFailed())
            return;
        const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("settlement.pdf"));
        settleAndPrint(site, booking, pdf);
        if (QTest::currentTestFailed())
            return;
        // Start again: the store opened anew keeps everything.
        site.store->closeConnections();
        Init(0);
        QVERIFY(Init(1).ok);
        QVERIFY(site.store->open());
        const QPair<const char *, int> kept[] = {{"housetype", 1}, {"house", 2}, {"goods", 1}, {"ctm", 1},
                                                 {"orsalc", 1}, {"orsitem", 2}, {"orsitemg", 1}, {"orprepay", 1},
                                                 {"stay", 2}, {"stayg", 2}, {"orcashin", 1}, {"orcashtra", 2}};
        for (const auto &[table, rows] : kept)
            QVERIFY2(site.count(QString::fromLatin1(table)) == rows, table);
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(hstno) FROM house ORDER BY hsno")),
                 (QStringList{QStringLiteral("D"), QStringLiteral("D")}));
        checkBooking(site, booking, today);
        checkSettled(site, booking);
        // The settlement form opened again shows the settlement and its two lines.
        QPointer<masterform> f = openForm(QStringLiteral("orcashin"));
        QVERIFY(f);
        QCOMPARE(f->master()->value(QStringLiteral("totpay")).value<text::Decimal>(), text::Decimal(12100));
        QCOMPARE(f->lineView(1)->rowCount(), 2);
        accessKey(f, 'C');
        QTRY_VERIFY(!f);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the booking form's pages from any of its controls, round
    // and round, and the page in front takes the focus: its first input, else its line grid
    // (which, entered empty while adding, gives a blank line). A click on a tab while the focus
    // is on a button of the page going to the back does the same, rather than Tab on to another
    // page's input.
    void pagesTurnByKeys()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
        QVERIFY(f);
        f->commands()->run(CommandBar::Add);
        QCOMPARE(f->mode(), FormMode::Adding);
        QWidget *goods = f->lineGrid(2)->Grid1();
        QWidget *memo = f->input(QStringLiteral("snote"));
        QWidget *priceKind = f->input(QStringLiteral("tkindno"));
        f->input(QStringLiteral("ctmname"))->setFocus();
        const auto at = [&f](QWidget *w) {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == w || w->isAncestorOf(focus)) && focus->isVisible() && f->isAncestorOf(focus);
        };
        const struct { bool back; int page; QWidget *focus; } turns[] = {
            {false, 1, goods}, {false, 2, memo}, {false, 0, priceKind}, {true, 2, memo}, {true, 1, goods}, {true, 0, priceKind}};
        for (const auto &t : turns) {
            turnPage(f, t.back);
            QCOMPARE(f->pages()->currentIndex(), t.page);
            QVERIFY2(at(t.focus), qPrintable(QStringLiteral("page %1: %2").arg(t.page).arg(describe(QApplication::focusWidget()))));
        }
        QCOMPARE(f->lineView(2)->rowCount(), 1);
        f->button(QStringLiteral("avairbtn"))->setFocus();
        QTest::mouseClick(f->pages()->tabBar(), Qt::LeftButton, {}, f->pages()->tabBar()->tabRect(1).center());
        QCOMPARE(f->pages()->currentIndex(), 1);
        QVERIFY2(at(goods), qPrintable(describe(QApplication::focusWidget())));
        f->commands()->run(CommandBar::Undo);
        f->release();
        QCoreApplication::processEvents();
    }

    // Right after 新增 (clicked, with running numbers where a form has them) the focus is on an
    // input that takes entry, so the first key typed lands in it.
    void typingRightAfterNew_data() { tabWalksDeclaredInputs_data(); }
    void typingRightAfterNew()
    {
        QFETCH(QString, name);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        setSetting(QStringLiteral("customer_numbering"), QStringLiteral("1"));
        QPointer<masterform> f = openForm(name);
        if (!f)
            QSKIP("the window does not stay open on an empty store");
        QAbstractButton *add = f->bar()->button(CmdButtons::newbtn);
        if (!add || !add->isEnabled() || !add->isVisible()) {
            f->release();
            QSKIP("the window adds nothing");
        }
        QTest::mouseClick(add, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!f || f->mode() != FormMode::Adding) {
            if (f)
                f->release();
            QSKIP("the window refuses to add on an empty store");
        }
        QWidget *w = QApplication::focusWidget();
        QVERIFY2(w && f->isAncestorOf(w) && w->isEnabled() && isEntry(w), qPrintable(describe(w)));
        if (auto *box = qobject_cast<QLineEdit *>(w)) {
            QVERIFY2(!box->isReadOnly(), qPrintable(describe(w)));
            const QString before = box->text();
            QTest::keyClicks(box, QStringLiteral("7"));
            QVERIFY2(box->text() != before && box->text().contains(QLatin1Char('7')), qPrintable(describe(w) + QLatin1String(": ") + box->text()));
        }
        f->commands()->run(CommandBar::Undo);
        if (f)
            f->release();
        QCoreApplication::processEvents();
    }

    // The customer form with running numbers: the name typed right after 新增 is the stored one.
    void customerNameTypedAfterNewIsStored()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        setSetting(QStringLiteral("customer_numbering"), QStringLiteral("1"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        QPointer<masterform> f = openForm(QStringLiteral("ctm"));
        QVERIFY(f);
        QTest::mouseClick(f->bar()->button(CmdButtons::newbtn), Qt::LeftButton);
        QCOMPARE(f->mode(), FormMode::Adding);
        QVERIFY(typeInto(f, QStringLiteral("ctmname"), QStringLiteral("Wang Ming")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        site.messenger().answer({BoxYes, BoxYes});
        QTest::mouseClick(f->bar()->button(CmdButtons::savebtn), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(site.column(QStringLiteral("SELECT trim(ctmname) FROM ctm")), QStringList{QStringLiteral("Wang Ming")});
        if (f)
            f->release();
        QCoreApplication::processEvents();
    }

    // A date box shows a default on entry selected: the digits typed replace it (the free-room
    // search's range, a period report's range, a form's date).
    void dateBoxesTakeTypingOverTheirDefault_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("avair") << QStringLiteral("avair") << QStringLiteral("pchoice1");
        QTest::newRow("pdaystay") << QStringLiteral("pdaystay") << QStringLiteral("arrive");
        QTest::newRow("todayin") << QStringLiteral("todayin") << QString();
    }
    void dateBoxesTakeTypingOverTheirDefault()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        // A form's data session takes the working date from the clock.
        const QDate today = QDate::currentDate();
        app()._xtoday = today;
        QPointer<stdforms> f = FormFactory::instance().create(window);
        QVERIFY(f);
        f->open({}, window);
        QVERIFY(!f->isReleased());
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QLineEdit *date = nullptr;
        if (!box.isEmpty()) {
            auto *range = f->findChild<rangechooser *>(box);
            QVERIFY(range);
            date = qobject_cast<QLineEdit *>(range->end());
        } else {
            for (QLineEdit *e : f->findChildren<QLineEdit *>())
                if (!date && e->text() == dateText(app()._xtoday))
                    date = e;
        }
        QVERIFY(date);
        QCOMPARE(date->text(), dateText(today));
        // Entered by Tab from the input before it, and by a click.
        QWidget *before = date->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(date->hasFocus());
        QTest::qWait(20);
        QTest::keyClicks(date, dateText(QDate(2027, 1, 4)).remove(QLatin1Char('.')).remove(QLatin1Char('/')));
        QCOMPARE(QString(date->text()).remove(QLatin1Char('.')).remove(QLatin1Char('/')),
                 dateText(QDate(2027, 1, 4)).remove(QLatin1Char('.')).remove(QLatin1Char('/')));
        before->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        date->setText(dateText(QDate(2026, 12, 27)));
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
        QTest::qWait(20);
        QCOMPARE(date->selectedText(), date->text());
        f->release();
        QCoreApplication::processEvents();
    }

    // Escape closes today's lists as their exit button does; the close box of a form that adds
    // or edits says why it stays, and the form keeps what was typed.
    void escapeAndCloseBox_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"todayin", "todayavai", "todayunin"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void escapeAndCloseBox()
    {
        QFETCH(QString, name);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QPointer<stdforms> list = FormFactory::instance().create(name);
        QVERIFY(list);
        list->open({}, name);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QWidget *focus = QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget())
                             ? QApplication::focusWidget() : list.data();
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!list || list->isReleased());
        delete list.data();

        QPointer<masterform> f = openForm(QStringLiteral("ctm"));
        QVERIFY(f);
        f->commands()->run(CommandBar::Add);
        QCOMPARE(f->mode(), FormMode::Adding);
        site.messenger().clear();
        QCloseEvent close;
        QCoreApplication::sendEvent(f.data(), &close);
        QTRY_COMPARE(site.messenger().texts().size(), 1);
        QCOMPARE(site.messenger().texts().first(), QStringLiteral("S 資料新增或修改中,請先存檔或還原,再離開"));
        QVERIFY(f && !f->isReleased());
        QCOMPARE(f->mode(), FormMode::Adding);
        f->commands()->run(CommandBar::Undo);
        f->release();
        QCoreApplication::processEvents();
    }

    // Tab from the last input before the booking's room grid enters it; Tab in the last cell of
    // its last line leaves it for the page's button, taking away the blank line entering gave;
    // the grid's tooltip names its F-key.
    void tabEntersAndLeavesTheLineGrid()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
        QVERIFY(f);
        QTableView *rooms = f->lineGrid(1)->Grid1();
        QVERIFY(rooms->toolTip().contains(QStringLiteral("F6")));
        f->commands()->run(CommandBar::Add);
        QCOMPARE(f->mode(), FormMode::Adding);
        // Tab by Tab from the first input: the stop before the grid is no grid, and Tab there
        // enters the grid.
        QWidget *before = nullptr;
        for (int i = 0; i < 80 && gridOf(QApplication::focusWidget()) != rooms; ++i) {
            before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QCOMPARE(gridOf(QApplication::focusWidget()), rooms);
        QVERIFY2(before && !gridOf(before) && isEntry(before), qPrintable(describe(before)));
        QCOMPARE(f->pages()->currentIndex(), 0);
        QCOMPARE(f->lineView(1)->rowCount(), 1);
        for (int i = 0; i < 40 && gridOf(QApplication::focusWidget()) == rooms; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QWidget *after = QApplication::focusWidget();
        QVERIFY2(after && gridOf(after) != rooms && f->isAncestorOf(after), qPrintable(describe(after)));
        // Passed through without typing: the blank line entering gave is gone again.
        QCOMPARE(f->lineView(1)->rowCount(), 0);
        QCOMPARE(f->lineView(1)->deletedCount(), 0);
        f->commands()->run(CommandBar::Undo);
        f->release();
        QCoreApplication::processEvents();
    }

    // A line number shows as a whole number in the stay's goods grid ("1", not "1.0"), and a
    // short value (a date) is never cut in a grid.
    void gridsShowWholeLineNumbersAndWholeDates()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QPointer<masterform> f = openForm(QStringLiteral("stay"));
        QVERIFY(f);
        f->commands()->run(CommandBar::Add);
        QCOMPARE(f->mode(), FormMode::Adding);
        xbrowse *goods = f->lineGrid(1);
        QVERIFY(goods->enter());
        QCoreApplication::processEvents();
        QCOMPARE(goods->Grid1()->model()->index(0, 0).data().toString(), QStringLiteral("1"));
        f->commands()->run(CommandBar::Undo);
        f->release();
        QCoreApplication::processEvents();

        QPointer<masterform> b = openForm(QStringLiteral("orsalc"));
        QVERIFY(b);
        b->commands()->run(CommandBar::Add);
        db::BufferedView *rooms = b->lineView(1);
        rooms->append();
        rooms->setValue(0, QStringLiteral("stdate"), QDate(2026, 12, 27));
        rooms->setValue(0, QStringLiteral("enddate"), QDate(2027, 1, 4));
        QTableView *t = b->lineGrid(1)->Grid1();
        fitColumns(t);
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            const QString shown = t->model()->index(0, c).data().toString();
            if (shown.isEmpty())
                continue;
            QVERIFY2(t->fontMetrics().horizontalAdvance(shown) <= t->columnWidth(c),
                     qPrintable(QStringLiteral("column %1 cuts %2").arg(c).arg(shown)));
        }
        b->commands()->run(CommandBar::Undo);
        b->release();
        QCoreApplication::processEvents();
    }

    // The booking's payment list (查付款) shows the settlement and check-in dates as the site
    // writes dates, in each date format.
    void paymentListShowsSiteDates_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *f : {"0", "1", "3"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void paymentListShowsSiteDates()
    {
        QFETCH(QString, format);
        test::StoreSite site([&format](AppContext &) { setSetting(QStringLiteral("date_format"), format); });
        QVERIFY(site.ok);
        site.add(QStringLiteral("orcashtra"), {{QStringLiteral("cashino"), QStringLiteral("C1")},
                                               {QStringLiteral("salcno"), QStringLiteral("B1")},
                                               {QStringLiteral("stayno"), QStringLiteral("S1")},
                                               {QStringLiteral("datadate"), QDate(2026, 12, 27)}});
        site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S1")},
                                          {QStringLiteral("stdate"), QDate(2026, 12, 24)}});
        QPointer<stdforms> f = FormFactory::instance().create(QStringLiteral("orcashinb"));
        QVERIFY(f);
        f->open({QStringLiteral("B1"), QStringLiteral("500")}, QStringLiteral("orcashinb"));
        auto *grid = f->findChild<QAbstractItemView *>(QStringLiteral("grid1"));
        QVERIFY(grid && grid->model()->rowCount() == 1);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), text::formatDate(QDate(2026, 12, 27), format));
        QCOMPARE(grid->model()->index(0, 3).data().toString(), text::formatDate(QDate(2026, 12, 24), format));
        f->release();
        QCoreApplication::processEvents();
    }

    // The demo site numbers every kind of document by a running number through the settings
    // window's save; a site the program makes keeps the shipped typed numbers.
    void demoSiteNumbersEveryDocument()
    {
        const QStringList numberings{QStringLiteral("customer_numbering"), QStringLiteral("booking_numbering"),
                                     QStringLiteral("stay_numbering"), QStringLiteral("settlement_numbering"),
                                     QStringLiteral("deposit_numbering"), QStringLiteral("refund_numbering")};
        test::StoreSite site;
        QVERIFY(site.ok);
        QCOMPARE(setting(QStringLiteral("stay_numbering")), QStringLiteral("0"));
        QString message;
        QVERIFY(giveRunningNumbers(&message));
        QCOMPARE(message, QStringLiteral("系統參數更新完成,請關閉本系統,重新進入"));
        Init(0);
        QVERIFY(Init(1).ok);
        for (const QString &n : numberings)
            QCOMPARE(setting(n), QStringLiteral("1"));
    }

    // Every declared button of every data-entry form, pressed while browsing, adding and
    // editing, on an empty store and on one with a row in every table: nothing crashes or
    // closes the form, and a button that names a window opens that one and no other (every
    // registered window stands in here by one that notes its name and closes; a file or colour
    // picker is closed at once).
    void everyButtonInEveryMode_data() { entryFormRows(); }
    void everyButtonInEveryMode()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        if (filled)
            fillEveryTable(site, QDate(2026, 12, 27));
        QPointer<masterform> f = openForm(name);
        if (!f)
            QSKIP("the window does not stay open");
        QStringList opened;
        QVariantList args;
        standInForEveryWindowBut(name, opened, args);
        QTimer closer;
        closeToolkitDialogs(closer);
        struct Mode { CommandBar::Action action; bool bar; CmdButtons::Button button; FormMode mode; };
        const Mode modes[] = {{CommandBar::Undo, false, CmdButtons::newbtn, FormMode::Idle},
                              {CommandBar::Add, true, CmdButtons::newbtn, FormMode::Adding},
                              {CommandBar::Edit, true, CmdButtons::editbtn, FormMode::Editing}};
        for (const Mode &m : modes) {
            if (f && f->mode() != FormMode::Idle) {
                site.messenger().answer({BoxYes, BoxYes});
                f->commands()->run(CommandBar::Undo);
                QCoreApplication::processEvents();
            }
            if (!f || f->mode() != FormMode::Idle)
                break;
            if (m.bar) {
                if (!f->bar()->button(m.button)->isEnabled())
                    continue;
                site.messenger().answer({BoxNo, BoxNo, BoxNo, BoxNo});
                f->commands()->run(m.action);
                QCoreApplication::processEvents();
                if (!f || f->mode() != m.mode)
                    continue;
            }
            for (const ButtonDecl &d : f->decl().buttons) {
                if (!f)
                    break;
                QAbstractButton *b = f->button(d.name);
                if (!b)
                    continue;
                if (f->pages() && !b->isVisible())
                    for (QWidget *p = b; p && p != f; p = p->parentWidget())
                        if (f->pages()->indexOf(p) >= 0)
                            f->pages()->setCurrentWidget(p);
                const FormMode before = f->mode();
                site.messenger().clear();
                site.messenger().answer({BoxNo, BoxNo, BoxNo, BoxNo});
                opened.clear();
                b->click();
                QCoreApplication::processEvents();
                QVERIFY2(f, qPrintable(d.name + QLatin1String(" closed the window")));
                for (const QString &w : std::as_const(opened))
                    QVERIFY2(d.opens.isEmpty() || w == d.opens.toLower(),
                             qPrintable(QStringLiteral("%1 opened %2, not %3").arg(d.name, w, d.opens)));
                if (f->mode() != before) {
                    site.messenger().answer({BoxYes, BoxYes});
                    f->commands()->run(before == FormMode::Idle ? CommandBar::Undo : m.action);
                    QCoreApplication::processEvents();
                    if (!f || f->mode() != before)
                        break;
                }
            }
        }
        closer.stop();
        if (f)
            f->release();
        QCoreApplication::processEvents();
    }


private:
    void setUpMasters(test::StoreSite &site)
    {
        struct Entry { const char *form; QList<QPair<QString, QString>> typed; };
        const Entry road[] = {
            {"housetype", {{QString(), QStringLiteral("D")}, {QStringLiteral("hstname"), QStringLiteral("Double")},
                           {QStringLiteral("listprice"), QStringLiteral("2000")}}},
            {"house", {{QString(), QStringLiteral("101")}, {QStringLiteral("hsname"), QStringLiteral("Sea view")},
                       {QStringLiteral("hstno"), QStringLiteral("D")}}},
            {"house", {{QString(), QStringLiteral("102")}, {QStringLiteral("hsname"), QStringLiteral("Hill view")},
                       {QStringLiteral("hstno"), QStringLiteral("D")}}},
            {"goods", {{QString(), QStringLiteral("G1")}, {QStringLiteral("goodname"), QStringLiteral("Breakfast")},
                       {QStringLiteral("listprice"), QStringLiteral("150")}}},
            {"ctm", {{QStringLiteral("ctmname"), QStringLiteral("Wang")}}},
        };
        // The first window comes from the main window's menu, by keys: Alt, Right to the pad
        // 訂房作業, Down to its bar 房型資料建立系統, Enter; it opens in the working area.
        MainWindow main;
        mmenu(&main);
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        FormFactory::instance().setMainArea(main.area());
        QTest::keyClick(&main, Qt::Key_Alt);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        for (int i = 0; i < 20 && QApplication::activePopupWidget(); ++i) {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (popup && popup->activeAction() && popup->activeAction()->text() == QStringLiteral("房型資料建立系統")) {
                QTest::keyClick(popup, Qt::Key_Return);
                break;
            }
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        }
        QTRY_COMPARE(main.area()->subWindowList().size(), 1);
        // A window manager gives the main window back its activation when the menu closes, and
        // the new window the focus (headless, nothing does).
        QTest::qWait(100);
        if (QApplication::activeWindow() != &main) {
            QApplication::setActiveWindow(&main);
            main.area()->subWindowList().constFirst()->widget()->setFocus();
        }
        for (const Entry &e : road) {
            const QString name = QString::fromLatin1(e.form);
            QPointer<masterform> f = main.area()->subWindowList().isEmpty()
                                         ? openForm(name)
                                         : qobject_cast<masterform *>(main.area()->subWindowList().constFirst()->widget());
            QVERIFY2(f && f->formName() == name, e.form);
            accessKey(f, 'A');
            QTRY_COMPARE(f->mode(), FormMode::Adding);
            for (const auto &[field, text] : e.typed)
                QVERIFY2(typeInto(f, field, text), qPrintable(name + QLatin1Char(' ') + field));
            site.messenger().clear();
            accessKey(f, 'S');
            QTRY_VERIFY2(f->mode() == FormMode::Idle, qPrintable(name + QLatin1String(": ") + site.messenger().texts().join(QLatin1Char(' '))));
            accessKey(f, 'C');
            QTRY_VERIFY(!f);
            QTRY_VERIFY(main.area()->subWindowList().isEmpty());
            FormFactory::instance().setMainArea(nullptr);
        }
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(ctmname) FROM ctm")), QStringList{QStringLiteral("Wang")});
    }

    // A new booking for the customer: 查可訂房 over three nights, both rooms ticked in the list
    // and taken over (選入); two breakfasts on its 消費服務 page; saved; then 付訂金 takes a
    // deposit of 500 on it. Returns the booking number.
    QString bookTwoRooms(test::StoreSite &site, const QDate &today)
    {
        QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
        [&] {
            QVERIFY(f);
            accessKey(f, 'A');
            QTRY_COMPARE(f->mode(), FormMode::Adding);
            QVERIFY(typeInto(f, QStringLiteral("ctmname"), QStringLiteral("Wang")));
            // 稅別 外加: its first option, ticked by the space bar.
            auto *added = f->input(QStringLiteral("taxmark"))->findChild<QAbstractButton *>(QStringLiteral("Option1"));
            QVERIFY(pressByTab(f, added));
            QVERIFY(added->isChecked());
            QString searched;
            whenModal([&searched, today](QWidget *m) {
                QPointer<stdforms> w = qobject_cast<stdforms *>(m);
                auto *range = m->findChild<rangechooser *>(QStringLiteral("pchoice1"));
                if (!range || !tabTo(m, range->end()))
                    searched = QStringLiteral("the range's last night takes no keys");
                else {
                    QTest::keyClick(range->end(), Qt::Key_Home);
                    QTest::keyClick(range->end(), Qt::Key_End, Qt::ShiftModifier);
                    QTest::keyClicks(range->end(), dateText(today.addDays(2)));
                    if (!pressByTab(m, m->findChild<QAbstractButton *>(QStringLiteral("querybtn"))))
                        searched = QStringLiteral("Tab never reaches 查詢");
                    // In the list the space bar ticks the room and Down goes to the next one;
                    // Tab leaves the list for 選入.
                    auto *list = m->findChild<xbrowse *>(QStringLiteral("xbrowse1"));
                    if (searched.isEmpty() && (!list || !tabTo(m, list->Grid1())))
                        searched = QStringLiteral("Tab never reaches the list");
                    for (int row = 0; searched.isEmpty() && row < 2; ++row) {
                        if (row > 0)
                            QTest::keyClick(list->Grid1(), Qt::Key_Down);
                        QTest::keyClick(list->Grid1(), Qt::Key_Space);
                    }
                    if (searched.isEmpty() && !pressByTab(m, m->findChild<QAbstractButton *>(QStringLiteral("okbtn"))))
                        searched = QStringLiteral("Tab never leaves the list for 選入");
                }
                if (w && !w->isReleased()) {
                    if (searched.isEmpty())
                        searched = QStringLiteral("選入 left the search open");
                    w->release();
                }
            });
            QVERIFY(pressByTab(f, f->button(QStringLiteral("avairbtn"))));
            QVERIFY2(searched.isEmpty(), qPrintable(searched));
            QCOMPARE(f->lineView(1)->rowCount(), 2);
            // The window manager gives the window back its activation when the modal search closes.
            QApplication::setActiveWindow(f);
            QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the search: ") + focusFault(f)));
            // 消費服務 by Ctrl+Tab: the focus lands in its goods grid, on the blank line that
            // entering an empty grid gives; two breakfasts at the goods' list price.
            turnPage(f);
            QCOMPARE(f->pages()->currentIndex(), 1);
            xbrowse *goods = f->lineGrid(2);
            QVERIFY2(goods->isAncestorOf(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
            QVERIFY(typeInCell(goods, QStringLiteral("goodno"), QStringLiteral("G1")));
            QVERIFY(typeInCell(goods, QStringLiteral("tradeqty"), QStringLiteral("2")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(f->lineView(2)->rowCount(), 1);
            QCOMPARE(f->lineView(2)->value(0, QStringLiteral("saleprice")).value<text::Decimal>(), text::Decimal(150));
            // ...and back to the room lines.
            turnPage(f, true);
            QCOMPARE(f->pages()->currentIndex(), 0);
            QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the pages turned: ") + focusFault(f)));
            site.messenger().clear();
            accessKey(f, 'S');
            QTRY_VERIFY2(f->mode() == FormMode::Idle, qPrintable(site.messenger().texts().join(QLatin1Char(' '))));
        }();
        const QString number = site.column(QStringLiteral("SELECT rtrim(salcno) FROM orsalc")).value(0);
        if (QTest::currentTestFailed()) {
            if (f)
                f->release();
            return number;
        }
        [&] {
            QVERIFY(!number.isEmpty());
            // 付訂金 opens the deposit for this booking, dated today.
            QString paid;
            whenModal([&paid](QWidget *m) {
                QPointer<masterform> d = qobject_cast<masterform *>(m);
                if (!d || d->mode() != FormMode::Adding)
                    paid = QStringLiteral("no new deposit");
                else if (!typeInto(d, QStringLiteral("cashpay"), QStringLiteral("500")))
                    paid = QStringLiteral("現金 takes no keys");
                else {
                    accessKey(d, 'S');
                    if (d->mode() != FormMode::Idle)
                        paid = QStringLiteral("the deposit was not saved");
                    else
                        accessKey(d, 'C');
                }
                if (d && !d->isReleased()) {
                    if (paid.isEmpty())
                        paid = QStringLiteral("the deposit stayed open");
                    d->release();
                }
            });
            site.messenger().clear();
            QVERIFY(pressByTab(f, f->button(QStringLiteral("orprepaybtn"))));
            QVERIFY2(paid.isEmpty(), qPrintable(paid + QLatin1Char(' ') + site.messenger().texts().join(QLatin1Char(' '))));
            QApplication::setActiveWindow(f);
            QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the deposit: ") + focusFault(f)));
            accessKey(f, 'C');
            QTRY_VERIFY(!f);
        }();
        if (f)
            f->release();
        return number;
    }

    // 轉住宿 on the booking (pressed by Tab and the space bar) makes a stay of each room line.
    void checkIn(test::StoreSite &site, const QString &booking)
    {
        QPointer<masterform> f = openForm(QStringLiteral("orsalc"));
        QVERIFY(f);
        QCOMPARE(f->master()->value(QStringLiteral("salcno")).toString().trimmed(), booking);
        site.messenger().clear();
        site.messenger().answer(BoxYes);
        QVERIFY(pressByTab(f, f->button(QStringLiteral("tostay"))));
        QCOMPARE(site.messenger().texts().value(1), QStringLiteral("S 轉入住宿單成功"));
        accessKey(f, 'C');
        QTRY_VERIFY(!f);
    }

    // Two more breakfasts on the stay of room 101 (which has the booking's two): 修改, F6 to its
    // goods grid, Down past the last line appends a blank one.
    void goodsOnStay(test::StoreSite &site)
    {
        QPointer<masterform> f = openForm(QStringLiteral("stay"));
        QVERIFY(f);
        QCOMPARE(f->master()->value(QStringLiteral("hsno")).toString().trimmed(), QStringLiteral("101"));
        accessKey(f, 'E');
        QTRY_COMPARE(f->mode(), FormMode::Editing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        xbrowse *goods = f->lineGrid(1);
        QVERIFY2(goods->Grid1()->hasFocus(), qPrintable(describe(QApplication::focusWidget())));
        QCOMPARE(f->lineView(1)->rowCount(), 1);
        QTest::keyClick(goods->Grid1(), Qt::Key_Down);
        QCOMPARE(f->lineView(1)->rowCount(), 2);
        QCOMPARE(goods->Grid1()->currentIndex().row(), 1);
        QVERIFY(typeInCell(goods, QStringLiteral("goodno"), QStringLiteral("G1")));
        QVERIFY(typeInCell(goods, QStringLiteral("tradeqty"), QStringLiteral("2")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        site.messenger().clear();
        accessKey(f, 'S');
        QTRY_VERIFY2(f->mode() == FormMode::Idle, qPrintable(site.messenger().texts().join(QLatin1Char(' '))));
        QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the save: ") + focusFault(f)));
        accessKey(f, 'C');
        QTRY_VERIFY(!f);
    }

    // A new settlement of the booking: 代入未沖 puts both stays on its lines; 12000 in cash and an
    // allowance of 100 spread by 自動沖帳 (the allowance and 6580 on the first stay's 6680, the
    // other 5420 on the second stay's 6050); saved; printed by 列印 and 印表列印 to pdf.
    void settleAndPrint(test::StoreSite &site, const QString &booking, const QString &pdf)
    {
        QPointer<masterform> f = openForm(QStringLiteral("orcashin"));
        QVERIFY(f);
        accessKey(f, 'A');
        QTRY_COMPARE(f->mode(), FormMode::Adding);
        QVERIFY(typeInto(f, QStringLiteral("salcno"), booking));
        site.messenger().clear();
        QVERIFY(pressByTab(f, f->button(QStringLiteral("cmdfill"))));
        QVERIFY2(site.messenger().texts().isEmpty(), qPrintable(site.messenger().texts().join(QLatin1Char(' '))));
        db::BufferedView *lines = f->lineView(1);
        QCOMPARE(lines->rowCount(), 2);
        const auto amount = [&f](const char *field) {
            return f->master()->value(QString::fromLatin1(field)).value<text::Decimal>();
        };
        QCOMPARE(amount("tamount"), text::Decimal(12730));
        QVERIFY(typeInto(f, QStringLiteral("cashpay"), QStringLiteral("12000")));
        QVERIFY(typeInto(f, QStringLiteral("dispay"), QStringLiteral("100")));
        QVERIFY(pressByTab(f, f->button(QStringLiteral("cmdauto"))));
        QCOMPARE(amount("totpay"), text::Decimal(12100));
        QCOMPARE(amount("tottpay"), text::Decimal(12100));
        QStringList allocated;
        for (int r = 0; r < lines->rowCount(); ++r)
            allocated << QStringLiteral("%1 %2 %3").arg(lines->value(r, QStringLiteral("stayno")).toString().trimmed(),
                                                         lines->value(r, QStringLiteral("tdis")).value<text::Decimal>().toString(0),
                                                         lines->value(r, QStringLiteral("tpay")).value<text::Decimal>().toString(0));
        const QStringList stays = site.column(QStringLiteral("SELECT rtrim(stayno) FROM stay ORDER BY hsno"));
        QCOMPARE(allocated, (QStringList{stays.value(0) + QStringLiteral(" 100 6680"), stays.value(1) + QStringLiteral(" 0 5420")}));
        // The allocation hands the focus to the lines.
        QVERIFY2(f->lineGrid(1)->isAncestorOf(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
        site.messenger().clear();
        accessKey(f, 'S');
        QTRY_VERIFY2(f->mode() == FormMode::Idle, qPrintable(site.messenger().texts().join(QLatin1Char(' '))));
        QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the save: ") + focusFault(f)));
        // 列印 opens the settlement print on this settlement; 印表列印 prints it.
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QString printed;
        whenModal([&printed](QWidget *m) {
            QPointer<stdforms> w = qobject_cast<stdforms *>(m);
            accessKey(m, 'W');
            if (w && !w->isReleased())
                accessKey(m, 'H');
            if (w && !w->isReleased()) {
                printed = QStringLiteral("結束離開 left the print window open");
                w->release();
            }
        });
        site.messenger().clear();
        accessKey(f, 'P');
        printer.setOutputFileName(QString());
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char(' '))));
        QApplication::setActiveWindow(f);
        QVERIFY2(focusFault(f).isEmpty(), qPrintable(QStringLiteral("after the print: ") + focusFault(f)));
        // The printout: the payment, the allowance and the total, and each stay's line with its
        // total, deposit, paid, allowed, this settlement's part and what it still owes.
        QStringList printedLines;
        for (const QString &l : test::pdfText(pdf).split(QLatin1Char('\n')))
            printedLines << l.simplified();
        const QString day = dateText(app()._xtoday);
        for (const QString &want : {QStringLiteral("現金 12,000"), QStringLiteral("折讓 100 沖帳總計 12,100"),
                                    QStringLiteral("%1 %2 %3 6,930 250 6,580 100 100 6,680 0").arg(booking, stays.value(0), day),
                                    QStringLiteral("%1 %2 %3 6,300 250 5,420 0 0 5,420 630").arg(booking, stays.value(1), day)})
            QVERIFY2(printedLines.join(QLatin1Char('\n')).contains(want), qPrintable(want + QLatin1String(" not in:\n") + printedLines.join(QLatin1Char('\n'))));
        accessKey(f, 'C');
        QTRY_VERIFY(!f);
    }

    // The settlement as stored: the booking and each stay carry what it paid and allowed.
    void checkSettled(test::StoreSite &site, const QString &booking)
    {
        QCOMPARE(site.column(QStringLiteral("SELECT printf('%.2f %.2f %.2f', totpay / 1e4, dispay / 1e4, tottpay / 1e4)"
                                            " FROM orcashin")),
                 QStringList{QStringLiteral("12100.00 100.00 12100.00")});
        QCOMPARE(site.column(QStringLiteral("SELECT printf('%.2f %.2f', moneypay / 1e4, discount / 1e4) FROM orsalc"
                                            " WHERE salcno = ?"), {booking}),
                 QStringList{QStringLiteral("12000.00 100.00")});
        // Room 101: 6000 + four breakfasts 600, tax 330, deposit share 250; room 102: 6000, tax
        // 300, deposit 250; each stay's unpaid rest.
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(hsno) || printf(' %.2f %.2f %.2f %.2f %.2f %.2f', samount / 1e4,"
                                            " tamount / 1e4, orpay / 1e4, moneypay / 1e4, discount / 1e4,"
                                            " (tamount - orpay - moneypay - discount) / 1e4) FROM stay ORDER BY hsno")),
                 (QStringList{QStringLiteral("101 600.00 6930.00 250.00 6580.00 100.00 0.00"),
                              QStringLiteral("102 0.00 6300.00 250.00 5420.00 0.00 630.00")}));
    }

    // The booking as stored: two rooms of three nights at the list price and two breakfasts, 5%
    // tax added, the deposit paid on it.
    void checkBooking(test::StoreSite &site, const QString &booking, const QDate &today)
    {
        QCOMPARE(site.column(QStringLiteral("SELECT printf('%.2f %.2f %.2f %.2f %.2f', hamount / 1e4, samount / 1e4,"
                                            " tax / 1e4, tamount / 1e4, orpay / 1e4)"
                                            " FROM orsalc WHERE salcno = ?"), {booking}),
                 QStringList{QStringLiteral("12000.00 300.00 615.00 12915.00 500.00")});
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(goodno) || printf(' %.0f %.0f', tradeqty / 1e3, saleprice / 1e4)"
                                            " FROM orsitemg")),
                 QStringList{QStringLiteral("G1 2 150")});
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(hsno) || ' ' || (tradeqty / 1000) || ' ' || stdate || ' ' || enddate FROM orsitem ORDER BY line_no")),
                 (QStringList{QStringLiteral("101 3 %1 %2").arg(today.toString(Qt::ISODate), today.addDays(2).toString(Qt::ISODate)),
                              QStringLiteral("102 3 %1 %2").arg(today.toString(Qt::ISODate), today.addDays(2).toString(Qt::ISODate))}));
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(hsno) FROM stay ORDER BY hsno")),
                 (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    }
};

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
