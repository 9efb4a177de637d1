/*
 * Keeps the log of user actions in an SQLite file that is opened for one operation at a time and
 * closed again. A new entry is built from the arguments, the clock, the machine and the
 * application context, then goes either to an installed remote writer or through one prepared
 * insert that cuts the values to their widths. One column list drives the table layout, the insert
 * and the published names, so its order must agree with the order in which row values are listed.
 * The table has to be ensured at start-up before entries can be kept, because logging skips a
 * missing file instead of creating it.
 */
#include "common/changelog.h"

#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/db/filemodes.h"
#include "platform/db/store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QtDebug>

#include <utility>

namespace vm {

namespace {

// The writer lives in a function-local static, so it exists from the first use on. It starts as an
// empty std::function, which tests false until one is installed.
RemoteChangeLogWriter &remoteWriter()
{
    static RemoteChangeLogWriter w;
    return w;
}

// One short-lived connection to the log file: the log is closed again after every use, so no
// station holds it open between actions.
class LogConnection
{
public:
    // The counter gives each connection its own name (vm_changelog_1, vm_changelog_2, ...). Qt
    // replaces an existing connection when a name is added twice, so a shared name would break an
    // object still alive.
    explicit LogConnection(const QString &path)
        : m_name(QStringLiteral("vm_changelog_%1").arg(++s_counter))
    {
        // Made and kept like the store: the group's, not every account's.
        db::createSiteFile(path);
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            db::withholdFromOthers(path + QLatin1String(suffix));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // A station that finds the file locked by another waits up to 10000 ms before the
        // statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
    }
    // The inner block ends the local handle before removeDatabase, because Qt requires that no
    // handle or query of a connection remains when it is removed. For the same reason callers
    // declare their queries after the LogConnection, so that the queries are destroyed first.
    ~LogConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline int s_counter = 0;
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

struct Column { const char *name; int width; }; // width 0: unlimited text

// The order here is the order of the placeholders in insertRows and must match rowValues. A new
// column needs a change in both, as well as in the SELECT and the numbered reads of readChangeLog.
const QList<Column> &columns()
{
    static const QList<Column> c = {
        {"datadate", 0}, {"sysname", 20}, {"tradeno", 20}, {"starttime", 15}, {"cmdname", 15},
        {"hostid", 20}, {"osuser", 20}, {"dbuser", 20}, {"okmark", 15}, {"rem", 0}, {"transnote", 20},
    };
    return c;
}

// The key _id is not part of columns(), so inserts leave it out and SQLite assigns it. Reading by
// ascending _id therefore returns the rows in the order they were written.
QString createSql()
{
    QStringList cols;
    cols << QStringLiteral("\"_id\" INTEGER PRIMARY KEY");
    for (const Column &c : columns())
        cols << db::quoteName(QLatin1String(c.name)) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
    return QStringLiteral("CREATE TABLE \"sysvmlog\" (%1) STRICT").arg(cols.join(QStringLiteral(", ")));
}

// The side files go together with the database: a leftover -wal or -journal could otherwise be
// applied by SQLite to the new file of the same name.
void removeFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Cuts first and trims afterwards, so the result may be shorter than the width: "ab  " with width
// 20 goes from n = 4 to n = 2 and is stored as "ab". Only spaces at the end are dropped; leading
// ones stay.
QString cut(const QString &s, int width)
{
    const QString v = width > 0 ? text::big5Left(s, width) : s;
    // right-trimmed, as every character column is stored
    qsizetype n = v.size();
    while (n > 0 && v.at(n - 1) == QLatin1Char(' '))
        --n;
    // never NULL: an empty value is the empty text
    return n == 0 ? QString::fromLatin1("") : v.left(n);
}

QStringList rowValues(const ChangeLogRow &r)
{
    return {text::toIso(r.datadate), r.sysname, r.tradeno, r.starttime, r.cmdname, r.hostid,
            r.osuser, r.dbuser, r.okmark, r.rem, r.transnote};
}

// Prepares the statement once and runs it for each row, stopping at the first failure. It opens no
// transaction itself, so a caller with several rows must wrap the call to be able to undo the rows
// already inserted.
bool insertRows(QSqlDatabase db, const QList<ChangeLogRow> &rows, QString *error)
{
    QStringList names, marks;
    for (const Column &c : columns()) {
        names << db::quoteName(QLatin1String(c.name));
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO \"sysvmlog\" (%1) VALUES (%2)")
                       .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const ChangeLogRow &r : rows) {
        const QStringList values = rowValues(r);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), cut(values.at(i), columns().at(i).width));
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// The first variable that is not empty wins, in the order USER, LOGNAME, USERNAME. With none of
// them set the result is empty and the row is still written.
QString userName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("LOGNAME");
    if (u.isEmpty())
        u = qEnvironmentVariable("USERNAME");
    return u.trimmed();
}

} // namespace

