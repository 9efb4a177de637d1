// The invoice printing windows paytax and spaytax through their widgets: which payment takes
// which number, what is printed (PDF read back), what preview and conversion number, what the
// run's checks leave untouched or numbered, the deposits' booking values, and the serial printer
// at the far end of a socat pty pair, including a pair stopped before the send.

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "invoice/invoice.h"
#include "invoice/invoiceprint.h"
#include "invoice/serialinvoice.h"
#include "payments/payments.h"
#include "testsupport/drive.h"
#include "platform/report/defaults.h"
#include "platform/report/renderer.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QCheckBox>
#include <QPointer>
#include <QPrinter>
#include <QSerialPort>
#include <QStandardPaths>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using vm::text::Decimal;

namespace {

// Money and number columns are given a Decimal in the variant instead of a bare integer.
QVariant dec(qint64 v)
{
    return QVariant::fromValue(Decimal(v));
}

// A range R1 of March 2026 (Taiwan 11503) for company G1 (form `form`), a customer and a clerk.
void fill(test::StoreSite &s, int form = 1, const QVariantHash &rangeChanges = {})
{
    // The checks inside this helper return from the helper only. QtTest marks the test as failed,
    // but the calling test goes on to its next line, so look at the first failure reported.
    QVERIFY(report::installDefaultLayouts(reportFolder()) > 0);
    // Two tracks share the one range row: the fields ending in 3 carry AB, those ending in 2 carry
    // CD. Both counters start at 00000000, one below the first number 00000001, so the first take
    // on either track yields 00000001.
    QVariantHash range{{"tradeno", "R1"},      {"titleno", "G1"},        {"brecpmoth", "11503"},
                       {"erecpmoth", "11504"}, {"rphead3", "AB"},        {"init3", "00000001"},
                       {"final3", "00000009"}, {"nowcount3", "00000000"}, {"rphead2", "CD"},
                       {"init2", "00000001"},  {"final2", "00000009"},   {"nowcount2", "00000000"}};
    // insert() replaces a value already under the key, so a test names just the columns it wants
    // to differ, and may also add a column such as rfixmark or rpdate3.
    for (auto it = rangeChanges.cbegin(); it != rangeChanges.cend(); ++it)
        range.insert(it.key(), it.value());
    QVERIFY(s.add("recpseq", range) > 0);
    // `form` lands in recpform alone; chkrpno stays 1 whatever form a test asks for.
    QVERIFY(s.add("company", {{"titleno", "G1"}, {"titlename", "海景飯店"}, {"idno", "87654321"},
                              {"chkrpno", dec(1)}, {"recpform", dec(form)}}) > 0);
    QVERIFY(s.add("ctm", {{"ctmno", "C1"}, {"ctmname", "王小明"}, {"idno", "11111111"}}) > 0);
    QVERIFY(s.add("sales", {{"salesno", "S01"}, {"salesname", "陳櫃檯"}}) > 0);
}

// Adds one orcashin row. totpay is worked out from the arguments before the changes are laid over
// the row, so a change to amount or tax has to bring its own totpay.
void addPayment(test::StoreSite &s, const QString &no, int taxKind, qint64 amount, qint64 tax,
                const QVariantHash &changes = {})
{
    QVariantHash row{{"cashino", no},         {"ctmno", "C1"},          {"salesno", "S01"},
                     {"datadate", QDate(2026, 3, 5)}, {"taxmark", taxKind}, {"amount", dec(amount)},
                     {"tax", dec(tax)},       {"totpay", dec(amount + tax)}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    QVERIFY(s.add("orcashin", row) > 0);
}

// Gives the first value of the first column, or an empty string when the query finds no row. A
// missing row and a blank value therefore look alike; the tests pair it with counts where that
// matters.
QString one(const test::StoreSite &s, const QString &sql, const QVariantList &v = {})
{
    return s.column(sql, v).value(0);
}

// The boxes shown (the output's status windows left out).
QStringList boxes(test::StoreSite &s)
{
    // The first letter of a recorded text tells its kind, as in "S ..." or "Y ...". Texts starting
    // with C or D are dropped, so a test can demand an empty list although the output reported its
    // status.
    QStringList out;
    for (const QString &t : s.messenger().texts())
        if (!t.startsWith('C') && !t.startsWith('D'))
            out << t;
    return out;
}

// The window opened as the settlement form opens it, for one document, with the range typed.
reportwindow *openFor(const QString &name, int row, const QString &no, const QString &rangeId = "R1")
{
    // Ownership passes to the caller, who releases and deletes the window; the tests do it through
    // Closer. An unknown name gives a null pointer.
    stdforms *f = FormFactory::instance().create(name);
    if (!f)
        return nullptr;
    // Opening with the document number also fills the "docs" range with it, so a run covers that
    // one document unless the test widens the range. The invoice range id is the one field still
    // to be typed.
    f->open({6, row, no}, name);
    auto *w = qobject_cast<reportwindow *>(f);
    w->key("fgetkey1")->Text1()->setText(rangeId);
    return w;
}

// Closes a window when the test leaves, also on a failed check.
struct Closer
{
    // A reference to the test's own pointer, not a copy: when serialPrinter() puts a second window
    // into the same variable, that second window is the one closed at the end.
    QPointer<reportwindow> &w;
    ~Closer()
    {
        // QPointer turns null when the window has been deleted elsewhere, which keeps this from
        // deleting it twice.
        if (w) {
            w->release();
            delete w.data();
        }
    }
};

// Sends the output of the shared current printer to a PDF file for as long as the object lives.
// The printer is common to the whole process, so the file name is cleared on leaving; otherwise a
// later test would still be aimed at this test's file.
class PdfOut
{
public:
    explicit PdfOut(const QString &file) : m_file(file)
    {
        QPrinter &p = report::currentPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
    }
    ~PdfOut() { report::currentPrinter().setOutputFileName(QString()); }
    // No file means nothing was printed and gives an empty text, so callers can check for "not
    // printed" without treating the missing file as an error.
    QString text() const { return QFileInfo::exists(m_file) ? test::pdfText(m_file) : QString(); }

private:
    QString m_file;
};

// Answers every question Yes, running a step first (stopping the printer's pty pair).
class YesMessenger : public Messenger
{
public:
    explicit YesMessenger(std::function<void()> atQuestion) : m_step(std::move(atQuestion))
    {
        // setMessenger() hands back the messenger it replaces, and the destructor puts that one
        // back. Objects of this class must therefore end in the reverse order of their creation,
        // as locals do.
        m_previous = setMessenger(this);
    }
    ~YesMessenger() override { setMessenger(m_previous); }
    int ask(const BoxRequest &r) override
    {
        // Recorded before the step runs, so the question stands ahead of any message that the
        // step's effects bring about later.
        texts << r.original;
        // The step runs while the caller still waits for its answer, which places it exactly
        // between the question and whatever Yes sets off. A box without a Yes button gets its
        // first button and does not run the step.
        if (r.buttons.contains(BoxYes)) {
            if (m_step)
                m_step();
            return BoxYes;
        }
        return r.buttons.value(0);
    }
    // Status texts are kept too, without the filter of boxes(), so they count in the size of the
    // list.
    void status(const BoxRequest &r) override { texts << r.original; }
    QStringList texts;

private:
    std::function<void()> m_step;
    Messenger *m_previous = nullptr;
};

} // namespace

// Each test builds and fills its own StoreSite, clicks the real buttons and then compares the
// database, the boxes and the output. The registered forms are the part shared by all tests.
class tst_invoiceprint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once, ahead of every test: the windows and the settlement form are created by name
        // through FormFactory, so their modules have to be registered first.
        registerInvoice();
        registerPayments();
    }
    void printRun_data();
    void printRun();
    void runChecks_data();
    void runChecks();
    void previewAndConversionNumber_data();
    void previewAndConversionNumber();
    void usedNumberAsksAgain();
    void deposits();
    void serialPrinter();
    void settlementButtonOpensIt_data();
    void settlementButtonOpensIt();
};

