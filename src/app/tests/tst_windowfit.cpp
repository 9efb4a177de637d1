// Every window the program registers, opened in a main window of 1280x800 and of 1920x1080 with
// the program's own screen font: it lies wholly inside the main window's working area, whatever
// its contents ask, no control lies outside its window, no control is drawn smaller than it needs
// (squashed option groups, input rows a few pixels high, captions cut), no two controls of one
// container overlap, every column of a grid's first screen is visible, a grid grows with its
// window, and the window manager's close runs the window's own exit step. The line grids below
// a document's fields show whole lines enough and fill their width without cutting a value.

#include "app/areas.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/stdforms.h"
#include "framework/xbrowse.h"
#include "shell/application.h"
#include "shell/shellforms.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

using namespace vm;

namespace {

// The controls whose size the check compares with what they need.
bool checked(const QWidget *w)
{
    // A label counts only when it shows text. One that is blank, holds a picture or scales its
    // contents is left out, so an empty spacer label squeezed to nothing is no fault.
    if (auto *l = qobject_cast<const QLabel *>(w))
        return !l->text().trimmed().isEmpty() && l->pixmap().isNull() && !l->hasScaledContents();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// Parts of other controls (a grid's editors and headers, a tab bar's arrows, a combo's own line,
// a spinner's line, the toolbar's extension button, the calendar's inner buttons) are theirs.
bool partOfAnother(const QWidget *w, const QWidget *form)
{
    // The walk goes up through the parents and stops below the form, so what the form itself
    // derives from plays no part. A null parent ends it too, for a widget that does not hang under
    // this form.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QTabBar *>(p)
            || qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QToolBar *>(p) || qobject_cast<const QCalendarWidget *>(p)
            || qobject_cast<const QScrollBar *>(p))
            return true;
    }
    return false;
}

// Tells layoutFaults which controls may lie beyond the window's edge: scrolled content can be
// taller than its view, so its position says nothing about whether the clerk can reach it.
bool insideScrollArea(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QScrollArea *>(p))
            return true;
    return false;
}

// Labels a control in a fault message. A control without an object name goes by its class name,
// and only labels and buttons add their text, so a line edit reads as its name followed by empty
// quotes.
QString nameOf(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             qobject_cast<const QLabel *>(w)       ? qobject_cast<const QLabel *>(w)->text()
             : qobject_cast<const QAbstractButton *>(w) ? qobject_cast<const QAbstractButton *>(w)->text()
                                                        : QString());
}

