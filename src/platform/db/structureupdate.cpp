/*
 * Rebuilds the store to the layout of the schema registry and carries the rows over by field name.
 * updateStructure validates the request, takes the data folder exclusively, makes backups, builds
 * a new file beside the live one, appends the rows and finally renames the new file over the old.
 * A second thread checks the backup meanwhile, and its verdict is awaited before the swap.
 * convertStored holds the conversion rules and is used twice: inside the INSERT as the SQL
 * function vm_conv, and again from firstBadRow to find the row that stopped it.
 */
#include "platform/db/structureupdate.h"

#include "platform/db/buildprograms.h"
#include "platform/db/stationlock.h"
#include "platform/db/storecopy.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <future>
#include <cstdio>
#include <limits>

namespace vm::db {

using vm::text::Decimal;

namespace {

// Free functions have no translation context of their own, so all texts here are looked up under
// this fixed one.
QString tr(const char *text)
{
    return QCoreApplication::translate("vm::db::StructureUpdate", text);
}

const QString kStoreName = QStringLiteral("vmerp.db");

// The prefix test also catches the journal, the log and the ".part" and ".update" files, which
// must not be copied as ordinary data files. The lock file is matched by its whole name.
bool isStoreSideFile(const QString &name)
{
    return name.startsWith(kStoreName, Qt::CaseInsensitive) || name.compare(QStringLiteral("vmerp.lck"), Qt::CaseInsensitive) == 0;
}

// A folder of the parent by name in any letter case (the exact name first).
QString childFolder(const QString &parent, const QString &name)
{
    const QDir dir(parent);
    // An exact match wins, so two folders differing only in case stay distinguishable. With no
    // match the result is empty.
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isDir())
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

// The files of a folder that travel with the store in a copy of the data folder.
QStringList otherDataFiles(const QString &dataFolder)
{
    QStringList out;
    for (const QString &f : QDir(dataFolder).entryList(QDir::Files | QDir::Hidden)) {
        if (!isStoreSideFile(f))
            out << f;
    }
    return out;
}

// Only picks a free name; the caller creates the folder. A first backup at 14:07:09 on 5 March
// 2024 gets 20240305_140709, a second in the same second 20240305_140709_2.
QString freshDatedFolder(const QString &bak, const QDateTime &now)
{
    const QString base = now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(bak).filePath(name)); ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    return QDir(bak).filePath(name);
}

// Writes and flushes a ".part" file beside the target and then renames it. A reader of the target
// therefore finds the old file or the whole new one, and a failed copy leaves the old one in
// place. std::rename is used because it replaces an existing file, which QFile::rename refuses to
// do.
bool copyReplacing(const QString &from, const QString &to, QString *error)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part) || !syncFile(part) || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(part);
        if (error)
            *error = tr("無法複製檔案:%1").arg(from);
        return false;
    }
    return true;
}

// --- the conversion function of the append ----------------------------------------------------

FieldDef markField(const QString &mark)
{
    // vm_conv asks for two marks per converted value, so each distinct mark is parsed once per
    // thread. A mark that does not parse is cached as a default FieldDef.
    thread_local QHash<QString, FieldDef> cache;
    auto it = cache.constFind(mark);
    if (it != cache.constEnd())
        return *it;
    FieldDef f;
    parseLayoutMark(mark, &f);
    cache.insert(mark, f);
    return f;
}

// Maps a SQLite value to the same QVariant kinds that convertStored gets from a query, so both
// routes convert alike. Types other than integer, float and null are read as UTF-8 text.
QVariant sqliteValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// vm_conv(value, from mark, to mark). An error result aborts the INSERT that called it, so one
// value that does not convert stops the whole table.
void convertFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const FieldDef from = markField(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))));
    const FieldDef to = markField(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2]))));
    QVariant out;
    QString why;
    if (!convertStored(from, to, sqliteValue(argv[0]), &out, &why)) {
        const QByteArray text = why.toUtf8();
        sqlite3_result_error(ctx, text.constData(), int(text.size()));
        return;
    }
    // convertStored yields either text or a 64-bit integer, so these two branches cover its
    // results. SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array dies with this
    // block.
    if (out.typeId() == QMetaType::QString) {
        const QByteArray text = out.toString().toUtf8();
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_int64(ctx, out.toLongLong());
    }
}

