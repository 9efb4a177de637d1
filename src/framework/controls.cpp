/*
 * Implements the basic controls and the gate that ties inputs to their form's mode. An input calls
 * followMode(), which installs one ModeGate on it and its children; the gate asks inputOpen() at
 * each event, so a mode change needs no notification. The page classes handle scrolling, colouring
 * and page counts. The help strip reaches the calculator, help pages and calendar through
 * replaceable function objects.
 */
#include "framework/controls.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/stdforms.h"
#include "platform/desktop/opener.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vm {

// The search starts with the widget itself, so a form passed in is returned as its own form. A
// null argument gives null.
stdforms *formOf(const QObject *widget)
{
    for (QObject *o = const_cast<QObject *>(widget); o; o = o->parent()) {
        if (auto *f = qobject_cast<stdforms *>(o))
            return f;
    }
    return nullptr;
}

bool inputOpen(const QWidget *widget)
{
    const stdforms *form = formOf(widget);
    return !form || modeTakesInput(form->mode());
}

namespace {

bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

// The gate of followMode(): one per gated widget, watching the widget and its children.
class ModeGate : public QObject
{
public:
    // Being a child of its owner, the gate is deleted together with the gated widget.
    ModeGate(QWidget *owner) : QObject(owner), m_owner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true from a filter swallows the event; false lets the control handle it.
        // Closed inputs are filtered rather than disabled, so they keep their normal look.
        if (!m_owner || inputOpen(m_owner))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:   // a text box's own menu pastes, a spinner's steps
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // F1 to F12, Tab and Backtab pass; a digit or Enter is swallowed. Without the Tab
            // exception the focus could not be moved on by keyboard.
            return !(isFunctionKey(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab);
        }
        case QEvent::FocusIn:
            if (auto *w = qobject_cast<QWidget *>(watched))
                passFocusOn(w);
            // The focus event itself is let through so that the control's focus state stays
            // consistent; the focus moves on afterwards.
            return false;
        default:
            return false;
        }
    }

private:
    // Hands the focus to the next control of the window that may take it.
    void passFocusOn(QWidget *from)
    {
        // The widget may be deleted before the timer fires; the QPointer then reads as null.
        QPointer<QWidget> w(from);
        // The focus change is still in progress inside FocusIn, so the move waits for the next
        // turn of the event loop. With the gate as context, the call is dropped if the gate is
        // gone.
        QTimer::singleShot(0, this, [this, w] {
            // Checked again because the focus may have moved or the form may have entered an input
            // mode in the meantime.
            if (!w || !w->hasFocus() || !m_owner || inputOpen(m_owner))
                return;
            // Qt's focus chain is a ring, so the walk ends when it comes back to its start.
            for (QWidget *next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
                // The owner and its children share this gate, so focusing one of them would only
                // trigger it again.
                if (next == m_owner || m_owner->isAncestorOf(next))
                    continue;
                if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)
                    && next->window() == w->window()) {
                    next->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
            // No other control can take the focus, so the closed input gives it up.
            w->clearFocus();
        });
    }

    QPointer<QWidget> m_owner;
};

} // namespace

// Only children present at this moment are gated. Whoever adds a child later must install the
// returned gate on it, as opkey::setButtonCount() does.
QObject *followMode(QWidget *widget)
{
    auto *gate = new ModeGate(widget);
    widget->installEventFilter(gate);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(gate);
    return gate;
}

void layoutLabelledBox(QFrame *frame, QLabel *label, QWidget *text)
{
    frame->setFrameShape(QFrame::NoFrame);
    label->setObjectName(QStringLiteral("Label1"));
    text->setObjectName(QStringLiteral("Text1"));
    auto *l = new QHBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(label);
    l->addWidget(text, 1);
    // A box of a fixed width stays beside its caption; the room left over goes after it.
    l->addStretch(0);
    // Setting the focus on the frame puts it in the text box.
    frame->setFocusProxy(text);
}

// For "vmcalc2.gif" the order is jpg/vmcalc2.gif under the program path, then
// :/pictures/vmcalc2.gif. A site can thus override a built-in picture without a rebuild.
QString pictureFile(const QString &name)
{
    const QString site = app().programPath(QStringLiteral("jpg/") + name);
    if (QFileInfo::exists(site))
        return site;
    const QString res = QStringLiteral(":/pictures/") + name;
    if (QFileInfo::exists(res))
        return res;
    return QString();
}

// ---- simple controls ---------------------------------------------------------------------------

slabel::slabel(QWidget *parent)
    : QLabel(parent)
{
    setText(tr("欄位說明"));
}

scmdbtn::scmdbtn(QWidget *parent)
    : QPushButton(parent)
{
    setText(QStringLiteral("Command1"));
}