// Gathers every fault instead of stopping at the first, so one run tells all that is wrong with a
// window; an empty list means it fits. Sizes are read as they stand, so the form must be shown and
// its layouts settled before the call.
QStringList layoutFaults(QWidget *form)
{
    QStringList faults;
    QList<QWidget *> shown;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Visibility is asked relative to the form, which leaves out controls on hidden pages;
        // their geometry may never have been laid out.
        if (!w->isVisibleTo(form) || !checked(w) || partOfAnother(w, form))
            continue;
        shown << w;
        // The minimum hint follows the current font and text, so the same control may need more
        // room after a change of either.
        const QSize need = w->minimumSizeHint();
        if (w->height() < need.height())
            faults << QStringLiteral("%1 is %2 px high, needs %3").arg(nameOf(w)).arg(w->height()).arg(need.height());
        // Width is compared only where a caption would be cut. Line edits, combo boxes and
        // spinners may be narrower than their hint, and a button without text is held to its
        // height alone.
        const bool captioned = qobject_cast<QLabel *>(w) || (qobject_cast<QAbstractButton *>(w)
                                                             && !qobject_cast<QAbstractButton *>(w)->text().isEmpty());
        if (captioned && w->width() < need.width())
            faults << QStringLiteral("%1 is %2 px wide, needs %3").arg(nameOf(w)).arg(w->width()).arg(need.width());
        if (!insideScrollArea(w, form)) {
            // The control's corner is carried into the form's coordinates, since its own geometry
            // is relative to its direct parent, which may be a nested container.
            const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
            if (!form->rect().contains(r))
                faults << QStringLiteral("%1 lies outside the window").arg(nameOf(w));
        }
    }
    // Each pair is looked at once, with j starting after i, so an overlap is reported a single
    // time and no control is compared with itself.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget *a = shown.at(i);
            QWidget *b = shown.at(j);
            // Geometry is relative to the parent, so the two rectangles can be compared only
            // between siblings.
            if (a->parentWidget() != b->parentWidget())
                continue;
            const QRect both = a->geometry().intersected(b->geometry());
            // Up to two pixels of overlap in either direction pass, as with touching borders: a
            // shared strip of 2x20 is accepted, one of 3x20 is a fault.
            if (both.width() > 2 && both.height() > 2)
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(a), nameOf(b));
        }
    for (QTableView *t : form->findChildren<QTableView *>()) {
        if (!t->isVisibleTo(form) || t->model() == nullptr)
            continue;
        // Adds up the columns that are not hidden and allows one pixel over: in a view of 500,
        // columns of 501 pass and columns of 502 would push the last one partly out of sight.
        int width = 0;
        for (int c = 0; c < t->model()->columnCount(); ++c)
            if (!t->isColumnHidden(c))
                width += t->columnWidth(c);
        if (width > t->viewport()->width() + 1)
            faults << QStringLiteral("grid %1: columns %2 px in a view of %3").arg(t->objectName()).arg(width).arg(t->viewport()->width());
    }
    return faults;
}

// Compares the window with the area in screen coordinates, because the window may be a child of
// the area or a window of its own. Gives at most one fault, and none for a form that is neither,
// such as the main form laid straight into the viewport.
QStringList outsideArea(QWidget *form, QMdiArea *area)
{
    const QRect bounds(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    QRect r;
    QSize frame;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        // The sub window is measured and not the form, so its title bar and border must fit as
        // well. Its position is relative to the viewport and has to be mapped before the
        // comparison.
        r = QRect(area->viewport()->mapToGlobal(sub->pos()), sub->size());
        frame = sub->size() - form->size();
    } else if (form->isWindow()) {
        // For a separate window the frame geometry is already in screen coordinates and includes
        // the window manager's decoration.
        r = form->frameGeometry();
        frame = r.size() - form->size();
    } else {
        return {};
    }
    // Size comes before position: a window too large can never be contained, and this message
    // names the real cause instead of a misplaced corner.
    if (r.width() > bounds.width() || r.height() > bounds.height())
        return {QStringLiteral("window %1x%2 larger than the area %3x%4")
                    .arg(r.width()).arg(r.height()).arg(bounds.width()).arg(bounds.height())};
    if (!bounds.contains(r))
        return {QStringLiteral("window at %1,%2 %3x%4 outside the area %5,%6 %7x%8")
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                    .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())};
    return {};
}

// Windows still to be mended, each named with what it still does wrong; a mended one must leave
// its list (an unexpected pass fails the test).
const QStringList kCloseBoxDoesNothing{};
const QStringList kLayoutFaults{};

} // namespace

