#include "framework/stdforms.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/rights.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/gridfit.h"
#include "platform/script/sitescript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTableView>
#include <QTextEdit>
#include <QWindow>

namespace vm {

namespace {

const char kRightsHiddenProperty[] = "vmHiddenByRights";

// The opened windows in the order they were last activated (shown, brought to the front): the
// last one still open is the window the clerk works in, from which another window is opened.
QList<QPointer<stdforms>> &activations()
{
    static QList<QPointer<stdforms>> list;
    return list;
}

stdforms::MenuCellLookup &menuCellLookup()
{
    static stdforms::MenuCellLookup lookup;
    return lookup;
}


bool loginRequired()
{
    return settings::loginRequired.is("1");
}

// The nearest control below `parent` whose name is `name`, without regard to case as object
// names of the forms and scripts are written either way ("text1" finds "Text1"). Unnamed
// containers are looked through and named ones looked into, so "Form1.fgetkey1" finds a key
// input inside a page frame; a shallower match wins over a deeper one.
QWidget *findNamed(QWidget *parent, const QString &name)
{
    QObjectList level = parent->children();
    while (!level.isEmpty()) {
        QObjectList next;
        for (QObject *o : std::as_const(level)) {
            if (auto *w = qobject_cast<QWidget *>(o);
                w && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
            next += o->children();
        }
        level = next;
    }
    return nullptr;
}

bool toNumber(const QVariant &v, int *out)
{
    bool ok = false;
    int n = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        n = v.toInt(&ok);
        break;
    default:
        return false;
    }
    if (ok)
        *out = n;
    return ok;
}

struct RightButton {
    const char *name;
    int pos;
};
constexpr RightButton kCommandButtons[] = {{"newbtn", 2}, {"seabtn", 3}, {"editbtn", 4},
                                           {"delbtn", 5}, {"prnbtn", 6}, {"showbtn", 7}};
constexpr RightButton kReportButtons[] = {{"prtbtn", 2},    {"prvbtn", 3},    {"trsbtn", 4},
                                          {"prtsetbtn", 5}, {"exportbtn", 6}, {"prgsetbtn", 7}};

// What screen readers are told of a window: a modal one that waits for its answer is a dialog,
// another window of its own a window, one inside the main window's area a part of it.
class FormAccessible : public QAccessibleWidget
{
public:
    explicit FormAccessible(stdforms *form) : QAccessibleWidget(form) {}
    QAccessible::Role role() const override
    {
        const auto *form = static_cast<const stdforms *>(widget());
        if (form->isModalWindow() || (form->isWindow() && form->windowType() == Qt::Dialog))
            return QAccessible::Dialog;
        return form->isWindow() ? QAccessible::Window : QAccessible::Client;
    }
};

QAccessibleInterface *formAccessible(const QString &, QObject *object)
{
    auto *form = qobject_cast<stdforms *>(object);
    return form ? new FormAccessible(form) : nullptr;
}

} // namespace

stdforms::stdforms(const QString &formName, QWidget *parent)
    : QWidget(parent), m_formName(formName)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(&formAccessible), true);
    Q_UNUSED(accessibleInstalled)
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinMaxButtonsHint);
    // F3 to F12 work from whichever control of the window has the focus.
    for (int key = Qt::Key_F3; key <= Qt::Key_F12; ++key) {
        auto *sc = new QShortcut(QKeySequence(key), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, key] { functionKey(key); });
    }
}

stdforms::~stdforms() = default;

void stdforms::setMode(FormMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT pcondflagChanged(pcondflagOf(mode));
}

