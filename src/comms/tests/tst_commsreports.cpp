// The message and to-do reports: their selections as tables of criteria over a small store, the
// windows' presets, and the printed PDFs read back with pdftotext.

#include "comms/comms.h"
#include "comms/commsreports.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/reportwindow.h"
#include "framework/stextbox.h"
#include "platform/db/datasession.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "common/xreport2.h"
#include "platform/text/datefmt.h"
#include "schema/schema.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QtTest>

using namespace vm;
using namespace vm::comms;

namespace {

// Each test builds its own Site, a fresh store seeded with the same four messages and four to-dos,
// so nothing one test changes reaches the next. The selection tests fill a ReportInputs by hand
// and compare the numbers that come back, without a window. The window tests create a reportwindow
// by name through FormFactory, open it, run it into a PDF and then read the file or the
// messenger's texts. They share the printer of report::currentPrinter(), so its output file name
// is set before a run and cleared afterwards.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QStringList numbers(const ReportTable &t)
{
    // Keeps the table's row order, so comparing this list checks the sorting of a selection as
    // well as its rows.
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QStringLiteral("tradeno")).toString();
    return out;
}

// The seeded store and a session on it. A test checks site.ok before anything else, because
// session stays null when the store could not be set up.
struct Site
{
    test::StoreSite site;
    // Declared after site and so destroyed before it: the session goes while the store it works on
    // still exists.
    std::unique_ptr<db::DataSession> session;
    Site()
    {
        if (!site.ok)
            return;
        session = std::make_unique<db::DataSession>(site.db());
        report::installDefaultLayouts(reportFolder());
        const QString longName = QString(30, QChar(0x738B));   // 60 bytes; messages hold 50
        site.add(QStringLiteral("ctm"), {{"ctmno", "C009"}, {"ctmname", longName}});
        // The messages are added out of date order (S3 before S1), so a selection returning them
        // by date must have sorted them.
        const auto msg = [&](const char *no, const char *date, const QString &name, const char *staff, int closed) {
            site.add(QStringLiteral("svevent"), {{"tradeno", no}, {"tradedate", d(date)}, {"ctmname", name},
                                                 {"salesno", staff}, {"clsmark", closed}});
        };
        msg("S3", "2025-03-02", QStringLiteral("王小明"), "A01", 1);
        msg("S1", "2025-03-01", QStringLiteral("王"), "A02", 1);
        msg("S2", "2025-03-05", QStringLiteral("王"), "A01", 0);
        // The first 25 of the 30 characters, 50 bytes at two bytes each: what a message can hold
        // of customer C009's name.
        msg("S4", "2025-03-09", longName.left(25), "A01", 1);
        // The handler goes into salesno, while tsalesno is A09 on each to-do, so a selection that
        // looked at the wrong staff field would show up.
        const auto todo = [&](const char *no, const char *date, const char *handler, const char *subject) {
            QVariantHash row{{"tradeno", no}, {"salesno", handler}, {"wksub", subject}, {"tsalesno", "A09"},
                             {"tradetime", "09:15"}, {"pshiptime", "13:40"}, {"oktime", "17:05"}};
            // An empty date leaves tradedate out of the row altogether, which makes T1 the undated
            // to-do.
            if (*date)
                row.insert(QStringLiteral("tradedate"), d(date));
            site.add(QStringLiteral("wkmsg"), row);
        };
        // T3 and T2 share a date and are added in reverse, so their order in a result comes from
        // the number. Their subjects differ where it matters for "50%": as a wildcard pattern it
        // would also match the 5000 of T2.
        todo("T3", "2025-03-02", "A01", "漲價50%通知");
        todo("T2", "2025-03-02", "A02", "漲價5000元");
        todo("T1", "", "A01", "未填日期");
        todo("T4", "2025-04-01", "A01", "之後");
    }
};

} // namespace