// The function exists only on the connection it was registered on, so this must be the connection
// that later runs the INSERTs. False when the driver is not SQLite's.
bool installConvertFunction(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    return handle && sqlite3_create_function_v2(handle, "vm_conv", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                &convertFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Tells whether a stored value can move over unchanged. Numerics are stored as scaled integers:
// 12.50 in N(8,2) is 1250, which under three decimals would read as 1.250, so the decimals must be
// equal. A narrower field always converts, because its values may not fit.
bool sameStorage(const FieldDef &from, const FieldDef &to)
{
    if (from.type != to.type)
        return false;
    switch (to.type) {
    case FieldType::Char: return to.width >= from.width;
    case FieldType::Numeric: return to.decimals == from.decimals && to.width >= from.width;
    default: return true;
    }
}

// Writes a stored value as a reader would see it: 1250 with two decimals becomes "12.50", a
// logical becomes T or F.
QString fieldText(const FieldDef &from, const QVariant &stored)
{
    switch (from.type) {
    case FieldType::Numeric: return Decimal::fromScaled(stored.toLongLong(), from.decimals).toString(from.decimals);
    case FieldType::Integer: return QString::number(stored.toLongLong());
    case FieldType::Logical: return stored.toLongLong() != 0 ? QStringLiteral("T") : QStringLiteral("F");
    default: return stored.toString();
    }
}

// --- the update's steps -------------------------------------------------------------------------

struct Source {
    // None starts with empty tables, Backup takes the rows from the fresh copy of the live store,
    // Folder from a store in another folder.
    enum class Kind { None, Backup, Folder } kind = Kind::None;
    QString file;      // the store file the rows come from
};

// An empty set can mean no tables or a file that would not open; only *error tells them apart.
QSet<QString> tablesOf(const QString &storeFile, QString *error)
{
    QSet<QString> out;
    QSqlDatabase db = openOwnConnection(storeFile, true, error);
    if (!db.isOpen())
        return out;
    for (const QString &t : db.tables())
        out.insert(t.toLower());
    closeOwnConnection(db);
    return out;
}

// One listed table is enough. A file that cannot be opened counts as holding none, so the request
// is refused before anything is locked.
bool holdsAnyTable(const QString &storeFile, const MaintenanceList &list)
{
    if (!QFileInfo(storeFile).isFile())
        return false;
    const QSet<QString> have = tablesOf(storeFile, nullptr);
    for (const QString &t : allTables(list))
        if (have.contains(t.toLower()))
            return true;
    return false;
}

UpdateResult refused(const QString &message)
{
    UpdateResult r;
    r.outcome = UpdateResult::Outcome::Refused;
    r.message = message;
    return r;
}

UpdateResult failed(const QString &message)
{
    UpdateResult r;
    r.outcome = UpdateResult::Outcome::Failed;
    r.message = message;
    return r;
}

// The list's tables and then the other tables of the listed databases (the settlement's period
// counter): all of them are built and keep their rows.
QStringList carriedTables(const MaintenanceList &list)
{
    // The order matters: appendRows takes the first entries, as many as the list has tables, for
    // the listed ones and treats the rest differently.
    QStringList carried = allTables(list);
    for (const TableDef *td : SchemaRegistry::instance().tables()) {
        if (carried.contains(td->name, Qt::CaseInsensitive))
            continue;
        for (const MaintenanceDatabase &d : list) {
            if (d.name.compare(td->database, Qt::CaseInsensitive) == 0) {
                carried << td->name;
                break;
            }
        }
    }
    return carried;
}

// The checked copy of the live store into dest; counts of the list's tables are compared.
bool copyLiveStore(Store &live, const QString &dest, const QStringList &tables, QString *error)
{
    QSqlDatabase src = live.connection(QStringLiteral("maintenance"));
    if (!src.isOpen()) {
        if (error)
            *error = live.lastError();
        return false;
    }
    const QHash<QString, qint64> counts = tableRowCounts(src, tables);
    // The plain file copy needs the folder held exclusively; with other stations possibly at work
    // the online backup is used instead.
    if (!(live.presence().isExclusive() ? copyIdleStore(src, dest, error) : backupStoreTo(src, dest, error)))
        return false;
    // A copy that fails its check is deleted, so that it cannot later be mistaken for a backup.
    if (!verifyStoreCopy(dest, counts, error)) {
        QFile::remove(dest);
        return false;
    }
    return true;
}

bool copyOtherFiles(const QString &dataFolder, const QString &dest, QString *error)
{
    for (const QString &f : otherDataFiles(dataFolder)) {
        if (!copyReplacing(QDir(dataFolder).filePath(f), QDir(dest).filePath(f), error))
            return false;
    }
    return true;
}

// Rows of one table: the source's layout matched to the new one by field name.
struct Append {
    QString table;
    // columns and expressions run in parallel: entry i of one is filled from entry i of the other.
    QStringList columns;             // new-layout columns that the source has
    QStringList expressions;         // what each takes from the source
    QList<QPair<FieldDef, FieldDef>> converted; // (from, to) of the columns that convert
    bool sameLayout = false;         // the source has the new columns, in the same order
};

// The store's reason in *error when the source's layout cannot be read.
Append planAppend(const QSqlDatabase &db, const TableDef &t, QString *error)
{
    Append a;
    a.table = t.name.toLower();
    const QList<FieldDef> source = storedLayout(db, QStringLiteral("src"), t.name, error);
    QHash<QString, FieldDef> byName;
    for (const FieldDef &f : source)
        byName.insert(f.name.toLower(), f);
    for (const FieldDef &to : t.fields) {
        // A new field without a counterpart is left out of the INSERT and takes its column
        // default. A source field that the new layout no longer has is never asked for, so its
        // data is not carried over.
        const auto it = byName.constFind(to.name.toLower());
        if (it == byName.constEnd())
            continue;
        const QString col = quoteName(to.name.toLower());
        a.columns << col;
        if (sameStorage(*it, to)) {
            a.expressions << col;
        } else {
            // For a field qty going from N(8,2) to N(12,3) this gives vm_conv("qty", 'N(8,2)',
            // 'N(12,3)'). The marks carry the layouts into SQL, where no FieldDef can be passed.
            a.expressions << QStringLiteral("vm_conv(%1, '%2', '%3')").arg(col, layoutMark(*it), layoutMark(to));
            a.converted << qMakePair(*it, to);
        }
    }
    // SELECT * matches columns by position, so it is allowed only when nothing converts and count
    // and order agree. Two swapped fields are enough to fall back to the list of names.
    a.sameLayout = a.converted.isEmpty() && source.size() == t.fields.size();
    for (qsizetype i = 0; a.sameLayout && i < source.size(); ++i)
        a.sameLayout = source.at(i).name.compare(t.fields.at(i).name, Qt::CaseInsensitive) == 0;
    return a;
}

// The first source row that does not convert, as the box names it.
QString firstBadRow(const QSqlDatabase &db, const Append &a)
{
    // The columns are selected in the order of a.converted, so value i of a row belongs to
    // conversion i.
    QStringList cols;
    for (const auto &c : a.converted)
        cols << quoteName(c.first.name.toLower());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM src.%2 ORDER BY \"_id\"").arg(cols.join(QLatin1String(", ")), quoteName(a.table))))
        return QString();
    // The row number in the message is the position in _id order counted from 1, not the _id
    // itself; the two part ways once rows have been deleted.
    qint64 row = 0;
    while (q.next()) {
        ++row;
        for (int i = 0; i < a.converted.size(); ++i) {
            QVariant out;
            QString why;
            if (!convertStored(a.converted.at(i).first, a.converted.at(i).second, q.value(i), &out, &why))
                return tr("W資料無法轉換,結構更新未執行:%1.%2 第%3筆(%4)")
                    .arg(a.table, a.converted.at(i).second.name).arg(row).arg(why);
        }
    }
    // Empty also when the query fails, in which case the caller shows the engine's own text.
    return QString();
}

