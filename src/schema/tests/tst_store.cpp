// The store built from the registry: a new site gets every table, field and tag; reopening
// changes nothing; writes are checked; write transactions lock and nest.

#include "platform/db/buildprograms.h"
#include "platform/db/collation.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"
#include "schema/schema.h"

#include <QRegularExpression>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace vm::db;
using vm::text::Decimal;

class tst_store : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { vm::schema::registerAll(); }
    void registryHoldsEveryTable();
    void userDefinedFieldsKeepTheirPlace_data();
    void userDefinedFieldsKeepTheirPlace();
    void newSiteGetsEveryFieldAndTag();
    void reopeningChangesNothing();
    void buildProgramStatusTexts();
    void rebuildEmptiesOnlyItsDatabase();
    void valuesRoundTripWithoutNulls();
    void widthRefusedNamingField_data();
    void widthRefusedNamingField();
    void documentKeysAreUnique_data();
    void documentKeysAreUnique();
    void ordinaryTagsAllowDuplicates();
    void lineViewsReadThroughAnIndex();
    void browseSortsReadThroughAnIndex();
    void writeLockExcludesSecondConnection();
    void nestedTransactionIsSavepoint();
    void readsTogetherSeeOneState();
    void textSortsInBig5Order();
    void damagedFileIsNeverBuiltOver_data();
    void damagedFileIsNeverBuiltOver();
    void readOnlyFileIsKnownAtOpening();
};

void tst_store::registryHoldsEveryTable()
{
    const SchemaRegistry &reg = SchemaRegistry::instance();
    const QHash<QString, int> perDb = {{"OR", 34}, {"CR", 5}, {"ST", 8}, {"GA", 1}, {"TAX", 7}};
    int tags = 0;
    for (auto it = perDb.constBegin(); it != perDb.constEnd(); ++it)
        QCOMPARE(reg.tables(it.key()).size(), it.value());
    for (const TableDef *t : reg.tables()) {
        tags += t->indexes.size();
        QSet<QString> names;
        for (const FieldDef &f : t->fields)
            QVERIFY2(!names.contains(f.name), qPrintable(t->name + "." + f.name));
        for (const IndexDef &ix : t->indexes)
            for (const QString &f : ix.fields)
                QVERIFY2(t->hasField(f), qPrintable(t->name + " tag " + ix.tag));
    }
    // 54 tables of the five databases and the settlement's period counter.
    QCOMPARE(reg.tables().size(), 55);
    QVERIFY(reg.table("chiseqno"));
    QCOMPARE(tags, 50);
    // Tables whose field counts are stated.
    const QHash<QString, int> counts = {{"ctm", 111}, {"svevent", 103}, {"goods", 123}, {"ctmrec", 32},
                                        {"ctmritem", 12}, {"wkmsg", 22}, {"usermark", 17}, {"useritem", 18},
                                        {"company", 20}, {"seqno", 19}, {"ctmcitem", 8}, {"addr", 6}};
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        QCOMPARE(reg.table(it.key())->fields.size(), it.value());
    // Spot checks of order and types.
    const TableDef *sv = reg.table("svevent");
    const QStringList svNames = sv->fieldNames();
    const int ck01 = svNames.indexOf("ck01");
    QCOMPARE(svNames.at(ck01 - 1), QStringLiteral("oktime"));
    QCOMPARE(svNames.at(ck01 + 41), QStringLiteral("ck42"));
    QCOMPARE(svNames.at(ck01 + 42), QStringLiteral("note1"));
    QCOMPARE(sv->fields.last().name, QStringLiteral("supno"));
    const FieldDef *tax = reg.table("orcashin")->field("tax");
    QCOMPARE(tax->type, FieldType::Numeric);
    QCOMPARE(tax->width, 14);
    QCOMPARE(tax->decimals, 2);
    QCOMPARE(reg.table("useritem")->field("ok9")->type, FieldType::Logical);
    QVERIFY(reg.table("usermark")->field("logid")->width >= 100);
}

