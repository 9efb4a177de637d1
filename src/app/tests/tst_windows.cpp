// Every window the program registers opens on an empty store and on a store with a row in every
// table, without a single warning: a field, view or table misnamed in any declaration shows here,
// and so does a window that its registration refuses.

#include "app/areas.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

using namespace vm;

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The offscreen platform's own notice is no fault of a window.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("propagateSizeHints")))
        g_warnings << text;
    if (g_previous)
        g_previous(type, context, text);
}

// One row in every table: blank fields, the first text field "0001".
void fillEveryTable(const test::StoreSite &site)
{
    for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
        QVariantHash values;
        for (const db::FieldDef &f : t->fields) {
            if (f.type == db::FieldType::Char) {
                values.insert(f.name, QStringLiteral("0001").left(qMax(1, f.width)));
                break;
            }
        }
        site.add(t->name, values);
    }
}

} // namespace

class TstWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registered in the program's order: the schema first, then the shell's windows and the
    // areas'. A window refused at registration says so, and fails here.
    void initTestCase()
    {
        g_previous = qInstallMessageHandler(recordWarnings);
        schema::registerAll();
        registerShellForms();
        registerFeatureAreas();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    void everyWindowOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");
        for (const QString &name : FormFactory::instance().names()) {
            QTest::newRow(qPrintable(name + QStringLiteral(" on an empty store"))) << name << false;
            QTest::newRow(qPrintable(name + QStringLiteral(" on a filled store"))) << name << true;
        }
    }
    void everyWindowOpens()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        test::StoreSite site;
        QVERIFY(site.isValid());
        g_warnings.clear();
        if (filled)
            fillEveryTable(site);
        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open({}, name);
        if (!form->isReleased()) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QCoreApplication::processEvents();
            form->release();
        }
        QCoreApplication::processEvents();
        delete form.data();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstWindows)
#include "tst_windows.moc"