// Appends the rows of every table of tables that the source holds; the first count tables are
// the listed ones (progress, missing tables). *failure is the box text when it stops.
void appendRows(const QSqlDatabase &db, const QString &sourceFile, const QStringList &tables, int count,
                const UpdateRequest &request, UpdateResult *result, QString *failure)
{
    // The source is attached by URI with mode=ro, so no statement here can write to it. Full
    // encoding keeps characters such as "?" or "#" in a path from being read as parts of the URI.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS src"));
    q.addBindValue(QUrl::fromLocalFile(QFileInfo(sourceFile).absoluteFilePath()).toString(QUrl::FullyEncoded)
                   + QStringLiteral("?mode=ro"));
    if (!q.exec()) {
        *failure = tr("W資料來源無法開啟:%1(%2)").arg(sourceFile, q.lastError().text());
        return;
    }
    QSet<QString> have;
    if (q.exec(QStringLiteral("SELECT lower(name) FROM src.sqlite_master WHERE type = 'table'")))
        while (q.next())
            have.insert(q.value(0).toString());
    q.finish();
    {
        // One transaction spans all tables: leaving the loop on a failure skips the commit, and
        // the destructor rolls back whatever was appended.
        WriteTransaction tx(db);
        if (!tx.isActive()) {
            *failure = tr("W新資料庫無法建立:%1").arg(tx.error().text());
            return;
        }
        int done = 0;
        for (qsizetype i = 0; i < tables.size() && failure->isEmpty(); ++i) {
            const QString &name = tables.at(i);
            const TableDef *td = SchemaRegistry::instance().table(name);
            const bool listed = i < count;
            // A table the source lacks stays empty. It is reported when it was listed; for the
            // additional tables it passes silently.
            if (td && have.contains(name.toLower())) {
                QString unread;
                const Append a = planAppend(db, *td, &unread);
                if (!unread.isEmpty()) {
                    *failure = tr("W資料無法回覆,結構更新未執行:%1(%2)").arg(a.table, unread);
                    break;
                }
                // With no field in common nothing is inserted, but the counts below still run, so
                // five source rows show up as a difference of 5/0.
                if (!a.columns.isEmpty()) {
                    QSqlQuery ins(db);
                    // A table whose layout did not change is copied whole (SQLite then moves
                    // the records and index entries as they are).
                    const QString sql = a.sameLayout
                        ? QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(quoteName(a.table))
                        : QStringLiteral("INSERT INTO main.%1 (\"_id\", %2) SELECT \"_id\", %3 FROM src.%1 ORDER BY \"_id\"")
                              .arg(quoteName(a.table), a.columns.join(QLatin1String(", ")),
                                   a.expressions.join(QLatin1String(", ")));
                    if (!ins.exec(sql)) {
                        // The engine's text is saved and the failed statement released before
                        // firstBadRow runs its own query. Only a table with converted columns is
                        // searched, since otherwise no value can be to blame.
                        const QString engine = ins.lastError().text();
                        ins.finish();
                        *failure = a.converted.isEmpty() ? QString() : firstBadRow(db, a);
                        if (failure->isEmpty())
                            *failure = tr("W資料無法回覆,結構更新未執行:%1(%2)").arg(a.table, engine);
                        break;
                    }
                }
                QSqlQuery c(db);
                // The two start values differ on purpose: if both counts fail they still compare
                // as unequal and the table is reported.
                qint64 fromCount = -1, toCount = -2;
                if (c.exec(QStringLiteral("SELECT count(*) FROM src.%1").arg(quoteName(a.table))) && c.next())
                    fromCount = c.value(0).toLongLong();
                if (c.exec(QStringLiteral("SELECT count(*) FROM main.%1").arg(quoteName(a.table))) && c.next())
                    toCount = c.value(0).toLongLong();
                if (fromCount != toCount)
                    result->countDiffs << QStringLiteral("%1(%2/%3)").arg(a.table).arg(fromCount).arg(toCount);
            } else if (listed) {
                result->missingTables << name;
            }
            // Progress counts listed tables only, so it ends exactly at count although further
            // tables may follow.
            if (listed) {
                ++done;
                if (request.progress)
                    request.progress(done, count);
            }
        }
        if (failure->isEmpty() && !tx.commit())
            *failure = tr("W新資料庫無法建立:%1").arg(tx.error().text());
    }
    // Runs after the block has ended the transaction, because SQLite does not detach a database
    // that a transaction still uses.
    q.exec(QStringLiteral("DETACH DATABASE src"));
}

} // namespace

