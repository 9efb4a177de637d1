// The invoice list: payments before deposits, voided and unnumbered documents, the customer of a
// deposit's booking, the buyer's tax id from the customer file; the window's presets and "S無資料".

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "invoice/invoice.h"
#include "invoice/invoicelist.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using vm::text::Decimal;

namespace {

// Each row sets up one case of the selection. P2 is voided and has its own idno, P3 has a blank
// number, P4 names a customer without a ctm row, and D2 names a sale that does not exist. A
// changed row here also changes the expected lists and the number presets checked in window().
void fill(test::StoreSite &s)
{
    s.add("ctm", {{"ctmno", "C1"}, {"ctmname", "王小明"}, {"idno", "11111111"}});
    s.add("ctm", {{"ctmno", "C2"}, {"ctmname", "李大同"}, {"idno", "22222222"}});
    // The deposit D000000000001XX has no customer or tax of its own, so C2 and the tax of 50 in
    // its expected row can come only from this sale.
    s.add("orsalc", {{"salcno", "S1"}, {"ctmno", "C2"}, {"tax", QVariant::fromValue(Decimal(50))}});
    const QDate day(2026, 3, 5);
    s.add("orcashin", {{"cashino", "P1"}, {"ctmno", "C1"}, {"recpno", "ZZ00000009"}, {"datadate", day}});
    s.add("orcashin", {{"cashino", "P2"}, {"ctmno", "C1"}, {"recpno", "AA00000001"}, {"datadate", day},
                       {"idno", "99999999"}, {"outmark", 1}});
    s.add("orcashin", {{"cashino", "P3"}, {"ctmno", "C1"}, {"recpno", ""}, {"datadate", day}});
    s.add("orcashin", {{"cashino", "P4"}, {"ctmno", "C9"}, {"recpno", "AA00000005"}, {"datadate", day}});
    // The id has 15 characters, but the list shows the first ten, D000000000.
    s.add("orprepay", {{"orpno", "D000000000001XX"}, {"salcno", "S1"}, {"recpno", "AA00000002"}, {"datadate", day},
                       {"totpay", QVariant::fromValue(Decimal(1050))}});
    s.add("orprepay", {{"orpno", "D2"}, {"salcno", "NOSUCH"}, {"recpno", "AA00000003"}, {"datadate", day}});
}

// Joins the compared columns with '|', so an empty field still shows as a gap, as in "C9|||0|0".
// An amount that was never stored comes out as "0".
QStringList rowsOf(const ReportTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << QStringList{t.value(r, "recpno").toString(), t.value(r, "cashino").toString(),
                           t.value(r, "ctmno").toString(), t.value(r, "ctmname").toString(),
                           t.value(r, "idno").toString(), t.value(r, "tax").value<Decimal>().toString(),
                           t.value(r, "totamo").value<Decimal>().toString()}
                   .join('|');
    return out;
}

// The customer search window as a stand-in: hands back the customer it is given.
class CustomerSearch : public stdforms
{
public:
    explicit CustomerSearch(const QString &answer) : stdforms(QStringLiteral("ctmsfmt")), m_answer(answer) {}
    // window() reads the field straight after sendEvent, so the whole search has to be over by the
    // time that call returns.
    bool isModalWindow() const override { return true; }

protected:
    void onInit(const QVariantList &) override
    {
        // The zero timer fires once control is back in an event loop, so the form is not released
        // inside its own onInit. The answer is set before release().
        QTimer::singleShot(0, this, [this] {
            pkeyvalue = m_answer;
            release();
        });
    }

private:
    QString m_answer;
};

} // namespace

class tst_invoicelist : public QObject
{
    Q_OBJECT
private slots:
    void selection_data();
    void selection();
    void window();
    void printedUnderHeadings();
};

