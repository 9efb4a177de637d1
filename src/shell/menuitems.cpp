/*
 * Loads the function list shipped as a resource into the store's table menuitem and reads it back.
 * ensureMenuItems() leaves a filled table alone and otherwise hands over to renewMenuItems(),
 * which replaces the rows inside one write transaction. Three triggers keep other writers out; the
 * renewal has to drop them before it touches the rows and create them again after the last one.
 * Failures come back as text through pointers that may be null.
 */
#include "shell/menuitems.h"

#include "common/readfailure.h"
#include "platform/db/queryresult.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace vm {

namespace {

const QString kTable = QStringLiteral("menuitem");

// The order insert, update, delete matters: renewMenuItems() pairs these names by index with its
// list of events.
const QStringList &triggerNames()
{
    static const QStringList names{QStringLiteral("menuitem__ro_ins"), QStringLiteral("menuitem__ro_upd"),
                                   QStringLiteral("menuitem__ro_del")};
    return names;
}

bool run(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Whether the menu table is there: a row when it is; not ok, with the store's reason, when the
// catalogue cannot be read.
db::QueryResult tableExists(const QSqlDatabase &db)
{
    return db::runQuery(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {kTable});
}

} // namespace

const db::TableDef &menuItemTable()
{
    static const db::TableDef def = [] {
        db::TableDef t;
        t.database = QStringLiteral("ST");
        t.name = kTable;
        t.fields = {{QStringLiteral("funno"), db::FieldType::Char, 5, 0},
                    {QStringLiteral("funname"), db::FieldType::Char, 30, 0},
                    {QStringLiteral("rem"), db::FieldType::Char, 25, 0},
                    {QStringLiteral("menucol"), db::FieldType::Numeric, 2, 0},
                    {QStringLiteral("menurow"), db::FieldType::Numeric, 2, 0}};
        return t;
    }();
    return def;
}

// Gives an empty list when the resource cannot be opened. Empty lines, lines starting with "#" and
// lines with fewer than five tab-separated fields are skipped.
QList<MenuItemRow> shippedMenuItems()
{
    QList<MenuItemRow> rows;
    QFile f(QStringLiteral(":/data/menuitem.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = line.split(QLatin1Char('\t'));
        if (p.size() < 5)
            continue;
        // The fields of a line come in the order of the struct: funno, menucol, menurow, funname,
        // rem. The table's columns have another order. A number that cannot be read becomes 0.
        rows.append({p.at(0), p.at(1).toInt(), p.at(2).toInt(), p.at(3), p.at(4)});
    }
    return rows;
}

bool renewMenuItems(QSqlDatabase db, QString *error)
{
    return renewMenuItems(db, shippedMenuItems(), error);
}

bool renewMenuItems(QSqlDatabase db, const QList<MenuItemRow> &rows, QString *error)
{
    db::SchemaRegistry::instance().addProgramTable(QString(kTable));
    // Dropping the triggers, replacing the rows and creating the triggers again belong to this one
    // transaction; every return before commit() leaves it uncommitted.
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    QSqlQuery q(db);
    const db::QueryResult exists = tableExists(db);
    if (!exists.ok) {
        if (error)
            *error = exists.error;
        return false;
    }
    if (!exists.found()) {
        if (!run(q, db::createTableSql(menuItemTable()), error))
            return false;
    }
    // This has to come before the DELETE, which the delete trigger would abort. IF EXISTS covers a
    // table just created, which has no triggers yet.
    for (const QString &t : triggerNames()) {
        if (!run(q, QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(t), error))
            return false;
    }
    if (!run(q, QStringLiteral("DELETE FROM menuitem"), error))
        return false;
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO menuitem (funno, funname, rem, menucol, menurow) VALUES (?, ?, ?, ?, ?)"));
    for (const MenuItemRow &r : rows) {
        // The store holds no NULLs: an empty text is bound as one.
        const auto text = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
        // The values are bound by position, so their order must follow the column list of the
        // INSERT, not the members of the struct.
        ins.addBindValue(text(r.funno));
        ins.addBindValue(text(r.funname));
        ins.addBindValue(text(r.rem));
        ins.addBindValue(r.menucol);
        ins.addBindValue(r.menurow);
        if (!ins.exec()) {
            if (error)
                *error = ins.lastError().text();
            return false;
        }
    }
    const char *events[] = {"INSERT", "UPDATE", "DELETE"};
    // Created after the rows are in, since the insert trigger would refuse them. For i = 0 this
    // makes menuitem__ro_ins, which fires before an INSERT.
    for (int i = 0; i < 3; ++i) {
        const QString sql = QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %2 ON menuitem "
                                           "BEGIN SELECT RAISE(ABORT, 'menuitem is read-only'); END")
                                .arg(triggerNames().at(i), QLatin1String(events[i]));
        if (!run(q, sql, error))
            return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    return true;
}

bool ensureMenuItems(QSqlDatabase db, QString *error)
{
    const db::QueryResult exists = tableExists(db);
    // An unreadable catalogue is reported as an error and not taken for a missing table, so no
    // renewal is tried.
    if (!exists.ok) {
        if (error)
            *error = exists.error;
        return false;
    }
    // A table that is there but gives no row, because it is empty or the query fails, goes on to
    // the renewal below.
    if (exists.found()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT 1 FROM menuitem LIMIT 1")) && q.next())
            return true;
    }
    return renewMenuItems(db, error);
}

QList<MenuItemRow> readMenuItems(QSqlDatabase db, QString *failure)
{
    QList<MenuItemRow> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The columns are selected in the order of MenuItemRow's members, so each row can be filled
    // straight from positions 0 to 4.
    if (!q.exec(QStringLiteral("SELECT funno, menucol, menurow, funname, rem FROM menuitem ORDER BY _id"))) {
        if (failure)
            *failure = readFailureText(QStringLiteral("menuitem"), db::QueryResult::failed(q.lastError().text()));
        return rows;
    }
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                     q.value(4).toString()});
    return rows;
}

} // namespace vm
