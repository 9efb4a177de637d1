// Values reach every script the same way, and the time limit stops only the script's own code.

#include "platform/script/scriptvalue.h"
#include "platform/script/watchdog.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QJSEngine>
#include <QtTest>

#include <thread>

using namespace vm::script;
using namespace std::chrono_literals;

// Conversions are judged by what a script prints of them, and the watchdog by its two outcomes:
// fired on an endless loop, silent during a held call.
class TestScriptValue : public QObject
{
    Q_OBJECT
private slots:
    void values_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("seen");   // typeof and the value as the script prints it
        QTest::newRow("amount") << QVariant::fromValue(vm::text::Decimal::fromString("1234.5")) << "1"
                                << "number 1234.5";
        // Taiwan years count from 1912 as year 1, so 2026 - 1911 gives 115.
        QTest::newRow("date, Taiwan years") << QVariant(QDate(2026, 1, 5)) << "0" << "string 115.01.05";
        QTest::newRow("date, year/month/day") << QVariant(QDate(2026, 1, 5)) << "2" << "string 2026/01/05";
        // An empty date is still a string, so only the blank after the type name remains.
        QTest::newRow("empty date") << QVariant(QDate()) << "1" << "string ";
        QTest::newRow("text") << QVariant(QStringLiteral("王小明 ")) << "1" << "string 王小明 ";
        QTest::newRow("logical") << QVariant(true) << "1" << "boolean true";
        QTest::newRow("whole number") << QVariant(42) << "1" << "number 42";
        // Above the 32-bit range, so a conversion through int would show here.
        QTest::newRow("large number") << QVariant(qlonglong(5000000000)) << "1" << "number 5000000000";
        QTest::newRow("missing") << QVariant() << "1" << "undefined undefined";
    }
    void values()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, seen);
        QJSEngine engine;
        engine.globalObject().setProperty(QStringLiteral("v"), scriptValue(engine, value, format));
        // The type is printed along with the value, since the text 42 and the number 42 would
        // otherwise look the same.
        QCOMPARE(engine.evaluate(QStringLiteral("typeof v + ' ' + v")).toString(), seen);
    }

    // A runaway script is interrupted; time spent in a call into the program does not count.
    void watchdog()
    {
        {
            QJSEngine engine;
            Watchdog dog(engine, 100ms);
            // The loop has no end of its own: evaluate() returns at all only because the watching
            // thread interrupts the engine.
            const QJSValue r = engine.evaluate(QStringLiteral("for (;;) {}"));
            QVERIFY(dog.fired());
            QVERIFY(r.isError());
        }
        {
            QJSEngine engine;
            Watchdog dog(engine, 150ms);
            {
                Watchdog::Call call(dog);
                // The sleep outlasts the 150 ms limit on purpose. The watching thread wakes at
                // about 150 and 300 ms, finds the call open and waits on; leaving at 400 ms moves
                // the deadline to about 550 ms, so the check that follows comes well before it.
                std::this_thread::sleep_for(400ms);
            }
            QVERIFY(!dog.fired());
            QVERIFY(!engine.evaluate(QStringLiteral("1 + 1")).isError());
        }
    }
};

QTEST_GUILESS_MAIN(TestScriptValue)
#include "tst_scriptvalue.moc"
