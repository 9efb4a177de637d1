/*
 * Keeps a map from form names to creator functions and turns a name plus arguments into a window.
 * open() builds the form, enters it in the open-form registry and then takes one of two paths. A
 * modal form runs in a nested event loop until it emits released, and the value it sent becomes
 * pkeyvalue. Other forms go into the main area, if one is set, and the call returns a guarded
 * pointer to them. Map lookups use the trimmed, lower-case name.
 */
#include "framework/formfactory.h"

#include "common/appcontext.h"
#include "common/init.h"
#include "common/rights.h"
#include "framework/stdforms.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vm {

QString siteScriptFolder()
{
    return app().programPath(QString::fromLatin1(kScriptFolder));
}

FormFactory &FormFactory::instance()
{
    static FormFactory f;
    return f;
}

void FormFactory::registerForm(const QString &name, FormCreator creator)
{
    m_creators[name.trimmed().toLower()] = std::move(creator);
}

void FormFactory::unregisterForm(const QString &name)
{
    m_creators.erase(name.trimmed().toLower());
}

bool FormFactory::has(const QString &name) const
{
    return m_creators.count(name.trimmed().toLower()) > 0;
}

stdforms *FormFactory::create(const QString &name) const
{
    const auto it = m_creators.find(name.trimmed().toLower());
    return it == m_creators.end() ? nullptr : it->second();
}

QStringList FormFactory::names() const
{
    QStringList out;
    for (const auto &[k, v] : m_creators)
        out << k;
    return out;
}

void FormFactory::setMainArea(QMdiArea *area)
{
    m_area = area;
}

QMdiArea *FormFactory::mainArea() const
{
    return m_area;
}

FormFactory::Opened FormFactory::open(const QString &name, const QVariantList &args)
{
    Opened result;
    const QString key = name.trimmed().toLower();
    const auto it = m_creators.find(key);
    if (it == m_creators.end())
        return result;
    stdforms *form = it->second();
    if (!form)
        return result;
    // Registered before open() runs, under the trimmed name in the caller's letter case rather
    // than the lower-case map key.
    FormRegistry::instance().registerForm(name.trimmed(), form);
    result.ok = true;

    if (form->isModalFor(args)) {
        QWidget *owner = m_area ? m_area->window() : nullptr;
        form->setParent(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        if (owner && form->windowIcon().cacheKey() == QIcon().cacheKey())
            form->setWindowIcon(owner->windowIcon());
        form->setWindowModality(Qt::ApplicationModal);
        // This answer stands when the form is destroyed without having emitted released.
        QString answer = QStringLiteral("NOSHOW");
        QEventLoop loop;
        QObject::connect(form, &stdforms::released, &loop, [&](const QString &value) {
            answer = value;
            loop.quit();
        });
        QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
        form->open(args, name.trimmed());
        // Both signals are connected before open() because a form may release itself in there.
        // quit() has no effect on a loop that is not running yet, so exec() must be skipped then
        // or it would wait for a signal already spent.
        if (!form->isReleased()) {
            form->show();
            loop.exec();
        }
        result.pkeyvalue = answer;
        return result;
    }

    if (m_area && !form->inSubWindow()) {
        form->setParent(m_area->viewport(), Qt::Widget);
    } else if (m_area) {
        QMdiSubWindow *sub = m_area->addSubWindow(
            form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowMinMaxButtonsHint);
        // Closing the sub-window deletes it together with the form inside, which turns
        // Opened::form null.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A sub-window's activation is the window's activation.
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, form, &stdforms::activate);
        sub->setWindowIcon(m_area->window()->windowIcon());
    }
    form->open(args, name.trimmed());
    // A form released during open() is reported with ok true, a null form and pkeyvalue still
    // NOSHOW.
    if (form->isReleased())
        return result;
    result.form = form;
    result.pkeyvalue.clear();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        sub->show();
    else
        form->show();
    return result;
}

QString showForm(const QString &name, const QVariantList &args)
{
    return FormFactory::instance().open(name, args).pkeyvalue;
}

} // namespace vm
