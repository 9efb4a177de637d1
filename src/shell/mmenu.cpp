/*
 * Builds the menu bar from a fixed list of pads and bars, decides which bars can be chosen and
 * carries out the chosen one. menuPad() describes the bars as MenuBarItem values, and mmenu()
 * turns them into menus and actions that call runItem(). Each bar's action carries its item in the
 * property vmItem. When a popup or submenu is about to show, its handler reads that property and
 * asks menuBarEnabled() again, so changes in rights, settings or open windows since the last look
 * are picked up.
 */
#include "shell/mmenu.h"

#include "common/changelog.h"
#include "common/rights.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "shell/mainwindow.h"
#include "shell/shellhooks.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace vm {

namespace {

// A module is off at "0"; any other value leaves its bars on.
bool moduleOff(const settings::Switch &module)
{
    return module.is("0");
}

// A bar with a rights cell and a window. Captions are read as UTF-8 for their Chinese text, form
// names as Latin-1. Members not set here keep their defaults until the caller changes them.
MenuBarItem W(int pad, int bar, const char *caption, const char *form)
{
    MenuBarItem i;
    i.pad = pad;
    i.bar = bar;
    i.caption = QString::fromUtf8(caption);
    i.form = QString::fromLatin1(form);
    return i;
}

// A bar inside a submenu of pad 6. The item keeps the address of the switch, not a copy, so the
// switch must outlive the items held by the actions. Page 0 means no page.
MenuBarItem M(int bar, const char *caption, const char *form, const settings::Switch &module, int page = 0)
{
    MenuBarItem i = W(6, bar, caption, form);
    i.module = &module;
    i.page = page;
    i.inSubmenu = true;
    return i;
}

// The bar that opens a submenu of pad 6. mmenu() connects no runItem() to it, so the form name
// here is not used to open a window; it does go through the open-window test of menuBarEnabled().
MenuBarItem Sub(int bar, const char *caption, const settings::Switch &module)
{
    MenuBarItem i = W(6, bar, caption, "advmark");
    i.module = &module;
    i.submenu = true;
    return i;
}

// Carries out a chosen bar. It tests no rights itself and relies on menuBarEnabled() having
// disabled the bars that may not be used.
void runItem(const MenuBarItem &item)
{
    switch (item.kind) {
    case MenuBarItem::Exit:
        if (confirmEndOfRun())
            clearEvents();
        return;
    // The question comes first, while everything is still in place: a "no" leaves the main form
    // and the run untouched. After a "yes" there is no way back, and the run ends in
    // clearEvents().
    case MenuBarItem::IndexRebuild: {
        if (!confirmEndOfRun())
            return;
        // The main form goes first; the run ends after the maintenance window, whatever was done.
        if (QMdiArea *area = FormFactory::instance().mainArea()) {
            // The main form is not held in a sub-window (its inSubWindow() is false), so it is
            // looked for among the viewport's direct children. findChildren() returns a list of
            // its own, so releasing a form does not disturb the loop.
            for (stdforms *f : area->viewport()->findChildren<stdforms *>(Qt::FindDirectChildrenOnly)) {
                if (f->formName() == QLatin1String("funor"))
                    f->release();
            }
        }
        showForm(item.form, {item.pad, item.bar});
        if (settings::logChanges.is("1"))
            insertlog(QStringLiteral("索引離開"), QString(), QStringLiteral("STFLO"), QString(),
                      QString(), QString());
        clearEvents();
        return;
    }
    case MenuBarItem::AlwaysOff:
        return;
    case MenuBarItem::Window:
        break;
    }
    // A window gets its cell, and a page when there is one: bar 15 of pad 6 passes (6, 15, 1), bar
    // 16 passes (6, 16).
    QVariantList args{item.pad, item.bar};
    if (item.page > 0)
        args << item.page;
    showForm(item.form, args);
}

} // namespace

// The position gives the pad number, pad 1 being the first. mmenu() builds as many pads as there
// are captions here, so a new pad needs both a caption and a case in menuPad().
QStringList menuPadCaptions()
{
    return {QStringLiteral("客戶管理"), QStringLiteral("訂房作業"), QStringLiteral("帳款作業"),
            QStringLiteral("基本資料"), QStringLiteral("統計分析"), QStringLiteral("選購精靈"),
            QStringLiteral("系統維護")};
}

