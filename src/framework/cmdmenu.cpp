#include "framework/cmdmenu.h"

#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/buttonbar.h"
#include "framework/controls.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/fpointer.h"
#include "framework/leaveguard.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace vm {

// ---- CmdButtons --------------------------------------------------------------------------

namespace {

// The nine buttons, in the bar's order (CmdButtons::Button).
constexpr BarButton kButtons[CmdButtons::Count] = {
    {"newbtn", "新增", " New", 'A', "新增", "new data", "vmadd.bmp"},
    {"seabtn", "查詢", "Read", 'R', "查詢", "Look for data", "vmlocate.bmp"},
    {"editbtn", "修改", "Edit", 'E', "修改", "Edit data", "vmedit.bmp"},
    {"delbtn", "刪除", " Del", 'D', "刪除", "delete data", "vmdelete.bmp"},
    {"closebtn", "離開", "Quit", 'C', "離開", "Quit", "vmclose.bmp"},
    {"savebtn", "存檔", "Save", 'S', "存檔", "Save data", "vmsave.bmp"},
    {"abortbtn", "還原", "Undo", 'U', "放棄", "abort data", "vmundo.bmp"},
    {"prnbtn", "列印", "Print", 'P', "列印", "Print", "vmprint.bmp"},
    {"showbtn", "調整", "Modi", 'O', "劃面及報表調整功能", "Modify the layout", "vmsource.bmp"},
};

} // namespace

QString CmdButtons::objectName(Button b)
{
    return QString::fromLatin1(kButtons[b].name);
}

int CmdButtons::rightsPosition(Button b)
{
    switch (b) {
    case newbtn: return 2;
    case seabtn: return 3;
    case editbtn: return 4;
    case delbtn: return 5;
    case prnbtn: return 6;
    case showbtn: return 7;
    default: return 0;
    }
}

CmdButtons::CmdButtons()
{
    for (int i = 0; i < Count; ++i) {
        m_enabled[i] = false;
        m_hidden[i] = false;
        m_refused[i] = false;
    }
    setIdle();
}

void CmdButtons::onoffcmd(const QStringList &codes)
{
    if (!codes.isEmpty() && codes.first().trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        setIdle();
        return;
    }
    for (const QString &raw : codes) {
        const QString c = raw.trimmed().toUpper();
        if (c.size() < 2)
            continue;
        const bool on = c.at(1) != QLatin1Char('0');
        switch (c.at(0).toLatin1()) {
        case 'N': case '1': set(newbtn, on); break;
        case 'S': case '2': set(seabtn, on); break;
        case 'E': case '3': set(editbtn, on); break;
        case 'D': case '4': set(delbtn, on); break;
        case 'I': case '5': set(savebtn, on); break;
        case 'A': case '6': set(abortbtn, on); break;
        case 'P': case '7': set(prnbtn, on); set(showbtn, on); break;
        case 'C': case '8': set(closebtn, on); break;
        default: break;
        }
    }
}

void CmdButtons::setIdle()
{
    onoffcmd({QStringLiteral("N1"), QStringLiteral("S1"), QStringLiteral("E1"), QStringLiteral("D1"),
              QStringLiteral("C1"), QStringLiteral("I0"), QStringLiteral("A0"), QStringLiteral("P1")});
}

void CmdButtons::setEditing()
{
    onoffcmd({QStringLiteral("N0"), QStringLiteral("S0"), QStringLiteral("E0"), QStringLiteral("D0"),
              QStringLiteral("C0"), QStringLiteral("I1"), QStringLiteral("A1"), QStringLiteral("P0")});
}

void CmdButtons::setBusy()
{
    onoffcmd({QStringLiteral("N0"), QStringLiteral("S0"), QStringLiteral("E0"), QStringLiteral("D0"),
              QStringLiteral("C0"), QStringLiteral("I0"), QStringLiteral("A0"), QStringLiteral("P0")});
}

QList<CmdButtons::Button> CmdButtons::applyRights(const QString &puserright, bool loginRequired)
{
    QList<Button> refused;
    if (!loginRequired)
        return refused;
    const QString rights = puserright.trimmed();
    for (int i = 0; i < Count; ++i) {
        const auto b = Button(i);
        const int pos = rightsPosition(b);
        if (pos > 0 && pos <= rights.size() && rights.at(pos - 1) == QLatin1Char('0')) {
            refuse(b);
            refused << b;
        }
    }
    return refused;
}