void stdforms::open(const QVariantList &args, const QString &openedName)
{
    if (m_opened)
        return;
    m_opened = true;
    m_openedName = openedName.isEmpty() ? m_formName : openedName;
    buildControls();
    tellGridKeys();
    if (testAttribute(Qt::WA_Resized))
        m_designSize = size();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // Inside the main window the design size and position are the sub-window's.
        const QPoint designPos = pos();
        const bool moved = testAttribute(Qt::WA_Moved);
        sub->adjustSize();
        if (moved)
            sub->move(designPos);
    }
    if (!m_plain)
        form1Init();
    else
        place();
    onForm1Init();
    if (!m_plain)
        resolveRights(args);
    else
        m_rightsCell = cellOfArguments(args);
    if (m_plain && !m_rightsCell)
        m_rightsCell = rightsCellByName();
    if (psqlquery) {
        // The remote variant of the opening; no window of this application switches it on.
    }
    onInit(args);
    // Inside the main window the sub-window is no larger than the area and at least as large as
    // its contents need, with what the opening steps added (a window of its own is kept so by its
    // layout and shrunk when it first shows).
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !m_released) {
        // What the opening steps changed on the hidden form (controls added, captions set) has
        // not reached the sizes its layouts keep: they are worked out afresh.
        for (QWidget *w : findChildren<QWidget *>())
            w->updateGeometry();
        for (QLayout *l : findChildren<QLayout *>())
            l->invalidate();
        if (QLayout *l = layout())
            l->activate();
        // The form is laid out in the sub-window only when that first shows: the title bar and
        // borders are the sub-window's margins.
        const QSize frame = sub->size() - sub->contentsRect().size();
        const QSize before = sub->size();
        QSize want = sub->size();
        if (QMdiArea *area = FormFactory::instance().mainArea())   // no larger than the area ...
            want = want.boundedTo(area->viewport()->size());
        want = want.expandedTo(minimumSizeHint() + frame);        // ... as far as the contents allow
        // A window whose pages scroll or whose grids take the spare height grows to what its
        // rows ask, as far as the area's height.
        if (QMdiArea *area = FormFactory::instance().mainArea(); area && property("vmTallAsArea").toBool() && layout()) {
            const int asked = qMin(area->viewport()->height(), layout()->sizeHint().height() + frame.height());
            want.setHeight(qMax(want.height(), asked));
        }
        sub->resize(want);
        if (pxytype == 5 && sub->size() != before)
            place();   // centred at the size it takes
    } else if (QMdiArea *area = FormFactory::instance().mainArea();
               area && !m_released && property("vmTallAsArea").toBool() && layout()) {
        // A window of its own the same way (its frame is taken off when it first shows).
        layout()->activate();
        const int asked = qMin(area->viewport()->height(), layout()->sizeHint().height());
        if (asked > height())
            resize(width(), asked);
    }
}

void stdforms::form1Init()
{
    if (psetbackcolor != 0) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, app().formColor());
        setPalette(pal);
        setAutoFillBackground(true);
    }
    if (!pentrysteps) {
        place();
        return;
    }
    runSiteScript();
    // The entry line, only while the change log is on ('1'; a blank switch logs nothing). In the
    // remote database mode it goes to the remote log.
    if (settings::logChanges.is("1")) {
        const bool remote =
            app()._xprgver.trimmed().compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0;
        // A window without a caption still logs an (empty) caption, never a missing value.
        insertlog(windowTitle().isNull() ? QStringLiteral("") : windowTitle(),
                  tr2("進入處理", "Enter ther form"), QStringLiteral("Form1"), QStringLiteral(" "),
                  QStringLiteral(" "), QStringLiteral(" "),
                  remote ? QStringLiteral("SQL") : QStringLiteral("DBF"));
    }
    place();
}

void stdforms::runSiteScript()
{
    const QString name = pscrprg.trimmed().isEmpty() ? QStringLiteral("Scr_") + m_formName
                                                     : pscrprg.trimmed();
    const QString path = script::findSiteScript(siteScriptFolder(), name);
    if (path.isEmpty())
        return;
    const script::ScriptRun run = script::runSiteScript(path, this);
    if (!run.ok) {
        msgbox(tr2(QStringLiteral("W調整程式") + path + QStringLiteral("有誤,請修正"),
                   QStringLiteral("WAdjustment program ") + path + QStringLiteral(" errors,please modify")));
    }
}