QStringList changeLogColumns()
{
    QStringList names;
    for (const Column &c : columns())
        names << QString::fromLatin1(c.name);
    return names;
}

QString changeLogPath()
{
    return app().programPath(QString::fromLatin1(kChangeLogFileName));
}

bool changeLogExists()
{
    return QFileInfo(changeLogPath()).isFile();
}

// The old files must go before LogConnection opens the path. If the old database could not be
// deleted and still holds the table, CREATE TABLE fails and the caller gets that error.
bool Crtvmlog(QString *error)
{
    const QString path = changeLogPath();
    removeFiles(path);
    LogConnection c(path);
    if (!c.ok()) {
        if (error)
            *error = c.error();
        return false;
    }
    QSqlQuery q(c.db());
    if (!q.exec(createSql())) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// Has four outcomes: a missing file is created, a foreign or unreadable one is refused untouched,
// a current one is left alone, and an older one is read into memory, recreated and refilled.
bool ensureChangeLogTable(QString *error)
{
    if (!changeLogExists())
        return Crtvmlog(error);
    // The rows are held in memory because Crtvmlog deletes the file. The block below closes the
    // connection and its queries before that happens.
    QList<ChangeLogRow> carried;
    {
        LogConnection c(changeLogPath());
        if (!c.ok()) {
            if (error)
                *error = c.error();
            return false;
        }
        // A file that is not a change log of this program is never made anew over.
        QSqlQuery t(c.db());
        QStringList tables;
        // This query is also the test for a real database: SQLite does not read the file's content
        // on opening, so a file of another kind fails only here.
        const bool readable = t.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (readable && t.next())
            tables << t.value(0).toString();
        t.finish();
        // A database without tables passes and gets a new table below. One with a different table,
        // or with more tables than sysvmlog, is refused.
        if (!readable || (!tables.isEmpty() && tables != QStringList{QStringLiteral("sysvmlog")})) {
            if (error)
                *error = QStringLiteral("W異動記錄檔(%1)不是本系統的異動記錄檔,系統不會重建它。"
                                        "請由備份資料夾(bak)還原,或將此檔案移到別處後重新啟動")
                             .arg(QDir::toNativeSeparators(changeLogPath()));
            return false;
        }
        const QSqlRecord rec = c.db().record(QStringLiteral("sysvmlog"));
        if (!rec.isEmpty() && rec.contains(QStringLiteral("rem")))
            return true;
        if (!rec.isEmpty()) {
            // An older layout: keep what it holds.
            QSqlQuery q(c.db());
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT * FROM \"sysvmlog\""))) {
                while (q.next()) {
                    // Columns are found by name because an older layout may order them differently
                    // or lack some. A missing one gives a null text, which cut later turns into an
                    // empty one.
                    auto v = [&](const char *n) {
                        const int i = q.record().indexOf(QLatin1String(n));
                        return i < 0 ? QString() : q.value(i).toString();
                    };
                    ChangeLogRow r;
                    r.datadate = text::fromIso(v("datadate"));
                    r.sysname = v("sysname");
                    r.tradeno = v("tradeno");
                    r.starttime = v("starttime");
                    r.cmdname = v("cmdname");
                    r.hostid = v("hostid");
                    r.osuser = v("osuser");
                    r.dbuser = v("dbuser");
                    r.okmark = v("okmark");
                    r.transnote = v("transnote");
                    carried << r;
                }
            }
        }
    }
    if (!Crtvmlog(error))
        return false;
    if (carried.isEmpty())
        return true;
    LogConnection c(changeLogPath());
    if (!c.ok()) {
        if (error)
            *error = c.error();
        return false;
    }
    QSqlDatabase db = c.db();
    // One transaction makes the refill all or nothing and saves a separate commit for each row.
    db.transaction();
    if (!insertRows(db, carried, error)) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Only the comparison ignores case and outer blanks: " savebtn " gives "Save" in English, while a
// name not in the table comes back exactly as passed, blanks included.
QString translateButton(const QString &button, bool english)
{
    static const struct { const char *name, *zh, *en; } table[] = {
        {"NEWBTN", "新增", "New"},      {"SEABTN", "查詢", "Inquiry"}, {"EDITBTN", "修改", "Modify"},
        {"DELBTN", "刪除", "Delete"},   {"SAVEBTN", "存檔", "Save"},   {"ABORTBTN", "放棄", "Abort"},
        {"PRNBTN", "列印", "Print"},    {"SHOWBTN", "調整", "Adjustment"},
    };
    const QString key = button.trimmed().toUpper();
    for (const auto &t : table)
        if (key == QLatin1String(t.name))
            return english ? QString::fromLatin1(t.en) : QString::fromUtf8(t.zh);
    return button;
}

