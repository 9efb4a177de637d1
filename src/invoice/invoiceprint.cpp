/*
 * Prints the invoices of a range of payments or deposits, taking a number for documents that have
 * none. One window class serves both, and its DocumentKind picks the table, key and texts.
 * runReport checks the range, lists the document keys and then handles each document alone:
 * filters, amounts, date check, numbering, and at last either the serial printer or a layout
 * through xReport2. A number once taken is spent, so the tests of date, amounts, company and port
 * stand before numberDocument. Some refusals skip one document, others end the run; documents done
 * by then stay numbered.
 */
#include "invoice/invoiceprint.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/formatters.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/xreport2.h"
#include "framework/adjustwindows.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "invoice/serialinvoice.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/big5.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace vm::invoice {

using text::Decimal;

namespace {

// One row of a table as typed values, read through the registry's field list.
QVariantMap readRow(const QSqlDatabase &db, const QString &table, const QString &key, const QString &value)
{
    // An unknown table, a failed query and no matching row all give an empty map, and callers
    // treat the three alike. Of several rows with the same key the lowest _id is used.
    QVariantMap out;
    const db::TableDef *t = db::SchemaRegistry::instance().table(table);
    if (!t)
        return out;
    QSqlQuery q(db);
    q.prepare(L("SELECT * FROM \"%1\" WHERE \"%2\" = ? ORDER BY \"_id\" LIMIT 1").arg(table, key));
    q.addBindValue(value.trimmed());
    if (!q.exec() || !q.next())
        return out;
    const QSqlRecord rec = q.record();
    for (const db::FieldDef &f : t->fields) {
        const int i = rec.indexOf(f.name);
        if (i >= 0)
            out.insert(f.name, db::fromStorage(f, q.value(i)));
    }
    return out;
}

Decimal dec(const QVariant &v)
{
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromString(v.toString());
}

int intOf(const QVariant &v)
{
    // Decimals lose their fraction and text that is not a number gives 0, so a blank mark or form
    // counts as 0.
    if (v.userType() == qMetaTypeId<Decimal>())
        return int(v.value<Decimal>().integerPart());
    return v.toString().trimmed().toInt();
}

// Shares its name with the namespace text; text::big5Left still finds the namespace, because a
// name before :: is not looked up among functions.
QString text(const QVariantMap &row, const char *field)
{
    return row.value(L(field)).toString();
}

// The month of a date as the ranges hold it: Taiwan year then the two-digit month.
QString rangeMonth(const QDate &d)
{
    // 15 March 2024 gives 2024 - 1911 = 113 and 03, so "11303". The month keeps its zero, since
    // the result is compared as text.
    return QString::number(d.year() - 1911) + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
}

// Watches for F4 while a run goes on (the keyboard is read between documents).
class F4Watch : public QObject
{
public:
    // The filter sits on the application, so F4 is seen whichever widget has the focus; the
    // destructor takes it off again when the run ends, on early returns too.
    F4Watch() { qApp->installEventFilter(this); }
    ~F4Watch() override { qApp->removeEventFilter(this); }
    bool pressed()
    {
        // While runReport works through its loop, this call lets queued keys reach the filter.
        // Once seen, F4 stays set for the rest of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return m_pressed;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F4) {
            m_pressed = true;
            return true;
        }
        return false;
    }

private:
    bool m_pressed = false;
};

struct RunStop {};

// The kind is fixed at construction and decides table, key field and texts. The public members are
// Qt properties, so they can be set by name from outside; runReport reads the first three and
// exitWithLog the last.
class InvoicePrintWindow : public reportwindow
{
    Q_OBJECT
    Q_PROPERTY(int preclineno MEMBER preclineno)
    Q_PROPERTY(int pcomport MEMBER pcomport)
    Q_PROPERTY(int pmachtype MEMBER pmachtype)
    Q_PROPERTY(QString ptrans_id MEMBER ptrans_id)
public:
    explicit InvoicePrintWindow(DocumentKind kind) : reportwindow(declaration(kind)), m_kind(kind) {}

