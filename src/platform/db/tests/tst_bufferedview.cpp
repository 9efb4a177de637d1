// Buffered views and data sessions over a real SQLite file with two small tables of their own:
// a header table with a unique key and a line table.

#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"

#include <QAbstractItemModelTester>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace vm::db;
using vm::text::Decimal;
using RS = BufferedView::RowState;
using WM = BufferedView::WriteMode;

namespace {

// Shortens the fixture tables below. Width and places default to 0 because the Memo and Date
// fields are declared without them. For Numeric, w counts the sign, the digits and the point
// together, and d the places.
FieldDef fld(const char *n, FieldType t, int w = 0, int d = 0)
{
    return FieldDef{QString::fromLatin1(n), t, w, d};
}

// Puts two tables and three views into the process-wide registry. It has to run before
// createTables, which looks the tables up by name, and before a test opens one of the views by
// name.
void registerFixture()
{
    auto &reg = SchemaRegistry::instance();
    // amount has four places and the store keeps it as a whole number of its smallest unit, so
    // 10000 in the table reads as 1.0000. Raw SQL in the tests uses the scaled numbers, the view's
    // values the unscaled ones.
    TableDef h{QStringLiteral("OR"), QStringLiteral("tsthead"),
               {fld("docno", FieldType::Char, 6), fld("name", FieldType::Char, 10),
                fld("amount", FieldType::Numeric, 14, 4), fld("note", FieldType::Memo),
                fld("ddate", FieldType::Date)},
               {}};
    TableDef l{QStringLiteral("OR"), QStringLiteral("tstline"),
               {fld("docno", FieldType::Char, 6), fld("line_no", FieldType::Numeric, 5, 1),
                fld("item", FieldType::Char, 10), fld("qty", FieldType::Numeric, 13, 3),
                fld("rem", FieldType::Memo)},
               {}};
    reg.addTable(h);
    reg.addTable(l);

    ViewDef hv;
    hv.database = QStringLiteral("OR");
    hv.name = QStringLiteral("tsthead_v");
    hv.kind = ViewKind::Document;
    hv.sourceTables = {QStringLiteral("tsthead")};
    hv.updateTable = QStringLiteral("tsthead");
    // The _id is selected for the view's own use and does not appear among its column names. It
    // also ends the ORDER BY, which gives rows of equal key a fixed order.
    hv.sql = QStringLiteral("SELECT \"_id\", \"docno\", \"name\", \"amount\", \"note\", \"ddate\" FROM \"tsthead\" ORDER BY \"docno\", \"_id\"");
    hv.keyFields = {QStringLiteral("docno")};
    hv.updatableFields = h.fieldNames();
    hv.sendUpdates = true;
    reg.addView(hv);

    // The seek view starts as a copy of the header view and then has its keys, updatable fields,
    // update table and sendUpdates taken away. A setting added to hv above is therefore inherited
    // here unless it is cleared as well.
    ViewDef sv = hv;
    sv.name = QStringLiteral("tsthead_sv");
    sv.kind = ViewKind::Seek;
    // An empty start value selects every row, because an empty text sorts before any other. The
    // parameter is filled from setStartValue when the view is queried.
    sv.sql = QStringLiteral("SELECT \"_id\", \"docno\", \"name\", \"amount\", \"note\", \"ddate\" FROM \"tsthead\" WHERE \"docno\" >= :pkeyvalue ORDER BY \"docno\", \"_id\"");
    sv.params = {ViewParam{QStringLiteral("pkeyvalue"), ViewParam::Source::StartValue, {}, {}}};
    sv.keyFields.clear();
    sv.updatableFields.clear();
    sv.updateTable.clear();
    sv.sendUpdates = false;
    reg.addView(sv);

    ViewDef lv;
    lv.database = QStringLiteral("OR");
    lv.name = QStringLiteral("tstline_v");
    lv.kind = ViewKind::Line;
    lv.sourceTables = {QStringLiteral("tstline")};
    lv.updateTable = QStringLiteral("tstline");
    lv.sql = QStringLiteral("SELECT \"_id\", \"docno\", \"line_no\", \"item\", \"qty\", \"rem\" FROM \"tstline\" WHERE \"docno\" = :docno ORDER BY \"line_no\", \"_id\"");
    // The docno comes from the current row of tsthead_v, so the header view has to be open in the
    // same session first. The value is taken at each requery of the line view and does not follow
    // the header in between.
    lv.params = {ViewParam{QStringLiteral("docno"), ViewParam::Source::HeaderRow, QStringLiteral("tsthead_v"), QStringLiteral("docno")}};
    lv.keyFields = {QStringLiteral("docno"), QStringLiteral("line_no")};
    lv.updatableFields = l.fieldNames();
    lv.sendUpdates = true;
    reg.addView(lv);
}

// Opens a named connection, so that one process can hold several to the same file. A connection
// that finds the file locked waits up to 5000 ms before it fails, and WAL lets one connection read
// while another writes. The connect options must be set before open() to take effect.
QSqlDatabase openConnection(const QString &file, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        qFatal("cannot open %s", qPrintable(file));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return db;
}

// Builds the tables from the registered definitions, so that the columns cannot drift from what
// the views expect. _id as INTEGER PRIMARY KEY is SQLite's own row number, filled in by the engine
// when an insert leaves it out. STRICT makes the engine hold each value in its column's type or
// refuse it.
void createTables(QSqlDatabase db)
{
    for (const char *t : {"tsthead", "tstline"}) {
        const TableDef *td = SchemaRegistry::instance().table(QString::fromLatin1(t));
        QStringList cols{QStringLiteral("\"_id\" INTEGER PRIMARY KEY")};
        for (const FieldDef &f : td->fields)
            cols << QStringLiteral("\"%1\" %2").arg(f.name, sqliteColumnType(f));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE \"%1\" (%2) STRICT").arg(td->name, cols.join(QStringLiteral(", ")))),
                 qPrintable(q.lastError().text()));
    }
    // The duplicate key tests depend on this index: it is what refuses a second A002, and what
    // makes the order of deletions and insertions matter.
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE UNIQUE INDEX tsthead_docno ON tsthead(docno)")));
}

// IMMEDIATE takes the write lock at the start, so a lock held by the other connection shows here
// and not in the middle of a flush. Where the tests call them, acceptFlush comes after the COMMIT
// and dropFlush after the ROLLBACK, since only then is it settled what the store holds.
bool begin(QSqlDatabase db) { return QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")); }
bool commit(QSqlDatabase db) { return QSqlQuery(db).exec(QStringLiteral("COMMIT")); }
bool rollback(QSqlDatabase db) { return QSqlQuery(db).exec(QStringLiteral("ROLLBACK")); }

// Reads the store directly, past the views and their buffers. A query that fails and one without
// rows both give an invalid QVariant, which converts to 0 or an empty text.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}


// The two views hold the same rows, values, states and pointer (one read whole, one on demand;
// the rows this one has not read yet are compared by their _id, so that comparing reads nothing).
void compareViews(BufferedView &whole, BufferedView &onDemand, const char *step)
{
    // The row counts are compared first because the loop below uses one row number for both views.
    // A failed check leaves only this helper, not the calling test, and step tells which operation
    // it followed.
    QVERIFY2(whole.rowCount() == onDemand.rowCount(), step);
    QVERIFY2(whole.currentRow() == onDemand.currentRow(), step);
    QVERIFY2(whole.eof() == onDemand.eof() && whole.bof() == onDemand.bof(), step);
    QVERIFY2(whole.hasChanges() == onDemand.hasChanges(), step);
    for (int r = 0; r < whole.rowCount(); ++r) {
        QVERIFY2(whole.rowState(r) == onDemand.rowState(r), step);
        // For a row not read yet only the state is compared. Asking for its value would load its
        // page, and the counts of unread rows that the caller checks would no longer hold.
        if (!onDemand.hasRead(r))
            continue;
        QVERIFY2(whole.rowId(r) == onDemand.rowId(r), step);
        for (int c = 0; c < whole.columnCountOf(); ++c)
            QVERIFY2(whole.value(r, c) == onDemand.value(r, c),
                     qPrintable(QStringLiteral("%1: row %2 column %3").arg(QLatin1String(step)).arg(r).arg(c)));
    }
}

// Reads every row of the view, then compares.
void compareRead(BufferedView &whole, BufferedView &onDemand, const char *step)
{
    // Asking for one column is enough, as a page is read with whole rows.
    for (int r = 0; r < onDemand.rowCount(); ++r)
        onDemand.value(r, 0);
    // Without this check compareViews could pass by skipping rows that are still unread.
    QCOMPARE(onDemand.unreadRows(), 0);
    compareViews(whole, onDemand, step);
}

} // namespace