void tst_invoiceprint::printRun_data()
{
    QTest::addColumn<int>("taxKind");
    QTest::addColumn<QVariantHash>("changes");      // of the payment
    QTest::addColumn<QVariantHash>("rangeChanges");
    QTest::addColumn<bool>("zeroRated");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("number");            // P1's number after the run
    QTest::addColumn<int>("registered");
    QTest::addColumn<QString>("message");           // part of the run's message, empty: none
    const QVariantHash none;
    // Tax kind 1 draws on the fields ending in 3. The amount 10000 gets a tax of 10000 / 20 = 500,
    // a total of 10500.
    QTest::newRow("tax added: triplicate") << 1 << none << none << false << qint64(10000) << "AB00000001" << 1 << "";
    QTest::newRow("tax included: duplicate") << 2 << none << none << false << qint64(10000) << "CD00000001" << 1 << "";
    // With rfixmark 1 a payment of kind 2, which took CD00000001 in the row above, takes
    // AB00000001 instead.
    QTest::newRow("one track only: tax included takes a triplicate")
        << 2 << none << QVariantHash{{"rfixmark", 1}} << false << qint64(10000) << "AB00000001" << 1 << "";
    // Kind 3 needs the chkzero box ticked. Without it the payment is passed over with no box, no
    // number and no registry row.
    QTest::newRow("zero-rated, not asked for") << 3 << none << none << false << qint64(10000) << "" << 0 << "";
    QTest::newRow("zero-rated, 印零稅率") << 3 << none << none << true << qint64(10000) << "AB00000001" << 1 << "";
    // The invoice is printed again under the number it already has, and the payment is marked
    // printed, but no number is taken and id_recp stays empty.
    QTest::newRow("numbered before: kept, not registered")
        << 1 << QVariantHash{{"recpno", "ZZ12345678"}} << none << false << qint64(10000) << "ZZ12345678" << 0 << "";
    // Months are written in Taiwan years: 11503 to 11504 is March to April 2026 (115 + 1911), so 5
    // May lies outside.
    QTest::newRow("month outside the range: silent")
        << 1 << QVariantHash{{"datadate", QDate(2026, 5, 5)}} << none << false << qint64(10000) << "" << 0 << "";
    // The last date on the AB track is 9 March and the payment is of 5 March. Numbers must not run
    // backwards in time, so none is given. The message shows the payment number padded to 10
    // characters.
    QTest::newRow("dated before the track's last date")
        << 1 << none << QVariantHash{{"rpdate3", QDate(2026, 3, 9)}} << false << qint64(10000) << "" << 0
        << "S 繳款單:P1        的繳款日小於此發票最後日期";
    // 99,999,999 plus a tax of 1 makes 100,000,000, the smallest total with nine digits.
    QTest::newRow("a total of 100,000,000 is passed over before any take")
        << 1 << none << none << false << qint64(99999999) << "" << 0 << "超過八位數";
}

