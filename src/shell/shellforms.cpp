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
#include "shell/menuitems.h"
#include "shell/usermark.h"
#include "shell/vmtool.h"

#include <QSqlQuery>
#include <QSet>

namespace vm {

void registerShellForms()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("getpass"), [] { return new getpass; });
    f.registerForm(QStringLiteral("funor"), [] { return new funor; });
    f.registerForm(QStringLiteral("vmtool"), [] { return new vmtool; });
    registerUserWindows();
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
    if (!tx.commit()) {
        msgbox(QStringLiteral("W") + tx.error().text());
        return false;
    }
    // The function list is the program's: every structure update loads it anew.
    if (!renewMenuItems(db, &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    return true;
}

} // namespace vm