// Runs the views against a real file through two connections. Qt Test calls initTestCase once and
// init before every test and every data row, so each starts from the same seeded rows whatever the
// one before left in them.
class TstBufferedView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Both connections are to the same file. m_a carries the views under test, and m_b mostly
    // plays another station that changes rows behind their back.
    QSqlDatabase m_a, m_b;

    // Leaves three headers, with two lines under A001, one under A002 and none under A003. Many
    // tests rely on these counts and on the scaled values: amount 20000 is 2.0000 and qty 500 is
    // 0.500.
    void seed()
    {
        QSqlQuery q(m_a);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tsthead")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tstline")));
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO tsthead(docno,name,amount,note,ddate) VALUES "
            "('A001','one',10000,'',''),('A002','two',20000,'m','2024-05-01'),('A003','three',0,'','')")));
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO tstline(docno,line_no,item,qty,rem) VALUES "
            "('A001',10,'x',1000,''),('A001',20,'y',2000,'memo'),('A002',10,'z',500,'')")));
    }

    // Opens a registered view and reads its rows, as open() alone leaves a view empty. Tests that
    // must set a start value, a fetch limit or the reading mode before the first query call
    // BufferedView::open themselves.
    std::unique_ptr<BufferedView> openV(const char *name, QSqlDatabase db)
    {
        auto v = BufferedView::open(QString::fromLatin1(name), db);
        if (v)
            v->requery();
        return v;
    }