void tst_store::userDefinedFieldsKeepTheirPlace_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("ctm") << "ctm" << "parentrem" << "affined";
    QTest::newRow("goods") << "goods" << "pdcost1" << "picpath1";
}

// The twenty caption and field pairs sit, as stored, between the same two fields: the captions
// C(24) first, then the fields C(60).
void tst_store::userDefinedFieldsKeepTheirPlace()
{
    QFETCH(QString, table);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const TableDef *t = SchemaRegistry::instance().table(table);
    QVERIFY(t);
    const QStringList names = t->fieldNames();
    const int first = names.indexOf(before) + 1;
    QVERIFY(first > 0);
    QCOMPARE(names.value(first + 40), after);
    for (int i = 0; i < 40; ++i) {
        const FieldDef &f = t->fields.at(first + i);
        const int n = i % 20 + 1;
        QCOMPARE(f.name, (i < 20 ? QStringLiteral("udfcap%1") : QStringLiteral("udffld%1")).arg(n));
        QCOMPARE(f.type, FieldType::Char);
        QCOMPARE(f.width, i < 20 ? 24 : 60);
        QCOMPARE(f.decimals, 0);
    }
}

static QStringList columnsOf(QSqlDatabase db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('%1') ORDER BY cid").arg(table));
    while (q.next())
        out << q.value(0).toString() + ' ' + q.value(1).toString() + (q.value(2).toBool() ? " NN" : "");
    return out;
}

static QStringList indexesOf(QSqlDatabase db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list('%1') WHERE origin = 'c' ORDER BY name").arg(table));
    while (q.next()) {
        QStringList cols;
        QSqlQuery c(db);
        c.exec(QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(q.value(0).toString()));
        while (c.next())
            cols << c.value(0).toString();
        out << q.value(0).toString() + (q.value(1).toBool() ? " U " : " ") + cols.join(',');
    }
    return out;
}

void tst_store::newSiteGetsEveryFieldAndTag()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.filePath("data")));
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    QVERIFY(store.wasCreated());
    QVERIFY(QFile::exists(site.filePath("data/vmerp.db")));
    QSqlDatabase db = store.connection();

    QSqlQuery q(db);
    QVERIFY(q.exec("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND sql LIKE '%STRICT'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 55);

    for (const TableDef *t : SchemaRegistry::instance().tables()) {
        QStringList expected{"_id INTEGER"};
        for (const FieldDef &f : t->fields)
            expected << f.name + ' ' + (sqliteColumnType(f).startsWith("TEXT") ? "TEXT" : "INTEGER") + " NN";
        QCOMPARE(columnsOf(db, t->name), expected);
        QStringList tags;
        for (const IndexDef &ix : t->indexes + lineIndexes(*t) + t->sortIndexes + t->searchIndexes)
            tags << indexName(*t, ix) + (ix.unique ? " U " : " ") + ix.fields.join(',');
        tags.sort();
        QCOMPARE(indexesOf(db, t->name), tags);
    }
    QVERIFY(q.exec("PRAGMA journal_mode"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(q.exec("PRAGMA synchronous"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);   // FULL
}

void tst_store::reopeningChangesNothing()
{
    QTemporaryDir site;
    const QString path = Store::fileIn(site.filePath("data"));
    QString schemaBefore;
    {
        Store store(path);
        QVERIFY(store.open());
        QSqlDatabase db = store.connection();
        StoreError msg;
        QVERIFY(insertRow(db, *SchemaRegistry::instance().table("ckind"), {{"line_no", 1}, {"ckindno", "VIP"}}, &msg) > 0);
        QSqlQuery q(db);
        q.exec("SELECT group_concat(sql, ';') FROM sqlite_schema");
        q.next();
        schemaBefore = q.value(0).toString();
    }
    Store again(path);
    QStringList status;
    QVERIFY(again.open(nullptr, [&](const QString &s) { status << s; }));
    QVERIFY(!again.wasCreated());
    QVERIFY(status.isEmpty());
    QSqlQuery q(again.connection());
    q.exec("SELECT group_concat(sql, ';') FROM sqlite_schema");
    q.next();
    QCOMPARE(q.value(0).toString(), schemaBefore);
    q.exec("SELECT ckindno FROM ckind");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("VIP"));
}

void tst_store::buildProgramStatusTexts()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QStringList status;
    QVERIFY(store.open(nullptr, [&](const QString &s) { status << s; }));
    // The message database in creation order, then its views once the views are declared.
    const int at = status.indexOf("Creating table CRWKSEQNO...");
    QVERIFY(at > 0);
    QCOMPARE(status.at(at - 1), QStringLiteral("Creating database..."));
    QCOMPARE(status.mid(at, 5), (QStringList{"Creating table CRWKSEQNO...", "Creating table CRSEQNO...",
                                             "Creating table WKMSG...", "Creating table SVESEQNO...",
                                             "Creating table SVEVENT..."}));
    QCOMPARE(status.first(), QStringLiteral("Creating database..."));
    QCOMPARE(status.at(1), QStringLiteral("Creating table CKIND..."));
    QCOMPARE(status.count("Finished."), 5);
    QCOMPARE(status.last(), QStringLiteral("Finished."));
}

void tst_store::rebuildEmptiesOnlyItsDatabase()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const SchemaRegistry &reg = SchemaRegistry::instance();
    StoreError msg;
    QVERIFY(insertRow(db, *reg.table("wkmsg"), {{"tradeno", "T1"}}, &msg) > 0);
    QVERIFY(insertRow(db, *reg.table("sales"), {{"salesno", "S1"}}, &msg) > 0);
    QVERIFY(_indexcr(db));
    QSqlQuery q(db);
    q.exec("SELECT (SELECT count(*) FROM wkmsg), (SELECT count(*) FROM sales)");
    q.next();
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toInt(), 1);
}

