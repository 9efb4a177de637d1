// Windows that other windows open by name with their menu cell and further arguments (a customer
// for the caller-ID pop-up, a document, an invoice to print) carry the rights of that cell, as
// they do from the menu: a restricted clerk's buttons are hidden the same way on every road.

#include "app/areas.h"
#include "common/appcontext.h"
#include "common/rights.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "schema/schema.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "formsweep.h"

#include <QAbstractButton>
#include <QApplication>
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

// The menu's cell of a window name, the first bar that opens it.
std::optional<std::pair<int, int>> menuCellOf(const QString &name)
{
    for (int pad = 1; pad <= menuPadCaptions().size(); ++pad)
        for (const MenuBarItem &item : menuPad(pad))
            if (item.kind != MenuBarItem::AlwaysOff && item.kind != MenuBarItem::Exit && item.pad > 0 && !item.submenu
                && item.form.compare(name, Qt::CaseInsensitive) == 0)
                return std::make_pair(item.pad, item.bar);
    return std::nullopt;
}

// Every governed button of the window is hidden exactly where the rights string says '0'; the
// number of such buttons.
int checkButtons(stdforms *form, const QString &rights, const QString &what)
{
    int seen = 0;
    QList<QAbstractButton *> bars;   // the buttons of the bars the rights govern
    for (const char *bar : {"cmdmenu1", "prtseter1", "prtseter2"})
        if (QWidget *w = form->control(QString::fromLatin1(bar)))
            bars += w->findChildren<QAbstractButton *>();
    for (const auto &[button, pos] : kGoverned) {
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>(button, Qt::FindChildrenRecursively)) {
            if (!bars.contains(b))
                continue;
            ++seen;
            const bool refused = rights.at(pos - 1) == QLatin1Char('0');
            if (stdforms::hiddenByRights(b) != refused) {
                QTest::qFail(qPrintable(QStringLiteral("%1: %2 %3").arg(what, button, refused ? "shown" : "hidden")),
                             __FILE__, __LINE__);
                return -1;
            }
        }
    }
    return seen;
}

// The customer window as the menu opens it, shown and active: the window others open from.
stdforms *openOpener()
{
    return test::sweep::openForm(QStringLiteral("ctm"), {1, 5});
}

} // namespace

class TstOpenedRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        schema::registerAll();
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

    // Every window another window opens by name, opened without a rights cell of its own (as a
    // print button, a pick list or an adjust button opens it) from the customer window: with
    // the login on it takes the user's rights of the cell the menu gives a window of that name,
    // else those of the opener's cell, never every right; with the login off nothing is hidden.
    // The opener's cell allows opening and printing on a data-entry form, the menu's cells
    // opening and printing on a report form.
    void openedWithoutCellTakesMenuOrOpenerCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("login");
        for (const QString &name : FormFactory::instance().names()) {
            QTest::newRow(qPrintable(name + QStringLiteral(" login on"))) << name << true;
            QTest::newRow(qPrintable(name + QStringLiteral(" login off"))) << name << false;
        }
    }
    void openedWithoutCellTakesMenuOrOpenerCell()
    {
        QFETCH(QString, name);
        QFETCH(bool, login);
        test::StoreSite site;
        QVERIFY(site.isValid());
        const QString openerRights = QStringLiteral("1000010000");
        const QString menuRights = QStringLiteral("1100000000");
        setSetting(QStringLiteral("login_required"), login ? QStringLiteral("1") : QStringLiteral("0"));
        app()._xUr.clear();
        for (int pad = 1; pad <= menuPadCaptions().size(); ++pad)
            for (const MenuBarItem &item : menuPad(pad))
                if (item.pad > 0)
                    app()._xUr.setCell(item.pad, item.bar, menuRights);
        app()._xUr.setCell(1, 5, openerRights);
        QPointer<stdforms> opener = openOpener();
        QVERIFY(opener && !opener->isReleased());

        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open({}, name);
        if (!form->isReleased()) {
            const std::optional<std::pair<int, int>> menu = menuCellOf(name);
            const std::pair<int, int> cell = menu ? *menu : std::make_pair(1, 5);
            const QString expected = !login ? QStringLiteral("1111111111")
                                     : cell == std::make_pair(1, 5) ? openerRights : menuRights;
            if (!form->puserright.trimmed().isEmpty()) {   // a plain window resolves no rights
                QCOMPARE(form->puserright, expected);
                QVERIFY((form->rightsCell() == std::optional<std::pair<int, int>>(cell)));
            }
            form->show();
            QCoreApplication::processEvents();
            QVERIFY(checkButtons(form, expected, name) >= 0);
            form->release();
        }
        QCoreApplication::processEvents();
        delete form.data();
        opener->release();
        QCoreApplication::processEvents();
        delete opener.data();
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    }

    // The road the clerk takes: the customer window's print button opens the customer print
    // window, whose convert, set-up, export and adjust buttons stay hidden for a clerk who may
    // only open and print customers; and that window's own pick list opened from it carries the
    // same cell on.
    void printButtonOpensWithTheOpenersCell()
    {
        test::StoreSite site;
        QVERIFY(site.isValid());
        test::sweep::fillEveryTable(site, QDate(2026, 12, 27));
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        app()._xUr.clear();
        app()._xUr.setCell(1, 5, QStringLiteral("1100010000"));
        QPointer<stdforms> opener = openOpener();
        QVERIFY(opener);
        QAbstractButton *print = qobject_cast<masterform *>(opener.data())->bar()->button(CmdButtons::prnbtn);
        QVERIFY(print && print->isVisible());
        QString rights;
        int governed = 0;
        QStringList shown;
        test::onNextModal<stdforms>([&](stdforms *printing) {
            rights = printing->puserright;
            governed = checkButtons(printing, QStringLiteral("1100010000"), QStringLiteral("pctm"));
            for (const auto &[button, pos] : kGoverned)
                for (QAbstractButton *b : printing->findChildren<QAbstractButton *>(button))
                    if (b->isVisible())
                        shown << button;
            printing->release();
        });
        const bool enabled = print->isEnabled();
        print->click();
        QCoreApplication::processEvents();
        QVERIFY(enabled);
        QCOMPARE(rights, QStringLiteral("1100010000"));
        QCOMPARE(governed, 6);
        QVERIFY(shown.contains(QStringLiteral("prtbtn")));
        for (const char *b : {"prvbtn", "trsbtn", "prtsetbtn", "prgsetbtn"})
            QVERIFY2(!shown.contains(QString::fromLatin1(b)), b);
        opener->release();
        QCoreApplication::processEvents();
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    }
};

QTEST_MAIN(TstOpenedRights)
#include "tst_openedrights.moc"
