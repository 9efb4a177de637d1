// The message numbering over the real counter tables: the number of each scheme for a series of
// takes (prefix changes, day and month changes, calendar and Taiwan years, codes above '3'),
// proposals that store nothing, a counter at its limit, the to-do codes' own map, and two
// stations taking at once from threads of their own connections.

#include "comms/messagenumbering.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "testsupport/storesite.h"

#include <QSet>
#include <QThread>
#include <QtTest>

using namespace vm;
using namespace vm::comms;

// Each test that takes numbers sets up a new StoreSite, then the numbering settings, and compares
// what MessageNumbering gives with numbers written out in full. A fresh store means empty
// counters, so a series starts at 1 unless the test stores a counter first. Taking moves a counter
// on and proposing must not, which the first test checks at each step by proposing twice before it
// takes. The last test runs takes from two threads against one store and looks at the numbers only
// after both have ended.
class tst_messagenumbering : public QObject
{
    Q_OBJECT

private slots:
    // Each step: prefix|date; the numbers its takes give.
    void takes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dateFormat");
        // The steps and numbers lists run in parallel: one take for each step, in order, all on
        // the same store.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("numbers");
        // The count goes on from 1 to 2 although the prefix changes, so the prefix is put in front
        // of one common count.
        QTest::newRow("running, prefix changed")
            << "0" << "0" << QStringList{"S|2025-03-07", "T|2025-03-07"} << QStringList{"S00001", "T00002"};
        // 0114030701 is the Taiwan year 2025 - 1911 = 114 in four digits, month 03, day 07 and a
        // count of two digits. The prefix S does not appear, and the 8th starts again at 01.
        QTest::newRow("date, next day starts again")
            << "2" << "0" << QStringList{"S|2025-03-07", "S|2025-03-07", "S|2025-03-08"}
            << QStringList{"0114030701", "0114030702", "0114030801"};
        QTest::newRow("date, calendar years") << "2" << "1" << QStringList{"S|2025-03-07"} << QStringList{"2025030701"};
        // Here the year has three digits and the count four: S, 114, 03, 0001. T on 31 March
        // continues with 0002 because the month is the same; April starts again at 0001.
        QTest::newRow("year-month, prefix takes no part")
            << "3" << "0" << QStringList{"S|2025-03-07", "T|2025-03-31", "S|2025-04-01"}
            << QStringList{"S114030001", "T114030002", "S114040001"};
        // The calendar year is cut to three digits as well, so 2025 becomes 025.
        QTest::newRow("year-month, calendar years") << "3" << "2" << QStringList{"S|2025-03-07"} << QStringList{"S025030001"};
        QTest::newRow("code above 3") << "7" << "0" << QStringList{"S|2025-03-07"} << QStringList{"S114030001"};
        QTest::newRow("typed: no number") << "1" << "0" << QStringList{"S|2025-03-07"} << QStringList{""};
        QTest::newRow("date without a date") << "2" << "0" << QStringList{"S|"} << QStringList{""};
    }
    void takes()
    {
        QFETCH(QString, code);
        QFETCH(QString, dateFormat);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, numbers);
        test::StoreSite site;
        QVERIFY(site.ok);
        // The scheme is set before the numbering object is made. The prefix changes inside the
        // loop while the object stays the same, so each step's prefix has to be picked up at the
        // call.
        setSetting(QStringLiteral("message_numbering"), code);
        setSetting(QStringLiteral("date_format"), dateFormat);
        const MessageNumbering n = MessageNumbering::messages();
        QStringList got;
        for (const QString &step : steps) {
            setSetting(QStringLiteral("message_number_prefix"), step.section(QLatin1Char('|'), 0, 0));
            // Nothing after the bar gives an invalid date, the case of the row without a date.
            const QDate d = QDate::fromString(step.section(QLatin1Char('|'), 1), Qt::ISODate);
            const QString proposed = n.propose(site.db(), d);
            // Had the first proposal moved the counter, the second would be one higher.
            QCOMPARE(n.propose(site.db(), d), proposed);   // a proposal stores nothing
            const QString taken = n.take(site.db(), d);
            QCOMPARE(taken, proposed);
            got << taken;
        }
        QCOMPARE(got, numbers);
        // Giving no number under the typed scheme, or for a missing date, is silent: the empty
        // result is the only sign.
        QCOMPARE(site.messenger().texts(), QStringList());
    }

    // The to-dos keep their own counters and map their codes otherwise.
    void todoCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("todo");
        QTest::addColumn<int>("message");
        QTest::newRow("0") << "0" << int(NumberScheme::Running) << int(NumberScheme::Running);
        QTest::newRow("1") << "1" << int(NumberScheme::Typed) << int(NumberScheme::Typed);
        QTest::newRow("2") << "2" << int(NumberScheme::Date) << int(NumberScheme::Date);
        QTest::newRow("3") << "3" << int(NumberScheme::YearMonth) << int(NumberScheme::YearMonth);
        QTest::newRow("9") << "9" << int(NumberScheme::YearMonth) << int(NumberScheme::YearMonth);
        // The one code on which the two maps differ: blank means typed numbers for to-dos but
        // running numbers for messages.
        QTest::newRow("blank") << " " << int(NumberScheme::Typed) << int(NumberScheme::Running);
    }
    void todoCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, todo);
        QFETCH(int, message);
        // Both maps work on the code alone, so this test needs no store.
        QCOMPARE(int(MessageNumbering::todoScheme(code)), todo);
        QCOMPARE(int(MessageNumbering::messageScheme(code)), message);
    }

    void separateCounters()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("3"));
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("3"));
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        setSetting(QStringLiteral("todo_number_prefix"), QStringLiteral("T"));
        const QDate d(2025, 3, 7);
        QCOMPARE(MessageNumbering::messages().take(site.db(), d), QStringLiteral("S114030001"));
        // With a shared counter this second take would end in 0002.
        QCOMPARE(MessageNumbering::todos().take(site.db(), d), QStringLiteral("T114030001"));
        // The year-month counters hold the number without its prefix, each in a table of its own.
        QCOMPARE(site.column(QStringLiteral("SELECT seqno FROM sveseqno")), QStringList{"114030001"});
        QCOMPARE(site.column(QStringLiteral("SELECT seqno FROM crwkseqno")), QStringList{"114030001"});
    }

    // A counter at its limit refuses with the numbering's message, and gives no number.
    void limits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("stored");
        // Each stored value has its count at the highest its digits can hold: 99999 for running
        // numbers, 99 for a day and 9999 for a month. The running counter is stored with its
        // prefix.
        QTest::newRow("running") << "0" << "crseqno" << "S99999";
        QTest::newRow("day") << "2" << "sveseqno" << "0114030799";
        QTest::newRow("month") << "3" << "sveseqno" << "114039999";
    }
    void limits()
    {
        QFETCH(QString, code);
        QFETCH(QString, table);
        QFETCH(QString, stored);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("message_numbering"), code);
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        // The running counter keeps its value in a column of another name than the other table
        // does.
        if (table == QLatin1String("crseqno"))
            site.add(table, {{"sveventno", stored}});
        else
            site.add(table, {{"seqno", stored}});
        // The date must be in the stored day and month. On any other, the count would start again
        // at 1 and the limit would not be met.
        QCOMPARE(MessageNumbering::messages().take(site.db(), QDate(2025, 3, 7)), QString());
        QCOMPARE(site.messenger().texts().size(), 1);
        QVERIFY2(site.messenger().texts().first().contains(QStringLiteral("上限")), qPrintable(site.messenger().texts().first()));
    }

    // Two stations take at once: every number once, none skipped.
    void twoStationsAtOnce_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("running") << "0";
        QTest::newRow("year-month") << "3";
    }
    void twoStationsAtOnce()
    {
        QFETCH(QString, code);
        test::StoreSite site(20000);
        QVERIFY(site.ok);
        setSetting(QStringLiteral("message_numbering"), code);
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        const int each = 40;
        // Each thread appends only to its own list, and the lists are read after both threads have
        // ended, so they need no lock.
        QStringList got[2];
        QThread *threads[2];
        for (int s = 0; s < 2; ++s) {
            // The station number s is captured by value because the loop changes it while the
            // thread runs. The site and the lists are captured by reference and must outlive the
            // threads.
            threads[s] = QThread::create([&site, &got, s, each] {
                // Asked for inside the thread, as a Qt database connection may be used only by the
                // thread that created it.
                const QSqlDatabase db = site.store->connection(QStringLiteral("station%1").arg(s));
                for (int i = 0; i < each; ++i)
                    got[s] << MessageNumbering::messages().take(db, QDate(2025, 3, 7));
            });
            threads[s]->start();
        }
        for (QThread *t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        QSet<QString> all;
        for (const QStringList &g : got)
            for (const QString &n : g)
                all.insert(n);
        // A set drops duplicates, so 80 entries from 2 * 40 takes mean that no number was given
        // twice.
        QCOMPARE(all.size(), 2 * each);
        // One refused take would add an empty string and still leave 80 entries, so it is ruled
        // out separately.
        QVERIFY(!all.contains(QString()));
        // The eightieth number in the form of each scheme, five digits for running and four after
        // the year and month.
        QVERIFY(all.contains(code == QLatin1String("0") ? QStringLiteral("S00080") : QStringLiteral("S114030080")));
    }
};

QTEST_MAIN(tst_messagenumbering)
#include "tst_messagenumbering.moc"