void tst_invoiceprint::printRun()
{
    QFETCH(int, taxKind);
    QFETCH(QVariantHash, changes);
    QFETCH(QVariantHash, rangeChanges);
    QFETCH(bool, zeroRated);
    QFETCH(qint64, amount);
    QFETCH(QString, number);
    QFETCH(int, registered);
    QFETCH(QString, message);
    test::StoreSite s;
    fill(s, 1, rangeChanges);
    QVERIFY(setSetting("payment_invoice_item", QStringLiteral("住宿費")));
    // The limit case needs a tax of exactly 1 to land on 100,000,000; a twentieth would overshoot
    // it. The other rows use a twentieth, a tax of 5%.
    addPayment(s, "P1", taxKind, amount, amount == 99999999 ? 1 : amount / 20, changes);
    PdfOut pdf(s.site.filePath("out.pdf"));

    QPointer<reportwindow> w = openFor("paytax", 36, "P1");
    Closer closer{w};
    QVERIFY(w);
    QVERIFY(w->isModalFor({6, 36, "P1"}));
    QCOMPARE(w->range("docs")->beginValue(), QStringLiteral("P1"));
    // Set in both directions, so the result does not hang on the box's state after opening.
    w->findChild<QCheckBox *>("chkzero")->setChecked(zeroRated);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);

    // The click is handled before mouseClick() returns, so boxes, tables and PDF can be read at
    // once.
    const QStringList shown = boxes(s);
    if (message.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
    else
        QVERIFY2(shown.join('|').contains(message), qPrintable(shown.join('|')));
    QCOMPARE(one(s, "SELECT trim(recpno) FROM orcashin WHERE cashino = 'P1'"), number);
    QCOMPARE(s.count("id_recp"), registered);
    const QString printed = pdf.text();
    // The mark follows the invoice being printed, not a number being taken: the row with the kept
    // ZZ number expects 1 here although nothing was registered.
    QCOMPARE(one(s, "SELECT rpmark FROM orcashin WHERE cashino = 'P1'"), number.isEmpty() ? "0" : "1");
    if (!number.isEmpty()) {
        // The PDF must hold the number, the customer, the item text from the setting and the
        // filler that closes the item lines.
        QVERIFY2(printed.contains(number) && printed.contains(QStringLiteral("王小明"))
                     && printed.contains(QStringLiteral("住宿費")) && printed.contains(QStringLiteral("以下空白")),
                 qPrintable(printed));
    } else {
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
    }
    if (registered)
        QCOMPARE(one(s, "SELECT tradeno FROM id_recp"), QStringLiteral("P1"));
}