// The bars of one pad in the order shown. Pad and bar number together name the rights cell that
// menuBarEnabled() tests, so renumbering a bar ties it to another right, while moving it within
// the list changes its place alone.
QList<MenuBarItem> menuPad(int pad)
{
    switch (pad) {
    case 1:
        return {W(1, 1, "客戶類別建立系統", "ckind"), W(1, 2, "客戶行業建立系統", "job"),
                W(1, 3, "客戶職稱建立系統", "posin"), W(1, 4, "區別資料建立系統", "ctmarea"),
                W(1, 5, "客戶資料管理系統", "ctm"),   W(1, 6, "客戶洽談記錄系統", "ctmrec"),
                W(1, 7, "客戶名冊資料報表", "pctmlist"), W(1, 8, "客戶生日名冊報表", "pbirth"),
                W(1, 9, "客戶郵寄標籤列印", "plabelc")};
    case 2:
        return {W(2, 1, "房型資料建立系統", "housetype"), W(2, 2, "客房資料建立系統", "house"),
                W(2, 3, "假日資料建立系統", "rstday"),    W(2, 4, "訂房資料管理系統", "orsalc"),
                W(2, 5, "客房住宿管理系統", "stay"),      W(2, 6, "今日客房入住明細", "todayin"),
                W(2, 7, "今日客房空房明細", "todayavai"), W(2, 8, "今日客房未到明細", "todayunin"),
                W(2, 9, "期間訂房明細報表", "pdayorsitem"), W(2, 10, "期間住宿明細報表", "pdaystay"),
                W(2, 11, "訂房保留到期明細", "pdayhold"), W(2, 12, "期間品項消費明細", "pdaygoods")};
    case 3:
        return {W(3, 1, "預收帳款管理系統", "orprepay"), W(3, 2, "住房收款管理系統", "orcashin"),
                W(3, 3, "取消退款管理系統", "revoke"),   W(3, 4, "期間收款明細報表", "pdaypay"),
                W(3, 5, "取消退款明細報表", "pcashback"), W(3, 6, "住房未收明細報表", "punpay"),
                W(3, 7, "客戶結帳明細報表", "pctmde")};
    case 4:
        return {W(4, 1, "品項類別建立系統", "kind"), W(4, 2, "品項資料管理系統", "goods"),
                W(4, 3, "幣別資料管理系統", "curtype"), W(4, 4, "員工資料建立系統", "sales")};
    case 5:
        return {W(5, 1, "客房訂房月統計表", "porsalcm"), W(5, 2, "客戶住房月統計表", "pctmm"),
                W(5, 3, "客房金額月統計表", "phousem"), W(5, 4, "品項消費月統計表", "porsitemgm"),
                W(5, 5, "客戶住宿月統計表", "pstaym")};
    case 6: {
        // This entry has no cell and no form. That works because menuBarEnabled() answers for
        // AlwaysOff before it looks at either.
        MenuBarItem off;
        off.caption = QStringLiteral("電 子 報 精 靈");
        off.kind = MenuBarItem::AlwaysOff;
        // The order carries the structure: an M bar lands in the submenu of the nearest Sub before
        // it. The page numbers do not follow the bars: bar 3 opens page 6 and bar 15 page 1. Bars
        // 6 and 9 share the form pcashd, which can tell them apart by the bar number it is given.
        return {W(6, 1, "精靈參數設定", "advmark"),
                Sub(2, "收支帳款精靈", settings::ledgerEnabled),
                M(3, "收支精靈參數設定", "advmark", settings::ledgerEnabled, 6),
                M(4, "收支帳款管理系統", "cash", settings::ledgerEnabled),
                M(5, "收據列印處理系統", "pchksign", settings::ledgerEnabled),
                M(6, "期間科目收支明細", "pcashd", settings::ledgerEnabled),
                M(7, "期間科目收支統計", "pcash", settings::ledgerEnabled),
                M(8, "期間收  支  帳列印", "pcashlist", settings::ledgerEnabled),
                M(9, "期間收支日計報表", "pcashd", settings::ledgerEnabled),
                M(10, "收   支   損   益   表", "pcashio", settings::ledgerEnabled),
                M(11, "月收入分析統計表", "pycashi", settings::ledgerEnabled),
                M(12, "月支出分系統計表", "pycasho", settings::ledgerEnabled),
                M(13, "費用科目資料建立", "costi", settings::ledgerEnabled),
                Sub(14, "來電精靈模組", settings::callerIdEnabled),
                M(15, "來電精靈設定處理", "advmark", settings::callerIdEnabled, 1),
                M(16, "留言記錄管理系統", "svevent", settings::callerIdEnabled),
                M(17, "期間留言記錄明細", "pdaymsg", settings::callerIdEnabled),
                Sub(18, "簡訊精靈模組", settings::smsEnabled),
                M(19, "簡訊精靈參數設定", "advmark", settings::smsEnabled, 2),
                M(20, "客戶整批簡訊發送", "smsgctm", settings::smsEnabled),
                Sub(21, "郵件精靈模組", settings::mailEnabled),
                M(22, "郵件精靈參數設定", "advmark", settings::mailEnabled, 3),
                M(23, "客戶整批郵件發送", "mailctm", settings::mailEnabled),
                Sub(24, "待辦精靈模組", settings::todoEnabled),
                M(25, "待辦精靈參數設定", "advmark", settings::todoEnabled, 4),
                M(26, "待辦事項建立系統", "wkmsg", settings::todoEnabled),
                M(27, "期間待辦事項明細", "pdwkmsg", settings::todoEnabled),
                Sub(28, "客戶匯入精靈", settings::importEnabled),
                M(29, "匯入精靈參數設定", "advmark", settings::importEnabled, 5),
                M(30, "客戶資料匯入處理", "ctmin", settings::importEnabled),
                Sub(31, "發票精靈模組", settings::invoiceEnabled),
                M(32, "發票精靈參數設定", "advmark", settings::invoiceEnabled, 7),
                M(33, "公司營業資料建立", "company", settings::invoiceEnabled),
                M(34, "發票字軌建立系統", "recphead", settings::invoiceEnabled),
                M(35, "發票設定管理系統", "recpseq", settings::invoiceEnabled),
                M(36, "繳費發票列印系統", "paytax", settings::invoiceEnabled),
                M(37, "預收發票列印系統", "spaytax", settings::invoiceEnabled),
                M(38, "發票作廢處理系統", "badrecp", settings::invoiceEnabled),
                M(39, "期間發票明細報表", "precp", settings::invoiceEnabled),
                off};
    }
    case 7: {
        MenuBarItem index = W(7, 1, "系統資料索引", "autondx");
        index.kind = MenuBarItem::IndexRebuild;
        // The exit bar gets no cell, so no missing right can shut it; menuBarEnabled() lets it
        // through first.
        MenuBarItem exit;
        exit.caption = QStringLiteral("結束系統作業");
        exit.kind = MenuBarItem::Exit;
        return {index,
                W(7, 2, "片語資料建立", "phrase"),
                W(7, 3, "系統密碼設定", "usermark"),
                W(7, 4, "系統參數設定", "setmark"),
                W(7, 5, "公司抬頭設定", "settitle"),
                W(7, 6, "資料備份處理", "pbackup"),
                W(7, 7, "資料還原處理", "preduce"),
                W(7, 9, "全省地址維護", "addredit"),
                W(7, 10, "軟體版本說明", "versview"),
                exit};
    }
    // A pad number without a case gives no bars, so mmenu() would show an empty popup for it.
    default:
        return {};
    }
}