// Replaces the writer installed before; passing an empty function switches remote logging off
// again.
void setRemoteChangeLogWriter(RemoteChangeLogWriter writer)
{
    remoteWriter() = std::move(writer);
}

// Returns nothing, so the user's action goes on whatever happens to the log; a failed local write
// leaves only a warning.
void insertlog(const QString &caption, const QString &tradeno, const QString &button,
               const QString &mark, const QString &note, const QString &tableSuffix,
               const QString &dbKind, const QString &remark)
{
    if (settings::logChanges.is("0"))
        return;
    const AppContext &ctx = app();
    const QDateTime now = QDateTime::currentDateTime();
    ChangeLogRow r;
    r.datadate = now.date();
    r.sysname = caption;
    r.tradeno = tradeno;
    r.starttime = now.time().toString(QStringLiteral("HH:mm:ss"));
    r.cmdname = translateButton(button, englishUi());
    r.hostid = QSysInfo::machineHostName().trimmed();
    r.osuser = userName();
    r.dbuser = ctx._xnowuser;
    r.okmark = mark;
    r.rem = remark;
    // The date and the slash take 9 of the column's 20 places, so a local row keeps at most 11 for
    // note and run id together, and the end of the run id is lost first.
    r.transnote = ctx._xtoday.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/') + note
                  + ctx._xsysrunid;

    // The remote writer receives the values uncut, since widths are applied only in insertRows.
    // This branch returns even without a writer, so an "SQL" row never lands in the local file.
    if (dbKind.trimmed().compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
        if (remoteWriter())
            remoteWriter()(r, tableSuffix);
        return;
    }
    // Checked before connecting, because opening a missing path would make SQLite create an empty
    // file without the table.
    if (!changeLogExists())
        return;
    LogConnection c(changeLogPath());
    QString error;
    if (!c.ok() || !insertRows(c.db(), {r}, &error))
        qWarning("change log row not written: %s", qPrintable(c.ok() ? error : c.error()));
}

// An empty list can mean an empty log or a failure; only the error text tells them apart. The
// value numbers below follow the order of the SELECT list.
QList<ChangeLogRow> readChangeLog(QString *error)
{
    QList<ChangeLogRow> rows;
    if (!changeLogExists()) {
        if (error)
            *error = QStringLiteral("找不到異動記錄檔");
        return rows;
    }
    LogConnection c(changeLogPath());
    if (!c.ok()) {
        if (error)
            *error = c.error();
        return rows;
    }
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT \"datadate\", \"sysname\", \"tradeno\", \"starttime\", "
                               "\"cmdname\", \"hostid\", \"osuser\", \"dbuser\", \"okmark\", \"rem\", "
                               "\"transnote\" FROM \"sysvmlog\" ORDER BY \"_id\""))) {
        if (error)
            *error = q.lastError().text();
        return rows;
    }
    while (q.next()) {
        ChangeLogRow r;
        r.datadate = text::fromIso(q.value(0).toString());
        r.sysname = q.value(1).toString();
        r.tradeno = q.value(2).toString();
        r.starttime = q.value(3).toString();
        r.cmdname = q.value(4).toString();
        r.hostid = q.value(5).toString();
        r.osuser = q.value(6).toString();
        r.dbuser = q.value(7).toString();
        r.okmark = q.value(8).toString();
        r.rem = q.value(9).toString();
        r.transnote = q.value(10).toString();
        rows << r;
    }
    return rows;
}

// Failure gives -1, so that 0 always means an existing, empty table. The conditions run from left
// to right, so the query is not tried on a connection that failed to open.
int changeLogRowCount(QString *error)
{
    if (!changeLogExists()) {
        if (error)
            *error = QStringLiteral("找不到異動記錄檔");
        return -1;
    }
    LogConnection c(changeLogPath());
    QSqlQuery q(c.db());
    if (!c.ok() || !q.exec(QStringLiteral("SELECT COUNT(*) FROM \"sysvmlog\"")) || !q.next()) {
        if (error)
            *error = c.ok() ? q.lastError().text() : c.error();
        return -1;
    }
    return q.value(0).toInt();
}

// Deletes the rows but keeps the file and its table, so logging can go on at once without
// ensureChangeLogTable.
bool emptyChangeLog(QString *error)
{
    if (!changeLogExists()) {
        if (error)
            *error = QStringLiteral("找不到異動記錄檔");
        return false;
    }
    LogConnection c(changeLogPath());
    QSqlQuery q(c.db());
    if (!c.ok() || !q.exec(QStringLiteral("DELETE FROM \"sysvmlog\""))) {
        if (error)
            *error = c.ok() ? q.lastError().text() : c.error();
        return false;
    }
    return true;
}

} // namespace vm