void tst_invoiceprint::runChecks_data()
{
    // The payment is of tax kind 2 in all these rows, so a run that gets as far as a number takes
    // CD00000001 and moves nowcount2.
    QTest::addColumn<int>("form");
    QTest::addColumn<QVariantHash>("rangeChanges");
    QTest::addColumn<QString>("rangeId");
    QTest::addColumn<QVariantHash>("paymentChanges");
    QTest::addColumn<QString>("message");   // part of the only box, empty: none
    QTest::addColumn<QString>("number");    // P1's number after the run
    QTest::addColumn<bool>("printed");
    const QVariantHash none;
    const QString rangeRefused = "S 發票資料設定有誤,請重新確認";
    const QString sellerRefused = "S 公司營業資料中的檢查碼或發票格式未設定正確,請檢查";
    // The range, before the first document: refused only when a field is blank together with a
    // blank counter or a start above its end.
    QTest::newRow("a blank end") << 1 << QVariantHash{{"final2", ""}} << "R1" << none << rangeRefused << "" << false;
    // The blank letters belong to one track and the blank counter to the other. The range is
    // judged as a whole, not just the track the payment would use.
    QTest::newRow("blank letters and a blank counter")
        << 1 << QVariantHash{{"rphead3", ""}, {"nowcount2", ""}} << "R1" << none << rangeRefused << "" << false;
    QTest::newRow("a range id not on file") << 1 << none << "R9" << none << rangeRefused << "" << false;
    // Blank counters alone are no reason to refuse. They count as nothing used yet, so the first
    // number is 00000001.
    QTest::newRow("a blank counter: the run goes on")
        << 1 << QVariantHash{{"nowcount2", ""}, {"nowcount3", ""}} << "R1" << none << "" << "CD00000001" << true;
    // The seller, in the run before the number: a document passed over earlier never meets it.
    QTest::newRow("no check code method") << 0 << none << "R1" << none << sellerRefused << "" << false;
    // The payment of May drops out by its month before the seller is looked at, so the same seller
    // data raises no box.
    QTest::newRow("no check code method, the only payment outside the months")
        << 0 << none << "R1" << QVariantHash{{"datadate", QDate(2026, 5, 5)}} << "" << "" << false;
    // A form without a layout ends the run after the number: the payment keeps it, unprinted.
    QTest::newRow("a form without a layout") << 6 << none << "R1" << none << "W(發票格式)資料不完全，無法列印發票"
                                             << "CD00000001" << false;
    // Form 9's port, before the number: a printer that cannot be reached spends none.
    QTest::newRow("form 9, a port that does not open") << 9 << none << "R1" << none << "/nonexistent/tty" << ""
                                                       << false;
}