void stdforms::place()
{
    const AppContext &c = app();
    QWidget *frame = window() == this ? static_cast<QWidget *>(this) : window();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame = sub;
    QPoint target;
    bool move = true;
    switch (pxytype) {
    case 1: target = unitsToPixels(c._xtop1, c._xleft1).transposed(); break;
    case 2: target = unitsToPixels(c._xtop2, c._xleft2).transposed(); break;
    case 3: target = unitsToPixels(c._xtop3, c._xleft3).transposed(); break;
    case 4: target = unitsToPixels(c._xtop4, c._xleft4).transposed(); break;
    case 5: {
        QWidget *area = FormFactory::instance().mainArea();
        QSize size = frame->size();
        if (frame->isWindow())
            size = frame->frameGeometry().size();
        if (area) {
            const QRect r = qobject_cast<QMdiArea *>(area)
                                ? qobject_cast<QMdiArea *>(area)->viewport()->rect()
                                : area->rect();
            target = r.center() - QPoint(size.width() / 2, size.height() / 2);
        } else {
            move = false;
        }
        break;
    }
    default: move = false; break;
    }
    if (!move)
        return;
    if (frame->isWindow()) {
        // A window of its own: the anchors count from the main window's working area.
        if (QWidget *area = FormFactory::instance().mainArea()) {
            QWidget *origin = area;
            if (auto *mdi = qobject_cast<QMdiArea *>(area))
                origin = mdi->viewport();
            target = origin->mapToGlobal(target);
        }
    }
    frame->move(target);
}

void stdforms::setMenuCellLookup(MenuCellLookup lookup)
{
    menuCellLookup() = std::move(lookup);
}

stdforms *stdforms::currentOpener(const stdforms *except)
{
    QList<QPointer<stdforms>> &list = activations();
    list.removeAll(QPointer<stdforms>());
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        stdforms *f = it->data();
        if (f != except && f->m_opened && !f->m_released && f->isVisible())
            return f;
    }
    return nullptr;
}

std::optional<std::pair<int, int>> stdforms::cellOfArguments(const QVariantList &args)
{
    int first = 0, second = 0;
    if (args.size() >= 2 && toNumber(args.at(0), &first) && toNumber(args.at(1), &second) && second != 0)
        return std::make_pair(first, second);
    return std::nullopt;
}

void stdforms::noteActivation()
{
    QList<QPointer<stdforms>> &list = activations();
    list.removeAll(QPointer<stdforms>(this));
    list.append(this);
}

void stdforms::resolveRights(const QVariantList &args)
{
    // The first two arguments are the rights cell, whatever follows them (a document to show, a
    // range to print): a window opened by another window carries the rights it has from the menu.
    int first = 0, second = 0;
    const bool cell = args.size() >= 2 && toNumber(args.at(0), &first) && toNumber(args.at(1), &second);
    if (!cell) {
        // Opened by another window without a cell (a print window, a pick list): with the login
        // on it takes the cell the menu gives a window of that name, else its opener's, so no
        // road past the menu widens what the user may do. Without any cell nothing but the
        // opening is allowed.
        m_rightsCell = rightsCellByName();
        if (!loginRequired()) {
            puserright = QStringLiteral("1111111111");
            return;
        }
        puserright = QStringLiteral("1000000000");
        if (m_rightsCell) {
            puserright = QStringLiteral("1111111111");
            if (const std::optional<QString> cell = app()._xUr.cell(m_rightsCell->first, m_rightsCell->second))
                puserright = *cell;
        }
        return;
    }
    if (second != 0) {
        m_rightsCell = std::make_pair(first, second);
        pmenucol = QStringLiteral("%1").arg(first, 2, 10, QLatin1Char('0'));
        pmenurow = QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
        if (loginRequired()) {
            puserright = QStringLiteral("1111111111");
            if (const std::optional<QString> cell = app()._xUr.cell(first, second))
                puserright = *cell;
        }
    } else {
        // A function number: its rights would come from the function-number table, which
        // nothing in this application fills.
        pmenucol = QString::number(first);
        pmenurow = QStringLiteral("0");
        if (loginRequired())
            puserright = QStringLiteral("1111111111");
    }
}

