/*
 * Keeps the address tree of cities, districts and roads in the table addr, where the band of a
 * serial number gives the level and fatherno names the parent. addressChildren reads one level,
 * and a node travels through a picker as one fixed-width text; saveAddressRows stores edited rows
 * and numbers new ones. A postal dBase file becomes a tree in two steps: convertPostalTable
 * numbers it and writes another dBase file without touching the table, then importAddressTree
 * checks such a file and replaces the contents of addr. Table writes run in one write transaction
 * per call.
 */
#include "customers/addresstree.h"

#include "platform/db/dbfreader.h"
#include "platform/db/dbfwriter.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>

namespace vm::customers {

namespace {

const QString kTable = QStringLiteral("addr");

QString trimmed(const QVariant &v)
{
    return text::trimRight(v.toString()).trimmed();
}

// A text bound as a value: a blank one as the empty text, never as NULL.
QVariant bound(const QString &s)
{
    // In SQL a comparison with NULL is never true, so a null text bound here would find no top
    // nodes, whose parent is compared as ''.
    return QVariant(s.isNull() ? QStringLiteral("") : s);
}

AddressNode nodeFrom(const QSqlQuery &q)
{
    // The positions follow the column order of the SELECT in addressChildren: serno, fatherno,
    // name, areano, type, scoop. areano loses just its trailing blanks, so a leading blank stays
    // part of the code.
    return AddressNode{trimmed(q.value(0)), trimmed(q.value(1)), trimmed(q.value(2)),
                       text::trimRight(q.value(3).toString()), trimmed(q.value(4)), trimmed(q.value(5))};
}

// ---- reading the dBase files -------------------------------------------------------------------

QString faultText(db::DbfTable::Fault f)
{
    using F = db::DbfTable::Fault;
    switch (f) {
    case F::None: return QString();
    case F::Unreadable: return QStringLiteral("無法讀取");
    case F::NotDbase: return QStringLiteral("不是 dBase 資料檔");
    case F::ZeroRecordLength: return QStringLiteral("記錄長度為 0");
    case F::BadDescriptor: return QStringLiteral("欄位說明不正確");
    case F::DescriptorsOverrun: return QStringLiteral("欄位說明超出檔頭");
    case F::FieldsOverrun: return QStringLiteral("欄位長度超出記錄長度");
    case F::Truncated: return QStringLiteral("檔案不完整,記錄筆數與檔案大小不符");
    case F::TooLarge: return QStringLiteral("檔案超過 %1 MB,不是可讀取的資料檔").arg(db::kMaxDbfBytes >> 20);
    }
    return QString();
}

QString fileName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString fileFault(const QString &path, const QString &fault)
{
    return QStringLiteral("W資料檔 %1 無法使用:%2").arg(fileName(path), fault);
}

QString recordFault(const QString &path, int record, const QString &field, const QString &fault)
{
    return QStringLiteral("W資料檔 %1 第 %2 筆的欄位 %3 %4").arg(fileName(path)).arg(record).arg(field, fault);
}

// Reads a whole table file handed over to be taken: missing, malformed or incomplete files give
// their box text.
bool readWhole(const QString &path, db::DbfTable &t, QString *message)
{
    if (!QFileInfo::exists(path)) {
        *message = QStringLiteral("W找不到檔案");
        return false;
    }
    t.read(path);
    const db::DbfTable::Fault f = t.wholeFileFault();
    if (f != db::DbfTable::Fault::None) {
        *message = fileFault(path, faultText(f));
        return false;
    }
    return true;
}

// The indexes of the text fields by name; the first one missing (or not text) in *missing.
QList<int> textFields(const db::DbfTable &t, const QStringList &names, QString *missing)
{
    QList<int> out;
    for (const QString &n : names) {
        const int i = t.fieldIndex(n);
        // Type C is the character field of dBase; a numeric or date field of the right name counts
        // as missing. The whole list is dropped at the first such name, so callers take an empty
        // list as failure and get no partial indexes.
        if (i < 0 || t.fields().at(i).type != 'C') {
            *missing = n;
            return {};
        }
        out << i;
    }
    return out;
}

// The text of a field as stored, decoded from Big5; false when the bytes are not Big5.
bool big5Value(const db::DbfTable &t, int row, int field, QString *value)
{
    const QByteArray stored = t.bytes(row, field);
    QStringDecoder dec("Big5", QStringDecoder::Flag::Stateless);
    *value = dec.decode(stored);
    if (dec.hasError())
        return false;
    // Bytes outside the Big5 characters decode to control or private-use code points.
    for (const QChar c : std::as_const(*value)) {
        const char16_t u = c.unicode();
        if (u == QChar::ReplacementCharacter || (u >= 0x80 && u <= 0x9f) || (u >= 0xe000 && u <= 0xf8ff))
            return false;
    }
    return true;
}

// The rows of a table file as texts of the given fields, deleted records left out. A text that
// is not Big5 gives its box text.
bool readRows(const QString &path, const db::DbfTable &t, const QList<int> &fields, QList<QStringList> *rows,
              QString *message)
{
    for (int r = 0; r < t.recordCount(); ++r) {
        // Deleted records are skipped but still counted: r + 1 is the position in the file, so
        // with record 1 deleted a fault in the next one is reported as record 2.
        if (t.isDeleted(r))
            continue;
        QStringList row;
        for (int f : fields) {
            QString v;
            if (!big5Value(t, r, f, &v)) {
                *message = recordFault(path, r + 1, t.fields().at(f).name.toLower(), QStringLiteral("不是 Big5 文字"));
                return false;
            }
            row << text::trimRight(v);
        }
        rows->append(row);
    }
    return true;
}

// Byte order of the stored text.
bool big5Less(const QString &a, const QString &b)
{
    // Unicode order would differ from Big5 byte order for Chinese text, and the serials that
    // convertPostalTable hands out to cities and districts follow this order.
    return text::toBig5(a) < text::toBig5(b);
}

} // namespace

int addressBandStart(int level)
{
    // The number just below the band's first serial, so counting up from it gives 100001, 200001
    // or 300001. A level other than 1 or 2 is taken as 3.
    return level == 1 ? 100000 : level == 2 ? 200000 : 300000;
}

int addressBandEnd(int level)
{
    return level == 1 ? 199999 : level == 2 ? 299999 : 999999;
}

int addressLevel(const QString &serno)
{
    bool ok = false;
    const int n = serno.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // The start itself is not in the band: 100000 gives 0, 100001 and 199999 give 1, 200000 gives
    // 0 again, 200001 gives 2. A blank or non-numeric text has already returned 0.
    for (int level = 1; level <= 3; ++level)
        if (n > addressBandStart(level) && n <= addressBandEnd(level))
            return level;
    return 0;
}

QString addressLevelName(int level)
{
    return level == 1 ? QStringLiteral("縣市") : level == 2 ? QStringLiteral("鄉鎮市區") : QStringLiteral("路村街");
}

QList<AddressNode> addressChildren(const QSqlDatabase &db, const QString &parentSerial)
{
    QList<AddressNode> out;
    QSqlQuery q(db);
    // A parent stored as NULL or as blanks becomes '', so an empty parentSerial lists the top
    // level. _id settles the order of nodes with the same serial.
    q.prepare(QStringLiteral("SELECT serno, fatherno, name, areano, type, scoop FROM addr "
                             "WHERE coalesce(rtrim(fatherno), '') = ? ORDER BY serno, _id"));
    q.addBindValue(bound(parentSerial.trimmed()));
    if (!q.exec())
        return out;
    while (q.next())
        out << nodeFrom(q);
    return out;
}

QString levelPickText(const AddressNode &node)
{
    // Laid out in bytes: name 1 to 16, serial 17 to 22, area code 23 to 27. parseLevelPick cuts at
    // the same positions, so a width changed here has to be changed there too.
    return text::big5PadRight(node.name, 16) + text::big5PadRight(node.serno, 6) + text::big5PadRight(node.areano, 5);
}

LevelPick parseLevelPick(const QString &text)
{
    // Name and serial lose their padding, but the area code keeps its five bytes, so "100" comes
    // back as "100  ".
    return LevelPick{text::big5Mid(text, 1, 16).trimmed(), text::big5Mid(text, 17, 6).trimmed(),
                     text::big5Mid(text, 23, 5)};
}

QString appendAddressWord(const QString &text, const QString &word)
{
    return text.trimmed() + word;
}

QString roadCodePrefix(const QString &areano)
{
    return text::big5PadRight(areano, 5);
}

QString applyRoadPick(const QString &text, const QString &areano, const QString &name, const QString &earlierCode)
{
    QString rest = text.trimmed();
    // Takes off the code of the pick before, so that codes do not pile up: "100  台北" with
    // earlierCode "100  " and a pick of 106 and 大安 gives "106  台北大安". The untrimmed text is tested
    // because it may be the padded code alone, which a trim would shorten.
    if (!earlierCode.isEmpty() && text.startsWith(earlierCode))
        rest = text.mid(earlierCode.size()).trimmed();
    return roadCodePrefix(areano) + rest + name;
}

// ---- maintenance save --------------------------------------------------------------------------

AddressSaveResult saveAddressRows(const QSqlDatabase &db, const QString &parentSerial,
                                  const QList<AddressEditRow> &rows)
{
    AddressSaveResult res;
    const db::TableDef *t = db::SchemaRegistry::instance().table(kTable);
    const auto failed = [&res](const QString &text = QStringLiteral("S存檔不成功,請重存!")) {
        res.outcome = AddressSaveResult::Outcome::Failed;
        res.message = text;
        // The counts go back to 0 because a failure at a later row leaves the earlier ones
        // uncommitted as well.
        res.added = res.updated = 0;
        return res;
    };
    if (!t)
        return failed();
    const QString parent = parentSerial.trimmed();
    const int parentLevel = parent.isEmpty() ? 0 : addressLevel(parent);
    // New nodes go one level below the parent: no parent gives level 1, parent 100001 gives 2,
    // parent 200001 gives 3. The minimum keeps children of a third-level node in the third band; a
    // parent serial outside the bands counts as 0 and gives level 1.
    const int level = std::min(parentLevel + 1, 3);

    // Opened before the highest serial is read: under the write lock two stations saving together
    // cannot draw the same number.
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        if (tx.isBusy()) {
            res.outcome = AddressSaveResult::Outcome::Busy;
            res.message = QStringLiteral("R目前記錄被鎖定,請重試");
            return res;
        }
        return failed();
    }
    // The band's highest serial and the type of the parent's last child, as stored now.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT MAX(CAST(rtrim(serno) AS INTEGER)) FROM addr "
                             "WHERE CAST(rtrim(serno) AS INTEGER) > ? AND CAST(rtrim(serno) AS INTEGER) <= ?"));
    q.addBindValue(addressBandStart(level));
    q.addBindValue(addressBandEnd(level));
    if (!q.exec() || !q.next())
        return failed();
    // MAX over no rows answers one row holding NULL, so an empty band counts from its start: the
    // first district becomes 200001.
    const int highest = q.value(0).isNull() ? addressBandStart(level) : q.value(0).toInt();
    q.finish();
    q.prepare(QStringLiteral("SELECT type FROM addr WHERE coalesce(rtrim(fatherno), '') = ? ORDER BY serno DESC, _id DESC LIMIT 1"));
    q.addBindValue(bound(parent));
    if (!q.exec())
        return failed();
    // New nodes take over the type of the sibling with the highest serial; under a parent without
    // children the type is empty.
    const QString type = q.next() ? trimmed(q.value(0)) : QString();
    q.finish();

    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT _id FROM addr WHERE rtrim(serno) = ? ORDER BY _id"));
    int next = highest;
    for (const AddressEditRow &r : rows) {
        if (!r.ticked)
            continue;
        QList<qint64> ids;
        // A row whose serial is on file is updated. One with a blank or unknown serial goes on to
        // the insert and gets the next free number, not the one it came with.
        if (!r.serno.trimmed().isEmpty()) {
            find.addBindValue(r.serno.trimmed());
            if (!find.exec())
                return failed();
            while (find.next())
                ids << find.value(0).toLongLong();
            find.finish();
        }
        const QVariantHash values{{QStringLiteral("name"), r.name},
                                  {QStringLiteral("areano"), r.areano},
                                  {QStringLiteral("scoop"), r.scoop}};
        db::StoreError err;
        if (!ids.isEmpty()) {
            // A serial held by more than one stored row is updated in all of them, yet adds one to
            // updated.
            for (qint64 id : ids)
                if (!db::updateRow(db, *t, id, values, &err))
                    return failed(err.kind == db::StoreError::Kind::TooWide ? QStringLiteral("W") + err.text
                                                                            : QStringLiteral("S存檔不成功,請重存!"));
            ++res.updated;
            continue;
        }
        // Tested before counting up, so the last number of the band can still be given: with
        // 199998 stored, 199999 is accepted and one more new row fails the whole save.
        if (next + 1 > addressBandEnd(level))
            return failed(QStringLiteral("W%1的序號已用完,不可再新增").arg(addressLevelName(level)));
        ++next;
        QVariantHash add = values;
        add.insert(QStringLiteral("serno"), QString::number(next));
        add.insert(QStringLiteral("fatherno"), parent);
        add.insert(QStringLiteral("type"), type);
        if (db::insertRow(db, *t, add, &err) < 0)
            return failed(err.kind == db::StoreError::Kind::TooWide ? QStringLiteral("W") + err.text
                                                                    : QStringLiteral("S存檔不成功,請重存!"));
        ++res.added;
    }
    if (!tx.commit())
        return failed();
    res.outcome = AddressSaveResult::Outcome::Saved;
    return res;
}

