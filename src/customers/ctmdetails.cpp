/*
 * Declares the detail windows as DetailDecl data and adds, in small detailwindow subclasses, the
 * behaviour that data cannot hold. Once a window is open, onOpened copies the grid's columns,
 * hangs callbacks on the copy and sets it back, or fills the columns or the memo box itself. The
 * windows share data through the views of the session handed to them: a click in the talk grid
 * moves the view to that row, and the memo window then reads and writes whatever row is current.
 * Windows find each other by registered name, so registerDetailWindows has to run before any of
 * them is opened.
 */
#include "customers/ctmdetails.h"

#include "common/readfailure.h"
#include "common/settings.h"
#include "customers/customers.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "platform/text/big5.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"

#include <QLabel>
#include <QSqlQuery>

namespace vm::customers {

using text::Decimal;

namespace {

FieldDecl phrased(FieldDecl f)
{
    f.phrases = true;
    return f;
}

FieldDecl dated(const char *field, const char *caption)
{
    FieldDecl f = fields::of(QString::fromUtf8(field), caption, FieldKind::Date);
    f.calendarButton = true;
    return f;
}

XColumn column(const char *field, const char *caption)
{
    return XColumn(QString::fromUtf8(field), QString::fromUtf8(caption));
}

// QVariant gives a default-built Decimal when the cell is null or holds something that cannot be
// converted, so callers need no check of their own.
Decimal number(const QVariant &v)
{
    return v.value<Decimal>();
}

// The first value of `result` in `table` whose `key` equals the code (trailing blanks ignored),
// as `name`; no row for a blank code, not ok with the store's reason when the table cannot be read.
db::QueryResult nameOf(const QSqlDatabase &db, const char *table, const char *key, const char *result, const QString &code)
{
    if (code.trimmed().isEmpty())
        return db::QueryResult::done();
    // Identifiers cannot be bound, so table, key and result are pasted into the text and must be
    // constants of the code; only the customer's data goes through the placeholder. If several
    // rows share the code, the lowest _id wins.
    return db::runQuery(db,
                        QStringLiteral("SELECT \"%1\" AS name FROM \"%2\" WHERE rtrim(\"%3\") = ? ORDER BY \"_id\" LIMIT 1")
                            .arg(QLatin1String(result), QLatin1String(table), QLatin1String(key)),
                        {code.trimmed()});
}

// Named once because the talk grid and the memo window must be over the same view: the memo edits
// the row that the grid made current there.
const QString kTalks = QStringLiteral("ctmritem_uv");
const QString kHeader = QStringLiteral("ctmrec_uv");

// ---- ctmsetff -------------------------------------------------------------------------------

DetailDecl udfDecl()
{
    DetailDecl d;
    d.name = QStringLiteral("ctmsetff");
    d.title = "專屬資料建立";
    d.view = QStringLiteral("ctm_v");
    for (int n = 1; n <= 20; ++n) {
        // The caption stored with the customer (the settings' after New or Edit), then the value.
        FieldDecl cap = fields::of(QStringLiteral("udfcap%1").arg(n), Caption(QString::number(n)), FieldKind::Display);
        cap.width = 24;
        // Each pass adds a pair, so the window ends with 40 fields in the order udfcap1, udffld1
        // up to udfcap20, udffld20. The value has an empty caption because the udfcap field before
        // it serves as its label.
        d.fields << cap << fields::text(QStringLiteral("udffld%1").arg(n), Caption(QString()));
    }
    d.size = QSize(720, 640);
    return d;
}

// ---- ctmritem and recform_uv ----------------------------------------------------------------

DetailDecl talksDecl()
{
    DetailDecl d;
    d.name = QStringLiteral("ctmritem");
    d.formSet = QStringLiteral("ctmitem");
    d.title = "洽談記錄建立處理";
    d.gridView = kTalks;
    d.gridColumns = talkColumns();
    d.belowView = kHeader;
    // The same nextdate of the header view is a field of ctmrec_rem too, so both windows edit one
    // value.
    d.belowFields = {dated("nextdate", "下次聯絡日")};
    d.size = QSize(960, 480);
    return d;
}

class TalkRecords : public detailwindow
{
public:
    TalkRecords() : detailwindow(talksDecl()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        if (grid())
            wireTalkGrid(this, grid(), QStringLiteral("recform_uv"));
    }
};

DetailDecl memoDecl(const QString &name, const QString &view)
{
    DetailDecl d;
    d.name = name;
    d.formSet = QStringLiteral("stdforms");
    d.title = "詳細內容輸入視窗";
    d.view = view;
    FieldDecl date = fields::of(QStringLiteral("recdate"), "處理日期", FieldKind::Display);
    FieldDecl memo = fields::of(QStringLiteral("rmemo"), "", FieldKind::Memo);
    // With the field unbound, TalkMemo has to load the box in onOpened and store it in confirmed;
    // nothing else here moves the text.
    memo.unbound = true;   // written back on confirm
    d.fields = {date, memo};
    d.columns = 1;
    d.confirmCancel = true;
    d.size = QSize(600, 420);
    return d;
}

class TalkMemo : public detailwindow
{
public:
    TalkMemo(const QString &name, const QString &view) : detailwindow(memoDecl(name, view)) {}

protected:
    // Fills the box from the view's current row, so the opener must have positioned the view
    // first. At eof the box stays empty, and confirmed then writes nothing.
    void onOpened(const QVariantList &) override
    {
        if (auto *box = input<textget>(QStringLiteral("rmemo"))) {
            if (view() && !view()->eof())
                box->setPlainText(view()->value(QStringLiteral("rmemo")).toString());
            box->setReadOnly(!takesInput());
        }
    }
    void confirmed() override
    {
        auto *box = input<textget>(QStringLiteral("rmemo"));
        // The row is written only when the text differs, so confirming an untouched memo leaves
        // the record unchanged.
        if (box && view() && !view()->eof() && view()->value(QStringLiteral("rmemo")).toString() != box->toPlainText())
            view()->setValue(QStringLiteral("rmemo"), box->toPlainText());
        // Runs on every path, also when there was no row or no change to write.
        release();
    }
};

// ---- ctmsitem -------------------------------------------------------------------------------

DetailDecl productsDecl()
{
    DetailDecl d;
    d.name = QStringLiteral("ctmsitem");
    d.formSet = QStringLiteral("ctmitem");
    d.title = "推銷產品資料建立處理";
    d.gridView = QStringLiteral("ctmsitem_uv");
    d.gridColumns = productColumns();
    // Tells the user the rule that productMargin applies: the margin is worked out again only
    // while it is zero.
    d.note = "(毛利必須為零才會重新計算)";
    d.size = QSize(960, 480);
    return d;
}

class PitchedProducts : public detailwindow
{
public:
    PitchedProducts() : detailwindow(productsDecl()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        if (grid())
            wireProductGrid(grid());
    }
};

// ---- ctmcitem -------------------------------------------------------------------------------

class Contacts : public detailwindow
{
public:
    Contacts() : detailwindow(contactsDecl()) {}

