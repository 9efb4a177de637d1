// The customer prints over a real store: pctm's filters and its tick list, the roster's and the
// birthday list's selections, their empty messages, the printed rows read back from a PDF, and
// the windows opened from their menu cells and from the customer form.

#include "customers/customerprints.h"
#include "customers/customers.h"
#include "customers/ctmform.h"
#include "customers/udfcondition.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "platform/desktop/opener.h"
#include "platform/text/datefmt.h"
#include "platform/report/sinks.h"
#include "platform/sheet/workbookreader.h"
#include "shell/mmenu.h"
#include "testsupport/drive.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

namespace {

// A store with four customers whose gaps and odd values are what the expected lists below turn on:
// a missing date, a category that begins like another, a birth date after the working date. It
// also catches the files the program would open on the desktop.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerCustomers();
        // The working date is fixed, so the defaults taken from it don't move with the calendar:
        // C4, born in 2027, lies after it, and the birthday list starts with month 12.
        app()._xtoday = QDate(2026, 12, 21);
        // Two cases for the remark captions: "0" leaves the built-in caption 備註說明一, another text
        // replaces it.
        setSetting(QStringLiteral("customer_remark_caption_1"), QStringLiteral("0"));
        setSetting(QStringLiteral("customer_remark_caption_2"), QStringLiteral("會員等級"));
        // A refused customer gives only a warning here, because a constructor can't use QVERIFY;
        // the missing row then shows in the expected lists.
        auto c = [this](const char *code, QVariantHash v) {
            v.insert(QStringLiteral("ctmno"), QString::fromUtf8(code));
            if (add(QStringLiteral("ctm"), v) < 0)
                qWarning("fixture refused");
        };
        // Entered in this order: C3 first.
        c("C3", {{"ctmname", "王大同"}, {"sex", 1}, {"birthdate", QDate(1980, 5, 10)}, {"datadate", QDate(2026, 1, 5)},
                 {"ckindno", "A"}, {"addressc", "台北市中正區"}, {"udfcap1", "坪數"}, {"udffld1", "30"}, {"sysfld02", "金卡"}});
        // C1 has no birth date, and its category A1 begins with C2's and C3's category A, so a
        // category filter that compared only the beginning would be found out.
        c("C1", {{"ctmname", "李大華"}, {"sex", 2}, {"datadate", QDate(2026, 3, 1)}, {"ckindno", "A1"},
                 {"addressc", "高雄市"}});
        // C2 has no creation date and is of sex 3, a company, which neither the male nor the
        // female choice may list.
        c("C2", {{"ctmname", "陳小明公司"}, {"sex", 3}, {"birthdate", QDate(1990, 12, 1)}, {"ckindno", "A"},
                 {"udfcap1", "坪數"}, {"udffld1", "45"}});
        c("C4", {{"ctmname", "林小華"}, {"sex", 1}, {"birthdate", QDate(2027, 5, 1)}, {"datadate", QDate(2026, 2, 1)},
                 {"addressc", "台北市大安區"}});
        add(QStringLiteral("ckind"), {{"ckindno", "A"}});
        add(QStringLiteral("ckind"), {{"ckindno", "A1"}});
        add(QStringLiteral("ctmarea"), {{"areano", "100"}, {"areaname", "中正區"}});
        add(QStringLiteral("ctmarea"), {{"areano", "106"}, {"areaname", "大安區"}});
        // C4's district name is no longer in the list.
        exec(QStringLiteral("UPDATE ctm SET placeno = ?, areano = ? WHERE ctmno = ?"), {QStringLiteral("中正區"), QStringLiteral("100"), QStringLiteral("C3")});
        exec(QStringLiteral("UPDATE ctm SET placeno = ?, areano = ? WHERE ctmno = ?"), {QStringLiteral("舊區名"), QStringLiteral("106"), QStringLiteral("C4")});
        // The name reads as a spreadsheet formula. The label test checks that it stays text in
        // both exported files.
        exec(QStringLiteral("UPDATE ctm SET ctmname = ? WHERE ctmno = ?"), {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("C1")});
        m_opened = site.filePath(QStringLiteral("opened.txt"));
        // A small shell script takes the place of the desktop's open command and adds the path it
        // is given to opened.txt, one per line. Nothing is really opened, and the tests can read
        // what would have been.
        const QString recorder = site.filePath(QStringLiteral("record.sh"));
        QFile script(recorder);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\necho \"$1\" >> \"" + m_opened.toUtf8() + "\"\n");
            script.close();
            // Without the execute permission the script can't be started as a command.
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        desktop::setOpenCommand(recorder);
    }
    // The files the open command was given.
    QStringList opened() const
    {
        QFile f(m_opened);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString m_opened;
    // Forms are closed before the base class takes the store away from under them. The language
    // and the open command are put back because they would otherwise carry over into the next test
    // row.
    ~Site() override
    {
        vm::test::closeOpenForms();
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
        desktop::setOpenCommand(QString());
    }

    reportwindow *open(const QString &name, const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(name);
        // A form of another class gives null, which callers check before they use the window.
        auto *w = qobject_cast<reportwindow *>(f);
        if (!w)
            return nullptr;
        w->open(args, name);
        return w;
    }
};

