#include "shell/shellforms.h"

#include "common/appcontext.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "shell/funor.h"
#include "shell/getpass.h"
#include "shell/vmtool.h"

#include <QSqlQuery>
#include <QSet>

namespace vm {

namespace {

QString tx2(const char *zh, const char *en)
{
    return QString::fromUtf8(englishUi() ? en : zh);
}

} // namespace

void registerShellForms()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("getpass"), [] { return new getpass; });
    f.registerForm(QStringLiteral("funor"), [] { return new funor; });
    f.registerForm(QStringLiteral("vmtool"), [] { return new vmtool; });
    // The single login password's hash; positions 345-359 of string 1 hold only a password that
    // an earlier installation or the console kept in clear, until it is first used.
    registerSetting({QStringLiteral("single_password"), QStringLiteral("1"), 254, 1, QString()});
    registerSetting({QStringLiteral("login_user_id"), QStringLiteral("1"), 335, 10, QString()});
    registerSetting({QStringLiteral("login_password"), QStringLiteral("1"), 345, 15, QString()});
    registerSetting({QStringLiteral("login_password_hash"), QStringLiteral("j"), 401, 100, QString()});
    setTechnicianConsole([] { showForm(QStringLiteral("vmtool")); });
}

bool updateStoreStructure()
{
    db::Store *store = db::Store::current();
    if (!store) {
        msgbox(QStringLiteral("W資料庫無法開啟"));
        return false;
    }
    QString error;
    if (!store->isOpen() && !store->open(&error, [](const QString &s) { msgbox(QStringLiteral("C") + s); })) {
        msgbox(error.startsWith(QLatin1Char('W')) ? error : QStringLiteral("W") + error);
        return false;
    }
    QSqlDatabase db = store->connection();
    const QStringList present = db.tables();
    QSet<QString> have;
    for (const QString &t : present)
        have.insert(t.toLower());
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        msgbox(QStringLiteral("W") + tx.error().text());
        return false;
    }
    for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
        if (have.contains(t->name.toLower()))
            continue;
        QSqlQuery q(db);
        QStringList sql{db::createTableSql(*t)};
        sql += db::createIndexSql(*t);
        for (const QString &s : sql) {
            if (!q.exec(s)) {
                msgbox(QStringLiteral("W") + db::writeErrorText(t, q.lastError()));
                return false;
            }
        }
    }
    // Index tags an existing table lacks, and tags that became unique. A unique tag over rows
    // that already share a key is not made: nothing is deleted, the clerk is told which.
    QStringList skipped;
    for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
        if (!have.contains(t->name.toLower()))
            continue;
        for (const db::IndexDef &ix : t->indexes) {
            const QString name = db::indexName(*t, ix);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"));
            q.addBindValue(name);
            if (!q.exec()) {
                msgbox(QStringLiteral("W") + db::writeErrorText(t, q.lastError()));
                return false;
            }
            const bool exists = q.next();
            const bool isUnique = exists && q.value(0).toString().startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive);
            if (exists && (isUnique || !ix.unique))
                continue;
            QStringList cols;
            for (const QString &f : ix.fields)
                cols << db::quoteName(f.toLower());
            if (ix.unique) {
                QSqlQuery dup(db);
                if (!dup.exec(QStringLiteral("SELECT 1 FROM %1 GROUP BY %2 HAVING COUNT(*) > 1 LIMIT 1")
                                  .arg(db::quoteName(t->name.toLower()), cols.join(QLatin1String(", "))))) {
                    msgbox(QStringLiteral("W") + db::writeErrorText(t, dup.lastError()));
                    return false;
                }
                if (dup.next()) {
                    skipped << QStringLiteral("%1(%2)").arg(t->name, ix.fields.join(QLatin1Char('+')));
                    continue;
                }
            }
            QStringList sql;
            if (exists)
                sql << QStringLiteral("DROP INDEX %1").arg(db::quoteName(name));
            sql << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), db::quoteName(name),
                            db::quoteName(t->name.toLower()), cols.join(QLatin1String(", ")));
            for (const QString &s : sql) {
                if (!q.exec(s)) {
                    msgbox(QStringLiteral("W") + db::writeErrorText(t, q.lastError()));
                    return false;
                }
            }
        }
    }
    if (!tx.commit()) {
        msgbox(QStringLiteral("W") + tx.error().text());
        return false;
    }
    if (!skipped.isEmpty())
        msgbox(tx2("S下列資料有重複的編號,唯一索引未建立,請更正後再執行結構更新:",
                   "SThese tables hold duplicate numbers; their unique index was not made. Correct them and update the structure again: ")
               + skipped.join(QLatin1String(", ")));
    return true;
}

} // namespace vm
