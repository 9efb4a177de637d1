#pragma once
// What the sweeps over the registered data-entry forms share: the forms, opening one as the
// clerk sees it, a store with a row in every table, a stand-in for the windows a button opens,
// and a step run on the next modal window.

#include "app/areas.h"
#include "framework/formfactory.h"
#include "framework/phrasepicker.h"
#include "framework/shapes.h"
#include "platform/db/schema.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QDate>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace vm::test::sweep {

// The program's own windows registered, again after a test stood some in for others (the phrase
// picker is registered only when none is).
inline void registerProgramWindows()
{
    FormFactory::instance().unregisterForm(phrasePickerName());
    registerShellForms();
    registerFeatureAreas();
}

// The data-entry forms (the master and document shapes) among the registered windows.
inline QStringList entryForms()
{
    QStringList out;
    test::StoreSite site;
    for (const QString &name : FormFactory::instance().names()) {
        std::unique_ptr<stdforms> f(FormFactory::instance().create(name));
        if (qobject_cast<masterform *>(f.get()))
            out << name;
    }
    return out;
}

// A registered form opened, shown and active as the menu opens it; null when it does not stay
// open.
inline masterform *openForm(const QString &name, const QVariantList &args = {})
{
    auto *f = qobject_cast<masterform *>(FormFactory::instance().create(name));
    if (!f)
        return nullptr;
    f->open(args, name);
    if (f->isReleased())
        return nullptr;
    f->show();
    f->activateWindow();
    QApplication::setActiveWindow(f);
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("%s not exposed", qPrintable(name));
    QCoreApplication::processEvents();
    return f;
}

// One row in every table, every date field on the given day.
inline void fillEveryTable(const test::StoreSite &site, const QDate &day)
{
    for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
        QVariantHash values;
        bool text = false;
        for (const db::FieldDef &f : t->fields) {
            if (f.type == db::FieldType::Char && !text) {
                values.insert(f.name, QStringLiteral("0001").left(qMax(1, f.width)));
                text = true;
            } else if (f.type == db::FieldType::Date) {
                values.insert(f.name, day);
            }
        }
        site.add(t->name, values);
    }
}

// Answers the window a button opens with its arguments noted, and closes it at once.
class Recorded : public stdforms
{
public:
    explicit Recorded(QVariantList *args) : stdforms(QStringLiteral("recorded")), m_args(args) {}
    bool isModalWindow() const override { return false; }

protected:
    void onInit(const QVariantList &args) override
    {
        *m_args = args;
        QTimer::singleShot(0, this, [this] { release(); });
    }

private:
    QVariantList *m_args;
};

// Runs step on the next modal window once it shows and is active (a press that opens one waits
// for it).
inline void whenModal(const std::function<void(QWidget *)> &step, int tries = 100)
{
    QTimer::singleShot(50, qApp, [step, tries] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            if (!QTest::qWaitForWindowActive(m))
                qWarning("%s not active", qPrintable(m->windowTitle()));
            step(m);
        } else if (tries > 0) {
            whenModal(step, tries - 1);
        }
    });
}

// The rows of a sweep over the data-entry forms: each form's name, on an empty store and on a
// filled one.
inline void entryFormRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("filled");
    for (const QString &n : entryForms()) {
        QTest::newRow(qPrintable(n + QLatin1String(" empty"))) << n << false;
        QTest::newRow(qPrintable(n + QLatin1String(" one row"))) << n << true;
    }
}

// Every registered window but `name` stands in by one that notes its name in `opened` and its
// arguments in `args`, and closes at once.
inline void standInForEveryWindowBut(const QString &name, QStringList &opened, QVariantList &args)
{
    for (const QString &n : FormFactory::instance().names())
        if (n != name)
            FormFactory::instance().registerForm(n, [n, &opened, &args] {
                opened << n;
                return static_cast<stdforms *>(new Recorded(&args));
            });
}

// While `closer` runs, a modal dialog of the toolkit (a file or colour picker) is closed at
// once, its class noted in `noted` when given.
inline void closeToolkitDialogs(QTimer &closer, QStringList *noted = nullptr)
{
    QObject::connect(&closer, &QTimer::timeout, &closer, [noted] {
        if (QWidget *m = QApplication::activeModalWidget())
            if (!qobject_cast<stdforms *>(m)) {
                if (noted)
                    *noted << QString::fromLatin1(m->metaObject()->className());
                m->close();
            }
    });
    closer.start(50);
}

} // namespace vm::test::sweep
