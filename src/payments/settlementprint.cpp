/*
 * Gathers one settlement into a flat table for printing, in which each allocation line also
 * carries the same header values. The header, its customer, its salesman and the lines are read
 * one after the other, and the first read that fails ends the work with its reason in the table.
 * The report declaration calls this with the number from the key box, which the window can fill
 * from its opening argument.
 */
#include "payments/settlementprint.h"

#include "common/readfailure.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"

#include <QLineEdit>

namespace vm::payments {

namespace {

// Stored amounts are whole numbers with four decimal places: 123400 becomes 12.34.
text::Decimal num(const QVariant &stored)
{
    return text::Decimal::fromScaled(stored.toLongLong(), 4);
}

// Wraps the exact value for a table cell, so no amount passes through a floating point number.
QVariant dec(text::Decimal d)
{
    return QVariant::fromValue(d);
}

// Dates are stored as ISO text. A blank or unreadable one gives an invalid QDate and no error.
QDate dateOf(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

// Cells are matched to columns by position: the line's 13 values first, then the 19 header values
// from lcCashino on. A column added or moved here needs the same change in the row or the head
// below. A settlement that has a header but no lines gives no rows.
ReportTable settlementPrintRows(const QSqlDatabase &db, const QString &cashino)
{
    // The balance is an exact amount of its own width, so no balance overflows its column.
    ReportTable t(ReportTable::columnsOf(
        {L("salcno C(15)"), L("stayno C(15)"), L("tpay N(14,4)"), L("tdis N(14,4)"), L("cashino C(10)"),
         L("datadate D"), L("ctmno C(10)"), L("stdate D"), L("tamount N(14,4)"), L("moneypay N(14,4)"),
         L("discount N(14,4)"), L("orpay N(14,4)"), L("nopay N(18,4)"), L("lcCashino C(10)"), L("ldDatadate D"),
         L("lnCashpay N(14,4)"), L("lnTranpay N(14,4)"), L("lnSpay N(14,4)"), L("lnTtpay N(14,4)"),
         L("lnCrdpay N(14,4)"), L("lnCheckpay N(14,4)"), L("lnOthpay N(14,4)"), L("lnDispay N(14,4)"),
         L("lnTotpay N(14,4)"), L("lcSalcno C(15)"), L("lcStayno C(15)"), L("lcCtmno C(10)"), L("lcCtmname C(100)"),
         L("lcTel1 C(20)"), L("lcMobtel C(20)"), L("lcSalesno C(10)"), L("lcSalesname C(10)")}));
    // A blank number gives an empty table without a failure, so it ends as no data and not as an
    // error.
    const QString key = cashino.trimmed();
    if (key.isEmpty())
        return t;
    const db::QueryResult h = db::runQuery(
        db,
        L("SELECT cashino, datadate, cashpay, tranpay, spay, ttpay, crdpay, checkpay, othpay, dispay, totpay, "
          "salcno, stayno, salesno FROM orcashin WHERE rtrim(cashino) = ? ORDER BY \"_id\" LIMIT 1"),
        {key});
    // A failed read and a missing settlement are kept apart: the first carries a reason, the
    // second is just an empty table.
    if (!h.ok) {
        t.setFailure(readFailureText(L("orcashin"), h));
        return t;
    }
    if (!h.found())
        return t;
    QVariantList head{h.value(L("cashino")).toString(), dateOf(h.value(L("datadate")))};
    // The order must be that of the columns lnCashpay to lnTotpay, because the values are appended
    // without names.
    for (const char *paid : {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay", "dispay", "totpay"})
        head << dec(num(h.value(L(paid))));
    const QString salcno = h.value(L("salcno")).toString(), stayno = h.value(L("stayno")).toString(),
                  salesno = h.value(L("salesno")).toString();
    head << salcno << stayno;
    // The customer of the stay when there is one, else of the booking.
    const bool ofStay = !stayno.trimmed().isEmpty();
    const db::QueryResult c =
        ofStay ? db::runQuery(db,
                              L("SELECT ctmno, ctmname, tel1, mobtel FROM stay WHERE rtrim(stayno) = ? ORDER BY \"_id\" LIMIT 1"),
                              {stayno.trimmed()})
               : db::runQuery(db,
                              L("SELECT ctmno, ctmname, tel1, mobtel FROM orsalc WHERE rtrim(salcno) = ? ORDER BY \"_id\" LIMIT 1"),
                              {QString(QLatin1String("")) + salcno.trimmed()});
    // The failure names the table that was really asked. A customer that is not found is no
    // failure, and the print goes on.
    if (!c.ok) {
        t.setFailure(readFailureText(ofStay ? L("stay") : L("orsalc"), c));
        return t;
    }
    for (const char *field : {"ctmno", "ctmname", "tel1", "mobtel"})
        head << c.value(L(field)).toString();
    const db::QueryResult s = db::runQuery(
        db, L("SELECT salesname FROM sales WHERE rtrim(salesno) = ? ORDER BY \"_id\" LIMIT 1"),
        {QString(QLatin1String("")) + salesno.trimmed()});
    if (!s.ok) {
        t.setFailure(readFailureText(L("sales"), s));
        return t;
    }
    head << salesno << s.value(L("salesname")).toString();

    // The left join keeps a line whose stay is gone. The inner select picks the stay with the
    // lowest id, so a stay number that occurs twice does not print its line twice, and a blank
    // number matches no stay.
    const db::QueryResult l = db::runQuery(
        db,
        L("SELECT t.salcno, t.stayno, t.tpay, t.tdis, t.cashino, t.datadate, t.ctmno, s.stdate, s.tamount, "
          "s.moneypay, s.discount, s.orpay FROM orcashtra t LEFT JOIN stay s ON s.\"_id\" = (SELECT x.\"_id\" "
          "FROM stay x WHERE rtrim(x.stayno) = rtrim(t.stayno) AND rtrim(t.stayno) <> '' ORDER BY x.\"_id\" "
          "LIMIT 1) WHERE rtrim(t.cashino) = ? ORDER BY t.\"_id\""),
        {key});
    if (!l.ok) {
        t.setFailure(readFailureText(L("orcashtra"), l));
        return t;
    }
    for (const QVariantMap &line : l.rows) {
        const auto str = [&line](const char *f) { return line.value(L(f)).toString(); };
        const auto amount = [&line](const char *f) { return num(line.value(L(f))); };
        const text::Decimal tamount = amount("tamount"), moneypay = amount("moneypay"), discount = amount("discount"),
                            orpay = amount("orpay");
        // The last value is the balance still open: a total of 10000 less 4000 paid, 500 discount
        // and 2000 deposit leaves 3500. It is worked out from the stay as it is now, not as it was
        // at the settlement.
        QVariantList row{str("salcno"),  str("stayno"),  dec(amount("tpay")),  dec(amount("tdis")),
                         str("cashino"), dateOf(line.value(L("datadate"))),  str("ctmno"),
                         dateOf(line.value(L("stdate"))),  dec(tamount),  dec(moneypay),  dec(discount),  dec(orpay),
                         dec(tamount - moneypay - discount - orpay)};
        // Repeated on each row, so the layout can take header values from whichever row it is
        // printing.
        row << head;
        t.append(row);
    }
    return t;
}

ReportDecl settlementPrintDecl()
{
    ReportDecl d;
    d.name = L("pcashi");
    d.title = "應收沖帳資料列印";
    d.layouts = {L("rpcashi")};
    d.modal = true;
    d.session = SessionKind::Opener;
    d.noRows = "S無資料";
    d.nTotpage = -1;
    d.keys = {KeyDecl{L("cashino"), "沖帳單號", L("orcashin"), L("cashino"), L("seekorcashin")}};
    // Reads through the session handed in, and the window's key field must keep the name cashino
    // for the lookup to find its text.
    d.select = [](db::DataSession &session, const ReportInputs &in) {
        return settlementPrintRows(session.database(), in.text(L("cashino")));
    };
    return d;
}

SettlementPrint::SettlementPrint() : reportwindow(settlementPrintDecl()) {}

// Puts the number in the key box when the first argument is a string; with no argument or another
// type the box is left as it is. The text is cut to 10 characters, the width of the cashino
// column.
void SettlementPrint::onOpened(const QVariantList &args)
{
    if (fgetkey *k = key(L("cashino")); k && args.value(0).userType() == QMetaType::QString)
        k->Text1()->setText(args.value(0).toString().left(10));
}

} // namespace vm::payments