void tst_invoiceprint::runChecks()
{
    QFETCH(int, form);
    QFETCH(QVariantHash, rangeChanges);
    QFETCH(QString, rangeId);
    QFETCH(QVariantHash, paymentChanges);
    QFETCH(QString, message);
    QFETCH(QString, number);
    QFETCH(bool, printed);
    test::StoreSite s;
    fill(s, form, rangeChanges);
    // Set for all rows, but it shows only in the form 9 row, whose message must name this device.
    QVERIFY(setSetting("invoice_printer_ports", "1=/nonexistent/tty"));
    addPayment(s, "P1", 2, 1000, 50, paymentChanges);
    PdfOut pdf(s.site.filePath("out.pdf"));
    QPointer<reportwindow> w = openFor("paytax", 36, "P1", rangeId);
    Closer closer{w};
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    const QStringList shown = boxes(s);
    if (message.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
    } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(message), qPrintable(shown.join('|')));
    }
    QCOMPARE(one(s, "SELECT trim(recpno) FROM orcashin"), number);
    QCOMPARE(s.count("id_recp"), number.isEmpty() ? 0 : 1);
    // With no number taken the counter must be just what fill() stored, including a blank set by
    // the row; with one taken it reads 00000001.
    const QString counter = rangeChanges.value("nowcount2", "00000000").toString();
    QCOMPARE(one(s, "SELECT trim(nowcount2) FROM recpseq"), number.isEmpty() ? counter : QStringLiteral("00000001"));
    // Compared with `printed` and not with the number, because the form 6 row ends with a number
    // taken and the mark still 0.
    QCOMPARE(one(s, "SELECT rpmark FROM orcashin"), printed ? "1" : "0");
    QCOMPARE(pdf.text().contains(QStringLiteral("王小明")), printed);
}

void tst_invoiceprint::previewAndConversionNumber_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("螢幕預視") << int(prtseter::prvbtn);
    QTest::newRow("報表轉檔") << int(prtseter::trsbtn);
}

// Preview and conversion give the invoice as issued: numbered, registered, marked printed.
void tst_invoiceprint::previewAndConversionNumber()
{
    QFETCH(int, button);
    test::StoreSite s;
    fill(s, 2);
    addPayment(s, "P1", 1, 1000, 50);
    QList<QVariantMap> rows;
    QVariantMap seen;
    // The job is only lent to the hook, so rows and variables are copied into the test's own
    // containers while the hook runs.
    const auto capture = [&](const ReportJob &job) {
        for (int r = 0; r < job.rows->rowCount(); ++r) {
            QVariantMap m;
            const QStringList f = job.rows->fieldNames();
            for (int c = 0; c < f.size(); ++c)
                m.insert(f.at(c), job.rows->value(r, c));
            rows << m;
        }
        seen = job.options.variables;
    };
    // Either button may come in through either hook, so both feed the same capture. If both fired,
    // the rows would double and the count of 8 below would fail.
    setPreviewHook([&](const ReportJob &job, const report::PageList &) { capture(job); });
    setVmpreviewHook([&](const ReportJob &job) { capture(job); });
    QPointer<reportwindow> w = openFor("paytax", 36, "P1");
    Closer closer{w};
    QTest::mouseClick(w->bar()->button(prtseter::Button(button)), Qt::LeftButton);
    // The hooks hold references to locals of this test, so they are cleared before the first check
    // that could return early.
    setPreviewHook({});
    setVmpreviewHook({});
    QVERIFY2(boxes(s).isEmpty(), qPrintable(boxes(s).join('|')));
    QCOMPARE(rows.size(), 8);   // form 2 with preclineno 0: 8 lines
    QCOMPARE(rows.at(1).value("goodname").toString(), invoiceFillerText());
    QCOMPARE(rows.at(2).value("goodname").toString(), QString());
    QCOMPARE(seen.value("cRecpno").toString(), QStringLiteral("AB00000001"));
    // The method 1 passed here is the chkrpno that fill() gives the company.
    QCOMPARE(seen.value("cChkrecpno").toString(), invoiceCheckCode("AB00000001", 1).code);
    QCOMPARE(seen.value("cCtmname").toString(), QStringLiteral("王小明"));
    // The total 1000 + 50 is spread over eight digits counted from the left; the fifth of 00001050
    // is the 1, written 壹.
    QCOMPARE(seen.value("cGtamo5").toString(), QStringLiteral("壹"));   // 00001050
    QCOMPARE(one(s, "SELECT nowcount3 FROM recpseq"), QStringLiteral("00000001"));
    QCOMPARE(one(s, "SELECT recpno || '/' || rpmark FROM orcashin"), QStringLiteral("AB00000001/1"));
    QCOMPARE(s.column("SELECT recpno || '/' || tradeno FROM id_recp"), QStringList{"AB00000001/P1"});
}

