// The ledger's period reports and monthly analyses: the selections over small ledgers, and one
// window printed to PDF.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "framework/stextbox.h"
#include "ledger/ledger.h"
#include "ledger/ledgerreports.h"
#include "ledger/voucherprint.h"
#include "platform/db/datasession.h"
#include "common/xreport2.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QtTest>

using namespace vm;
using namespace vm::ledger;
using vm::test::StoreSite;
using vm::text::Decimal;

namespace {

// An empty or unreadable text gives a null date.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Amounts are made from text, so 10.50 is exact and never passes through a floating-point number.
QVariant money(const char *v)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v)));
}

// A voucher of one date with its lines: (item, income, expense, customer).
struct Line
{
    const char *item;
    const char *income;
    const char *expense;
    // Blank unless a test is about customers.
    const char *ctmno = "";
};

// Writes the header and then its lines, numbered from 1. The amounts stand on the lines only, and
// each line's text is made of the voucher and line number, such as V2-1, so that a report row
// shows which line it came from.
void voucher(StoreSite &s, const char *no, const char *date, const QList<Line> &lines)
{
    s.add("cash", {{"tradeno", no}, {"datadate", d(date)}});
    int n = 0;
    for (const Line &l : lines)
        s.add("cashi", {{"tradeno", no}, {"line_no", QVariant::fromValue(Decimal(++n))}, {"itemno", l.item},
                        {"tpricea", money(l.income)}, {"tpriceb", money(l.expense)}, {"ctmno", l.ctmno},
                        {"datadate", d(date)}, {"rem", QStringLiteral("%1-%2").arg(no).arg(n)}});
}

// The rows of a result as "a|b|c" texts of the named columns.
QStringList rowsOf(const ReportTable &t, const QStringList &columns)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns) {
            const QVariant v = t.value(r, c);
            // The exact type is checked as well, so that a value merely convertible to Decimal is
            // still printed as it is.
            if (v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>())
                cells << v.value<Decimal>().toString();
            else if (v.metaType().id() == QMetaType::QDate)
                cells << v.toDate().toString(Qt::ISODate);
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The item range from blank to ZZZ takes in the codes used here; perItem narrows it afterwards.
ReportInputs period(const char *from, const char *to)
{
    ReportInputs in;
    in.setRange("dates", d(from), d(to));
    in.setRange("items", QString(), QStringLiteral("ZZZ"));
    return in;
}

} // namespace

// Most tests call the selection functions directly on a small ledger and compare the rows as text.
// Two tests open the real report window, print to a PDF file and search its text, which covers
// presets, layouts and the format of amounts.
class tst_ledgerreports : public QObject
{
    Q_OBJECT
private slots:
    void balanceLists_data();
    void balanceLists();
    void perItem();
    void monthly_data();
    void monthly();
    void printsToPdf_data();
    void printsToPdf();
    void monthlyPrintsTheShownYear();
    void unreadableTablesSayWhy_data();
    void unreadableTablesSayWhy();
};

// The balance shown is whole, but the sum behind it stays exact: 70 + 10.50 = 80.50 shows as 81,
// and less 0.50 gives 80. Carrying the rounded 81 on would give 80.50 and show 81 again.
void tst_ledgerreports::balanceLists_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("byDay");
    QTest::addColumn<QStringList>("rows");
    // Before the period: 100 in, 30 out. In it: 10.50 in, then 0.50 out, then a day of three lines.
    QTest::newRow("lines, whole balances, exact running sum")
        << "2026-03-01" << false
        << QStringList{"2026-02-28|上期結餘|0|0|70", "2026-03-01|V2-1|10.5|0|81", "2026-03-01|V2-2|0|0.5|80",
                       "2026-03-02|V3-1|1|0|81", "2026-03-02|V3-2|2|0|83", "2026-03-02|V3-3|0|4|79"};
    // A day's lines are added up and the text of its first line is kept: 80 + 3 - 4 = 79 for the
    // second day.
    QTest::newRow("one row a day") << "2026-03-01" << true
                                   << QStringList{"2026-02-28|上期結餘|0|0|70", "2026-03-01|V2-1|10.5|0.5|80",
                                                  "2026-03-02|V3-1|3|4|79"};
    // The opening row is dated the day before the start and holds everything earlier, here 70 +
    // 10.50 - 0.50 = 80.
    QTest::newRow("the first day counts in the period")
        << "2026-03-02" << true << QStringList{"2026-03-01|上期結餘|0|0|80", "2026-03-02|V3-1|3|4|79"};
    // Without a start nothing lies before the period, so the opening is 0 and its row has no date.
    QTest::newRow("an empty start: every line, opening 0")
        << "" << true
        << QStringList{"|上期結餘|0|0|0", "2026-02-01|V1-1|100|30|70", "2026-03-01|V2-1|10.5|0.5|80",
                       "2026-03-02|V3-1|3|4|79"};
    // The opening would be 79, but a period without lines gives no rows at all, not even the
    // opening one.
    QTest::newRow("no lines: empty, whatever the opening") << "2026-04-01" << false << QStringList{};
}

