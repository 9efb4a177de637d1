#pragma once
// The text inputs of the framework and what all inputs share.
//
//   FieldBinding   a text box bound to a field of a buffered view: it shows the field of the
//                  view's current row and writes what the clerk types back into the buffer
//   TextInput      the behaviour every text input adds to its box: it is open only while the
//                  form adds or edits, selects an empty value on entry, commits its value when
//                  it is left (through the leave guard), offers the edit menu on a right click,
//                  and appends a canned phrase on a double click
//   getkey         a labelled single-line input (Label1 + Text1)
//
// stextbox (stextbox.h) and textget (textget.h) are the bare single-line and the memo input.

#include "framework/formmode.h"
#include "platform/db/bufferedview.h"

#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QLabel;

namespace vm {

namespace db {
class BufferedView;
class DataSession;
}
class stdforms;

// ---- field binding -----------------------------------------------------------------------------

class FieldBinding : public QObject
{
    Q_OBJECT
public:
    // input is a QLineEdit or a QPlainTextEdit; the binding belongs to it.
    FieldBinding(QWidget *input, db::BufferedView *view, const QString &field);

    db::BufferedView *view() const { return m_view; }
    QString field() const { return m_field; }
    const db::FieldDef *fieldDef() const;

    // The field of the current row, as the box shows it.
    QString displayText() const;
    // The field's value of the current row (its C++ type).
    QVariant value() const;
    // Whether the current value is empty: 0, blanks only, the empty date.
    bool isEmpty() const;

    // Shows the field of the current row again.
    void refresh();
    // Number fields: the places the box shows (-1: the field's own).
    void setPlaces(int places) { m_places = places; refresh(); }
    int places() const { return m_places; }
    // Number fields: thousands separators in the shown value (what is typed is read without
    // them).
    void setThousands(bool on) { m_thousands = on; refresh(); }
    bool thousands() const { return m_thousands; }

    // Writes the box's text into the buffer. Text is cut to the field's width in Big5 bytes.
    // False (nothing written) when the text is no number or date of the field's type; why says
    // which ("W..." message text) when asked.
    bool commit(QString *why = nullptr);

    // The text of a value as an input shows it (numbers with the field's places, dates in the
    // site's date format).
    static QString toText(const db::FieldDef &f, const QVariant &v);
    // A value a grid computes for a cell as the grid shows it: a date in the site's date
    // format, a number with its own places; any other value as it is.
    static QVariant shown(const QVariant &v);
    // The value a text stands for; ok false when it cannot be one of the field's type.
    static QVariant fromText(const db::FieldDef &f, const QString &text, bool *ok);
    // The message for a text that is no value of the field's type ("W..." box text).
    static QString badValueText(const db::FieldDef &f);
    // The message for a text that is no date ("W日期格式不正確,請重新輸入").
    static QString badDateText();

private:
    QString inputText() const;
    void setInputText(const QString &text);

    QPointer<QWidget> m_input;
    QPointer<db::BufferedView> m_view;
    QString m_field;
    bool m_writing = false;
    int m_places = -1;
    bool m_thousands = false;
};

// Guards a plain date box: an empty text or a date in the site's date format may be left (then
// `taken`, when given, gets the date, null for an empty box); any other text tells badDateText()
// and keeps the focus.
void guardDateBox(QLineEdit *box, const std::function<void(const QDate &)> &taken = {});

// Calls refresh whenever the field of the view's current row may show another value: the
// pointer moved, the rows were read again, inserted or removed, or a cell of that field changed.
// The connections belong to receiver.
void followViewField(QObject *receiver, db::BufferedView *view, const QString &field,
                     const std::function<void()> &refresh);

// The form the widget stands on (its pcondflag, pcmdmenu ...), or null outside a form.
stdforms *inputForm(const QWidget *w);
// The form's mode; a widget outside a form counts as editing.
FormMode inputMode(const QWidget *w);
// The data session of the widget's form: the one set on the form with setFormSession(), else the
// first DataSession the form owns; null when none.
db::DataSession *formSession(const QWidget *w);
void setFormSession(QWidget *form, db::DataSession *session);

// The platform's keyboard-layout switch (Chinese input method on entry, US English on leaving).
// On Linux the input method belongs to the desktop session (ibus, fcitx) and a program cannot
// switch it, so this does nothing there; the inputs still call it where the switch belongs.
void switchKeyboardLayout(bool chinese);

// ---- the shared behaviour of text inputs -------------------------------------------------------

class TextInput : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Getkey, Stextbox, Textget };

    // Attaches to box (a QLineEdit, or the QPlainTextEdit of textget); owned by box.
    TextInput(QWidget *box, Kind kind);

    // Properties (set per input by the forms).
    bool penablephrase = false;
    bool penablecalendar = false;
    QString pshowform = QStringLiteral("seekphra");
    double pshowrow = 5;
    double pshowcol = 20;
    QString pcalenform = QStringLiteral("vmcalendar");
    QString plookform = QStringLiteral("lookphrase");
    bool psqlquery = false;    // the grouped list from the remote database
    QString pphrasetable;      // its remote phrase table (empty = pub_phrase)
    bool pimemode7 = false;
    bool penablephoto = false;
    QString pphotoform = QStringLiteral("showphoto");
    int pphotostype = 1;
    bool penableexcel = false;
    // A date box: the date shown on entry is selected whole, so what the clerk types replaces it
    // (entered by a click too, once the button is let go).
    bool pdatebox = false;
    // The form's own check when the input is left with a value it took (the form's Valid): false
    // keeps the focus (the check has told the clerk why). Unset: none.
    std::function<bool()> pvalid;

    void bind(db::BufferedView *view, const QString &field);
    FieldBinding *binding() const { return m_binding; }

    // Whether the input may be entered now (adding or editing).
    bool entryAllowed() const;
    // Runs the double click (phrase, calendar, photo or workbook).
    void doubleClick();
    // Opens the phrase picker and appends the chosen phrase. False when cancelled.
    bool pickPhrase();

    // The box's text and setting it as if typed (the bound field follows).
    QString text() const;
    void setText(const QString &text);

    // The open-file dialog of the photo branch (tests replace it).
    static std::function<QString(QWidget *parent, const QString &filter)> &fileAsker();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool leaveCheck();

    QWidget *m_box;
    Kind m_kind;
    FieldBinding *m_binding = nullptr;
    bool m_selectOnRelease = false;
};

// ---- getkey ------------------------------------------------------------------------------------

class getkey : public QFrame
{
    Q_OBJECT
public:
    explicit getkey(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label; }
    QLineEdit *Text1() const { return m_text; }
    TextInput *input() const { return m_input; }

    void setCaption(const QString &caption);
    void bind(db::BufferedView *view, const QString &field) { m_input->bind(view, field); }

    // Filters the remote grouped phrase list by its reference column; "NOT_USE" = no filter.
    QString prefdata = QStringLiteral("NOT_USE");

private:
    QLabel *m_label;
    QLineEdit *m_text;
    TextInput *m_input;
};

} // namespace vm