void tst_invoiceprint::usedNumberAsksAgain()
{
    // P0 and P2 are dated in January, outside the range's months, and serve only to occupy their
    // numbers.
    test::StoreSite s;
    fill(s, 1);
    // AB00000001 and AB00000002 are carried already (typed on the settlement form).
    addPayment(s, "P0", 1, 1000, 50, {{"recpno", "AB00000001"}, {"datadate", QDate(2026, 1, 1)}});
    addPayment(s, "P1", 1, 1000, 50);
    addPayment(s, "P2", 1, 1000, 50, {{"recpno", "AB00000002"}, {"datadate", QDate(2026, 1, 1)}});
    PdfOut pdf(s.site.filePath("out.pdf"));
    // Two answers are enough: 00000001 and 00000002 are taken and found in use, and 00000003 is
    // free and asks nothing.
    s.messenger().answer({BoxYes, BoxYes});
    QPointer<reportwindow> w = openFor("paytax", 36, "P1");
    Closer closer{w};
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // Each Yes spends one more number.
    QCOMPARE(boxes(s), (QStringList{"Y 發票號碼已使用,是否重抓? (AB00000001)",
                                                 "Y 發票號碼已使用,是否重抓? (AB00000002)"}));
    QCOMPARE(one(s, "SELECT recpno FROM orcashin WHERE cashino = 'P1'"), QStringLiteral("AB00000003"));
    QCOMPARE(one(s, "SELECT nowcount3 FROM recpseq"), QStringLiteral("00000003"));
    QCOMPARE(s.column("SELECT recpno FROM id_recp"), QStringList{"AB00000003"});
    // The track's last date moves to the date of the payment just numbered; later runs check
    // against it. left(10) cuts off any time part.
    QCOMPARE(one(s, "SELECT rpdate3 FROM recpseq").left(10), QStringLiteral("2026-03-05"));
}