using Fill = std::function<void(reportwindow *)>;

QString codes(const QList<QVariantMap> &rows)
{
    QStringList out;
    // Numbers are trimmed so that padding from the fixed-width column doesn't get into the
    // comparison. The order of the rows is kept, as some tests check it.
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("ctmno")).toString().trimmed();
    return out.join(QLatin1Char(','));
}

// Rows count from 1. The logic word of a row joins it to the row after it, so "or" is set on row 1
// to combine rows 1 and 2; left out, the list keeps its own choice. The window's panel must be a
// UdfConditionPanel.
void setUdf(reportwindow *w, int row, const QString &caption, const QString &op, const QString &value,
            const QString &logic = {})
{
    auto *p = qobject_cast<UdfConditionPanel *>(w->panel());
    p->captionBox(row)->setText(caption);
    p->operatorList(row)->setCurrentText(op);
    p->valueBox(row)->setText(value);
    if (!logic.isEmpty())
        p->logicList(row)->setCurrentText(logic);
}

// Runs pctm with the tick list answered by `answer`; the codes the list showed.
QString runPctm(reportwindow *w, const std::function<void(QWidget *)> &answer, int mode = 2)
{
    // The start value tells a list that never opened from one that opened empty, which gives "".
    // It is shared because the handler may outlive this call when no list appears.
    auto shown = std::make_shared<QString>(QStringLiteral("<no list>"));
    // The handler has to be in place before runReport(), which does not return until the list is
    // closed. The rows are read before the answer is given, since the answer closes the list.
    test::onNextModal([shown, answer](QWidget *list) {
        if (PrintTable *t = currentPrintTable())
            *shown = codes(t->rows);
        answer(list);
    });
    w->runReport(mode, 0, 0, QString());
    return *shown;
}

void cancel(QWidget *list)
{
    test::click(list->findChild<QAbstractButton *>(QStringLiteral("cancel")));
}

void confirm(QWidget *list)
{
    test::click(list->findChild<QAbstractButton *>(QStringLiteral("confirm")));
}

// A layout over the print table in the site's report folder: number, sex and name per row.
void writeProbeLayout(const QString &name)
{
    QDir().mkpath(reportFolder());
    QFile f(QDir(reportFolder()).filePath(name + QStringLiteral(".json")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The layout prints the sex straight from the print table, so the PDF shows whether the other
    // fields were fetched again after a number was edited in the list.
    f.write(R"J({"name": "probe", "page": {"width": 210, "height": 297, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
 "font": {"family": "Noto Sans CJK TC", "size": 9},
 "bands": {"detail": {"height": 6, "items": [
  {"type": "expression", "x": 0, "y": 0, "width": 150, "height": 6, "expression": "'ROW ' + ctmno.trim() + ' SEX ' + sex + ' ' + ctmname.trim()"}]}}})J");
}

QString printToPdf(Site &s, reportwindow *w, const std::function<void(QWidget *)> &answer)
{
    const QString pdf = QDir(s.site.path()).filePath(QStringLiteral("out.pdf"));
    // An earlier PDF is removed first, so a run that prints nothing gives an empty text and not
    // the old pages.
    QFile::remove(pdf);
    // The report code prints through this same shared printer, so sending it to a file here
    // redirects the report. The file name is cleared again afterwards, or later prints would go to
    // this PDF too.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    runPctm(w, answer, 1);
    printer.setOutputFileName(QString());
    return QFileInfo::exists(pdf) ? test::pdfText(pdf) : QString();
}

} // namespace