void tst_store::valuesRoundTripWithoutNulls()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const TableDef &stay = *SchemaRegistry::instance().table("stay");
    StoreError msg;
    const qint64 id = insertRow(db, stay, {{"stayno", "S00001"}, {"hprice", QVariant::fromValue(Decimal::fromString("1234.5678"))},
                                           {"stdate", QDate(2024, 1, 31)}}, &msg);
    QVERIFY2(id > 0, qPrintable(msg.text));
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM stay WHERE _id = %1").arg(id));
    QVERIFY(q.next());
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        QVERIFY2(!r.isNull(i), qPrintable(r.fieldName(i)));
    QCOMPARE(r.value("hprice").toLongLong(), 12345678LL);
    QCOMPARE(r.value("stdate").toString(), QStringLiteral("2024-01-31"));
    QCOMPARE(r.value("enddate").toString(), QString());
    QCOMPARE(fromStorage(*stay.field("hprice"), r.value("hprice")).value<Decimal>().toString(4), QStringLiteral("1234.5678"));
    // A 10-character customer number copied into a wider field still matches in a join.
    QVERIFY(insertRow(db, *SchemaRegistry::instance().table("ctm"), {{"ctmno", "C000000001"}}, &msg) > 0);
    QVERIFY(insertRow(db, *SchemaRegistry::instance().table("orsitem"), {{"ctmno", "C000000001     "}}, &msg) > 0);
    QVERIFY(q.exec("SELECT count(*) FROM ctm JOIN orsitem ON orsitem.ctmno = ctm.ctmno") && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM stay WHERE _id = %1").arg(id)) && q.next());
    // STRICT refuses a value of the wrong kind written past the checked path.
    QVERIFY(!q.exec("UPDATE stay SET hprice = 'abc'"));
    QVERIFY(!q.exec("UPDATE stay SET stayno = NULL"));
}