private Q_SLOTS:
    // The order matters: the registry is filled first because createTables dereferences the
    // definitions it finds there. The tables are made once through m_a, and m_b sees them because
    // it is open on the same file.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerFixture();
        const QString file = m_dir.filePath(QStringLiteral("t.db"));
        m_a = openConnection(file, QStringLiteral("a"));
        m_b = openConnection(file, QStringLiteral("b"));
        createTables(m_a);
    }
    void init()
    {
        // A check that fails between begin and commit returns at once and leaves its transaction
        // open. Its write lock, on either connection, would block the seeding below. Without an
        // open transaction ROLLBACK merely fails, and the result is ignored.
        QSqlQuery(m_a).exec(QStringLiteral("ROLLBACK"));
        QSqlQuery(m_b).exec(QStringLiteral("ROLLBACK"));
        seed();
    }

    // Runs the operations that add, remove and restore rows while Qt's model tester listens. The
    // tester fails the test when the signals do not agree with the row counts, which item views
    // attached to the model depend on.
    void modelContract()
    {
        auto v = openV("tsthead_v", m_a);
        QVERIFY(v && v->isValid());
        QAbstractItemModelTester tester(v.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With row buffering the moves below would write the pending row to the store. Table
        // buffering keeps all of the edits waiting, so that revertAll can take them back together.
        v->setBuffering(BufferedView::Buffering::Table);
        QCOMPARE(v->columnNames(), (QStringList{"docno", "name", "amount", "note", "ddate"}));
        QCOMPARE(v->rowCount(), 3);
        v->append();
        v->setValue(QStringLiteral("docno"), QStringLiteral("A009"));
        v->first();
        v->insertAfter();
        v->copyToEnd();
        v->first();
        v->deleteRow();
        // Drops the appended, the inserted and the copied row and brings back the deleted one, so
        // the count returns to three with A001 first.
        v->revertAll();
        QCOMPARE(v->rowCount(), 3);
        QCOMPARE(v->value(0, QStringLiteral("docno")).toString(), QStringLiteral("A001"));
        QVERIFY(v->requery());
        v->clear();
        QCOMPARE(v->rowCount(), 0);
    }

    // Checks the way from stored to typed value: 20000 in a field of four places becomes the
    // Decimal 2, and the display text shows all the places as 2.0000. An empty stored date reads
    // as an invalid QDate. Column 2 is amount, as _id is not counted.
    void valuesHaveFieldTypes()
    {
        auto v = openV("tsthead_v", m_a);
        QCOMPARE(v->value(1, QStringLiteral("amount")).value<Decimal>(), Decimal(2));
        QCOMPARE(v->value(1, QStringLiteral("ddate")).toDate(), QDate(2024, 5, 1));
        QVERIFY(!v->value(0, QStringLiteral("ddate")).toDate().isValid());
        QCOMPARE(v->data(v->index(1, 2)).toString(), QStringLiteral("2.0000"));
    }

    // A value put into the buffer is the one the store gives back for it: of the field's type,
    // a number rounded to the field's places, a date that cannot be written as none.
    void valuesPutAsStoredGiveThem_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("put");
        // Decimals are made from text so that a tie such as 1.25 is exact. Through a double, some
        // of these numbers would already be off before the field's rounding is applied.
        const auto number = [](const char *text) { return QVariant::fromValue(Decimal::fromString(QLatin1String(text))); };
        // With one place for line_no, 1.25 lies exactly between 1.2 and 1.3. The -2.0005 of the
        // next row is such a tie at three places on the negative side.
        QTest::newRow("number of more places") << "tstline_v" << "line_no" << number("1.25");
        QTest::newRow("negative number rounded") << "tstline_v" << "qty" << number("-2.0005");
        QTest::newRow("number of its places") << "tsthead_v" << "amount" << number("7.5");
        QTest::newRow("number as an integer") << "tsthead_v" << "amount" << QVariant(12);
        QTest::newRow("number as text") << "tstline_v" << "qty" << QVariant(QStringLiteral("3.14159"));
        QTest::newRow("date") << "tsthead_v" << "ddate" << QVariant(QDate(2024, 2, 29));
        QTest::newRow("first year") << "tsthead_v" << "ddate" << QVariant(QDate(1, 1, 1));
        QTest::newRow("no date") << "tsthead_v" << "ddate" << QVariant(QDate());
        QTest::newRow("date past 9999") << "tsthead_v" << "ddate" << QVariant(QDate(10000, 1, 1));
        QTest::newRow("date before the era") << "tsthead_v" << "ddate" << QVariant(QDate(-5, 3, 1));
        QTest::newRow("date as text") << "tsthead_v" << "ddate" << QVariant(QStringLiteral("2024-05-01"));
    }

    void valuesPutAsStoredGiveThem()
    {
        QFETCH(QString, view);
        QFETCH(QString, field);
        QFETCH(QVariant, put);
        auto v = openV(qPrintable(view), m_a);
        QVERIFY(v);
        // The value goes into a new row, where no stored value can be mistaken for the one that
        // was put.
        const int row = v->append();
        QVERIFY(row >= 0);
        const FieldDef f = v->column(v->columnIndex(field));
        // The expected value is computed by a round trip through the storage form and not written
        // out. The test thus ties the buffer to toStorage and fromStorage, and a change of the
        // rounding in those two moves both sides together.
        const QVariant stored = fromStorage(f, toStorage(f, put));
        QVERIFY(v->setValue(row, field, put));
        const QVariant kept = v->value(row, field);
        // The types are compared on their own because QVariant can call numbers of different types
        // equal, such as an int 12 and a double 12.0.
        QCOMPARE(kept.metaType(), stored.metaType());
        QCOMPARE(kept, stored);
    }

    // A list filled afresh holds what clearing it and appending the rows leaves, row for row,
    // with one reset for the views and the pointer on the first row.
    void filledAfreshAsClearedAndAppended()
    {
        // The field list holds a name the view does not have, and the second row is shorter than
        // the list. Both ways of filling have to treat these alike, as does the plain integer 12
        // given for a numeric field.
        const QStringList fields{QStringLiteral("docno"), QStringLiteral("nosuchfield"), QStringLiteral("amount")};
        const QList<QVariantList> rows{{QStringLiteral("N1"), 1, QVariant::fromValue(Decimal::fromString(QStringLiteral("1.005")))},
                                       {QStringLiteral("N2")},
                                       {QStringLiteral("N3"), 3, 12}};
        auto filled = openV("tsthead_v", m_a), appended = openV("tsthead_v", m_a);
        for (BufferedView *v : {filled.get(), appended.get()}) {
            v->setBuffering(BufferedView::Buffering::Table);   // as a search window's list is
            // Edits waiting in the view are given up with its rows.
            QVERIFY(v->setValue(0, QStringLiteral("name"), QStringLiteral("edited")));
            QVERIFY(v->deleteRowAt(1));
        }
        // The spies are made after the edits above, so that they count only the signals of
        // fillRows.
        QSignalSpy resets(filled.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(filled.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(filled.get(), &BufferedView::currentRowChanged);
        filled->fillRows(fields, rows);
        // One reset takes the place of a signal per row, so attached views lay themselves out
        // once, however many rows come in.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(moved.size(), 1);
        // The long way round to the same result, against which the filled view is compared row by
        // row.
        appended->clear();
        appended->appendRows(fields, rows);
        appended->first();
        QCOMPARE(filled->rowCount(), 3);
        QCOMPARE(filled->currentRow(), 0);
        QCOMPARE(filled->deletedCount(), appended->deletedCount());
        QVERIFY(filled->hasChanges());   // the rows are new
        QCOMPARE(filled->hasChanges(), appended->hasChanges());
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(filled->rowState(r), appended->rowState(r));
            for (const QString &c : filled->columnNames())
                QCOMPARE(filled->value(r, c), appended->value(r, c));
        }
        // Filling with no rows leaves nothing pending: neither the rows of the first fill nor the
        // deletion made before it still counts as a change.
        filled->fillRows(fields, {});
        QCOMPARE(filled->rowCount(), 0);
        QVERIFY(filled->eof());
        QCOMPARE(filled->hasChanges(), false);
    }

    // Views opened again on a connection take their columns from the schema as it is now.
    void columnsFollowTheSchema()
    {
        // The definition is handed straight to the constructor and never registered. Its SELECT *
        // makes the columns depend on the table as it stands, where the fixture's views name
        // theirs.
        ViewDef d;
        d.database = QStringLiteral("OR");
        d.name = QStringLiteral("tstgrow_v");
        d.kind = ViewKind::List;
        d.sql = QStringLiteral("SELECT * FROM tstgrow ORDER BY \"_id\"");
        QSqlQuery q(m_a);
        // A TEMP table exists only for the connection that made it, so the same definition is
        // valid on m_a and invalid on m_b. Column lists kept by view name alone would mix up the
        // two.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE tstgrow (\"_id\" INTEGER PRIMARY KEY, a TEXT)")));
        QCOMPARE(BufferedView(d, m_a).columnNames(), QStringList{"a"});
        QVERIFY(!BufferedView(d, m_b).isValid());   // the other connection has no such table
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE tstgrow ADD COLUMN b TEXT")));
        // The view of the same name was opened with one column a moment ago. This one must show
        // both, so a column list remembered from then may not be used once the table has changed.
        QCOMPARE(BufferedView(d, m_a).columnNames(), (QStringList{"a", "b"}));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE tstgrow")));
        QVERIFY(!BufferedView(d, m_a).isValid());
    }

    // Fixes the rules of the row pointer. Past the last row there is one more position, eof, which
    // next() reaches with success; reading there gives empty values and writing is refused.
    // previous() on the first row also succeeds, but it sets bof and leaves the pointer on row 0.
    void pointer()
    {
        auto v = openV("tsthead_v", m_a);
        QCOMPARE(v->currentRow(), 0);
        QVERIFY(v->next() && v->next());
        QCOMPARE(v->value(QStringLiteral("docno")).toString(), QStringLiteral("A003"));
        QVERIFY(v->next());
        QVERIFY(v->eof());
        QCOMPARE(v->value(QStringLiteral("docno")).toString(), QString());
        QVERIFY(!v->setValue(QStringLiteral("name"), QStringLiteral("no row")));
        QVERIFY(v->previous());
        QCOMPARE(v->currentRow(), 2);
        v->first();
        QVERIFY(v->previous());
        QVERIFY(v->bof());
        QCOMPARE(v->currentRow(), 0);
        // Blanks at the end of the key sought do not count, so this finds A002. The search that
        // fails next leaves the pointer on row 1, and a caller need not save its position first.
        QVERIFY(v->locate(QStringLiteral("docno"), QStringLiteral("A002   ")));
        QCOMPARE(v->currentRow(), 1);
        QVERIFY(!v->locate(QStringLiteral("docno"), QStringLiteral("B")));
        QCOMPARE(v->currentRow(), 1);
        QVERIFY(v->last());
        QCOMPARE(v->currentRow(), 2);

        // Opened without a requery, the view is valid and empty and stands at eof.
        auto empty = BufferedView::open(QStringLiteral("tsthead_v"), m_a);
        QVERIFY(empty->eof());
        QCOMPARE(empty->rowCount(), 0);
    }

    void seekStartValue_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("blank") << QString() << QStringList{"A001", "A002", "A003"};
        // A0015 is no key in the table. It sorts after A001 and before A002, so the list starts at
        // the next key that exists.
        QTest::newRow("between") << QStringLiteral("A0015") << QStringList{"A002", "A003"};
        // Compared as it stands, 'A002' followed by blanks would sort after 'A002' and the list
        // would begin with A003. The blanks therefore have to go before the value reaches the
        // query.
        QTest::newRow("trailing blanks") << QStringLiteral("A002  ") << QStringList{"A002", "A003"};
        QTest::newRow("past the end") << QStringLiteral("B") << QStringList{};
    }
    void seekStartValue()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, keys);
        auto v = BufferedView::open(QStringLiteral("tsthead_sv"), m_a);
        // The start value takes effect at the next requery, so it has to be set before it.
        v->setStartValue(start);
        QVERIFY(v->requery());
        QStringList got;
        for (int r = 0; r < v->rowCount(); ++r)
            got << v->value(r, QStringLiteral("docno")).toString();
        QCOMPARE(got, keys);
        // A seek list never writes: edits stay in its buffer.
        if (v->rowCount()) {
            // The flush reports success although nothing reaches the table, because the seek view
            // has sendUpdates off and no update table. The start past the end yields no row to
            // edit and skips this part.
            v->setValue(0, QStringLiteral("name"), QStringLiteral("edited"));
            QVERIFY(begin(m_a));
            QVERIFY(v->flush(WM::Forced));
            QVERIFY(commit(m_a));
            QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM tsthead WHERE name='edited'")).toInt(), 0);
        }
    }

    void incrementalFetch()
    {
        QSqlQuery q(m_a);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tsthead")));
        // The rows below use every key twice, which the unique index would refuse.
        QVERIFY(q.exec(QStringLiteral("DROP INDEX tsthead_docno")));
        // Keys repeat, so the paging must continue within a key as well.
        for (int i = 0; i < 40; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO tsthead(docno,name) VALUES ('K%1','n%2')")
                               .arg(i / 2, 3, 10, QLatin1Char('0')).arg(i)));
        auto v = BufferedView::open(QStringLiteral("tsthead_sv"), m_a);
        // i / 2 gives the keys K000 to K019 in pairs. From K005 on that is n10 to n39, 30 rows,
        // read as 7, 14, 21, 28 and 30. The first page ends with n16, whose key K008 it shares
        // with n17, so continuing after the key alone would lose n17 and continuing at the key
        // would repeat n16.
        v->setFetchLimit(7);
        v->setStartValue(QStringLiteral("K005"));
        QVERIFY(v->requery());
        QCOMPARE(v->rowCount(), 7);
        QVERIFY(v->canFetchMore());
        while (v->canFetchMore())
            v->fetchMore();
        QCOMPARE(v->rowCount(), 30);
        QStringList names;
        for (int r = 0; r < v->rowCount(); ++r)
            names << v->value(r, QStringLiteral("name")).toString();
        QCOMPARE(names.first(), QStringLiteral("n10"));
        QCOMPARE(names.last(), QStringLiteral("n39"));
        // The set drops duplicates, so 30 different names in 30 rows show that no row was read
        // twice or left out at a page edge.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 30);
        {
            // Views fed to item views page on demand.
            QAbstractItemModelTester tester(v.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // The start value is still in force for this second query. This time the model tester
            // watches that each further page is announced as inserted rows.
            QVERIFY(v->requery());
            while (v->canFetchMore())
                v->fetchMore();
            QCOMPARE(v->rowCount(), 30);
        }
        // The table is emptied first, since the index cannot be made while keys repeat.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tsthead")));
        QVERIFY(q.exec(QStringLiteral("CREATE UNIQUE INDEX tsthead_docno ON tsthead(docno)")));
    }

    // Follows an edited set of lines from the buffer into the store and back. The header view is
    // opened first because the line view takes its docno from the header's current row, here A001
    // with the lines x and y.
    void lineEdits()
    {
        DataSession s(m_a);
        BufferedView *h = s.openView(QStringLiteral("tsthead_v"));
        BufferedView *l = s.openView(QStringLiteral("tstline_v"));
        QCOMPARE(l->rowCount(), 2);
        QCOMPARE(l->buffering(), BufferedView::Buffering::Table);
        l->first();
        // The new row goes between x and y and becomes the current one. Its docno is set by hand
        // below, as the line view finds its rows by that field when it is read again.
        l->insertAfter();
        QCOMPARE(l->currentRow(), 1);
        l->setValue(QStringLiteral("item"), QStringLiteral("new"));
        l->setValue(QStringLiteral("docno"), QStringLiteral("A001"));
        l->first();
        l->next();
        l->next();
        l->setValue(QStringLiteral("rem"), QStringLiteral("keep?"));
        // Copies the line y to the end and moves to the copy. The item comes along but the memo
        // does not: rem is empty in the copy, although the original has just been given a text.
        l->copyToEnd();
        QCOMPARE(l->rowCount(), 4);
        QCOMPARE(l->value(QStringLiteral("item")).toString(), QStringLiteral("y"));
        QCOMPARE(l->value(QStringLiteral("rem")).toString(), QString());
        l->renumber();
        QStringList got;
        for (int r = 0; r < l->rowCount(); ++r)
            got << l->value(r, QStringLiteral("item")).toString() + QLatin1Char('@')
                    + l->value(r, QStringLiteral("line_no")).value<Decimal>().toString(1);
        QCOMPARE(got, (QStringList{"x@1.0", "new@2.0", "y@3.0", "y@4.0"}));

        QVERIFY(begin(m_a));
        QVERIFY2(l->flush(WM::Forced), qPrintable(l->lastError()));
        QVERIFY(commit(m_a));
        // Only after this call do the rows count as unchanged. It follows the COMMIT, because a
        // write that could still be rolled back must not clear the edits.
        l->acceptFlush();
        QVERIFY(!l->hasChanges());
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT group_concat(item||line_no, ',') FROM (SELECT * FROM tstline WHERE docno='A001' ORDER BY line_no)")).toString(),
                 QStringLiteral("x10,new20,y30,y40"));
        // The header moves: the line view follows it at its next requery.
        h->next();
        QVERIFY(l->requery());
        QCOMPARE(l->rowCount(), 1);
        QCOMPARE(l->value(0, QStringLiteral("item")).toString(), QStringLiteral("z"));
        // The appended header has a blank docno, which no line carries, so the line view comes
        // back empty.
        h->append();
        QVERIFY(l->requery());
        QCOMPARE(l->rowCount(), 0);
    }

    // Writes inside a batch tell the views once, over the cells written, when the outermost batch
    // ends; the values are there at once.
    void changeBatch()
    {
        DataSession s(m_a);
        s.openView(QStringLiteral("tsthead_v"));
        BufferedView *l = s.openView(QStringLiteral("tstline_v"));
        QCOMPARE(l->rowCount(), 2);
        const int item = l->columnIndex(QStringLiteral("item")), rem = l->columnIndex(QStringLiteral("rem"));
        QSignalSpy changed(l, &QAbstractItemModel::dataChanged);
        {
            const BufferedView::ChangeBatch outer(l);
            {
                // The end of the inner batch must stay silent, because the outer one is still
                // open.
                const BufferedView::ChangeBatch inner(l);
                l->setValue(1, QStringLiteral("item"), QStringLiteral("p"));
            }
            l->setValue(0, QStringLiteral("rem"), QStringLiteral("q"));
            // Code inside a batch can read back what it has just written; only the signal is held
            // back.
            QCOMPARE(l->value(1, QStringLiteral("item")).toString(), QStringLiteral("p"));
            QCOMPARE(changed.count(), 0);
        }
        QCOMPARE(changed.count(), 1);
        const auto tl = changed.at(0).at(0).value<QModelIndex>(), br = changed.at(0).at(1).value<QModelIndex>();
        // The signal spans the smallest rectangle around the written cells. Here these are item in
        // row 1 and rem in row 0, so it covers rows 0 to 1 and the columns from item to rem, with
        // the unwritten qty between them.
        QCOMPARE(QList<int>({tl.row(), tl.column(), br.row(), br.column()}),
                 QList<int>({0, std::min(item, rem), 1, std::max(item, rem)}));
        { const BufferedView::ChangeBatch nothing(l); }
        QCOMPARE(changed.count(), 1);
        l->setValue(0, QStringLiteral("item"), QStringLiteral("r"));
        QCOMPARE(changed.count(), 2);
        // A value the cell already holds (as the field keeps it) changes nothing and tells nobody,
        // in a batch or not; a row written back to its stored values is clean again.
        l->setValue(0, QStringLiteral("item"), QStringLiteral("r  "));
        {
            const BufferedView::ChangeBatch same(l);
            l->setValue(0, QStringLiteral("item"), QStringLiteral("r"));
        }
        QCOMPARE(changed.count(), 2);
        l->setValue(0, QStringLiteral("rem"), QString());
        l->setValue(0, QStringLiteral("item"), QStringLiteral("x"));
        // Two writes, two signals. Both fields now equal what seed() stored, and the row is clean
        // again without a revert.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(l->rowState(0), BufferedView::RowState::Clean);
        l->revertAll();
    }

    // Read again after a save: rows that come back as written stay without a reset; anything the
    // store holds otherwise (another station's change, a row added) is shown after one.
    void rereadAfterSave()
    {
        DataSession s(m_a);
        s.openView(QStringLiteral("tsthead_v"));
        BufferedView *l = s.openView(QStringLiteral("tstline_v"));
        QCOMPARE(l->rowCount(), 2);
        // Changes y to w and adds a line v. Its line_no 30 means 30.0 and is stored as 300, so the
        // store's order agrees with the buffer's, which keeping the rows without a reset needs.
        l->last();
        l->setValue(QStringLiteral("item"), QStringLiteral("w"));
        l->append();
        l->setValue(QStringLiteral("docno"), QStringLiteral("A001"));
        l->setValue(QStringLiteral("line_no"), 30);
        l->setValue(QStringLiteral("item"), QStringLiteral("v"));
        QVERIFY(begin(m_a));
        QVERIFY2(l->flush(WM::Forced), qPrintable(l->lastError()));
        QVERIFY(commit(m_a));
        l->acceptFlush();

        QSignalSpy resets(l, &QAbstractItemModel::modelReset);
        QSignalSpy again(l, &BufferedView::rowsReadAgain);
        QSignalSpy moved(l, &BufferedView::currentRowChanged);
        QVERIFY(l->reread());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(again.size(), 1);
        // The pointer goes back to the first row even when the rows are kept, so a caller who
        // wants to stay on a line has to go there again.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(l->currentRow(), 0);
        QStringList items;
        for (int r = 0; r < l->rowCount(); ++r)
            items << l->value(r, QStringLiteral("item")).toString();
        QCOMPARE(items, (QStringList{"x", "w", "v"}));
        // A new row has the id 0 until it is written, so this shows that the row kept in the
        // buffer has taken over its _id from the store.
        QVERIFY(l->rowId(2) > 0);
        QVERIFY(!l->hasChanges());
        // The kept rows write as read rows do.
        l->goTo(2);
        l->setValue(QStringLiteral("rem"), QStringLiteral("kept"));
        QVERIFY(begin(m_a));
        // An unforced write compares with the values last read. It succeeds only if the kept rows
        // hold what is now stored, and not what was there before the first save.
        QVERIFY2(l->flush(WM::Unforced), qPrintable(l->lastError()));
        QVERIFY(commit(m_a));
        l->acceptFlush();
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT rem FROM tstline WHERE item='v'")).toString(), QStringLiteral("kept"));

        // Another station changed a line and added one: the view is reset to what is stored.
        QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("UPDATE tstline SET item='by b' WHERE item='x'")));
        QVERIFY(l->reread());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(l->value(0, QStringLiteral("item")).toString(), QStringLiteral("by b"));
        QVERIFY(QSqlQuery(m_b).exec(QStringLiteral(
            "INSERT INTO tstline(docno,line_no,item,qty,rem) VALUES ('A001',40,'u',0,'')")));
        QVERIFY(l->reread());
        QCOMPARE(resets.size(), 2);
        QCOMPARE(l->rowCount(), 4);
        // Pending edits are dropped as by requery().
        l->setValue(0, QStringLiteral("item"), QStringLiteral("mine"));
        // The store has not changed since the last reread, yet the view is reset, because the
        // buffer holds an edit that the store does not.
        QVERIFY(l->reread());
        QCOMPARE(resets.size(), 3);
        QCOMPARE(l->value(0, QStringLiteral("item")).toString(), QStringLiteral("by b"));
        QCOMPARE(again.size(), 1);
    }

    // Read again, each stored value is told from the buffer's as it would read: what another
    // station stored that reads the same keeps the rows, anything else resets them.
    void rereadTellsStoredValues_data()
    {
        // Each change is the SET part of an UPDATE on row A002, run through the other connection.
        // An empty one leaves the row alone.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing") << QString() << true;
        // Blanks at the end of a Char field are not part of its value, so the rows stay. In a Memo
        // they are, which is why 'm ' further down causes a reset.
        QTest::newRow("text with blanks after it") << "name = 'two   '" << true;
        QTest::newRow("text with blanks before it") << "name = '  two'" << false;
        QTest::newRow("other text") << "name = 'twp'" << false;
        QTest::newRow("text stored as a number") << "name = 2" << false;
        QTest::newRow("memo with a blank after it") << "note = 'm '" << false;
        QTest::newRow("other memo") << "note = 'n'" << false;
        QTest::newRow("number one unit up") << "amount = 20001" << false;
        // The column holds numbers and the strict table turns the text '20000' into one, so the
        // row reads as before. 20001 would be 2.0001 and differs in the last place.
        QTest::newRow("number stored as text") << "amount = '20000'" << true;
        QTest::newRow("other date") << "ddate = '2024-05-02'" << false;
        // 30 February does not exist, and the row may not go on showing the old date for it. The
        // next case names the same day as the stored one, but not in the form yyyy-mm-dd, and
        // counts as different too.
        QTest::newRow("date past the month's end") << "ddate = '2024-02-30'" << false;
        QTest::newRow("date in another form") << "ddate = '2024-5-1'" << false;
    }

    void rereadTellsStoredValues()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        auto v = openV("tsthead_v", m_a);
        QVERIFY(v->rowCount() == 3);
        // Leaves the first row, so that the last check can show the pointer going back to it
        // whether the rows were kept or reset.
        QVERIFY(v->goTo(1));
        if (!change.isEmpty())
            QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("UPDATE tsthead SET %1 WHERE docno = 'A002'").arg(change)));
        QSignalSpy resets(v.get(), &QAbstractItemModel::modelReset);
        QSignalSpy again(v.get(), &BufferedView::rowsReadAgain);
        QVERIFY(v->reread());
        QCOMPARE(resets.size(), kept ? 0 : 1);
        QCOMPARE(again.size(), kept ? 1 : 0);
        QCOMPARE(v->currentRow(), 0);
    }

    // The written width of a number: its sign, whole digits, the point and the places.
    void numericWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fits");
        // 123.45 takes six characters and just fits. The value is measured as it will be written:
        // 1234.5 gets its second place, becomes 1234.50 and needs seven.
        QTest::newRow("exact") << 6 << 2 << "123.45" << true;
        QTest::newRow("places added") << 6 << 2 << "1234.5" << false;
        QTest::newRow("sign counts") << 6 << 2 << "-123.45" << false;
        QTest::newRow("negative fits") << 6 << 2 << "-12.34" << true;
        // Rounding comes before measuring: 99.995 becomes 100.00, six characters for a width of
        // five.
        QTest::newRow("rounded up a digit") << 5 << 2 << "99.995" << false;
        // Rounds to 0.00, which is written without a sign and takes four characters. Counted with
        // the minus it would need five and be refused.
        QTest::newRow("rounded to zero") << 4 << 2 << "-0.004" << true;
        // Without places there is no point either, so all three characters are left for digits.
        QTest::newRow("no places") << 3 << 0 << "999" << true;
        QTest::newRow("no places too wide") << 3 << 0 << "-999" << false;
    }
    void numericWidths()
    {
        QFETCH(int, width);
        QFETCH(int, places);
        QFETCH(QString, value);
        QFETCH(bool, fits);
        const FieldDef f = fld("amount", FieldType::Numeric, width, places);
        QString why;
        // The qualified name is needed because the local bool fits hides the function.
        QCOMPARE(vm::db::fits(f, QVariant::fromValue(Decimal::fromString(value)), &why), fits);
        // A reason is given exactly when the value does not fit.
        QCOMPARE(why.isEmpty(), fits);
    }

    void deletionsBeforeInsertions()
    {
        // Removing a row and adding one with the same unique key in one write succeeds.
        auto v = openV("tsthead_v", m_a);
        // Both the deletion and the new row have to wait for one flush. The unique index refuses
        // the new A001 for as long as the old one is stored, so the flush must send the deletion
        // first.
        v->setBuffering(BufferedView::Buffering::Table);
        v->first();
        v->deleteRow();
        v->append();
        v->setValue(QStringLiteral("docno"), QStringLiteral("A001"));
        v->setValue(QStringLiteral("name"), QStringLiteral("again"));
        QVERIFY(begin(m_a));
        QVERIFY2(v->flush(WM::Forced), qPrintable(v->lastError()));
        QVERIFY(commit(m_a));
        v->acceptFlush();
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A001'")).toString(), QStringLiteral("again"));
        // The current row is the appended one, and it has received its _id from the insert.
        QVERIFY(v->rowId(v->currentRow()) > 0);
    }

    void concurrentWrites_data()
    {
        QTest::addColumn<QString>("fieldA");
        QTest::addColumn<QString>("fieldB");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("secondSucceeds");
        QTest::addColumn<QString>("nameAfter");
        // An unforced write minds only the fields it changes itself. The other station's new name
        // therefore does not stop a change of note, and both edits survive. When both changed
        // name, the second write is refused, unless it is forced and replaces the first.
        QTest::newRow("unforced, other fields") << "name" << "note" << false << true << "by a";
        QTest::newRow("unforced, same field") << "name" << "name" << false << false << "by a";
        QTest::newRow("forced, same field") << "name" << "name" << true << true << "by b";
    }
    void concurrentWrites()
    {
        QFETCH(QString, fieldA);
        QFETCH(QString, fieldB);
        QFETCH(bool, forced);
        QFETCH(bool, secondSucceeds);
        QFETCH(QString, nameAfter);
        // Both views read A001 before either writes, so the second still holds the old name as the
        // value it read when its turn comes.
        auto a = openV("tsthead_v", m_a);
        auto b = openV("tsthead_v", m_b);
        a->setValue(fieldA, QStringLiteral("by a"));
        b->setValue(fieldB, QStringLiteral("by b"));
        QVERIFY(begin(m_a));
        QVERIFY(a->flush(WM::Unforced));
        QVERIFY(commit(m_a));
        a->acceptFlush();
        QVERIFY(begin(m_b));
        QCOMPARE(b->flush(forced ? WM::Forced : WM::Unforced), secondSucceeds);
        if (!secondSucceeds)
            QCOMPARE(b->lastErrorKind(), BufferedView::ErrorKind::Conflict);
        // The transaction is ended on either path, so the store is read back with the outcome
        // settled and m_b keeps no lock.
        QVERIFY(secondSucceeds ? commit(m_b) : rollback(m_b));
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A001'")).toString(), nameAfter);
        if (fieldB == QLatin1String("note"))
            QCOMPARE(scalar(m_a, QStringLiteral("SELECT note FROM tsthead WHERE docno='A001'")).toString(), QStringLiteral("by b"));
    }

    // Forcing skips the comparison of values but still needs a row to write to. With A001 deleted
    // the update meets no row and is reported as a conflict, not as a success that stored nothing.
    void forcedWriteOfRemovedRowFails()
    {
        auto a = openV("tsthead_v", m_a);
        QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("DELETE FROM tsthead WHERE docno='A001'")));
        a->setValue(QStringLiteral("name"), QStringLiteral("lost?"));
        QVERIFY(begin(m_a));
        QVERIFY(!a->flush(WM::Forced));
        QCOMPARE(a->lastErrorKind(), BufferedView::ErrorKind::Conflict);
        QVERIFY(rollback(m_a));
        // Tells the view that the store did not keep the write, so the row stays changed and the
        // user can still save or copy the text.
        a->dropFlush();
        // What was typed is still in the buffer.
        QCOMPARE(a->value(QStringLiteral("name")).toString(), QStringLiteral("lost?"));
        QCOMPARE(a->rowState(0), RS::Changed);
    }

    void failedWriteKeepsBuffer()
    {
        auto v = openV("tsthead_v", m_a);
        v->setBuffering(BufferedView::Buffering::Table);
        v->setValue(0, QStringLiteral("name"), QStringLiteral("changed"));
        v->append();
        // One flush carries a change that is valid and an insert that is refused. Neither may
        // remain: the rollback undoes the first in the store, and the buffer keeps both as still
        // to be written.
        v->setValue(QStringLiteral("docno"), QStringLiteral("A002"));   // duplicate key: refused
        QVERIFY(begin(m_a));
        QVERIFY(!v->flush(WM::Forced));
        QCOMPARE(v->lastErrorKind(), BufferedView::ErrorKind::Duplicate);
        QVERIFY(rollback(m_a));
        v->dropFlush();
        QCOMPARE(v->rowCount(), 4);
        QCOMPARE(v->rowState(0), RS::Changed);
        QCOMPARE(v->rowState(3), RS::New);
        // The refused insert must not leave an _id on the row, or a later write could take it for
        // one that is stored.
        QCOMPARE(v->rowId(3), 0);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A001'")).toString(), QStringLiteral("one"));
    }

    void widthIsCheckedByName()
    {
        auto v = openV("tsthead_v", m_a);
        // The seven characters count two bytes each. The flush refuses the text and names the
        // field; it does not cut it, so the buffer still holds every character.
        v->setValue(QStringLiteral("name"), QStringLiteral("客戶名稱太長了"));   // 14 bytes in 10
        QVERIFY(begin(m_a));
        QVERIFY(!v->flush(WM::Forced));
        QVERIFY(rollback(m_a));
        QCOMPARE(v->lastErrorKind(), BufferedView::ErrorKind::Width);
        QVERIFY2(v->lastError().contains(QLatin1String("name")), qPrintable(v->lastError()));
        QCOMPARE(v->value(QStringLiteral("name")).toString(), QStringLiteral("客戶名稱太長了"));
    }

    void rowBufferedWritesOnMove()
    {
        auto v = openV("tsthead_v", m_a);
        QCOMPARE(v->buffering(), BufferedView::Buffering::Row);
        v->setValue(QStringLiteral("name"), QStringLiteral("moved"));
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A001'")).toString(), QStringLiteral("one"));
        // In row buffering leaving a row writes it, without a flush by the caller. The move
        // succeeds only if the write does.
        QVERIFY(v->next());
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A001'")).toString(), QStringLiteral("moved"));
        QCOMPARE(v->rowState(0), RS::Clean);
        // Undo then reverts only the row still being edited.
        v->setValue(QStringLiteral("name"), QStringLiteral("pending"));
        // Row 0 has been written by the move and is out of reach of this undo; only the edit on
        // row 1 goes back to its stored value, two.
        v->revertCurrent();
        QCOMPARE(v->value(QStringLiteral("name")).toString(), QStringLiteral("two"));
        // A conflicting write keeps the pointer on the row.
        v->setValue(QStringLiteral("name"), QStringLiteral("mine"));
        // The row was read with the name two and now holds theirs, so the write made by next()
        // finds a conflict. The pointer stays put, which leaves the edit in front of the user, and
        // the other station's value is not overwritten.
        QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("UPDATE tsthead SET name='theirs' WHERE docno='A002'")));
        QVERIFY(!v->next());
        QCOMPARE(v->currentRow(), 1);
        QCOMPARE(v->lastErrorKind(), BufferedView::ErrorKind::Conflict);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT name FROM tsthead WHERE docno='A002'")).toString(), QStringLiteral("theirs"));
    }


    // A view read on demand behaves as one read whole: the moves, edits, finds, deletions and
    // undo across the pages it reads (a page holds 32 rows), the store written alike. Each view
    // has a store of its own holding the same rows.
    void onDemandAsWhole()
    {
        QSqlDatabase other = openConnection(m_dir.filePath(QStringLiteral("ondemand.db")), QStringLiteral("ondemand"));
        // The second store has a file of its own, so its tables have to be made here; createTables
        // works for any connection once the registry is filled.
        if (!other.tables().contains(QStringLiteral("tsthead")))
            createTables(other);
        const auto fill = [](QSqlDatabase db) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM tsthead")));
            QVERIFY(begin(db));
            // As 37 and 100 have no common factor, (i * 37) % 100 meets each number from 0 to 99
            // once. For i = 10 it gives 70, so D070 is the row named n10, which the searches below
            // rely on.
            for (int i = 0; i < 100; ++i)   // stored out of their order: the view orders them
                QVERIFY(q.exec(QStringLiteral("INSERT INTO tsthead(docno,name,amount,note,ddate) VALUES "
                                              "('D%1','n%2',%3,'','2024-01-02')")
                                   .arg((i * 37) % 100, 3, 10, QLatin1Char('0'))
                                   .arg(i)
                                   .arg(i * 100)));
            QVERIFY(commit(db));
        };
        for (const auto buffering : {BufferedView::Buffering::Row, BufferedView::Buffering::Table}) {
            // Each pass ends with all rows deleted, so both stores are filled again for the next
            // kind of buffering.
            fill(m_a);
            fill(other);
            auto whole = BufferedView::open(QStringLiteral("tsthead_v"), m_a);
            auto lazy = BufferedView::open(QStringLiteral("tsthead_v"), other);
            QAbstractItemModelTester tester(lazy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            whole->setBuffering(buffering);
            lazy->setBuffering(buffering);
            lazy->setReading(BufferedView::Reading::OnDemand);
            QVERIFY(whole->requery() && lazy->requery());
            // The requery reads the first page of 32 rows and only counts the other 68.
            QCOMPARE(lazy->unreadRows(), 100 - 32);
            QCOMPARE(whole->unreadRows(), 0);
            const auto both = [&](const std::function<bool(BufferedView &)> &step, const char *name) {
                // The two steps run in separate statements. Joined by && a failure on the first
                // view would skip the second and leave the two out of step.
                const bool a = step(*whole);
                const bool b = step(*lazy);
                QVERIFY2(a && b, name);
                compareViews(*whole, *lazy, name);
            };
            const auto write = [&](WM mode, const char *name) {
                for (auto [v, db] : {std::pair{whole.get(), m_a}, std::pair{lazy.get(), other}}) {
                    QVERIFY(begin(db));
                    QVERIFY2(v->flush(mode), qPrintable(v->lastError()));
                    QVERIFY(commit(db));
                    v->acceptFlush();
                }
                compareViews(*whole, *lazy, name);
            };
            QCOMPARE(lazy->value(QStringLiteral("docno")).toString(), QStringLiteral("D000"));
            // Before the places of the other rows are read: the first row's key changed (and,
            // row-buffered, written by the move), a new row added.
            both([](BufferedView &v) {
                return v.setValue(QStringLiteral("docno"), QStringLiteral("D500")) && v.next() && v.append() == 100;
            }, "edits before the places");
            both([](BufferedView &v) { return v.setValue(QStringLiteral("docno"), QStringLiteral("D600")) && v.goTo(1); },
                 "new row");
            // last() stands on the new row 100, so previous() leads to row 99, the last of the
            // stored ones, and makes its page load.
            both([](BufferedView &v) {
                return v.last() && v.previous() && v.value(QStringLiteral("docno")) == QStringLiteral("D099");
            }, "last");
            QCOMPARE(lazy->unreadRows(), 100 - 32 - 4);   // the page of 96..99 read, the middle not
            // Row 31 ends the first page and row 32 starts the second, so the move there and back
            // crosses the edge.
            both([](BufferedView &v) { return v.goTo(31) && v.next() && v.previous(); }, "over the first edge");
            both([](BufferedView &v) { return v.locate(QStringLiteral("docno"), QStringLiteral("D070")); }, "find unread");
            both([](BufferedView &v) { return v.setValue(QStringLiteral("name"), QStringLiteral("edited")); }, "edit");
            both([](BufferedView &v) { return v.goTo(45); }, "leave the edit");
            // Found by the value the buffer holds, not by the one stored (D070 held n10).
            both([](BufferedView &v) { return !v.locate(QStringLiteral("name"), QStringLiteral("n10")); }, "stored value");
            both([](BufferedView &v) { return v.locate(QStringLiteral("name"), QStringLiteral("edited")); }, "buffered value");
            both([](BufferedView &v) { return v.goTo(80) && v.deleteRow(); }, "delete unread");
            both([](BufferedView &v) { return !v.locate(QStringLiteral("docno"), QStringLiteral("D080")); }, "deleted");
            both([](BufferedView &v) { return v.goTo(64) && v.copyToEnd() >= 0; }, "copy");
            both([](BufferedView &v) {
                v.revertCurrent();
                return true;
            }, "undo the copy");
            // The restore has to undo both the move to row 90 and the edit made there.
            both([](BufferedView &v) {
                const BufferedView::Snapshot s = v.snapshot();
                v.goTo(90);
                v.setValue(QStringLiteral("amount"), 1);
                v.restore(s);
                return true;
            }, "snapshot");
            write(WM::Unforced, "written");
            QVERIFY(whole->requery() && lazy->requery());
            compareRead(*whole, *lazy, "as stored");
            QVERIFY(whole->requery() && lazy->requery());
            QCOMPARE(lazy->rowCount(), 100);   // D080 deleted, D600 added
            QCOMPARE(scalar(other, QStringLiteral("SELECT name FROM tsthead WHERE docno='D070'")).toString(),
                     QStringLiteral("edited"));
            QCOMPARE(scalar(other, QStringLiteral("SELECT count(*) FROM tsthead WHERE docno='D080'")).toInt(), 0);
            both([](BufferedView &v) {
                v.goTo(50);
                v.setValue(QStringLiteral("note"), QStringLiteral("undone"));
                // With row buffering only the row being edited can be pending here, so undoing the
                // current row is enough.
                if (v.buffering() == BufferedView::Buffering::Row)
                    v.revertCurrent();
                else
                    v.revertAll();
                return true;
            }, "undo");
            compareRead(*whole, *lazy, "undone");
            QVERIFY(whole->requery() && lazy->requery());
            // A snapshot taken before the places were read, put back after.
            both([](BufferedView &v) {
                const BufferedView::Snapshot s = v.snapshot();
                const bool read = v.goTo(50) && !v.value(QStringLiteral("docno")).toString().isEmpty();
                v.restore(s);
                return read;
            }, "snapshot before the places");
            compareRead(*whole, *lazy, "snapshot put back");
            QVERIFY(whole->requery() && lazy->requery());
            both([](BufferedView &v) {
                v.deleteAll();
                return v.rowCount() == 0;
            }, "delete all");
            write(WM::Forced, "all deleted");
            QVERIFY(whole->requery() && lazy->requery());
            QCOMPARE(lazy->rowCount(), 0);
            // An empty view is at both ends at once.
            QVERIFY(lazy->eof() && lazy->bof());
            QCOMPARE(scalar(other, QStringLiteral("SELECT count(*) FROM tsthead")).toInt(), 0);
        }
    }

    // A page read on demand that fails (the table gone from under the open view) is told with the
    // engine's reason, and its rows are marked failed, never rows that are empty: they take no
    // edit and no deletion. The next requery over the restored table reads them.
    void onDemandPageReadFails_data()
    {
        QTest::addColumn<bool>("placesFirst");
        QTest::newRow("before the places are read") << false;
        QTest::newRow("after the places are read") << true;
    }
    void onDemandPageReadFails()
    {
        QFETCH(bool, placesFirst);
        // The bool becomes 0 or 1 in the name, so each data row works on a file of its own.
        const QString file = m_dir.filePath(QStringLiteral("failing%1.db").arg(placesFirst));
        {
            // The inner block ends the life of db, q and the view before removeDatabase is called.
            // Qt warns when a connection is removed while copies or queries of it still exist, and
            // those stop working.
            QSqlDatabase db = openConnection(file, QStringLiteral("failing"));
            if (!db.tables().contains(QStringLiteral("tsthead")))
                createTables(db);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM tsthead")));
            for (int i = 0; i < 100; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO tsthead(docno,name,amount,note,ddate) VALUES "
                                              "('D%1','n%1',1,'','2024-01-02')").arg(i, 3, 10, QLatin1Char('0'))));
            auto v = BufferedView::open(QStringLiteral("tsthead_v"), db);
            v->setReading(BufferedView::Reading::OnDemand);
            QVERIFY(v->requery());
            QCOMPARE(v->unreadRows(), 100 - 32);
            // Asking for the _id of the last row makes the view read the positions of all rows,
            // but not their values. The failure then strikes the reading of the page itself and
            // not that of the positions.
            if (placesFirst)
                QVERIFY(v->rowId(99) > 0);
            QSignalSpy failed(v.get(), &BufferedView::readFailed);
            // With the table renamed, the view's next query fails inside the engine, while the
            // rows read before stay in memory.
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE tsthead RENAME TO tsthead_away")));
            QVERIFY(v->goTo(50));
            QVERIFY(v->value(QStringLiteral("docno")).toString().isEmpty());
            QCOMPARE(failed.count(), 1);
            QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("no such table")),
                     qPrintable(failed.at(0).at(0).toString()));
            QCOMPARE(v->lastError(), failed.at(0).at(0).toString());
            // Pages run from 0 to 31, 32 to 63 and 64 to 95. Asking for row 50 marks the whole
            // second page as failed, row 63 included; row 10 was read earlier and row 64 has not
            // been asked for.
            QVERIFY(v->readFailedAt(50) && v->readFailedAt(63) && !v->hasRead(50));
            QVERIFY(!v->readFailedAt(10) && !v->readFailedAt(64));
            QCOMPARE(v->value(10, QStringLiteral("docno")).toString(), QStringLiteral("D010"));
            // Shown again (a repaint) without reading again, and told once.
            QVERIFY(v->value(50, QStringLiteral("docno")).toString().isEmpty());
            QCOMPARE(failed.count(), 1);
            // An edit here would be based on values nobody has seen, so both the edit and the
            // deletion are refused and nothing becomes pending.
            QVERIFY(!v->setValue(50, QStringLiteral("name"), QStringLiteral("over")));
            QVERIFY(!v->deleteRowAt(50));
            QVERIFY(!v->hasChanges());
            QCOMPARE(v->rowCount(), 100);
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE tsthead_away RENAME TO tsthead")));
            QVERIFY(v->requery() && v->goTo(50));
            QCOMPARE(v->value(QStringLiteral("docno")).toString(), QStringLiteral("D050"));
            QVERIFY(!v->readFailedAt(50));
            // The view goes first, then the query is finished and the connection closed, so that
            // no statement is still active when the name is removed.
            v.reset();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("failing"));
    }

    void sessions()
    {
        int applied = 0;
        // The callback runs once, while the session is being constructed.
        DataSession priv(m_a, DataSession::Kind::Private, [&] { ++applied; });
        QCOMPARE(applied, 1);
        DataSession shared(m_a);
        QCOMPARE(applied, 1);
        BufferedView *h = priv.openView(QStringLiteral("tsthead_v"));
        // A picker opened from the form works on the form's views.
        QCOMPARE(priv.openView(QStringLiteral("tsthead_v")), h);
        // With false as the second argument the view is opened but not queried, which leaves time
        // to set a start value first.
        BufferedView *pick = priv.openView(QStringLiteral("tsthead_sv"), false);
        QCOMPARE(pick->rowCount(), 0);
        QCOMPARE(priv.aliases(), (QStringList{"tsthead_v", "tsthead_sv"}));
        // The other session has copies of its own.
        BufferedView *other = shared.openView(QStringLiteral("tsthead_v"));
        QVERIFY(other != h);
        // The edit waits in the private session's buffer. The shared session has read the same row
        // for itself and still shows the stored name.
        h->setValue(QStringLiteral("name"), QStringLiteral("private"));
        QCOMPARE(other->value(QStringLiteral("name")).toString(), QStringLiteral("one"));
        QVERIFY(!priv.openView(QStringLiteral("no_such_v")));
        // A table opened itself is written back by _id.
        BufferedView *t = shared.openTable(QStringLiteral("tstline"), BufferedView::Buffering::Row, {QStringLiteral("item")});
        // All three lines appear, whatever the header stands on, because a table opened this way
        // has no docno parameter.
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->value(0, QStringLiteral("item")).toString(), QStringLiteral("x"));
        t->setValue(QStringLiteral("qty"), 7);
        // Moving off the row writes it, as the table was opened with row buffering. The 7 arrives
        // as 7000, since qty keeps three places.
        QVERIFY(t->last());
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT qty FROM tstline WHERE item='x'")).toInt(), 7000);
        priv.close(QStringLiteral("tsthead_sv"));
        QVERIFY(!priv.isOpen(QStringLiteral("tsthead_sv")));
    }
};

// The tests need only the core application and the models, so no GUI application is created and
// they run without a display.
QTEST_GUILESS_MAIN(TstBufferedView)
#include "tst_bufferedview.moc"
