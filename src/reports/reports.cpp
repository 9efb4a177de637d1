/*
 * Declares the five monthly statistics windows and registers them together with the account and
 * period list windows. Each declaration combines shared input builders with its own choices and a
 * selection function, which finds the inputs by their names. In the windows with a year box,
 * leaving the box calls applyYear, which writes that year's first and last day into the range
 * "dates". registerReports has to run before these windows can be found by name, and it registers
 * the tables before the declarations.
 */
#include "reports/reports.h"

#include "common/appcontext.h"
#include "platform/text/datefmt.h"
#include "reports/accounts.h"
#include "reports/monthstats.h"
#include "reports/periodwindows.h"
#include "reports/selection.h"
#include "schema/schema.h"

#include <QLineEdit>

namespace vm::reports {

namespace {

// Used by the statistics windows of base below; the period lists print their empty layout instead.
const Caption kNoRows = QStringLiteral("S 查無資料");

// A window that uses this box also needs a range named "dates", or leaving the box has no effect.
// porsalcm, pctmm and phousem have both.
TextDecl yearBox()
{
    TextDecl t;
    t.name = QStringLiteral("year");
    t.caption = QStringLiteral("年　　度");
    t.maxLength = 4;
    t.digits = true;
    t.before = 1;
    t.onLeave = &applyYear;
    return t;
}

RangeDecl roomRange()
{
    RangeDecl r = RangeDecl::key(QStringLiteral("客房編號 從"), QStringLiteral("house"),
                                 QStringLiteral("hsno"), QStringLiteral("seekhouse"), {}, 0, 2);
    // The selection asks for "rooms", not for the column hsno.
    r.name = QStringLiteral("rooms");
    return r;
}

// Filled by position, so the values must stay in the order KeyDecl expects. ctmno and ctmname each
// stand twice because the name of an input and the column behind it are given separately.
KeyDecl customerKey()
{
    return {QStringLiteral("ctmno"),    QStringLiteral("客戶編號"), QStringLiteral("ctm"),
            QStringLiteral("ctmno"),    QStringLiteral("seekctm"),  QStringLiteral("ctmname"),
            QStringLiteral("客戶名稱"), QStringLiteral("ctmname")};
}

KeyDecl staffKey()
{
    return {QStringLiteral("salesno"),  QStringLiteral("經辦代號"),  QStringLiteral("sales"),
            QStringLiteral("salesno"),  QStringLiteral("seeksales"), QStringLiteral("salesname"),
            QStringLiteral("經辦名稱"), QStringLiteral("salesname")};
}

// These windows are modal yet work in a private session, whereas the modal period lists share the
// session of their opener. The function of the same name in periodwindows.cpp does not clash, as
// both are local to their files.
ReportDecl base(const char *name, const char *title)
{
    ReportDecl d = reportBase(name, title, true, SessionKind::Private);
    d.noRows = kNoRows;
    return d;
}

} // namespace

void applyYear(reportwindow &w)
{
    stextbox *box = w.textInput(QStringLiteral("year"));
    rangechooser *dates = w.range(QStringLiteral("dates"));
    // Either input may be absent from the window that calls this; then nothing is changed.
    if (!box || !dates)
        return;
    // Text that is empty or not a number counts as year 0. The date format code goes into this
    // call and into formatDate below, so the year typed and the dates written follow one setting.
    const QPair<QDate, QDate> r =
        yearRange(box->text().trimmed().toInt(), app().dateFormatCode == QLatin1String("0"));
    // Without a usable year the dates already entered stay as they are.
    if (!r.first.isValid())
        return;
    // Both ends are overwritten, so a range entered by hand is lost once a valid year is left in
    // the box.
    dates->begin()->setText(text::formatDate(r.first, app().dateFormatCode));
    dates->end()->setText(text::formatDate(r.second, app().dateFormatCode));
}

ReportDecl porsalcmDecl()
{
    ReportDecl d = base("porsalcm", "客房訂房月統計表");
    RangeDecl staff = RangeDecl::key(QStringLiteral("經辦代號 從"), QStringLiteral("sales"),
                                     QStringLiteral("salesno"), QStringLiteral("seeksales"), {}, 0, 2);
    // Set by hand because the range is read as "staff", while the column is salesno.
    staff.name = QStringLiteral("staff");
    d.ranges = {RangeDecl::dates(QStringLiteral("訂房日期 從"), QStringLiteral("dates")), roomRange(), staff};
    d.texts = {yearBox()};
    d.notes = {{QStringLiteral("*（經辦代號都留空白時，不過濾此條件）"), 0}};
    d.keys = {{QStringLiteral("hstno"), QStringLiteral("房型編號"), QStringLiteral("housetype"),
               QStringLiteral("hstno"), QStringLiteral("seekhousetype"), QStringLiteral("hstname"),
               QStringLiteral("房型名稱"), QStringLiteral("hstname")}};
    // The 4 is the starting choice, counted from 1: the last item, which stands for all states.
    d.choices = {
        {QStringLiteral("state"),
         QStringLiteral("狀　　態"),
         {QStringLiteral("結清"), QStringLiteral("保留"), QStringLiteral("取消"), QStringLiteral("全部")},
         4}};
    d.select = &selectPorsalcm;
    return d;
}

// The year box and the range "dates" belong together here: the box only helps to fill the range,
// and the dates can still be changed afterwards.
ReportDecl pctmmDecl()
{
    ReportDecl d = base("pctmm", "客戶住房月統計表");
    d.ranges = {RangeDecl::dates(QStringLiteral("入住日期 從"), QStringLiteral("dates")), roomRange()};
    d.texts = {yearBox()};
    d.keys = {customerKey(), staffKey()};
    d.select = &selectPctmm;
    return d;
}

ReportDecl phousemDecl()
{
    ReportDecl d = base("phousem", "客房金額月統計表");
    d.ranges = {RangeDecl::dates(QStringLiteral("查詢期間 從"), QStringLiteral("dates")), roomRange()};
    d.texts = {yearBox()};
    d.keys = {customerKey(), staffKey()};
    // The source has no caption of its own: the options name it.
    d.choices = {{QStringLiteral("source"), QString(), {QStringLiteral("訂房"), QStringLiteral("住宿")}, 2}};
    d.notes = {{QStringLiteral("*(此報表不含消費服務金額)"), -1}};
    d.select = &selectPhousem;
    return d;
}

// Has no year box, so its dates are not set by applyYear; the same goes for pstaym.
ReportDecl porsitemgmDecl()
{
    ReportDecl d = base("porsitemgm", "品項消費月統計表");
    RangeDecl goods = RangeDecl::key(QStringLiteral("品項編號 從"), QStringLiteral("goods"),
                                     QStringLiteral("goodno"), QStringLiteral("seekgood"), {}, 0, 2);
    // The same word as the table above, but here it names the input.
    goods.name = QStringLiteral("goods");
    d.ranges = {RangeDecl::dates(QStringLiteral("查詢期間 從"), QStringLiteral("dates")), goods};
    d.keys = {customerKey(), staffKey()};
    d.choices = {{QStringLiteral("kind"),
                  QStringLiteral("資料類型"),
                  {QStringLiteral("訂房"), QStringLiteral("住宿")},
                  2}};
    d.select = &selectPorsitemgm;
    return d;
}

ReportDecl pstaymDecl()
{
    ReportDecl d = base("pstaym", "客戶住宿月統計表");
    d.ranges = {RangeDecl::dates(QStringLiteral("住宿期間 從"), QStringLiteral("dates")), roomRange()};
    d.keys = {customerKey(), staffKey()};
    // Starts on 1, grouping by customer number; 2 groups by customer name.
    d.choices = {{QStringLiteral("grouping"),
                  QStringLiteral("統計方式"),
                  {QStringLiteral("客戶編號"), QStringLiteral("客戶名稱")},
                  1}};
    d.select = &selectPstaym;
    return d;
}

} // namespace vm::reports

namespace vm {

void registerReports()
{
    using namespace reports;
    schema::registerAll(); // the declarations are checked against the tables
    // The declarations in the braces live only until the loop ends, so no pointer or reference to
    // one may be kept beyond it.
    for (const ReportDecl &d : {porsalcmDecl(), pctmmDecl(), phousemDecl(), porsitemgmDecl(), pstaymDecl()})
        registerReport(d);
    for (const ReportDecl &d : {pdaypayDecl(), pcashbackDecl(), punpayDecl(), pctmdeDecl()})
        registerReport(d);
    // A new period list needs its declaration added here as well; declaring it in periodwindows.h
    // does not register it.
    for (const ReportDecl &d : {pdayorsitemDecl(), pdaystayDecl(), pdaygoodsDecl(), pdayholdDecl()})
        registerReport(d);
}

} // namespace vm
