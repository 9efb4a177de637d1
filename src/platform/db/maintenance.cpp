/*
 * Runs upkeep on the SQLite store with statements built from fixed words and quoted table names.
 * runMaintOp() drops the tables the store lacks and hands the rest to one small helper per
 * operation; maintainTables() packs first, then works down its list table by table with the same
 * helpers. Outcomes travel as a MaintResult, and the first that is not ok is returned at once,
 * leaving later tables untouched.
 */
#include "platform/db/maintenance.h"

#include "platform/db/store.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace vm::db {

namespace {

// Lower-cased, so callers must lower-case a name before looking it up. tables() without an
// argument leaves views out, so a view's name counts as absent.
QSet<QString> presentTables(const QSqlDatabase &db)
{
    QSet<QString> out;
    for (const QString &t : db.tables())
        out.insert(t.toLower());
    return out;
}

MaintResult failed(const QString &what, const QSqlQuery &q)
{
    MaintResult r;
    r.ok = false;
    r.error = QStringLiteral("%1: %2").arg(what, q.lastError().text());
    return r;
}

MaintResult pack(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("VACUUM")))
        return failed(QStringLiteral("VACUUM"), q);
    return {};
}

MaintResult reindex(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("REINDEX %1").arg(quoteName(table.toLower()))))
        return failed(table, q);
    return {};
}

// r comes in with the findings of the tables checked before and goes back with this table's added.
// SQLite answers a sound table with the single row "ok", which is left out. A finding leaves ok
// true: ok turns false only when the check itself cannot run.
MaintResult check(const QSqlDatabase &db, const QString &table, MaintResult r)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(quoteName(table.toLower()))))
        return failed(table, q);
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != QLatin1String("ok"))
            r.findings << QStringLiteral("%1: %2").arg(table, line);
    }
    return r;
}

// The deletions share one write transaction, so a DELETE that fails returns before the commit, for
// the tables emptied ahead of it too.
MaintResult zap(const QSqlDatabase &db, const QStringList &tables)
{
    WriteTransaction tx(db);
    if (!tx.isActive()) {
        MaintResult r;
        r.ok = false;
        r.error = tx.error().text();
        return r;
    }
    QSqlQuery q(db);
    for (const QString &t : tables) {
        if (!q.exec(QStringLiteral("DELETE FROM %1").arg(quoteName(t.toLower()))))
            return failed(t, q);
    }
    if (!tx.commit()) {
        MaintResult r;
        r.ok = false;
        r.error = tx.error().text();
        return r;
    }
    return {};
}

} // namespace

// Only the four fixed words match: " zap " gives Zap, while "VACUUM" gives nothing.
std::optional<MaintOp> maintOpNamed(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("PACK"))
        return MaintOp::Pack;
    if (n == QLatin1String("REINDEX"))
        return MaintOp::Reindex;
    if (n == QLatin1String("CHECK"))
        return MaintOp::Check;
    if (n == QLatin1String("ZAP"))
        return MaintOp::Zap;
    return std::nullopt;
}

QString maintOpName(MaintOp op)
{
    switch (op) {
    case MaintOp::Pack: return QStringLiteral("PACK");
    case MaintOp::Reindex: return QStringLiteral("REINDEX");
    case MaintOp::Check: return QStringLiteral("CHECK");
    case MaintOp::Zap: return QStringLiteral("ZAP");
    }
    return {};
}

QStringList maintOpNames()
{
    return {QStringLiteral("PACK"), QStringLiteral("REINDEX"), QStringLiteral("CHECK"), QStringLiteral("ZAP")};
}

MaintResult runMaintOp(const QSqlDatabase &db, MaintOp op, const QStringList &tables)
{
    // The names kept hold the caller's spelling and order, which errors and findings then show.
    const QSet<QString> present = presentTables(db);
    QStringList there;
    for (const QString &t : tables)
        if (present.contains(t.toLower()))
            there << t;
    switch (op) {
    case MaintOp::Pack:
        return pack(db);
    case MaintOp::Reindex:
        for (const QString &t : there) {
            MaintResult r = reindex(db, t);
            if (!r.ok)
                return r;
        }
        return {};
    case MaintOp::Check: {
        MaintResult r;
        for (const QString &t : there) {
            r = check(db, t, r);
            if (!r.ok)
                return r;
        }
        return r;
    }
    case MaintOp::Zap:
        return zap(db, there);
    }
    return {};
}

MaintResult maintainTables(const QSqlDatabase &db, const MaintainRequest &request)
{
    MaintResult result = pack(db);
    if (!result.ok)
        return result;
    const QSet<QString> present = presentTables(db);
    const int count = int(request.tables.size());
    int done = 0;
    for (const QString &t : request.tables) {
        if (present.contains(t.toLower())) {
            if (request.zapAll && !request.keepOnZap.contains(t, Qt::CaseInsensitive)) {
                result = zap(db, {t});
                if (!result.ok)
                    return result;
            }
            if (request.eachTable)
                request.eachTable(t);
            if (request.tableOp && t == request.opTable) {
                MaintResult r = runMaintOp(db, *request.tableOp, {t});
                if (!r.ok)
                    return r;
                result.findings += r.findings;
            }
            // Comes last, so the indexes are rebuilt over the rows as the steps above leave them.
            MaintResult r = reindex(db, t);
            if (!r.ok)
                return r;
        } else if (request.eachTable) {
            // A listed table the store lacks still gets its callback and counts as done: three
            // names with one missing report 1, 2 and 3 of 3.
            request.eachTable(t);
        }
        ++done;
        if (request.progress)
            request.progress(done, count);
    }
    return result;
}

} // namespace vm::db