void tst_store::widthRefusedNamingField_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("ascii at width") << "orsalc" << "salcno" << QVariant("123456789012345") << true;
    QTest::newRow("ascii over width") << "orsalc" << "salcno" << QVariant("1234567890123456") << false;
    QTest::newRow("chinese counts two bytes") << "sales" << "salesname" << QVariant("王小明大同") << true;
    QTest::newRow("chinese over by one byte") << "sales" << "salesname" << QVariant("王小明大同A") << false;
    QTest::newRow("trailing blanks do not count") << "sales" << "salesname" << QVariant("王小明大同   ") << true;
    QTest::newRow("N(5,1) largest") << "rstitem" << "line_no" << QVariant("999.9") << true;
    QTest::newRow("N(5,1) too large") << "rstitem" << "line_no" << QVariant("1000") << false;
    QTest::newRow("N(10,4) tax of a booking") << "orsalc" << "tax" << QVariant("100000") << false;
    QTest::newRow("N(14,4) tax of a stay") << "stay" << "tax" << QVariant("100000") << true;
}

void tst_store::widthRefusedNamingField()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, fits);
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const TableDef &t = *SchemaRegistry::instance().table(table);
    StoreError msg;
    const qint64 id = insertRow(db, t, {{field, value}}, &msg);
    QCOMPARE(id > 0, fits);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    q.next();
    QCOMPARE(q.value(0).toInt(), fits ? 1 : 0);
    if (!fits) {
        QVERIFY2(msg.kind == StoreError::Kind::TooWide && msg.text.contains(table + "." + field), qPrintable(msg.text));
        // An update is refused the same way; the stored row keeps its value.
        const qint64 ok = insertRow(db, t, {}, &msg);
        QVERIFY(ok > 0);
        QVERIFY(!updateRow(db, t, ok, {{field, value}}, &msg));
        QVERIFY(msg.kind == StoreError::Kind::TooWide && msg.text.contains(table + "." + field));
    }
    QVERIFY(insertRow(db, t, {{"nosuchfield", 1}}, &msg) < 0);
    QVERIFY(msg.kind == StoreError::Kind::NoField && msg.text.contains("nosuchfield"));
}

void tst_store::documentKeysAreUnique_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("customer") << "ctm" << "ctmno";
    QTest::newRow("booking") << "orsalc" << "salcno";
    QTest::newRow("stay") << "stay" << "stayno";
    QTest::newRow("deposit") << "orprepay" << "orpno";
    QTest::newRow("refund") << "revoke" << "rvkno";
    QTest::newRow("settlement") << "orcashin" << "cashino";
    QTest::newRow("voucher") << "cash" << "tradeno";
    QTest::newRow("message") << "svevent" << "tradeno";
    QTest::newRow("to-do") << "wkmsg" << "tradeno";
    QTest::newRow("issued invoice") << "id_recp" << "recpno";
}

void tst_store::documentKeysAreUnique()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const TableDef &t = *SchemaRegistry::instance().table(table);
    StoreError msg;
    QVERIFY(insertRow(db, t, {{field, "A00001"}}, &msg) > 0);
    // Trailing blanks are not part of a key.
    QCOMPARE(insertRow(db, t, {{field, "A00001  "}}, &msg), -1);
    QVERIFY2(msg.kind == StoreError::Kind::Duplicate && msg.text.startsWith("此編號已存在檔內")
                 && msg.text.contains(table + "." + field),
             qPrintable(msg.text));
    // Once the first row is deleted the number is free again.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM %1").arg(table)));
    QVERIFY(insertRow(db, t, {{field, "A00001"}}, &msg) > 0);
}

void tst_store::ordinaryTagsAllowDuplicates()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    StoreError msg;
    for (const char *table : {"rstitem", "goods", "sales", "costi"}) {
        const TableDef &t = *SchemaRegistry::instance().table(table);
        const QString key = t.indexes.first().fields.first();
        QVERIFY(insertRow(db, t, {{key, "K1"}}, &msg) > 0);
        QVERIFY2(insertRow(db, t, {{key, "K1"}}, &msg) > 0, table);
    }
}