void tst_invoicelist::selection_data()
{
    QTest::addColumn<bool>("noVoid");
    QTest::addColumn<QString>("customersTo");
    QTest::addColumn<QStringList>("rows");
    // Numbers ascend within the payments and the deposits start afresh, so AA00000002 comes after
    // ZZ00000009. P2 keeps its own idno 99999999 over the customer's 11111111; P4 stays with name
    // and idno empty. P3 and D2 appear in neither list.
    QTest::newRow("all: payments first, then deposits")
        << false << "C9"
        << QStringList{"AA00000001|P2|C1|王小明|99999999|0|0", "AA00000005|P4|C9|||0|0",
                       "ZZ00000009|P1|C1|王小明|11111111|0|0", "AA00000002|D000000000|C2|李大同|22222222|50|1050"};
    // P2 drops out as voided and P4 because C9 lies above C2. The deposit of C2 itself stays, so
    // the end of the range is inclusive.
    QTest::newRow("without the voided, customers up to C2")
        << true << "C2"
        << QStringList{"ZZ00000009|P1|C1|王小明|11111111|0|0", "AA00000002|D000000000|C2|李大同|22222222|50|1050"};
}

void tst_invoicelist::selection()
{
    QFETCH(bool, noVoid);
    QFETCH(QString, customersTo);
    test::StoreSite s;
    fill(s);
    ReportInputs in;
    in.setRange("dates", QDate(), QDate(2026, 12, 31));
    in.setRange("customers", QString(), customersTo);
    // A blank number also lies between the empty start and this end, so P3 has to be left out for
    // being blank, not by the range.
    in.setRange("numbers", QString(), QStringLiteral("ZZ99999999"));
    in.set("novoid", noVoid);
    QTEST(rowsOf(selectInvoiceList(s.db(), in)), "rows");
}

void tst_invoicelist::window()
{
    test::StoreSite s;
    registerInvoice();
    // A fixed date keeps the run independent of the real clock.
    app()._xtoday = QDate(2026, 3, 1);
    QPointer<stdforms> f = FormFactory::instance().create("precp");
    QVERIFY(f);
    f->open({6, 39}, "precp");
    auto *w = qobject_cast<reportwindow *>(f.data());
    QVERIFY(w);
    QCOMPARE(w->range("numbers")->beginValue(), QString());   // no invoice on file
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S無資料"));
    QVERIFY(w->findChild<QCheckBox *>("novoid"));
    // The window is closed and deleted so that the next one works out its presets from the filled
    // store. Deleting through the QPointer does nothing if the form is already gone.
    w->release();
    delete f.data();

    fill(s);
    f = FormFactory::instance().create("precp");
    f->open({6, 39}, "precp");
    w = qobject_cast<reportwindow *>(f.data());
    // Voided P2 supplies the lowest number and P1 the highest, so voided invoices count for the
    // presets while P3's blank number does not.
    QCOMPARE(w->range("numbers")->beginValue(), QStringLiteral("AA00000001"));
    QCOMPARE(w->range("numbers")->endValue(), QStringLiteral("ZZ00000009"));
    // Right-click on the customer end: the customer search window's answer goes into the end;
    // no answer leaves the end as it was.
    QLineEdit *end = w->range("customers")->end();
    // The order matters: the first round puts C2 in the field, and the second shows that an empty
    // answer does not clear it. The lambda holds its own copy of the answer, so it outlives the
    // loop.
    for (const QString &answer : {QStringLiteral("C2"), QString()}) {
        FormFactory::instance().registerForm("ctmsfmt", [answer] { return new CustomerSearch(answer); });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), end->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(end, &menu);
        QCOMPARE(end->text(), QStringLiteral("C2"));
    }
    w->release();
    delete f.data();
}