ScrollPage::ScrollPage(QWidget *contents, QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Rows are never scrolled sideways, which is why minimumSizeHint() asks for their full width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);   // no stop of its own: Tab goes from row to row
    setWidget(contents);
    // Lets eventFilter() notice when the rows' layout changes.
    contents->installEventFilter(this);
    // The focus moving to a row below the visible part brings it into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal covers the whole application, and its new widget is null when the focus
        // leaves it, so both cases are filtered out here.
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now);
    });
}

QSize ScrollPage::sizeHint() const
{
    const QSize rows = widget() ? widget()->sizeHint() : QSize();
    return QSize(minimumSizeHint().width(), rows.height() + 2 * frameWidth());
}

// With a font height of 16, rows needing 400 pixels give a minimum height of 96, while rows
// needing 50 give 50.
QSize ScrollPage::minimumSizeHint() const
{
    const QSize rows = widget() ? widget()->minimumSizeHint() : QSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // As wide as the rows with a scroll bar beside them; a few rows high.
    return QSize(rows.width() + bar + 2 * frameWidth(), qMin(rows.height(), 6 * fontMetrics().height()));
}

bool ScrollPage::eventFilter(QObject *watched, QEvent *event)
{
    // What the rows need changed: so does what the page needs.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

stdpage::stdpage(QWidget *parent)
    : QTabWidget(parent)
{
    setUsesScrollButtons(true);
    tabBar()->setExpanding(false);
    setPageCount(2);
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // The index is -1 once the last page is gone; widget() then returns null.
        if (QWidget *p = widget(i))
            p->update();
    });
}

// Going from 2 to 4 adds "Page3" and "Page4"; going back deletes those two with everything on
// them. Existing pages keep their contents.
void stdpage::setPageCount(int count)
{
    while (this->count() > count && this->count() > 0)
        delete widget(this->count() - 1);
    while (this->count() < count) {
        auto *p = new QWidget;
        p->setObjectName(QStringLiteral("Page%1").arg(this->count() + 1));
        addTab(p, QStringLiteral("Page%1").arg(this->count() + 1));
    }
    colourPages();
}

void stdpage::showEvent(QShowEvent *event)
{
    // Repeated at each show because page frames may have been placed on the pages after the last
    // colouring.
    colourPages();
    QTabWidget::showEvent(event);
}

void stdpage::colourPages()
{
    const QColor colour = app().formColor();
    auto paint = [&](QWidget *page) {
        // Without this a page would not paint its own palette background and the colour would not
        // show.
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, colour);
        page->setPalette(pal);
    };
    for (int i = 0; i < count(); ++i) {
        paint(widget(i));
        // findChildren() is recursive, so page frames at any depth are reached from the outer one.
        for (stdpage *inner : widget(i)->findChildren<stdpage *>()) {
            for (int j = 0; j < inner->count(); ++j)
                paint(inner->widget(j));
        }
    }
}

combo::combo(QWidget *parent)
    : QComboBox(parent)
{
    followMode(this);
}

chkbox::chkbox(QWidget *parent)
    : QCheckBox(parent)
{
    setText(tr("說明"));
    setChecked(false);
    followMode(this);
}

opkey::opkey(QWidget *parent)
    : QFrame(parent), m_group(new QButtonGroup(this))
{
    // The layout must exist before setButtonCount(), which adds the buttons through layout().
    new QVBoxLayout(this);
    layout()->setContentsMargins(2, 2, 2, 2);
    setButtonCount(2);
    setValue(1);
    // idClicked comes from user clicks only, and setValue() emits for itself, so a change by
    // either way is reported once.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT valueChanged(id); });
    // m_gate is still null while the first two buttons are made; this call gates them as existing
    // children.
    m_gate = followMode(this);
}

void opkey::setButtonCount(int count)
{
    // Ids run from 1 without gaps, so the count is also the id of the last button. A deleted
    // button leaves its group, which makes the loop advance; if it was the checked one, value()
    // becomes 0.
    while (buttonCount() > count)
        delete m_group->button(buttonCount());
    while (buttonCount() < count) {
        const int n = buttonCount() + 1;
        auto *b = new QRadioButton(QStringLiteral("Option%1").arg(n), this);
        b->setObjectName(QStringLiteral("Option%1").arg(n));
        b->setAttribute(Qt::WA_NoSystemBackground);
        b->setAutoFillBackground(false);
        m_group->addButton(b, n);
        layout()->addWidget(b);
        if (m_gate)   // a button added later is gated as well
            b->installEventFilter(m_gate);
    }
}

int opkey::buttonCount() const
{
    return int(m_group->buttons().size());
}

QRadioButton *opkey::button(int n) const
{
    return qobject_cast<QRadioButton *>(m_group->button(n));
}

int opkey::value() const
{
    const int id = m_group->checkedId();
    // QButtonGroup reports -1 when nothing is checked; forms see 0 instead.
    return id < 0 ? 0 : id;
}

