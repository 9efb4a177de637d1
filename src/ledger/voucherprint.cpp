/*
 * Builds the rows and named values for two ledger printouts, the voucher and the receipt, and
 * registers their windows. The voucher print works on the views of the form that opened it: one
 * function copies the lines into a table padded to whole pages, another adds up the totals from
 * the same view. The receipt reads its lines from the database by voucher number and optional
 * customer, and its window prints a separate report for every line found. Read failures travel
 * inside the returned table, so callers have to check it before using the rows. The registration
 * at the end must run before the form factory can create the receipt window.
 */
#include "ledger/voucherprint.h"

#include "common/formatters.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/xreport2.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "ledger/cashform.h"
#include "ledger/ledgerreports.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::ledger {

using text::Decimal;

namespace {

int amountDecimals()
{
    return settings::ledgerAmountDecimals.value();
}

const db::TableDef *lineTable()
{
    return db::SchemaRegistry::instance().table(L("cashi"));
}

// Gives an empty list when the schema has no cashi table, so callers get a table without line
// columns and no null pointer.
QList<db::FieldDef> lineColumns()
{
    QList<db::FieldDef> cols;
    if (const db::TableDef *t = lineTable())
        cols = t->fields;
    return cols;
}

// Pads with a zero on the left: 3 becomes 03, 12 stays 12.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString fillerText()
{
    return QStringLiteral("***   以   下   空   白   ***");
}

// Copies the lines, looks up each item's name, then fills the last page. At ten rows to a page, 7
// lines get the filler and 2 empty rows, all on page 1; 11 lines get the filler and 8 empty rows,
// making 20 rows on two pages. No lines give an empty table without filler, because 0 is already a
// multiple of the page size.
ReportTable voucherPrintRows(const db::BufferedView &lines)
{
    QList<db::FieldDef> cols = lineColumns();
    cols << ReportTable::columnsOf({L("itemname C(30)"), L("pageno N(5,0)")});
    ReportTable t(cols);
    const QSqlDatabase db = lines.database();
    for (int r = 0; r < lines.rowCount(); ++r) {
        const int row = t.appendEmpty();
        // Columns are matched by name, and one that the view lacks simply stays empty.
        for (const db::FieldDef &f : lineColumns())
            if (lines.columnIndex(f.name) >= 0)
                t.set(row, f.name, lines.value(r, f.name));
        const db::QueryResult item = readName(db, L("costi"), L("itemno"), L("itemname"), lines.value(r, L("itemno")).toString());
        // A failed lookup drops the rows built so far and returns a fresh table holding only the
        // failure, so a voucher with missing names is not printed.
        if (!item.ok) {
            ReportTable failed(cols);
            failed.setFailure(readFailureText(L("costi"), item));
            return failed;
        }
        t.set(row, L("itemname"), item.value(L("name")).toString());
    }
    // Counted before the filler is added: the filler belongs only on a page that the real lines
    // leave partly empty.
    const int real = t.rowCount();
    if (real % kLinesPerPage != 0) {
        t.set(t.appendEmpty(), L("rem"), fillerText());
        while (t.rowCount() % kLinesPerPage != 0)
            t.appendEmpty();
    }
    // The filler and empty rows are numbered too, which keeps them on the last page. With ten rows
    // to a page, rows 0 to 9 get page 1 and row 10 gets page 2.
    for (int r = 0; r < t.rowCount(); ++r)
        t.set(r, L("pageno"), QVariant::fromValue(Decimal(r / kLinesPerPage + 1)));
    return t;
}

// Totals and counts cover the real lines only, as the view holds neither filler nor empty rows.
QVariantMap voucherPrintValues(const QString &voucherNo, const db::BufferedView &lines)
{
    Decimal income, expense;
    for (int r = 0; r < lines.rowCount(); ++r) {
        income = income + lines.value(r, L("tpricea")).value<Decimal>();
        expense = expense + lines.value(r, L("tpriceb")).value<Decimal>();
    }
    // The page count below rounds up, so it agrees with the padded table: 11 lines give (11 + 9) /
    // 10 = 2 pages, 10 lines give 1.
    const int n = lines.rowCount();
    return {{L("lcTradeno"), voucherNo},
            {L("nTpricea"), QVariant::fromValue(income)},
            {L("nTpriceb"), QVariant::fromValue(expense)},
            {L("nTotrecno"), n},
            {L("nTotalpage"), (n + kLinesPerPage - 1) / kLinesPerPage},
            {L("cAmodec"), QString::number(amountDecimals())}};
}

// Returns the voucher's lines in _id order, for one customer or, when the customer is blank, for
// all. No match gives an empty table; a failed query gives one with its failure set, so the two
// can be told apart.
ReportTable receiptLines(const QSqlDatabase &db, const QString &voucherNo, const QString &customer)
{
    ReportTable t(lineColumns());
    const db::TableDef *def = lineTable();
    if (!def)
        return t;
    QStringList names;
    // The columns are named in schema order because the loop below pairs result column i with
    // field i when it converts the stored values.
    for (const db::FieldDef &f : def->fields)
        names << db::quoteName(f.name);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM \"cashi\" WHERE \"tradeno\" = ? ORDER BY \"_id\"").arg(names.join(L(", "))));
    // The number is cut to 10 characters first and trimmed afterwards, so leading blanks count
    // towards the 10.
    q.addBindValue(voucherNo.left(10).trimmed());
    if (!q.exec()) {
        t.setFailure(readFailureText(QStringLiteral("cashi"), db::QueryResult::failed(q.lastError().text())));
        return t;
    }
    const QString who = customer.left(10).trimmed();
    // Stays -1 if the table has no ctmno field. QList::value then yields an empty value, so a
    // given customer matches no line.
    int ctmColumn = -1;
    for (int i = 0; i < def->fields.size(); ++i)
        if (def->fields.at(i).name == QLatin1String("ctmno"))
            ctmColumn = i;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < def->fields.size(); ++i)
            row << db::fromStorage(def->fields.at(i), q.value(i));
        // The stored number is trimmed like the typed one, so padding blanks do not prevent a
        // match.
        if (!who.isEmpty() && row.value(ctmColumn).toString().trimmed() != who)
            continue;
        t.append(row);
    }
    return t;
}

