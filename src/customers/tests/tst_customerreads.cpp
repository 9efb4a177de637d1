// The customer area's reads when a table cannot be read (renamed away in the site's file): the
// address tree's levels and the code lists of the customer query window say which table and
// why, instead of giving an empty tree or list.

#include "customers/addresstree.h"
#include "customers/customers.h"

#include "common/readfailure.h"
#include "common/shorthand.h"
#include "framework/formfactory.h"
#include "testsupport/drive.h"
#include "testsupport/scriptedmessenger.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QtTest>

#include <functional>

using namespace vm;
using namespace vm::customers;

using Read = std::function<QString(const QSqlDatabase &)>;
Q_DECLARE_METATYPE(Read)

namespace {

// The messages the customer query window shows while it opens, and the items of one of its lists.
QString queryWindowSays(const char *list, QStringList *items)
{
    test::ScriptedMessenger said;
    test::onNextModal([=](QWidget *w) {
        if (auto *box = w->findChild<QComboBox *>(QString::fromLatin1(list)))
            for (int i = 0; i < box->count(); ++i)
                *items << box->itemText(i);
        test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command2")));
    });
    showForm(QStringLiteral("ctmsfmt"), {QStringLiteral("caller")});
    test::closeOpenForms();
    return said.texts().join(L("|"));
}

} // namespace

class TstCustomerReads : public QObject
{
    Q_OBJECT

private slots:
    void failedReadSaysWhy_data()
    {
        QTest::addColumn<QString>("table");   // renamed away
        QTest::addColumn<Read>("read");       // the warning it gives, empty when none

        QTest::newRow("address cities") << "addr" << Read([](const QSqlDatabase &db) {
            const AddressNodes n = addressChildren(db, QString());
            return n.failure.isEmpty() && n.nodes.size() != 1 ? L("not one city") : n.failure;
        });
        // The query window's lists: on file each lists its rows after the blank.
        for (auto [table, list] : {std::pair{"posin", "posiname"}, std::pair{"job", "jobname"},
                                   std::pair{"ctmarea", "areano"}})
            QTest::addRow("query window's list, %s", table) << QString::fromLatin1(table) << Read([list](const QSqlDatabase &) {
                QStringList items;
                const QString said = queryWindowSays(list, &items);
                return said.isEmpty() && items.size() != 2 ? L("not one item: ") + items.join(L(",")) : said;
            });
    }

    void failedReadSaysWhy()
    {
        QFETCH(QString, table);
        QFETCH(Read, read);
        test::StoreSite s;
        QVERIFY(s.ok);
        registerCustomers();
        s.add(L("addr"), {{L("serno"), L("001")}, {L("name"), L("台北市")}, {L("fatherno"), QString()}});
        s.add(L("posin"), {{L("posiname"), L("經理")}});
        s.add(L("job"), {{L("jobname"), L("餐飲")}});
        s.add(L("ctmarea"), {{L("areano"), L("100")}, {L("areaname"), L("中正區")}});
        QCOMPARE(read(s.db()), QString());

        QVERIFY(s.exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
        const QString failure = read(s.db());
        const QString warning = readFailureText(table, db::QueryResult::failed(QString())).chopped(1);
        QVERIFY2(failure.startsWith(warning), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("no such table"), Qt::CaseInsensitive), qPrintable(failure));
    }
};

QTEST_MAIN(TstCustomerReads)
#include "tst_customerreads.moc"
