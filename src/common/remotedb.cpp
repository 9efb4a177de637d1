/*
 * Works on remote PostgreSQL databases through integer handles. getcnt opens a connection and
 * returns its handle; most other calls use the handle held in the application context, which
 * remoteConnection turns into a Qt connection. Lookups repeat failed attempts and return a typed
 * value, while statements and transaction calls report by result and message. Two shared tables
 * hold the open connections and the handles with a manual transaction; sqlsettrans must start such
 * a transaction before sqlsetcomi can commit it. The change log and the settings strings use the
 * same current connection.
 */
#include "common/remotedb.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"
#include "platform/db/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace vm {

using vm::text::Decimal;

namespace {

QHash<int, QString> g_handles;     // handle -> connection name
// A handle may stay here only while its transaction lives: reconnecting, closing or giving up the
// transaction removes it, and sqlsetcomi refuses a handle that is not here.
QSet<int> g_manual;                // handles in manual transaction mode with a transaction open
// Counts up from 1 and is not reset, so a handle is not given twice and -1 can stand for no
// connection.
int g_nextHandle = 1;

QString tr(const char *text)
{
    return QCoreApplication::translate("vm::remotedb", text);
}

// "name" or "schema.name", each part a plain name; folded to lower case and quoted. Empty when
// the text is not such a name.
QString remoteName(const QString &text)
{
    // Names are put into the SQL text and cannot be bound as values, so anything but letters,
    // digits, underscores and one dot is refused before it gets there.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return QString();
    // Each part is quoted by itself; quoting the whole text would make the dot part of one name
    // instead of the divider between schema and table.
    QStringList parts;
    for (const QString &p : t.toLower().split(QLatin1Char('.')))
        parts << db::quoteName(p);
    return parts.join(QLatin1Char('.'));
}

// Accepts "*" or a comma list of plain column names. One bad, dotted or empty entry, as in
// "name,,tel", makes the whole result empty, which the lookup treats as a refusal.
QString selectList(const QString &text)
{
    if (text.trimmed() == QLatin1String("*"))
        return QStringLiteral("*");
    QStringList out;
    for (const QString &f : text.split(QLatin1Char(','))) {
        const QString n = remoteName(f);
        if (n.isEmpty() || n.contains(QLatin1Char('.')))
            return QString();
        out << n;
    }
    return out.join(QLatin1String(", "));
}

void showStatus(const QString &text)
{
    msgbox(QLatin1Char('C') + text);
}

// Watches for Tab while a lookup repeats its attempts.
class TabWatcher : public QObject
{
public:
    // The filter covers the whole application for as long as the object lives. As a local variable
    // of the lookup it is removed on every return path.
    TabWatcher()
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~TabWatcher() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }
    // The lookup loop does not return to the event loop, so waiting events are processed here;
    // otherwise the key press would not arrive. Once Tab was pressed the answer stays true.
    bool stopped()
    {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return m_pressed;
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab) {
            m_pressed = true;
            // The key is consumed, so stopping a lookup does not also move the focus.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_pressed = false;
};

bool isNumberType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The empty value follows the column's type, so a caller gets the same kind of value whether or
// not a row was found: 0, a zero Decimal, a null date, false, or one blank for text and other
// types.
QVariant typedEmpty(const QSqlField &f)
{
    const QMetaType t = f.metaType();
    // These integer types must be tested before isNumberType, which accepts them too and would
    // turn them into a Decimal.
    if (t.id() == QMetaType::Int || t.id() == QMetaType::LongLong || t.id() == QMetaType::Short)
        return 0;
    if (isNumberType(t))
        return QVariant::fromValue(Decimal());
    if (t.id() == QMetaType::QDate || t.id() == QMetaType::QDateTime)
        return QDate();
    if (t.id() == QMetaType::Bool)
        return false;
    return QStringLiteral(" ");
}

// Converts by the column's type and not by the type of the value, because high precision makes the
// driver deliver numbers as text. A null becomes the typed empty value.
QVariant typedValue(const QSqlField &f, const QVariant &v)
{
    if (v.isNull())
        return typedEmpty(f);
    const QMetaType t = f.metaType();
    if (t.id() == QMetaType::Int || t.id() == QMetaType::Short)
        return v.toInt();
    if (t.id() == QMetaType::LongLong)
        return v.toLongLong();
    if (isNumberType(t))
        return QVariant::fromValue(Decimal::fromString(v.toString()));   // exact: numbers come as text
    // The time of day is dropped, which matches the empty date that typedEmpty gives for such a
    // column.
    if (t.id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v;
}

// Has three kinds of answer: the converted value of a found row, the typed empty value when no row
// matches, and one blank when a name or the first key is unusable or the attempts are given up.
// handle only serves to clear the manual mark on a reconnect.
QVariant remoteLookup(QSqlDatabase db, int handle, const QVariantList &keys, const QStringList &keyFields,
                      const QString &table, const QString &selectedFields, const QString &resultField,
                      LookupBounds bounds = {})
{
    const QString blank = QStringLiteral(" ");
    // Only the first key is tested. A null in a later key is bound as it is, and since "= NULL" is
    // not true for any row, the lookup finds nothing.
    if (keys.isEmpty() || keys.first().isNull())
        return blank;
    const QString t = remoteName(table);
    const QString sel = selectList(selectedFields);
    QStringList where;
    for (const QString &k : keyFields) {
        const QString n = remoteName(k);
        if (n.isEmpty() || n.contains(QLatin1Char('.')))
            return blank;
        where << n + QStringLiteral(" = ?");
    }
    if (t.isEmpty() || sel.isEmpty() || remoteName(resultField).isEmpty()) {
        qWarning("remote lookup: names not valid (%s, %s, %s)", qPrintable(table), qPrintable(selectedFields),
                 qPrintable(resultField));
        return blank;
    }
    // Without an ORDER BY the server decides which of several matching rows is returned, so the
    // keys should identify one row.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(sel, t, where.join(QLatin1String(" AND ")));
    const QString result = resultField.trimmed().toLower();
    // A limit the setting gives is kept as it stands; the caller's bounds stand in only for the
    // setting's "no limit".
    int limit = settings::sqlLookupRetries.value();
    // Example: a setting of 0 with bounds.attempts 3 stops after three failures. If both are 0 or
    // less, only success, Tab or the time bound ends the loop.
    const bool unlimited = limit <= 0;
    if (unlimited)
        limit = bounds.attempts;
    const QString status = tr2(tr("遠端存取中.........#%1"), QStringLiteral("Remote Access.........#%1"));
    QElapsedTimer clock;
    clock.start();
    TabWatcher tab;
    int failed = 0;
    for (;;) {
        // All three stops need at least one failure, so the first attempt is made in any case. The
        // time bound counts only when the setting gives no limit.
        if (limit > 0 && failed >= limit)
            break;
        if (failed > 0 && unlimited && bounds.milliseconds > 0 && clock.elapsed() >= bounds.milliseconds)
            break;
        if (failed > 0 && tab.stopped())
            break;
        if (db.isValid() && !db.isOpen()) {
            // A lost connection is opened again for the read; a manual transaction it had is
            // gone with it, so its commit must fail rather than report the writes as saved.
            g_manual.remove(handle);
            db.open();
        }
        QSqlQuery q(db);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ran = q.prepare(sql);
        // Values are bound in the order of the key fields, which is the order of the question
        // marks in the WHERE part.
        for (const QVariant &k : keys)
            q.addBindValue(k);
        ran = ran && q.exec();
        if (!ran) {
            // The number in the status text tells the cause: 3 for a statement that did not run, 2
            // for one without a result set, 1 for a result without the wanted column.
            showStatus(status.arg(3));
            ++failed;
            continue;
        }
        if (!q.isSelect()) {
            showStatus(status.arg(2));
            ++failed;
            continue;
        }
        // Taken before the first row is fetched, because the column's type is needed even when
        // there is no row.
        const QSqlRecord rec = q.record();
        const int at = rec.indexOf(result);
        // No matching row is a valid answer and is not tried again.
        if (!q.next())
            return at >= 0 ? typedEmpty(rec.field(at)) : QVariant(blank);
        if (at < 0) {
            showStatus(status.arg(1));
            ++failed;
            continue;
        }
        return typedValue(rec.field(at), q.value(at));
    }
    return blank;
}

// Attempts op until it succeeds or the attempts run out, with the status windows and the stop box.
int withRetries(const std::function<bool()> &op, const QString &statusText, const QString &stopText)
{
    // 0 or less in the setting means 20 attempts, so the loop always has an end.
    int count = settings::sqlRetryCount.value();
    if (count <= 0)
        count = 20;
    // With a count of 3, the first failure announces attempt 2 and the second announces attempt 3;
    // the third shows the stop text and returns -1. op runs at most count times.
    for (int n = 1;; ++n) {
        if (op())
            return 1;
        if (n >= count) {
            msgbox(stopText);
            return -1;
        }
        showStatus(statusText + QString::number(n + 1).rightJustified(5));
    }
}

} // namespace

// ---- connection ---------------------------------------------------------------------------------

int getcnt(const QString &server, const QString &database)
{
    // "db1:5433" is split into host "db1" and port 5433. If the text after the last colon is not a
    // number, or the colon comes first, the whole text stays the host name.
    QString host = server.trimmed();
    int port = -1;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
    const int handle = g_nextHandle++;
    const QString name = QStringLiteral("vmremote:%1").arg(handle);
    {
        // The inner block ends the life of this object before removeDatabase is called below; Qt
        // warns and leaves queries unusable when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(database.trimmed());
        db.setUserName(app()._xnowuser.trimmed());
        db.setPassword(app()._xnowpwd);
        // Limits the wait for a server that does not answer to about ten seconds.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (db.open()) {
            g_handles.insert(handle, name);
            return handle;
        }
        qWarning("remote connection failed: %s", qPrintable(db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
    return -1;
}

// An unknown handle gives an invalid connection, whose isOpen is false. A closed connection is not
// opened here, so each caller decides: lookups and the start of a transaction reconnect, a commit
// must not.
QSqlDatabase remoteConnection(int handle)
{
    const auto it = g_handles.constFind(handle);
    return it == g_handles.constEnd() ? QSqlDatabase() : QSqlDatabase::database(*it, false);
}

void closeRemoteConnection(int handle)
{
    // take gives an empty name for an unknown handle, so closing twice does nothing. Writes still
    // uncommitted are rolled back by the server when the connection closes.
    const QString name = g_handles.take(handle);
    g_manual.remove(handle);
    if (name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

int currentConnection()
{
    // Without a connection id the result is -1, which getcnt does not give to an open connection,
    // so the calls that use it find no connection.
    const std::optional<double> &id = app()._xconnectionid;
    return id ? int(*id) : -1;
}

// ---- statements -----------------------------------------------------------------------------------

bool sqlrun(const QString &statement, const QVariantList &params, QList<QSqlRecord> *rows)
{
    // Runs on the current connection and does not reconnect. Inside a manual transaction the
    // statement becomes part of it and lasts only with the next commit.
    QSqlDatabase db = remoteConnection(currentConnection());
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = db.isOpen();
    if (ok && params.isEmpty()) {
        // The server prepares only queries and row changes; a statement without values runs as is.
        ok = q.exec(statement);
    } else if (ok) {
        ok = q.prepare(statement);
        for (const QVariant &p : params)
            q.addBindValue(p);
        ok = ok && q.exec();
    }
    if (!ok) {
        msgbox(tr2(tr("W通道無法建立,請重新進入"),
                   QStringLiteral("WConnection can not be established, please re-enter the")));
        return false;
    }
    // The caller's list is cleared only after success; after a failure it still holds what it held
    // before.
    if (rows) {
        rows->clear();
        while (q.next())
            rows->append(q.record());
    }
    return true;
}

// Mode 2 starts a manual transaction and mode 1 ends it by rolling back. Any other mode fails on
// every attempt and ends with the stop text and -1.
int sqlsettrans(int connection, int mode)
{
    return withRetries(
        [&] {
            QSqlDatabase db = remoteConnection(connection);
            if (mode == 2) {
                // Asking again while a transaction is open keeps that transaction and its writes.
                if (g_manual.contains(connection))
                    return true;
                if (db.isValid() && !db.isOpen())
                    db.open();   // nothing is pending yet, so a new connection is as good
                if (!db.isOpen() || !db.transaction())
                    return false;
                g_manual.insert(connection);
                return true;
            }
            if (mode == 1) {
                // Whatever was not committed is given up.
                if (g_manual.remove(connection) && db.isOpen())
                    db.rollback();
                return db.isOpen();
            }
            return false;
        },
        tr2(tr("通道品質不良,請檢查通道<trans error>.....#"),
            QStringLiteral("Connection quality is poor, check the connection<trans error>.....#")),
        tr2(tr("W通道連結不成功(Set Trans. Error),請重存"),
            QStringLiteral("WConnection is not successful(Set Trans. Error),please re-save")));
}

int sqlsetcomi(int connection)
{
    return withRetries(
        [&] {
            // Never reconnect here: a new connection would not hold the transaction's writes.
            QSqlDatabase db = remoteConnection(connection);
            // The mark is needed as well as an open connection: a lookup may have reconnected
            // after a loss, and then there is no transaction holding the earlier writes.
            if (!db.isOpen() || !g_manual.contains(connection) || !db.commit())
                return false;
            // Manual mode goes on: the next statement belongs to a new transaction.
            if (!db.transaction())
                g_manual.remove(connection);
            return true;
        },
        tr2(tr("通道品質不良,請檢查通道<commimt error>...#"),
            QStringLiteral("Connection quality is poor, check the connection<commimt error>...#")),
        tr2(tr("W存檔通道連結不成功(Set Commit. Error),請重存"),
            QStringLiteral("WSave connection is not successful(Set Commit. Error),請重存")));
}

// ---- lookups ------------------------------------------------------------------------------------------

QVariant getsqlname(const QVariant &key, const QString &table, const QString &keyField,
                    const QString &selectedFields, const QString &resultField)
{
    return remoteLookup(remoteConnection(currentConnection()), currentConnection(), {key}, {keyField}, table,
                        selectedFields, resultField);
}

// For a connection given directly instead of by handle. The -1 matches no manual mark, so a
// reconnect here leaves the marks of the other connections alone.
QVariant getsqlnameOn(const QSqlDatabase &db, const QVariant &key, const QString &table, const QString &keyField,
                      const QString &selectedFields, const QString &resultField, LookupBounds bounds)
{
    return remoteLookup(db, -1, {key}, {keyField}, table, selectedFields, resultField, bounds);
}

// Both conditions must hold for a row to match.
QVariant get2sqlname(const QVariant &key1, const QVariant &key2, const QString &table, const QString &keyField1,
                     const QString &keyField2, const QString &selectedFields, const QString &resultField)
{
    return remoteLookup(remoteConnection(currentConnection()), currentConnection(), {key1, key2},
                        {keyField1, keyField2}, table, selectedFields, resultField);
}

QVariant get3sqlname(const QVariant &key1, const QVariant &key2, const QVariant &key3, const QString &table,
                     const QString &keyField1, const QString &keyField2, const QString &keyField3,
                     const QString &selectedFields, const QString &resultField)
{
    return remoteLookup(remoteConnection(currentConnection()), currentConnection(), {key1, key2, key3},
                        {keyField1, keyField2, keyField3}, table, selectedFields, resultField);
}

// ---- remote change log ------------------------------------------------------------------------------

QString remoteChangeLogTable(const QString &tableSuffix)
{
    // The given suffix comes first, then the one from the application context, then the plain
    // table. "A01" gives "sysvmlog_a01"; a suffix with other characters gives an empty name, which
    // remoteinsertlog treats as a failure.
    QString suffix = tableSuffix.trimmed();
    if (suffix.isEmpty())
        suffix = app()._xlog_head.trimmed();
    if (suffix.isEmpty())
        return QStringLiteral("sysvmlog");
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!re.match(suffix).hasMatch())
        return QString();
    return QStringLiteral("sysvmlog_") + suffix.toLower();
}

void remoteinsertlog(const ChangeLogRow &row, const QString &tableSuffix)
{
    const QString table = remoteChangeLogTable(tableSuffix);
    const QString sql = QStringLiteral(
        "INSERT INTO %1 (datadate, sysname, tradeno, starttime, cmdname, hostid, osuser, dbuser, okmark, transnote) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(db::quoteName(table));
    // Must stay in the order of the column list above, as the values are bound by position.
    const QVariantList values = {row.datadate.toString(QStringLiteral("yyyyMMdd")), row.sysname, row.tradeno,
                                 row.starttime, row.cmdname, row.hostid, row.osuser, row.dbuser, row.okmark,
                                 row.transnote};
    // An empty name is tested first, so the statement built with it does not run. sqlrun shows its
    // own connection message; the empty name shows the same one here, so either failure gives two
    // messages. The row goes through the current connection and shares its open transaction.
    if (table.isEmpty() || !sqlrun(sql, values)) {
        if (table.isEmpty())
            msgbox(tr2(tr("W通道無法建立,請重新進入"),
                       QStringLiteral("WConnection can not be established, please re-enter the")));
        msgbox(tr2(tr("WLOG通道無法建立"), QStringLiteral("WLog connection can not be established")));
    }
}

void installRemoteChangeLog()
{
    setRemoteChangeLogWriter(&remoteinsertlog);
}

// ---- remote settings table ----------------------------------------------------------------------------

namespace {

// The 20 settings strings and their columns: sysmark (string 1), sysmark2..9, sysmark0, sysmarka..j.
QStringList settingsColumns()
{
    // The list also decides which columns savesqlmark may write and which strings getsqlmark
    // fills.
    QStringList out{QStringLiteral("sysmark")};
    for (const char *c : {"2", "3", "4", "5", "6", "7", "8", "9", "0", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        out << QStringLiteral("sysmark") + QLatin1String(c);
    return out;
}

QString *stringOfColumn(const QString &column)
{
    // "sysmark" has 7 characters: "sysmarkb" leaves "b", and the bare "sysmark" leaves nothing and
    // means string "1". Callers use the pointer without a test, so only names from settingsColumns
    // may be passed.
    const QString which = column.mid(7);   // after "sysmark"
    return app().sysmark(which.isEmpty() ? QStringLiteral("1") : which);
}

} // namespace

// Stores one settings string for a program. Returns 1 when stored, -4 for an unknown column, -1
// when the row could not be looked up, -2 for a failed update and -3 for a failed insert.
int savesqlmark(const QString &program, const QString &name)
{
    const QString column = name.trimmed().toLower();
    // The column name becomes part of the SQL text, so it must be one of the known names.
    if (!settingsColumns().contains(column))
        return -4;
    const QString value = vm::text::big5PadRight(*stringOfColumn(column), 500);
    QSqlDatabase db = remoteConnection(currentConnection());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM sysinit WHERE prgname = ?"));
    q.addBindValue(program);
    if (!db.isOpen() || !q.exec() || !q.next())
        return -1;
    const bool exists = q.value(0).toInt() > 0;
    // Releases the finished result before the same query object is prepared again.
    q.finish();
    if (exists) {
        q.prepare(QStringLiteral("UPDATE sysinit SET %1 = ? WHERE prgname = ?").arg(db::quoteName(column)));
        q.addBindValue(value);
        q.addBindValue(program);
        return q.exec() ? 1 : -2;
    }
    q.prepare(QStringLiteral("INSERT INTO sysinit (prgname, %1) VALUES (?, ?)").arg(db::quoteName(column)));
    q.addBindValue(program);
    q.addBindValue(value);
    return q.exec() ? 1 : -3;
}

// Loads all settings strings of a program. Returns 1 when loaded, -1 when the query could not run
// and -2 when the program has no row; in both failures the strings in memory keep their values.
int getsqlmark(const QString &program)
{
    QSqlDatabase db = remoteConnection(currentConnection());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM sysinit WHERE prgname = ?"));
    q.addBindValue(program);
    if (!db.isOpen() || !q.exec())
        return -1;
    if (!q.next())
        return -2;
    const QSqlRecord rec = q.record();
    for (const QString &column : settingsColumns()) {
        // A column the table does not have gives -1 here and is then handled like a null.
        const int at = rec.indexOf(column);
        const QVariant v = at >= 0 ? q.value(at) : QVariant();
        // The length is tested first because the bare "sysmark" has no character at position 7.
        // "sysmark0" ends in a digit and does not count as lettered.
        const bool lettered = column.size() == 8 && column.at(7).isLetter();
        QString *target = stringOfColumn(column);
        // A lettered string without stored text becomes 500 zeros, so each position holds a "0";
        // the other strings become empty in that case.
        if (lettered && (v.isNull() || v.typeId() != QMetaType::QString))
            *target = QString(500, QLatin1Char('0'));
        else
            *target = v.toString();
    }
    return 1;
}

} // namespace vm