// The _data functions mostly pass a function that fills in the window and the customer numbers
// that must come out, so a new filter case is one more row and the test body stays as it is.
class TstCustomerPrints : public QObject
{
    Q_OBJECT
private slots:
    void printSelection_data();
    void printSelection();
    void tickListDecidesWhatPrints();
    void lists_data();
    void lists();
    void birthdayRightClickQueries();
    void labels_data();
    void labels();
    void labelsPrintAcrossThenDown();
    void windowsOpenFromMenuAndForm_data();
    void windowsOpenFromMenuAndForm();
};

void TstCustomerPrints::printSelection_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("listed");
    auto text = [](const char *name, const char *value) {
        return Fill([=](reportwindow *w) { w->textInput(QLatin1String(name))->setText(QString::fromUtf8(value)); });
    };
    // C4 was born after the working date; C1 has no birth date, C2 no creation date.
    QTest::newRow("defaults") << Fill([](reportwindow *) {}) << "C1,C2,C3";
    // Once a start date is given, a customer without a birth date no longer fits: C1 drops out,
    // while the default blank start lets it through.
    QTest::newRow("birth start drops no date") << Fill([](reportwindow *w) { w->range(2)->begin()->setText(text::formatDate(QDate(1950, 1, 1), app().dateFormatCode)); })
                                               << "C2,C3";
    // Clearing the end does not open the range. Blank to blank fits only customers without a date,
    // here C1 for the birth date and C2 for the creation date.
    QTest::newRow("birth end cleared") << Fill([](reportwindow *w) { w->range(2)->end()->clear(); }) << "C1";
    QTest::newRow("creation end cleared") << Fill([](reportwindow *w) { w->range(3)->end()->clear(); }) << "C2";
    // C4 is born in May too, but its year puts it after the end of the birth range, so only C3 is
    // left.
    QTest::newRow("month 5") << text("birthmonth", "5") << "C3";
    QTest::newRow("month 13") << text("birthmonth", "13") << "";
    // The address is trimmed and found anywhere in the text. C4 also lives in 台北 but is again kept
    // out by its birth date.
    QTest::newRow("address") << text("addressc", " 台北 ") << "C3";
    QTest::newRow("company name") << text("ctmname2", "x") << "";
    // The remark has to match as a whole: 金卡 finds C3, and 金 alone finds nobody.
    QTest::newRow("remark 2 whole") << text("sysfld02", "金卡") << "C3";
    QTest::newRow("remark 2 part") << text("sysfld02", "金") << "";
    // The category is compared exactly: A lists C2 and C3 and leaves out C1, whose category is A1.
    QTest::newRow("category") << Fill([](reportwindow *w) { w->dropDown(QStringLiteral("ckindno"))->setCurrentText(QStringLiteral("A")); })
                              << "C2,C3";
    // The "or" joins only the condition rows with each other. C3 meets the first one with 30 but
    // lies outside C1 to C2, so C2 with 45 is the only one listed.
    QTest::newRow("or rows inside the range") << Fill([](reportwindow *w) {
        w->range(1)->begin()->setText(QStringLiteral("C1"));
        w->range(1)->end()->setText(QStringLiteral("C2"));
        setUdf(w, 1, QStringLiteral("坪數"), QStringLiteral("="), QStringLiteral("30"), QStringLiteral("or"));
        setUdf(w, 2, QStringLiteral("坪數"), QStringLiteral("="), QStringLiteral("45"));
    }) << "C2";
    // A caption that no customer carries matches nobody, even with a condition as wide as "> 0".
    QTest::newRow("unknown caption") << Fill([](reportwindow *w) {
        setUdf(w, 1, QStringLiteral("坪樹"), QStringLiteral(">"), QStringLiteral("0"));
    }) << "";
}

