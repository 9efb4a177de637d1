#pragma once
// One binding for every input kind.
//
// A text input (getkey, stextbox, textget, fgetkey, bgetkey) binds through its own FieldBinding,
// which types, cuts and checks text. Every other input (check box, combo, spinner, option group,
// slider, any widget with a user property) binds through ValueBinding: it reads and writes the
// widget's user property (as QDataWidgetMapper does), converts between the property and the
// field's type, and follows the view's current row (row moves, requery, changed cells).
//
// bindInput() picks the right one for a widget; bindAll() binds the inputs of a window by their
// object names. A field that is not a column of the view is an error at bind time: the call
// fails, names the field and the view, and warns, so a misnamed field never goes unnoticed.

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

class QComboBox;

namespace vm {

namespace db {
class BufferedView;
struct FieldDef;
}

// How a property value and a field value convert into each other.
struct ValueConversion {
    // A check box over a text field: the texts for checked and unchecked.
    QString checkedText = QStringLiteral("1");
    QString uncheckedText = QStringLiteral("0");
    // A combo over a field whose stored values differ from the captions shown: one stored value
    // per item, in the combo's order. Empty: the combo's text is the value.
    QStringList comboValues;
};

class ValueBinding : public QObject
{
    Q_OBJECT
public:
    // The binding belongs to the widget.
    ValueBinding(QWidget *input, db::BufferedView *view, const QString &field,
                 const ValueConversion &conversion = {});

    db::BufferedView *view() const { return m_view; }
    QString field() const { return m_field; }
    QWidget *input() const { return m_input; }

    // Shows the field of the current row again.
    void refresh();
    // Writes the widget's value into the current row.
    void commit();

    // The conversions, usable without a widget.
    static QVariant toProperty(const db::FieldDef &f, const QVariant &value, QMetaType propertyType,
                               const ValueConversion &c);
    static QVariant fromProperty(const db::FieldDef &f, const QVariant &property,
                                 const ValueConversion &c);

private Q_SLOTS:
    void propertyChanged();

private:
    QMetaProperty userProperty() const;
    const db::FieldDef *fieldDef() const;
    // The input when it is a combo of stored values that also takes typed text.
    QComboBox *typedCombo() const;

    QPointer<QWidget> m_input;
    QPointer<db::BufferedView> m_view;
    QString m_field;
    ValueConversion m_conversion;
    bool m_showing = false;
};

// Binds one input to a field of the view: a text input through its own binding, any other
// through a ValueBinding. False (with why) when the field is no column of the view or the widget
// has nothing to bind.
bool bindInput(QWidget *input, db::BufferedView *view, const QString &field,
               const ValueConversion &conversion = {}, QString *why = nullptr);

// Binds, for each field, the input below root whose object name is the field's name. False when
// any field has no input or is no column of the view; each failure is named in why.
bool bindAll(QWidget *root, db::BufferedView *view, const QStringList &fields, QString *why = nullptr);

} // namespace vm
