/*
 * Computes what a table button shows from its record, and reads and writes the table, area and
 * lock records behind it. The host's psqlquery picks the local file or the server, and the write
 * functions run in a SideTransaction there, reporting success only after the commit. Split,
 * restore and record updates first convert their values to the form that side stores.
 * takeOrderingLock falls back on testOrderingLock to learn who holds a lock, and restoreTable
 * finds a group through the mpkno links that splitTable writes.
 */
#include "touch/tablerules.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/trim.h"
#include "touch/conventions.h"
#include "touch/records.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace vm::touch {

namespace {

// Zero is a meaningful answer for the callers: no service charge, the default first warning limit,
// or no second warning.
Decimal settingDecimal(const settings::Text &entry)
{
    return Decimal::fromString(entry.text().trimmed());
}

// One write transaction on either side: BEGIN IMMEDIATE on the host's file, a transaction on the
// server's connection.
class SideTransaction
{
public:
    // Copies of a QSqlDatabase share one connection, so queries on the caller's own handle run
    // inside this transaction. A failed begin is only recorded, so active() has to be asked before
    // the first statement.
    SideTransaction(const QSqlDatabase &db, bool server) : m_db(db), m_server(server)
    {
        if (server)
            m_active = m_db.transaction();
        else {
            m_local = std::make_unique<db::WriteTransaction>(m_db);
            m_active = m_local->isActive();
        }
    }
    ~SideTransaction()
    {
        // Covers the early returns on the server side: begun but never committed means rolled
        // back. On the local side the end is left to m_local's own destructor.
        if (m_active && !m_done && m_server)
            m_db.rollback();
    }
    bool active() const { return m_active; }
    bool commit()
    {
        // Set before the outcome is known, so the destructor sends no rollback after a commit was
        // tried, even a failed one.
        m_done = true;
        return m_server ? m_db.commit() : m_local->commit();
    }
    QString error() const { return m_server ? m_db.lastError().text() : m_local->error().text(); }

private:
    // Declared before m_local, so the local transaction is destroyed while this connection handle
    // still exists.
    QSqlDatabase m_db;
    bool m_server;
    bool m_active = false, m_done = false;
    std::unique_ptr<db::WriteTransaction> m_local;
};

QString tableName(const TouchHost &host)
{
    // A quoted name is matched with its case, so it is lower-cased before the quotes go on.
    return db::quoteName(sourceName(QStringLiteral("tstable"), const_cast<TouchHost &>(host).props().psqlquery).toLower());
}

QSqlDatabase dataOf(const TouchHost &host)
{
    // The cast is needed because props() is not const; nothing is changed through it here.
    auto &h = const_cast<TouchHost &>(host);
    return h.props().psqlquery ? h.serverData() : h.localData();
}

} // namespace

// These texts are compared with the nowcond stored in the records, so they are data as well as
// wording: changing one stops existing records from matching and drops them to the vacant colour
// in showTable.
QString stateReserved() { return QStringLiteral("保留中"); }
QString stateDining() { return QStringLiteral("用餐中"); }
QString stateAwaiting() { return QStringLiteral("待結帳"); }
QString statePaid() { return QStringLiteral("已結帳"); }

QString clearFirstText()
{
    return QStringLiteral("S  請先清桌後,再行點餐!");
}

QString heldTableText(const QString &holder)
{
    return QStringLiteral("S 目前此桌") + holder.trimmed() + QStringLiteral("已在點餐中");
}