void TstCustomerPrints::printSelection()
{
    QFETCH(Fill, fill);
    QFETCH(QString, listed);
    Site s;
    QVERIFY(s.ok);
    reportwindow *w = s.open(QStringLiteral("pctm"));
    QVERIFY(w);
    QVERIFY(w->isModalWindow());
    // The window opens with the lowest and highest number on file, and with the latest creation
    // date, C1's 1 March 2026, as the end of that range.
    QCOMPARE(w->range(1)->beginValue().trimmed(), QStringLiteral("C1"));
    QCOMPARE(w->range(1)->endValue().trimmed(), QStringLiteral("C4"));
    QCOMPARE(w->range(3)->endValue(), text::formatDate(QDate(2026, 3, 1), app().dateFormatCode));
    QCOMPARE(w->textCaption(QStringLiteral("sysfld01"))->text(), QStringLiteral("備註說明一"));
    QCOMPARE(w->textCaption(QStringLiteral("sysfld02"))->text(), QStringLiteral("會員等級"));
    fill(w);
    // Messages from opening the window are dropped, so the empty list below speaks for the
    // cancelled run alone.
    s.messenger().clear();
    QCOMPARE(runPctm(w, cancel), listed);
    QCOMPARE(s.messenger().texts(), QStringList{});   // cancel: nothing, no message
}

void TstCustomerPrints::tickListDecidesWhatPrints()
{
    Site s;
    QVERIFY(s.ok);
    writeProbeLayout(QStringLiteral("rpctm"));
    reportwindow *w = s.open(QStringLiteral("pctm"));
    QVERIFY(w);
    // An incomplete condition row stops before any list.
    setUdf(w, 1, QStringLiteral("坪數"), QString(), QString());
    // No answer is set up for a tick list, because the run has to stop at the message before one
    // opens.
    w->runReport(2, 0, 0, QString());
    QCOMPARE(s.messenger().texts(), QStringList{incompleteUdfText()});
    // With its caption cleared the row counts as unused, and the later runs are not stopped by it.
    qobject_cast<UdfConditionPanel *>(w->panel())->captionBox(1)->clear();
    // Month 13: the list shows one blank unticked row; then the empty message.
    s.messenger().clear();
    w->textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("13"));
    runPctm(w, [](QWidget *list) {
        auto *grid = list->findChild<QTableWidget *>(QStringLiteral("grid"));
        QCOMPARE(grid->rowCount(), 1);
        // The tick box sits inside a cell widget in column 2, so it is reached through the widget
        // and not through the grid's items.
        QVERIFY(!grid->cellWidget(0, 2)->findChild<QCheckBox *>()->isChecked());
        confirm(list);
    });
    QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("W無列印資料!")});
    // A month of 0 means no month filter, which brings back the three default customers.
    w->textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("0"));
    // "..." unticks all when the first is ticked.
    s.messenger().clear();
    runPctm(w, [](QWidget *list) {
        test::click(list->findChild<QAbstractButton *>(QStringLiteral("toggleAll")));
        confirm(list);
    });
    QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("W無列印資料!")});
    // The second row's number edited to C3 and C2 unticked: C1 and C3 print, each with the sex of
    // its number; a copied row prints once more.
    const QString text = printToPdf(s, w, [](QWidget *list) {
        auto *grid = list->findChild<QTableWidget *>(QStringLiteral("grid"));
        QCOMPARE(grid->rowCount(), 3);
        grid->item(1, 0)->setText(QStringLiteral("C3"));
        grid->cellWidget(1, 2)->findChild<QCheckBox *>()->setChecked(false);
        // The copy button works on the current row, so C1 is made current first; its number must
        // then be printed twice.
        grid->setCurrentCell(0, 0);
        test::click(list->findChild<QAbstractButton *>(QStringLiteral("copyRow")));
        confirm(list);
    });
    QVERIFY2(text.contains(QStringLiteral("ROW C1 SEX 2")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ROW C3 SEX 1 王大同")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("ROW C2")));
    QCOMPARE(text.count(QStringLiteral("ROW C1")), 2);
}

void TstCustomerPrints::lists_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("message");
    const Fill none = [](reportwindow *) {};
    auto month = [](const char *m) {
        return Fill([=](reportwindow *w) { w->textInput(QStringLiteral("birthmonth"))->setText(QLatin1String(m)); });
    };
    QTest::newRow("roster entry order") << "pctmlist" << none << "C3,C1,C2,C4" << "";
    // The creation date is range 2 in the roster, where pctm has it as range 3. A cleared end
    // again leaves only the customer without the date.
    QTest::newRow("roster creation end cleared") << "pctmlist" << Fill([](reportwindow *w) { w->range(2)->end()->clear(); })
                                                 << "C2" << "";
    // C3 and C4 both live in 台北, but C4 has no category, so the two filters together leave C3.
    QTest::newRow("roster address and category") << "pctmlist" << Fill([](reportwindow *w) {
        w->textInput(QStringLiteral("addressc"))->setText(QStringLiteral("台北"));
        w->dropDown(QStringLiteral("ckindno"))->setCurrentText(QStringLiteral("A"));
    }) << "C3" << "";
    QTest::newRow("roster none") << "pctmlist" << Fill([](reportwindow *w) { w->range(1)->begin()->setText(QStringLiteral("C5")); })
                                 << "" << "W無列印資料!";
    // "05" is read as the number 5. C4 is listed although born after the working date, as this
    // window has no birth range, and the order is by number where the roster keeps the order of
    // entry.
    QTest::newRow("birthday number order") << "pbirth" << month("05") << "C3,C4" << "";
    // Month 0 is a real selection here, unlike in pctm: it finds the customers without a birth
    // date. A blank month does the same.
    QTest::newRow("birthday month 0") << "pbirth" << month("0") << "C1" << "";
    QTest::newRow("birthday blank month") << "pbirth" << month("") << "C1" << "";
    QTest::newRow("birthday month 13") << "pbirth" << month("13") << "" << "S 查無資料";
    // C2 is the only customer born in December and has no creation date, so the end of range 2 has
    // to be cleared before it can appear.
    QTest::newRow("birthday all sexes") << "pbirth" << Fill([](reportwindow *w) {
        w->textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("12"));
        w->range(2)->end()->clear();
    }) << "C2" << "";
    // The same selection as above with sex 1 added. C2 is a company, sex 3, so nobody is left and
    // the message comes.
    QTest::newRow("birthday male leaves out companies") << "pbirth" << Fill([](reportwindow *w) {
        w->textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("12"));
        w->range(2)->end()->clear();
        w->choice(QStringLiteral("opsex"))->setValue(1);
    }) << "" << "S 查無資料";
    QTest::newRow("birthday female") << "pbirth" << Fill([](reportwindow *w) {
        w->textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("0"));
        w->choice(QStringLiteral("opsex"))->setValue(2);
    }) << "C1" << "";
}

