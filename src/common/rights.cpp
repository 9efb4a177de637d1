#include "common/rights.h"

#include "common/appcontext.h"
#include "common/settings.h"

#include <QApplication>
#include <QWidget>

namespace vm {

FormRegistry &FormRegistry::instance()
{
    static FormRegistry r;
    return r;
}

void FormRegistry::registerForm(const QString &name, QWidget *form)
{
    m_entries.insert(name.trimmed().toLower(), Entry{form, true});
}

void FormRegistry::registerObject(const QString &name, QObject *object)
{
    m_entries.insert(name.trimmed().toLower(), Entry{object, false});
}

QObject *FormRegistry::object(const QString &name) const
{
    const auto it = m_entries.constFind(name.trimmed().toLower());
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
    QWidget *w = qobject_cast<QApplication *>(QCoreApplication::instance())
                     ? QApplication::activeWindow() : nullptr;
    if (!w)
        return nullptr;
    for (const Entry &e : m_entries)
        if (e.isForm && e.object == w)
            return w;
    return nullptr;
}

void FormRegistry::clear()
{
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

bool isgetright(int pad, int bar)
{
    if (getmark(40, 1) != QLatin1String("1"))
        return false;
    const std::optional<QString> cell = app()._xUr.cell(pad, bar);
    return cell && cell->startsWith(QLatin1Char('0'));
}

QVariant isSenabled(const QString &path)
{
    QWidget *form = FormRegistry::instance().activeForm();
    if (!form)
        return false;
    const QStringList parts = path.trimmed().split(QLatin1Char('.'));
    if (parts.size() == 1) {
        const QVariant v = form->property(parts.at(0).toLatin1().constData());
        return v.isValid() ? v : QVariant(false);
    }
    if (parts.size() != 3)
        return false;
    QObject *container = form->findChild<QObject *>(parts.at(0));
    if (!container)
        return false;
    QObject *control = container->findChild<QObject *>(parts.at(1));
    if (!control)
        return false;
    const QVariant v = control->property(parts.at(2).toLatin1().constData());
    return v.isValid() ? v : QVariant(false);
}

} // namespace vm
