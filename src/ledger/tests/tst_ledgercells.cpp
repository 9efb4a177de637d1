// The ledger popup's cells open the ledger's windows, in both languages; their texts stay Chinese.

#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "ledger/ledger.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace vm;

// Runs every listed cell of menu pad 6 in both languages. The cell must name the expected form,
// follow the ledger_enabled switch, and open a window whose title holds Chinese text even when the
// interface is English.
class tst_ledgercells : public QObject
{
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
};

void tst_ledgercells::cells_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("english");
    // Cells 6 and 9 both open pcashd, so cells are told apart by their number, not by their form.
    const QList<QPair<int, const char *>> cells{{4, "cash"},      {5, "pchksign"}, {6, "pcashd"},  {7, "pcash"},
                                                {8, "pcashlist"}, {9, "pcashd"},   {10, "pcashio"}, {11, "pycashi"},
                                                {12, "pycasho"},  {13, "costi"}};
    for (bool english : {false, true})
        for (const auto &c : cells)
            QTest::newRow(qPrintable(QStringLiteral("6,%1 %2%3").arg(c.first).arg(c.second).arg(english ? " english" : "")))
                << c.first << QString::fromLatin1(c.second) << english;
}

void tst_ledgercells::cells()
{
    QFETCH(int, bar);
    QFETCH(QString, form);
    QFETCH(bool, english);
    test::StoreSite s;
    registerShellForms();
    registerLedger();
    // Set before the menu is read and the form created, so both see the language under test.
    setSetting("english_ui", english ? "!" : " ");
    MenuBarItem cell;
    for (const MenuBarItem &item : menuPad(6))
        if (item.bar == bar)
            cell = item;
    QCOMPARE(cell.form, form);
    setSetting("ledger_enabled", "0");
    QVERIFY(!menuBarEnabled(cell));
    setSetting("ledger_enabled", "1");
    QVERIFY(menuBarEnabled(cell));
    // The pointer is guarded because release() may already destroy the window; data() is then
    // null, and deleting null does nothing.
    QPointer<stdforms> w = FormFactory::instance().create(form);
    QVERIFY(w);
    w->open({6, bar}, form);
    // One character in this range of Chinese characters is enough.
    QVERIFY(w->windowTitle().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
    w->release();
    delete w.data();
}

QTEST_MAIN(tst_ledgercells)
#include "tst_ledgercells.moc"
