/*
 * Moves a master view from row to row for a bar of navigation buttons. A click on fpointer goes to
 * FPointerNav, which can requery the master, moves it, sets which buttons are enabled and then
 * rereads the line views through finish(). NavButtons holds the enabled flags; FPointerNav emits
 * buttonsChanged after changing them, and fpointer::sync copies them to the tool buttons. plainBox
 * shows the messages for the ends of the data, on screen or through the messenger.
 */
#include "framework/fpointer.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/buttonbar.h"
#include "framework/controls.h"
#include "platform/db/bufferedview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>

namespace vm {

// ---- NavButtons --------------------------------------------------------------------------

namespace {

// The five buttons, in the bar's order (NavButtons::Button).
constexpr BarButton kButtons[NavButtons::Count] = {
    {"topbtn", "首筆", " Top", 'I', "最前一筆", "Top data", "vmtop.bmp"},
    {"backbtn", "上筆", "Back", 'J', "上筆", "Back data", "vmback.bmp"},
    {"nextbtn", "下筆", "Next", 'K', "下筆", "Next data", "vmnext.bmp"},
    {"endbtn", "尾筆", " End", 'L', "最後一筆", " End data", "vmend.bmp"},
    {"browbtn", "瀏灠", "Brow", 'M', "瀏灠", "Brower data", "vmbrowse.bmp"},
};

} // namespace

QString NavButtons::objectName(Button b)
{
    return QString::fromLatin1(kButtons[b].name);
}

NavButtons::NavButtons()
{
    setAll(true);
}

void NavButtons::setAll(bool on)
{
    for (bool &e : m_enabled)
        e = on;
}

// The number tells where the master stands: 1 on the first row, 2 on the last, 3 in between. Other
// numbers change nothing, and the browse flag is left alone in every case.
void NavButtons::onoffbtn(int n)
{
    switch (n) {
    case 1:
        m_enabled[topbtn] = m_enabled[backbtn] = false;
        m_enabled[nextbtn] = m_enabled[endbtn] = true;
        break;
    case 2:
        m_enabled[topbtn] = m_enabled[backbtn] = true;
        m_enabled[nextbtn] = m_enabled[endbtn] = false;
        break;
    case 3:
        m_enabled[topbtn] = m_enabled[backbtn] = m_enabled[nextbtn] = m_enabled[endbtn] = true;
        break;
    default:
        break;
    }
}

// A code is a button letter or digit followed by a state: "T0" turns top off, "N1" or "31" turns
// next on. Codes apply in order, so a later one for the same button wins. "ALL" counts only as the
// first entry, and then the rest of the list is ignored.
void NavButtons::onoffpor(const QStringList &codes)
{
    if (!codes.isEmpty() && codes.first().trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        onoffbtn(3);
        m_enabled[browbtn] = true;
        return;
    }
    for (const QString &raw : codes) {
        const QString c = raw.trimmed().toUpper();
        if (c.size() < 2)
            continue;
        // Whatever is not '0' means on, so "BX" enables back just as "B1" does.
        const bool on = c.at(1) != QLatin1Char('0');
        Button b;
        switch (c.at(0).toLatin1()) {
        case 'T': case '1': b = topbtn; break;
        case 'B': case '2': b = backbtn; break;
        case 'N': case '3': b = nextbtn; break;
        case 'E': case '4': b = endbtn; break;
        default: continue;
        }
        m_enabled[b] = on;
        // Enabling a step button brings browse along, but a '0' code never takes it away.
        if (on)
            m_enabled[browbtn] = true;
    }
}

// ---- the plain box -------------------------------------------------------------------------

int plainBox(const QString &text, PlainIcon icon, const QList<int> &buttons, int defaultButton)
{
    const bool english = englishUi();
    Messenger *m = messenger();
    // The box needs both a GUI messenger and a widget application. In other cases the question
    // goes to the messenger as a request, so no widget is built.
    if (dynamic_cast<GuiMessenger *>(m) && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // On screen the toolkit's own box, which can make any button the default.
        QMessageBox box(icon == PlainIcon::Question      ? QMessageBox::Question
                        : icon == PlainIcon::Exclamation ? QMessageBox::Warning
                        : icon == PlainIcon::Stop        ? QMessageBox::Critical
                                                         : QMessageBox::Information,
                        tr2("訊息視窗", "Message window"), text,
                        QMessageBox::NoButton, QApplication::activeWindow());
        // Several buttons can share a role, so the answer is looked up by the clicked button
        // itself.
        QHash<QAbstractButton *, int> results;
        for (int b : buttons) {
            QAbstractButton *btn = box.addButton(buttonText(b, english),
                                                 b == BoxYes || b == BoxOk ? QMessageBox::AcceptRole
                                                                           : QMessageBox::RejectRole);
            results.insert(btn, b);
            if (b == defaultButton)
                box.setDefaultButton(qobject_cast<QPushButton *>(btn));
        }
        box.exec();
        // If no button was clicked, the default button's number is the answer.
        return results.value(box.clickedButton(), defaultButton);
    }
    BoxRequest req;
    req.text = text;
    req.original = text;
    req.caption = tr2("訊息視窗", "Message window");
    req.icon = icon == PlainIcon::Question      ? BoxIcon::Question
               : icon == PlainIcon::Exclamation || icon == PlainIcon::Stop ? BoxIcon::Stop
                                                : BoxIcon::Information;
    // The default button goes first: a messenger without a scripted answer takes the first.
    req.buttons = buttons;
    // With buttons Yes, No and default No the request carries No, Yes. A default that is not in
    // the list leaves the order as it was.
    if (req.buttons.removeOne(defaultButton))
        req.buttons.prepend(defaultButton);
    return m->ask(req);
}

// ---- FPointerNav ---------------------------------------------------------------------------

namespace {


void bell()
{
    QApplication::beep();
}

} // namespace

FPointerNav::FPointerNav(QObject *parent)
    : QObject(parent)
{
}

// Replaces the whole list. Null entries are dropped without using up a place, and views after the
// tenth are ignored.
void FPointerNav::setLineViews(const QList<db::BufferedView *> &views)
{
    m_lines.clear();
    for (db::BufferedView *v : views) {
        if (v && m_lines.size() < 10)
            m_lines << v;
    }
}

QList<db::BufferedView *> FPointerNav::lineViews() const
{
    QList<db::BufferedView *> out;
    for (const auto &v : m_lines) {
        if (v)
            out << v.data();
    }
    return out;
}

void FPointerNav::onoffbtn(int n)
{
    m_buttons.onoffbtn(n);
    Q_EMIT buttonsChanged();
}

void FPointerNav::onoffpor(const QStringList &codes)
{
    m_buttons.onoffpor(codes);
    Q_EMIT buttonsChanged();
}

void FPointerNav::setAllEnabled(bool on)
{
    m_buttons.setAll(on);
    Q_EMIT buttonsChanged();
}

// Every line view is requeried before the first one is positioned, so none is moved while another
// still holds its old rows. Without potom the views are left untouched, yet refreshRequested is
// still emitted.
void FPointerNav::rereadLines()
{
    if (potom) {
        const auto views = lineViews();
        for (db::BufferedView *v : views)
            v->requery();
        for (db::BufferedView *v : views)
            v->first();
    }
    Q_EMIT refreshRequested();
}

void FPointerNav::finish()
{
    rereadLines();
}

// Requeries the master and finds the row it stood on again by key. Callers must have checked
// m_master. The rows have to be in ascending text order of pmainkey, where "10" sorts before "9",
// and the key must be unique because the first match is taken. NotRead means that nothing was
// requeried and the position is unchanged.
FPointerNav::Relocated FPointerNav::relocate()
{
    if (!pviewdbf || pmainkey.trimmed().isEmpty())
        return Relocated::NotRead;
    const QString key = pmainkey.trimmed();
    // Read before requery(), since the current row may be another one afterwards.
    const QString noted = m_master->value(key).toString().trimmed();
    m_master->requery();
    const int rows = m_master->rowCount();
    for (int r = 0; r < rows; ++r) {
        const int cmp = m_master->value(r, key).toString().trimmed().compare(noted);
        // With "A05" noted and rows A03, A07 left, the scan stops on A07 and reports After.
        if (cmp >= 0) {
            m_master->goTo(r);
            return cmp == 0 ? Relocated::Same : Relocated::After;
        }
    }
    // Every key at or after the noted one is gone: stand past the end.
    m_master->last();
    m_master->next();
    return Relocated::PastEnd;
}

// Needs no relocate(), because the target does not depend on the row left behind. An empty or
// missing master returns false before the buttons and line views are touched.
bool FPointerNav::top()
{
    if (!m_master)
        return false;
    if (pviewdbf)
        m_master->requery();
    m_master->first();
    if (m_master->rowCount() == 0) {
        msgbox(tr2("S檔內無任何資料", "WFile without any data"));
        return false;
    }
    onoffbtn(1);
    finish();
    return true;
}

bool FPointerNav::end()
{
    if (!m_master)
        return false;
    if (pviewdbf)
        m_master->requery();
    m_master->last();
    if (m_master->rowCount() == 0) {
        msgbox(tr2("S檔內無任何資料", "WFile without any data"));
        return false;
    }
    onoffbtn(2);
    finish();
    return true;
}

bool FPointerNav::back()
{
    if (!m_master)
        return false;
    // The result can be ignored here: if A05 is gone and the master now stands on A07, one step
    // back still gives A03, the row before the missing key.
    relocate();
    if (m_master->eof()) {
        plainBox(tr2("檔內無任何資料", "File without any data"), PlainIcon::Exclamation, {BoxOk}, BoxOk);
        return false;
    }
    const int before = m_master->currentRow();
    m_master->previous();
    // Being at the start shows either as bof or as a row number that did not change, and both are
    // handled alike. The call still returns true, with the first row current.
    if (m_master->bof() || m_master->currentRow() == before) {
        bell();
        plainBox(tr2("已最上一筆", "The first data"), PlainIcon::Exclamation, {BoxOk}, BoxOk);
        m_master->first();
        onoffbtn(1);
    } else {
        onoffbtn(3);
    }
    finish();
    return true;
}

bool FPointerNav::next()
{
    if (!m_master)
        return false;
    // Must come before the row count is tested, as the requery can empty the view.
    const Relocated where = relocate();
    if (m_master->rowCount() == 0) {
        bell();
        plainBox(tr2("檔內無任何資料", "File without any data"), PlainIcon::Exclamation, {BoxOk}, BoxOk);
        return false;
    }
    // The row left by the last step was deleted meanwhile: the row now standing after its key
    // is the next one, so the step does not move past it. Standing past the end (that key and
    // every later one vanished) counts as passing the last row.
    if (!m_master->eof() && where != Relocated::After)
        m_master->next();
    if (m_master->eof()) {
        bell();
        // Steps back from the end position onto the last real row, so that the line views reread
        // in finish() belong to an existing master row.
        m_master->last();
        plainBox(tr2("已最後一筆", "Has been for the last data"), PlainIcon::Exclamation, {BoxOk}, BoxOk);
        onoffbtn(2);
    } else {
        onoffbtn(3);
    }
    finish();
    return true;
}

// ---- fpointer ------------------------------------------------------------------------------

fpointer::fpointer(QWidget *parent)
    : QFrame(parent), m_nav(new FPointerNav(this))
{
    // The buttons are used by index from here on, so kButtons must keep the order of
    // NavButtons::Button.
    const QList<QToolButton *> made = buildButtonBar(this, "fpointer1", kButtons);
    for (int i = 0; i < NavButtons::Count; ++i)
        m_buttons[i] = made.at(i);
    // hide_browse_button "!" hides the browse button for the life of the form.
    if (settings::hideBrowseButton.is("!"))
        m_buttons[NavButtons::browbtn]->hide();

    connect(m_buttons[NavButtons::topbtn], &QToolButton::clicked, this, [this] { topClick(); });
    connect(m_buttons[NavButtons::backbtn], &QToolButton::clicked, this, [this] { backClick(); });
    connect(m_buttons[NavButtons::nextbtn], &QToolButton::clicked, this, [this] { nextClick(); });
    connect(m_buttons[NavButtons::endbtn], &QToolButton::clicked, this, [this] { endClick(); });
    connect(m_buttons[NavButtons::browbtn], &QToolButton::clicked, this, [this] {
        // The browse action is supplied from outside; until it is set, a click does nothing.
        if (browse)
            browse();
    });
    connect(m_nav, &FPointerNav::buttonsChanged, this, &fpointer::sync);
    // The flags already have values but no signal has announced them, so the first copy is made by
    // hand.
    sync();
}

QAbstractButton *fpointer::button(NavButtons::Button b) const
{
    return m_buttons[b];
}

// Touches only the enabled state, so a browse button hidden by the setting stays hidden.
void fpointer::sync()
{
    for (int i = 0; i < NavButtons::Count; ++i)
        m_buttons[i]->setEnabled(m_nav->buttons().isEnabled(NavButtons::Button(i)));
}

void fpointer::topClick() { m_nav->top(); }
void fpointer::backClick() { m_nav->back(); }
void fpointer::nextClick() { m_nav->next(); }
void fpointer::endClick() { m_nav->end(); }

} // namespace vm