// ---- conversion --------------------------------------------------------------------------------

AddressFileResult convertPostalTable(const QString &source, const QString &target)
{
    AddressFileResult res;
    db::DbfTable t;
    if (!readWhole(source, t, &res.message))
        return res;
    const QStringList names{QStringLiteral("city"), QStringLiteral("area"), QStringLiteral("road"),
                            QStringLiteral("zipcode"), QStringLiteral("zip3a"), QStringLiteral("scoop")};
    QString missing;
    const QList<int> fields = textFields(t, names, &missing);
    if (fields.isEmpty()) {
        res.message = QStringLiteral("W所選擇的匯入檔格式不正確，請確認(缺少欄位 %1)").arg(missing);
        return res;
    }
    // The working copy: every row the file holds, read once.
    QList<QStringList> rows;
    if (!readRows(source, t, fields, &rows, &res.message))
        return res;
    enum { City, Area, Road, Zip, Zip3, Scoop };
    const auto key = [](const QStringList &r, int f) { return r.at(f).trimmed(); };

    // Level 1: the first row of each city, ordered by its postal code, then by the city text.
    QList<int> cities;
    QSet<QString> seenCity;
    // The first row found stands for the city: its zipcode places the city in the order and its
    // zip3a becomes the node's area code.
    for (int i = 0; i < rows.size(); ++i)
        if (!seenCity.contains(key(rows[i], City))) {
            seenCity.insert(key(rows[i], City));
            cities << i;
        }
    std::stable_sort(cities.begin(), cities.end(), [&](int a, int b) {
        const QString za = key(rows[a], Zip), zb = key(rows[b], Zip);
        if (za != zb)
            return big5Less(za, zb);
        return big5Less(key(rows[a], City), key(rows[b], City));
    });
    // Level 2: the first row of each city and district, ordered by city then district text.
    QList<int> areas;
    QSet<QString> seenArea;
    // The zero character keeps the parts apart: city AB with district C and city A with district
    // BC would otherwise share the key ABC.
    const auto areaKey = [&](int i) { return key(rows[i], City) + QChar(0) + key(rows[i], Area); };
    for (int i = 0; i < rows.size(); ++i)
        if (!seenArea.contains(areaKey(i))) {
            seenArea.insert(areaKey(i));
            areas << i;
        }
    std::stable_sort(areas.begin(), areas.end(), [&](int a, int b) {
        const QString ca = key(rows[a], City), cb = key(rows[b], City);
        if (ca != cb)
            return big5Less(ca, cb);
        return big5Less(key(rows[a], Area), key(rows[b], Area));
    });

    // Rows are laid out in the column order of tree below. Cities and districts are numbered
    // first, because their serials in the two hashes become the fatherno of the level beneath.
    QList<QStringList> out;
    QHash<QString, QString> citySerial, areaSerial;
    int n = addressBandStart(1);
    for (int i : cities) {
        const QString serno = QString::number(++n);
        citySerial.insert(key(rows[i], City), serno);
        out << QStringList{serno, QString(), rows[i][City], rows[i][Zip3], QStringLiteral("0"), QString(), rows[i][City]};
    }
    n = addressBandStart(2);
    for (int i : areas) {
        const QString serno = QString::number(++n);
        areaSerial.insert(areaKey(i), serno);
        out << QStringList{serno, citySerial.value(key(rows[i], City)), rows[i][Area], rows[i][Zip3],
                           QStringLiteral("0"), QString(), rows[i][City]};
    }
    n = addressBandStart(3);
    // The third level takes one node per source row in file order, without merging: rows with the
    // same road but another scoop stay apart.
    for (int i = 0; i < rows.size(); ++i) {
        // The third band runs from 300001 to 999999, so 699,999 rows fit; one more ends the
        // conversion before the target is written.
        if (n + 1 > addressBandEnd(3)) {
            res.message = QStringLiteral("W%1的序號已用完,不可再新增").arg(addressLevelName(3));
            return res;
        }
        QString scoop = rows[i][Scoop];
        // Takes out full-width blanks anywhere in the text; trimmed() alone would remove them just
        // at the ends.
        scoop.remove(QChar(0x3000));
        out << QStringList{QString::number(++n), areaSerial.value(areaKey(i)), rows[i][Road], rows[i][Zip],
                           QStringLiteral("1"), scoop.trimmed(), rows[i][City]};
    }
    const QList<db::DbfTextField> tree{{QStringLiteral("serno"), 6},  {QStringLiteral("fatherno"), 6},
                                       {QStringLiteral("name"), 16},  {QStringLiteral("areano"), 5},
                                       {QStringLiteral("type"), 4},   {QStringLiteral("scoop"), 100},
                                       {QStringLiteral("city"), 6}};
    QString error;
    if (!db::writeTextDbf(target, tree, out, &error)) {
        res.message = QStringLiteral("W資料檔 %1 無法寫入:%2").arg(fileName(target), error);
        return res;
    }
    res.ok = true;
    res.rows = int(out.size());
    return res;
}