void TstCustomerPrints::lists()
{
    QFETCH(QString, form);
    QFETCH(Fill, fill);
    QFETCH(QString, listed);
    QFETCH(QString, message);
    Site s;
    QVERIFY(s.ok);
    reportwindow *w = s.open(form, {1, form == QLatin1String("pctmlist") ? 7 : 8});
    QVERIFY(w);
    // These lists start with a blank first number, unlike pctm, which fills in the lowest one.
    QCOMPARE(w->range(1)->beginValue().trimmed(), QString());
    QCOMPARE(w->range(1)->endValue().trimmed(), QStringLiteral("C4"));
    if (form == QLatin1String("pbirth"))
        QCOMPARE(w->textInput(QStringLiteral("birthmonth"))->text(), QStringLiteral("12"));
    fill(w);
    // The selection is read directly, without running the report; only the rows that expect a
    // message run it.
    QCOMPARE(codes(w->reportRows()), listed);
    if (!message.isEmpty()) {
        s.messenger().clear();
        w->runReport(2, 0, 0, QString());
        QCOMPARE(s.messenger().texts(), QStringList{message});
    }
}

void TstCustomerPrints::birthdayRightClickQueries()
{
    Site s;
    QVERIFY(s.ok);
    reportwindow *w = s.open(QStringLiteral("pbirth"), {1, 8});
    QVERIFY(w);
    // The first number's box, one of the two ends of range 1; both the tool tip and the
    // right-click query belong to it.
    QLineEdit *end = w->range(1)->begin();
    QCOMPARE(end->toolTip(), QStringLiteral("按滑鼠二下可瀏覽資料,按滑鼠右鍵可查詢客戶資料"));
    // The query's pick goes into the end; a cancelled query leaves it.
    test::onNextModal([](QWidget *q) {
        auto *name = q->findChild<QLineEdit *>(QStringLiteral("ctmname"));
        QVERIFY(name);
        test::typeText(name, QStringLiteral("林"));
        test::click(q->findChild<QAbstractButton *>(QStringLiteral("Command1")));
    });
    // The event goes to the box directly and is used twice. sendEvent() returns only after the
    // query window is closed, so the text can be checked on the next line.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), end->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(end, &click);
    QCOMPARE(end->text().trimmed(), QStringLiteral("C4"));
    test::onNextModal([](QWidget *q) { test::click(q->findChild<QAbstractButton *>(QStringLiteral("Command2"))); });
    QApplication::sendEvent(end, &click);
    QCOMPARE(end->text().trimmed(), QStringLiteral("C4"));
}