// --- public ----------------------------------------------------------------------------------------

int tableCount(const MaintenanceList &list)
{
    int n = 0;
    for (const MaintenanceDatabase &d : list)
        n += int(d.tables.size());
    return n;
}

QStringList allTables(const MaintenanceList &list)
{
    QStringList out;
    for (const MaintenanceDatabase &d : list)
        out += d.tables;
    return out;
}

// Only the first database of the list is named; an empty list leaves the name blank.
QString inUseText(const MaintenanceList &list)
{
    const QString first = list.isEmpty() ? QString() : list.first().name;
    return tr("W資料庫:%1使用中,請離線後,確認無使用者正在使用").arg(first);
}

// Reads a letter with an optional width and decimals: "N(12,2)" gives 12 and 2, "C(10)" gives 10
// and 0, and "D" gives 0 and 0, because missing groups convert to 0. The field's name is not
// touched, and *f stays as it was when the mark does not match.
bool parseLayoutMark(const QString &mark, FieldDef *f)
{
    static const QRegularExpression re(QStringLiteral("^([CNDMIL])(?:\\((\\d+)(?:,(\\d+))?\\))?$"));
    const QRegularExpressionMatch m = re.match(mark.trimmed());
    if (!m.hasMatch())
        return false;
    switch (m.captured(1).at(0).toLatin1()) {
    case 'C': f->type = FieldType::Char; break;
    case 'N': f->type = FieldType::Numeric; break;
    case 'D': f->type = FieldType::Date; break;
    case 'M': f->type = FieldType::Memo; break;
    case 'I': f->type = FieldType::Integer; break;
    default: f->type = FieldType::Logical; break;
    }
    f->width = m.captured(2).toInt();
    f->decimals = m.captured(3).toInt();
    return true;
}

