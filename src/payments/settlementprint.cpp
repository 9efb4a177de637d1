#include "payments/settlementprint.h"

#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"

#include <QLineEdit>
#include <QSqlQuery>

namespace vm::payments {

namespace {

text::Decimal num(const QSqlQuery &q, int column)
{
    return text::Decimal::fromScaled(q.value(column).toLongLong(), 4);
}

QVariant dec(text::Decimal d)
{
    return QVariant::fromValue(d);
}

QDate dateOf(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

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
    const QString key = cashino.trimmed();
    if (key.isEmpty())
        return t;
    QSqlQuery h(db);
    h.prepare(L("SELECT cashino, datadate, cashpay, tranpay, spay, ttpay, crdpay, checkpay, othpay, dispay, totpay, "
                "salcno, stayno, salesno FROM orcashin WHERE rtrim(cashino) = ? ORDER BY \"_id\" LIMIT 1"));
    h.addBindValue(key);
    if (!h.exec() || !h.next())
        return t;
    QVariantList head{h.value(0).toString(), dateOf(h.value(1))};
    for (int c = 2; c <= 10; ++c)
        head << dec(num(h, c));
    const QString salcno = h.value(11).toString(), stayno = h.value(12).toString(), salesno = h.value(13).toString();
    head << salcno << stayno;
    // The customer of the stay when there is one, else of the booking.
    QSqlQuery c(db);
    if (!stayno.trimmed().isEmpty()) {
        c.prepare(L("SELECT ctmno, ctmname, tel1, mobtel FROM stay WHERE rtrim(stayno) = ? ORDER BY \"_id\" LIMIT 1"));
        c.addBindValue(stayno.trimmed());
    } else {
        c.prepare(L("SELECT ctmno, ctmname, tel1, mobtel FROM orsalc WHERE rtrim(salcno) = ? ORDER BY \"_id\" LIMIT 1"));
        c.addBindValue(QString(QLatin1String("")) + salcno.trimmed());
    }
    const bool customer = c.exec() && c.next();
    for (int i = 0; i < 4; ++i)
        head << (customer ? c.value(i).toString() : QString());
    QString salesname;
    QSqlQuery s(db);
    s.prepare(L("SELECT salesname FROM sales WHERE rtrim(salesno) = ? ORDER BY \"_id\" LIMIT 1"));
    s.addBindValue(QString(QLatin1String("")) + salesno.trimmed());
    if (s.exec() && s.next())
        salesname = s.value(0).toString();
    head << salesno << salesname;

    QSqlQuery l(db);
    l.prepare(L("SELECT t.salcno, t.stayno, t.tpay, t.tdis, t.cashino, t.datadate, t.ctmno, s.stdate, s.tamount, "
                "s.moneypay, s.discount, s.orpay FROM orcashtra t LEFT JOIN stay s ON s.\"_id\" = (SELECT x.\"_id\" "
                "FROM stay x WHERE rtrim(x.stayno) = rtrim(t.stayno) AND rtrim(t.stayno) <> '' ORDER BY x.\"_id\" "
                "LIMIT 1) WHERE rtrim(t.cashino) = ? ORDER BY t.\"_id\""));
    l.addBindValue(key);
    if (!l.exec())
        return t;
    while (l.next()) {
        const text::Decimal tamount = num(l, 8), moneypay = num(l, 9), discount = num(l, 10), orpay = num(l, 11);
        QVariantList row{l.value(0).toString(), l.value(1).toString(), dec(num(l, 2)), dec(num(l, 3)),
                         l.value(4).toString(),  dateOf(l.value(5)),    l.value(6).toString(), dateOf(l.value(7)),
                         dec(tamount),           dec(moneypay),          dec(discount),         dec(orpay),
                         dec(tamount - moneypay - discount - orpay)};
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
    d.select = [](db::DataSession &session, const ReportInputs &in) {
        return settlementPrintRows(session.database(), in.text(L("cashino")));
    };
    return d;
}

SettlementPrint::SettlementPrint() : reportwindow(settlementPrintDecl()) {}

void SettlementPrint::onOpened(const QVariantList &args)
{
    if (fgetkey *k = key(L("cashino")); k && args.value(0).userType() == QMetaType::QString)
        k->Text1()->setText(args.value(0).toString().left(10));
}

} // namespace vm::payments
