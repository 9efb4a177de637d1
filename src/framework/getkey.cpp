/*
 * Ties text boxes to a field of a buffered view's current row and gives them their entry
 * behaviour. A value runs from the buffer through toText() into the box, and back through
 * fromText() and commit() into the buffer; m_writing marks the binding's own writes so that the
 * two directions do not set each other off. TextInput sits on the box as an event filter, creates
 * the FieldBinding in bind() and registers leaveCheck() with the leave guard, which makes the
 * final commit. The form's mode, asked for at each use, decides whether anything is written.
 */
#include "framework/getkey.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/leaveguard.h"
#include "framework/phrasepicker.h"
#include "framework/sheetpicker.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

namespace vm {

namespace {
// setFormSession() stores the session under this property name and formSession() reads it back, so
// both must use the same one.
constexpr const char *kSessionProperty = "vmDataSession";
} // namespace

// ---- helpers -----------------------------------------------------------------------------------

stdforms *inputForm(const QWidget *w)
{
    return formOf(w);
}

FormMode inputMode(const QWidget *w)
{
    const stdforms *f = formOf(w);
    return f ? f->mode() : FormMode::Editing;
}

db::DataSession *formSession(const QWidget *w)
{
    stdforms *f = formOf(w);
    if (!f)
        return nullptr;
    // A property that was not set, or was set to null, casts to null here, and the search goes on
    // to the form's own children.
    if (auto *s = qobject_cast<db::DataSession *>(f->property(kSessionProperty).value<QObject *>()))
        return s;
    return f->findChild<db::DataSession *>();
}

void setFormSession(QWidget *form, db::DataSession *session)
{
    if (form)
        form->setProperty(kSessionProperty, QVariant::fromValue<QObject *>(session));
}

void switchKeyboardLayout(bool chinese)
{
    // Nothing to do on Linux: see the header.
    Q_UNUSED(chinese)
}

// ---- FieldBinding ------------------------------------------------------------------------------

void followViewField(QObject *receiver, db::BufferedView *view, const QString &field,
                     const std::function<void()> &refresh)
{
    if (!view)
        return;
    QPointer<db::BufferedView> v(view);
    QObject::connect(view, &db::BufferedView::currentRowChanged, receiver, refresh);
    QObject::connect(view, &QAbstractItemModel::modelReset, receiver, refresh);
    QObject::connect(view, &QAbstractItemModel::rowsInserted, receiver, refresh);
    QObject::connect(view, &QAbstractItemModel::rowsRemoved, receiver, refresh);
    // Refreshes only when the changed rectangle covers the current row and the field's column.
    // With the current row 3 and the field in column 2, a change of rows 2 to 4 in columns 0 to 1
    // is passed over. At the end of the data there is no current cell to compare, so it refreshes
    // anyway.
    QObject::connect(view, &QAbstractItemModel::dataChanged, receiver,
                     [v, field, refresh](const QModelIndex &tl, const QModelIndex &br) {
                         if (!v || v->eof())
                             return refresh();
                         const int c = v->columnIndex(field);
                         const int r = v->currentRow();
                         if (tl.row() <= r && r <= br.row() && tl.column() <= c && c <= br.column())
                             refresh();
                     });
}

FieldBinding::FieldBinding(QWidget *input, db::BufferedView *view, const QString &field)
    : QObject(input), m_input(input), m_view(view), m_field(field)
{
    // The binding's own setValue() can come back as a change of the view. Refreshing then would
    // rewrite the box under the clerk's typing, so it is skipped while m_writing is set.
    followViewField(this, view, field, [this] {
        if (!m_writing)
            refresh();
    });
    if (auto *le = qobject_cast<QLineEdit *>(input)) {
        // textEdited comes only from the user's editing, not from setText(), so filling the box
        // does not commit. Text goes to the buffer key by key; a number or date waits for
        // editingFinished, because half of one, such as "-", may not parse yet.
        connect(le, &QLineEdit::textEdited, this, [this] {
            const db::FieldDef *f = fieldDef();
            if (f && (f->type == db::FieldType::Char || f->type == db::FieldType::Memo))
                commit();
        });
        connect(le, &QLineEdit::editingFinished, this, [this] { commit(); });
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(input)) {
        // Unlike textEdited, textChanged also fires for setPlainText(), so m_writing is what tells
        // the binding's own filling of the box from typing.
        connect(pe, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_writing)
                commit();
        });
    }
    refresh();
}

