/*
 * Builds the list of invoices issued for payments and deposits and shows it in a report window.
 * selectInvoiceList reads orcashin first and orprepay second into one table shaped like orcashin,
 * then copies the rows that stay into a second table and fills blank customer names and tax ids
 * from ctm. The reads of both tables share conditions, which writes the WHERE text and its bound
 * values together, and run, which prepares, binds and executes. A failed read leaves a table with
 * a failure text and no rows. The window prefills its number range from invoiceNumberSpan and
 * selects anew for each report.
 */
#include "invoice/invoicelist.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/reportwindow.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace vm::invoice {

using text::Decimal;

namespace {

const db::TableDef *def(const char *name)
{
    return db::SchemaRegistry::instance().table(L(name));
}

QString iso(const QDate &d)
{
    // An invalid date becomes empty text, which sorts before every ISO date: as a start it shuts
    // out no date, as an end it lets through only blank ones.
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("");
}

// The conditions of the period, the customer range (on `ctmField`) and the number range.
QString conditions(const QString &alias, const QString &ctmField, const ReportInputs &in, QVariantList *values)
{
    // Each ? added here must get its value in the same step, because run binds by position. With
    // both starts filled the order is date from, date to, customer from, customer to, number from,
    // number to; a blank start drops its condition and its value together.
    QStringList w{alias + L(".\"datadate\" >= ?"), alias + L(".\"datadate\" <= ?")};
    *values << iso(in.dateFrom(L("dates"))) << iso(in.dateTo(L("dates")));
    if (!in.from(L("customers")).isEmpty()) {
        w << ctmField + L(" >= ?");
        *values << in.from(L("customers")).left(10);
    }
    w << ctmField + L(" <= ?");
    *values << in.to(L("customers")).left(10);
    if (!in.from(L("numbers")).isEmpty()) {
        w << alias + L(".\"recpno\" >= ?");
        *values << in.from(L("numbers")).left(10);
    }
    w << alias + L(".\"recpno\" <= ?");
    *values << in.to(L("numbers")).left(10);
    return w.join(L(" AND "));
}

QStringList quotedFields(const db::TableDef &t, const QString &alias)
{
    QStringList out;
    for (const db::FieldDef &f : t.fields)
        out << alias + L(".") + db::quoteName(f.name);
    return out;
}

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qWarning("precp: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // values arrives by reference. The callers fill it while building the SQL text in the same
    // call, so the list must be read here, after all arguments are evaluated; a by-value parameter
    // could be copied before it is filled.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("precp: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

QPair<QString, QString> invoiceNumberSpan(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // min and max compare the numbers as text, so the track letters weigh more than the digits.
    // Without rows the aggregate still returns one row of NULLs, which read as empty strings; a
    // failed query gives an empty pair too.
    if (!run(q, L("SELECT min(r), max(r) FROM (SELECT \"recpno\" AS r FROM \"orcashin\" WHERE \"recpno\" <> '' "
                  "UNION ALL SELECT \"recpno\" FROM \"orprepay\" WHERE \"recpno\" <> '')"),
             {}) || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

ReportTable selectInvoiceList(const QSqlDatabase &db, const ReportInputs &in)
{
    const db::TableDef *pay = def("orcashin");
    const db::TableDef *dep = def("orprepay");
    // The result takes its columns from orcashin, so deposits have to be mapped onto payment
    // fields below; ctmname is added at the end for the customer's name.
    QList<db::FieldDef> cols = pay ? pay->fields : QList<db::FieldDef>();
    cols << ReportTable::columnsOf({L("ctmname C(100)")});
    ReportTable t(cols);
    if (!pay || !dep)
        return t;
    const bool noVoid = in.value(L("novoid")).toBool();

    QVariantList values;
    QSqlQuery q(db);
    if (!run(q,
             L("SELECT %1 FROM \"orcashin\" p WHERE %2 ORDER BY p.\"recpno\", p.\"_id\"")
                 .arg(quotedFields(*pay, L("p")).join(L(", ")), conditions(L("p"), L("p.\"ctmno\""), in, &values)),
             values)) {
        t.setFailure(readFailureText(L("orcashin"), db::QueryResult::failed(q.lastError().text())));
        return t;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < pay->fields.size(); ++i)
            row << db::fromStorage(pay->fields.at(i), q.value(i));
        t.append(row);
    }

    // Deposits count with the customer of their booking; a deposit without one is left out.
    values.clear();
    QSqlQuery d(db);
    // The customer of a deposit comes from the first booking by _id with the same salcno. This
    // subquery serves both as a selected column and as the field the customer range is tested on,
    // so what is shown and what is filtered agree.
    const QString booking = L("(SELECT s.\"ctmno\" FROM \"orsalc\" s WHERE s.\"salcno\" = o.\"salcno\" ORDER BY s.\"_id\" LIMIT 1)");
    const QString bookingTax = L("(SELECT s.\"tax\" FROM \"orsalc\" s WHERE s.\"salcno\" = o.\"salcno\" ORDER BY s.\"_id\" LIMIT 1)");
    if (!run(d,
             L("SELECT %1, %2, %3 FROM \"orprepay\" o WHERE EXISTS (SELECT 1 FROM \"orsalc\" s WHERE s.\"salcno\" = o.\"salcno\") "
               "AND %4 ORDER BY o.\"recpno\", o.\"_id\"")
                 .arg(quotedFields(*dep, L("o")).join(L(", ")), booking, bookingTax,
                      conditions(L("o"), booking, in, &values)),
             values)) {
        t.clear();
        t.setFailure(readFailureText(L("orprepay"), db::QueryResult::failed(d.lastError().text())));
        return t;
    }
    const db::TableDef *salc = def("orsalc");
    const db::FieldDef *taxField = salc ? salc->field(L("tax")) : nullptr;
    const QStringList shared{L("salcno"), L("datadate"), L("salesno"), L("cashpay"), L("tranpay"), L("spay"),
                             L("othpay"), L("ttpay"), L("crdpay"), L("checkpay"), L("totpay"), L("remark"),
                             L("recpno"), L("outmark"), L("rpmark"), L("rctmname"), L("idno")};
    while (d.next()) {
        QVariantHash v;
        for (int i = 0; i < dep->fields.size(); ++i)
            v.insert(dep->fields.at(i).name, db::fromStorage(dep->fields.at(i), d.value(i)));
        const int r = t.appendEmpty();
        for (const QString &f : shared)
            t.set(r, f, v.value(f));
        // The deposit number, cut to 10, takes the place of the payment number, and the deposit's
        // totpay is also shown as totamo.
        t.set(r, L("cashino"), text::big5Left(v.value(L("orpno")).toString(), 10));
        t.set(r, L("totamo"), v.value(L("totpay")));
        // The two subqueries follow the deposit's own fields: with 30 fields they are columns 30
        // and 31, counted from 0.
        t.set(r, L("ctmno"), d.value(dep->fields.size()).toString());
        const Decimal tax = taxField ? db::fromStorage(*taxField, d.value(dep->fields.size() + 1)).value<Decimal>()
                                     : Decimal();
        t.set(r, L("tax"), QVariant::fromValue(tax.round(2)));
    }

    // Voided and unnumbered rows out; names and tax ids from the customer file.
    ReportTable out(cols);
    for (int r = 0; r < t.rowCount(); ++r) {
        if (noVoid && t.value(r, L("outmark")).toInt() == 1)
            continue;
        if (t.value(r, L("recpno")).toString().trimmed().isEmpty())
            continue;
        out.append(t.rows().at(r));
        const int o = out.rowCount() - 1;
        // The customer is looked up once per kept row. A failed lookup replaces the whole list
        // with the failure, as a failed main read does.
        const db::QueryResult c = db::runQuery(
            db, L("SELECT \"ctmname\", \"idno\" FROM \"ctm\" WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1"),
            {t.value(r, L("ctmno")).toString().trimmed()});
        if (!c.ok) {
            out.clear();
            out.setFailure(readFailureText(L("ctm"), c));
            return out;
        }
        const QString name = c.value(L("ctmname")).toString(), idno = c.value(L("idno")).toString();
        // Only blanks are filled: a name or tax id already on the row, such as a deposit's own
        // idno, wins over the customer file.
        if (out.value(o, L("ctmname")).toString().trimmed().isEmpty())
            out.set(o, L("ctmname"), name);
        if (out.value(o, L("idno")).toString().trimmed().isEmpty())
            out.set(o, L("idno"), idno);
    }
    return out;
}

// ---- the window ---------------------------------------------------------------------------------

namespace {

// Right-click on a customer box: the customer search window; the number it gives goes into the
// box, none leaves the box as it was.
class CustomerEndSearch : public QObject
{
public:
    // The box is also the parent, so the filter is deleted with the box it points to.
    explicit CustomerEndSearch(QLineEdit *box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::ContextMenu)
            return false;
        if (FormFactory::instance().has(L("ctmsfmt"))) {
            const QString answer = showForm(L("ctmsfmt"), {QString(10, QLatin1Char(' '))});
            if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW"))
                m_box->setText(answer.trimmed());
        }
        // The event counts as handled even when no search window is registered, so the box's own
        // context menu stays away.
        return true;
    }

private:
    QLineEdit *m_box;
};

ReportDecl invoiceListDecl()
{
    ReportDecl d;
    d.name = L("precp");
    d.title = "發票期間明細表";
    d.layouts = {L("rprecp")};
    d.session = SessionKind::Private;
    RangeDecl dates = RangeDecl::dates(QStringLiteral("查詢期間 從"), L("dates"));
    dates.emptyStart = true;
    RangeDecl customers = RangeDecl::key(QStringLiteral("會員代號 從"), L("ctm"), L("ctmno"), L("seekctm"), {}, 1, 2);
    customers.name = L("customers");
    RangeDecl numbers = RangeDecl::plain(QStringLiteral("發票號碼 從"), QString(), QString());
    numbers.name = L("numbers");
    d.ranges = {dates, customers, numbers};
    d.noRows = "S無資料";
    d.emptyResult = EmptyResult::Refuse;
    d.variables = [](const reportwindow &) {
        const QString own = setting(L("invoice_list_own_decimals")).trimmed();
        // Amount decimals follow the ledger unless invoice_list_own_decimals holds something other
        // than blank or 0. The chosen value is then limited to 0 to 4: "6" gives 4, blank or
        // non-numeric text gives 0.
        const QString amount = own.isEmpty() || own == L("0") ? setting(L("ledger_amount_decimals"))
                                                               : setting(L("invoice_list_amount_decimals"));
        return QVariantMap{{L("cPridec"), QString::number(settingNumber(L("ledger_price_decimals"), 0))},
                           {L("cAmodec"), QString::number(qBound(0, amount.trimmed().toInt(), 4))}};
    };
    return d;
}

class InvoiceListWindow : public reportwindow
{
public:
    InvoiceListWindow() : reportwindow(declaration()) {}
    QCheckBox *noVoid() const { return m_noVoid; }

protected:
    // Static because it runs as an argument of the base constructor, before this object is built.
    static ReportDecl declaration()
    {
        ReportDecl d = invoiceListDecl();
        d.select = [](db::DataSession &s, const ReportInputs &in) { return selectInvoiceList(s.database(), in); };
        return d;
    }
    void onOpened(const QVariantList &) override
    {
        m_noVoid = new QCheckBox(QStringLiteral("排除發票作廢"), this);
        m_noVoid->setObjectName(L("novoid"));
        // Placed before the last two layout items: with 5 items the index is 3. The lower limit of
        // 0 covers a shorter layout.
        if (auto *lay = qobject_cast<QVBoxLayout *>(layout()))
            lay->insertWidget(qMax(0, lay->count() - 2), m_noVoid);
        // Right-click on the customer end: the customer search window, its answer into the end
        // (instead of the range's copy of the start).
        if (rangechooser *c = range(L("customers")))
            c->end()->installEventFilter(new CustomerEndSearch(c->end()));
        if (session()) {
            const QPair<QString, QString> span = invoiceNumberSpan(session()->database());
            if (rangechooser *r = range(L("numbers"))) {
                r->begin()->setText(span.first);
                r->end()->setText(span.second);
            }
        }
    }

public:
    // The run: the criteria with the check box, "S無資料" when nothing is left, the layout.
    void runReport(int mode, int first, int last, const QString &exportScript) override
    {
        if (!session())
            return;
        ReportInputs in = inputs();
        in.set(L("novoid"), m_noVoid && m_noVoid->isChecked());
        const ReportTable t = selectInvoiceList(session()->database(), in);
        // A failed selection has no rows either, so the failure must be tested before the no-data
        // message.
        if (t.failed()) {
            msgbox(t.failure());
            return;
        }
        if (t.isEmpty()) {
            msgbox(QStringLiteral("S無資料"));
            return;
        }
        setReportDecimals();
        // The layout gets the decimals from the declaration plus both ends of each range as
        // name_from and name_to, such as dates_from and customers_to.
        QVariantMap shown = decl().variables(*this);
        for (const char *r : {"dates", "customers", "numbers"})
            if (rangechooser *c = range(L(r))) {
                shown.insert(L(r) + L("_from"), c->beginValue());
                shown.insert(L(r) + L("_to"), c->endValue());
            }
        const report::ListRowSource source(t.toMaps(), t.fieldNames());
        const ReportRunVariables variables(shown);
        int nTotpage = -1;
        xReport2(mode, layoutName(), first, last, exportScript, source, &nTotpage, this);
    }

private:
    QCheckBox *m_noVoid = nullptr;
};

} // namespace

void registerInvoiceList()
{
    FormFactory::instance().registerForm(L("precp"), [] {
        auto *w = new InvoiceListWindow;
        return static_cast<stdforms *>(w);
    });
}

} // namespace vm::invoice
