/*
 * Checks a typed key against a table when its box is left, and opens a window to pick one.
 * KeyInput puts an event filter and a leave guard on the line edit: the guard calls check(), which
 * asks KeyLookup::exists() to search an open view or the store, and F2 or a double click calls
 * lookup(). The two share state through the form: lookup() sets pfuture2 so that the next check()
 * passes once. A main key being added has to be absent; another key has to be present unless
 * pexitcond lets it go.
 */
#include "framework/fgetkey.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/fpointer.h"
#include "framework/leaveguard.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace vm {

namespace {

// Whether the stored key (trimmed, as the store keeps it) matches the typed value.
bool matches(const QString &key, const QString &value, KeyLookup::Compare how, int width)
{
    switch (how) {
    case KeyLookup::Compare::Padded:
        // The value is cut to the field's width before comparing: at width 5, "A01234" matches the
        // key "A0123". Leading blanks count here, while Trimmed drops them from the value.
        return text::trimRight(key) == text::trimRight(text::big5Left(value, width));
    case KeyLookup::Compare::Trimmed:
        return text::trimRight(key) == value.trimmed();
    case KeyLookup::Compare::Prefix: {
        // The shorter length decides, and the key's padding counts. At width 6 the key "A01"
        // becomes "A01" and three blanks: typed "A0" or "A01 " matches, "A012" does not.
        const QString k = text::big5PadRight(key, width);
        const qsizetype n = qMin(k.size(), value.size());
        return k.left(n) == value.left(n);
    }
    }
    return false;
}

bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

// Hands the focus on to the next control that takes it, unless the box may be entered by then.
void passFocusOn(QWidget *from, const std::function<bool()> &allowed)
{
    QPointer<QWidget> w(from);
    // Waits until the current focus change is done. By then the box may be gone, have lost the
    // focus or be open for entry, so all three are asked again.
    QTimer::singleShot(0, from, [w, allowed] {
        if (!w || !w->hasFocus() || allowed())
            return;
        // Goes round the focus chain once. If no other control in the window takes the tab focus,
        // the box just loses it.
        for (QWidget *next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
            if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)
                && next->window() == w->window()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        w->clearFocus();
    });
}
} // namespace

// ---- KeyLookup ---------------------------------------------------------------------------------

bool KeyLookup::exists(const QString &value, const KeyInputProps &p, Compare how, bool moveToRow,
                       db::DataSession *session, QString *error)
{
    // An alias open in the form's session: the rows as last read. A document key being added is
    // looked for among the saved rows only: the form's own buffer holds the new row itself.
    if (session && !p.pmainkey) {
        // An alias that is open decides alone, also when the key is not among its rows. One that
        // is not open falls through to the registry.
        if (db::BufferedView *v = session->view(p.pshowselect)) {
            const int c = v->columnIndex(p.pshowkey);
            if (c < 0) {
                if (error)
                    *error = QStringLiteral("%1 has no field %2").arg(p.pshowselect, p.pshowkey);
                return false;
            }
            const int width = v->column(c).width;
            for (int r = 0; r < v->rowCount(); ++r) {
                if (matches(v->value(r, c).toString(), value, how, width)) {
                    // The first matching row becomes the current one. Only this search can move a
                    // row; the one in the store ignores moveToRow.
                    if (moveToRow)
                        v->goTo(r);
                    return true;
                }
            }
            return false;
        }
    }
    // A table of the registry: its saved rows.
    const db::TableDef *t = db::SchemaRegistry::instance().table(p.pshowselect);
    const db::FieldDef *f = t ? t->field(p.pshowkey) : nullptr;
    if (!f) {
        // An error text tells a search that could not be made from a key that is absent; both
        // answer false.
        if (error)
            *error = QStringLiteral("no table %1 with the key %2").arg(p.pshowselect, p.pshowkey);
        return false;
    }
    QSqlDatabase db;
    if (session)
        db = session->database();
    else if (db::Store *s = db::Store::current())
        db = s->connection();
    // Without a session and without a current store, db is still a default connection object,
    // which is not open and ends here.
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("the store is not open");
        return false;
    }
    QSqlQuery q(db);
    const QString table = db::quoteName(t->name), key = db::quoteName(f->name);
    switch (how) {
    case Compare::Padded:
        // Table and field names cannot be bound as parameters, so they are quoted into the text;
        // the typed value is bound.
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :v LIMIT 1").arg(key, table));
        q.bindValue(QStringLiteral(":v"), text::trimRight(text::big5Left(value, f->width)));
        break;
    case Compare::Trimmed:
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :v LIMIT 1").arg(key, table));
        q.bindValue(QStringLiteral(":v"), value.trimmed());
        break;
    case Compare::Prefix: {
        // Candidates share the typed text without its trailing blanks; the comparison of the
        // padded key decides.
        const QString head = text::trimRight(value);
        // There is no LIMIT because the first candidate may be the wrong one: for "A01 " the head
        // is "A01", which also brings "A012", and only matches() rejects that.
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE substr(%1, 1, :n) = :v").arg(key, table));
        q.bindValue(QStringLiteral(":n"), int(head.size()));
        q.bindValue(QStringLiteral(":v"), head);
        break;
    }
    }
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        if (matches(q.value(0).toString(), value, how, f->width))
            return true;
    return false;
}