void tst_invoiceprint::deposits()
{
    test::StoreSite s;
    fill(s, 1);
    QVERIFY(setSetting("deposit_invoice_item", QStringLiteral("訂金")));
    // The booking supplies the tax kind and the invoice amounts, 10000 + 500 = 10500, while the
    // deposit of 1000 appears only as the item. The kind 1 here is why the AB track is used.
    QVERIFY(s.add("orsalc", {{"salcno", "B1"}, {"ctmno", "C1"}, {"taxmark", 1}, {"amount", dec(10000)}, {"tax", dec(500)}}) > 0);
    QVERIFY(s.add("orprepay", {{"orpno", "D00000000000001"}, {"salcno", "B1"}, {"salesno", "S01"},
                               {"datadate", QDate(2026, 3, 5)}, {"totpay", dec(1000)}}) > 0);
    QVERIFY(s.add("orprepay", {{"orpno", "D2"}, {"salcno", "GONE"}, {"datadate", QDate(2026, 3, 5)},
                               {"totpay", dec(300)}}) > 0);
    QVERIFY(s.add("orprepay", {{"orpno", "D3"}, {"salcno", "B1"}, {"totpay", dec(200)}}) > 0);   // no date
    PdfOut pdf(s.site.filePath("out.pdf"));
    // Opened with the first 10 characters of the deposit number, the same shortened form that the
    // registry stores.
    QPointer<reportwindow> w = openFor("spaytax", 37, "D000000000");
    Closer closer{w};
    // Asked with another document number than the one opened, and still expected to hold.
    QVERIFY(w->isModalFor({6, 37, "D1"}));
    // In text order the range from D000000000 to D3 takes in D00000000000001, D2 and D3, so one
    // run meets all three deposits.
    w->range("docs")->end()->setText("D3");
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // The booking gone: passed over with a message naming the deposit, nothing taken for it; the
    // deposit without a date is told by the date check and passed over.
    QCOMPARE(boxes(s), (QStringList{"S 預收單:D2的訂房資料已不存在,不可列印",
                                     "S 預收單:D3             的預收日小於此發票最後日期"}));
    QCOMPARE(s.column("SELECT orpno || '=' || recpno || '/' || rpmark FROM orprepay ORDER BY orpno"),
             (QStringList{"D00000000000001=AB00000001/1", "D2=/0", "D3=/0"}));
    // Registered by the first 10 characters of the deposit number.
    QCOMPARE(s.column("SELECT tradeno FROM id_recp"), QStringList{"D000000000"});
    // The booking's amount, tax and total; the item row the deposit's own total; the customer's tax id.
    const QString printed = pdf.text();
    QVERIFY2(printed.contains("10500") && printed.contains(QStringLiteral("訂金")) && printed.contains("1000")
                 && printed.contains("11111111") && printed.contains(QStringLiteral("壹萬伍佰圓整")),
             qPrintable(printed));
}