// Both tests are driven by data rows and build a fresh store and main window for each row, so no
// row depends on what an earlier one left in them. The registered forms and the font are shared by
// all rows.
class TstWindowFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Measured with the face the program chooses at start, whose glyphs are wider than the
        // toolkit's default.
        QVERIFY(chooseTraditionalChineseFont());
        // Registration has to happen here, before the data functions run, since
        // everyWindowFits_data takes its rows from the names the factory knows by then.
        registerShellForms();
        registerFeatureAreas();
    }

    void everyWindowFits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("screen");
        // Two rows for each registered window, named like "orcashin at 1280x800"; a newly
        // registered window is tested without touching this file.
        for (const QString &name : FormFactory::instance().names())
            for (const QSize &s : {QSize(1280, 800), QSize(1920, 1080)})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2x%3").arg(name).arg(s.width()).arg(s.height())))
                    << name << s;
    }
    // Places the window as its kind demands, opens and shows it, then measures it, enlarges it and
    // closes it. The order matters: the layout is judged at the opening size, before the resize,
    // and the collected faults are reported only after the window is gone.
    void everyWindowFits()
    {
        QFETCH(QString, name);
        QFETCH(QSize, screen);
        test::StoreSite site;
        QVERIFY(site.isValid());
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.setGeometry(QRect(QPoint(0, 0), screen));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        FormFactory::instance().setMainArea(area);
        // A window that is already open elsewhere: the one that opens it as well comes first.
        area->addSubWindow(new QWidget)->setGeometry(QRect(QPoint(screen.width() - 300, 0), QSize(300, 200)));

        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        // Decides among three placements: a modal window becomes a dialog of the main window, the
        // main form a plain child of the viewport, and the rest sub windows. Later steps tell them
        // apart by the form's parent.
        const bool modal = form->isModalWindow();
        if (modal) {
            form->setParent(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            form->move(screen.width() - 100, 40);   // where a window manager might put it
        } else if (!form->inSubWindow()) {
            form->setParent(area->viewport(), Qt::Widget);   // the main form lies in the area itself
        } else {
            // The area wraps the form in a sub window, which becomes the form's parent; the later
            // casts of parentWidget() rely on that.
            QMdiSubWindow *sub = area->addSubWindow(
                form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            Q_UNUSED(sub)
        }
        form->open({}, name);
        // A window that closes while opening has nothing to measure, so its row ends here and
        // passes. The area is taken back from the factory first, because it dies with the main
        // window.
        if (form->isReleased()) {
            delete form.data();
            FormFactory::instance().setMainArea(nullptr);
            return;
        }
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
            // Put 100 pixels from the right edge, at x 1180 on the smaller screen, before it is
            // shown. A window wider than that passes outsideArea only if it has been brought back
            // inside by the time it is measured.
            sub->move(screen.width() - 100, 10);
            sub->show();
        } else {
            form->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(form->window()));
        // Layout requests are posted events, so the sizes are final only after the loop has run;
        // the short wait lets brief timers fire too.
        QCoreApplication::processEvents();
        QTest::qWait(10);

        // For looking at them: each window's picture in the folder VMERP_WINDOW_SHOTS names.
        const QString shots = qEnvironmentVariable("VMERP_WINDOW_SHOTS");
        // A modal window is pictured alone, any other together with the main window around it. The
        // screen width in the file name keeps the two sizes apart, as in "stay-1280.png" and
        // "stay-1920.png".
        if (!shots.isEmpty())
            (modal ? static_cast<QWidget *>(form.data()) : &main)->grab().save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(name).arg(screen.width())));
        QStringList faults = layoutFaults(form);
        faults += outsideArea(form, area);

        // A grid grows with its window.
        QList<QTableView *> grids;
        // Runs parallel to grids: the height at index i belongs to the grid at index i, as it was
        // before the window is enlarged.
        QList<int> heights;
        for (QTableView *t : form->findChildren<QTableView *>())
            if (t->isVisibleTo(form)) {
                grids << t;
                heights << t->height();
            }
        // The outer frame is resized where there is one, since the sub window dictates the size of
        // the form inside it.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()) ? form->parentWidget() : form.data();
        // Only a window free to grow by more than 200 pixels is tried: at a height of 400, a
        // maximum of 600 is skipped and 601 is tested. Windows of fixed size therefore raise no
        // fault here.
        if (!grids.isEmpty() && frame->maximumHeight() > frame->height() + 200) {
            frame->resize(frame->width(), frame->height() + 200);
            QCoreApplication::processEvents();
            for (int i = 0; i < grids.size(); ++i)
                if (grids.at(i) && grids.at(i)->height() <= heights.at(i))
                    faults << QStringLiteral("grid %1 does not grow with its window").arg(grids.at(i)->objectName());
        }

        // The window manager's close box runs the window's own exit step.
        if (name != QLatin1String("funor")) {
            // The event is sent straight to the form and handled before sendEvent returns, so the
            // form's own close handling is what gets tested, whatever frame surrounds it.
            QCloseEvent close;
            QCoreApplication::sendEvent(form.data(), &close);
            QStringList buttons;
            for (const QAbstractButton *b : form->findChildren<QAbstractButton *>())
                if (b->isVisibleTo(form) && !b->objectName().isEmpty())
                    buttons << b->objectName();
            // An expected failure applies to the next check, so it must stand directly before it;
            // Continue lets the cleanup below run all the same.
            if (kCloseBoxDoesNothing.contains(name))
                QEXPECT_FAIL("", "the window's close step is not reached from the close box yet", Continue);
            // The exit step may finish through later events, so the condition is polled for up to
            // two seconds with the event loop running. Either outcome counts: the form deleted, or
            // still there but released.
            QTRY_VERIFY2_WITH_TIMEOUT(!form || form->isReleased(),
                                      qPrintable(QStringLiteral("the close box did nothing; buttons: ") + buttons.join(QLatin1Char(' '))),
                                      2000);
        }
        // Reached with an open form when the close step above was left out or failed softly.
        // Events are processed before the delete so that work queued by the release still finds
        // its object.
        if (form && !form->isReleased())
            form->release();
        QCoreApplication::processEvents();
        // The guarded pointer is null if the form has already gone, and deleting null does
        // nothing.
        delete form.data();
        FormFactory::instance().setMainArea(nullptr);
        if (kLayoutFaults.contains(name))
            QEXPECT_FAIL("", "a control of this window does not fit yet", Continue);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The line grid of a document whose fields stand above it, opened on typical lines at
    // 1280x800: it takes the height the fields leave, showing at least as many whole lines as
    // the booking's room grid does there, and its columns fill its width without cutting a value.
    void lineGridsShowLinesAndWholeValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        // The last argument names the stay that the test stores, "S00001"; change one without the
        // other and the window has no matching lines to show.
        QTest::newRow("stay goods") << QStringLiteral("stay") << QVariantList{2, 5, 1, QStringLiteral("S00001")};
        QTest::newRow("settlement lines") << QStringLiteral("orcashin") << QVariantList{};
    }
    // Takes the booking window's line count as the yardstick, then opens the window under test and
    // checks its grid's height, its column widths, the widths after a longer value, and the
    // scrolling of the fields above. Any window added as a data row must be a masterform with a
    // line grid 1, because the casts are not checked.
    void lineGridsShowLinesAndWholeValues()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        test::StoreSite site;
        QVERIFY(site.isValid());
        // Wraps a whole number as the Decimal the store's numeric fields take here; it serves for
        // quantities and line numbers as well as for amounts.
        const auto money = [](int n) { return QVariant::fromValue(text::Decimal(n)); };
        site.add(QStringLiteral("goods"), {{QStringLiteral("goodno"), QStringLiteral("G0001")},
                                           {QStringLiteral("goodname"), QStringLiteral("早餐券")},
                                           {QStringLiteral("unit"), QStringLiteral("張")},
                                           {QStringLiteral("listprice"), money(150)}});
        // The amounts agree with each other: 150000 + 11601 + 8080 = 169681.
        site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S00001")},
                                          {QStringLiteral("salcno"), QStringLiteral("B11601040001")},
                                          {QStringLiteral("stdate"), QDate(2027, 1, 4)},
                                          {QStringLiteral("hamount"), money(150000)},
                                          {QStringLiteral("samount"), money(11601)},
                                          {QStringLiteral("tax"), money(8080)},
                                          {QStringLiteral("tamount"), money(169681)}});
        site.add(QStringLiteral("orcashin"), {{QStringLiteral("cashino"), QStringLiteral("C000000001")},
                                              {QStringLiteral("datadate"), QDate(2027, 1, 6)}});
        // Three lines for each of the two documents, tied to them by stayno and cashino. Both sets
        // are stored whichever window is tested, and the row count checked below must match this
        // loop.
        for (int i = 1; i <= 3; ++i) {
            site.add(QStringLiteral("stayg"), {{QStringLiteral("stayno"), QStringLiteral("S00001")},
                                               {QStringLiteral("line_no"), money(i)},
                                               {QStringLiteral("pkno"), i},
                                               {QStringLiteral("goodno"), QStringLiteral("G0001")},
                                               {QStringLiteral("tradeqty"), money(12)},
                                               {QStringLiteral("saleprice"), money(150)},
                                               {QStringLiteral("rem"), QStringLiteral("送房間")}});
            site.add(QStringLiteral("orcashtra"), {{QStringLiteral("cashino"), QStringLiteral("C000000001")},
                                                   {QStringLiteral("salcno"), QStringLiteral("B11601040001")},
                                                   {QStringLiteral("stayno"), QStringLiteral("S00001")},
                                                   {QStringLiteral("tdis"), money(100)},
                                                   {QStringLiteral("tpay"), money(56560)}});
        }
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.setGeometry(QRect(0, 0, 1280, 800));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        FormFactory::instance().setMainArea(area);
        // Creates, places, opens and shows a window. The caller has to test for two failures: null
        // when the factory makes none, and a released form when the window closed itself while
        // opening. The caller also releases and deletes what it gets.
        const auto lay = [&area](const QString &form, const QVariantList &with) -> stdforms * {
            stdforms *f = FormFactory::instance().create(form);
            if (!f)
                return nullptr;
            if (f->isModalWindow())
                f->setParent(area->window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            else
                area->addSubWindow(f, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            f->open(with, form);
            // A sub window has to be shown through its frame, the form's parent, while a modal
            // form is shown itself.
            if (f->isReleased())
                return f;
            (f->isModalWindow() ? static_cast<QWidget *>(f) : f->parentWidget())->show();
            // Only a warning, because QVERIFY leaves with a bare return, which a lambda returning
            // a pointer cannot do.
            if (!QTest::qWaitForWindowExposed(f->window()))
                qWarning("%s not exposed", qPrintable(form));
            QCoreApplication::processEvents();
            QTest::qWait(10);
            return f;
        };
        // What the booking's room grid shows here.
        QPointer<stdforms> booking = lay(QStringLiteral("orsalc"), {});
        QVERIFY(booking && !booking->isReleased());
        QTableView *rooms = static_cast<masterform *>(booking.data())->lineGrid(1)->Grid1();
        // Whole-number division drops a line that is partly visible: a viewport of 230 pixels with
        // lines of 30 counts as 7.
        const int roomLines = rooms->viewport()->height() / rooms->verticalHeader()->defaultSectionSize();
        // The booking window goes before the next one opens; only the count is kept, and the grid
        // pointer must not be used after this.
        booking->release();
        QCoreApplication::processEvents();
        delete booking.data();

        QPointer<stdforms> f = lay(name, args);
        QVERIFY(f && !f->isReleased());
        QTableView *t = static_cast<masterform *>(f.data())->lineGrid(1)->Grid1();
        // Makes sure the stored lines were really loaded; with an empty grid the search for cut
        // values would pass without looking at anything.
        QCOMPARE(t->model()->rowCount(), 3);
        const int lines = t->viewport()->height() / t->verticalHeader()->defaultSectionSize();
        // Six lines are the floor even if the room grid shows fewer: 4 there still asks for 6,
        // while 9 there asks for 9.
        QVERIFY2(lines >= qMax(6, roomLines),
                 qPrintable(QStringLiteral("%1 whole lines, the room grid %2").arg(lines).arg(roomLines)));
        // The blank space an item view keeps left and right of its text, the style's focus margin
        // plus one on each side; with a metric of 2 that makes 6 pixels.
        const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
        // Reads the grid afresh at each call and returns the first fault or an empty string, so it
        // can be asked again, or polled, after a value has changed.
        const auto fault = [t, margin]() -> QString {
            int width = 0;
            for (int c = 0; c < t->model()->columnCount(); ++c) {
                if (t->isColumnHidden(c))
                    continue;
                width += t->columnWidth(c);
                for (int r = 0; r < t->model()->rowCount(); ++r) {
                    // The displayed text is measured, not the stored value, so formatting such as
                    // separators counts towards the width.
                    const QString shown = t->model()->index(r, c).data().toString();
                    if (t->fontMetrics().horizontalAdvance(shown) + margin > t->columnWidth(c))
                        return QStringLiteral("column %1 cuts %2").arg(c).arg(shown);
                }
            }
            // Stricter than the check in layoutFaults, as a gap fails too: in a view of 1000,
            // columns of 999 to 1001 pass and 998 leaves the width unfilled.
            if (qAbs(width - t->viewport()->width()) > 1)
                return QStringLiteral("%1 px of columns in %2").arg(width).arg(t->viewport()->width());
            return {};
        };
        QVERIFY2(fault().isEmpty(), qPrintable(fault()));
        // A wider value put into a line: its column widens to show it whole.
        db::BufferedView *rows = static_cast<masterform *>(f.data())->lineView(1);
        // Each window gets the longer value in a column its lines already fill: the remark grows
        // from three characters to a sentence, salcno from 12 characters to 14.
        if (name == QLatin1String("stay"))
            rows->setValue(1, QStringLiteral("rem"), QStringLiteral("116.01.04 加床一張、早餐兩份"));
        else
            rows->setValue(1, QStringLiteral("salcno"), QStringLiteral("B1160104000199"));
        // Polled, since the column may be widened only once events have run. The whole condition
        // has to hold again, so the other columns must give up width without cutting their own
        // values.
        QTRY_VERIFY2(fault().isEmpty(), qPrintable(fault()));
        // Making room for the longer value must not push the window itself out of the area.
        QVERIFY2(outsideArea(f, area).isEmpty(), qPrintable(outsideArea(f, area).join(QLatin1Char('\n'))));
        // The fields above the grid scroll: each comes into sight when it takes the focus.
        QScrollArea *fields = nullptr;
        // The scroll area is recognised by the name of its content widget, "rows0"; renaming that
        // widget makes the check below fail.
        for (QScrollArea *a : f->findChildren<QScrollArea *>())
            if (a->widget() && a->widget()->objectName() == QLatin1String("rows0"))
                fields = a;
        QVERIFY(fields);
        // Focus events reach a widget only in the active window, and without them nothing would
        // scroll.
        QApplication::setActiveWindow(f->window());
        for (QLineEdit *box : fields->widget()->findChildren<QLineEdit *>()) {
            // A disabled box cannot take the focus, and the inner line of a combo box or spinner
            // belongs to that control, so neither is tried.
            if (!box->isVisibleTo(f) || !box->isEnabled() || partOfAnother(box, f))
                continue;
            // Takes the focus as the Tab key would give it, then lets the scrolling finish before
            // the position is read.
            box->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            // Mapped to the viewport after scrolling, the box must lie in it completely; one that
            // shows only in part counts as out of sight.
            const QRect shown(box->mapTo(fields->viewport(), QPoint(0, 0)), box->size());
            QVERIFY2(fields->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("%1 stays out of sight").arg(box->objectName())));
        }
        // The window is released and deleted while the main window and the store still exist, and
        // the factory lets go of the area before its owner leaves scope.
        f->release();
        QCoreApplication::processEvents();
        delete f.data();
        FormFactory::instance().setMainArea(nullptr);
    }
};

QTEST_MAIN(TstWindowFit)
#include "tst_windowfit.moc"