const db::FieldDef *FieldBinding::fieldDef() const
{
    if (!m_view)
        return nullptr;
    const int c = m_view->columnIndex(m_field);
    // Null for an unknown field as well as for a missing view; callers treat both as a box with no
    // field behind it.
    return c < 0 ? nullptr : &m_view->column(c);
}

QVariant FieldBinding::value() const
{
    return m_view ? m_view->value(m_field) : QVariant();
}

namespace {

// A number's text with a separator before every third digit of its whole part, from the point.
QString withThousands(const QString &number)
{
    qsizetype end = number.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = number.size();
    // Skips a sign, so that no separator lands between it and the first digit.
    qsizetype begin = 0;
    while (begin < end && !number.at(begin).isDigit())
        ++begin;
    QString out = number;
    // Works from the right, so an insertion does not shift the positions still to come. For
    // "-1234567.50" end is 8 and begin is 1: commas go in at 5 and then at 2, giving
    // "-1,234,567.50". The strict comparison keeps "123" from becoming ",123".
    for (qsizetype i = end - 3; i > begin; i -= 3)
        out.insert(i, QLatin1Char(','));
    return out;
}

} // namespace

QString FieldBinding::displayText() const
{
    const db::FieldDef *f = fieldDef();
    if (f && f->type == db::FieldType::Numeric && (m_places >= 0 || m_thousands)) {
        // A copy takes the other number of places, so the view's own field definition stays as it
        // is.
        db::FieldDef shown = *f;
        if (m_places >= 0)
            shown.decimals = m_places;
        const QString t = toText(shown, value());
        return m_thousands ? withThousands(t) : t;
    }
    return f ? toText(*f, value()) : QString();
}

bool FieldBinding::isEmpty() const
{
    // Judges the buffer's value and not the box's text, so a number shown as "0.00" is empty. A
    // logical value is not empty even when false. Without a field the box's text decides.
    const db::FieldDef *f = fieldDef();
    if (!f)
        return inputText().trimmed().isEmpty();
    const QVariant v = value();
    switch (f->type) {
    case db::FieldType::Numeric: return v.value<text::Decimal>().isZero();
    case db::FieldType::Integer: return v.toInt() == 0;
    case db::FieldType::Date: return !v.toDate().isValid();
    case db::FieldType::Logical: return false;
    default: return v.toString().trimmed().isEmpty();
    }
}

QVariant FieldBinding::shown(const QVariant &v)
{
    // Compares the exact type, because QVariant would also convert a string that looks like a
    // date; such a string has to stay as it is.
    if (v.metaType() == QMetaType::fromType<QDate>())
        return text::formatDate(v.toDate(), app().dateFormatCode);
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return text::formatDate(v.toDateTime().date(), app().dateFormatCode);
    if (v.metaType() == QMetaType::fromType<text::Decimal>())
        return v.value<text::Decimal>().toString();
    return v;
}

QString FieldBinding::toText(const db::FieldDef &f, const QVariant &v)
{
    switch (f.type) {
    case db::FieldType::Numeric: return v.value<text::Decimal>().toString(f.decimals);
    case db::FieldType::Integer: return QString::number(v.toInt());
    case db::FieldType::Date: return text::formatDate(v.toDate(), app().dateFormatCode);
    case db::FieldType::Logical: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}

namespace {

// A number whose whole part has more digits than the field holds before its point.
bool tooManyDigits(const db::FieldDef &f, const text::Decimal &d)
{
    // A width of zero or less sets no limit.
    if (f.width <= 0)
        return false;
    // The point takes one place besides the decimals: width 8 with 2 decimals leaves 8 - 3 = 5
    // digits, so 12345.67 fits and 123456 does not. The sign is not counted. Where no room is
    // left, as with width 2 and 2 decimals, only a whole part of 0 passes.
    const int room = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
    const std::int64_t whole = d.abs().integerPart();
    return room <= 0 ? whole != 0 : QString::number(whole).size() > room;
}

} // namespace

QVariant FieldBinding::fromText(const db::FieldDef &f, const QString &text, bool *ok)
{
    *ok = true;
    // Blank text is valid for numbers and dates and stands for zero or the null date, so a clerk
    // can clear a box and leave it.
    const QString t = text.trimmed();
    switch (f.type) {
    case db::FieldType::Numeric: {
        if (t.isEmpty())
            return QVariant::fromValue(text::Decimal());
        // Takes out the separators that withThousands() puts in, so a shown "1,234.5" reads back
        // as 1234.5.
        const auto d = text::Decimal::parse(QString(t).remove(QLatin1Char(',')));
        *ok = d.has_value() && !tooManyDigits(f, *d);
        return *ok ? QVariant::fromValue(d->round(f.decimals)) : QVariant();
    }
    case db::FieldType::Integer: {
        if (t.isEmpty())
            return 0;
        return t.toInt(ok);
    }
    case db::FieldType::Date: {
        if (t.isEmpty())
            return QDate();
        const QDate d = text::parseDate(t, app().dateFormatCode, ok);
        return d;
    }
    case db::FieldType::Logical:
        // Reads back the "1" that toText() writes. Any other text than these three forms is false
        // and does not count as an error.
        return t == QLatin1String("1") || t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String(".T."), Qt::CaseInsensitive) == 0;
    case db::FieldType::Char:
        // Uses the untrimmed text, so typed blanks are kept. A Chinese character takes two Big5
        // bytes: with width 4, "ab中文" becomes "ab中".
        return text::big5Left(text, f.width);
    case db::FieldType::Memo:
        return text;
    }
    return text;
}

