/*
 * Connects widgets to fields of a buffered view, in both directions. bindInput() hands the
 * framework's own inputs to their own binding and gives any other widget with a user property a
 * ValueBinding. That object follows the view and the property's notify signal: refresh() carries
 * the current row's value through toProperty() to the widget, and commit() carries the widget's
 * value back through fromProperty(). m_showing is set while refresh() writes, so the signal this
 * raises does not start a commit. Both conversions depend on the field's type and the
 * ValueConversion, and need no widget.
 */
#include "framework/binding.h"

#include "common/appcontext.h"
#include "framework/bgetkey.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "platform/db/bufferedview.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QComboBox>
#include <QDate>
#include <QMetaMethod>
#include <QWidget>

namespace vm {

namespace {

using text::Decimal;


Decimal toDecimal(const QVariant &v)
{
    // Only a variant that holds a Decimal is unpacked; any other value is parsed from its text.
    if (v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromString(v.toString());
}

// In a number field any value but zero is true, so 2 checks the box as 1 does. A text field is
// true only when it equals checkedText, blanks at the ends ignored: with the default "1", a stored
// "Y" is false.
bool truthOf(const db::FieldDef &f, const QVariant &value, const ValueConversion &c)
{
    switch (f.type) {
    case db::FieldType::Logical: return value.toBool();
    case db::FieldType::Numeric: return !toDecimal(value).isZero();
    case db::FieldType::Integer: return value.toInt() != 0;
    default: return value.toString().trimmed() == c.checkedText.trimmed();
    }
}

int integerOf(const db::FieldDef &f, const QVariant &value, const ValueConversion &c)
{
    if (!c.comboValues.isEmpty()) {
        // A number field names its item by its value in the field's places ("1" for N(2,0)).
        const QString v = f.type == db::FieldType::Numeric ? toDecimal(value).toString(f.decimals)
                                                           : value.toString().trimmed();
        // The first match wins when two items share a value. With comboValues "A" and "B", a
        // stored "B " is trimmed and gives 1.
        for (int i = 0; i < c.comboValues.size(); ++i)
            if (c.comboValues.at(i).trimmed() == v)
                return i;
        // As a currentIndex, -1 leaves the combo without a selection; for a typed combo it tells
        // refresh() to show the stored text instead.
        return -1;
    }
    switch (f.type) {
    case db::FieldType::Numeric: return int(toDecimal(value).integerPart());
    case db::FieldType::Logical: return value.toBool() ? 1 : 0;
    case db::FieldType::Integer: return value.toInt();
    default: return value.toString().trimmed().toInt();
    }
}

QString textOf(const db::FieldDef &f, const QVariant &value)
{
    switch (f.type) {
    case db::FieldType::Numeric: return toDecimal(value).toString(f.decimals);
    case db::FieldType::Integer: return QString::number(value.toInt());
    case db::FieldType::Date: return text::formatDate(value.toDate(), app().dateFormatCode);
    case db::FieldType::Logical: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case db::FieldType::Char: return text::trimRight(value.toString());
    default: return value.toString();
    }
}

// Two field values are the same value (text without trailing blanks).
bool sameValue(const db::FieldDef &f, const QVariant &a, const QVariant &b)
{
    // commit() skips its write when this is true, so "AB" against a stored "AB  " is no change,
    // while a leading blank is one.
    switch (f.type) {
    case db::FieldType::Numeric: return toDecimal(a) == toDecimal(b);
    case db::FieldType::Integer: return a.toInt() == b.toInt();
    case db::FieldType::Logical: return a.toBool() == b.toBool();
    case db::FieldType::Date: return a.toDate() == b.toDate();
    default: return text::trimRight(a.toString()) == text::trimRight(b.toString());
    }
}

} // namespace

QVariant ValueBinding::toProperty(const db::FieldDef &f, const QVariant &value, QMetaType type,
                                  const ValueConversion &c)
{
    switch (type.id()) {
    case QMetaType::Bool: return truthOf(f, value, c);
    case QMetaType::Int: return integerOf(f, value, c);
    case QMetaType::Double: return f.type == db::FieldType::Numeric ? toDecimal(value).toDouble() : value.toDouble();
    default: return textOf(f, value);
    }
}

// The property's type is tried first: bool, then a combo position, then a plain number, and
// anything else is read as text. The combo test must come before the number test, or position 2
// would be stored as the number 2 instead of the third item's value.
QVariant ValueBinding::fromProperty(const db::FieldDef &f, const QVariant &property,
                                    const ValueConversion &c)
{
    const int type = property.metaType().id();
    if (type == QMetaType::Bool) {
        const bool on = property.toBool();
        switch (f.type) {
        case db::FieldType::Logical: return on;
        case db::FieldType::Numeric: return QVariant::fromValue(Decimal(on ? 1 : 0));
        case db::FieldType::Integer: return on ? 1 : 0;
        default: return on ? c.checkedText : c.uncheckedText;
        }
    }
    if (type == QMetaType::Int && !c.comboValues.isEmpty()) {
        const QString v = c.comboValues.value(property.toInt());
        // The item's value goes through the text branch with a default conversion, so the call
        // does not come back here. A position outside the list, such as -1 for no selection, gives
        // an empty text.
        return fromProperty(f, v, {});
    }
    if (type == QMetaType::Int || type == QMetaType::Double) {
        // A double passes through text with four decimals, so 0.1 + 0.2 becomes 0.3000 before it
        // is rounded to the field's places.
        const Decimal d = type == QMetaType::Int ? Decimal(property.toInt())
                                                 : Decimal::fromString(QString::number(property.toDouble(), 'f', 4));
        switch (f.type) {
        case db::FieldType::Numeric: return QVariant::fromValue(d.round(f.decimals));
        case db::FieldType::Integer: return int(d.integerPart());
        case db::FieldType::Logical: return !d.isZero();
        case db::FieldType::Char: return text::big5Left(QString::number(property.toInt()), f.width);
        default: return QString::number(property.toInt());
        }
    }
    const QString t = property.toString();
    switch (f.type) {
    // Grouping commas are removed before parsing: "1,234.5" is read as 1234.5, then rounded to the
    // field's places.
    case db::FieldType::Numeric: return QVariant::fromValue(Decimal::fromString(QString(t).remove(QLatin1Char(','))).round(f.decimals));
    case db::FieldType::Integer: return t.trimmed().toInt();
    case db::FieldType::Logical: return t.trimmed() == c.checkedText.trimmed();
    case db::FieldType::Date: {
        bool ok = false;
        const QDate d = text::parseDate(t.trimmed(), app().dateFormatCode, &ok);
        // Text that does not parse as a date becomes the invalid QDate; the previous date is not
        // kept.
        return ok ? d : QDate();
    }
    case db::FieldType::Char: return text::big5Left(t, f.width);
    default: return t;
    }
}

// The widget is the parent and so deletes the binding. m_input and m_view are QPointers, which
// turn null when their object is destroyed, so the methods test them before use.
ValueBinding::ValueBinding(QWidget *input, db::BufferedView *view, const QString &field,
                           const ValueConversion &conversion)
    : QObject(input), m_input(input), m_view(view), m_field(field), m_conversion(conversion)
{
    const QMetaProperty p = userProperty();
    // The notify signal is known only at run time, so both ends are connected as meta methods, and
    // propertyChanged() must remain a slot with this exact signature. A property without such a
    // signal reaches the row only through a direct commit().
    if (p.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("propertyChanged()");
        connect(input, p.notifySignal(), this, metaObject()->method(slot));
    }
    followViewField(this, view, field, [this] { refresh(); });
    refresh();
}

QMetaProperty ValueBinding::userProperty() const
{
    if (!m_input)
        return {};
    const QMetaObject *mo = m_input->metaObject();
    // A combo whose items stand for stored values is bound by its position, unless the clerk may
    // also type a value (typedCombo(): bound by its text).
    if (!m_conversion.comboValues.isEmpty() && qobject_cast<QComboBox *>(m_input.data()) && !typedCombo())
        return mo->property(mo->indexOfProperty("currentIndex"));
    return mo->userProperty();
}

const db::FieldDef *ValueBinding::fieldDef() const
{
    if (!m_view)
        return nullptr;
    // The column is looked up by name on each call, so no pointer into the view's columns is kept
    // between calls.
    const int c = m_view->columnIndex(m_field);
    return c < 0 ? nullptr : &m_view->column(c);
}

QComboBox *ValueBinding::typedCombo() const
{
    auto *box = qobject_cast<QComboBox *>(m_input.data());
    return box && box->isEditable() && !m_conversion.comboValues.isEmpty() ? box : nullptr;
}

void ValueBinding::refresh()
{
    const db::FieldDef *f = fieldDef();
    const QMetaProperty p = userProperty();
    if (!f || !m_input || !p.isValid())
        return;
    // The flag is raised only past the early return and lowered after the write. A return between
    // the two would leave it on and stop propertyChanged() from committing.
    m_showing = true;
    if (QComboBox *box = typedCombo()) {
        // A stored value of the list shows its item; any other value shows as it is stored.
        const int i = integerOf(*f, m_view->value(m_field), m_conversion);
        box->setCurrentText(i >= 0 ? box->itemText(i) : textOf(*f, m_view->value(m_field)));
    } else {
        // A widget already holding the value is left alone (writing it again changes nothing
        // but tells the widget's listeners once more).
        const QVariant shown = toProperty(*f, m_view->value(m_field), p.metaType(), m_conversion);
        if (p.read(m_input) != shown)
            p.write(m_input, shown);
    }
    m_showing = false;
}

void ValueBinding::commit()
{
    const db::FieldDef *f = fieldDef();
    const QMetaProperty p = userProperty();
    // fieldDef() is null once the view is gone, so it must be tested before m_view is used. At eof
    // there is no current row to write to.
    if (!f || !m_input || !p.isValid() || m_view->eof())
        return;
    if (!modeTakesInput(inputMode(m_input))) {
        // Outside adding and editing no input writes: the widget shows the buffer again.
        refresh();
        return;
    }
    QVariant v;
    if (QComboBox *box = typedCombo()) {
        // An item's text stores the item's value; typed text is stored as typed.
        const int i = box->findText(box->currentText(), Qt::MatchExactly);
        // The default conversion is passed because the item's stored value has already been looked
        // up here. The typed text takes the same path and is cut, rounded or parsed to fit the
        // field.
        v = fromProperty(*f, i >= 0 ? m_conversion.comboValues.value(i) : box->currentText(), {});
    } else {
        v = fromProperty(*f, p.read(m_input), m_conversion);
    }
    if (!sameValue(*f, v, m_view->value(m_field)))
        m_view->setValue(m_field, v);
}

void ValueBinding::propertyChanged()
{
    if (!m_showing)
        commit();
}

bool bindInput(QWidget *input, db::BufferedView *view, const QString &field,
               const ValueConversion &conversion, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!input)
        return fail(QStringLiteral("no input for field %1").arg(field));
    if (!view)
        return fail(QStringLiteral("no view for field %1").arg(field));
    if (view->columnIndex(field) < 0)
        return fail(QStringLiteral("%1 is not a column of view %2").arg(field, view->name()));
    // These classes are tested before the general case: a bgetkey, for one, is a QLineEdit with a
    // user property of its own and would otherwise get a plain ValueBinding, bypassing its
    // KeyInput.
    if (auto *w = qobject_cast<fgetkey *>(input))
        w->bind(view, field);
    else if (auto *w = qobject_cast<getkey *>(input))
        w->bind(view, field);
    else if (auto *w = qobject_cast<getimage *>(input))
        w->bind(view, field);
    else if (auto *w = qobject_cast<stextbox *>(input))
        w->bind(view, field);
    else if (auto *w = qobject_cast<bgetkey *>(input))
        w->bind(view, field);
    else if (auto *w = qobject_cast<textget *>(input))
        w->bind(view, field);
    else if (input->metaObject()->userProperty().isValid())
        new ValueBinding(input, view, field, conversion);
    else
        return fail(QStringLiteral("%1 (%2) has no value to bind to %3")
                        .arg(input->objectName(), QString::fromLatin1(input->metaObject()->className()), field));
    return true;
}

bool bindAll(QWidget *root, db::BufferedView *view, const QStringList &fields, QString *why)
{
    // A failure does not stop the loop: the remaining fields are still bound and why lists each
    // failure. After false, the inputs that did succeed stay bound.
    QStringList failures;
    for (const QString &field : fields) {
        QWidget *input = root ? root->findChild<QWidget *>(field) : nullptr;
        QString one;
        if (!input)
            failures << QStringLiteral("no input named %1").arg(field);
        else if (!bindInput(input, view, field, {}, &one))
            failures << one;
    }
    if (!failures.isEmpty()) {
        if (why)
            *why = failures.join(QStringLiteral("; "));
        return false;
    }
    return true;
}

} // namespace vm
