// The menu cells of the customer pad open the customer windows, in Chinese and in English: the
// windows' own captions stay Chinese, the framework's parts switch.

#include "customers/customers.h"

#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/cmdmenu2.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "shell/mmenu.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QToolButton>
#include <QtTest>

using namespace vm;

class TstCustomerMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsOpenTheirWindows_data();
    void cellsOpenTheirWindows();
};

// The six names stand in the order of the menu bars, since the bar number is the index plus one:
// "ckind" is bar 1 and "ctmrec" bar 6. Each cell is run twice, and the expected title is the same
// Chinese one in both languages.
void TstCustomerMenu::cellsOpenTheirWindows_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("english");
    const QList<QPair<QString, QString>> cells{{"ckind", "客戶類別建立系統"}, {"job", "客戶行業建立系統"},
                                               {"posin", "客戶職稱建立系統"}, {"ctmarea", "區別資料建立系統"},
                                               {"ctm", "客戶資料管理系統"}, {"ctmrec", "客戶洽談記錄系統"}};
    for (int english = 0; english < 2; ++english)
        for (int i = 0; i < cells.size(); ++i)
            QTest::addRow("(1,%d) %s%s", i + 1, qPrintable(cells.at(i).first), english ? " English" : "")
                << i + 1 << cells.at(i).first << cells.at(i).second << bool(english);
}

void TstCustomerMenu::cellsOpenTheirWindows()
{
    QFETCH(int, bar);
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(bool, english);
    test::StoreSite s;
    QVERIFY(s.ok);
    registerCustomers();
    // "!" switches the English interface on and "0" off. It is set before the window is made.
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    // If no cell matches, the item keeps its default values and the comparison of the form name
    // below fails.
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(1))
        if (m.pad == 1 && m.bar == bar)
            item = m;
    QCOMPARE(item.form, form);
    QVERIFY(menuBarEnabled(item));

    stdforms *w = FormFactory::instance().create(item.form);
    QVERIFY(w);
    w->open({item.pad, item.bar});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), title);
    QString save;
    // The windows come with one of two button bars, so the save button is looked for in both. With
    // neither, save stays empty and the last check fails.
    if (auto *b = w->findChild<cmdmenu *>())
        save = b->button(CmdButtons::savebtn)->text();
    else if (auto *l = w->findChild<cmdmenu2 *>())
        save = l->button(cmdmenu2::savebtn)->text();
    // The "&" marking the shortcut key is taken out first, since it could stand inside the word.
    QVERIFY2(save.remove('&').startsWith(english ? QStringLiteral("Save") : QStringLiteral("存檔")), qPrintable(save));
    w->release();
    delete w;
}

QTEST_MAIN(TstCustomerMenu)
#include "tst_customermenu.moc"