using Answer = std::function<void(QWidget *)>;

void TstCustomerPrints::labels_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("csv");   // the label rows' numbers; "<none>": no file opened
    const Fill none = [](reportwindow *) {};
    // Column 2 of this grid is the number of labels for a customer, where pctm's list has its tick
    // box.
    auto count = [](int row, const char *n) {
        return Answer([=](QWidget *list) {
            auto *grid = list->findChild<QTableWidget *>(QStringLiteral("grid"));
            grid->item(row, 2)->setText(QLatin1String(n));
            confirm(list);
        });
    };
    // The setting "0" starts each customer with one label and "1" with none. With no labels a file
    // is still opened, but it has no label rows; only a cancel opens nothing.
    QTest::newRow("preset one label each") << "0" << none << Answer(confirm) << "C3,C1,C2,C4";
    QTest::newRow("preset none") << "1" << none << Answer(confirm) << "";
    // Grid row 1 is C1, as the list is in order of entry, and a count of 3 gives three equal label
    // rows.
    QTest::newRow("count of 3") << "1" << none << count(1, "3") << "C1,C1,C1";
    QTest::newRow("cancel") << "0" << none << Answer(cancel) << "<none>";
    QTest::newRow("empty selection opens the list") << "0" << Fill([](reportwindow *w) {
        w->range(1)->begin()->setText(QStringLiteral("C5"));
    }) << Answer([](QWidget *list) {
        QCOMPARE(list->findChild<QTableWidget *>(QStringLiteral("grid"))->rowCount(), 1);
        confirm(list);
    }) << "";
    // C3 and C2 each meet one of the conditions, but C2 has no address, so the address filter
    // leaves only C3.
    QTest::newRow("or rows inside range and address") << "0" << Fill([](reportwindow *w) {
        w->range(1)->begin()->setText(QStringLiteral("C2"));
        w->range(1)->end()->setText(QStringLiteral("C4"));
        w->textInput(QStringLiteral("addressc"))->setText(QStringLiteral("台北"));
        setUdf(w, 1, QStringLiteral("坪數"), QStringLiteral("="), QStringLiteral("30"), QStringLiteral("or"));
        setUdf(w, 2, QStringLiteral("坪數"), QStringLiteral("="), QStringLiteral("45"));
    }) << Answer(confirm) << "C3";
    // The district list shows name and code, the postal code list code and name; each keeps its
    // own value: C4's code 106 is on the list while its district name is not.
    auto pick = [](const char *name, QStringList shown, const char *item) {
        return Fill([=](reportwindow *w) {
            QComboBox *box = w->dropDown(QLatin1String(name));
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, shown);
            box->setCurrentIndex(box->findText(QString::fromUtf8(item)));
        });
    };
    QTest::newRow("district by name") << "0"
        << pick("placeno", {QString(), QStringLiteral("中正區 100"), QStringLiteral("大安區 106")}, "中正區 100")
        << Answer(confirm) << "C3";
    // The district filter compares the stored name. C4 has code 106 but the name 舊區名, so choosing
    // 大安區 finds nobody; the next row finds it by its code.
    QTest::newRow("district name not on file") << "0"
        << pick("placeno", {QString(), QStringLiteral("中正區 100"), QStringLiteral("大安區 106")}, "大安區 106")
        << Answer(confirm) << "";
    QTest::newRow("postal code") << "0"
        << pick("areano", {QString(), QStringLiteral("100 中正區"), QStringLiteral("106 大安區")}, "106 大安區")
        << Answer(confirm) << "C4";
}