void tst_invoiceprint::serialPrinter()
{
    const QString socat = QStandardPaths::findExecutable("socat");
    QVERIFY2(!socat.isEmpty(), "socat comes from scripts/deps.sh");
    test::StoreSite s;
    fill(s, 9);
    QVERIFY(setSetting("payment_invoice_item", QStringLiteral("住宿費")));
    // Without tax the total equals the amount, so 1000 is the figure expected in the stream below.
    // P9 occupies CD00000002 for the second half of the test.
    addPayment(s, "P1", 2, 1000, 0);
    addPayment(s, "P2", 2, 1000, 0);
    addPayment(s, "P9", 2, 1000, 0, {{"recpno", "CD00000002"}, {"datadate", QDate(2026, 1, 1)}});
    QTemporaryDir dir;
    const QString a = dir.filePath("printer"), b = dir.filePath("reader");
    QProcess pair;
    pair.start(socat, {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    QVERIFY(pair.waitForStarted(5000));
    // socat creates the links a little after it starts, so opening them straight away could fail.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 10000);
    // The links are resolved to the real terminal devices, both for the reader and for the port
    // setting.
    QSerialPort reader(QFileInfo(b).canonicalFilePath());
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(setSetting("invoice_printer_ports", "1=" + QFileInfo(a).canonicalFilePath()));

    // Form 9 started with the preview button: the duplicate number taken, the payment stream of
    // printer type 0 sent, not marked.
    QPointer<reportwindow> w = openFor("paytax", 36, "P1");
    Closer closer{w};
    QTest::mouseClick(w->bar()->button(prtseter::prvbtn), Qt::LeftButton);
    QCOMPARE(one(s, "SELECT recpno || '/' || rpmark FROM orcashin WHERE cashino = 'P1'"), QStringLiteral("CD00000001/0"));
    SerialInvoice expected;
    expected.printerType = 0;
    expected.sellerName = QStringLiteral("海景飯店");
    expected.sellerTaxNo = "87654321";
    expected.date = QDate(2026, 3, 5);
    expected.buyerTaxNo = "11111111";
    expected.staff = "S01";
    expected.documentNo = "P1";
    expected.itemText = QStringLiteral("住宿費");
    expected.unitPrice = Decimal(1000);
    expected.amountMark = "TX";
    expected.taxKind = 2;
    expected.amount = Decimal(1000);
    expected.priceDecimals = settingNumber("price_decimals", 0);
    expected.qtyDecimals = settingNumber("qty_decimals", 0);
    // The expected bytes come from the program's own stream builder. The test thus covers which
    // values the window fills in and that they arrive whole; the byte layout itself is not checked
    // here.
    const QByteArray bytes = serialInvoiceStream(expected);
    QByteArray got;
    // Data comes in pieces, so each poll first appends what has arrived and then tests the length.
    QTRY_VERIFY_WITH_TIMEOUT((got += reader.readAll(), got.size() >= bytes.size()), 5000);
    QCOMPARE(got, bytes);
    // Run again, on the printer: a numbered invoice is never sent again.
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // Gives stray bytes time to cross the pair; reading at once could miss them and pass wrongly.
    QTest::qWait(200);
    QCOMPARE(reader.readAll(), QByteArray());
    w->release();
    delete w.data();

    // P2: its first number is carried by P9; while the question is up the printer's pair stops.
    reader.close();
    // The pair must still be alive when the run starts and be gone when it sends. Stopping it at
    // the question about CD00000002 does that: Yes then takes CD00000003, whose sending fails.
    YesMessenger m([&] {
        pair.terminate();
        pair.waitForFinished(3000);
    });
    w = openFor("paytax", 36, "P2");
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // The question and then the failure, which names the number that was lost.
    QCOMPARE(m.texts.size(), 2);
    QVERIFY2(m.texts.at(1).contains("CD00000003") && m.texts.at(1).contains("(1)"), qPrintable(m.texts.join('|')));
    // The number is voided, the payment is left for the next run, the registry keeps the number.
    QCOMPARE(one(s, "SELECT recpno FROM orcashin WHERE cashino = 'P2'"), QString());
    QCOMPARE(one(s, "SELECT recpno FROM badrecp"), QStringLiteral("CD00000003"));
    // CD00000002 was skipped as in use and never registered by a run, so it is absent here.
    QCOMPARE(s.column("SELECT recpno FROM id_recp ORDER BY recpno"), (QStringList{"CD00000001", "CD00000003"}));
}

void tst_invoiceprint::settlementButtonOpensIt_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English: the window stays Chinese") << true;
}

// The settlement form's "印發票" opens the window modal over the payment shown.
void tst_invoiceprint::settlementButtonOpensIt()
{
    QFETCH(bool, english);
    test::StoreSite s;
    fill(s, 1);
    setSetting("english_ui", english ? "!" : "0");
    addPayment(s, "P7", 1, 1000, 50);
    QVERIFY(Crtvmlog());
    QPointer<stdforms> f = FormFactory::instance().create("orcashin");
    QVERIFY(f);
    f->open({}, "orcashin");
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QString title, from, to;
    // Set up before the click, because the click does not return until the modal window is closed.
    // The hook reads the window's values and then leaves through its exit button; had no window
    // come, the title would stay empty and fail below.
    test::onNextModal([&](QWidget *w) {
        if (auto *r = qobject_cast<reportwindow *>(w)) {
            title = r->windowTitle();
            from = r->range("docs")->beginValue();
            to = r->range("docs")->endValue();
            r->bar()->button(prtseter::exitbtn)->click();
        }
    });
    QPushButton *inv = f->findChild<QPushButton *>("cmdinv");
    QVERIFY(inv);
    inv->click();
    // The same Chinese title is expected in both rows, also with the English setting on.
    QCOMPARE(title, QStringLiteral("繳款發票列印處理"));
    QCOMPARE(from + "-" + to, QStringLiteral("P7-P7"));
    // The exit wrote its change-log row.
    bool logged = false;
    // The row is searched for by its three marks, since the log may hold other rows as well.
    for (const ChangeLogRow &r : readChangeLog())
        logged = logged || (r.tradeno == "NOTVALUE" && r.okmark == "END_EXIT" && r.sysname == title);
    QVERIFY(logged);
    f->release();
    delete f.data();
    // Objects waiting for a deferred delete are destroyed now, while the store they were opened on
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setSetting("english_ui", "0");
}

QTEST_MAIN(tst_invoiceprint)
#include "tst_invoiceprint.moc"