bool stdforms::rightRefused(int pos) const
{
    return pos >= 1 && pos <= puserright.size() && puserright.at(pos - 1) == QLatin1Char('0');
}

void stdforms::applyRights()
{
    if (m_plain || !loginRequired())
        return;
    auto walk = [this](const QString &bar, const RightButton *buttons, int count) {
        QWidget *container = control(bar);
        if (!container)
            return;
        for (int i = 0; i < count; ++i) {
            QWidget *b = findNamed(container, QString::fromLatin1(buttons[i].name));
            if (b && rightRefused(buttons[i].pos)) {
                b->setProperty(kRightsHiddenProperty, true);
                b->setEnabled(false);
                b->hide();
            }
        }
    };
    walk(QStringLiteral("cmdmenu1"), kCommandButtons, int(std::size(kCommandButtons)));
    walk(QStringLiteral("prtseter1"), kReportButtons, int(std::size(kReportButtons)));
    walk(QStringLiteral("prtseter2"), kReportButtons, int(std::size(kReportButtons)));
}

bool stdforms::hiddenByRights(const QWidget *button)
{
    return button && button->property(kRightsHiddenProperty).toBool();
}

QWidget *stdforms::control(const QString &path) const
{
    QStringList parts = path.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    if (parts.first().compare(QLatin1String("Form1"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    QWidget *w = const_cast<stdforms *>(this);
    for (const QString &p : parts) {
        w = findNamed(w, p);
        if (!w)
            return nullptr;
    }
    return w;
}

bool stdforms::functionKey(int key)
{
    auto press = [this](const char *name) {
        if (!control(pcmdmenu))
            return false;
        auto *b = qobject_cast<QAbstractButton *>(control(pcmdmenu + QLatin1Char('.')
                                                          + QLatin1String(name)));
        if (b && b->isEnabled() && !b->isHidden())
            b->click();
        return true;
    };
    switch (key) {
    case Qt::Key_F3: return press("savebtn");
    case Qt::Key_F4: return press("abortbtn");
    default: break;
    }
    const QString *targets[] = {&pfocus_f5, &pfocus_f6,  &pfocus_f7,  &pfocus_f8,
                                &pfocus_f9, &pfocus_f10, &pfocus_f11, &pfocus_f12};
    if (key < Qt::Key_F5 || key > Qt::Key_F12)
        return false;
    const QString &path = *targets[key - Qt::Key_F5];
    if (path.trimmed().isEmpty())
        return false;
    QWidget *w = control(path);
    if (!w)
        return false;
    w->setFocus(Qt::ShortcutFocusReason);
    return true;
}

QWidget *stdforms::firstInput() const
{
    // Adding or editing: the first control outside the bars. Otherwise the first button of the
    // command bar that takes the focus (an input would be checked when it is left), else the
    // first control.
    const bool entering = m_mode == FormMode::Adding || m_mode == FormMode::Editing;
    QWidget *bars[] = {control(pcmdmenu), control(ppointer)};
    QWidget *first = nullptr;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool inBar = false;
        for (QWidget *bar : bars)
            inBar = inBar || (bar && (bar == w || bar->isAncestorOf(w)));
        if (entering != inBar)
            return w;
        if (!first)
            first = w;
    }
    return entering ? nullptr : first;
}

void stdforms::keepFocusInside()
{
    if (m_released)
        return;
    QWidget *f = QApplication::focusWidget();
    if (f && f->isEnabled() && f->isVisible() && (f == this || isAncestorOf(f)))
        return;
    // A window under another (a message box still open) is not taken from it.
    if (f && f->window() != window())
        return;
    if (QWidget *w = firstInput())
        w->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void stdforms::focusFirstEntry()
{
    if (m_released)
        return;
    const auto takesEntry = [this](const QWidget *w) {
        if (!w || !isAncestorOf(w) || !w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
            return false;
        if (const auto *e = qobject_cast<const QLineEdit *>(w))
            return !e->isReadOnly();
        if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->isCheckable();
        if (const auto *p = qobject_cast<const QPlainTextEdit *>(w))
            return !p->isReadOnly();
        return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
               || qobject_cast<const QAbstractItemView *>(w);
    };
    // A new record's first box shows what the form proposes: selected, so typing replaces it.
    const auto selectProposal = [this](QWidget *w) {
        if (m_mode != FormMode::Adding)
            return;
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->text().isEmpty())
            QTimer::singleShot(0, e, [e] {
                if (e->hasFocus())
                    e->selectAll();
            });
    };
    if (QWidget *f = QApplication::focusWidget(); takesEntry(f)) {
        selectProposal(f);
        return;
    }
    QWidget *first = firstInput();
    if (!takesEntry(first)) {
        first = nullptr;
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (takesEntry(w)) {
                first = w;
                break;
            }
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        selectProposal(first);
    }
}

void stdforms::tellGridKeys()
{
    // A grid that a function key reaches says so in its tooltip.
    const QString *targets[] = {&pfocus_f5, &pfocus_f6, &pfocus_f7,  &pfocus_f8,
                                &pfocus_f9, &pfocus_f10, &pfocus_f11, &pfocus_f12};
    for (int i = 0; i < 8; ++i) {
        if (targets[i]->trimmed().isEmpty())
            continue;
        auto *grid = qobject_cast<QAbstractItemView *>(control(*targets[i]));
        if (!grid || !grid->toolTip().isEmpty())
            continue;
        grid->setToolTip(tr2(QStringLiteral("按 F%1 進入此表格").arg(i + 5),
                             QStringLiteral("Press F%1 to enter this grid").arg(i + 5)));
    }
}

void stdforms::tabFrom(QWidget *from)
{
    if (from && QApplication::focusWidget() != from)
        from->setFocus(Qt::TabFocusReason);
    focusNextPrevChild(true);
}

void stdforms::popupEditMenu(QWidget *input, const QPoint &globalPos)
{
    QMenu *menu = createEditMenu(input);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMenu *stdforms::createEditMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QWidget *focus = QApplication::focusWidget();
    if (focus && !isAncestorOf(focus) && focus != this)
        focus = nullptr;
    auto act = [menu, focus](const QString &text, const char *lineSlot, const char *textSlot) {
        QAction *a = menu->addAction(text);
        QObject::connect(a, &QAction::triggered, menu, [focus, lineSlot, textSlot] {
            if (!focus)
                return;
            if (qobject_cast<QLineEdit *>(focus))
                QMetaObject::invokeMethod(focus, lineSlot);
            else if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
                QMetaObject::invokeMethod(focus, textSlot);
        });
    };
    act(tr2("剪  下", "Cut"), "cut", "cut");
    act(tr2("複  製", "Copy"), "copy", "copy");
    act(tr2("貼 上", "Paste"), "paste", "paste");
    act(tr2("全 選", "Select all"), "selectAll", "selectAll");
    const QString *shortcuts[] = {&pshortcut1, &pshortcut2, &pshortcut3, &pshortcut4, &pshortcut5};
    bool first = true;
    for (const QString *s : shortcuts) {
        // Each entry counts only while all the ones before it are set.
        if (s->trimmed().isEmpty())
            break;
        const int at = s->indexOf(QLatin1Char('@'));
        const QString caption = (at < 0 ? *s : s->left(at)).trimmed();
        const QString command = at < 0 ? QString() : s->mid(at + 1).trimmed();
        if (first) {
            menu->addSeparator();
            first = false;
        }
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, command] { runShortcut(command); });
    }
    return menu;
}

void stdforms::runShortcut(const QString &command)
{
    // The command of an extra entry is a site-script line run over this window.
    if (command.isEmpty())
        return;
    const script::ScriptRun run = script::runSiteScriptText(command, m_formName, this);
    if (!run.ok)
        msgbox(QStringLiteral("W") + run.error);
}

void stdforms::release()
{
    if (m_released)
        return;
    m_released = true;
    // From now on the name refers to no open form, even before the widget is gone.
    if (FormRegistry::instance().object(m_openedName) == this)
        FormRegistry::instance().registerForm(m_openedName, nullptr);
    Q_EMIT released(pkeyvalue);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->close();
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    close();
}

void stdforms::closeEvent(QCloseEvent *event)
{
    // No close box: only release() closes the window; a close asked for from outside is handed
    // to the window's own close step, after the event.
    if (m_released) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_opened && !m_closeQueued) {
        m_closeQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_closeQueued = false;
            if (!m_released)
                closeRequested();
        });
    }
}