// ---- CommandBar ----------------------------------------------------------------------------

namespace {

bool loginRequired()
{
    return settings::loginRequired.is("1");
}

} // namespace

CommandBar::CommandBar(QObject *parent)
    : QObject(parent)
{
}

CommandBar::~CommandBar() = default;

DocSave &CommandBar::doc()
{
    if (!m_doc || m_doc->master() != m_master.data() || m_docKeyField != pmainfield) {
        m_doc = std::make_unique<DocSave>(m_master, pmainfield);
        m_docKeyField = pmainfield;
        m_doc->setKeyValue([this] { return documentKey(); });
        // Yes to the continue question runs the form's own add or edit action.
        m_doc->setAddAction([this] { m_continueRefused = !runAction(Add); });
        m_doc->setEditAction([this] { m_continueRefused = !runAction(Edit); });
        if (m_form)
            m_doc->setMode(m_form->mode());
    }
    // The bar's properties may change after the controller was made.
    m_doc->setLineViews(potom ? lineViews() : QList<db::BufferedView *>());
    m_doc->setMasterDetail(potom);
    // The delete question is the toolkit's box with No as its default: the bar asks it.
    m_doc->setDeleteAsk(false);
    m_doc->setCaption(m_form ? m_form->windowTitle() : QString());
    m_doc->setSaveCheck(saveCheck);
    m_doc->setDeleteCheck(deleteCheck);
    m_doc->setSaveFailedText(saveFailedText);
    m_doc->setContinueText(continueText);
    m_doc->setDeleteFailedText(deleteFailedText);
    return *m_doc;
}

// The form's flags as the controller left them.
void CommandBar::takeFlags()
{
    if (m_form && m_doc)
        setMode(m_doc->mode(), m_doc->newFlag(), m_doc->updMode());
}

void CommandBar::setForm(stdforms *form)
{
    m_form = form;
}

void CommandBar::setNavigator(FPointerNav *nav)
{
    m_nav = nav;
}

FPointerNav *CommandBar::navigator() const
{
    if (m_nav)
        return m_nav;
    // The navigator that the form's ppointer names (fpointer1 on Form1 by convention).
    if (m_form) {
        if (auto *p = qobject_cast<fpointer *>(m_form->control(m_form->ppointer)))
            return p->nav();
    }
    return nullptr;
}

void CommandBar::setMaster(db::BufferedView *master)
{
    m_master = master;
    m_doc.reset();
}

db::BufferedView *CommandBar::master() const
{
    return m_master;
}

void CommandBar::setLineViews(const QList<db::BufferedView *> &views)
{
    m_lines.clear();
    for (db::BufferedView *v : views) {
        if (v && m_lines.size() < 10)
            m_lines << v;
    }
    m_doc.reset();
}

QList<db::BufferedView *> CommandBar::lineViews() const
{
    QList<db::BufferedView *> out;
    for (const auto &v : m_lines) {
        if (v)
            out << v.data();
    }
    return out;
}

void CommandBar::bindViews(db::DataSession *session)
{
    if (!session)
        return;
    if (ptablename.trimmed().isEmpty() || !session->view(ptablename.trimmed()))
        qWarning("command bar: the form's session has no master view named \"%s\" (ptablename)",
                 qPrintable(ptablename));
    setMaster(session->view(ptablename.trimmed()));
    QList<db::BufferedView *> lines;
    for (const QString *name : {&pitemtable, &pitemtable2, &pitemtable3, &pitemtable4, &pitemtable5,
                                &pitemtable6, &pitemtable7, &pitemtable8, &pitemtable9, &pitemtablea}) {
        if (!name->trimmed().isEmpty()) {
            if (db::BufferedView *v = session->view(name->trimmed()))
                lines << v;
        }
    }
    setLineViews(lines);
}

void CommandBar::onoffcmd(const QStringList &codes)
{
    m_buttons.onoffcmd(codes);
    Q_EMIT buttonsChanged();
}