// ---- messages ----------------------------------------------------------------------------------

void stopBox(const QString &text)
{
    plainBox(text, PlainIcon::Stop, {BoxOk}, BoxOk);
}

QString KeyInput::existsText()
{
    return tr2("此編號已存在檔內", "This number already exists within the file");
}

QString KeyInput::missingText()
{
    return tr2("此資料不在檔內", "Numbers are not file");
}

// ---- KeyInput ----------------------------------------------------------------------------------

KeyInput::KeyInput(QLineEdit *box, KeyInputProps *props, Kind kind)
    : QObject(box), m_box(box), m_props(props), m_kind(kind)
{
    followMode(box);
    box->installEventFilter(this);
    box->setToolTip(tr2("按滑鼠二下可瀏覽資料", "Browsable data under the mouse two"));
    connect(box, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (m_props->pkeepcase || !settings::uppercaseKeyInput.is("1"))
            return;
        QString up = t;
        // Only a to z are raised, one character for one, so the text keeps its length and the
        // saved caret position still fits.
        for (QChar &c : up)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
        if (up != t) {
            const int caret = m_box->cursorPosition();
            // setText() does not emit textEdited, so this handler is not entered again; it also
            // moves the caret, which is why that is put back. The binding is committed by hand to
            // store the raised text.
            m_box->setText(up);
            m_box->setCursorPosition(caret);
            if (m_binding)
                m_binding->commit();
        }
    });
    LeaveGuard::instance().guard(box, [this] { return check(); });
}

void KeyInput::bind(db::BufferedView *view, const QString &field)
{
    // The earlier binding goes first, so that two of them never serve the same box.
    delete m_binding;
    m_binding = new FieldBinding(m_box, view, field);
}

bool KeyInput::entryAllowed() const
{
    const FormMode mode = inputMode(m_box);
    // A main key can be typed only while adding; other keys in each mode that takes input.
    return m_props->pmainkey ? mode == FormMode::Adding : modeTakesInput(mode);
}

void KeyInput::refuse(const QString &text)
{
    stopBox(text);
    // In this mode the refused text is cleared, and the blank is committed so that the field
    // follows the box. Otherwise the text stays for correction.
    if (app()._xtouchmode == QLatin1String("!")) {
        m_box->clear();
        if (m_binding)
            m_binding->commit();
    }
}

bool KeyInput::check()
{
    stdforms *form = inputForm(m_box);
    // The mark lookup() sets before its window opens. It is used up here, so it lets the box go
    // once only.
    if (form && form->pfuture2.toString() == QLatin1String("WINDOWS")) {
        form->pfuture2 = QString();
        return true;
    }
    const FormMode mode = inputMode(m_box);
    if (mode == FormMode::Undoing)
        return true;
    if (!entryAllowed())
        return true;   // a box that cannot be entered holds nothing typed
    const QString value = m_box->text();
    if (value.trimmed().isEmpty())
        return true;

    KeyLookup::Compare how = KeyLookup::Compare::Padded;
    bool move = false;
    if (m_kind == Kind::F) {
        // For this kind pquickseek changes only whether the row moves; the comparison is Padded
        // either way. For the other kind the setting picks a prefix search that stays put or a
        // trimmed one that moves.
        if (m_props->pquickseek) {
            how = KeyLookup::Compare::Padded;   // a seek of the untrimmed value, exact
            move = true;
        }
    } else if (settings::lookupByQuery.is("1")) {
        how = KeyLookup::Compare::Prefix;
    } else {
        how = KeyLookup::Compare::Trimmed;
        move = true;
    }
    // Read before the search, which may move the current row of the work area.
    const int workRow = m_workArea ? m_workArea->currentRow() : -1;
    QString error;
    const bool found = KeyLookup::exists(value, *m_props, how, move, formSession(m_box), &error);
    if (!error.isEmpty())
        qWarning("key input %s: %s", qPrintable(m_box->objectName()), qPrintable(error));

    if (found) {
        // The row is kept counting from 1: row 4 gives 5, and no work area gives -1 + 1 = 0.
        if (m_kind == Kind::B && form)
            form->pshowfind = workRow + 1;
        if (m_props->pmainkey && mode == FormMode::Adding) {
            refuse(existsText());
            return false;
        }
        return true;
    }
    if (m_props->pmainkey && mode == FormMode::Adding)
        return true;   // a new number
    // Asked only after the key was not found, so the condition can excuse a missing key but not a
    // duplicate one.
    if (m_props->pexitcond && m_props->pexitcond())
        return true;
    refuse(missingText());
    return false;
}

