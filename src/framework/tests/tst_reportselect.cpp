// The report window's run over a selection without widgets, on a test window over the staff
// table: the criteria by name, the decimals set before the selection, the rows handed over in
// column order with the ranges' ends as layout variables, the empty rule both ways, the step
// before output, and the refusal of a value too wide for its column.

#include "framefixture.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/reportwindow.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using namespace vm::example;

namespace {

// Prints a single field, although the selection hands over three columns; the test checks the rows
// given to the output, not the layout.
const char *kLayout = R"({
  "page": {"width": 210, "height": 297},
  "bands": {"detail": {"height": 8, "items": [
      {"type": "field", "field": "salesno", "x": 0, "y": 0, "width": 30, "height": 6}]}}
})";

// Filled from two sides during one run: the select function writes the decimals, the preview hook
// the rest. It is shared by pointer and reference, so it must outlive the run.
struct Seen {
    int previews = 0;
    QStringList fields;
    QStringList keys;
    QVariantMap variables;
    QString amountDecimals; // cAmodec while the selection ran
};

// Staff between the range's ends, with a number column of the test's choosing.
ReportDecl selectDecl(Seen *seen, EmptyResult empty, int number,
                      std::function<bool(reportwindow &, ReportTable &)> before)
{
    ReportDecl d;
    d.name = QStringLiteral("ptstselect");
    d.title = "員工統計";
    RangeDecl staff = RangeDecl::key("員工代號 從", QStringLiteral("sales"), QStringLiteral("salesno"),
                                     QStringLiteral("seeksales"), {}, 0, 2);
    // The name ties three things together: in.from() and in.to() in the selection, and the layout
    // variables staff_from and staff_to.
    staff.name = QStringLiteral("staff");
    d.ranges = {staff};
    d.layouts = {QStringLiteral("rptstselect")};
    d.noRows = QStringLiteral("S 查無資料");
    d.emptyResult = empty;
    d.beforeOutput = std::move(before);
    d.select = [seen, number](db::DataSession &session, const ReportInputs &in) {
        // Noted before anything is read, which shows that the amount decimals were already set
        // when the selection began.
        seen->amountDecimals = app().cAmodec;
        // The third column holds three digits and no decimals, so 1 fits and 1000, with its four
        // digits, must be refused. Appended values have to follow this column order.
        ReportTable t(
            ReportTable::columnsOf({QStringLiteral("salesno C(10)"), QStringLiteral("salesname C(10)"),
                                    QStringLiteral("n N(3,0)")}));
        QSqlQuery q(session.database());
        q.prepare(QStringLiteral(
            "SELECT salesno, salesname FROM sales WHERE salesno >= ? AND salesno <= ? ORDER BY salesno"));
        // Bound by position: the start first, then the end.
        q.addBindValue(in.from(QStringLiteral("staff")));
        q.addBindValue(in.to(QStringLiteral("staff")));
        q.exec();
        while (q.next())
            t.append({q.value(0), q.value(1), QVariant::fromValue(text::Decimal(number))});
        return t;
    };
    return d;
}

} // namespace

class TstReportselect : public QObject
{
    Q_OBJECT
private slots:
    void run_data();
    void run();
};

// The end is preset to the largest key, S3. A start of S9 therefore selects nothing, and the
// "empty" column decides whether that is a message or a printed layout without rows. Starting at
// S1 gives three rows, of which step 1 drops the first.
void TstReportselect::run_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("before"); // 0 none, 1 drops the first row, 2 refuses
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("message");
    const QStringList none;
    QTest::newRow("rows in order") << "S2" << 0 << 1 << 0 << QStringList{"S2", "S3"} << "";
    QTest::newRow("empty refused") << "S9" << 0 << 1 << 0 << none << "S 查無資料";
    QTest::newRow("empty printed") << "S9" << 1 << 1 << 0 << QStringList{} << "";
    QTest::newRow("step before output changes the rows")
        << "S1" << 0 << 1 << 1 << QStringList{"S2", "S3"} << "";
    QTest::newRow("step before output cancels") << "S1" << 0 << 1 << 2 << none << "";
    QTest::newRow("too wide for its column")
        << "S1" << 0 << 1000 << 0 << none
        << reportOverflowText(QStringLiteral("ptstselect"), QStringLiteral("n"));
}

void TstReportselect::run()
{
    QFETCH(QString, from);
    QFETCH(int, empty);
    QFETCH(int, number);
    QFETCH(int, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("amount_decimals"), QStringLiteral("2"));
    QDir().mkpath(reportFolder());
    QFile layout(QDir(reportFolder()).filePath(QStringLiteral("rptstselect.json")));
    QVERIFY(layout.open(QIODevice::WriteOnly));
    layout.write(kLayout);
    layout.close();
    // Stored out of order, so S2 before S3 in the result comes from the query's sorting.
    for (const char *no : {"S3", "S1", "S2"})
        fx.addStaff(QString::fromLatin1(no), QStringLiteral("員工"));
    Seen seen;
    bool previewed = false;
    // The hook receives the job by reference, so what the checks need is copied out during the
    // call.
    setPreviewHook([&](const ReportJob &job, const report::PageList &) {
        previewed = true;
        seen.fields = job.rows->fieldNames();
        for (int r = 0; r < job.rows->rowCount(); ++r)
            seen.keys << job.rows->value(r, 0).toString();
        seen.variables = job.options.variables;
    });
    // Stays empty for 0, which means a declaration without a step.
    std::function<bool(reportwindow &, ReportTable &)> step;
    if (before == 1)
        step = [](reportwindow &, ReportTable &t) {
            // Builds a table with the same columns from the second row on and puts it in place of
            // the given one; the window must go on with the changed table.
            ReportTable rest(t.columns());
            for (int r = 1; r < t.rowCount(); ++r)
                rest.append(t.rows().at(r));
            t = rest;
            return true;
        };
    if (before == 2)
        step = [](reportwindow &, ReportTable &) { return false; };
    auto *w = new reportwindow(
        selectDecl(&seen, empty ? EmptyResult::PrintLayout : EmptyResult::Refuse, number, step));
    w->open({}, QStringLiteral("ptstselect"));
    QVERIFY(w->session());
    // Set after opening, when the presets have already been filled in. The window is never shown.
    w->keyRange(1)->xbeginno->setText(from);
    w->runReport(2, 0, 0, {});
    // The hook refers to this test's locals and is removed before any check can leave the
    // function.
    setPreviewHook({});
    // Holds for the refused runs as well, since the selection ran in each of them.
    QCOMPARE(seen.amountDecimals, QStringLiteral("2"));
    QStringList boxes; // the status box of the page count is no message
    for (const QString &t : fx.messenger().texts())
        if (!t.startsWith(QLatin1Char('C')))
            boxes << t;
    QCOMPARE(boxes, message.isEmpty() ? QStringList() : QStringList{message});
    // An output is expected unless a message was given or the step said no. An empty result under
    // PrintLayout still counts as output.
    QCOMPARE(previewed, message.isEmpty() && before != 2);
    if (previewed) {
        QCOMPARE(seen.fields, (QStringList{"salesno", "salesname", "n"}));
        QCOMPARE(seen.keys, keys);
        QCOMPARE(seen.variables.value(QStringLiteral("staff_from")).toString(), from);
        QCOMPARE(seen.variables.value(QStringLiteral("staff_to")).toString(), QStringLiteral("S3"));
    }
    // The variables belong to the one output.
    QVERIFY(!reportOptions(-1).variables.contains(QStringLiteral("staff_from")));
}

QTEST_MAIN(TstReportselect)
#include "tst_reportselect.moc"