void CommandBar::onoffpor(const QStringList &codes)
{
    if (FPointerNav *nav = navigator())
        nav->onoffpor(codes);
}

int CommandBar::recordNumber() const
{
    return m_master && !m_master->eof() ? m_master->currentRow() + 1 : 0;
}

void CommandBar::setMode(FormMode mode, bool newflag, bool updmode)
{
    if (!m_form)
        return;
    m_form->setMode(mode);
    m_form->pnewflag = newflag;
    m_form->pupdmode = updmode;
}

void CommandBar::focusKeyInput()
{
    if (!m_form)
        return;
    if (QWidget *w = m_form->control(m_form->pgetkey))
        w->setFocus(Qt::OtherFocusReason);
}

QString CommandBar::documentKey() const
{
    if (!m_form)
        return QString();
    QWidget *key = m_form->control(QStringLiteral("Form1.fgetkey1"));
    if (!key)
        return QString();
    if (auto *edit = qobject_cast<QLineEdit *>(key))
        return edit->text();
    // The labelled key input: its text box.
    for (auto *edit : key->findChildren<QLineEdit *>()) {
        if (edit->objectName().compare(QLatin1String("text1"), Qt::CaseInsensitive) == 0)
            return edit->text();
    }
    const auto edits = key->findChildren<QLineEdit *>();
    return edits.isEmpty() ? QString() : edits.first()->text();
}

bool CommandBar::hasRows(const QString &table) const
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(table.trimmed());
    if (!t || !m_master)
        return false;
    QSqlQuery q(m_master->database());
    if (!q.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(db::quoteName(t->name))))
        return false;
    return q.next();
}

void CommandBar::run(Action a)
{
    runAction(a);
}

bool CommandBar::runAction(Action a)
{
    // A save never runs on an input that refuses to be left (a bad code, say).
    if (a == Save && !LeaveGuard::instance().checkFocused())
        return false;
    Steps &s = m_steps[a];
    if (s.before && !s.before())
        return false;
    if (s.replace) {
        s.replace();
    } else {
        switch (a) {
        case Add: standardAdd(); break;
        case Query: standardQuery(); break;
        case Edit:
            // A refused edit ("無資料可修改") leaves the window as it was: no step after it.
            if (!standardEdit())
                return false;
            break;
        case Delete: standardDelete(); break;
        case Print: standardPrint(); break;
        case Adjust:
            standardAdjust();
            break;
        case Close: standardClose(); return true;   // the form is gone
        case Save: standardSave(); break;
        case Undo: standardUndo(); break;
        }
    }
    // The values every new record starts with, whichever way the add was asked for, before the
    // window's own steps after it.
    if (a == Add && newValues && m_form && m_form->mode() == FormMode::Adding)
        newValues();
    if (s.after)
        s.after();
    // Whatever the steps left the focus on, it stays inside the window.
    if (m_form)
        m_form->keepFocusInside();
    if (m_form && (a == Add || a == Edit)
        && (m_form->mode() == FormMode::Adding || m_form->mode() == FormMode::Editing))
        m_form->focusFirstEntry();
    return true;
}

void CommandBar::standardAdd()
{
    if (!m_master)
        return;
    if (m_form)
        m_form->pnowpos = recordNumber();
    // A blank master row, buffered until saved; the line views now hold the new document's lines.
    doc().startAdd();
    takeFlags();
    Q_EMIT refreshRequested();
    m_buttons.setEditing();
    Q_EMIT buttonsChanged();
    if (FPointerNav *nav = navigator())
        nav->setAllEnabled(false);
    focusKeyInput();
}

void CommandBar::standardQuery()
{
    if (m_form)
        m_form->pnowpos = recordNumber();
    setMode(FormMode::Idle, false, false);
    if (m_doc)
        m_doc->setMode(FormMode::Idle);
    m_buttons.setBusy();
    Q_EMIT buttonsChanged();
    if (seekprg)
        seekprg();
    m_buttons.setIdle();
    Q_EMIT buttonsChanged();
}