// A number without a button clears the choice: setValue(5) on two buttons unchecks the current one
// and emits 0. The signal is emitted even when the value stays the same.
void opkey::setValue(int v)
{
    if (QAbstractButton *b = m_group->button(v)) {
        b->setChecked(true);
    } else if (QAbstractButton *c = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        m_group->setExclusive(false);
        c->setChecked(false);
        m_group->setExclusive(true);
    }
    Q_EMIT valueChanged(value());
}

spin::spin(QWidget *parent)
    : QSpinBox(parent)
{
    followMode(this);
}

// ---- help strip --------------------------------------------------------------------------------

CalendarWindow::CalendarWindow(QWidget *opener)
    : QDialog(opener, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("calendar"));
    setModal(true);
    setWindowTitle(tr2("萬年曆", "Calendar"));
    auto *cal = new QCalendarWidget(this);
    cal->setObjectName(QStringLiteral("Olecontrol1"));
    cal->setFixedSize(300, 192);
    if (opener) {
        cal->setAutoFillBackground(true);
        QPalette pal = cal->palette();
        // The calendar takes the background colour of the window it was opened from.
        pal.setColor(QPalette::Window, opener->window()->palette().color(QPalette::Window));
        cal->setPalette(pal);
    }
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(cal);
    setFixedSize(300, 192);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(150, 96));
}

// Returns a reference to a static function object, so assigning to the result replaces the
// launcher for the rest of the program.
std::function<bool()> &fhelp::calculatorLauncher()
{
    static std::function<bool()> launcher = [] {
        // Tried in this order; the first one found is started and its start result returned,
        // without trying the others if that fails.
        for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!exe.isEmpty())
                return QProcess::startDetached(exe, {});
        }
        return false;
    };
    return launcher;
}

std::function<void(const QString &)> &fhelp::helpOpener()
{
    static std::function<void(const QString &)> opener = [](const QString &topic) {
        // The site's help pages are files named by topic in its help folder.
        const QString page = app().programPath(QStringLiteral("help/") + topic + QStringLiteral(".html"));
        // A topic without a page does nothing; the message appears only when the page exists but
        // could not be opened.
        if (QFileInfo::exists(page) && !desktop::openFile(page))
            msgbox(tr2("W說明檔:", "WThe help page: ") + page
                   + tr2("\r沒有程式開啟此檔案", "\rNo program opened it"));
    };
    return opener;
}

std::function<void(CalendarWindow &)> &fhelp::calendarRunner()
{
    static std::function<void(CalendarWindow &)> runner = [](CalendarWindow &w) { w.exec(); };
    return runner;
}

fhelp::fhelp(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("fhelp1"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const QString &name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        lay->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("cacul"), tr("計算") + QStringLiteral("(&X)"), tr("計算機")),
            &QPushButton::clicked, this, &fhelp::runCalculator);
    connect(button(QStringLiteral("vmhelp"), tr("說明") + QStringLiteral("(&Z)"), tr("操作說明")),
            &QPushButton::clicked, this, &fhelp::showHelp);
    connect(button(QStringLiteral("cale"), tr("日曆") + QStringLiteral("(&Y)"), tr("萬年曆")),
            &QPushButton::clicked, this, &fhelp::showCalendar);
    // addImage() adds to layout(), so the strip's layout must already be set. Each picture calls
    // the same method as its captioned button.
    connect(addImage(QStringLiteral("Image1"), QStringLiteral("vmcalc2.gif")), &QToolButton::clicked,
            this, &fhelp::runCalculator);
    connect(addImage(QStringLiteral("Image2"), QStringLiteral("vmcala2.gif")), &QToolButton::clicked,
            this, &fhelp::showCalendar);
    connect(addImage(QStringLiteral("Image3"), QStringLiteral("vmhelp2.gif")), &QToolButton::clicked,
            this, &fhelp::showHelp);
}

QToolButton *fhelp::addImage(const QString &name, const QString &picture)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setAutoRaise(true);
    const QString file = pictureFile(picture);
    b->setIcon(QIcon(file));
    // A picture button without its picture would be an invisible place that starts something.
    if (file.isEmpty())
        b->hide();
    layout()->addWidget(b);
    return b;
}

void fhelp::runCalculator()
{
    // The first pair of parentheses fetches the launcher, the second runs it.
    if (!calculatorLauncher()())
        msgbox(tr2("W找不到計算機程式,計算機沒有開啟", "WNo calculator program was found; the calculator did not open"));
}

void fhelp::showHelp()
{
    if (!ptopic.trimmed().isEmpty())
        helpOpener()(ptopic.trimmed());
}

void fhelp::showCalendar()
{
    // The window lives on the stack, so a replaced runner must be finished with it when it
    // returns.
    CalendarWindow w(this);
    calendarRunner()(w);
    if (QWidget *form = window())
        form->update();
}

} // namespace vm