    // Static because the constructor calls it to build the base class, before the object itself
    // exists. It sets no gridColumns: the job titles need a database connection, which onOpened
    // takes from the session.
    static DetailDecl contactsDecl()
    {
        DetailDecl d;
        d.name = QStringLiteral("ctmcitem");
        d.formSet = QStringLiteral("ctmitem");
        d.title = "聯絡資料建立處理";
        d.gridView = QStringLiteral("ctmcitem_uv");
        d.size = QSize(900, 440);
        return d;
    }

protected:
    void onOpened(const QVariantList &) override
    {
        if (grid() && session())
            grid()->setColumns(contactColumns(session()->database()));
    }
};

// ---- ctmrec_rem -----------------------------------------------------------------------------

DetailDecl headerDecl()
{
    DetailDecl d;
    d.name = QStringLiteral("ctmrec_rem");
    d.formSet = QStringLiteral("ctmsetff");
    d.title = "洽談備註建立處理";
    d.view = kHeader;
    FieldDecl remark = phrased(fields::of(QStringLiteral("remark"), "洽談備註", FieldKind::Memo));
    FieldDecl posin = fields::of(QStringLiteral("posin"), "職        稱", FieldKind::Combo);
    posin.listTable = QStringLiteral("posin");
    posin.listField = QStringLiteral("posiname");
    posin.listOrder = {QStringLiteral("line_no")};
    FieldDecl blood = fields::choice(QStringLiteral("blood"), "血       型", FieldKind::Options,
                                     {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("O"), QStringLiteral("AB")});
    FieldDecl sales = fields::of(QStringLiteral("salesno"), "主要業務", FieldKind::Combo);
    sales.listTable = QStringLiteral("sales");
    sales.listField = QStringLiteral("salesno");
    sales.listShow = {QStringLiteral("salesno"), QStringLiteral("salesname")};
    FieldDecl salesName = fields::of(QStringLiteral("salesname"), "業務名稱", FieldKind::Display);
    // The name is looked up from the salesno field next to it and only displayed, so it follows
    // the code instead of being typed.
    salesName.source = QStringLiteral("salesno");
    salesName.lookup = lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno"));
    FieldDecl status = fields::choice(QStringLiteral("contype"), "處理狀況", FieldKind::Options,
                                      {QStringLiteral("成功"), QStringLiteral("失敗"), QStringLiteral("其他")});
    auto text = [](const char *field, const char *caption) {
        return phrased(fields::text(QString::fromUtf8(field), caption));
    };
    d.fields = {remark,
                text("mcontact", "主聯絡人"),
                dated("birthday", "生        日"),
                text("sextype", "星        座"),
                text("mtel", "電        話"),
                text("mmobile", "行動電話"),
                text("mfax", "傳        真"),
                posin,
                text("memail", "E - MAIL"),
                blood,
                sales,
                salesName,
                text("ctmgrade", "客戶等級"),
                text("prigrade", "價格等級"),
                text("dts", "客戶來源"),
                text("contname", "洽談對象"),
                dated("clsdate", "結案日期"),
                dated("pclsdate", "預計成交日"),
                dated("lastdate", "最近聯絡日"),
                dated("nextdate", "下次聯絡日"),
                status};
    d.size = QSize(820, 620);
    return d;
}

} // namespace

QList<XColumn> contactColumns(const QSqlDatabase &db)
{
    // The job titles as a drop-down (their first 10 bytes are what the field holds).
    QStringList titles;
    QSqlQuery q(db);
    // If the query fails the list stays empty and the column is still returned, just without
    // choices.
    if (q.exec(QStringLiteral("SELECT \"posiname\" FROM \"posin\" ORDER BY \"line_no\", \"_id\"")))
        while (q.next())
            titles << text::big5Left(q.value(0).toString().trimmed(), 10);
    XColumn title = column("posiname", "職    稱");
    title.choices = titles;
    return {column("line_no", "項次"), column("atten", "聯絡人姓名"), column("deptname", "部門名稱"), title,
            column("tel", "電     話"), column("telext", "分    機"), column("rem", "備      註")};
}

QList<XColumn> talkColumns()
{
    XColumn tick = column("artype", "到府拜訪");
    tick.tick = true;
    XColumn memo = column("rmemo", "詳細內容");
    memo.buttonText = QStringLiteral("內       容");
    return {column("line_no", "項次"),     column("recdate", "洽談日期"), column("salesname", "負責業務"),
            column("atten", "聯  絡  人"), column("wkcond", "處理狀況"),  tick,
            column("rnote", "洽談摘要"),   memo};
}

QList<XColumn> productColumns()
{
    KeyInputProps goods = KeyInputProps::bare();
    goods.pshowform = QStringLiteral("seekgood");
    goods.pshowselect = QStringLiteral("goods");
    goods.pshowkey = QStringLiteral("goodno");
    goods.pshoworder = QStringLiteral("goodn");
    goods.pshowrow = 5;
    goods.pshowcol = 5;
    XColumn code(QStringLiteral("goodno"), QStringLiteral("品項代號"), true, goods);
    XColumn name(QString(), QStringLiteral("品項名稱"));
    // The column has no field of its own; its text comes from a query on goods by the row's
    // goodno, run at each call.
    name.value = [](const db::BufferedView &v, int row) {
        // A cell shows no message: blank when the name cannot be read.
        return nameOf(v.database(), "goods", "goodno", "goodname", v.value(row, QStringLiteral("goodno")).toString())
            .value(QStringLiteral("name"))
            .toString();
    };
    // Held within 0 to 4 whatever the setting says: 6 becomes 4 and -1 becomes 0. It is read while
    // the columns are built, so a changed setting reaches only grids built later.
    const int places = qBound(0, int(settingNumber(QStringLiteral("price_decimals"), 1)), 4);
    auto price = [places](const char *field, const char *caption) {
        XColumn c = column(field, caption);
        c.decimals = places;
        // Keeps a price within 14 characters, the decimal point included: 2 places leave 11 whole
        // digits (11 + 1 + 2), and 0 places need no point, so all 14 are whole digits.
        c.wholeDigits = places == 0 ? 14 : 13 - places;
        return c;
    };
    return {column("line_no", "項次"),   code, name, column("gnote", "品名說明"),
            price("qprice", "客報價"), price("dprice", "同業價"), price("pamount", "毛利(客-同)"),
            column("grem", "備   註")};
}

// Call it once per grid and after the columns are set: a second call would connect the button
// again and open the memo twice, and a later setColumns would replace the double-click callback.
void wireTalkGrid(stdforms *window, xbrowse *grid, const QString &memoWindow)
{
    QList<XColumn> cols = grid->columns();
    for (XColumn &c : cols)
        if (c.field == QLatin1String("salesname"))
            c.onDoubleClick = [window, grid](int row) {
                db::BufferedView *v = grid->view();
                // Checked at the click and not when wiring, because the window's mode can change
                // while it is open.
                if (!v || !modeTakesInput(window->mode()) || !FormFactory::instance().has(QStringLiteral("seeksales")))
                    return;
                const QString code = showForm(QStringLiteral("seeksales"), {QString(), 10, 10});
                if (code == QLatin1String("NOSHOW"))
                    return;
                // The name of the moment: a later change of the staff record does not reach the row.
                const db::QueryResult name = nameOf(v->database(), "sales", "salesno", "salesname", code);
                // A failed read ends here, so the row keeps the name it had.
                if (shownAsFailed(QStringLiteral("sales"), name))
                    return;
                v->setValue(row, QStringLiteral("salesname"), name.value(QStringLiteral("name")).toString());
            };
    grid->setColumns(cols);
    // The handler ignores which column was clicked, so a second button column in this grid would
    // open the memo as well.
    QObject::connect(grid, &xbrowse::buttonClicked, window, [window, grid, memoWindow](int row, const QString &) {
        db::BufferedView *v = grid->view();
        if (!v || row < 0 || row >= v->rowCount())
            return;
        // Must come before showForm, since the memo window takes the view's current row: without
        // it, a click on row 3 while row 0 is current would open the memo of row 0.
        v->goTo(row);
        showForm(memoWindow, {window->pcondflag(), QVariant::fromValue<QObject *>(formSession(window))});
    });
}

void wireProductGrid(xbrowse *grid)
{
    QList<XColumn> cols = grid->columns();
    for (XColumn &c : cols)
        if (c.field == QLatin1String("dprice"))
            c.onLeave = [grid](int row) {
                db::BufferedView *v = grid->view();
                if (!v || row < 0 || row >= v->rowCount())
                    return;
                const Decimal margin = number(v->value(row, QStringLiteral("pamount")));
                // With qprice 120, dprice 100 and pamount 0 the margin becomes 20. If dprice is
                // later changed to 90, pamount stays 20 until someone sets it back to 0.
                const Decimal now = productMargin(number(v->value(row, QStringLiteral("qprice"))),
                                                  number(v->value(row, QStringLiteral("dprice"))), margin);
                if (now != margin)
                    v->setValue(row, QStringLiteral("pamount"), QVariant::fromValue(now));
            };
    grid->setColumns(cols);
}

void registerMemoWindow(const QString &name, const QString &view)
{
    // The creator runs later, each time the window is asked for, so it captures name and view by
    // value; references would dangle once this call returns.
    FormFactory::instance().registerForm(name, [name, view] { return new TalkMemo(name, view); });
}

Decimal productMargin(Decimal quoted, Decimal trade, Decimal margin)
{
    // Equal prices give 0 again, so such a row is still calculated afresh the next time its trade
    // price is left.
    return margin.isZero() ? quoted - trade : margin;
}

void registerDetailWindows()
{
    registerShape(udfDecl());
    registerDetail<TalkRecords>(QStringLiteral("ctmritem"));
    registerMemoWindow(QStringLiteral("recform_uv"), kTalks);
    registerDetail<PitchedProducts>(QStringLiteral("ctmsitem"));
    registerDetail<Contacts>(QStringLiteral("ctmcitem"));
    registerShape(headerDecl());
}

} // namespace vm::customers

