// Table helpers: opening by name, locks with Retry/Cancel, temporary tables, lookups and the
// customer-query filter, on a real store in a temporary site.

#include "common/chartobject.h"
#include "common/tablehelpers.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"
#include "testsupport/storesite.h"

// These tests wait for a locked store only briefly.
struct StoreSite : vm::test::StoreSite {
    explicit StoreSite(int busyTimeoutMs = 50) : vm::test::StoreSite(busyTimeoutMs) {}
};

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace {

// Builds the number from its text, so that 1000.25 is exact and never passes through a
// floating-point value.
Decimal dec(const char *s) { return Decimal::fromString(QString::fromLatin1(s)); }

// Answers a lock question by letting the other station finish first, then asks to retry.
class ReleasingMessenger : public Messenger
{
public:
    // Puts itself in place as the current messenger and remembers the one before, which the
    // destructor sets back. It therefore has to be destroyed before the messenger it replaced.
    explicit ReleasingMessenger(std::function<void()> release) : m_release(std::move(release)), m_prev(setMessenger(this)) {}
    ~ReleasingMessenger() override { setMessenger(m_prev); }
    int ask(const BoxRequest &r) override
    {
        // The original text is noted, with the leading letter that the tests expect in it.
        texts << r.original;
        // The release runs at the first question only and is then cleared. Since the answer is
        // always Retry, the release must really free the lock, or the question would come again
        // and again.
        if (m_release) {
            m_release();
            m_release = nullptr;
        }
        return BoxRetry;
    }
    void status(const BoxRequest &) override {}
    QStringList texts;

private:
    std::function<void()> m_release;
    Messenger *m_prev;
};

class KeyRecorder : public QObject
{
public:
    QList<int> keys;
    bool event(QEvent *e) override
    {
        // A plain QObject has no key handler of its own, so key presses are picked up here and
        // still passed on to the base class.
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(e)->key();
        return QObject::event(e);
    }
};

} // namespace

class tst_tablehelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openByNameOrPath();
    void openonlyRefusesAliasInUse();
    void lookupsReturnTypedEmptyValues_data();
    void lookupsReturnTypedEmptyValues();
    void lookupResultExpressions();
    void lookupRejectsUnknownNames();
    void twoKeyLookupWithNumericKey();
    void seekThroughTag();
    void gatherRows_data();
    void gatherRows();
    void zapelseFilters();
    void createdbfMakesTheFields();
    void lockRetryThenCancel();
    void lockRetryAfterOtherStationFinished();
    void appendUnderRecordLockIsCommittedAtUnlock();
    void memoTrimAndEnterKey();
    void gengraph_data();
    void gengraph();
};

void tst_tablehelpers::openByNameOrPath()
{
    StoreSite s;
    QVERIFY(s.ok);
    TableSet set;
    // Folder and extension are dropped and the case is lowered, so this path and the bare name
    // seqno mean the same table.
    OpenTable *t = openfile(set, QStringLiteral("data\\SEQNO.DBF"));
    QVERIFY(t);
    QCOMPARE(t->alias(), QStringLiteral("seqno"));
    QCOMPARE(t->def().name, QStringLiteral("seqno"));
    QVERIFY(!t->isExclusive());
    // The set holds one table per alias. A pointer from openfile() stays shared with whoever opens
    // the same name again, and set.close() ends it for all of them.
    QCOMPARE(openfile(set, "seqno"), t);   // already open: the same table
    QVERIFY(!openfile(set, "nosuchtable"));
    set.close("seqno");
    QVERIFY(!set.table("seqno"));
}

void tst_tablehelpers::openonlyRefusesAliasInUse()
{
    StoreSite s;
    TableSet set;
    QVERIFY(openfile(set, "ctm"));
    // The blanks around the name are trimmed before the comparison, so the alias counts as in use.
    // The message shows the trimmed name.
    QVERIFY(!openonly(set, " ctm "));
    QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("W檔案使用中(ctm)")});
    // A table that is not open yet is opened for this set alone, and no further message comes.
    QVERIFY(openonly(set, "house")->isExclusive());
    QCOMPARE(s.messenger().texts().size(), 1);
}

