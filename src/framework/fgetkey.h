#pragma once
// The coded key inputs: a code that names a row of another table (a customer, a staff member, a
// room, a booking number), checked when the clerk leaves the box.
//
//   fgetkey   a labelled input (Label1 + Text1); the form's document key input fgetkey1 is one
//   bgetkey   a bare box with the same behaviour (bgetkey.h): grid key columns, range ends
//
// The check (through the leave guard, so a refused code keeps the focus):
//   a blank value passes; in mode 7 (undoing) everything passes; right after a lookup window the
//   next check is skipped; the primary key of a document being added (pmainkey, while adding) must not
//   exist yet ("此編號已存在檔內"); any other code must exist in pshowselect ("此資料不在檔內")
//   unless pexitcond lets it pass.
// F2 or a double click opens the lookup window pshowform (by name, through the form factory)
// with the typed value and pshowrow/pshowcol; the picked code becomes the value.
// The box can be entered only while adding or editing, the document key (pmainkey) only while adding.

#include "framework/getkey.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class QLabel;

namespace vm {

// Properties of a key input (on the container for fgetkey, on the box for bgetkey).
struct KeyInputProps
{
    QString pshowform;
    QString pshowselect;
    QString pshowkey;
    QString pshoworder;
    std::function<bool()> pexitcond;   // evaluated when the code is not found; unset = false
    std::function<void()> pafterlookup;   // run when the lookup window has closed (picked or not)
    double pshowrow = 5;
    double pshowcol = 20;
    bool pmainkey = false;
    bool pquickseek = false;           // fgetkey only: seek instead of a query
    int pdispvalue = 0;                // bgetkey only: 1 smallest, 2 largest key preset
    bool psqlview = false;             // remote variant: no form of this application sets it
    QString psqlwhere;
    bool pkeepcase = false;            // typed letters stay as typed (uppercase_key_input ignored)

    // The defaults of a bare box (bgetkey): its lookup window opens further left.
    static KeyInputProps bare()
    {
        KeyInputProps p;
        p.pshowcol = 5;
        return p;
    }
};

// Where a code is looked for and how it is compared (no widgets).
class KeyLookup
{
public:
    enum class Compare {
        Padded,    // the value cut to the key's width; trailing blanks do not count
        Trimmed,   // the value with blanks trimmed off both ends must equal the key
        Prefix,    // compared only as far as the shorter of the two reaches
    };
    // Whether value exists as pshowkey of pshowselect: an alias open in the session (its rows as
    // last read; the seek forms move its pointer to the found row), else a table of the registry
    // read through the session's connection (or the current store's). Every value is bound.
    static bool exists(const QString &value, const KeyInputProps &p, Compare how, bool moveToRow,
                       db::DataSession *session, QString *error = nullptr);
};

// The behaviour of a key input's box, shared by fgetkey and bgetkey.
class KeyInput : public QObject
{
    Q_OBJECT
public:
    enum class Kind { F, B };
    KeyInput(QLineEdit *box, KeyInputProps *props, Kind kind);

    void bind(db::BufferedView *view, const QString &field);
    FieldBinding *binding() const { return m_binding; }
    // The view whose record number the check stores in pshowfind and the lookup keeps (a grid's
    // line view; bgetkey only).
    void setWorkArea(db::BufferedView *view) { m_workArea = view; }

    // The enter test: may the box take the focus now.
    bool entryAllowed() const;
    // The check (Valid); shows its message. true accepts.
    bool check();
    // The lookup (double click, F2). True when a code was picked.
    bool lookup();

    // The texts of the two refusals, in the language of the screens.
    static QString existsText();
    static QString missingText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode();
    void refuse(const QString &text);

    QLineEdit *m_box;
    KeyInputProps *m_props;
    Kind m_kind;
    FieldBinding *m_binding = nullptr;
    QPointer<db::BufferedView> m_workArea;
};

// The plain box of the form toolkit with the stop icon, titled "訊息視窗", through the messenger.
void stopBox(const QString &text);

class fgetkey : public QFrame, public KeyInputProps
{
    Q_OBJECT
public:
    explicit fgetkey(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label; }
    QLineEdit *Text1() const { return m_text; }
    KeyInput *input() const { return m_input; }

    void setCaption(const QString &caption);
    void bind(db::BufferedView *view, const QString &field) { m_input->bind(view, field); }
    QString value() const { return m_text->text(); }

private:
    QLabel *m_label;
    QLineEdit *m_text;
    KeyInput *m_input;
};

} // namespace vm