void CommandBar::standardPrint()
{
    if (m_form)
        m_form->pnowpos = recordNumber();
    setMode(FormMode::Idle, false, false);
    if (m_doc)
        m_doc->setMode(FormMode::Idle);
    m_buttons.setBusy();
    Q_EMIT buttonsChanged();
    if (printprg)
        printprg();
    m_buttons.setIdle();
    Q_EMIT buttonsChanged();
}

bool CommandBar::standardEdit()
{
    if (m_form && m_form->peoffile.trimmed() != QLatin1String("@") && !hasRows(m_form->peoffile)) {
        msgbox(QStringLiteral("S 無資料可修改，請點選新增功能"));
        return false;
    }
    if (m_form)
        m_form->pnowpos = recordNumber();
    if (m_master) {
        doc().startEdit();
        takeFlags();
    } else {
        setMode(FormMode::Editing, false, true);
    }
    Q_EMIT refreshRequested();
    m_buttons.setEditing();
    Q_EMIT buttonsChanged();
    if (FPointerNav *nav = navigator())
        nav->setAllEnabled(false);
    focusKeyInput();
    return true;
}

void CommandBar::standardAdjust()
{
    if (adjustWindow) {
        adjustWindow();
        return;
    }
    // The form's adjust window is named like its per-form script: pscrprg, or Scr_ and the
    // form set's name; it opens when a window of that name is registered.
    if (!m_form)
        return;
    const QString name = m_form->pscrprg.trimmed().isEmpty() ? QStringLiteral("Scr_") + m_form->formName()
                                                             : m_form->pscrprg.trimmed();
    if (FormFactory::instance().has(name))
        showForm(name);
    else if (FormFactory::instance().has(QStringLiteral("scr_stdadj")))
        // The standard adjust window is given the script named after the form set, even when
        // pscrprg names another.
        showForm(QStringLiteral("scr_stdadj"), {QStringLiteral("Scr_") + m_form->formName()});
}

void CommandBar::standardClose()
{
    const QString caption = m_form ? m_form->windowTitle() : QString();
    const QString blank(QLatin1Char(' '));
    if (psqlview)
        insertlog(caption, documentKey(), QStringLiteral("closebtn"), blank, blank, blank, QStringLiteral("SQL"));
    else if (changeLogExists())
        insertlog(caption, documentKey(), QStringLiteral("closebtn"), blank, blank, blank, QStringLiteral("DBF"));
    if (m_form)
        m_form->release();
}

// ---- save, delete, undo ----------------------------------------------------------------------

bool CommandBar::standardSave()
{
    if (!m_master) {
        // A bar that was given no master has nothing to write: it says so, never silently.
        msgbox(tr2("S存檔不成功!請檢查及重新輸入!(", "SSave unsuccessful,please check and re-input!!(")
               + QString(11, QLatin1Char('0')) + QLatin1Char(')'));
        return false;
    }
    DocSave &d = doc();
    d.setMode(m_form ? m_form->mode() : FormMode::Adding);
    m_continueRefused = false;
    const DocSave::SaveResult r = d.save();
    m_lastCode = r.code;
    m_lastOk = r.ok;
    if (!r.ok) {
        // The clerk's input stays: the buffers are as they were, the form keeps its mode and its
        // save and undo buttons; the controller has shown the result code.
        Q_EMIT refreshRequested();
        return false;
    }
    if (r.continued && !m_continueRefused) {
        // The next new document or the same one again: the add or edit action has run.
        Q_EMIT refreshRequested();
        return true;
    }
    setMode(FormMode::Idle, false, false);
    d.setMode(FormMode::Idle);
    m_buttons.setIdle();
    Q_EMIT buttonsChanged();
    onoffpor({QStringLiteral("ALL")});
    Q_EMIT refreshRequested();
    return true;
}