QString FieldBinding::badValueText(const db::FieldDef &f)
{
    return f.type == db::FieldType::Date ? badDateText()
                                         : tr2("W數值格式不正確,請重新輸入", "WThe number is not valid, please re-enter");
}

QString FieldBinding::badDateText()
{
    return tr2("W日期格式不正確,請重新輸入", "WThe date is not valid, please re-enter");
}

void guardDateBox(QLineEdit *box, const std::function<void(const QDate &)> &taken)
{
    LeaveGuard::instance().guard(box, [box, taken] {
        QDate d;
        if (!box->text().trimmed().isEmpty()) {
            bool ok = false;
            d = text::parseDate(box->text(), app().dateFormatCode, &ok);
            if (!ok) {
                msgbox(FieldBinding::badDateText());
                return false;
            }
        }
        // Runs each time the check passes, also when the date is the same as before, so the
        // callback must bear repeated calls.
        if (taken)
            taken(d);
        return true;
    });
}

void FieldBinding::refresh()
{
    if (!m_input)
        return;
    setInputText(displayText());
}

bool FieldBinding::commit(QString *why)
{
    const db::FieldDef *f = fieldDef();
    // With no field or no current row there is nothing to write. That counts as success, so the
    // leave check lets the clerk go on.
    if (!f || !m_view || m_view->eof())
        return true;
    if (!modeTakesInput(inputMode(m_input))) {
        // Outside adding and editing nothing is written: the box shows the buffer again.
        refresh();
        return true;
    }
    bool ok = false;
    const QVariant v = fromText(*f, inputText(), &ok);
    if (!ok) {
        if (why) {
            *why = badValueText(*f);
            // A number too wide for its field names the field.
            if (f->type == db::FieldType::Numeric) {
                // fromText() reports only that it failed. Parsing again separates a proper number
                // that is too wide from a text that is no number.
                const auto d = text::Decimal::parse(inputText().trimmed().remove(QLatin1Char(',')));
                if (d && tooManyDigits(*f, *d))
                    *why = tr2(QStringLiteral("W數值位數超過欄位 %1 可存的位數,請重新輸入").arg(f->name),
                               QStringLiteral("WThe number has more digits than the field %1 holds, please re-enter").arg(f->name));
            }
        }
        return false;
    }
    // A number shown with separators shows them again once it is taken.
    const auto regroup = [this] {
        // Numbers reach commit() when editing ends or the box is left, not at each key, so the
        // separators do not move while the clerk types.
        if (m_thousands && inputText() != displayText())
            setInputText(displayText());
    };
    // An equal value is not written again, so leaving an untouched box causes no change in the
    // view.
    if (m_view->value(m_field) == v) {
        regroup();
        return true;
    }
    m_writing = true;
    m_view->setValue(m_field, v);
    // Must be cleared only after setValue() returns, and before regroup(): setInputText() sets the
    // flag itself and leaves it false.
    m_writing = false;
    regroup();
    // A text longer than the field was cut: the box shows what the field holds.
    if (f->type == db::FieldType::Char && v.toString() != inputText())
        setInputText(v.toString());
    return true;
}

QString FieldBinding::inputText() const
{
    if (auto *le = qobject_cast<QLineEdit *>(m_input.data()))
        return le->text();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(m_input.data()))
        return pe->toPlainText();
    return QString();
}

void FieldBinding::setInputText(const QString &text)
{
    // Setting the same text again would still drop the selection and the undo history of the box.
    if (inputText() == text)
        return;
    m_writing = true;
    if (auto *le = qobject_cast<QLineEdit *>(m_input.data())) {
        // setText() moves the caret to the end. While the clerk is in the box it goes back to its
        // place, at most to the end of the new text: caret 5 in a text cut to 3 characters goes to
        // 3.
        const int caret = le->cursorPosition();
        le->setText(text);
        if (le->hasFocus())
            le->setCursorPosition(qMin(caret, int(text.size())));
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(m_input.data())) {
        pe->setPlainText(text);
    }
    m_writing = false;
}