bool KeyInput::lookup()
{
    if (!FormFactory::instance().has(m_props->pshowform))
        return false;   // no such window: nothing happens
    stdforms *form = inputForm(m_box);
    const int row = m_workArea ? m_workArea->currentRow() : -1;
    // Set before the window opens, because opening it takes the focus from the box while the text
    // may still be incomplete.
    if (form)
        form->pfuture2 = QStringLiteral("WINDOWS");
    QVariantList args{m_box->text(), m_props->pshowrow, m_props->pshowcol};
    // The session is the fourth argument and is left out when the form has none, so the window has
    // to accept three.
    if (db::DataSession *s = formSession(m_box))
        args << QVariant::fromValue<QObject *>(s);
    const QString answer = showForm(m_props->pshowform, args);
    // The lookup window may have moved the row of a shared work area, so it is put back; if the
    // row no longer exists the first one is taken.
    if (m_kind == Kind::B && m_workArea && row >= 0) {
        if (row < m_workArea->rowCount())
            m_workArea->goTo(row);
        else
            m_workArea->first();
    }
    bool picked = false;
    // Only "NOSHOW" means that nothing was picked; an empty answer is taken as a value and clears
    // the box.
    if (answer != QLatin1String("NOSHOW")) {
        m_box->setText(answer);
        // Emitted by hand because setText() does not do it, so that a picked value goes through
        // the same handler as a typed one. That handler commits only when it changes the text,
        // hence the commit below.
        Q_EMIT m_box->textEdited(answer);
        if (m_binding)
            m_binding->commit();
        picked = true;
    }
    if (form)
        form->pshowmark = picked;
    m_box->window()->activateWindow();
    m_box->setFocus(Qt::OtherFocusReason);
    // Runs whether or not a value was picked.
    if (m_props->pafterlookup)
        m_props->pafterlookup();
    return picked;
}

bool KeyInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The enter test clears the lookup mark; the focus coming back from the lookup window
        // (the window's activation) is no new entry and keeps what the lookup set.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        stdforms *f = inputForm(m_box);
        if (f && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            f->pshowmark = false;
        // The focus is let in first and handed on afterwards; the test goes along because the mode
        // may have changed by then.
        if (!entryAllowed())
            passFocusOn(m_box, [this] { return entryAllowed(); });
        return false;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F2) {
            if (entryAllowed())
                lookup();
            // F2 is swallowed even when the box is closed for entry, so nothing else acts on it.
            return true;
        }
        // A closed box swallows what could edit it, while function keys and tabbing still get
        // through.
        if (!entryAllowed() && !isFunctionKey(key) && key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return true;
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (entryAllowed())
            lookup();
        return true;
    case QEvent::ContextMenu: {
        stdforms *f = inputForm(m_box);
        if (m_kind == Kind::B) {
            event->accept();
            return true;   // bgetkey has no menu of its own
        }
        // Without a form the event goes on to the line edit, which shows its own menu.
        if (!f)
            return false;
        f->popupEditMenu(m_box, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}

// ---- fgetkey -----------------------------------------------------------------------------------

fgetkey::fgetkey(QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_text(new QLineEdit(this))
{
    layoutLabelledBox(this, m_label, m_text);
    m_label->setText(tr("欄位說明"));
    pshowcol = 20;
    // The control is its own set of key properties, so one changed later takes effect at the next
    // check or lookup.
    m_input = new KeyInput(m_text, this, KeyInput::Kind::F);
}

void fgetkey::setCaption(const QString &caption)
{
    m_label->setText(caption);
}

} // namespace vm