void stdforms::setCloseStep(QAbstractButton *exitButton)
{
    m_hasCloseButton = exitButton != nullptr;
    m_closeButton = exitButton;
    m_closeStep = nullptr;
}

void stdforms::setCloseStep(std::function<void()> step)
{
    m_hasCloseButton = false;
    m_closeButton = nullptr;
    m_closeStep = std::move(step);
}

void stdforms::closeRequested()
{
    // A record being added or edited keeps its window: the clerk is told how to leave it.
    const auto cannotClose = [this] {
        if (m_mode == FormMode::Adding || m_mode == FormMode::Editing)
            msgbox(tr2("S 資料新增或修改中,請先存檔或還原,再離開",
                       "S A record is being added or edited: save or undo it before closing"));
    };
    if (m_hasCloseButton) {
        if (m_closeButton && m_closeButton->isEnabled() && !m_closeButton->isHidden())
            m_closeButton->click();
        else
            cannotClose();
        return;
    }
    if (m_closeStep) {
        m_closeStep();
        return;
    }
    // The command bar's close, a pick list's cancel, then the window's own exit button: the
    // report bar's, or the picture button of a settings, copy, about or input window.
    for (const QString &path : {pcmdmenu + QStringLiteral(".closebtn"), QStringLiteral("Command2"),
                                QStringLiteral("exitbtn"), QStringLiteral("quitbtn"), QStringLiteral("closebtn"),
                                QStringLiteral("quit"), QStringLiteral("cancel")}) {
        auto *b = qobject_cast<QAbstractButton *>(control(path));
        if (b && b->isEnabled() && !b->isHidden()) {
            b->click();
            return;
        }
    }
    cannotClose();
}