// A document's lines are found through an index on the header's key, never by reading the table.
void tst_store::lineViewsReadThroughAnIndex()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.filePath("data")));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    int lineViews = 0;
    for (const ViewDef *v : SchemaRegistry::instance().views()) {
        const bool byHeader = std::any_of(v->params.cbegin(), v->params.cend(), [](const ViewParam &p) {
            return p.source == ViewParam::Source::HeaderRow;
        });
        if (!byHeader || v->sourceTables.size() != 1)
            continue;
        ++lineViews;
        QSqlQuery q(db);
        QVERIFY2(q.prepare("EXPLAIN QUERY PLAN " + v->sql), qPrintable(v->name));
        for (const ViewParam &p : v->params)
            q.bindValue(':' + p.name, QString());
        QVERIFY2(q.exec(), qPrintable(v->name));
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(!plan.join('\n').contains(QRegularExpression("SCAN " + v->sourceTables.first() + "\\b")),
                 qPrintable(v->name + ": " + plan.join("; ")));
    }
    QVERIFY(lineViews > 10);
}

// A browse page in the order of a declared sort, and the count that places a sought key, read
// through that sort's index: no sort step, no scan of the table.
void tst_store::browseSortsReadThroughAnIndex()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.filePath("data")));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    int sorts = 0;
    for (const TableDef *t : SchemaRegistry::instance().tables()) {
        for (const IndexDef &ix : t->sortIndexes) {
            ++sorts;
            const QString key = quoteName(ix.fields.first()) + " COLLATE big5";
            for (const QString &sql : {QString("SELECT * FROM %1 WHERE %2 >= ? ORDER BY %2, \"_id\" LIMIT 60"),
                                       QString("SELECT count(*) FROM %1 WHERE %2 < ?")}) {
                QSqlQuery q(db);
                QVERIFY(q.prepare("EXPLAIN QUERY PLAN " + sql.arg(quoteName(t->name), key)));
                q.addBindValue(QString());
                QVERIFY(q.exec());
                QStringList plan;
                while (q.next())
                    plan << q.value(3).toString();
                const QString text = plan.join("; ");
                QVERIFY2(text.contains(indexName(*t, ix)) && !text.contains("TEMP B-TREE"),
                         qPrintable(t->name + ": " + text));
            }
        }
    }
    QVERIFY(sorts > 0);
}

void tst_store::writeLockExcludesSecondConnection()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    store.setBusyTimeout(100);
    QVERIFY(store.open());
    QSqlDatabase a = store.connection("a");
    QSqlDatabase b = store.connection("b");
    QVERIFY(a.connectionName() != b.connectionName());
    {
        WriteTransaction ta(a);
        QVERIFY(ta.isActive());
        WriteTransaction tb(b);
        QVERIFY(!tb.isActive());
        QVERIFY(tb.isBusy());
        // Readers are not blocked by the writer.
        QSqlQuery r(b);
        QVERIFY(r.exec("SELECT count(*) FROM seqno"));
    }
    WriteTransaction tb(b);
    QVERIFY(tb.isActive());
    QVERIFY(tb.commit());
}

void tst_store::nestedTransactionIsSavepoint()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const TableDef &t = *SchemaRegistry::instance().table("kind");
    StoreError msg;
    {
        WriteTransaction outer(db);
        QVERIFY(outer.isActive() && !outer.isNested());
        QVERIFY(WriteTransaction::activeOn(db));
        insertRow(db, t, {{"kindno", "kept"}}, &msg);
        {
            WriteTransaction inner(db);
            QVERIFY(inner.isActive() && inner.isNested());
            insertRow(db, t, {{"kindno", "undone"}}, &msg);
        }   // rolled back to the savepoint
        {
            WriteTransaction inner(db);
            insertRow(db, t, {{"kindno", "inner kept"}}, &msg);
            QVERIFY(inner.commit());
        }
        QVERIFY(outer.commit());
    }
    QVERIFY(!WriteTransaction::activeOn(db));
    QSqlQuery q(db);
    q.exec("SELECT group_concat(kindno, ',') FROM (SELECT kindno FROM kind ORDER BY _id)");
    q.next();
    QCOMPARE(q.value(0).toString(), QStringLiteral("kept,inner kept"));
}