class tst_commsreports : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any Site is built or any window is asked for by name.
    void initTestCase()
    {
        schema::registerAll();
        registerComms();
    }
    // Objects released with deleteLater go only when their event is delivered. Delivering it here
    // keeps windows of one test from living on into the next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void periodMessages_data()
    {
        // An empty name or staff sets no criterion. The state is 1 for closed, 2 for open and 3
        // for both.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("rows");
        // S2 of 5 March lies in the range but is open, so it is left out.
        QTest::newRow("defaults: closed only, by date") << "2025-03-01" << "2025-03-09" << "" << "" << 1
                                                        << QStringList{"S1", "S3", "S4"};
        QTest::newRow("open") << "2025-03-01" << "2025-03-09" << "" << "" << 2 << QStringList{"S2"};
        QTest::newRow("all, one staff") << "2025-03-01" << "2025-03-09" << "" << "A01" << 3 << QStringList{"S3", "S2", "S4"};
        // The name must match as a whole: S3 begins with the same character and is still not
        // selected.
        QTest::newRow("王 is not 王小明") << "2025-03-01" << "2025-03-09" << "王" << "" << 3 << QStringList{"S1", "S2"};
        // The criterion has 60 bytes and S4 holds only the first 50, so the row is found only if
        // the criterion is cut to the same width before comparing.
        QTest::newRow("a name over 50 bytes") << "2025-03-01" << "2025-03-09" << QString(30, QChar(0x738B)) << "" << 3
                                              << QStringList{"S4"};
        // Both ends fall on the date of a stored message, S3 on the 2nd and S2 on the 5th. S1 and
        // S4 lie just outside.
        QTest::newRow("range inclusive") << "2025-03-02" << "2025-03-05" << "" << "" << 3 << QStringList{"S3", "S2"};
    }
    void periodMessages()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QString, staff);
        QFETCH(int, state);
        QFETCH(QStringList, rows);
        Site s;
        QVERIFY(s.site.ok);
        ReportInputs in;
        in.setRange(QStringLiteral("period"), QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate));
        in.set(QStringLiteral("ctmname"), name);
        in.set(QStringLiteral("salesno"), staff);
        in.set(QStringLiteral("clsstate"), state);
        // The comparison covers the order too: S3, S2, S4 for staff A01 follows the dates 2, 5 and
        // 9 March.
        QCOMPARE(numbers(selectPdaymsg(*s.session, in)), rows);
    }

    void periodTodos_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("rows");
        // The rows of this table follow from one rule: an empty date counts as lower than any real
        // date. An empty start therefore lets undated T1 in, and T1 comes first.
        QTest::newRow("from empty to a date: undated too") << "" << "2025-03-31" << "" << "" << QStringList{"T1", "T2", "T3"};
        QTest::newRow("both empty: undated only") << "" << "" << "" << "" << QStringList{"T1"};
        // The empty end lies below the start, so not even T1 fits; an empty end does not mean "no
        // limit".
        QTest::newRow("to empty with a from") << "2025-03-01" << "" << "" << "" << QStringList{};
        QTest::newRow("from after to") << "2025-04-01" << "2025-03-01" << "" << "" << QStringList{};
        QTest::newRow("the handler, not the entering staff") << "" << "2025-12-31" << "A01" << "" << QStringList{"T1", "T3", "T4"};
        QTest::newRow("50% literal") << "" << "2025-12-31" << "" << "50%" << QStringList{"T3"};
        // A09 entered each to-do but handles none of them.
        QTest::newRow("nobody entered") << "" << "2025-12-31" << "A09" << "" << QStringList{};
    }
    void periodTodos()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, handler);
        QFETCH(QString, subject);
        QFETCH(QStringList, rows);
        Site s;
        QVERIFY(s.site.ok);
        ReportInputs in;
        // An empty string gives an invalid QDate, which stands for an end left empty.
        in.setRange(QStringLiteral("period"), QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate));
        in.set(QStringLiteral("salesno"), handler);
        in.set(QStringLiteral("wksub"), subject);
        QCOMPARE(numbers(selectPdwkmsg(*s.session, in)), rows);
    }

    // A report whose table cannot be read (renamed away) says so in the system's words and
    // outputs nothing, instead of "no data"; pdaymsg says it already when its range is preset.
    void tableThatCannotBeRead_data()
    {
        // atOpening tells whether opening the window already reads the table and so reports the
        // failure before any run.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("atOpening");
        QTest::newRow("one message") << "psvevent" << "svevent" << false;
        QTest::newRow("messages of a period") << "pdaymsg" << "svevent" << true;
        QTest::newRow("to-dos of a period") << "pdwkmsg" << "wkmsg" << false;
    }
    void tableThatCannotBeRead()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(bool, atOpening);
        Site s;
        QVERIFY(s.site.ok);
        const QString pdf = QDir(s.site.site.path()).filePath(QStringLiteral("failed.pdf"));
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Renamed after the Site has seeded it and before the window opens, so whatever the window
        // reads from it fails.
        QVERIFY(s.site.exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
        // Only the start of the message is fixed here; the database's own words follow the bracket
        // and are checked separately.
        const QString warning = QStringLiteral("W無法讀取資料表") + table + QLatin1Char('(');
        std::unique_ptr<reportwindow> w(qobject_cast<reportwindow *>(FormFactory::instance().create(window)));
        w->open({QStringLiteral("S3"), QVariant::fromValue<QObject *>(s.session.get())}, window);
        const QStringList opened = s.site.messenger().texts();
        // Compared in both directions: a window that should stay quiet at opening fails the test
        // if it warns. The list may be empty, hence the test before last().
        QCOMPARE(!opened.isEmpty() && opened.last().startsWith(warning), atOpening);
        w->runReport(1, 0, 0, QString());
        // Cleared before the checks, because a failing check returns at once and would leave the
        // shared printer pointing at this test's file.
        printer.setOutputFileName(QString());
        const QStringList said = s.site.messenger().texts();
        // More texts than after opening means the run itself spoke, which matters for pdaymsg,
        // whose opening has already given the same warning.
        QVERIFY2(said.size() > opened.size(), qPrintable(said.join(QLatin1Char('|'))));
        QVERIFY2(said.last().startsWith(warning) && said.last().contains(QStringLiteral("no such table")),
                 qPrintable(said.join(QLatin1Char('|'))));
        // The printer may have created the file without writing to it, so an empty file also
        // counts as no output.
        QVERIFY(!QFileInfo(pdf).exists() || QFileInfo(pdf).size() == 0);
    }

    // The windows: pdaymsg preset to the stored range and 結案, the code filling the name;
    // pdwkmsg from empty to the working date; printed and read back.
    void printed()
    {
        Site s;
        QVERIFY(s.site.ok);
        const QString pdf = QDir(s.site.site.path()).filePath(QStringLiteral("out.pdf"));
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);

        std::unique_ptr<reportwindow> day(qobject_cast<reportwindow *>(FormFactory::instance().create(QStringLiteral("pdaymsg"))));
        day->open({6, 17}, QStringLiteral("pdaymsg"));
        day->show();
        // The Tab further down acts through focus, so the window has to be active first.
        QApplication::setActiveWindow(day.get());
        QVERIFY(QTest::qWaitForWindowActive(day.get()));
        const QString code = app().dateFormatCode;
        // The boxes hold text in the program's date format, so the expected dates are formatted
        // with the same code. The earliest message is S1 and the latest S4.
        QCOMPARE(day->range(QStringLiteral("period"))->beginValue(), text::formatDate(d("2025-03-01"), code));
        QCOMPARE(day->range(QStringLiteral("period"))->endValue(), text::formatDate(d("2025-03-09"), code));
        QCOMPARE(day->choice(QStringLiteral("clsstate"))->value(), 1);
        // A name typed by hand, which leaving the code box must wipe since no customer has the
        // code "none".
        day->textInput(QStringLiteral("ctmname"))->setText(QStringLiteral("typed"));
        day->textInput(QStringLiteral("ctmno"))->setText(QStringLiteral("none"));
        day->textInput(QStringLiteral("ctmno"))->setFocus();
        // Lets the focus change take effect before the Tab that leaves the box.
        QCoreApplication::processEvents();
        QTest::keyClick(day->textInput(QStringLiteral("ctmno")), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(day->textInput(QStringLiteral("ctmname"))->text(), QString());   // no customer has the code
        // 轉交人員 takes any code too: no refusal, no name beside it, the box keeps the code.
        fgetkey *staff = day->key(QStringLiteral("salesno"));
        QVERIFY(staff);
        const int said = int(s.site.messenger().texts().size());
        staff->Text1()->setText(QStringLiteral("NOBODY"));
        QVERIFY(staff->input()->check());
        QCOMPARE(int(s.site.messenger().texts().size()), said);
        QCOMPARE(staff->Text1()->text(), QStringLiteral("NOBODY"));
        // Emptied again, since NOBODY would otherwise be a criterion of the run below and select
        // no message.
        staff->Text1()->clear();
        day->runReport(1, 0, 0, QString());
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(s.site.messenger().texts().join(QLatin1Char('|'))));
        const QString dayText = test::pdfText(pdf);
        QVERIFY2(dayText.contains(QStringLiteral("王小明")) && dayText.contains(QStringLiteral("S3"))
                     && !dayText.contains(QStringLiteral("S2")),
                 qPrintable(dayText));

        // The three reports print to the same path. Without the removal, a run that printed
        // nothing would be judged by the previous report's text.
        QFile::remove(pdf);
        std::unique_ptr<reportwindow> todo(qobject_cast<reportwindow *>(FormFactory::instance().create(QStringLiteral("pdwkmsg"))));
        todo->open({6, 27}, QStringLiteral("pdwkmsg"));
        // An empty date box can still show its separators, so they are stripped before comparing
        // with blank.
        QCOMPARE(todo->range(QStringLiteral("period"))->beginValue().remove(QRegularExpression(QStringLiteral("[/. ]"))), QString());
        // Replaces the preset end with a fixed date, which keeps T4 of 1 April out whatever the
        // working date is.
        todo->range(QStringLiteral("period"))->end()->setText(text::formatDate(d("2025-03-31"), code));
        todo->runReport(1, 0, 0, QString());
        const QString todoText = test::pdfText(pdf);
        QVERIFY2(todoText.indexOf(QStringLiteral("T1")) >= 0 && todoText.indexOf(QStringLiteral("T2")) < todoText.indexOf(QStringLiteral("T3"))
                     && !todoText.contains(QStringLiteral("T4")),
                 qPrintable(todoText));
        // The times beside their dates.
        for (const char *time : {"09:15", "13:40", "17:05"})
            QVERIFY2(todoText.contains(QString::fromLatin1(time)), qPrintable(todoText));
        // The start now lies after the end of 31 March, so the selection is empty and the run
        // answers with the no-data message.
        todo->range(QStringLiteral("period"))->begin()->setText(text::formatDate(d("2025-05-01"), code));
        todo->runReport(1, 0, 0, QString());
        QCOMPARE(s.site.messenger().texts().last(), QStringLiteral("S無資料"));

        // psvevent: the stored row of the number given; an unknown number prints no row.
        QFile::remove(pdf);
        std::unique_ptr<reportwindow> one(qobject_cast<reportwindow *>(FormFactory::instance().create(QStringLiteral("psvevent"))));
        one->open({QStringLiteral("S3"), QVariant::fromValue<QObject *>(s.session.get())}, QStringLiteral("psvevent"));
        QVERIFY(one->textInput(QStringLiteral("tradeno"))->isReadOnly());
        one->runReport(1, 0, 0, QString());
        const QString oneText = test::pdfText(pdf);
        QVERIFY2(oneText.contains(QStringLiteral("S3")) && !oneText.contains(QStringLiteral("S1 ")), qPrintable(oneText));
        printer.setOutputFileName(QString());
    }
};

QTEST_MAIN(tst_commsreports)
#include "tst_commsreports.moc"