std::optional<int> minutesUsed(const QString &timeIn, const QDateTime &now)
{
    // One or two hour digits but exactly two minute digits, with blanks around them allowed:
    // "9:05" passes, "9:5" does not.
    static const QRegularExpression hhmm(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = hhmm.match(timeIn);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern still lets through times such as "25:00" or "12:75"; QTime rejects those.
    const QTime in(m.captured(1).toInt(), m.captured(2).toInt());
    if (!in.isValid())
        return std::nullopt;
    // The record holds no date, so today is tried first and yesterday taken if that lies in the
    // future. A time in equal to now stays today and gives 0 minutes.
    QDateTime begun(now.date(), in);
    if (begun > now)
        begun = begun.addDays(-1);
    return int(begun.secsTo(now) / 60);
}

// With a charge of 10 and no decimals, an amount of 100 gives 100 x (1 + 10/100) = 110. A paid
// table, or a charge of zero, returns the record's amount as it is, without rounding; showTable
// then formats it to the same number of decimals.
Decimal shownAmount(const TableRecord &record, int amountDecimals)
{
    const Decimal charge = settingDecimal(settings::tablebtnServiceCharge);
    if (sameText(record.nowcond.trimmed(), statePaid()) || charge.isZero())
        return record.tamount;
    return (record.tamount * (Decimal(1) + charge / Decimal(100))).round(amountDecimals);
}

// Works only from its arguments and the settings, so the caller applies the result to the widgets.
// The settings are read at each call, so a changed one takes effect at the next refresh.
TableShow showTable(const TableRecord &record, const HostPublics &colours, const QDateTime &now, int tableWidth,
                    int amountDecimals)
{
    TableShow s;
    s.state = record.nowcond.trimmed();
    s.timeIn = record.intime.trimmed();
    s.diners = QString::number(record.inpeople) + QStringLiteral("人");
    if (settings::tablebtnShowAmount.is("1") && !record.tamount.isZero())
        s.diners += QLatin1Char('$') + shownAmount(record, amountDecimals).toString(amountDecimals);
    s.printed = record.prncond == 1;
    // A known state decides the colour before the table's own tbcolor is looked at. That colour,
    // when above 0, replaces the host's vacant colour only for a table in none of these states.
    if (s.state == stateReserved())
        s.colour = colours._xSavecolor;
    else if (s.state == stateDining() || s.state == stateAwaiting())
        s.colour = colours._xUseColor;
    else if (s.state == statePaid())
        s.colour = colours._xPayColor;
    else
        s.colour = record.tbcolor > 0 ? record.tbcolor : colours._xEmptyColor;
    // Also keeps the division below from a limit of zero. The colour and texts are already filled
    // in; the bar and light fields stay empty, which tells the button to leave them alone.
    if (s.timeIn.isEmpty() || record.usetime <= 0)
        return s;
    const std::optional<int> minutes = minutesUsed(s.timeIn, now);
    if (!minutes)
        return s;
    // Cut, not rounded, to four places.
    const qint64 scaled = qint64(std::abs(*minutes)) * Decimal::kScale / record.usetime;
    // The raw value counts ten-thousandths. 50 minutes of a limit of 90 give 500000 / 90 = 5555, a
    // share of 0.5555; on a table 120 wide that is 66.66, so the bar is 67. At 100 minutes the
    // share is 1.1111 and the bar 133, wider than the table.
    s.share = Decimal::fromRaw(scaled);
    s.barWidth = int((*s.share * Decimal(tableWidth)).round(0).toString(0).toLongLong());
    // A first percentage of zero falls back to 0.8, while a zero second percentage switches the
    // second light off.
    Decimal first = settingDecimal(settings::tablebtnWarnPercent) / Decimal(100);
    if (first.isZero())
        first = Decimal::fromString(QStringLiteral("0.8"));
    const Decimal second = settingDecimal(settings::tablebtnWarn2Percent) / Decimal(100);
    // Strictly above the limit: with 0.8 and 90 minutes, minute 72 is exactly 0.8 and stays dark,
    // and minute 73 (0.8111) lights up.
    s.firstLight = *s.share > first;
    s.secondLight = !second.isZero() && *s.share > second;
    return s;
}

// The id is written to opuser and later compared with it, so it must stay the same between taking
// and testing a lock. By machine name, a restarted program still finds its own locks; by run id,
// they count as another's once that id differs.
QString lockHolder(const TouchHost &host)
{
    if (settings::tablebtnLockByMachine.is("!"))
        return host.machineName().trimmed();
    return app()._xsysrunid.trimmed();
}

// Only reads, so the answer may be outdated by the time the caller acts on it; takeOrderingLock is
// what settles a race.
LockResult testOrderingLock(const TouchHost &host, const QString &area, const QString &table)
{
    LockResult r;
    const ReadResult got = readRecords(host, QStringLiteral("SELECT opmark, opuser FROM {tstable} WHERE areano = ? AND tableno = ?"),
                                       {text::trimBlanksRight(area), text::trimBlanksRight(table)});
    if (!got.ok) {
        r.error = got.error;
        return r;
    }
    // A table that is not found counts as free too. takeOrderingLock depends on this to tell a
    // missing table from a held one.
    if (got.rows.isEmpty() || toWhole(got.rows.first().value(QStringLiteral("opmark"))) != 1) {
        r.state = LockResult::Free;
        return r;
    }
    // Trimmed like lockHolder's result, since a padded column would otherwise never equal it.
    r.holder = got.rows.first().value(QStringLiteral("opuser")).toString().trimmed();
    r.state = r.holder == lockHolder(host) ? LockResult::Ours : LockResult::Held;
    return r;
}

// The condition on opmark sits in the UPDATE itself, so checking and taking are one step: of two
// stations trying together, only one changes the row. A station that already holds the lock
// changes no row either, but the test afterwards finds its own id and answers Ours.
LockResult takeOrderingLock(const TouchHost &host, const QString &area, const QString &table)
{
    LockResult r;
    const bool server = const_cast<TouchHost &>(host).props().psqlquery;
    const QSqlDatabase db = dataOf(host);
    {
        SideTransaction tx(db, server);
        if (!tx.active()) {
            r.error = tx.error();
            return r;
        }
        QSqlQuery q(db);
        const bool ok = q.prepare(QStringLiteral("UPDATE %1 SET opmark = 1, opuser = ? WHERE areano = ? AND tableno = ? "
                                                 "AND opmark <> 1")
                                      .arg(tableName(host)));
        q.bindValue(0, lockHolder(host));
        q.bindValue(1, text::trimBlanksRight(area));
        q.bindValue(2, text::trimBlanksRight(table));
        if (!ok || !q.exec()) {
            r.error = q.lastError().text();
            return r;
        }
        // Read before the commit, while the count still belongs to this statement. The commit is
        // made even when no row changed, which ends the transaction before the lock is read again.
        const int taken = q.numRowsAffected();
        if (!tx.commit()) {
            r.error = tx.error();
            return r;
        }
        if (taken == 1) {
            r.state = LockResult::Ours;
            return r;
        }
    }
    // Taken meanwhile (or no such table): who holds it now.
    r = testOrderingLock(host, area, table);
    // The UPDATE changed nothing, yet the test sees no lock, so this is reported as a failure and
    // never as Free. The caller therefore gets Ours, Held or Failed.
    if (r.state == LockResult::Free) {
        r.state = LockResult::Failed;
        r.error = QStringLiteral("no table %1 in area %2").arg(table.trimmed(), area.trimmed());
    }
    return r;
}

// The statement does not look at opuser: it clears the lock whoever holds it, so the caller must
// know that the lock is its own. True means the write was committed, not that a row was found.
bool releaseOrderingLock(const TouchHost &host, const QString &area, const QString &table)
{
    const bool server = const_cast<TouchHost &>(host).props().psqlquery;
    const QSqlDatabase db = dataOf(host);
    SideTransaction tx(db, server);
    if (!tx.active())
        return false;
    QSqlQuery q(db);
    const bool ok = q.prepare(QStringLiteral("UPDATE %1 SET opmark = 0, opuser = '' WHERE areano = ? AND tableno = ?")
                                  .arg(tableName(host)));
    q.bindValue(0, text::trimBlanksRight(area));
    q.bindValue(1, text::trimBlanksRight(table));
    return ok && q.exec() && tx.commit();
}

namespace {

// An insert or update with every value in the storage of its side.
QVariant boundValue(const db::TableDef &def, bool server, const QString &name, const QVariant &v)
{
    // A name the definition does not know is passed on unconverted.
    const db::FieldDef *f = def.field(name);
    if (!f)
        return v;
    if (!server)
        return db::toStorage(*f, v);
    // Tested before the field type, so a decimal reaches the server as text with its exact digits.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    return f->type == db::FieldType::Char ? QVariant(text::trimBlanksRight(v.toString())) : v;
}

// Takes values by position, in the order of the question marks. Each call prepares the same query
// object anew and so discards the previous result; read what is needed before calling again. The
// error pointer must not be null.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

QVariant decimalValue(qint64 n)
{
    return QVariant::fromValue(Decimal(n));
}

} // namespace

// Returning early at any step leaves ok false and the transaction uncommitted, so its destructor
// ends it. The part whose number equals the master's becomes an update of the existing record; the
// others become new records pointing to the master.
SplitResult splitTable(const TouchHost &host, const QString &area, const QVariantMap &master,
                       const QList<TablePart> &parts)
{
    SplitResult r;
    const bool server = const_cast<TouchHost &>(host).props().psqlquery;
    const QSqlDatabase db = dataOf(host);
    const db::TableDef &def = *touchTableDef(QStringLiteral("tstable"));
    const db::TableDef &areaDef = *touchTableDef(QStringLiteral("tsarea"));
    const QString tables = db::quoteName(sourceName(QStringLiteral("tstable"), server).toLower());
    const QString areas = db::quoteName(sourceName(QStringLiteral("tsarea"), server).toLower());
    const QString areaKey = text::trimBlanksRight(area);
    const QString masterNo = master.value(QStringLiteral("tableno")).toString().trimmed();
    const qint64 masterPk = toWhole(master.value(QStringLiteral("pkno")));
    SideTransaction tx(db, server);
    if (!tx.active()) {
        r.error = tx.error();
        return r;
    }
    // Made after the transaction, so it is destroyed first and no open statement remains when the
    // transaction ends.
    QSqlQuery q(db);
    // The keys are read and raised inside the transaction: two stations never share one.
    if (!execBound(q, QStringLiteral("SELECT imaxno FROM %1 WHERE areano = ?").arg(areas), {areaKey}, &r.error))
        return r;
    const bool hasArea = q.next();
    // An area without a record starts at 0, and hasArea later decides whether the raised number is
    // updated or inserted.
    const qint64 imaxno = hasArea ? toWhole(db::fromStorage(*areaDef.field(QStringLiteral("imaxno")), q.value(0))) : 0;
    if (!execBound(q, QStringLiteral("SELECT MAX(line_no) FROM %1 WHERE areano = ?").arg(tables), {areaKey}, &r.error))
        return r;
    Decimal lastLine(1);
    if (q.next() && !q.value(0).isNull())
        lastLine = server ? Decimal::fromString(q.value(0).toString())
                          : db::fromStorage(*def.field(QStringLiteral("line_no")), q.value(0)).value<Decimal>();
    // Counts only new parts, so the master's row uses up no number. With imaxno 12, a largest
    // line_no of 7 and two new parts, the records get pkno 13 and 14 and line_no 8 and 9, and
    // imaxno becomes 14.
    int made = 0;
    for (const TablePart &part : parts) {
        const QString no = part.tableno.trimmed();
        if (no == masterNo) {
            // The master's mpkno is its own pkno, which is why restoreTable has to exclude it when
            // it looks for parts. Only the act fields take the new place; the tb fields are not
            // written and keep the old one.
            QVariantMap set{{QStringLiteral("sonmark"), decimalValue(0)}, {QStringLiteral("vmmark"), decimalValue(1)},
                            {QStringLiteral("tablebind"), decimalValue(2)}, {QStringLiteral("acttop"), QVariant::fromValue(part.tbtop)},
                            {QStringLiteral("actleft"), QVariant::fromValue(part.tbleft)},
                            {QStringLiteral("actheight"), QVariant::fromValue(part.tbheight)},
                            {QStringLiteral("actwidth"), QVariant::fromValue(part.tbwidth)},
                            {QStringLiteral("mtableno"), masterNo}, {QStringLiteral("mpkno"), decimalValue(masterPk)}};
            QStringList sets;
            QVariantList values;
            // Names and values are gathered in one pass, so they keep the same order; the two key
            // values must follow them, as the WHERE comes last.
            for (auto it = set.cbegin(); it != set.cend(); ++it) {
                sets << db::quoteName(it.key()) + QStringLiteral(" = ?");
                values << boundValue(def, server, it.key(), it.value());
            }
            values << areaKey << boundValue(def, server, QStringLiteral("pkno"), decimalValue(masterPk));
            if (!execBound(q, QStringLiteral("UPDATE %1 SET %2 WHERE areano = ? AND pkno = ?").arg(tables, sets.join(QStringLiteral(", "))),
                           values, &r.error))
                return r;
            continue;
        }
        ++made;
        QVariantMap rec;
        // Starting with the empty value of every defined field means the insert names them all and
        // the returned record has no gaps; the lines below overwrite what a part really sets.
        for (const db::FieldDef &f : def.fields)
            rec.insert(f.name, db::emptyValue(f));
        rec.insert(QStringLiteral("areano"), areaKey);
        rec.insert(QStringLiteral("pkno"), decimalValue(imaxno + made));
        rec.insert(QStringLiteral("line_no"), QVariant::fromValue(lastLine + Decimal(made)));
        rec.insert(QStringLiteral("tableno"), no);
        // Looks and time limit come from the master. The amount and place come from the part
        // itself.
        for (const char *f : {"tbtype", "tbcolor", "tbfont", "usetime"})
            rec.insert(QString::fromLatin1(f), master.value(QString::fromLatin1(f)));
        rec.insert(QStringLiteral("tbpamt"), QVariant::fromValue(part.tbpamt));
        // A new part has no earlier place, so both sets of fields get the same numbers.
        for (const auto &[a, b, v] : {std::tuple{"tbtop", "acttop", part.tbtop}, std::tuple{"tbleft", "actleft", part.tbleft},
                                      std::tuple{"tbwidth", "actwidth", part.tbwidth},
                                      std::tuple{"tbheight", "actheight", part.tbheight}}) {
            rec.insert(QString::fromLatin1(a), QVariant::fromValue(v));
            rec.insert(QString::fromLatin1(b), QVariant::fromValue(v));
        }
        rec.insert(QStringLiteral("mpkno"), decimalValue(masterPk));
        rec.insert(QStringLiteral("mtableno"), masterNo);
        rec.insert(QStringLiteral("sonmark"), decimalValue(1));
        rec.insert(QStringLiteral("vmmark"), decimalValue(1));
        rec.insert(QStringLiteral("tablebind"), decimalValue(2));
        QStringList names, marks;
        QVariantList values;
        for (auto it = rec.cbegin(); it != rec.cend(); ++it) {
            // Left out of the server's insert, so the column takes its default there; the returned
            // record still carries it.
            if (server && it.key() == QLatin1String("paylock"))
                continue;
            names << db::quoteName(it.key());
            marks << QStringLiteral("?");
            values << boundValue(def, server, it.key(), it.value());
        }
        if (!execBound(q, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tables, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       values, &r.error))
            return r;
        r.parts << rec;
    }
    if (made > 0) {
        // Raised once for all new parts and in the same transaction as their inserts, so the
        // numbers and the counter are saved together. A split that made no new part leaves the
        // area alone.
        const QVariant raised = boundValue(areaDef, server, QStringLiteral("imaxno"), decimalValue(imaxno + made));
        const bool ok = hasArea ? execBound(q, QStringLiteral("UPDATE %1 SET imaxno = ? WHERE areano = ?").arg(areas), {raised, areaKey}, &r.error)
                                : execBound(q, QStringLiteral("INSERT INTO %1 (areano, imaxno) VALUES (?, ?)").arg(areas), {areaKey, raised}, &r.error);
        if (!ok)
            return r;
    }
    if (!tx.commit()) {
        r.error = tx.error();
        // These records were never saved, so the caller must not get them.
        r.parts.clear();
        return r;
    }
    r.ok = true;
    return r;
}

// Both output pointers may be null. *deleted is set only after the commit, so a failed restore
// leaves the caller's list as it was.
bool restoreTable(const TouchHost &host, const QString &area, int masterPkno, QList<int> *deleted, QString *error)
{
    const bool server = const_cast<TouchHost &>(host).props().psqlquery;
    const QSqlDatabase db = dataOf(host);
    const db::TableDef &def = *touchTableDef(QStringLiteral("tstable"));
    const QString tables = db::quoteName(sourceName(QStringLiteral("tstable"), server).toLower());
    const QString areaKey = text::trimBlanksRight(area);
    QString why;
    SideTransaction tx(db, server);
    if (!tx.active()) {
        if (error)
            *error = tx.error();
        return false;
    }
    QSqlQuery q(db);
    const QVariant pk = boundValue(def, server, QStringLiteral("pkno"), decimalValue(masterPkno));
    QList<int> parts;
    // The parts have to be listed before the DELETE, which uses the same condition and leaves
    // nothing to read.
    if (!execBound(q, QStringLiteral("SELECT pkno FROM %1 WHERE areano = ? AND mpkno = ? AND pkno <> ?").arg(tables),
                   {areaKey, pk, pk}, &why)) {
        if (error)
            *error = why;
        return false;
    }
    while (q.next())
        parts << int(toWhole(server ? QVariant(q.value(0).toString()) : db::fromStorage(*def.field(QStringLiteral("pkno")), q.value(0))));
    // Each zero is converted for one field and bound to others too: vmmark's also for tablebind
    // and inpeople, acttop's for all four place fields. Those fields must keep the same storage
    // type.
    const QVariant zero = boundValue(def, server, QStringLiteral("vmmark"), decimalValue(0));
    const QVariant zeroMoney = boundValue(def, server, QStringLiteral("tamount"), decimalValue(0));
    const QVariant zeroPlace = boundValue(def, server, QStringLiteral("acttop"), decimalValue(0));
    // The steps stop at the first failure, so the parts are deleted only after the master was
    // reset, and the commit comes only after both.
    if (!execBound(q, QStringLiteral("UPDATE %1 SET vmmark = ?, tablebind = ?, acttop = ?, actleft = ?, actheight = ?, actwidth = ?, "
                                     "nowcond = '', intime = '', inpeople = ?, tamount = ? WHERE areano = ? AND pkno = ?")
                          .arg(tables),
                   {zero, zero, zeroPlace, zeroPlace, zeroPlace, zeroPlace, zero, zeroMoney, areaKey, pk}, &why)
        || !execBound(q, QStringLiteral("DELETE FROM %1 WHERE areano = ? AND mpkno = ? AND pkno <> ?").arg(tables), {areaKey, pk, pk}, &why)
        || !tx.commit()) {
        // A failed statement has filled why; if it is empty, the commit failed and the reason lies
        // with the transaction.
        if (error)
            *error = why.isEmpty() ? tx.error() : why;
        return false;
    }
    if (deleted)
        *deleted = parts;
    return true;
}

QString writeFailureText()
{
    return tr2("W通道無法建立,請重新進入", "WConnection can not be established, please re-enter the");
}

// The updates run in list order, so a later one sees the effect of an earlier one. An empty list
// succeeds.
bool updateRecords(const TouchHost &host, const QList<RecordUpdate> &updates, QString *error)
{
    const bool server = const_cast<TouchHost &>(host).props().psqlquery;
    const QSqlDatabase db = dataOf(host);
    SideTransaction tx(db, server);
    // Leaving through this ends the function without a commit, so updates already run in this call
    // are undone as well.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!tx.active())
        return fail(tx.error());
    for (const RecordUpdate &u : updates) {
        // Looked up by local name; the side's own name is worked out only for the SQL text. An
        // unknown table stops the whole call.
        const db::TableDef *def = touchTableDef(u.table);
        if (!def)
            return fail(QStringLiteral("no table %1").arg(u.table));
        auto bound = [&](const QString &name, const QVariant &v) -> QVariant {
            const db::FieldDef *f = def->field(name);
            if (!f)
                return v;
            if (!server)
                return db::toStorage(*f, v);
            if (v.metaType() == QMetaType::fromType<Decimal>())
                return v.value<Decimal>().toString();
            return f->type == db::FieldType::Char ? QVariant(text::trimBlanksRight(v.toString())) : v;
        };
        QStringList sets, wheres;
        QVariantList values;
        for (auto it = u.set.cbegin(); it != u.set.cend(); ++it) {
            sets << db::quoteName(it.key()) + QStringLiteral(" = ?");
            values << bound(it.key(), it.value());
        }
        // Conditions are bound after the set values, matching their place in the statement. They
        // are joined with AND, and an empty where leaves the clause out, so the update hits all
        // rows of the table.
        for (auto it = u.where.cbegin(); it != u.where.cend(); ++it) {
            wheres << db::quoteName(it.key()) + QStringLiteral(" = ?");
            values << bound(it.key(), it.value());
        }
        QSqlQuery q(db);
        const QString sql = QStringLiteral("UPDATE %1 SET %2%3")
                                .arg(db::quoteName(sourceName(u.table, server).toLower()), sets.join(QStringLiteral(", ")),
                                     wheres.isEmpty() ? QString() : QStringLiteral(" WHERE ") + wheres.join(QStringLiteral(" AND ")));
        if (!q.prepare(sql))
            return fail(q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            return fail(q.lastError().text());
    }
    if (!tx.commit())
        return fail(tx.error());
    return true;
}

} // namespace vm::touch