void tst_ledgerreports::balanceLists()
{
    QFETCH(QString, from);
    QFETCH(bool, byDay);
    StoreSite s;
    voucher(s, "V1", "2026-02-01", {{"A", "100", "30"}});
    voucher(s, "V2", "2026-03-01", {{"A", "10.50", "0"}, {"B", "0", "0.50"}});
    voucher(s, "V3", "2026-03-02", {{"A", "1", "0"}, {"B", "2", "0"}, {"C", "0", "4"}});
    ReportInputs in;
    // The empty text of the data row becomes a null date, which means no start.
    in.setRange("dates", from.isEmpty() ? QDate() : QDate::fromString(from, Qt::ISODate), d("2026-03-31"));
    db::DataSession session{s.db()};
    const ReportTable t = byDay ? selectPcashd(session, in) : selectPcashlist(session, in);
    QTEST(rowsOf(t, {"datadate", "rem", "tpricea", "tpriceb", "presum"}), "rows");
}

// Compares the totals per item with the running balance over the items, on the same two vouchers.
void tst_ledgerreports::perItem()
{
    StoreSite s;
    s.add("costi", {{"itemno", "A"}, {"itemname", "房租"}});
    s.add("costi", {{"itemno", "A"}, {"itemname", "房租二"}});   // a repeated code counts no line twice
    voucher(s, "V1", "2026-03-01", {{"A", "100", "0", "C1"}, {"B", "0", "40", "C2"}, {"C", "5", "0", "C1"}});
    voucher(s, "V2", "2026-03-02", {{"A", "0", "30", "C1"}, {"B", "0", "10", "C1"}});
    db::DataSession session{s.db()};
    ReportInputs in = period("2026-03-01", "2026-03-31");
    // Leaves out C, whose 5 would otherwise show in the results.
    in.setRange("items", QStringLiteral("A"), QStringLiteral("B"));
    // B has no entry in costi and is still listed, with a blank name; its 50 is 40 from V1 and 10
    // from V2.
    QCOMPARE(rowsOf(selectPcash(session, in), {"itemno", "itemname", "tpricea", "tpriceb"}),
             (QStringList{"A|房租|100|30", "B||0|50"}));
    // The balance runs on from item to item: 100 - 30 = 70, then 70 - 50 = 20. Each row names the
    // first voucher of its item.
    QCOMPARE(rowsOf(selectPcashio(session, in), {"itemno", "tradeno", "tpricea", "tpriceb", "presum"}),
             (QStringList{"A|V1|100|30|70", "B|V1|0|50|20"}));
    // With A gone the balance starts from 0, so B alone gives -40.
    in.set("ctmno", QStringLiteral("C2"));   // only that customer's lines; A has none
    QCOMPARE(rowsOf(selectPcashio(session, in), {"itemno", "tpricea", "tpriceb", "presum"}),
             (QStringList{"B|0|40|-40"}));
}