// stored is the raw column value: a scaled integer for numerics, ISO text for dates, 0 or 1 for
// logicals. On failure *out is left alone and *why gets the reason. Text too long for a Char field
// is shortened, whereas a number too wide is refused, because a cut number would be a different
// number.
bool convertStored(const FieldDef &from, const FieldDef &to, const QVariant &stored, QVariant *out, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // Integer, numeric and logical sources are all stored as integers; the others are text that
    // may need parsing.
    const bool fromText = from.type == FieldType::Char || from.type == FieldType::Memo || from.type == FieldType::Date;
    switch (to.type) {
    case FieldType::Char: {
        QString s = fieldText(from, stored);
        // Trailing blanks go before the width is applied, so padding never uses up room in the new
        // field.
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        *out = vm::text::big5Left(s, to.width);
        return true;
    }
    case FieldType::Memo:
        *out = fieldText(from, stored);
        return true;
    case FieldType::Numeric: {
        Decimal d;
        if (from.type == FieldType::Numeric) {
            d = Decimal::fromScaled(stored.toLongLong(), from.decimals);
        } else if (from.type == FieldType::Integer || from.type == FieldType::Logical) {
            d = Decimal(qlonglong(stored.toLongLong()));
        } else {
            const QString s = stored.toString().trimmed();
            // Blank text is not an error: d simply keeps its initial value. Any other text must
            // parse as a number.
            if (!s.isEmpty()) {
                const std::optional<Decimal> p = Decimal::parse(s);
                if (!p)
                    return fail(tr("不是數值:%1").arg(s));
                d = *p;
            }
        }
        // Rounding comes before the width test, and the width counts every character written, sign
        // and point included. For N(7,2), 1234.567 becomes 1234.57 with 7 characters and fits,
        // while -1234.57 needs 8 and is refused.
        d = d.round(to.decimals);
        const QString written = d.toString(to.decimals);
        if (written.size() > to.width)
            return fail(tr("%1 超過 N(%2,%3)").arg(written).arg(to.width).arg(to.decimals));
        *out = qlonglong(d.toScaled(to.decimals));
        return true;
    }
    case FieldType::Integer: {
        Decimal d;
        if (from.type == FieldType::Numeric) {
            d = Decimal::fromScaled(stored.toLongLong(), from.decimals);
        } else if (fromText) {
            const QString s = stored.toString().trimmed();
            if (!s.isEmpty()) {
                const std::optional<Decimal> p = Decimal::parse(s);
                if (!p)
                    return fail(tr("不是數值:%1").arg(s));
                d = *p;
            }
        } else {
            d = Decimal(qlonglong(stored.toLongLong()));
        }
        // Fractions are rounded first, then the value must fit 32 bits although it is stored as
        // 64: 2147483647 passes, 2147483648 is refused.
        const qint64 v = d.round(0).integerPart();
        if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
            return fail(tr("%1 超過整數範圍").arg(v));
        *out = qlonglong(v);
        return true;
    }
    case FieldType::Logical: {
        if (!fromText) {
            *out = qlonglong(stored.toLongLong() != 0 ? 1 : 0);
            return true;
        }
        const QString s = stored.toString().trimmed().toUpper();
        // Blank counts as false. The text was upper-cased above, so "t" and ".f." are understood
        // too; any other word is refused rather than guessed.
        if (s.isEmpty() || s == QLatin1String("F") || s == QLatin1String(".F.") || s == QLatin1String("N") || s == QLatin1String("0"))
            *out = qlonglong(0);
        else if (s == QLatin1String("T") || s == QLatin1String(".T.") || s == QLatin1String("Y") || s == QLatin1String("1"))
            *out = qlonglong(1);
        else
            return fail(tr("不是邏輯值:%1").arg(s));
        return true;
    }
    case FieldType::Date: {
        if (!fromText) {
            // Of the number-like sources only zero converts, to an empty date. The number 20240305
            // is refused here, though the same digits as text are accepted below.
            if (stored.toLongLong() == 0) {
                *out = QString();
                return true;
            }
            return fail(tr("不是日期:%1").arg(fieldText(from, stored)));
        }
        const QString s = stored.toString().trimmed();
        if (s.isEmpty()) {
            *out = QString();
            return true;
        }
        // ISO form is tried first, then the other formats until one is valid. "2024/03/05" and
        // "20240305" both end up stored in ISO form, so dates keep sorting correctly as text.
        QDate d = vm::text::fromIso(s);
        for (const char *format : {"yyyyMMdd", "yyyy/MM/dd", "yyyy.MM.dd"}) {
            if (d.isValid())
                break;
            d = QDate::fromString(s, QLatin1String(format));
        }
        if (!d.isValid())
            return fail(tr("不是日期:%1").arg(s));
        *out = vm::text::toIso(d);
        return true;
    }
    }
    // Reached only for a target type that has no case above.
    return fail(QStringLiteral("?"));
}