// ---- import ------------------------------------------------------------------------------------

namespace {

// The first chain of parent links that comes back to where it started ("a → b → a"), with the
// record of its first node in the file; empty when every chain ends (at a blank parent or one
// the file does not hold). Such a tree would have nodes that no level above reaches.
QString parentLoop(const QList<QVariantHash> &values, const QList<int> &records, int *record)
{
    QHash<QString, QString> parentOf;
    QHash<QString, int> recordOf;
    for (int i = 0; i < values.size(); ++i) {
        const QString serno = values[i].value(QStringLiteral("serno")).toString().trimmed();
        parentOf.insert(serno, values[i].value(QStringLiteral("fatherno")).toString().trimmed());
        recordOf.insert(serno, records[i]);
    }
    QSet<QString> ends;   // nodes whose chain is known to end
    for (int i = 0; i < values.size(); ++i) {
        QStringList chain;
        QString node = values[i].value(QStringLiteral("serno")).toString().trimmed();
        // The walk ends at a blank parent, at a serial the file lacks, or at a node already known
        // to end, so shared upper nodes are not followed again.
        while (!node.isEmpty() && parentOf.contains(node) && !ends.contains(node)) {
            // Meeting a node of the present chain again closes a loop; the nodes before it merely
            // lead in and are cut off. Take record 1 as a under c, record 2 as b under c, record 3
            // as c under b: the chain a, c, b meets c again, the loop is c, b with 2 as its lowest
            // record, and turning it to start there gives "b → c → b".
            if (const qsizetype at = chain.indexOf(node); at >= 0) {
                QStringList loop = chain.mid(at);
                *record = recordOf.value(loop.first());
                for (const QString &n : loop)
                    *record = std::min(*record, recordOf.value(n));
                while (recordOf.value(loop.first()) != *record)
                    loop.append(loop.takeFirst());
                loop << loop.first();
                return loop.join(QStringLiteral(" → "));
            }
            chain << node;
            node = parentOf.value(node);
        }
        for (const QString &n : chain)
            ends.insert(n);
    }
    return {};
}

} // namespace