// ---- TextInput ---------------------------------------------------------------------------------

std::function<QString(QWidget *, const QString &)> &TextInput::fileAsker()
{
    static std::function<QString(QWidget *, const QString &)> f = [](QWidget *parent, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    return f;
}

TextInput::TextInput(QWidget *box, Kind kind)
    : QObject(box), m_box(box), m_kind(kind)
{
    followMode(box);
    box->installEventFilter(this);
    // A QPlainTextEdit receives mouse events and context menus on its viewport and focus events on
    // itself, so both are watched.
    if (auto *pe = qobject_cast<QPlainTextEdit *>(box))
        pe->viewport()->installEventFilter(this);
    box->setContextMenuPolicy(Qt::DefaultContextMenu);
    LeaveGuard::instance().guard(box, [this] { return leaveCheck(); });
}

void TextInput::bind(db::BufferedView *view, const QString &field)
{
    // The old binding goes first, so it stops following its view and writing to it. The new one
    // starts with the field's own places and no separators: call setPlaces() and setThousands()
    // after bind(), not before.
    delete m_binding;
    m_binding = new FieldBinding(m_box, view, field);
}

bool TextInput::entryAllowed() const
{
    return modeTakesInput(inputMode(m_box));
}

QString TextInput::text() const
{
    if (auto *le = qobject_cast<QLineEdit *>(m_box))
        return le->text();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(m_box))
        return pe->toPlainText();
    return QString();
}

void TextInput::setText(const QString &t)
{
    if (auto *le = qobject_cast<QLineEdit *>(m_box)) {
        le->setText(t);
        // setText() does not emit textEdited, so it is raised here for whoever listens for typing.
        Q_EMIT le->textEdited(t);
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(m_box)) {
        pe->setPlainText(t);
    }
    // The signal alone commits only text fields; numbers and dates need this call. A text that
    // cannot be taken stays in the box without a message here, and leaveCheck() tells the clerk
    // later.
    if (m_binding)
        m_binding->commit();
}

bool TextInput::leaveCheck()
{
    if (!m_binding || !entryAllowed())
        return true;
    QString why;
    // Commits before asking pvalid, so the form's check finds the new value in the buffer. Where
    // the commit fails, pvalid is not asked. An unbound input, or one not open for entry, is left
    // without either step.
    if (m_binding->commit(&why))
        return !pvalid || pvalid();
    msgbox(why);
    return false;
}

bool TextInput::pickPhrase()
{
    // The grouped phrase list (phrase_source other than '0') needs group and reference columns
    // that the phrase table does not have; the plain picker serves every input.
    const QString typed = text().trimmed();
    // The standard picker is registered on demand, and this has to come before the has() test
    // below, which would otherwise turn it away.
    if (pshowform.trimmed().compare(phrasePickerName(), Qt::CaseInsensitive) == 0)
        registerPhrasePicker();
    if (!FormFactory::instance().has(pshowform)) {
        m_box->setFocus();
        return false;
    }
    // The picker gets its arguments by position, with the session last and only when the form has
    // one.
    QVariantList args{typed, pshowrow, pshowcol};
    if (db::DataSession *s = formSession(m_box))
        args << QVariant::fromValue<QObject *>(s);
    QString answer = showForm(pshowform, args);
    bool taken = false;
    // A blank answer (OK over no phrase) appends nothing.
    if (answer != QLatin1String("NOSHOW") && !answer.trimmed().isEmpty()) {
        if (m_kind == Kind::Textget) {
            // The memo input takes the phrase as the phrase field holds it, blanks included.
            const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("phrase"));
            const db::FieldDef *f = t ? t->field(QStringLiteral("phrasename")) : nullptr;
            answer = text::big5PadRight(answer, f ? f->width : 40);
        } else {
            answer = answer.trimmed();
        }
        // typed was trimmed, so the phrase follows the text directly; in the memo this also drops
        // the padding left behind an earlier phrase.
        setText(typed + answer);
        taken = true;
    }
    m_box->window()->activateWindow();
    m_box->setFocus(Qt::OtherFocusReason);
    return taken;
}