// The shipped layout read back from its PDF: each amount stands under its heading (the amounts
// right-aligned under right-aligned headings) and a voided invoice shows "作廢", never 0 or 1.
void tst_invoicelist::printedUnderHeadings()
{
    test::StoreSite s;
    registerInvoice();
    // The layouts have to be in the report folder before the print button is clicked.
    report::installDefaultLayouts(reportFolder());
    app()._xtoday = QDate(2026, 3, 5);
    s.add("ctm", {{"ctmno", "C1"}, {"ctmname", "王小明"}, {"idno", "11111111"}});
    // These amounts differ from those of P3, so each value searched for below is found in this row
    // alone.
    s.add("orcashin", {{"cashino", "P2"}, {"ctmno", "C1"}, {"recpno", "AA00000001"}, {"datadate", QDate(2026, 3, 5)},
                       {"amount", QVariant::fromValue(Decimal(1000))}, {"tax", QVariant::fromValue(Decimal(50))},
                       {"totpay", QVariant::fromValue(Decimal(1050))}, {"outmark", 1}});
    s.add("orcashin", {{"cashino", "P3"}, {"ctmno", "C1"}, {"recpno", "AA00000002"}, {"datadate", QDate(2026, 3, 5)},
                       {"amount", QVariant::fromValue(Decimal(2000))}, {"tax", QVariant::fromValue(Decimal(100))},
                       {"totpay", QVariant::fromValue(Decimal(2100))}});
    const QString pdf = QDir(s.site.path()).filePath("precp.pdf");
    // This is a reference to a shared printer, so the settings outlast this test; the file name is
    // cleared again after printing.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<stdforms> f = FormFactory::instance().create("precp");
    f->open({6, 39}, "precp");
    QTest::mouseClick(qobject_cast<reportwindow *>(f.data())->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // The form may be gone after printing, in which case the QPointer is null.
    if (f)
        f->release();
    const QList<test::PdfWord> words = test::pdfWords(pdf);
    // When nothing was printed, the failure text shows the messages the window gave instead.
    QVERIFY2(!words.isEmpty(), qPrintable(s.messenger().texts().join('|')));
    QStringList texts;
    for (const test::PdfWord &w : words)
        texts << w.text;
    QCOMPARE(texts.count(QStringLiteral("作廢")), 2);   // the heading and the voided invoice
    const auto heading = std::find_if(words.cbegin(), words.cend(), [](const test::PdfWord &w) { return w.text == QStringLiteral("金額"); });
    QVERIFY(heading != words.cend());
    // Collects the whole heading line: words on the same page whose top is within 2 units of 金額.
    // That word is in the list itself, so the search for the nearest heading never runs on an
    // empty list.
    QList<test::PdfWord> row;
    for (const test::PdfWord &w : words)
        if (w.page == heading->page && qAbs(w.yMin - heading->yMin) < 2)
            row << w;
    // Horizontal distance between two words, 0 when they overlap. For 100–140 and 150–180 it is
    // max(100 - 180, 150 - 140) = 10.
    const auto gap = [](const test::PdfWord &a, const test::PdfWord &b) {
        return qMax(0.0, qMax(a.xMin - b.xMax, b.xMin - a.xMax));
    };
    const QStringList pairs{"金額=1,000.00", "稅額=50.00", "收款總計=1,050.00", "作廢=作廢"};
    for (const QString &p : pairs) {
        const QString head = p.section('=', 0, 0), value = p.section('=', 1);
        // Only words below the heading line count. Without that, the value 作廢 would match its own
        // heading, which has the same text.
        const auto v = std::find_if(words.cbegin(), words.cend(), [&](const test::PdfWord &w) {
            return w.page == heading->page && w.yMin > heading->yMax && w.text == value;
        });
        QVERIFY2(v != words.cend(), qPrintable(value + " not printed: " + texts.join(' ')));
        const auto nearest = std::min_element(row.cbegin(), row.cend(), [&](const test::PdfWord &a, const test::PdfWord &b) {
            return gap(a, *v) < gap(b, *v);
        });
        QVERIFY2(nearest->text == head, qPrintable(value + " stands under " + nearest->text + ", not " + head));
    }
}

// The test opens widgets, so it needs the main function that sets up a QApplication.
QTEST_MAIN(tst_invoicelist)
#include "tst_invoicelist.moc"