// Tells whether a bar can be chosen now; the first test that fails decides. Exit and AlwaysOff are
// settled first because they have no window or cell for the later tests.
bool menuBarEnabled(const MenuBarItem &item)
{
    switch (item.kind) {
    case MenuBarItem::Exit: return true;
    case MenuBarItem::AlwaysOff: return false;
    default: break;
    }
    // Every bar of the optional-module pad waits while the module settings window is open.
    if (item.pad == 6 && isnullobj(QStringLiteral("advmark.form1.name")))
        return false;
    // The same test on the bar's own window: while that window is open, the bar is off and cannot
    // open it a second time.
    if (isnullobj(item.form + QStringLiteral(".form1.name")))
        return false;
    // A true result shuts the bar, whatever the function's name suggests.
    if (isgetright(item.pad, item.bar))
        return false;
    // Bar 1 of this pad has no module, so the settings window stays reachable when every module is
    // switched off.
    if (item.pad == 6 && item.module && moduleOff(*item.module))
        return false;
    // A submenu opens whatever its bars can do; a window must be part of the program.
    if (!item.submenu && !FormFactory::instance().has(item.form))
        return false;
    return true;
}

void mmenu(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    // Emptied first, so a second call builds the bar anew instead of adding the pads again.
    bar->clear();
    bar->setObjectName(QStringLiteral("mmenu"));
    const QStringList pads = menuPadCaptions();
    for (int pad = 1; pad <= pads.size(); ++pad) {
        QMenu *popup = bar->addMenu(pads.at(pad - 1));
        popup->setObjectName(QStringLiteral("pad%1").arg(pad));
        popup->setSeparatorsCollapsible(false);
        QList<QPair<QAction *, MenuBarItem>> actions;
        QMenu *sub = nullptr;
        QList<QPair<QAction *, MenuBarItem>> subActions;
        const QList<MenuBarItem> items = menuPad(pad);
        bool firstTop = true;
        for (const MenuBarItem &item : items) {
            // Without a submenu opened before it, an item marked inSubmenu falls through and
            // becomes a top-level bar.
            if (item.inSubmenu && sub) {
                if (!sub->isEmpty())
                    sub->addSeparator();
                QAction *a = sub->addAction(item.caption);
                a->setObjectName(QStringLiteral("bar%1_%2").arg(item.pad).arg(item.bar));
                // The item is captured by value, because the list it comes from is gone by the
                // time the bar is chosen.
                QObject::connect(a, &QAction::triggered, a, [item] { runItem(item); });
                subActions.append({a, item});
                continue;
            }
            // Separators go between bars and not before the first: the four bars of pad 4 get
            // three.
            if (!firstTop)
                popup->addSeparator();
            firstTop = false;
            if (item.submenu) {
                sub = popup->addMenu(item.caption);
                sub->setObjectName(QStringLiteral("sub%1_%2").arg(item.pad).arg(item.bar));
                // A submenu appears in its popup as its menuAction(), so the name, the item and
                // the enabled state all go on that action.
                sub->menuAction()->setObjectName(QStringLiteral("bar%1_%2").arg(item.pad).arg(item.bar));
                actions.append({sub->menuAction(), item});
                QMenu *thisSub = sub;
                QObject::connect(sub, &QMenu::aboutToShow, thisSub, [thisSub] {
                    for (QAction *a : thisSub->actions()) {
                        const QVariant v = a->property("vmItem");
                        // Separators carry no item and are passed over.
                        if (v.isValid())
                            a->setEnabled(menuBarEnabled(v.value<MenuBarItem>()));
                    }
                });
                continue;
            }
            // A plain bar ends the current submenu; a later inSubmenu item would no longer join
            // it.
            sub = nullptr;
            QAction *a = popup->addAction(item.caption);
            // The exit bar has no cell to be named after and gets a fixed name; the others follow
            // their numbers, such as "bar7_2".
            a->setObjectName(item.kind == MenuBarItem::Exit
                                 ? QStringLiteral("exitbar")
                                 : QStringLiteral("bar%1_%2").arg(item.pad).arg(item.bar));
            QObject::connect(a, &QAction::triggered, a, [item] { runItem(item); });
            actions.append({a, item});
        }
        // The items must be on the actions before a popup opens, since the aboutToShow handlers
        // skip any action without one.
        for (auto &p : actions)
            p.first->setProperty("vmItem", QVariant::fromValue(p.second));
        for (auto &p : subActions)
            p.first->setProperty("vmItem", QVariant::fromValue(p.second));
        QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] {
            for (QAction *a : popup->actions()) {
                const QVariant v = a->property("vmItem");
                if (v.isValid())
                    a->setEnabled(menuBarEnabled(v.value<MenuBarItem>()));
            }
        });
        // The state is right before the first popup opens, too.
        for (auto &p : actions)
            p.first->setEnabled(menuBarEnabled(p.second));
        for (auto &p : subActions)
            p.first->setEnabled(menuBarEnabled(p.second));
    }
}

} // namespace vm