AddressFileResult importAddressTree(const QSqlDatabase &db, const QString &path)
{
    AddressFileResult res;
    db::DbfTable t;
    if (!readWhole(path, t, &res.message))
        return res;
    const QStringList names{QStringLiteral("serno"), QStringLiteral("fatherno"), QStringLiteral("name"),
                            QStringLiteral("areano"), QStringLiteral("type"), QStringLiteral("scoop")};
    QString missing;
    const QList<int> fields = textFields(t, names, &missing);
    if (fields.isEmpty()) {
        res.message = QStringLiteral("W所選擇的匯入檔格式不正確，請確認");
        return res;
    }
    const db::TableDef *table = db::SchemaRegistry::instance().table(kTable);
    if (!table)
        return res;
    // Every record is checked before the tree is touched: Big5 text, each value within its
    // field of the tree, no serial twice.
    QList<QVariantHash> values;
    QList<int> records;   // the record number of each value
    QSet<QString> serials;
    int record = 0;
    for (int r = 0; r < t.recordCount(); ++r) {
        ++record;
        if (t.isDeleted(r))
            continue;
        QVariantHash v;
        for (int k = 0; k < names.size(); ++k) {
            QString text;
            if (!big5Value(t, r, fields[k], &text)) {
                res.message = recordFault(path, record, names[k], QStringLiteral("不是 Big5 文字"));
                return res;
            }
            // Trailing blanks are the padding of the dBase field. They come off before the width
            // is checked, so a file field wider than the table's passes when its text fits.
            text = text::trimRight(text);
            const db::FieldDef *f = table->field(names[k]);
            db::StoreError err;
            if (f && !db::checkValue(*table, *f, text, &err)) {
                res.message = recordFault(path, record, names[k],
                                          QStringLiteral("超過 %1 個位元組").arg(f->width));
                return res;
            }
            v.insert(names[k], text);
        }
        const QString serno = v.value(QStringLiteral("serno")).toString().trimmed();
        // A blank serial is treated like the others: one record may have it, a second is refused
        // as a repeat.
        if (serials.contains(serno)) {
            res.message = recordFault(path, record, QStringLiteral("serno"),
                                      QStringLiteral("序號 %1 重複").arg(serno));
            return res;
        }
        serials.insert(serno);
        values << v;
        records << record;
    }
    if (const QString loop = parentLoop(values, records, &record); !loop.isEmpty()) {
        res.message = recordFault(path, record, QStringLiteral("fatherno"), QStringLiteral("上層序號形成循環(%1)").arg(loop));
        return res;
    }

    db::WriteTransaction tx(db);
    const QString failed = QStringLiteral("W資料檔 %1 匯入不成功,地址資料未變更").arg(fileName(path));
    if (!tx.isActive()) {
        res.message = tx.isBusy() ? QStringLiteral("R目前記錄被鎖定,請重試") : failed;
        return res;
    }
    QSqlQuery q(db);
    // The delete and the inserts share one transaction, so a failed insert returns without a
    // commit and the old tree stays, as the message says.
    if (!q.exec(QStringLiteral("DELETE FROM addr"))) {
        res.message = failed;
        return res;
    }
    for (const QVariantHash &v : std::as_const(values)) {
        db::StoreError err;
        if (db::insertRow(db, *table, v, &err) < 0) {
            res.message = failed;
            return res;
        }
    }
    if (!tx.commit()) {
        res.message = failed;
        return res;
    }
    res.ok = true;
    res.rows = int(values.size());
    return res;
}

} // namespace vm::customers