void tst_ledgerreports::monthly_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<bool>("income");
    QTest::addColumn<QStringList>("rows");
    const QStringList cols{"itemno", "MAR", "MAY", "DEC", "JAN"};
    // Year 115 is 2026, since 1911 is added. March holds 10 + 5 for A. B has only an expense and
    // is listed with zeros, and the 1000 of January 2027 stays out.
    QTest::newRow("Taiwan year 115") << "0" << 115 << "" << true
                                     << QStringList{"A|15|7|0|0", "B|0|0|0|0", "C|0|0|9|0"};
    QTest::newRow("calendar year 2026") << "2" << 2026 << "" << true
                                        << QStringList{"A|15|7|0|0", "B|0|0|0|0", "C|0|0|9|0"};
    QTest::newRow("expense") << "2" << 2026 << "" << false << QStringList{"A|0|0|0|0", "B|4|0|0|0", "C|0|0|0|0"};
    // Only the first line of V1 is both income and of C1, so A shows 10 and the other items
    // disappear.
    QTest::newRow("one customer") << "2" << 2026 << "C1" << true << QStringList{"A|10|0|0|0"};
}

void tst_ledgerreports::monthly()
{
    QFETCH(QString, dateFormat);
    QFETCH(int, year);
    QFETCH(QString, customer);
    QFETCH(bool, income);
    StoreSite s;
    // Decides how the year is read: 115 with "0", 2026 with "2".
    setSetting("date_format", dateFormat);
    voucher(s, "V1", "2026-03-01", {{"A", "10", "0", "C1"}, {"A", "5", "0"}, {"B", "0", "4", "C2"}});
    voucher(s, "V2", "2026-05-31", {{"A", "7", "0"}});
    voucher(s, "V3", "2026-12-31", {{"C", "9", "0"}});
    voucher(s, "V4", "2027-01-01", {{"A", "1000", "0"}});   // the next year
    // These dates lie far from every voucher on purpose; if they were used, the result would be
    // empty.
    ReportInputs in = period("2000-01-01", "2000-01-01");     // the year decides
    in.set("year", QString::number(year));
    in.set("ctmno", customer);
    const ReportTable t = selectPycash(s.db(), in, income);
    QTEST(rowsOf(t, {"itemno", "MAR", "MAY", "DEC", "JAN"}), "rows");
    QCOMPARE(t.columns().size(), 14);
}

// The same 1234.50 is printed both ways; the form belonging to the other setting must not appear.
void tst_ledgerreports::printsToPdf_data()
{
    QTest::addColumn<QString>("decimals");   // ledger_amount_decimals
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("notShown");
    QTest::newRow("two places") << "2" << "1,234.50" << "1,235";
    QTest::newRow("whole dollars") << "0" << "1,235" << "1,234.50";
}

// Goes through the whole path of a report: window, presets, print button, layout and PDF.
void tst_ledgerreports::printsToPdf()
{
    QFETCH(QString, decimals);
    QFETCH(QString, income);
    QFETCH(QString, notShown);
    StoreSite s;
    setSetting("ledger_amount_decimals", decimals);
    registerLedger();
    // The layouts have to be in the report folder before the window prints.
    report::installDefaultLayouts(reportFolder());
    setSetting("date_format", "2");
    // The date format is set both as a setting and in the application object, so that the two
    // agree.
    app().dateFormatCode = "2";
    s.add("costi", {{"itemno", "A"}, {"itemname", "房租收入"}});
    voucher(s, "V1", "2026-03-01", {{"A", "1234.50", "0"}, {"B", "0", "34.50"}});
    const QString pdf = QDir(s.site.path()).filePath(QStringLiteral("pcash.pdf"));
    // This printer is shared by the program, so the file name set here is cleared right after
    // printing; later output must not go to this file.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    stdforms *f = FormFactory::instance().create("pcash");
    QVERIFY(f);
    f->open({6, 7}, "pcash");
    QPointer<reportwindow> w = qobject_cast<reportwindow *>(f);
    QVERIFY(w);
    // Presets: the earliest and latest line date, the smallest and largest item.
    QCOMPARE(w->range("dates")->beginValue(), QStringLiteral("2026/03/01"));
    // The largest item is A although a line uses B, since only A stands in costi.
    QCOMPARE(w->range("items")->endValue().trimmed(), QStringLiteral("A"));
    // Widened by hand so that the line of B falls into the printed range too.
    w->range("items")->end()->setText("B");
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    const QString text = test::pdfText(pdf);
    // The amounts in the ledger's places, as the ledger's screens show them.
    QVERIFY2(text.contains(QStringLiteral("房租收入")) && text.contains(income) && !text.contains(notShown),
             qPrintable(text + s.messenger().texts().join('|')));
    w->release();
    delete w.data();
}