void stdforms::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createEditMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool stdforms::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_opened
        && !qobject_cast<QMdiSubWindow *>(parentWidget()))
        activate();
    return QWidget::event(event);
}

std::optional<std::pair<int, int>> stdforms::rightsCellByName() const
{
    if (const MenuCellLookup &lookup = menuCellLookup()) {
        if (auto cell = lookup(m_openedName))
            return cell;
    }
    if (const stdforms *opener = currentOpener(this))
        return opener->m_rightsCell;
    return std::nullopt;
}

void stdforms::activate()
{
    if (!m_opened || m_released)
        return;
    noteActivation();
    applyRights();
    onActivate();
}

void stdforms::showEvent(QShowEvent *event)
{
    // The first showing is the activation that follows the opening.
    if (m_opened) {
        noteActivation();
        applyRights();
    }
    QWidget::showEvent(event);
    if (m_opened && !m_keptInside) {
        m_keptInside = true;
        placeOnFirstShow();
    }
}

namespace {

// The frame the window manager puts round a window of its own; before it has framed the window,
// the frame it gave the window that is active now (the opener), else the main window's.
QMargins frameOf(const QWidget *w)
{
    const QRect g = w->geometry();
    const QRect f = w->frameGeometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

QMargins expectedFrame(const QWidget *main)
{
    if (const QWidget *opener = QApplication::activeWindow(); opener && !frameOf(opener).isNull())
        return frameOf(opener);
    return main ? frameOf(main) : QMargins();
}

// Runs a step once, when the window is first exposed: the window manager has framed it by then.
class FirstExposure : public QObject
{
public:
    FirstExposure(QWindow *window, std::function<void()> step)
        : QObject(window), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), m_step);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

} // namespace