void tst_tablehelpers::lookupsReturnTypedEmptyValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("atEnd");
    // A key that is not found gives the empty value of the result's own type: empty text, decimal
    // zero, integer 0 or an invalid date. Callers can go on calculating without asking first
    // whether there was a row.
    QTest::newRow("text, no row") << "S99" << "ctmname" << QVariant(QString()) << true;
    QTest::newRow("number, no row") << "S99" << "hprice" << QVariant::fromValue(Decimal()) << true;
    QTest::newRow("integer, no row") << "S99" << "imaxno" << QVariant(0) << true;
    QTest::newRow("date, no row") << "S99" << "stdate" << QVariant(QDate()) << true;
    // An expression with a minus counts as a number, so its empty value is a decimal zero.
    QTest::newRow("expression, no row") << "S99" << "tamount-moneypay" << QVariant::fromValue(Decimal()) << true;
    QTest::newRow("text found") << "S01" << "ctmname" << QVariant(QStringLiteral("王小明")) << false;
    QTest::newRow("trailing blanks of the key ignored") << "S01   " << "ctmname" << QVariant(QStringLiteral("王小明")) << false;
    QTest::newRow("date found") << "S01" << "stdate" << QVariant(QDate(2024, 3, 10)) << false;
    // Worked through with the row below: 3000 - 1000.25 - 500 - 265.25 = 1234.5.
    QTest::newRow("balance of a stay") << "S01" << "tamount-moneypay-orpay-discount" << QVariant::fromValue(dec("1234.5")) << false;
}

void tst_tablehelpers::lookupsReturnTypedEmptyValues()
{
    QFETCH(QString, key);
    QFETCH(QString, result);
    QFETCH(QVariant, expected);
    QFETCH(bool, atEnd);
    StoreSite s;
    s.add("stay", {{"stayno", "S01"}, {"ctmname", "王小明"}, {"stdate", QDate(2024, 3, 10)},
                   {"tamount", QVariant::fromValue(dec("3000"))}, {"moneypay", QVariant::fromValue(dec("1000.25"))},
                   {"orpay", QVariant::fromValue(dec("500"))}, {"discount", QVariant::fromValue(dec("265.25"))}});
    TableSet set;
    OpenTable *t = openfile(set, "stay");
    const QVariant v = getfldname(set, key, "stay", "stayno", result);
    // The type is compared on its own, because values of different numeric types can compare as
    // equal.
    QCOMPARE(v.metaType(), expected.metaType());
    QCOMPARE(v, expected);
    // The lookup moves the row position of the open table: it stands at the end after a miss and
    // on the row after a hit. A miss is an ordinary result and brings no message.
    QCOMPARE(t->eof(), atEnd);
    QVERIFY(s.messenger().texts().isEmpty());
}

void tst_tablehelpers::lookupResultExpressions()
{
    StoreSite s;
    s.add("orsitem", {{"salcno", "B1"}, {"pkno", 1}, {"saleprice", QVariant::fromValue(dec("1500"))},
                      {"tradeqty", QVariant::fromValue(dec("3"))}, {"hsno", "101"}, {"rem", "海景"}});
    TableSet set;
    openfile(set, "orsitem");
    // With the stored values this is 1500 * 3 = 4500, and the next line gives (1500 - 500) / 4 =
    // 250, so brackets are respected.
    QCOMPARE(getfldname(set, "B1", "orsitem", "salcno", "saleprice * tradeqty").value<Decimal>(), dec("4500"));
    QCOMPARE(getfldname(set, "B1", "orsitem", "salcno", "(saleprice - 500) / 4").value<Decimal>(), dec("250"));
    // Text fields joined by + keep their stored width.
    QCOMPARE(getfldname(set, "B1", "orsitem", "salcno", "hsno+rem").toString(),
             QStringLiteral("101            海景"));
}

void tst_tablehelpers::lookupRejectsUnknownNames()
{
    StoreSite s;
    s.add("stay", {{"stayno", "S01"}});
    TableSet set;
    openfile(set, "stay");
    // Neither an unknown field nor SQL in the expression reaches the store.
    QCOMPARE(getfldname(set, "S01", "stay", "stayno", "nosuch").toString(), QString());
    QCOMPARE(getfldname(set, "S01", "stay", "stayno", "1; DROP TABLE stay").toString(), QString());
    // The key field is checked like the result field. The two cases after this are text minus a
    // number, which cannot be calculated, and a table that was not opened in this set. All five
    // return empty text with one warning each.
    QCOMPARE(getfldname(set, "S01", "stay", "nosuchkey", "stayno").toString(), QString());
    QCOMPARE(getfldname(set, "S01", "stay", "stayno", "ctmname - hprice").toString(), QString());
    QCOMPARE(getfldname(set, "S01", "notopen", "stayno", "stayno").toString(), QString());
    QCOMPARE(s.messenger().count('W'), 5);
    QCOMPARE(s.count("stay"), 1);
    // A key is a value, never SQL text.
    QCOMPARE(getfldname(set, "x' OR '1'='1", "stay", "stayno", "stayno").toString(), QString());
}