// Turns one line into the named values of its receipt. A line with income 1205 and expense 30
// passes on both amounts, but lcTpr spells out 30; with neither amount lcTpr is empty.
QVariantMap receiptValues(const QSqlDatabase &db, const ReportTable &lines, int row)
{
    const auto v = [&](const char *f) { return lines.value(row, L(f)); };
    const QDate date = v("datadate").toDate();
    const QDate cashdate = v("cashdate").toDate();
    const Decimal income = v("tpricea").value<Decimal>();
    const Decimal expense = v("tpriceb").value<Decimal>();
    const Decimal face = v("amount").value<Decimal>();
    // The expense wins when a line carries both.
    const QString tpr = !expense.isZero() ? capprice(expense) : !income.isZero() ? capprice(income) : QString();
    // A missing date still yields fixed-width text, 0000 here and 00 for month and day, so the
    // receipt's date parts are never blank.
    const auto year = [](const QDate &d) { return d.isValid() ? fourDigitYear(shownYear(d)) : L("0000"); };
    const auto mmdd = [](const QDate &d, bool month) {
        return d.isValid() ? twoDigits(month ? d.month() : d.day()) : L("00");
    };
    return {{L("lcCtmno"), v("ctmno")},
            {L("lcTradeno"), v("tradeno")},
            {L("lcCheckno"), v("checkno")},
            {L("lcRem"), v("rem")},
            {L("lnTpricea"), QVariant::fromValue(income)},
            {L("lnTpriceb"), QVariant::fromValue(expense)},
            {L("lnAmount"), QVariant::fromValue(face)},
            {L("ldDatadate"), date},
            {L("lcYear"), year(date)},
            {L("lcMonth"), mmdd(date, true)},
            {L("lcDay"), mmdd(date, false)},
            {L("ldCashdate"), cashdate},
            {L("lcDYear"), year(cashdate)},
            {L("lcDMonth"), mmdd(cashdate, true)},
            {L("lcDDay"), mmdd(cashdate, false)},
            {L("lcCamo"), capprice(face)},
            {L("lcTpr"), tpr},
            {L("lcCtmname"), nameOf(db, L("ctm"), L("ctmno"), L("ctmname"), v("ctmno").toString())},
            {L("cAmodec"), QString::number(amountDecimals())}};
}

// ---- windows -------------------------------------------------------------------------------------

