// A statement's outcome: rows, no rows, and a failure with the engine's reason, whether the
// statement fails to prepare or part-way through its rows.

#include "platform/db/queryresult.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using vm::db::QueryResult;
using vm::db::runKeptQuery;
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
        // Each way, the kept statement twice (the second time it is found kept).
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("qr"));
        for (const QueryResult &r : {runQuery(db, sql, values), runKeptQuery(db, sql, values), runKeptQuery(db, sql, values)}) {
            QCOMPARE(r.ok, ok);
            QStringList got;
            for (const QVariantMap &row : r.rows)
                got << row.value(QStringLiteral("name")).toString();
            QCOMPARE(got, names);
            QCOMPARE(r.found(), ok && !names.isEmpty());
            QVERIFY2(r.error.contains(reason, Qt::CaseInsensitive), qPrintable(r.error));
            QCOMPARE(r.ok, r.error.isEmpty());
        }
    }

    // The kept way binds and reads values as QtSql does: the same types and values.
    void keptValuesAsQtSqlGivesThem()
    {
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("qr"));
        const QString sql = QStringLiteral("SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e, 2.5 AS f, NULL AS g, x'00ff' AS h, "
                                           "upper(?) AS i, (? IS NULL) AS j");
        const QVariantList values{42, qlonglong(1) << 40, 1.25, QStringLiteral("王小明"), true, QStringLiteral("ab"),
                                  QString()};
        const QueryResult plain = runQuery(db, sql, values), kept = runKeptQuery(db, sql, values);
        QVERIFY(plain.ok && kept.ok);
        QCOMPARE(kept.rows.size(), 1);
        const QVariantMap a = plain.rows.first(), b = kept.rows.first();
        QCOMPARE(b.keys(), a.keys());
        for (const QString &k : a.keys()) {
            QCOMPARE(b.value(k).metaType(), a.value(k).metaType());
            QCOMPARE(b.value(k), a.value(k));
            QCOMPARE(b.value(k).isNull(), a.value(k).isNull());
        }
        QCOMPARE(b.value("j").toInt(), 1);   // a null text is bound as NULL
        QCOMPARE(b.value("i").toString(), QStringLiteral("AB"));
        // More rows than asked for: only those are kept, and the statement is free again.
        QCOMPARE(runKeptQuery(db, QStringLiteral("SELECT x FROM t ORDER BY x"), {}, 2).rows.size(), 2);
        QCOMPARE(runKeptQuery(db, QStringLiteral("SELECT x FROM t ORDER BY x"), {}).rows.size(), 3);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQueryResult)
#include "tst_queryresult.moc"