void tst_tablehelpers::twoKeyLookupWithNumericKey()
{
    StoreSite s;
    // Each key alone matches two rows, B1 twice and number 2 twice. Only both together single out
    // 102.
    s.add("orsitem", {{"salcno", "B1"}, {"pkno", 1}, {"hsno", "101"}});
    s.add("orsitem", {{"salcno", "B1"}, {"pkno", 2}, {"hsno", "102"}});
    s.add("orsitem", {{"salcno", "B2"}, {"pkno", 2}, {"hsno", "201"}});
    TableSet set;
    openfile(set, "orsitem");
    QCOMPARE(get2fldname(set, "B1", 2, "orsitem", "salcno", "pkno", "hsno").toString(), QStringLiteral("102"));
    QCOMPARE(get2fldname(set, "B2", 1, "orsitem", "salcno", "pkno", "hsno").toString(), QString());
    // The key values come first, then the table, then the key fields in the same order as the
    // values, and last the field to return.
    QCOMPARE(get3fldname(set, "B1", 1, "101", "orsitem", "salcno", "pkno", "hsno", "pkno").toInt(), 1);
}

void tst_tablehelpers::seekThroughTag()
{
    StoreSite s;
    s.add("costi", {{"itemno", "A1"}, {"itemname", "房租"}, {"amount", QVariant::fromValue(dec("10"))}});
    TableSet set;
    OpenTable *t = openfile(set, "costi");
    // The tag decides what is searched. The field argument is not consulted, which the name of no
    // existing field shows here. The tag stays set as the table's order afterwards.
    QCOMPARE(getseekname(set, "A1", "costi", "ignored", "itemname", "itemn").toString(), QStringLiteral("房租"));
    QCOMPARE(t->order(), QStringLiteral("itemn"));
    QVERIFY(!t->eof());
    // No match: an empty text even for a numeric result.
    const QVariant none = getseekname(set, "ZZ", "costi", "itemno", "amount", "itemn");
    QCOMPARE(none.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(none.toString(), QString());
    QVERIFY(t->eof());
    QVERIFY(s.messenger().texts().isEmpty());
    // An unknown tag is a mistake of the caller and brings a warning, unlike the missing key
    // before it.
    QCOMPARE(getseekname(set, "A1", "costi", "itemno", "itemname", "nosuchtag").toString(), QString());
    QCOMPARE(s.messenger().count('W'), 1);
}

void tst_tablehelpers::gatherRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariant>("expected");
    const QString g1 = QStringLiteral("G1").leftJustified(20), g2 = QStringLiteral("G2").leftJustified(20),
                  g3 = QStringLiteral("G3").leftJustified(20);
    // A text result keeps each field's stored width, so G1 is filled up to 20 characters. One
    // requested row comes without a comma; with more than one, each piece is followed by a comma,
    // including the last.
    QTest::newRow("one row, no comma") << "C1" << "goodno" << "C" << 1 << QVariant(g1);
    QTest::newRow("three of five, each with comma") << "C1" << "goodno" << "C" << 3 << QVariant(g1 + ',' + g2 + ',' + g3 + ',');
    QTest::newRow("joined fields keep their width") << "C1" << "goodno+gnote" << "C" << 1
                                                    << QVariant(g1 + QStringLiteral("n1").leftJustified(60));
    // Numbers are not joined or added up. Two rows are read, 10 and 20, and the latter is
    // returned.
    QTest::newRow("number of the last row read") << "C1" << "qprice" << "N" << 2 << QVariant::fromValue(dec("20"));
    // A blank key gives empty text, just as a key without rows does.
    QTest::newRow("blank key") << "  " << "goodno" << "C" << 3 << QVariant("");
    QTest::newRow("no row") << "C9" << "goodno" << "C" << 3 << QVariant("");
}

void tst_tablehelpers::gatherRows()
{
    QFETCH(QString, key);
    QFETCH(QString, fields);
    QFETCH(QString, type);
    QFETCH(int, rows);
    QFETCH(QVariant, expected);
    StoreSite s;
    // Five rows for one customer, more than any case asks for, so the row limit is what ends the
    // reading.
    for (int i = 1; i <= 5; ++i)
        s.add("ctmsitem", {{"ctmno", "C1"}, {"line_no", i}, {"goodno", QStringLiteral("G%1").arg(i)},
                           {"gnote", QStringLiteral("n%1").arg(i)}, {"qprice", QVariant::fromValue(Decimal(i * 10))}});
    TableSet set;
    const QVariant v = getbfldname(set, key, "ctmsitem", "ctmno", fields, type, rows);
    QCOMPARE(v, expected);
}