void CommandBar::standardDelete()
{
    if (m_form)
        m_form->pnowpos = recordNumber();
    setMode(FormMode::Deleting, false, false);
    m_buttons.setBusy();
    Q_EMIT buttonsChanged();

    auto finish = [this] {
        Q_EMIT refreshRequested();
        m_buttons.setIdle();
        Q_EMIT buttonsChanged();
    };
    if (pdelask && !DocSave::confirmDelete()) {
        if (m_doc)
            m_doc->setMode(FormMode::Deleting);
        finish();
        return;
    }
    if (!m_master) {
        finish();
        return;
    }
    const DocSave::DeleteResult r = doc().deleteDocument();
    m_lastOk = r.ok;
    if (r.ok) {
        if (r.nextEnabled)
            onoffpor({QStringLiteral("T1"), QStringLiteral("B1"), QStringLiteral("N1"), QStringLiteral("E1")});
        else
            onoffpor({QStringLiteral("T1"), QStringLiteral("B1"), QStringLiteral("N0"), QStringLiteral("E0")});
    }
    setMode(FormMode::Deleting, false, false);   // deleting lasts until the next action
    finish();
}

void CommandBar::standardUndo()
{
    if (!m_master)
        return;
    DocSave &d = doc();
    // Key inputs stop checking their values while the buffers are reverted (undoing).
    if (m_form)
        m_form->setMode(FormMode::Undoing);
    d.undo();   // reverts, shows the last row after an add, re-reads the lines, logs "abortbtn"
    if (m_form)
        m_form->setMode(FormMode::Idle);   // pnewflag and pupdmode keep their values
    Q_EMIT refreshRequested();
    m_buttons.setIdle();
    Q_EMIT buttonsChanged();
    if (FPointerNav *nav = navigator())
        nav->setAllEnabled(true);
    focusKeyInput();
}

// ---- cmdmenu -------------------------------------------------------------------------------

namespace {

bool explicitlyHidden(const QWidget *w)
{
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

cmdmenu::cmdmenu(QWidget *parent)
    : QFrame(parent), m_bar(new CommandBar(this))
{
    const QList<QToolButton *> made = buildButtonBar(this, "cmdmenu1", kButtons);
    for (int i = 0; i < CmdButtons::Count; ++i)
        m_buttons[i] = made.at(i);
    // The adjust button never shows under hide_adjust_buttons.
    if (settings::hideAdjustButtons.is("1"))
        m_bar->buttons().refuse(CmdButtons::showbtn);

    auto connectButton = [this](CmdButtons::Button b, CommandBar::Action a) {
        connect(m_buttons[b], &QToolButton::clicked, this, [this, b, a] {
            // Only an enabled button acts (a click may still arrive on a hidden one).
            sync();
            if (m_bar->buttons().isEnabled(b) && m_buttons[b]->isEnabled())
                m_bar->run(a);
        });
    };
    connectButton(CmdButtons::newbtn, CommandBar::Add);
    connectButton(CmdButtons::seabtn, CommandBar::Query);
    connectButton(CmdButtons::editbtn, CommandBar::Edit);
    connectButton(CmdButtons::delbtn, CommandBar::Delete);
    connectButton(CmdButtons::closebtn, CommandBar::Close);
    connectButton(CmdButtons::savebtn, CommandBar::Save);
    connectButton(CmdButtons::abortbtn, CommandBar::Undo);
    connectButton(CmdButtons::prnbtn, CommandBar::Print);
    connectButton(CmdButtons::showbtn, CommandBar::Adjust);
    // Undo stays reachable whatever the focused input holds.
    LeaveGuard::setFreeTarget(m_buttons[CmdButtons::abortbtn]);
    connect(m_bar, &CommandBar::buttonsChanged, this, &cmdmenu::sync);
    sync();
}

void cmdmenu::sync()
{
    CmdButtons &state = m_bar->buttons();
    // The rights check runs whenever a button may take the focus: the form's rights string is
    // applied each time the bar shows its state.
    if (stdforms *form = formOf(this))
        state.applyRights(form->puserright, loginRequired());
    for (int i = 0; i < CmdButtons::Count; ++i) {
        const auto b = CmdButtons::Button(i);
        QToolButton *w = m_buttons[i];
        const bool hidden = state.isHidden(b) || stdforms::hiddenByRights(w);
        w->setEnabled(state.isEnabled(b) && !hidden);
        if (hidden && !explicitlyHidden(w))
            w->hide();
    }
}

bool cmdmenu::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
        // The bar drives the form it stands on unless it was given another.
        if (!m_bar->form())
            m_bar->setForm(formOf(this));
        sync();
    }
    return QFrame::event(e);
}

} // namespace vm