    int preclineno = 0;
    int pcomport = 1;
    int pmachtype = 0;
    QString ptrans_id = QStringLiteral("NOTVALUE");

    // Three arguments mean the window was opened for one document, whose number is the third;
    // onOpened puts it in both ends of the range.
    bool isModalFor(const QVariantList &args) const override { return args.size() == 3; }

    void runReport(int mode, int first, int last, const QString &exportScript) override;

protected:
    void onOpened(const QVariantList &args) override;

private:
    static ReportDecl declaration(DocumentKind kind);
    bool payment() const { return m_kind == DocumentKind::Payment; }
    QString docTable() const { return payment() ? L("orcashin") : L("orprepay"); }
    QString docKey() const { return payment() ? L("cashino") : L("orpno"); }
    QCheckBox *box(const QString &name, const QString &caption, bool checked);
    void rangeLeft();
    void exitWithLog();
    QStringList selectDocuments(const QSqlDatabase &db) const;

    DocumentKind m_kind;
    QCheckBox *m_skipPrinted = nullptr;
    QCheckBox *m_zeroRated = nullptr;
    QCheckBox *m_onlyDuplicate = nullptr;
    QCheckBox *m_onlyTriplicate = nullptr;
};

ReportDecl InvoicePrintWindow::declaration(DocumentKind kind)
{
    ReportDecl d;
    const bool pay = kind == DocumentKind::Payment;
    d.name = pay ? L("paytax") : L("spaytax");
    d.title = pay ? "繳款發票列印處理" : "預收發票列印處理";
    RangeDecl docs = pay ? RangeDecl::key(QStringLiteral("沖帳單號 從"), L("orcashin"), L("cashino"), L("seekcashin"), {}, 1, 2)
                         : RangeDecl::key(QStringLiteral("預收單號 從"), L("orprepay"), L("orpno"), L("seekorprepay"), {}, 1, 2);
    docs.name = L("docs");
    d.ranges = {docs};
    KeyDecl range{L("fgetkey1"), QStringLiteral("發票設定序號"), L("recpseq"), L("tradeno"), L("seekrecpseq")};
    range.before = 1;
    d.keys = {range};
    d.session = SessionKind::Private;
    // The declared selection stays empty because runReport is overridden and picks the documents
    // itself.
    d.select = [](db::DataSession &, const ReportInputs &) { return ReportTable(); };
    return d;
}

QCheckBox *InvoicePrintWindow::box(const QString &name, const QString &caption, bool checked)
{
    auto *b = new QCheckBox(caption, this);
    b->setObjectName(name);
    b->setChecked(checked);
    return b;
}

void InvoicePrintWindow::onOpened(const QVariantList &args)
{
    m_skipPrinted = box(L("chkskip"), QStringLiteral("排除已列"), true);
    m_zeroRated = box(L("chkzero"), QStringLiteral("印零稅率"), false);
    m_onlyDuplicate = box(L("chkonly2"), QStringLiteral("只印二聯"), false);
    m_onlyTriplicate = box(L("chkonly3"), QStringLiteral("只印三聯"), false);
    // The two boxes exclude each other, yet both may be off, which lets both kinds through.
    // Unchecking fires toggled(false), which does nothing here, so the handlers do not call each
    // other in a circle.
    connect(m_onlyDuplicate, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_onlyTriplicate->setChecked(false);
    });
    connect(m_onlyTriplicate, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_onlyDuplicate->setChecked(false);
    });
    auto *row = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("列印條件"), this);
    heading->setObjectName(L("Label1"));
    row->addWidget(heading);
    for (QCheckBox *b : {m_skipPrinted, m_zeroRated, m_onlyDuplicate, m_onlyTriplicate})
        row->addWidget(b);
    row->addStretch();
    auto *hint = new QLabel(QStringLiteral("F4中斷列印"), this);
    hint->setObjectName(L("Label2"));
    row->addWidget(hint);
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout()))
        lay->insertLayout(qMax(0, lay->count() - 2), row);

    if (fgetkey *k = key(L("fgetkey1"))) {
        // An id not on file is not refused here: the run refuses it.
        k->pexitcond = [] { return true; };
        // An id can be typed or chosen by lookup; both ways have to reach rangeLeft so that the
        // boxes suit the form.
        connect(k->Text1(), &QLineEdit::editingFinished, this, [this] { rangeLeft(); });
        k->pafterlookup = [this] { rangeLeft(); };
    }
    if (args.size() == 3) {
        const QString no = args.at(2).toString();
        if (rangechooser *r = range(L("docs"))) {
            r->begin()->setText(no.trimmed());
            r->end()->setText(no.trimmed());
        }
    }
    if (QPushButton *exit = bar()->button(prtseter::exitbtn)) {
        // The bar's own exit is disconnected, so a click writes the log entry first and closes
        // once, through exitWithLog.
        disconnect(exit, &QPushButton::clicked, bar(), &prtseter::exit);
        connect(exit, &QPushButton::clicked, this, [this] { exitWithLog(); });
    }
}