// Reads made together see the store as it was when the first of them ran; another station's
// write shows after they end. A write begun among them is stored as any other.
void tst_store::readsTogetherSeeOneState()
{
    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase a = store.connection("a");
    QSqlDatabase b = store.connection("b");
    const TableDef &t = *SchemaRegistry::instance().table("kind");
    StoreError msg;
    const auto kinds = [](const QSqlDatabase &db) {
        QSqlQuery q(db);
        return q.exec("SELECT count(*) FROM kind") && q.next() ? q.value(0).toInt() : -1;
    };
    {
        ReadTogether together(a);
        QVERIFY(together.isActive());
        QCOMPARE(kinds(a), 0);
        QVERIFY(insertRow(b, t, {{"kindno", "other"}}, &msg));
        QCOMPARE(kinds(a), 0);   // the reads together see one state
        ReadTogether inner(a);
        QVERIFY(!inner.isActive());
    }
    QCOMPARE(kinds(a), 1);
    {
        ReadTogether together(a);
        QCOMPARE(kinds(a), 1);
        WriteTransaction tx(a);   // ends the reads together first
        QVERIFY(tx.isActive() && !tx.isNested());
        QVERIFY(insertRow(a, t, {{"kindno", "own"}}, &msg));
        QVERIFY(tx.commit());
    }
    QCOMPARE(kinds(b), 2);
    {
        WriteTransaction tx(a);
        ReadTogether together(a);   // inside a write it does nothing
        QVERIFY(!together.isActive());
        tx.rollback();
    }
    {
        ReadTogether together(a);
        QVERIFY(together.isActive());
    }
    QVERIFY(WriteTransaction(a).commit());   // nothing left open on the connection
}

void tst_store::textSortsInBig5Order()
{
    // Unicode order would be 一 丁 七 乙 李 林 王 陳; the stored files sort by Big5 code.
    const QStringList big5Order = {"1", "A", "Ab", "一", "乙", "丁", "七", "王", "李", "林", "陳"};
    for (int i = 0; i + 1 < big5Order.size(); ++i)
        QVERIFY2(compareBig5(big5Order[i], big5Order[i + 1]) < 0, qPrintable(big5Order[i]));
    QCOMPARE(compareBig5("王", "王"), 0);

    QTemporaryDir site;
    Store store(Store::fileIn(site.path()));
    QVERIFY(store.open());
    QSqlDatabase db = store.connection();
    const TableDef &ctm = *SchemaRegistry::instance().table("ctm");
    StoreError msg;
    QStringList shuffled = big5Order;
    std::reverse(shuffled.begin(), shuffled.end());
    for (const QString &n : shuffled)
        QVERIFY(insertRow(db, ctm, {{"ctmno", n}, {"ctmname", n}}, &msg) > 0);
    QSqlQuery q(db);
    QVERIFY(q.exec("SELECT ctmno FROM ctm ORDER BY ctmno"));
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, big5Order);
    // A seek from a start value runs through the unique tag in the same order.
    QVERIFY(q.prepare("SELECT ctmno FROM ctm WHERE ctmno >= ? ORDER BY ctmno LIMIT 2"));
    q.addBindValue("丁");
    QVERIFY(q.exec());
    got.clear();
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, (QStringList{"丁", "七"}));

    // Keys sharing their start compare in the store as they do in the program: the shared
    // characters decide nothing, the first different one (or the shorter key) does.
    const QList<QPair<QString, QString>> pairs = {
        {"客戶000123", "客戶000124"}, {"王李", "王林"}, {"王林", "王李"}, {"王", "王王"}, {"王A", "王"},
        {"客戶", "客戶"}, {"AB王", "AB一"}, {"陳1", "陳10"}, {"ab", "aB"}, {"一乙", "一丁"}};
    QVERIFY(q.prepare("SELECT CASE WHEN ? < ? COLLATE big5 THEN -1 WHEN ? = ? COLLATE big5 THEN 0 ELSE 1 END"));
    for (const auto &[a, b] : pairs) {
        q.bindValue(0, a);
        q.bindValue(1, b);
        q.bindValue(2, a);
        q.bindValue(3, b);
        QVERIFY(q.exec() && q.next());
        const int program = compareBig5(a, b);
        QCOMPARE(q.value(0).toInt(), program < 0 ? -1 : (program > 0 ? 1 : 0));
    }
}

