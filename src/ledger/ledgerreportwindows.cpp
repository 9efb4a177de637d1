// The ledger's period reports pcash, pcashlist, pcashd (form set pcashdd), pcashio and the
// monthly analyses pycashi, pycasho: report windows over the selections of ledgerreports.h.

#include "ledger/ledgerreportwindows.h"

#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "ledger/cashform.h"
#include "ledger/ledgerreports.h"
#include "platform/db/datasession.h"

namespace vm::ledger {

namespace {

// The common start of the report declarations here; callers add the inputs, the selection and the
// print variables.
ReportDecl base(const char *name, const char *title, const char *layout)
{
    ReportDecl d;
    d.name = L(name);
    d.title = QString::fromUtf8(title);
    d.layouts = {L(layout)};
    d.modal = true;
    d.session = SessionKind::Opener;
    d.emptyResult = EmptyResult::PrintLayout;
    return d;
}

// The period, preset on the earliest and latest date of table.
RangeDecl period(const char *caption, const char *table)
{
    RangeDecl r = RangeDecl::plain(QString::fromUtf8(caption), L(table), L("datadate"), 1, 2);
    r.dateEnds = true;
    // lineConditions asks for the period under this name, so the two must change together. The
    // same holds for "items" and "ctmno" below.
    r.name = L("dates");
    return r;
}

RangeDecl items()
{
    RangeDecl r = RangeDecl::key(QStringLiteral("科目代號 從"), L("costi"), L("itemno"), L("seekcosti"), {}, 1, 2);
    r.name = L("items");
    return r;
}

KeyDecl customer(const char *caption)
{
    KeyDecl k;
    k.name = L("ctmno");
    k.caption = QString::fromUtf8(caption);
    k.table = L("ctm");
    k.column = L("ctmno");
    k.picker = L("seekctm");
    return k;
}

NoteDecl allNote()
{
    return NoteDecl{QStringLiteral("(空白表示全部)")};
}

QVariantMap decimals(const reportwindow &)
{
    // The number of decimals is handed over as text and read from the settings at each call, so a
    // changed setting needs no new declaration.
    return {{L("cAmodec"), QString::number(settings::ledgerAmountDecimals.value())}};
}

// The decimals, the customer and the customer's name.
QVariantMap customerValues(const reportwindow &w)
{
    QVariantMap v = decimals(w);
    const QString no = w.inputs().text(L("ctmno"));
    v.insert(L("lcCtmno"), no);
    // The name is looked up from the code in the input. Without a session it stays blank, as it
    // does for a blank or unknown code.
    v.insert(L("lcCtmname"), w.session() ? nameOf(w.session()->database(), L("ctm"), L("ctmno"), L("ctmname"), no)
                                         : QString());
    return v;
}

// Both analyses differ only in titles, layout, the caption of the customer and the amount column
// that selectPycash sums. There is no period input, because the selection derives the dates from
// the year.
ReportDecl monthly(bool income)
{
    ReportDecl d = income ? base("pycashi", "月收入分析表列印", "rpycashi")
                          : base("pycasho", "月支出分析表列印", "rpycasho");
    TextDecl year;
    year.name = L("year");
    year.caption = "年        度";
    year.maxLength = 4;
    year.digits = true;
    year.before = 1;
    d.texts = {year};
    d.ranges = {items()};
    d.keys = {customer(income ? "客戶代號" : "住戶代號")};
    d.notes = {allNote()};
    // income is captured by value, since the selection runs long after this function has returned.
    d.select = [income](db::DataSession &s, const ReportInputs &in) { return selectPycash(s, in, income); };
    d.variables = [](const reportwindow &w) {
        QVariantMap v = customerValues(w);
        // Adds the year to the customer's variables, padded to four digits.
        v.insert(L("lcYear"), fourDigitYear(w.inputs().number(L("year"))));
        return v;
    };
    return d;
}

// The monthly windows preset the year of the working date.
class MonthlyWindow : public reportwindow
{
public:
    explicit MonthlyWindow(bool income) : reportwindow(monthly(income)) {}

protected:
    void onOpened(const QVariantList &) override
    {
        // The year is preset in the count that yearSpan expects back: a working date in 2024 gives
        // 113 in the Taiwan count, which is read as 2024 again. The input may be absent, hence the
        // test.
        if (stextbox *y = textInput(L("year")))
            y->setText(QString::number(shownYear(app()._xtoday)));
    }
};

} // namespace

// The monthly analyses are not in this list, because they need their own window class to preset
// the year.
QList<ReportDecl> ledgerReportDecls()
{
    ReportDecl pcash = base("pcash", "期間科目收支統計表", "rpcash");
    pcash.ranges = {period("收支期間 從", "cashi"), items()};
    pcash.select = &selectPcash;
    pcash.variables = &decimals;

    ReportDecl list = base("pcashlist", "期間收支帳列印", "rpcashlist");
    list.ranges = {period("查詢期間從", "cash")};
    // selectPcashlist has two overloads, so its bare name would be ambiguous; the lambda picks the
    // one that takes a session.
    list.select = [](db::DataSession &s, const ReportInputs &in) { return selectPcashlist(s, in); };
    list.variables = &decimals;

    ReportDecl days = base("pcashdd", "期間收支日計表列印", "rpcashdd");
    days.ranges = {period("查詢期間從", "cash")};
    days.select = &selectPcashd;
    days.variables = &decimals;

    ReportDecl io = base("pcashio", "收支損益表", "rpcashio");
    io.ranges = {period("收支期間 從", "cashi"), items()};
    io.keys = {customer("客戶代號")};
    io.notes = {allNote()};
    io.select = &selectPcashio;
    io.variables = &customerValues;
    return {pcash, list, days, io};
}

void registerLedgerReports()
{
    // The list is a temporary that is gone after the loop, so the factory lambda inside must hold
    // its own copy of d.
    for (const ReportDecl &d : ledgerReportDecls()) {
        // This report does not pass through registerReport, so its declaration is checked here and
        // registered only if the check returns nothing.
        if (d.name == QLatin1String("pcashdd")) {
            // Opened by the name pcashd; its form set (adjust window, export script) is pcashdd.
            if (checkReportDecl(d).isEmpty())
                FormFactory::instance().registerForm(L("pcashd"), [d] { return new reportwindow(d); });
            continue;
        }
        registerReport(d);
    }
    // The declaration is built anew by monthly() each time a window is opened.
    FormFactory::instance().registerForm(L("pycashi"), [] { return new MonthlyWindow(true); });
    FormFactory::instance().registerForm(L("pycasho"), [] { return new MonthlyWindow(false); });
}

} // namespace vm::ledger