void stdforms::placeOnFirstShow()
{
    QMdiArea *area = FormFactory::instance().mainArea();
    if (!area || m_released)
        return;
    if (!isWindow()) {
        keepInsideMainArea();
        return;
    }
    // A window of its own: its own position (one the placement kind did not set) counts from the
    // main window's working area, as the anchors do.
    if (pxytype < 1 || pxytype > 5)
        move(area->viewport()->mapToGlobal(pos()));
    keepInsideMainArea(expectedFrame(area->window()));
    // Once more with the frame it was given.
    if (QWindow *w = windowHandle())
        new FirstExposure(w, [form = QPointer<stdforms>(this)] {
            if (form)
                form->keepInsideMainArea();
        });
}

void stdforms::keepInsideMainArea(std::optional<QMargins> frameMargins)
{
    QMdiArea *area = FormFactory::instance().mainArea();
    if (!area || m_released)
        return;
    QWidget *frame = this;
    QRect bounds;
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub) {
        frame = sub;
        bounds = area->viewport()->rect();
    } else if (isWindow()) {
        bounds = QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    } else {
        return;   // the main form lies in the area itself
    }
    // Where the frame lies now: the sub-window in the area, or the framed window on the desktop.
    const auto current = [&]() -> QRect {
        if (sub)
            return sub->geometry();
        return frameMargins ? geometry().marginsAdded(*frameMargins) : frameGeometry();
    };
    QRect r = current();
    // No larger than the area, as far as the contents allow; a window that needs more than the
    // area keeps its top left corner in it.
    if (r.width() > bounds.width() || r.height() > bounds.height()) {
        const QSize frameSize = sub ? sub->size() - sub->contentsRect().size() : r.size() - size();
        const QSize least = minimumSizeHint().expandedTo(minimumSize()) + frameSize;
        const QSize fits = r.size().boundedTo(bounds.size()).expandedTo(least.boundedTo(r.size()));
        frame->resize(frame->size() - (r.size() - fits));
        if (pxytype == 5)   // centred: centred again at its new size
            place();
        r = current();
    }
    // Then wider, as far as the area allows, when a grid cannot show every column's heading
    // (once more after the new width is laid out: a scroll bar may come or go).
    for (int pass = 0; pass < 2; ++pass) {
        if (QLayout *l = frame->layout())
            l->activate();
        if (QLayout *l = layout())
            l->activate();
        int missing = 0;
        for (QTableView *t : findChildren<QTableView *>())
            if (t->isVisibleTo(this))
                missing = qMax(missing, missingColumnWidth(t));
        // As far as the area is wide: the window then moves left as far as it must.
        missing = qMin(missing, bounds.width() - r.width());
        if (missing <= 0)
            break;
        frame->resize(frame->width() + missing, frame->height());
        if (pxytype == 5)   // centred: centred again at its new width
            place();
        r = current();
    }
    QPoint to = r.topLeft();
    if (r.right() > bounds.right())
        to.rx() -= r.right() - bounds.right();
    if (r.bottom() > bounds.bottom())
        to.ry() -= r.bottom() - bounds.bottom();
    to.setX(qMax(to.x(), bounds.left()));
    to.setY(qMax(to.y(), bounds.top()));
    if (to != r.topLeft())
        frame->move(frame->pos() + (to - r.topLeft()));
}

QSize stdforms::sizeHint() const
{
    return m_designSize.isValid() ? m_designSize : QWidget::sizeHint();
}

QPoint stdforms::unitsToPixels(double top, double left)
{
    const QFontMetricsF fm(QApplication::font());
    return QPoint(qRound(top * fm.height()), qRound(left * fm.averageCharWidth()));
}

double stdforms::pixelsToRows(int y)
{
    return y / QFontMetricsF(QApplication::font()).height();
}

double stdforms::pixelsToColumns(int x)
{
    return x / QFontMetricsF(QApplication::font()).averageCharWidth();
}

} // namespace vm
