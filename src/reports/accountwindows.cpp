// The windows of the money reports: short declarations over the report window shape.

#include "reports/accounts.h"
#include "reports/selection.h"

namespace vm::reports {

namespace {

// Used by pdaypayDecl alone, as the note beside its inputs.
const QString kAllNote = QStringLiteral("(空白表示全部)");

// Shared start of the four declarations. Each one then adds its own ranges, keys and select
// function, so a setting changed here reaches all four windows.
ReportDecl accountBase(const char *name, const char *title)
{
    ReportDecl d = reportBase(name, title, true, SessionKind::Opener);
    // An empty result prints the layout over no rows, without a message.
    d.emptyResult = EmptyResult::PrintLayout;
    return d;
}

RangeDecl customers()
{
    RangeDecl r = RangeDecl::key(QStringLiteral("客戶代號 從"), QStringLiteral("ctm"), QStringLiteral("ctmno"),
                                 QStringLiteral("seekctm"), {}, 0, 2);
    // The selection reads the range under this name, so it has to match the input names listed in
    // accounts.h.
    r.name = QStringLiteral("customers");
    return r;
}

// A date range from the empty date to the working date.
RangeDecl period(const char *caption)
{
    // The caption arrives as a plain char literal with Chinese text, so it is decoded as UTF-8
    // rather than wrapped in QStringLiteral.
    RangeDecl r = RangeDecl::dates(QString::fromUtf8(caption), QStringLiteral("dates"));
    // An empty from-date sets no lower bound, so the untouched range takes in everything up to its
    // end date.
    r.emptyStart = true;
    return r;
}

// One exact staff code, for pcashback and punpay; pdaypay takes a staff range instead, under the
// name "staff".
KeyDecl staffKey()
{
    return {QStringLiteral("salesno"), QStringLiteral("經辦代號"), QStringLiteral("sales"),
            QStringLiteral("salesno"), QStringLiteral("seeksales")};
}

KeyDecl bookingKey()
{
    return {QStringLiteral("salcno"), QStringLiteral("訂房單號"), QStringLiteral("orsalc"),
            QStringLiteral("salcno"), QStringLiteral("seekorsalc")};
}

TextDecl nameText()
{
    TextDecl t;
    t.name = QStringLiteral("ctmname");
    t.caption = QStringLiteral("客戶姓名");
    return t;
}

} // namespace

ReportDecl pdaypayDecl()
{
    ReportDecl d = accountBase("pdaypay", "期間收款日報表");
    RangeDecl staff = RangeDecl::key(QStringLiteral("經辦人員 從"), QStringLiteral("sales"),
                                     QStringLiteral("salesno"), QStringLiteral("seeksales"), {}, 0, 2);
    staff.name = QStringLiteral("staff");
    d.ranges = {period("收款期間 從"), customers(), staff};
    d.texts = {nameText()};
    d.notes = {{kAllNote, 0}};
    d.keys = {bookingKey()};
    // Options are numbered from 1 in the order of their captions, so the closing 1 stands for 總表.
    d.choices = {{QStringLiteral("format"), QStringLiteral("報表格式"),
                  {QStringLiteral("總表"), QStringLiteral("明細表")}, 1}};
    d.layouts = {QStringLiteral("rpdaypay1"), QStringLiteral("rpdaypay2")};
    d.select = &selectPdaypay;
    return d;
}

ReportDecl pcashbackDecl()
{
    ReportDecl d = accountBase("pcashback", "期間取消退款明細表");
    d.ranges = {customers(), period("取消日期 從")};
    d.keys = {staffKey()};
    d.texts = {nameText()};
    // The position of a caption is the number the selection gets: 取消 is 1 and 全部, named by the
    // closing 5, is 5. Inserting or reordering captions would change what the existing numbers
    // select.
    d.choices = {{QStringLiteral("kind"),
                  QStringLiteral("類別"),
                  {QStringLiteral("取消"), QStringLiteral("保留"), QStringLiteral("沒收"), QStringLiteral("退還訂金"),
                   QStringLiteral("全部")},
                  5}};
    d.select = &selectPcashback;
    return d;
}

ReportDecl punpayDecl()
{
    ReportDecl d = accountBase("punpay", "期間住房未收明細表");
    RangeDecl rooms = RangeDecl::key(QStringLiteral("客房編號 從"), QStringLiteral("house"), QStringLiteral("hsno"),
                                     QStringLiteral("seekhouse"), {}, 0, 2);
    rooms.name = QStringLiteral("rooms");
    d.ranges = {customers(), rooms, period("入住日期 從")};
    // The room type key is written out here because no other of these windows uses it.
    d.keys = {staffKey(),
              {QStringLiteral("hstno"), QStringLiteral("房型編號"), QStringLiteral("housetype"),
               QStringLiteral("hstno"), QStringLiteral("seekhousetype")}};
    d.select = &selectPunpay;
    return d;
}

ReportDecl pctmdeDecl()
{
    ReportDecl d = accountBase("pctmde", "付款結帳明細表");
    d.ranges = {customers(), period("入住日期 從")};
    d.keys = {bookingKey()};
    d.select = &selectPctmde;
    return d;
}

} // namespace vm::reports