void TstCustomerPrints::labels()
{
    QFETCH(QString, preset);
    QFETCH(Fill, fill);
    QFETCH(Answer, answer);
    QFETCH(QString, csv);
    Site s;
    QVERIFY(s.ok);
    setSetting(QStringLiteral("label_preset_one"), preset);
    reportwindow *w = s.open(QStringLiteral("plabelc"), {1, 9});
    QVERIFY(w);
    QVERIFY(!w->isModalWindow());
    QVERIFY(!w->bar()->button(prtseter::exportbtn)->isEnabled());
    fill(w);
    test::onNextModal(answer);
    w->runReport(3, 0, 0, QString());
    if (csv == QLatin1String("<none>")) {
        // That nothing happens can't be waited for, so the open command gets a moment in which it
        // would have left its line.
        QTest::qWait(300);
        QCOMPARE(s.opened(), QStringList{});
        return;
    }
    // The open command runs as a process of its own, and its line may appear only after
    // runReport() has returned. The check is therefore repeated until the line is there.
    QTRY_COMPARE(s.opened().size(), 1);
    // The spreadsheet shows the label rows alone, from its first row on.
    const QString opened = s.opened().first();
    QVERIFY2(opened.endsWith(QLatin1String(".xlsx")), qPrintable(opened));
    QString error;
    const auto book = sheet::readXlsx(opened, &error);
    QVERIFY2(book && !book->sheets.isEmpty(), qPrintable(error));
    const sheet::SheetData &sheet = book->sheets.first();
    QStringList shown;
    // No heading is allowed for: a row of field names in the workbook would appear as an extra
    // number and fail the comparison.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        shown << sheet.text(r, 0);
        // A name that reads as a formula stays a text.
        if (shown.last() == QLatin1String("C1"))
            QCOMPARE(sheet.text(r, 1).left(1), QStringLiteral("="));
    }
    QCOMPARE(shown.join(QLatin1Char(',')), csv);
    // The comma-separated file beside it keeps its first line, the field names.
    QFile f(opened.chopped(5) + QStringLiteral(".csv"));
    // The name is that of the workbook with the five characters of ".xlsx" replaced.
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The byte order mark is taken out, as it would otherwise stick to the first field name and
    // make the heading comparison fail.
    QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("ctmno,ctmname,attention,addressc,areano"));
    lines.removeFirst();
    QStringList numbers;
    for (const QString &l : std::as_const(lines)) {
        numbers << l.section(QLatin1Char(','), 0, 0);
        // A formula right behind a comma would be run by a spreadsheet program that opens the
        // file, so the name must have at least one character in front of its "=".
        if (numbers.last() == QLatin1String("C1"))
            QVERIFY2(!l.contains(QStringLiteral(",=HYPERLINK")), qPrintable(l));
    }
    QCOMPARE(numbers.join(QLatin1Char(',')), csv);
}