// The monthly analysis heads its page with the year as the site's dates show it (the Taiwan year
// 115, not the four-digit value the layout is handed), its amounts in the ledger's places.
void tst_ledgerreports::monthlyPrintsTheShownYear()
{
    StoreSite s;
    registerLedger();
    report::installDefaultLayouts(reportFolder());
    setSetting("ledger_amount_decimals", "2");
    // The test types no year, so the window takes it from this day: 2026, shown as 115.
    app()._xtoday = QDate(2026, 12, 27);
    s.add("costi", {{"itemno", "A"}, {"itemname", "房租收入"}});
    voucher(s, "V1", "2026-03-01", {{"A", "1234.50", "0"}});
    const QString pdf = QDir(s.site.path()).filePath(QStringLiteral("pycashi.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    stdforms *f = FormFactory::instance().create("pycashi");
    QVERIFY(f);
    f->open({6, 11}, "pycashi");
    QPointer<reportwindow> w = qobject_cast<reportwindow *>(f);
    QVERIFY(w);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    const QString text = test::pdfText(pdf);
    // The year must appear without a leading zero; the amount proves that the ledger's two places
    // reach this report as well.
    QVERIFY2(text.contains(QStringLiteral("年度: 115")) && !text.contains(QStringLiteral("0115"))
                 && text.contains(QStringLiteral("1,234.50")),
             qPrintable(text + s.messenger().texts().join('|')));
    w->release();
    delete w.data();
}

// Six reports lose the table of lines; one more row takes away the item names instead.
void tst_ledgerreports::unreadableTablesSayWhy_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("table");
    for (const char *report : {"pcash", "pcashlist", "pcashd", "pcashio", "pycash", "receipt"})
        QTest::newRow(report) << QString::fromLatin1(report) << QStringLiteral("cashi");
    // The item names of the balance lists come from their own table.
    QTest::newRow("pcashlist, names") << QStringLiteral("pcashlist") << QStringLiteral("costi");
}

// A table the store cannot read makes the report say which and why; it is never "no data".
void tst_ledgerreports::unreadableTablesSayWhy()
{
    QFETCH(QString, report);
    QFETCH(QString, table);
    StoreSite s;
    voucher(s, "V1", "2026-03-01", {{"A", "100", "0"}});
    // Renamed only after the voucher is written, because writing it needs the table. From here on
    // each query on the old name fails.
    QVERIFY(s.exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
    db::DataSession session{s.db()};
    ReportInputs in = period("2026-03-01", "2026-03-31");
    // Needed by pycash, which selects by year.
    in.set("year", 2026);
    // The last branch serves the "receipt" row, which reads the lines of one voucher instead of a
    // period.
    const ReportTable t = report == "pcash"       ? selectPcash(session, in)
                          : report == "pcashlist" ? selectPcashlist(session, in)
                          : report == "pcashd"    ? selectPcashd(session, in)
                          : report == "pcashio"   ? selectPcashio(session, in)
                          : report == "pycash"    ? selectPycash(session, in, true)
                                                  : receiptLines(s.db(), "V1", "");
    // A failure is kept apart from an empty table, so a report cannot mistake it for a period
    // without lines.
    QVERIFY(t.failed());
    // The text must begin with the message and the table's name; the reason after it is left open.
    QVERIFY2(t.failure().startsWith(QStringLiteral("W無法讀取資料表") + table), qPrintable(t.failure()));
}

QTEST_MAIN(tst_ledgerreports)
#include "tst_ledgerreports.moc"