// Leaving the range id: form 10 prints triplicates only, form 9 duplicates only.
void InvoicePrintWindow::rangeLeft()
{
    if (!session())
        return;
    const QSqlDatabase db = session()->database();
    const QVariantMap range = readRow(db, L("recpseq"), L("tradeno"), key(L("fgetkey1"))->value());
    if (range.isEmpty())
        return;
    const QVariantMap company = readRow(db, L("company"), L("titleno"), text(range, "titleno"));
    // The form belongs to the seller company the range points to by titleno. Other forms, or an id
    // not on file, leave the boxes as they were set.
    const int form = intOf(company.value(L("recpform")));
    if (form == 10) {
        m_onlyTriplicate->setChecked(true);
        m_onlyDuplicate->setChecked(false);
    } else if (form == 9) {
        m_onlyDuplicate->setChecked(true);
        m_onlyTriplicate->setChecked(false);
    }
}

void InvoicePrintWindow::exitWithLog()
{
    insertlog(windowTitle(), ptrans_id, L("exitbtn"), L("END_EXIT"), QString(), QString());
    bar()->exit();
}

// Returns keys only. runReport reads each row anew when its turn comes, so a document numbered,
// marked or deleted meanwhile is seen in its current state. A failed query gives an empty list.
QStringList InvoicePrintWindow::selectDocuments(const QSqlDatabase &db) const
{
    QString from, to;
    if (rangechooser *r = range(L("docs"))) {
        from = text::big5Left(r->beginValue().trimmed(), 10);
        to = text::big5Left(r->endValue().trimmed(), 10);
    }
    QStringList out;
    QSqlQuery q(db);
    // Deposit numbers are compared with the 10-character ends by their first 10 characters.
    q.prepare(L("SELECT \"%1\" FROM \"%2\" WHERE substr(\"%1\", 1, 10) >= ? AND substr(\"%1\", 1, 10) <= ? "
                "ORDER BY \"%1\", \"_id\"")
                  .arg(docKey(), docTable()));
    q.addBindValue(from);
    q.addBindValue(to);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// Works through the documents in key order. In the document loop, continue passes over one
// document, while break on F4 and return end the run; the range and company rows are read once and
// serve the whole run.
void InvoicePrintWindow::runReport(int mode, int first, int last, const QString &exportScript)
{
    if (!session())
        return;
    const QSqlDatabase db = session()->database();
    const bool printing = mode == 1;   // otherwise preview, conversion or export
    const QString rangeId = text::big5Left(key(L("fgetkey1"))->value(), 10).trimmed();

    // Before the first document only the range is checked; the seller company, the form's layout
    // and the printer's port are checked for each document where it needs them.
    const QString refused = checkRange(db, rangeId);
    if (!refused.isEmpty()) {
        msgbox(refused);
        return;
    }
    const QVariantMap range = readRow(db, L("recpseq"), L("tradeno"), rangeId);
    const QVariantMap company = readRow(db, L("company"), L("titleno"), text(range, "titleno"));
    const int method = intOf(company.value(L("chkrpno")));
    const int form = intOf(company.value(L("recpform")));
    const bool serial = form == 9;
    const QString layoutName = invoiceLayoutOf(form);
    bool portTested = false;
    // The document number in the date check's message: its field as stored, trailing blanks kept.
    const db::TableDef *docDef = db::SchemaRegistry::instance().table(docTable());
    const db::FieldDef *keyDef = docDef ? docDef->field(docKey()) : nullptr;
    const int keyWidth = keyDef ? keyDef->width : 0;
    const int lines = invoiceFormLines(form, preclineno);
    // With rfixmark 1 the duplicates draw on the triplicate track as well, so the date check and
    // the track choice below both depend on it.
    const bool rfix = intOf(range.value(L("rfixmark"))) == 1;
    // The range names a begin and an end month, and a document must fall in one of the two; months
    // between them are not matched. With 11303 and 11304, a date in May 2024 (11305) is passed
    // over.
    const QString begin = text(range, "brecpmoth").trimmed(), end = text(range, "erecpmoth").trimmed();
    const QString item = (payment() ? settings::paymentInvoiceItem : settings::depositInvoiceItem).text().trimmed();
    const bool taiwanYear = settings::dateFormat.is("0");
    const int priceDecimals = settings::priceDecimals.value();
    const int qtyDecimals = settings::qtyDecimals.value();

    F4Watch f4;
    const QStringList documents = selectDocuments(db);
    for (const QString &no : documents) {
        if (f4.pressed())
            break;
        QVariantMap doc = readRow(db, docTable(), docKey(), no);
        if (doc.isEmpty())
            continue;   // gone meanwhile
        const QString label = text(doc, payment() ? "cashino" : "orpno");
        if (m_skipPrinted->isChecked() && intOf(doc.value(L("rpmark"))) == 1)
            continue;
        // A document without a date has no month; one still without a number is told by the date
        // check below rather than passed over unseen.
        const QDate date = doc.value(L("datadate")).toDate();
        const bool undated = !date.isValid();
        if (!undated && rangeMonth(date) != begin && rangeMonth(date) != end)
            continue;
        // Tax kind, amounts and customer: the payment's own, or the deposit's booking's.
        QVariantMap source = doc;
        // A deposit's tax kind and amounts come from its booking. The salcno is tested for blank
        // as well, because a blank one could find a booking whose number is blank.
        if (!payment()) {
            source = readRow(db, L("orsalc"), L("salcno"), text(doc, "salcno"));
            if (source.isEmpty() || text(doc, "salcno").trimmed().isEmpty()) {
                msgbox(QStringLiteral("S 預收單:%1的訂房資料已不存在,不可列印").arg(label));
                continue;
            }
        }
        // 1 is triplicate, 2 duplicate and 3 zero-rated; the check boxes and the track choice go
        // by these values.
        const int taxKind = intOf(source.value(L("taxmark")));
        if (m_onlyDuplicate->isChecked() && taxKind != 2)
            continue;
        if (m_onlyTriplicate->isChecked() && taxKind != 1)
            continue;
        const Decimal amount = dec(source.value(L("amount"))), tax = dec(source.value(L("tax")));
        Decimal total = amount;
        total += tax;
        // The eight numerals fill cGtamo1 to cGtamo8. A total that gives no numerals is refused
        // here, before a number is spent on it.
        const std::optional<QStringList> numerals = totalNumerals(total);
        if (!numerals) {
            msgbox(totalRefusal(m_kind, label));
            continue;
        }
        const QVariantMap customer = readRow(db, L("ctm"), L("ctmno"), text(source, "ctmno"));
        const QVariantMap staff = readRow(db, L("sales"), L("salesno"), text(doc, "salesno"));
        // A name or tax id on the document wins over the customer file; with neither, the tax id
        // becomes eight blanks instead of empty text.
        const QString buyerName = text(doc, "rctmname").trimmed().isEmpty() ? text(customer, "ctmname")
                                                                           : text(doc, "rctmname");
        QString buyerId = text(doc, "idno");
        if (buyerId.trimmed().isEmpty())
            buyerId = text(customer, "idno");
        if (buyerId.trimmed().isEmpty())
            buyerId = QString(8, QLatin1Char(' '));

        SerialInvoice inv;
        if (serial) {
            inv.stream = payment() ? SerialInvoice::Stream::Payment : SerialInvoice::Stream::Deposit;
            inv.printerType = pmachtype;
            if (payment()) {
                inv.sellerName = text(company, "titlename");
                inv.sellerTaxNo = text(company, "idno");
                inv.sellerAddress = text(company, "addresss");
                inv.sellerPhone = text(company, "tel1");
            }
            inv.date = date;
            inv.buyerTaxNo = buyerId;
            inv.staff = text(doc, "salesno");
            inv.documentNo = label;
            inv.itemText = item;
            inv.unitPrice = dec(doc.value(L("totpay")));
            inv.amountMark = payment() ? L("TX") : L("T");
            inv.taxKind = taxKind;
            inv.amount = amount;
            inv.tax = tax;
            inv.priceDecimals = priceDecimals;
            inv.qtyDecimals = qtyDecimals;
            // An invoice the serial stream refuses is found now, while skipping the document still
            // costs no number.
            const QString big5 = serialInvoiceRefusal(inv);
            if (!big5.isEmpty()) {
                msgbox(big5);
                continue;
            }
        }

        QString number = text(doc, "recpno").trimmed();
        // An undated document goes on only if it has no number and is of kind 1 or 2, so that the
        // date check can name it; the others are skipped silently.
        if (undated && (!number.isEmpty() || (taxKind != 1 && taxKind != 2)))
            continue;   // no month to match
        // The date check against the track's last date; a blank date is before every date.
        if (number.isEmpty() && (taxKind == 1 || taxKind == 2)) {
            // rpdate3 belongs to the triplicate track, which also serves duplicates under rfix.
            // The same day is allowed: with a last date of 10 March, 10 March passes and 9 March
            // is refused. Without a last date any valid date passes.
            const QDate last = range.value(rfix || taxKind == 1 ? L("rpdate3") : L("rpdate2")).toDate();
            if (undated || (last.isValid() && date < last)) {
                const QString who = payment() ? QStringLiteral("S 繳款單:%1%2") : QStringLiteral("S 預收單:%1%2");
                const QString tail = payment() ? (rfix ? QStringLiteral("的繳款日小於發票日不可列印")
                                                       : QStringLiteral("的繳款日小於此發票最後日期"))
                                               : (rfix ? QStringLiteral("的預收日小於發票日不可列印")
                                                       : QStringLiteral("的預收日小於此發票最後日期"));
                msgbox(who.arg(keyWidth > 0 ? text::big5PadRight(label, keyWidth) : label, tail));
                continue;
            }
        }
        // The seller company, before any number is taken for the document.
        if (company.isEmpty() || method == 0 || form == 0) {
            // All documents of the run share this company, so its missing settings end the run
            // instead of skipping one document.
            msgbox(QStringLiteral("S 公司營業資料中的檢查碼或發票格式未設定正確,請檢查"));
            return;
        }
        // Stays false for a document that already had a number or received one from elsewhere
        // meanwhile; the serial path sends only what was taken here.
        bool taken = false;
        if (number.isEmpty()) {
            // Zero-rated documents use the triplicate track, and only when their box is checked.
            // Under rfix every other kind goes to triplicate; without it kind 1 takes triplicate,
            // kind 2 duplicate, and any other kind gets no track and is skipped.
            std::optional<Track> track;
            if (taxKind == 3)
                track = m_zeroRated->isChecked() ? std::optional<Track>(Track::Triplicate) : std::nullopt;
            else if (rfix || taxKind == 1)
                track = Track::Triplicate;
            else if (taxKind == 2)
                track = Track::Duplicate;
            if (!track)
                continue;   // no number, not printed
            // The serial printer's port, once a run, before a number is taken for it: a printer
            // that cannot be reached spends no number.
            if (serial && !portTested) {
                QString error;
                if (!testSerialPort(pcomport, &error)) {
                    msgbox(QStringLiteral("W發票印表機無法開啟: %1").arg(error));
                    return;
                }
                portTested = true;
            }
            // Every output numbers the document: preview and conversion show the invoice as issued.
            {
                bool stop = false;
                // Numbering is tried again only after Used and a yes from the user; every other
                // status leaves the loop. stop ends the run, while Gone clears the number so that
                // just this document is skipped.
                for (;;) {
                    const NumberingResult r = numberDocument(db, m_kind, no, *track, rangeId, date, app()._xnowuser);
                    if (r.status == NumberingResult::Status::Numbered) {
                        number = r.number;
                        taken = true;
                        break;
                    }
                    if (r.status == NumberingResult::Status::AlreadyNumbered) {
                        number = r.number.trimmed();
                        break;
                    }
                    if (r.status == NumberingResult::Status::Used) {
                        if (msgbox(QStringLiteral("Y 發票號碼已使用,是否重抓? (%1)").arg(r.number)) == BoxYes)
                            continue;
                        stop = true;
                        break;
                    }
                    if (r.status == NumberingResult::Status::Gone) {
                        number.clear();
                        break;
                    }
                    msgbox(r.status == NumberingResult::Status::NoData ? r.error
                                                                       : QStringLiteral("W") + r.error);
                    stop = true;
                    break;
                }
                if (stop)
                    return;
                if (number.isEmpty())
                    continue;
                // doc was read before the number existed, and its row goes to the layout as
                // detail, so the copy has to be brought up to date.
                doc.insert(L("recpno"), number);
            }
        }

        if (serial) {
            if (!taken)
                continue;   // a numbered invoice is never sent again
            inv.documentNo = label;
            const QByteArray bytes = serialInvoiceStream(inv);
            QString error;
            // The number is already taken when the sending fails, so it is voided and the run
            // stops; the next documents would meet the same printer and could lose their numbers
            // too.
            if (!sendSerial(pcomport, bytes, &error)) {
                QString voidError;
                voidAfterFailedSend(db, m_kind, no, number, error, &voidError);
                msgbox(QStringLiteral("W發票印表機(%1)傳送失敗,發票號碼 %2 已作廢,請重新列印: %3")
                           .arg(QString::number(pcomport), number, error));
                return;
            }
            if (f4.pressed())
                break;
            continue;
        }

        const CheckCode check = number.isEmpty() ? CheckCode{} : invoiceCheckCode(number, method);
        // A form without a layout ends the run; the document keeps the number it has just taken.
        if (layoutName.isEmpty() || report::findLayoutFile(layoutName, reportFolders()).isEmpty()) {
            msgbox(QStringLiteral("W(發票格式)資料不完全，無法列印發票"));
            return;
        }
        // The detail table: the document's row with the item, then the filler rows.
        QVariantMap detail = doc;
        // The document becomes one detail line of quantity 1 at the price totpay, with the item
        // text cut to 40 for goodname and 20 for goodno.
        detail.insert(L("saleprice"), QVariant::fromValue(dec(doc.value(L("totpay")))));
        detail.insert(L("goodname"), text::big5Left(item, 40));
        detail.insert(L("goodno"), text::big5Left(item, 20));
        detail.insert(L("tradeqty"), QVariant::fromValue(Decimal(1)));
        detail.insert(L("rem"), QString());
        QList<QVariantMap> rows{detail};
        // lines counts the detail row too: 8 gives seven fillers, 1 or 0 gives none. The fillers
        // keep every key of the detail row, since the field list below is taken from the first
        // row; their texts start out empty and other values null.
        for (int i = 1; i < lines; ++i) {
            QVariantMap filler;
            for (auto it = detail.cbegin(); it != detail.cend(); ++it)
                filler.insert(it.key(), it.value().userType() == QMetaType::QString ? QVariant(QString()) : QVariant());
            filler.insert(L("goodname"), i == 1 ? invoiceFillerText() : QString());
            filler.insert(L("goodno"), QString());
            filler.insert(L("tradeqty"), QVariant::fromValue(Decimal(0)));
            filler.insert(L("saleprice"), QVariant::fromValue(Decimal(0)));
            rows << filler;
        }
        // The total is shown in three ways: as a number, through capprice and as the eight
        // numerals. The year is 113 for 2024 when the date format setting is 0, otherwise 2024.
        QVariantMap values{
            {L("cRecpno"), number},
            {L("cChkrecpno"), check.code},
            {L("cCapprice"), capprice(total)},
            {L("lcYear"), QString::number(taiwanYear ? date.year() - 1911 : date.year())},
            {L("lcMon"), QString::number(date.month())},
            {L("lcDay"), QString::number(date.day())},
            {L("dDatadate"), date},
            {L("cCashino"), label},
            {L("cCtmname"), buyerName},
            {L("cIdno"), buyerId},
            {L("cAddresss"), text(customer, "addressc")},
            {L("cTel"), customer.isEmpty() ? QString(20, QLatin1Char(' ')) : text(customer, "tel1")},
            {L("cFax"), customer.isEmpty() ? QString(20, QLatin1Char(' ')) : text(customer, "fax1")},
            {L("cSalesname"), staff.isEmpty() ? QString(10, QLatin1Char(' ')) : text(staff, "salesname")},
            {L("cRemark"), text(doc, "remark")},
            {L("nAmount"), QVariant::fromValue(amount)},
            {L("nTax"), QVariant::fromValue(tax)},
            {L("nTamount"), QVariant::fromValue(total)},
        };
        for (int i = 0; i < 8; ++i)
            values.insert(L("cGtamo%1").arg(i + 1), numerals->at(i));
        if (payment()) {
            values.insert(L("cNowtitlename"), text(company, "titlename"));
            values.insert(L("cNowidno"), text(company, "idno"));
            values.insert(L("cNowaddresss"), text(company, "addresss"));
            values.insert(L("cNowtel1"), text(company, "tel1"));
        }
        QStringList fields = rows.first().keys();
        const report::ListRowSource rowSource(rows, fields);
        const ReportRunVariables shown(values);
        int nTotpage = -1;
        const XReportResult out = xReport2(mode, layoutName, first, last, exportScript, rowSource, &nTotpage, this);
        // Every output that ran marks the document printed; on the printer only once pages reached
        // it, so a failed or cancelled print leaves it for the next run.
        if (out.ok && (!printing || out.pagesPrinted > 0)) {
            // The write transaction opens only after the output is done, so it is not held open
            // while printing. If marking fails the user is told, and the document still counts as
            // unprinted in the next run.
            db::WriteTransaction tx(db);
            QSqlQuery m(db);
            m.prepare(L("UPDATE \"%1\" SET \"rpmark\" = 1 WHERE \"%2\" = ?").arg(docTable(), docKey()));
            m.addBindValue(no);
            if (!tx.isActive() || !m.exec() || !tx.commit())
                msgbox(QStringLiteral("W") + (tx.isActive() ? tx.error().text() : m.lastError().text()));
        }
        // A cancelled or failed output ends the whole run, so the remaining documents take no
        // numbers.
        if (!out.ok)
            return;
        if (f4.pressed())
            break;
    }
}

} // namespace

// The rows on one invoice, the detail row included. Forms 2 and 10 can be set through preclineno;
// an unknown form gives 0, which leaves just the detail row.
int invoiceFormLines(int recpform, int preclineno)
{
    switch (recpform) {
    case 1:
    case 3: return 8;
    case 2:
    case 10: return preclineno > 0 ? preclineno : 8;
    case 4:
    case 5: return 6;
    case 7: return 5;
    case 9: return 1;
    default: return 0;
    }
}

QString invoiceFillerText()
{
    return QStringLiteral("     ----- 以下空白 -----");
}

void registerInvoicePrinting()
{
    // The item texts of the invoices (the settings window shows them; the same definitions).
    settings::registerEntries(settings::invoiceItemSettings);
    registerSerialSettings();
    // Both names open the same class; only the kind differs.
    FormFactory::instance().registerForm(L("paytax"), [] {
        return static_cast<stdforms *>(new InvoicePrintWindow(DocumentKind::Payment));
    });
    FormFactory::instance().registerForm(L("spaytax"), [] {
        return static_cast<stdforms *>(new InvoicePrintWindow(DocumentKind::Deposit));
    });
}

} // namespace vm::invoice

#include "invoiceprint.moc"