void TextInput::doubleClick()
{
    if (!entryAllowed())
        return;
    // The first enabled choice wins: phrase, calendar, photo, workbook. The test in eventFilter()
    // for whether a double click acts repeats these conditions, so change both together.
    if (penablephrase) {
        pickPhrase();
        return;
    }
    if (m_kind == Kind::Textget)
        return;
    if (penablecalendar) {
        // The calendar form is opened by name; it answers a date (empty when cancelled).
        if (FormFactory::instance().has(pcalenform)) {
            const QString answer = showForm(pcalenform, {text()});
            if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW"))
                setText(answer);
        }
        m_box->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_kind != Kind::Getkey)
        return;
    if (penablephoto) {
        QString path = text().trimmed();
        if (path.isEmpty())
            path = fileAsker()(m_box, tr2("圖形檔 (*.jpg *.jpeg *.png *.bmp)",
                                          "Pictures (*.jpg *.jpeg *.png *.bmp)"));
        if (FormFactory::instance().has(pphotoform)) {
            const QString answer = showForm(pphotoform, {path, pshowrow, pshowcol, pphotostype});
            // Unlike the calendar's, a blank answer is taken here and clears the path; only
            // "NOSHOW" keeps the text.
            if (answer != QLatin1String("NOSHOW"))
                setText(answer.trimmed());
        }
        m_box->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (penableexcel) {
        // The spreadsheet picker asks for a file when the text is blank and reads the workbook.
        setText(pickSpreadsheet(m_box, text()).path);
        m_box->setFocus(Qt::OtherFocusReason);
    }
}

bool TextInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_box && entryAllowed()) {
            // The form's mode may have changed since the last visit, so the memo is opened or
            // locked anew each time it gets the focus.
            if (auto *pe = qobject_cast<QPlainTextEdit *>(m_box))
                pe->setReadOnly(false);
            if (m_kind != Kind::Textget) {
                // An empty value is selected so that the first key typed replaces it; any other
                // value is not (whatever the focus reason would select).
                auto *le = qobject_cast<QLineEdit *>(m_box);
                const bool empty = m_binding ? m_binding->isEmpty() : le->text().trimmed().isEmpty();
                const bool whole = empty || pdatebox;
                // On entry by mouse the press is handled after the focus event and would undo the
                // selection, so it is made again at the release.
                if (pdatebox && static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
                    m_selectOnRelease = true;
                // The filter runs before the box's own handling of the event, which may select the
                // text. The zero timer lets that finish first, and the focus is tested again
                // because it may have moved on by then.
                QTimer::singleShot(0, le, [le, whole] {
                    if (!le->hasFocus())
                        return;
                    if (whole)
                        le->selectAll();
                    else
                        le->deselect();
                });
            }
            if (pimemode7 && settings::switchInputMethod.is("!"))
                switchKeyboardLayout(true);
        } else if (watched == m_box) {
            if (auto *pe = qobject_cast<QPlainTextEdit *>(m_box))
                pe->setReadOnly(true);
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (watched == m_box && m_selectOnRelease) {
            m_selectOnRelease = false;
            auto *le = qobject_cast<QLineEdit *>(m_box);
            QTimer::singleShot(0, le, [le] {
                if (le->hasFocus())
                    le->selectAll();
            });
        }
        return false;
    case QEvent::FocusOut:
        // Drops a selection still waiting for its release, so that it does not strike on a later
        // visit.
        m_selectOnRelease = false;
        if (watched == m_box && pimemode7
            && settings::switchInputMethod.is("!"))
            switchKeyboardLayout(false);
        return false;
    case QEvent::MouseButtonDblClick: {
        // Only a double click that opens something is the input's own; any other stays the
        // box's (it selects a word).
        const bool acts = penablephrase || (m_kind != Kind::Textget && penablecalendar)
            || (m_kind == Kind::Getkey && (penablephoto || penableexcel));
        if (!acts)
            return false;
        doubleClick();
        return true;
    }
    case QEvent::ContextMenu: {
        stdforms *f = inputForm(m_box);
        // Outside a form the box shows its own context menu; inside one, returning true keeps that
        // menu from opening as well.
        if (!f)
            return false;
        m_box->setFocus(Qt::PopupFocusReason);
        f->popupEditMenu(m_box, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}

// ---- getkey ------------------------------------------------------------------------------------

getkey::getkey(QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_text(new QLineEdit(this))
{
    layoutLabelledBox(this, m_label, m_text);
    m_label->setText(tr("欄位說明"));
    // The TextInput belongs to the line edit and goes with it. bind() in the header uses m_input
    // unchecked, so it has to be set here.
    m_input = new TextInput(m_text, TextInput::Kind::Getkey);
}

void getkey::setCaption(const QString &caption)
{
    m_label->setText(caption);
}

} // namespace vm
