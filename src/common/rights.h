#pragma once
// Rights and open-form queries, without side effects: is a form open under a name (isnullobj),
// is the logged-in user refused a menu function (isgetright), and a property of the active form
// (isSenabled). The form framework registers each window it opens in the FormRegistry.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace vm {

// The windows opened by name. An entry stays after its window is released, referring to nothing.
// Names compare without regard to case.
class FormRegistry
{
public:
    static FormRegistry &instance();

    // The form opened under name (the name it was opened by, not the name it gives itself).
    void registerForm(const QString &name, QWidget *form);
    // Something that is not a form registered under a name (isnullobj answers false for it).
    void registerObject(const QString &name, QObject *object);
    // The object registered under the name, if it still exists.
    QObject *object(const QString &name) const;
    bool contains(const QString &name) const;
    // An entry made by registerForm whose form still exists.
    bool isOpenForm(const QString &name) const;

    // The form that counts as active: the one set last, while it lives; else the application's
    // active window when it is a registered form.
    void setActiveForm(QWidget *form);
    QWidget *activeForm() const;

    void clear();

private:
    struct Entry { QPointer<QObject> object; bool isForm = false; };
    QHash<QString, Entry> m_entries;
    QPointer<QWidget> m_active;
};

// True when a form is open under the name before the first "." of member ("ckind.form1.name").
bool isnullobj(const QString &member);

// True (refused) only when login_required is "1" and the rights cell of the pad and bar holds a
// string whose first character is "0".
bool isgetright(int pad, int bar);
// The same test for the right at 1-based `position` of the cell's string (2 add, 3 query, 4 edit,
// 5 delete, 6 print, 7 adjust), for an action a window takes outside the governed buttons.
bool isRightRefused(int pad, int bar, int position);

// The property at path on the active form: "prop" of the form itself, or "container.control.prop"
// with container an object on the form and control an object inside it. false when there is no
// active form, when the container or the control is missing, and for paths of any other shape.
QVariant isSenabled(const QString &path);

} // namespace vm
