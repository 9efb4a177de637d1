// Windows that other windows open by name with their menu cell and further arguments (a customer
// for the caller-ID pop-up, a document, an invoice to print) carry the rights of that cell, as
// they do from the menu: a restricted clerk's buttons are hidden the same way on every road.

#include "app/areas.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QPointer>
#include <QtTest>

using namespace vm;

namespace {

// The buttons the rights govern, by their position in the rights string.
const QList<QPair<QString, int>> kGoverned = {
    {QStringLiteral("newbtn"), 2},    {QStringLiteral("seabtn"), 3},    {QStringLiteral("editbtn"), 4},
    {QStringLiteral("delbtn"), 5},    {QStringLiteral("prnbtn"), 6},    {QStringLiteral("showbtn"), 7},
    {QStringLiteral("prtbtn"), 2},    {QStringLiteral("prvbtn"), 3},    {QStringLiteral("trsbtn"), 4},
    {QStringLiteral("prtsetbtn"), 5}, {QStringLiteral("exportbtn"), 6}, {QStringLiteral("prgsetbtn"), 7},
};

} // namespace

class TstOpenedRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerShellForms();
        registerFeatureAreas();
    }

    // Every opening of a window by another window with a menu cell in front of further
    // arguments, as the openers pass them (the caller-ID poll and the unlisted-caller window,
    // the front desk and today's lists, the booking's payment buttons, the stay's settlement,
    // the deposit and settlement forms' invoice printing).
    void openedWindowTakesTheCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("rights");
        const QString doc = QStringLiteral("0000000001");
        const struct { const char *name; QVariantList args; } openings[] = {
            {"ctm", {1, 5, doc}},
            {"orsalc", {2, 4, 1, doc}},
            {"orsalc", {2, 4, 2, QStringLiteral("101"), QDate(2026, 1, 5)}},
            {"stay", {2, 5, 1, doc}},
            {"orcashin", {3, 2, 2, doc}},
            {"orcashin", {3, 2, 1, doc}},
            {"revoke", {3, 3, doc}},
            {"orprepay", {3, 1, doc}},
            {"paytax", {6, 36, doc}},
            {"spaytax", {6, 37, doc}},
        };
        for (const auto &o : openings) {
            const QString tag = QString::fromLatin1(o.name) + QLatin1Char('/') + QString::number(o.args.size());
            QTest::newRow(qPrintable(tag + QStringLiteral(" open only"))) << QString::fromLatin1(o.name) << o.args
                                                                        << QStringLiteral("1000000000");
            QTest::newRow(qPrintable(tag + QStringLiteral(" mixed"))) << QString::fromLatin1(o.name) << o.args
                                                                    << QStringLiteral("1010100100");
        }
    }
    void openedWindowTakesTheCell()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        QFETCH(QString, rights);
        test::StoreSite site;
        QVERIFY(site.isValid());
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        app()._xUr.clear();
        app()._xUr.setCell(args.at(0).toInt(), args.at(1).toInt(), rights);

        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open(args, name);
        QVERIFY(!form->isReleased());
        form->show();
        QCoreApplication::processEvents();
        int seen = 0;
        for (const auto &[button, pos] : kGoverned) {
            for (QAbstractButton *b : form->findChildren<QAbstractButton *>(button, Qt::FindChildrenRecursively)) {
                ++seen;
                const bool refused = rights.at(pos - 1) == QLatin1Char('0');
                QVERIFY2(stdforms::hiddenByRights(b) == refused, qPrintable(button));
                if (refused)
                    QVERIFY2(!b->isVisible() && !b->isEnabled(), qPrintable(button));
            }
        }
        QVERIFY2(seen > 0, "the window shows no button the rights govern");
        form->release();
        QCoreApplication::processEvents();
        delete form.data();
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    }
};

QTEST_MAIN(TstOpenedRights)
#include "tst_openedrights.moc"