// Works out the layout a table was built with, which may be older than the registry's. Names and
// order come from table_info, and the precise types from the marks that the stored CREATE TABLE
// text keeps as comments. A table that does not exist gives an empty list and no error.
QList<FieldDef> storedLayout(const QSqlDatabase &db, const QString &schema, const QString &table, QString *error)
{
    QList<FieldDef> out;
    const QString prefix = schema.isEmpty() ? QString() : quoteName(schema) + QLatin1Char('.');
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sql FROM %1sqlite_master WHERE type = 'table' AND lower(name) = ?").arg(prefix));
    q.addBindValue(table.toLower());
    QString sql;
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    if (q.next())
        sql = q.value(0).toString();
    q.finish();
    QHash<QString, QString> marks;
    static const QRegularExpression markRe(QStringLiteral("\"((?:[^\"]|\"\")+)\"\\s+[A-Za-z]+[^\"/]*/\\*([^*]+)\\*/"));
    for (auto it = markRe.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        marks.insert(m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\"")).toLower(), m.captured(2));
    }
    const TableDef *known = SchemaRegistry::instance().table(table);
    if (!q.exec(QStringLiteral("PRAGMA %1table_info(%2)").arg(prefix, quoteName(table.toLower())))) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        FieldDef f;
        f.name = q.value(1).toString().toLower();
        // The hidden key is no field; planAppend's callers handle it on their own, and it would
        // upset the comparison of field counts.
        if (f.name == QLatin1String("_id"))
            continue;
        const QString type = q.value(2).toString().toUpper();
        if (!parseLayoutMark(marks.value(f.name), &f)) {
            // A column without a readable mark is taken to have the registry's layout, so its
            // values are later copied unconverted. If the registry does not know it either, the
            // declared type decides between integer and free text.
            if (const FieldDef *k = known ? known->field(f.name) : nullptr)
                f = *k;
            else
                f.type = type.contains(QLatin1String("INT")) ? FieldType::Integer : FieldType::Memo;
        }
        out << f;
    }
    return out;
}

bool writeDatedBackup(Store &live, const QString &programFolder, const QStringList &tables, const QDateTime &now,
                      QString *folder, QString *error)
{
    const QString bak = QDir(programFolder).filePath(QStringLiteral("bak"));
    // An invalid time means the current one.
    const QString dated = freshDatedFolder(bak, now.isValid() ? now : QDateTime::currentDateTime());
    if (!QDir().mkpath(dated)) {
        if (error)
            *error = tr("無法建立備份目錄:%1").arg(dated);
        return false;
    }
    const QString dataFolder = QFileInfo(live.filePath()).absolutePath();
    // A missing store file is not an error: the other data files are still backed up.
    if (QFileInfo(live.filePath()).isFile() && !copyLiveStore(live, QDir(dated).filePath(kStoreName), tables, error))
        return false;
    if (!copyOtherFiles(dataFolder, dated, error))
        return false;
    // The folder is reported only for a complete backup; after a failure *folder is unchanged.
    if (folder)
        *folder = dated;
    return true;
}