void tst_tablehelpers::zapelseFilters()
{
    StoreSite s;
    TableSet set;
    // The folder and the extension drop out of the name, and the table is reached as _tmp0001 from
    // here on. Only the first three columns are filled below.
    OpenTable *t = createdbf(set, s.site.filePath("_tmp0001.dbf"),
                             {"ctmno C(10)", "posiname C(10)", "jobname C(10)", "placeno C(20)", "areano C(10)",
                              "sysfld01 C(20)", "sysfld02 C(20)", "sysfld03 C(20)", "sysfld04 C(20)"});
    QVERIFY(t);
    // The query has to run on the set's own connection, since other connections do not see its
    // temporary tables.
    QSqlQuery q(set.database());
    for (const auto &row : QList<QStringList>{{"C1", "經理", "旅遊"}, {"C2", "經理", "餐飲"}, {"C3", "職員", "旅遊"}}) {
        q.prepare("INSERT INTO _tmp0001 (ctmno, posiname, jobname) VALUES (?, ?, ?)");
        for (const QString &v : row)
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
    // Without a filter nothing is deleted. The answer is the text 0, and all three rows stay.
    QCOMPARE(zapelse(*t, ZapFilters{}), QStringLiteral("0"));
    QVERIFY(q.exec("SELECT count(*) FROM _tmp0001") && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    ZapFilters f;
    f.cposiname = QStringLiteral("經理");
    f.cjobname = QStringLiteral("旅遊");
    // A row has to meet both filters to stay. C2 has the wrong job and C3 the wrong position, so
    // both are deleted and C1 is left.
    QCOMPARE(zapelse(*t, f), QStringLiteral("1"));
    QVERIFY(q.exec("SELECT group_concat(ctmno) FROM _tmp0001") && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("C1"));
}

void tst_tablehelpers::createdbfMakesTheFields()
{
    StoreSite s;
    TableSet set;
    // Each entry is a field name followed by its type with the width and, for numbers, the
    // decimals. The table is named after the last part of the path.
    OpenTable *t = createdbf(set, "/tmp/x/_t1.dbf", {"hsqty N(13,0)", "hsname C(20)"});
    QVERIFY(t);
    QCOMPARE(t->alias(), QStringLiteral("_t1"));
    QCOMPARE(set.table("_t1"), t);
    QCOMPARE(t->def().fieldNames(), (QStringList{"hsqty", "hsname"}));
    QCOMPARE(t->def().fields.at(0).width, 13);
    QSqlQuery q(set.database());
    // The store adds a column _id in front, which the definition does not list. Hence three
    // columns here and two field names above.
    QVERIFY(q.exec("SELECT group_concat(name) FROM pragma_table_info('_t1')") && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("_id,hsqty,hsname"));
    // Again: the table is replaced, not added to.
    QVERIFY(q.exec("INSERT INTO _t1 (hsqty) VALUES (1)"));
    // The pointer is taken anew, because the earlier one belonged to the table that has just been
    // replaced.
    t = createdbf(set, "_t1", {"a C(1)"});
    QVERIFY(q.exec("SELECT count(*) FROM _t1") && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // A definition that cannot be read, or a name of a stored table, is refused with a message.
    QVERIFY(!createdbf(set, "_t2", {"bad"}));
    // A name from the stored tables would hide or destroy real data, so createdbf() returns null
    // for it, as for the field without a type.
    QVERIFY(!createdbf(set, "ctm", {"a C(1)"}));
    QCOMPARE(s.messenger().count('W'), 2);
    // Temporary tables belong to their set's connection only.
    QSqlQuery other(s.db("other"));
    QVERIFY(!other.exec("SELECT count(*) FROM _t1"));
}

void tst_tablehelpers::lockRetryThenCancel()
{
    StoreSite s;
    // A second connection holds the write lock and plays the other station; it keeps the lock to
    // the end of the test.
    vm::db::WriteTransaction other(s.db("other station"));
    QVERIFY(other.isActive());
    TableSet set;
    OpenTable *t = openfile(set, "seqno");
    // Retry tries once more and fails again, which brings the same question; Cancel gives up.
    // Hence two identical texts and a false result.
    s.messenger().answer({BoxRetry, BoxCancel});
    QVERIFY(!lockfdb(*t));
    QCOMPARE(s.messenger().texts(), (QStringList{"R目前檔案被鎖定,請重試", "R目前檔案被鎖定,請重試"}));
    QVERIFY(!set.holdsLock());
    s.messenger().answer(BoxCancel);
    // The record lock fails for the same reason, but asks with a text of its own.
    QVERIFY(!lockrdb(*t));
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("R目前記錄被鎖定,請重試"));
}

void tst_tablehelpers::lockRetryAfterOtherStationFinished()
{
    StoreSite s;
    auto other = std::make_unique<vm::db::WriteTransaction>(s.db("other station"));
    QVERIFY(other->isActive());
    // Declared after the site, so it is destroyed first and sets the site's messenger back while
    // that still exists. The first question commits the other station's transaction, and the retry
    // then gets the lock.
    ReleasingMessenger m([&] { other->commit(); });
    TableSet set;
    OpenTable *t = openfile(set, "seqno");
    QVERIFY(lockfdb(*t));
    QCOMPARE(m.texts, QStringList{"R目前檔案被鎖定,請重試"});
    QVERIFY(set.holdsLock());
    QVERIFY(unlockdb(*t));
    QVERIFY(!set.holdsLock());
}

void tst_tablehelpers::appendUnderRecordLockIsCommittedAtUnlock()
{
    StoreSite s;
    TableSet set;
    OpenTable *seq = openfile(set, "seqno");
    OpenTable *reg = openfile(set, "id_recp");
    // Both tables share the set's one transaction. The table lock opens it, and the append adds a
    // record lock on the second table to it.
    QVERIFY(lockfdb(*seq));
    QVERIFY(appenddb(*reg));
    QVERIFY(!reg->eof());
    QCOMPARE(reg->lockCount(), 1);
    // The counting runs on a separate connection, which sees committed rows only.
    QCOMPARE(s.count("id_recp", "reader"), 0);   // not yet visible to other stations
    QVERIFY(unlockdb(*reg));
    QCOMPARE(s.count("id_recp", "reader"), 0);   // the table lock is still held
    // Releasing the last lock commits the transaction, and only then does the row appear to the
    // reader.
    QVERIFY(unlockdb(*seq));
    QCOMPARE(s.count("id_recp", "reader"), 1);
    // A second blank row would break the unique register: refused, nothing kept, lock released.
    QVERIFY(!appenddb(*reg));
    QVERIFY(s.messenger().texts().last().startsWith("W此編號已存在檔內"));
    QVERIFY(!set.holdsLock());
    QCOMPARE(s.count("id_recp"), 1);
}

void tst_tablehelpers::memoTrimAndEnterKey()
{
    // Blanks at both ends go, and so do the line breaks, with nothing put in their place: the two
    // lines run together.
    QCOMPARE(getmemotrim(QStringLiteral("  第一行\r\n第二行\n  ")), QStringLiteral("第一行第二行"));
    QCOMPARE(getmemotrim(QString()), QString());
    KeyRecorder r;
    // Only code 13 with 1 or 3 as the second argument is accepted, and each time the object
    // receives a cursor-down key instead. With 2, or with Tab, the call returns false and sends
    // nothing.
    QVERIFY(!appendkey(13, 2, &r));
    QVERIFY(!appendkey(Qt::Key_Tab, 1, &r));
    QVERIFY(appendkey(13, 1, &r));
    QVERIFY(appendkey(13, 3, &r));
    // Lets key events that are still queued reach the recorder before they are compared.
    QCoreApplication::processEvents();
    QCOMPARE(r.keys, (QList<int>{Qt::Key_Down, Qt::Key_Down}));
}

void tst_tablehelpers::gengraph_data()
{
    QTest::addColumn<int>("chartType");
    QTest::addColumn<QStringList>("kept");
    // 0 keeps all rows of the template, a number from 1 keeps the row in that place. A number past
    // the last row leaves an empty table and is no error.
    QTest::newRow("every chart") << 0 << QStringList{"bars", "lines", "pie"};
    QTest::newRow("the second") << 2 << QStringList{"lines"};
    QTest::newRow("past the last") << 7 << QStringList{};
}

// The chart helper over a template table the test writes: the rows copied, the data text, the
// chosen row kept and its chart drawn from the text.
void tst_tablehelpers::gengraph()
{
    QFETCH(int, chartType);
    QFETCH(QStringList, kept);
    StoreSite s;
    QVERIFY(s.ok);
    TableSet set;
    QVERIFY(createdbf(set, "graphxy", {"gname C(10)", "olegraph M"}));
    QVERIFY(createdbf(set, "monthly", {"month C(6)", "rooms N(10,2)", "goods N(10,0)", "cost N(10,0)"}));
    QSqlQuery q(set.database());
    for (const char *kind : {"bar", "line", "pie"}) {
        q.prepare("INSERT INTO graphxy (gname, olegraph) VALUES (?, ?)");
        q.addBindValue(QString(kind) == "bar" ? "bars" : QString(kind) == "line" ? "lines" : "pie");
        // The template row describes a chart by its kind and size only. The data text is added to
        // the copies.
        q.addBindValue(QString(R"({"kind": "%1", "width": 320, "height": 200})").arg(kind));
        QVERIFY(q.exec());
    }
    // The rows are written past the helpers, so the amounts appear as they are stored: rooms has
    // two decimals and holds 1250 for 12.50, while goods has none and holds 3 for 3.
    QVERIFY(q.exec("INSERT INTO monthly (month, rooms, goods, cost) VALUES ('11月', 1250, 3, 1), ('12月', 2049, 7, 2)"));

    QString text;
    // Two series are asked for, and the blank after the comma in the field list does no harm. The
    // column cost is not named and must not show up in the text.
    OpenTable *out = Gengraph(set, "monthly", 2, "月份", "month", "rooms, goods", "/tmp/x/chart.dbf", "chart1", chartType, &text);
    QVERIFY(out);
    QCOMPARE(out->alias(), QStringLiteral("chart1"));
    QCOMPARE(out->def().fieldNames(), (QStringList{"gname", "olegraph"}));
    // 12.50 and 20.49 as whole numbers.
    QCOMPARE(text, QStringLiteral(" \t月份\r\n11月\t13\t3\r\n12月\t20\t7\r\n"));
    QCOMPARE(s.messenger().texts(), (QStringList{"C圖表整理中,請稍後", "C圖表整理完成         "}));
    QVERIFY(q.exec("SELECT gname, olegraph FROM chart1 ORDER BY _id"));
    QStringList names;
    while (q.next()) {
        names << q.value(0).toString();
        const QString object = q.value(1).toString();
        const QJsonObject o = QJsonDocument::fromJson(object.toUtf8()).object();
        // Every kept object carries the same data text, whatever its kind.
        QCOMPARE(o.value("data").toString(), text);
        const QImage picture = chartObjectPicture(object);
        QCOMPARE(picture.size(), QSize(320, 200));
        // Drawn from the data: the first series' colour is on the picture.
        bool coloured = false;
        // A match within 23 steps per channel is accepted, because smoothed edges blend the colour
        // with the background. The search stops at the first matching point.
        for (int y = 0; y < picture.height() && !coloured; ++y)
            for (int x = 0; x < picture.width() && !coloured; ++x)
                coloured = qAbs(picture.pixelColor(x, y).red() - 0x33) < 24 && qAbs(picture.pixelColor(x, y).green() - 0x66) < 24
                    && qAbs(picture.pixelColor(x, y).blue() - 0xcc) < 24;
        QVERIFY2(coloured, qPrintable(names.last()));
    }
    // Compared after the loop, since with an empty result the loop never runs and only this line
    // checks that case.
    QCOMPARE(names, kept);
    // The template is untouched.
    QVERIFY(q.exec("SELECT count(*) FROM graphxy WHERE olegraph LIKE '%picture%'") && q.next());
    QCOMPARE(q.value(0).toInt(), 0);

    // One series: the last name runs to the end of the text; a field the data lack is refused.
    s.messenger().clear();
    // The field list is split only as often as there are series, so with one series the whole list
    // is a single name.
    QVERIFY(Gengraph(set, "monthly", 1, "月份", "month", "cost", "", "chart2", 1, &text));
    QCOMPARE(text, QStringLiteral(" \t月份\r\n11月\t1\r\n12月\t2\r\n"));
    s.messenger().clear();
    // By the same rule rooms,goods is taken as one field name here. No such field exists, so the
    // result is null with one warning, and no table chart3 is left behind.
    QVERIFY(!Gengraph(set, "monthly", 1, "月份", "month", "rooms,goods", "", "chart3", 1));
    QCOMPARE(s.messenger().count('W'), 1);
    QVERIFY(!set.table("chart3"));
}

QTEST_MAIN(tst_tablehelpers)
#include "tst_tablehelpers.moc"
