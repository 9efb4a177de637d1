/*
 * Answers whether a form is open, whether the user is refused a right, and what a property of the
 * active form holds. The form questions go through one shared registry, keyed by trimmed
 * lower-case name, whose guarded pointers turn null when an object is destroyed. The rights tests
 * read the user's rights cells and do not touch the registry. Missing names, cells or properties
 * give false, so a caller cannot tell them from a real false.
 */
#include "common/rights.h"

#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"

#include <QApplication>
#include <QMetaProperty>
#include <QWidget>

namespace vm {

FormRegistry &FormRegistry::instance()
{
    static FormRegistry r;
    return r;
}

void FormRegistry::registerForm(const QString &name, QWidget *form)
{
    // Inserting replaces an earlier entry: "Form1" and " FORM1 " share one key, so the later
    // registration wins.
    m_entries.insert(name.trimmed().toLower(), Entry{form, true});
}

void FormRegistry::registerObject(const QString &name, QObject *object)
{
    m_entries.insert(name.trimmed().toLower(), Entry{object, false});
}

QObject *FormRegistry::object(const QString &name) const
{
    const auto it = m_entries.constFind(name.trimmed().toLower());
    // Null means either never registered or since destroyed; contains() still answers true for the
    // second.
    return it == m_entries.constEnd() ? nullptr : it->object.data();
}

bool FormRegistry::contains(const QString &name) const
{
    return m_entries.contains(name.trimmed().toLower());
}

void FormRegistry::setActiveForm(QWidget *form)
{
    m_active = form;
}

QWidget *FormRegistry::activeForm() const
{
    if (m_active)
        return m_active;
    // Without a QApplication there are no widgets, so the active window is not asked for.
    QWidget *w = qobject_cast<QApplication *>(QCoreApplication::instance())
                     ? QApplication::activeWindow() : nullptr;
    if (!w)
        return nullptr;
    // An active window that was not registered as a form, such as a message box, does not count.
    for (const Entry &e : m_entries)
        if (e.isForm && e.object == w)
            return w;
    return nullptr;
}

void FormRegistry::clear()
{
    // Only the references are dropped; the windows themselves are not closed or deleted.
    m_entries.clear();
    m_active.clear();
}

bool FormRegistry::isOpenForm(const QString &name) const
{
    const auto it = m_entries.constFind(name.trimmed().toLower());
    return it != m_entries.constEnd() && it->isForm && it->object;
}

bool isnullobj(const QString &member)
{
    return FormRegistry::instance().isOpenForm(member.section(QLatin1Char('.'), 0, 0));
}

namespace {

// A property by name, without regard to case (site scripts write "Enabled" as often as "enabled").
QVariant readProperty(const QObject *o, const QString &name)
{
    const QMetaObject *mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p.read(o);
    }
    // Dynamic properties are not in the meta-object, so they are searched separately, after the
    // declared ones.
    for (const QByteArray &dyn : o->dynamicPropertyNames())
        if (name.compare(QLatin1String(dyn), Qt::CaseInsensitive) == 0)
            return o->property(dyn.constData());
    return false;
}

// An object below parent by its name, without regard to case; the nearest one first.
QObject *findNamed(QObject *parent, const QString &name)
{
    // An exact-case match wins over one differing in case, wherever each lies below parent.
    if (QObject *o = parent->findChild<QObject *>(name))
        return o;
    for (QObject *o : parent->findChildren<QObject *>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

} // namespace

bool isgetright(int pad, int bar)
{
    if (!settings::loginRequired.is("1"))
        return false;
    const std::optional<QString> cell = app()._xUr.cell(pad, bar);
    // An absent or empty cell refuses nothing.
    return cell && cell->startsWith(QLatin1Char('0'));
}

bool isRightRefused(int pad, int bar, int position)
{
    if (!settings::loginRequired.is("1"))
        return false;
    const std::optional<QString> cell = app()._xUr.cell(pad, bar);
    // With cell "0110", position 4 reads index 3, "0", and is refused; position 5 is past the end
    // and is not.
    return cell && position >= 1 && position <= cell->size() && cell->at(position - 1) == QLatin1Char('0');
}

QVariant isSenabled(const QString &path)
{
    QWidget *form = FormRegistry::instance().activeForm();
    if (!form)
        return false;
    const QStringList parts = path.trimmed().split(QLatin1Char('.'));
    if (parts.size() == 1)
        return readProperty(form, parts.at(0));
    if (parts.size() != 3)
        return false;
    QObject *container = findNamed(form, parts.at(0));
    if (!container)
        return false;
    QObject *control = findNamed(container, parts.at(1));
    if (!control)
        return false;
    return readProperty(control, parts.at(2));
}

} // namespace vm