namespace {

// Can return null, so callers check the result before reading from it.
db::BufferedView *openerView(const reportwindow &w, const char *name)
{
    return w.session() ? w.session()->view(L(name)) : nullptr;
}

ReportDecl voucherPrintDecl()
{
    ReportDecl d;
    d.name = L("pcashfmt");
    d.title = "收支帳款列印";
    d.layouts = {L("rpcashfmt")};
    d.modal = true;
    d.session = SessionKind::Opener;
    // A voucher without lines yields no rows, and this setting covers that case.
    d.emptyResult = EmptyResult::PrintLayout;
    d.select = [](db::DataSession &s, const ReportInputs &) {
        db::BufferedView *lines = s.view(L("cashi_v"));
        return lines ? voucherPrintRows(*lines) : ReportTable(lineColumns());
    };
    // Both views are needed for the totals. Without them only the number of decimals is passed on.
    d.variables = [](const reportwindow &w) {
        db::BufferedView *head = openerView(w, "cash_v");
        db::BufferedView *lines = openerView(w, "cashi_v");
        if (!head || !lines)
            return QVariantMap{{L("cAmodec"), QString::number(amountDecimals())}};
        return voucherPrintValues(head->value(L("tradeno")).toString(), *lines);
    };
    return d;
}

// The key names here are the ones by which the row selection and runReport fetch the typed values,
// so a rename has to be made in all three places. No variables are declared, since they differ
// from line to line and runReport builds them.
ReportDecl receiptDecl()
{
    ReportDecl d;
    d.name = L("pchksign");
    d.title = "收據列印處理系統";
    d.layouts = {L("rpchksign")};
    d.modal = true;
    d.session = SessionKind::Opener;
    KeyDecl no;
    no.name = L("tradeno");
    no.caption = "收支單號";
    no.table = L("cash");
    no.column = L("tradeno");
    no.picker = L("seekcash");
    KeyDecl ctm;
    ctm.name = L("ctmno");
    ctm.caption = "客戶代號";
    ctm.table = L("ctm");
    ctm.column = L("ctmno");
    ctm.picker = L("seekctm");
    ctm.nameField = L("ctmname");
    ctm.nameBox = L("ctmname");
    d.keys = {no, ctm};
    d.notes = {NoteDecl{QStringLiteral("(空白表本張全部)")}};
    // The rows, for the layout editor's preview; a run prints line by line (ReceiptWindow).
    d.select = [](db::DataSession &s, const ReportInputs &in) {
        return receiptLines(s.database(), in.text(L("tradeno")), in.text(L("ctmno")));
    };
    return d;
}

} // namespace

ReceiptWindow::ReceiptWindow() : reportwindow(receiptDecl()) {}

// Replaces the single run over all rows with one run per line, so the page range in first and last
// applies to each receipt separately.
void ReceiptWindow::runReport(int mode, int first, int last, const QString &exportScript)
{
    if (!session())
        return;
    const ReportInputs in = inputs();
    ReportTable lines = receiptLines(session()->database(), in.text(L("tradeno")), in.text(L("ctmno")));
    // Tested before the check for no rows, because a failed read has no rows either and would
    // otherwise be reported as no data.
    if (lines.failed()) {
        msgbox(lines.failure());
        return;
    }
    if (lines.isEmpty()) {
        msgbox(QStringLiteral("W無此資料"));
        return;
    }
    for (int r = 0; r < lines.rowCount(); ++r) {
        // The source holds just this line, so the layout cannot run on into the next customer's
        // line.
        ReportTable one(lines.columns());
        one.append(lines.rows().at(r));
        const report::ListRowSource source(one.toMaps(), one.fieldNames());
        // Not passed to xReport2 but kept as a named local, so the values exist for the whole call
        // and go away before the next receipt sets its own.
        const ReportRunVariables variables(receiptValues(session()->database(), lines, r));
        int nTotpage = -1;
        xReport2(mode, layoutName(), first, last, exportScript, source, &nTotpage, this);
    }
}

// The receipt is registered with its own class so that the factory creates a window with the line
// by line runReport; the voucher print needs only its declaration.
void registerVoucherPrints()
{
    registerReport(voucherPrintDecl());
    FormFactory::instance().registerForm(L("pchksign"), [] { return new ReceiptWindow; });
}

} // namespace vm::ledger
