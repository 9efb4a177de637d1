// A statement's outcome: rows, no rows, and a failure with the engine's reason, whether the
// statement fails to prepare or part-way through its rows.

#include "platform/db/queryresult.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using vm::db::QueryResult;
using vm::db::runQuery;

class TestQueryResult : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qr"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("qr.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x INTEGER, Name TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')")));
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");    // the rows' `name` column
        QTest::addColumn<QString>("reason");       // part of the error
        QTest::newRow("rows") << "SELECT x, Name FROM t WHERE x >= ? ORDER BY x" << QVariantList{2} << true
                              << QStringList{"b", "c"} << "";
        QTest::newRow("no row") << "SELECT Name FROM t WHERE x = ?" << QVariantList{9} << true << QStringList{} << "";
        QTest::newRow("write") << "UPDATE t SET Name = Name WHERE x = ?" << QVariantList{1} << true << QStringList{} << "";
        QTest::newRow("cannot prepare") << "SELECT Name FROM missing" << QVariantList{} << false << QStringList{}
                                        << "no such table";
        // The second row overflows: the rows read before it are not an answer.
        QTest::newRow("fails part-way")
            << "SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE Name END AS name FROM t ORDER BY x"
            << QVariantList{} << false << QStringList{} << "overflow";
    }

    void outcomes()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        const QueryResult r = runQuery(QSqlDatabase::database(QStringLiteral("qr")), sql, values);
        QCOMPARE(r.ok, ok);
        QStringList got;
        for (const QVariantMap &row : r.rows)
            got << row.value(QStringLiteral("name")).toString();
        QCOMPARE(got, names);
        QCOMPARE(r.found(), ok && !names.isEmpty());
        QVERIFY2(r.error.contains(reason, Qt::CaseInsensitive), qPrintable(r.error));
        QCOMPARE(r.ok, r.error.isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQueryResult)
#include "tst_queryresult.moc"
