/*
 * Asks two ODBC drivers which SQL servers they can see and gathers the names into one sorted list
 * without duplicates. GetSQLServersList runs the browse and passes each driver's answer to
 * addBrowsedServers, which adds to the same list.
 */
#include "common/sqlservers.h"

#include "common/msgbox.h"

#include <QSysInfo>
#include <QtGlobal>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace vm {

void addBrowsedServers(QStringList &list, const QString &answer, const QString &hostName)
{
    // Only the first pair of braces is read: "Server={PC1,PC2};" yields PC1 and PC2. An answer
    // without a complete pair adds nothing.
    const qsizetype open = answer.indexOf(QLatin1Char('{'));
    if (open < 0)
        return;
    const qsizetype close = answer.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return;
    const QStringList names = answer.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString name : names) {
        name = name.trimmed();
        if (name.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            name = hostName;
        // Both drivers may report the same server, so names are compared without case.
        if (name.isEmpty() || list.contains(name, Qt::CaseInsensitive))
            continue;
        // The first name found takes the place of the blank entry the list starts with.
        if (!list.isEmpty() && list.constFirst().isEmpty())
            list[0] = name;
        else
            list.append(name);
    }
}

QStringList GetSQLServersList()
{
    // When no server is found this blank entry stays, so the result is never an empty list.
    QStringList list{QString()};
    QString host = qEnvironmentVariable("COMPUTERNAME");
    if (host.isEmpty())
        host = QSysInfo::machineHostName();
    msgbox(QStringLiteral("C 尋找可用的 SQL 伺服器 ... 請稍待"));

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // The order matters: the ODBC version must be set before a connection handle can be allocated.
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))
        && SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))
        && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        for (const char *driver : {"DRIVER={SQL Native Client};", "DRIVER={SQL Server};"}) {
            SQLCHAR out[2048] = {};
            SQLSMALLINT outLen = 0;
            QByteArray in(driver);
            const SQLRETURN rc = SQLBrowseConnect(dbc, reinterpret_cast<SQLCHAR *>(in.data()),
                                                  SQL_NTS, out, SQLSMALLINT(sizeof out - 1), &outLen);
            // With only a driver named, more data is the expected outcome, and the answer lists
            // the servers to choose from. Any other result passes the driver over.
            if (rc == SQL_NEED_DATA) {
                // The reported length is that of the full answer and can exceed the buffer, so it
                // is held to 2047.
                const int len = std::clamp(int(outLen), 0, int(sizeof out - 1));
                addBrowsedServers(list, QString::fromLocal8Bit(reinterpret_cast<const char *>(out), len), host);
                SQLDisconnect(dbc);   // ends the browse so the next driver can be asked
            }
        }
    }
    // The connection goes first, since an environment cannot be freed while it still has one.
    if (dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return list;
}

} // namespace vm