void TstCustomerPrints::labelsPrintAcrossThenDown()
{
    Site s;
    QVERIFY(s.ok);
    setSetting(QStringLiteral("label_preset_one"), QStringLiteral("0"));
    QDir().mkpath(reportFolder());
    // The built-in layouts are copied into the report folder. QFile::copy() does not overwrite, so
    // the check also fails when a file of that name is already there.
    for (const char *l : {"lplabelt", "lplabelc"})
        QVERIFY(QFile::copy(QStringLiteral(":/reports/%1.json").arg(QLatin1String(l)),
                            QDir(reportFolder()).filePath(QStringLiteral("%1.json").arg(QLatin1String(l)))));
    reportwindow *w = s.open(QStringLiteral("plabelc"), {1, 9});
    QVERIFY(w);
    const QString pdf = QDir(s.site.path()).filePath(QStringLiteral("labels.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Paper 2 is the sheet of labels and 1 the continuous roll. Setting C3, the first grid row, to
    // 2 makes five labels in all: C3, C3, C1, C2, C4.
    auto print = [&](int paper, int firstPage, int lastPage) {
        QFile::remove(pdf);
        w->choice(1)->setValue(paper);
        // A name ending in .pdf puts the printer back into PDF output, which is needed on the
        // second call because the name was cleared after the first.
        printer.setOutputFileName(pdf);
        test::onNextModal([](QWidget *list) {
            list->findChild<QTableWidget *>(QStringLiteral("grid"))->item(0, 2)->setText(QStringLiteral("2"));
            confirm(list);
        });
        // A page range is not applied: every label prints.
        w->runReport(1, firstPage, lastPage, QString());
        printer.setOutputFileName(QString());
        return test::pdfText(pdf);
    };
    const QString sheet = print(2, 2, 2);
    // Across then down: C3 twice and C1 on the first row of labels, C2 and C4 below.
    const QStringList rows = sheet.split(QLatin1Char('\n'));
    // Labels side by side share a line of the extracted text. The first row is known by 王大同
    // standing twice on one line, the second by C2's and C4's names standing together, and it must
    // come further down.
    int first = -1, second = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (first < 0 && rows.at(i).count(QStringLiteral("王大同")) == 2)
            first = i;
        if (rows.at(i).contains(QStringLiteral("陳小明公司")) && rows.at(i).contains(QStringLiteral("林小華")))
            second = i;
    }
    QVERIFY2(first >= 0 && second > first, qPrintable(sheet));
    QVERIFY2(rows.at(first).contains(QStringLiteral("HYPERLINK")), qPrintable(rows.at(first)));
    // The continuous stock: one label a page of 101 x 38 mm.
    const QString roll = print(1, 1, 1);
    QCOMPARE(roll.count(QStringLiteral("王大同")), 2);
    // The second print has replaced the file, so pdfinfo looks at the roll. The program has to be
    // installed where the test runs.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // Two labels for C3 and one for each of the other three customers make five pages at one label
    // a page.
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\b"))), qPrintable(out));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    // PDF sizes are in points, 72 to the inch of 25.4 mm: 101 mm is about 286.3 points and 38 mm
    // about 107.7. Half a millimetre is allowed for rounding.
    QVERIFY(qAbs(m.captured(1).toDouble() / 72.0 * 25.4 - 101.0) < 0.5);
    QVERIFY(qAbs(m.captured(2).toDouble() / 72.0 * 25.4 - 38.0) < 0.5);
}

void TstCustomerPrints::windowsOpenFromMenuAndForm_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("english");
    // Bar 0 is no menu cell; it marks pctm, which is opened from the customer form. The titles
    // stay Chinese in both languages.
    for (int english = 0; english < 2; ++english) {
        QTest::addRow("pctm%s", english ? " English" : "") << 0 << "客戶基本資料列印" << bool(english);
        QTest::addRow("pctmlist%s", english ? " English" : "") << 7 << "客戶名冊資料報表" << bool(english);
        QTest::addRow("pbirth%s", english ? " English" : "") << 8 << "客戶生日名冊報表" << bool(english);
        QTest::addRow("plabelc%s", english ? " English" : "") << 9 << "客戶郵寄標籤列印" << bool(english);
    }
}

void TstCustomerPrints::windowsOpenFromMenuAndForm()
{
    QFETCH(int, bar);
    QFETCH(QString, title);
    QFETCH(bool, english);
    Site s;
    QVERIFY(s.ok);
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    if (bar == 0) {
        // The customer form's print button opens pctm.
        auto *f = new CustomerForm;
        f->open({1, 5});
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QAbstractButton *print = f->bar()->button(CmdButtons::prnbtn);
        QVERIFY(print->isEnabled());
        auto seen = std::make_shared<QString>();
        // The handler has to close the window itself, or the click on the print button below would
        // never return. The title is noted before that.
        test::onNextModal([seen](QWidget *w) {
            *seen = w->windowTitle();
            if (auto *r = qobject_cast<reportwindow *>(w))
                test::click(r->bar()->button(prtseter::exitbtn));
        });
        test::click(print);
        // If no window opened, or one of another kind, the noted title is empty or different and
        // the comparison fails.
        QCOMPARE(*seen, title);
        f->release();
        delete f;
        return;
    }
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(1))
        if (m.pad == 1 && m.bar == bar)
            item = m;
    QVERIFY(menuBarEnabled(item));
    // The window is not deleted here; the Site's destructor closes it.
    reportwindow *w = s.open(item.form, {item.pad, item.bar});
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), title);
}

QTEST_MAIN(TstCustomerPrints)
#include "tst_customerprints.moc"
