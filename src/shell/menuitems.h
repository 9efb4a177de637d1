#pragma once
// The function list `menuitem`: one row per rights cell of the menu bar, shipped with the program
// (resources/data/menuitem.tsv) and loaded into a table of its own in the store when the store is
// built and again on every structure update. The table is read-only for everything else: triggers
// refuse any insert, update or delete that does not come through renewMenuItems().
//
// funno is the cell as text: the pad in two digits, "-", the bar in two digits ("06-14").

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace vm {

namespace db {
struct TableDef;
}

struct MenuItemRow {
    QString funno;
    int menucol = 0;
    int menurow = 0;
    QString funname;
    QString rem;
};

// The shipped list, in its order.
QList<MenuItemRow> shippedMenuItems();
// The table's definition (funno C(5), funname C(30), rem C(25), menucol N(2), menurow N(2)).
const db::TableDef &menuItemTable();
// Replaces the table's rows by the given ones (default: the shipped list) in one transaction,
// creating the table when it is missing. False with the error text when it cannot.
bool renewMenuItems(QSqlDatabase db, QString *error = nullptr);
bool renewMenuItems(QSqlDatabase db, const QList<MenuItemRow> &rows, QString *error = nullptr);
// Loads the shipped list when the table is missing or empty (a store built before the list was
// shipped); leaves a filled table alone.
bool ensureMenuItems(QSqlDatabase db, QString *error = nullptr);
// The rows as stored, in their order; none, and the warning in *failure, when the table cannot
// be read.
QList<MenuItemRow> readMenuItems(QSqlDatabase db, QString *failure = nullptr);

} // namespace vm