// A file that is not a whole store of this program is refused and left byte for byte as it was;
// only a missing or empty file is built.
void tst_store::damagedFileIsNeverBuiltOver_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");   // empty: the store opens
    QTest::newRow("stamp set to 0, tables kept") << "stamp0" << "沒有本系統的版本標記";
    QTest::newRow("an unknown stamp") << "stamp9" << "版本標記(9)";
    QTest::newRow("a table the registry does not know") << "extra" << "不認得的資料表(strange)";
    QTest::newRow("junk") << "junk" << "不是本系統的資料庫";
    QTest::newRow("a folder") << "folder" << "是一個資料夾";
    QTest::newRow("zero length: built") << "empty" << "";
}

void tst_store::damagedFileIsNeverBuiltOver()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir site;
    const QString path = Store::fileIn(site.filePath("data"));
    QDir().mkpath(site.filePath("data"));
    {
        Store store(path);
        QVERIFY(store.open());
        QSqlQuery q(store.connection());
        QVERIFY(q.exec("INSERT INTO orsalc (salcno) VALUES ('B001')"));
        if (damage == "stamp0")
            QVERIFY(q.exec("PRAGMA user_version=0"));
        else if (damage == "stamp9")
            QVERIFY(q.exec("PRAGMA user_version=9"));
        else if (damage == "extra")
            QVERIFY(q.exec("CREATE TABLE strange (x TEXT)"));
        QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        store.closeConnections();
    }
    if (damage == "junk" || damage == "empty" || damage == "folder") {
        for (const QString &f : QDir(site.filePath("data")).entryList(QDir::Files))
            QFile::remove(site.filePath("data/" + f));
        if (damage == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (damage == "junk")
                f.write(QByteArray(8192, 'x'));
        }
    }
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();

    Store store(path);
    QString error;
    const bool opened = store.open(&error);
    if (message.isEmpty()) {
        QVERIFY2(opened, qPrintable(error));
        QVERIFY(store.wasCreated());
    } else {
        QVERIFY(!opened);
        QVERIFY2(error.contains(message) && error.contains(QStringLiteral("備份資料夾")), qPrintable(error));
        QCOMPARE(bytes(), before);
    }
    store.closeConnections();
}

// A store file this user cannot write opens for reading and says so at once.
void tst_store::readOnlyFileIsKnownAtOpening()
{
    QTemporaryDir site;
    const QString path = Store::fileIn(site.filePath("data"));
    {
        Store store(path);
        QVERIFY(store.open());
        QVERIFY(!store.isReadOnly());
        store.closeConnections();
    }
    // The tests run as root, whom file modes do not stop: the file is made immutable instead.
    if (QProcess::execute("chattr", {"+i", path}) != 0)
        QSKIP("chattr cannot make the file immutable on this file system");
    Store store(path);
    QString error;
    const bool opened = store.open(&error);
    QProcess::execute("chattr", {"-i", path});
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(store.isReadOnly());
    QVERIFY(store.readOnlyNotice().contains(QStringLiteral("資料可以查看,但不能存檔")));
    store.closeConnections();
}

QTEST_GUILESS_MAIN(tst_store)
#include "tst_store.moc"