// Until the final rename the live store keeps its data, so each earlier return leaves the site
// with its old tables. Refused means nothing was started; Failed means the work was begun and
// given up.
UpdateResult updateStructure(Store &live, const UpdateRequest &request)
{
    auto say = [&](const QString &text) {
        if (request.status)
            request.status(text);
    };
    const QString t = request.text.trimmed();
    // Letter case and slash direction do not matter for the keywords: "bak/" equals "BAK\". The
    // slash itself does matter, because plain "BAK" is read as an ordinary folder name.
    QString key = t.toUpper();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString dataFolder = QFileInfo(live.filePath()).absolutePath();
    const QString programFolder = request.programFolder;
    const QStringList tables = allTables(request.list);
    const bool liveExists = QFileInfo(live.filePath()).isFile();

    // The text first: nothing is locked or written for a text that cannot be an update.
    Source source;
    if (t.isEmpty())
        return refused(tr("W暫存目錄空白,請輸入 BAK\\、SMP\\、NEW 或資料來源目錄"));
    if (key == QLatin1String("NEW")) {
        source.kind = Source::Kind::None;
    } else if (key == QLatin1String("BAK\\")) {
        source.kind = Source::Kind::Backup;
        // The rows will come from the live store itself, so it has to exist and hold at least one
        // listed table. Later steps rely on this when they treat intoBak as implying a live file.
        if (!liveExists || !holdsAnyTable(live.filePath(), request.list))
            return refused(tr("W資料來源目錄中沒有任何資料表:%1").arg(dataFolder));
    } else {
        QString folder;
        if (key == QLatin1String("SMP\\")) {
            folder = childFolder(programFolder, QStringLiteral("SMP"));
            if (folder.isEmpty())
                return refused(tr("W資料來源目錄不存在:%1").arg(QDir(programFolder).filePath(QStringLiteral("SMP"))));
        } else {
            QString typed = t;
            typed.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A relative path starts at the data folder, not at the working directory of the
            // process.
            folder = QDir::isAbsolutePath(typed) ? typed : QDir(dataFolder).filePath(typed);
            folder = QDir::cleanPath(folder);
            if (!QFileInfo(folder).isDir())
                return refused(tr("W資料來源目錄不存在:%1").arg(folder));
        }
        source.kind = Source::Kind::Folder;
        source.file = Store::fileIn(folder);
        if (!holdsAnyTable(source.file, request.list))
            return refused(tr("W資料來源目錄中沒有任何資料表:%1").arg(folder));
    }

    say(tr("資料庫離線檢查中,請稍後!"));
    // Asked before the lock is tried. inUse lets the caller tell this refusal from one about the
    // text that was entered.
    if (request.otherWindowsWithData > 0) {
        UpdateResult r = refused(inUseText(request.list));
        r.inUse = true;
        return r;
    }
    // Held until the function returns, so no other station can open the store between the backup
    // and the swap.
    ExclusiveUse alone(live.presence());
    if (!alone) {
        UpdateResult r = refused(inUseText(request.list));
        r.inUse = true;
        return r;
    }

    UpdateResult result;
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    QString why;

    // The copies: bak (with "BAK\"), then the dated one. The live store is not touched. The copy
    // is checked (integrity and counts) while the new store is built; bak is replaced only once
    // the check passed, just before the swap.
    const QString bak = QDir(programFolder).filePath(QStringLiteral("bak"));
    const QString part = QDir(bak).filePath(kStoreName + QStringLiteral(".part"));
    const bool intoBak = source.kind == Source::Kind::Backup;
    QString checked;                       // the copy the check reads
    QHash<QString, qint64> counts;
    if (!QDir().mkpath(bak))
        return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(bak));
    const QString dated = freshDatedFolder(bak, now);
    // Serves failures before the check thread starts. From then on discard has to be used, because
    // it also waits for that thread.
    auto dropCopies = [&] {
        QFile::remove(part);
        QDir(dated).removeRecursively();
    };
    if (!QDir().mkpath(dated))
        return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(dated));
    if (liveExists) {
        QSqlDatabase src = live.connection(QStringLiteral("maintenance"));
        if (!src.isOpen()) {
            dropCopies();
            return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(live.lastError()));
        }
        // Taken while the folder is held exclusively, so the counts match what the copy must
        // contain. They cover the additional tables too, not just the listed ones.
        counts = tableRowCounts(src, carriedTables(request.list));
        say(tr(intoBak ? "資料備份中(1)......,請稍後!" : "資料備份中(2)......,請稍後!"));
        // With "BAK\" the store is copied to bak's ".part" file first and the dated copy is made
        // from that; otherwise the store goes straight to the dated folder. Only this first copy
        // is checked.
        checked = intoBak ? part : QDir(dated).filePath(kStoreName);
        if (!copyIdleStore(src, checked, &why)) {
            dropCopies();
            return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(why));
        }
        if (intoBak) {
            say(tr("資料備份中(2)......,請稍後!"));
            if (!copyReplacing(part, QDir(dated).filePath(kStoreName), &why)) {
                dropCopies();
                return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(why));
            }
            // The rows are read from the copy, which leaves the live file free to be closed and
            // finally replaced.
            source.file = part;
        }
    }
    if (!copyOtherFiles(dataFolder, dated, &why)) {
        dropCopies();
        return failed(tr("W資料備份失敗,結構更新未執行:%1").arg(why));
    }
    result.datedFolder = dated;
    // The thread gets its own values of the path and counts and opens its own connection, as Qt
    // requires for each thread. An empty answer means passed. Without a live store checked is
    // empty and passes at once; a failure without text returns the path, so that it cannot look
    // like a pass.
    std::future<QString> check = std::async(std::launch::async, [checked, counts] {
        QString error;
        if (checked.isEmpty() || verifyStoreCopy(checked, counts, &error))
            return QString();
        return error.isEmpty() ? checked : error;
    });
    live.closeConnections();

    // The new store, beside the live one.
    const QString fresh = live.filePath() + QStringLiteral(".update");
    // Leftovers of an interrupted run would otherwise be opened as the new store, and their tables
    // would get in the way of the build.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(fresh + QLatin1String(suffix));
    // The common way out once the check is running. It closes the new file before deleting it and
    // waits for the checker. A dated copy that passed is kept and its folder reported even though
    // the update failed.
    auto discard = [&](QSqlDatabase &db, const QString &message) {
        closeOwnConnection(db);
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(fresh + QLatin1String(suffix));
        // A copy that did not pass its check is no backup.
        QFile::remove(part);
        // A future can be read once, so valid() skips this after the result has been collected
        // further down.
        if (check.valid() && !check.get().isEmpty()) {
            QDir(dated).removeRecursively();
            result.datedFolder.clear();
        }
        UpdateResult r = failed(message);
        r.datedFolder = result.datedFolder;
        return r;
    };
    QSqlDatabase db = openOwnConnection(fresh, false, &why);
    if (!db.isOpen() || !installConvertFunction(db))
        return discard(db, tr("W新資料庫無法建立:%1").arg(why));
    {
        QSqlQuery q(db);
        // Until it is complete the new file is no store of anyone's: no journal on disk.
        q.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
        // Speed is bought with durability here, which the syncFile before the swap restores.
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    }
    for (const MaintenanceDatabase &d : request.list) {
        bool built = false;
        const QString n = d.name.toUpper();
        if (n == QLatin1String("CR"))
            built = _indexcr(db, request.status, &why);
        else if (n == QLatin1String("OR"))
            built = _indexor(db, request.status, &why);
        else if (n == QLatin1String("ST"))
            built = _indexst(db, request.status, &why);
        else if (n == QLatin1String("GA"))
            built = _indexga(db, request.status, &why);
        else if (n == QLatin1String("TAX"))
            built = _indextax(db, request.status, &why);
        else
            built = buildDatabase(db, d.name, request.status, &why);
        if (!built)
            return discard(db, tr("W新資料庫無法建立:%1").arg(why));
    }
    const QStringList carried = carriedTables(request.list);
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kStoreVersion)))
            return discard(db, tr("W新資料庫無法建立:%1").arg(q.lastError().text()));
    }

    const int count = int(tables.size());
    if (source.kind == Source::Kind::None) {
        // There are no rows to append, but the progress still runs through to count, so a display
        // reaches its end.
        for (int n = 1; n <= count; ++n)
            if (request.progress)
                request.progress(n, count);
    } else {
        say(tr("資料回覆中請稍後!"));
        QString failure;
        appendRows(db, source.file, carried, count, request, &result, &failure);
        if (!failure.isEmpty())
            return discard(db, failure);
    }

    // Waits for the checker. Reading the result uses up the future, so discard will not look at it
    // again, and the failed dated copy has to be removed here.
    if (const QString bad = check.get(); !bad.isEmpty()) {
        QDir(dated).removeRecursively();
        result.datedFolder.clear();
        return discard(db, tr("W資料備份失敗,結構更新未執行:%1").arg(bad));
    }
    if (intoBak) {
        // The checked copy becomes bak's; what the complete copy no longer holds goes now.
        const QString target = QDir(bak).filePath(kStoreName);
        // Only now, with the check passed and the rows already appended, is the previous store in
        // bak replaced. Any failure before this point leaves it as it was.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0
            || !copyOtherFiles(dataFolder, bak, &why))
            return discard(db, tr("W資料備份失敗,結構更新未執行:%1").arg(target));
        const QStringList keep = otherDataFiles(dataFolder);
        // Runs after all copies succeeded, so an old file goes only when its replacement set is
        // complete. Only files are listed; the dated folders inside bak are not touched.
        for (const QString &f : QDir(bak).entryList(QDir::Files | QDir::Hidden)) {
            if (f != kStoreName && !keep.contains(f))
                QFile::remove(QDir(bak).filePath(f));
        }
        syncFolder(bak);
    }

    // The hook runs while the old store is still in place and the new one is complete but not yet
    // closed.
    if (request.beforeSwap)
        request.beforeSwap();

    // The swap: the live store leaves its write-ahead log behind first, so that nothing of the
    // old file can be applied to the new one.
    closeOwnConnection(db);
    if (!syncFile(fresh)) {
        // The connection is closed already, so discard gets an empty object, for which
        // closeOwnConnection has nothing to do.
        QSqlDatabase none;
        return discard(none, tr("W新資料庫無法寫入:%1").arg(fresh));
    }
    // The hook may have opened connections again, and leaving write-ahead mode needs every other
    // connection to the file closed.
    live.closeConnections();
    if (liveExists) {
        QSqlDatabase old = openOwnConnection(live.filePath(), false, &why);
        QString mode;
        if (old.isOpen()) {
            QSqlQuery q(old);
            if (q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next())
                mode = q.value(0).toString().toLower();
        }
        closeOwnConnection(old);
        if (mode != QLatin1String("delete")) {
            QSqlDatabase none;
            UpdateResult r = discard(none, inUseText(request.list));
            r.inUse = true;
            return r;
        }
        QFile::remove(live.filePath() + QStringLiteral("-shm"));
    }
    // Both files lie in the same folder, so the rename replaces the store in one step and never
    // leaves the site without one.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(live.filePath()).constData()) != 0) {
        QSqlDatabase none;
        return discard(none, tr("W新資料庫無法換入:%1").arg(live.filePath()));
    }
    // Flushes the folder entry, so that the swap itself survives a power failure.
    syncFolder(dataFolder);

    // Missing tables and differing counts do not turn the result into a failure; they are only
    // appended to the message for the user to judge.
    result.outcome = UpdateResult::Outcome::Done;
    result.message = tr("S資料結構更新完成");
    if (!result.missingTables.isEmpty())
        result.message += tr("\n來源沒有的資料表(保持空白):%1").arg(result.missingTables.join(QStringLiteral("、")));
    if (!result.countDiffs.isEmpty())
        result.message += tr("\n筆數不符(來源/更新後):%1").arg(result.countDiffs.join(QStringLiteral("、")));
    return result;
}

} // namespace vm::db
