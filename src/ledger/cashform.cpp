// The voucher form cash, its search cashsfmt with the result list lookcash, the line browse
// lookcashbrs, the pick lists seekcash and seekcosti and the item list costi.

#include "ledger/cashform.h"

#include "common/appcontext.h"
#include "common/docnumbering.h"
#include "common/formatters.h"
#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "framework/cmdmenu.h"
#include "framework/cmdmenu2.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/phrasepicker.h"
#include "framework/xbrowse.h"
#include "ledger/voucherrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/trim.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace vm::ledger {

using text::Decimal;

namespace {

// Counted in Big5 bytes, not characters: 50 bytes hold 25 Chinese characters.
constexpr int kRemBytes = 50;

int amountDecimals()
{
    return settings::ledgerAmountDecimals.value();
}

// A line's amount in the places of the ledger's amounts, as the header's totals show them.
XColumn amountColumn(const char *field, const char *caption, int places)
{
    XColumn c(L(field), QString::fromUtf8(caption));
    c.decimals = places;
    return c;
}

// Builds a column with no field of its own: its text is looked up from the code in the same row
// whenever the cell is asked for, one query each time. The lambda keeps the bare pointers, so the
// names passed in must be string literals or live as long as the column.
XColumn nameColumn(const QString &caption, const char *codeField, const char *table, const char *key,
                   const char *name)
{
    XColumn c(QString(), caption);
    c.value = [codeField, table, key, name](const db::BufferedView &v, int row) {
        return nameOf(v.database(), L(table), L(key), L(name), v.value(row, L(codeField)).toString());
    };
    return c;
}

KeyInputProps lookup(const char *picker, const char *table, const char *key, const char *order)
{
    KeyInputProps p = lookupIn(L(picker), L(table), L(key), L(order));
    p.pshowcol = 5;
    return p;
}

QString dateFormat()
{
    return settings::dateFormat.text();
}

} // namespace

// Table and field names cannot be bound as parameters, so they are quoted into the text, while the
// code is bound. A blank code answers without touching the database. If several rows share a code,
// the one with the lowest _id gives the name.
db::QueryResult readName(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &nameField,
                         const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return db::QueryResult::done();
    return db::runQuery(db,
                        QStringLiteral("SELECT %1 AS name FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT 1")
                            .arg(db::quoteName(nameField), db::quoteName(table), db::quoteName(keyField)),
                        {c});
}

// Returns just the text and drops the rest of the result, so a caller that has to tell a failed
// query from an unknown code needs readName.
QString nameOf(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &nameField,
               const QString &code)
{
    return readName(db, table, keyField, nameField, code).value(QStringLiteral("name")).toString();
}

// ---- the voucher form ------------------------------------------------------------------------

FormDecl cashDecl()
{
    FormDecl d;
    d.name = L("cash");
    d.title = "收支帳款管理系統";
    d.view = L("cash_v");
    d.key = L("tradeno");
    d.keyCaption = "收支單號";
    // Typing the number is tied to vouchers not having running numbers. With them, afterNew
    // proposes a number and prepareSave takes the final one.
    d.keyEntry = {KeyEntry::TypedOnly, [] { return !CashForm::runningNumbers(); }, L("datadate")};
    d.picker = L("seekcash");
    d.modal = true;
    d.session = SessionKind::Opener;
    d.helpTopic = L("cash");
    d.columns = 3;
    FieldDecl date = fields::of(L("datadate"), "傳票日期", FieldKind::Date);
    date.calendarButton = true;
    // Read once here, so the header totals and the line amounts of one form use the same number of
    // places even if the setting changes while it is open.
    const int dec = amountDecimals();
    // The totals show the comma picture of 14 characters: 999,999,999.99 for two places.
    const QString totals = getpiccomma(14, dec);
    // The two totals share one caption, income first and expense second. Their values come from
    // sumLines, which overwrites them from the lines.
    d.fields = {date, numberPicture(fields::of(L("tpricea"), "總    計", FieldKind::Number), totals),
                numberPicture(fields::of(L("tpriceb"), "", FieldKind::Number), totals)};
    // The item, customer and goods codes each have a pick list, and the name column after each of
    // them follows its code, so no name is stored with the line.
    d.lines = {LineGridDecl{L("cashi_v"),
                            {XColumn(L("line_no"), QStringLiteral("項次")),
                             XColumn(L("itemno"), QStringLiteral("科目代號"), true,
                                     lookup("seekcosti", "costi", "itemno", "itemn")),
                             nameColumn(QStringLiteral("科目名稱"), "itemno", "costi", "itemno", "itemname"),
                             XColumn(L("rem"), QStringLiteral("摘要說明")),
                             amountColumn("tpricea", "收入", dec),
                             amountColumn("tpriceb", "支出", dec),
                             XColumn(L("checkno"), QStringLiteral("支票號碼")),
                             XColumn(L("cashdate"), QStringLiteral("兌現日期")),
                             XColumn(L("paybank"), QStringLiteral("付款銀行")),
                             amountColumn("amount", "票面金額", dec),
                             XColumn(L("ctmno"), QStringLiteral("客戶代號"), true,
                                     lookup("seekctm", "ctm", "ctmno", "ctmn")),
                             nameColumn(QStringLiteral("客戶名稱"), "ctmno", "ctm", "ctmno", "ctmname"),
                             XColumn(L("goodno"), QStringLiteral("品項代號"), true,
                                     lookup("seekgood", "goods", "goodno", "goodn")),
                             nameColumn(QStringLiteral("品項名稱"), "goodno", "goods", "goodno", "goodname")},
                            0}};
    d.onNew = {newValues::today(L("datadate"))};
    d.queryWindow = L("cashsfmt");
    d.queryTestsNoShow = true;
    // Ten matches the width of the blank key that query hands to the search and that the search
    // returns when nothing was chosen.
    d.resultBlanks = 10;
    d.browseWindow = L("lookcashbrs");
    d.printWindow = L("pcashfmt");
    d.size = {980, 560};
    return d;
}

CashForm::CashForm() : docform(cashDecl()) {}

bool CashForm::runningNumbers()
{
    return numberingOf(DocumentKind::Voucher).running();
}

// Ties the form's own rules to the command bar and to the line view. Numbering and totals hang on
// the view's signals, so they follow a change to the lines whichever part of the program made it.
void CashForm::onOpened(const QVariantList &)
{
    CommandBar *b = commands();
    if (!b)
        return;
    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    // The result is passed on to the Save step, so every refusal in prepareSave has to return
    // false.
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->steps(CommandBar::Save).after = [this] {
        if (lines())
            lines()->first();
    };
    if (db::BufferedView *v = lines()) {
        connect(v, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { numberAppended(first, last); });
        // Removing a row emits no dataChanged for its amounts, so the totals need this connection
        // of their own.
        connect(v, &QAbstractItemModel::rowsRemoved, this, [this] { sumLines(); });
        // The totals are summed again only if the changed block touches an amount column. With the
        // amounts in columns 4 and 5, a change over columns 3 to 6 sums once and returns, while
        // one in column 2 does nothing.
        connect(v, &QAbstractItemModel::dataChanged, this, [this, v](const QModelIndex &a, const QModelIndex &z) {
            const int ca = v->columnIndex(L("tpricea")), cb = v->columnIndex(L("tpriceb"));
            for (int c : {ca, cb})
                if (c >= a.column() && c <= z.column()) {
                    sumLines();
                    return;
                }
        });
    }
    // A table view gets its mouse events through its viewport, so a filter on the view itself
    // would miss the double click that eventFilter looks for.
    if (xbrowse *g = lineGrid(1))
        g->Grid1()->viewport()->installEventFilter(this);
}

// The proposed number is for display while the voucher is being entered. prepareSave replaces it
// with the number it takes, so nothing should rely on it before the save.
void CashForm::afterNew()
{
    master()->setValue(L("datadate"), app()._xtoday);
    if (runningNumbers())
        master()->setValue(L("tradeno"), numberingOf(DocumentKind::Voucher).propose(master()->database()));
}

// Gives a line number to new rows that have none and leaves a row that brings its own number as it
// is. Outside editing it does nothing, so rows that arrive by loading a voucher are not changed.
void CashForm::numberAppended(int first, int last)
{
    db::BufferedView *v = lines();
    if (!editing() || !v)
        return;
    for (int r = first; r <= last; ++r)
        if (v->value(r, L("line_no")).value<Decimal>().isZero())
            v->setValue(r, L("line_no"), QVariant::fromValue(nextLineNumber(*v)));
}

// Computes both totals afresh from all lines instead of adding differences, so calling it
// repeatedly does no harm. It returns early outside editing, where viewing must not alter the
// header, and when there is no header row to write to.
void CashForm::sumLines()
{
    db::BufferedView *v = lines();
    if (!editing() || !v || master()->eof())
        return;
    const VoucherTotals t = voucherTotals(*v);
    master()->setValue(L("tpricea"), QVariant::fromValue(t.income));
    master()->setValue(L("tpriceb"), QVariant::fromValue(t.expense));
}

// The order matters: the checks that can refuse come first, then the number is taken, then the
// totals are written. A voucher refused by the checks therefore spends no running number.
bool CashForm::prepareSave()
{
    db::BufferedView *v = lines();
    if (!v)
        return false;
    const bool adding = mode() == FormMode::Adding;
    QString no = master()->value(L("tradeno")).toString();
    // A blank number is accepted only for a new voucher with running numbers, because its number
    // is taken further down. An existing voucher must have one under either setting.
    if (!(adding && runningNumbers()) && no.trimmed().isEmpty()) {
        msgbox(numberingOf(DocumentKind::Voucher).blankNumberText());
        if (keyInput()->isEnabled())
            keyInput()->Text1()->setFocus();
        return false;
    }
    const QDate date = master()->value(L("datadate")).toDate();
    // With running numbers the lines are checked here under the proposed number, which is not
    // final yet.
    const QString refusal = prepareVoucherLines(*v, no, date);
    if (!refusal.isEmpty()) {
        msgbox(refusal);
        return false;
    }
    if (adding && runningNumbers()) {
        // Taken and stored at once: a save that fails afterwards leaves a gap in the sequence.
        no = numberingOf(DocumentKind::Voucher).take(master()->database());
        // Without a number the save stops here, before the header or the lines have been given a
        // new one.
        if (no.isEmpty())
            return false;
        master()->setValue(L("tradeno"), no);
        // The number taken may differ from the proposed one, for instance when another station
        // saved first. Lines and header are joined by tradeno alone, so a line left with the old
        // number would belong to a different voucher.
        for (int r = 0; r < v->rowCount(); ++r)
            v->setValue(r, L("tradeno"), no);
    }
    // Runs last so that the header is stored with the sums of the lines as they now stand.
    sumLines();
    return true;
}

// Appends a chosen phrase to the remark of one line. Trailing blanks of the old text are dropped
// first, so the phrase follows directly. The result is cut to 50 Big5 bytes: 20 Chinese characters
// plus a phrase of 8 make 56 bytes, so the last three characters are lost.
void CashForm::pickPhrase(int row)
{
    db::BufferedView *v = lines();
    if (!editing() || !v || row < 0 || row >= v->rowCount())
        return;
    const QString phrase = showForm(phrasePickerName(), {QString(), 5, 20});
    if (phrase.startsWith(L("NOSHOW")))
        return;
    const QString text = text::trimBlanksRight(v->value(row, L("rem")).toString()) + phrase;
    v->setValue(row, L("rem"), text::big5Left(text, kRemBytes));
}

// Opens the phrase picker on a double click in the remark column while editing. Returning true
// keeps that click from the grid; every other event goes on to the base class.
bool CashForm::eventFilter(QObject *watched, QEvent *event)
{
    xbrowse *g = lineGrid(1);
    if (g && watched == g->Grid1()->viewport() && event->type() == QEvent::MouseButtonDblClick && editing()) {
        const QModelIndex i = g->Grid1()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // The column is recognised by its field name, not by a fixed position, so reordering the
        // declared columns does not break it.
        if (i.isValid() && i.column() < g->columns().size() && g->columns().at(i.column()).field == L("rem")) {
            pickPhrase(i.row());
            return true;
        }
    }
    return docform::eventFilter(watched, event);
}

// Hands the search the form's own session, so both read through the same database connection.
void CashForm::query()
{
    const QString answer = showForm(L("cashsfmt"), {QString(10, QLatin1Char(' ')),
                                                    QVariant::fromValue<QObject *>(session())});
    // The cancel answer is padded with blanks to ten characters, so only its beginning is
    // compared.
    if (answer.startsWith(L("NOSHOW")))
        return;
    // The vouchers are read again before the move, so that one stored since the form loaded them
    // can be found.
    master()->requery();
    goToKey(answer);
}

// ---- the voucher search ----------------------------------------------------------------------

CashSearch::CashSearch() : stdforms(L("cashsfmt"))
{
    setWindowTitle(QStringLiteral("收支帳款查詢處理"));
}

void CashSearch::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_key = new fgetkey(this);
    m_key->setObjectName(L("fgetkey1"));
    m_key->setCaption(QStringLiteral("收支單號數支"));
    m_key->pshowform = L("seekcash");
    m_key->pshowselect = L("cash");
    m_key->pshowkey = L("tradeno");
    m_key->pshoworder = L("cashn");
    m_key->pshowrow = 3;
    m_key->pshowcol = 5;
    // Ten characters is also the width to which ok pads the key.
    m_key->Text1()->setMaxLength(10);
    lay->addWidget(m_key);
    lay->addWidget(new QLabel(QStringLiteral("查詢傳票日期範圍"), this));
    auto *dates = new QHBoxLayout;
    m_from = new QLineEdit(this);
    m_from->setObjectName(L("bdate"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(L("edate"));
    dates->addWidget(new QLabel(QStringLiteral("從:"), this));
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("至:"), this));
    dates->addWidget(m_to);
    lay->addLayout(dates);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QToolButton(this);
    ok->setObjectName(L("command1"));
    ok->setText(QStringLiteral("確定"));
    auto *cancel = new QToolButton(this);
    cancel->setObjectName(L("command2"));
    cancel->setText(QStringLiteral("取消"));
    m_ok = ok;
    m_cancel = cancel;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    // The local button named ok hides the method of the same name inside this function, hence the
    // explicit this.
    connect(ok, &QAbstractButton::clicked, this, [this] { this->ok(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { this->cancel(); });
    // Cancel can be reached without passing the check on the field being left, while ok runs that
    // check itself.
    LeaveGuard::setFreeTarget(cancel);
    m_key->Text1()->installEventFilter(this);
    resize(420, 160);
}

// Picks the session out of the arguments by type, not by position; the blank key that comes with
// it is no QObject and is passed over. Without a session, ok falls back to the current store.
void CashSearch::onInit(const QVariantList &args)
{
    pkeyvalue = QString(10, QLatin1Char(' '));
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            m_session = s;
    if (m_session)
        setFormSession(this, m_session);
    // Both ends of the range start as today, so confirming at once lists today's vouchers.
    const QString today = text::formatDate(app()._xtoday, dateFormat());
    m_from->setText(today);
    m_to->setText(today);
    setMode(FormMode::Editing);
    m_key->Text1()->setFocus();
}

void CashSearch::datesEnabled(bool on)
{
    m_from->setEnabled(on);
    m_to->setEnabled(on);
}

// The date range counts only when no voucher number is given. Entering the number box enables the
// dates again, and leaving it disables them if a number was typed, so clearing the number brings
// them back. The events are only observed and still reach the box.
bool CashSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_key->Text1()) {
        if (event->type() == QEvent::FocusIn)
            datesEnabled(true);
        else if (event->type() == QEvent::FocusOut)
            datesEnabled(m_key->value().trimmed().isEmpty());
    }
    return stdforms::eventFilter(watched, event);
}

void CashSearch::ok()
{
    // Confirming can happen while a field still has the focus, so that field is checked first; if
    // it does not pass, the window stays open.
    if (!LeaveGuard::instance().checkFocused())
        return;
    // The last argument also cuts text that is too long, so the key always has ten characters:
    // "C001" gets six blanks.
    const QString key = m_key->value().leftJustified(10, QLatin1Char(' '), true);
    pkeyvalue = key;
    // A typed number wins over the dates and is returned as it is, without looking whether such a
    // voucher exists; finding it is left to the caller.
    if (!key.trimmed().isEmpty()) {
        release();
        return;
    }
    bool okFrom = false, okTo = false;
    const QDate from = text::parseDate(m_from->text(), dateFormat(), &okFrom);
    const QDate to = text::parseDate(m_to->text(), dateFormat(), &okTo);
    db::ViewDef def;
    def.database = L("OR");
    def.name = L("cashsfmt_rows");
    def.kind = db::ViewKind::Seek;
    def.sourceTables = {L("cash"), L("cashi")};
    // One row per line; a voucher without lines once, its line columns empty.
    def.sql = L("SELECT c.\"_id\" AS \"_id\", c.\"tradeno\" AS \"tradeno\", c.\"datadate\" AS \"datadate\", "
                "coalesce(i.\"rem\", '') AS \"rem\", coalesce(i.\"amount\", 0) AS \"amount\", "
                "coalesce(i.\"cashdate\", '') AS \"cashdate\", coalesce(i.\"paybank\", '') AS \"paybank\", "
                "coalesce(i.\"checkno\", '') AS \"checkno\" FROM \"cash\" c LEFT JOIN \"cashi\" i "
                "ON i.\"tradeno\" = c.\"tradeno\" WHERE c.\"datadate\" >= :d1 AND c.\"datadate\" <= :d2 "
                "ORDER BY c.\"tradeno\", c.\"_id\", i.\"_id\"");
    // Preference goes to the opener's session, then to the current store. With neither, the
    // connection is an empty one, which the validity check below has to catch.
    const QSqlDatabase conn = m_session ? m_session->database()
                                        : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
    auto rows = std::make_unique<db::BufferedView>(def, conn);
    // Dates are bound in ISO form, year first, because their text order is then the same as their
    // date order: 2026-03-05 sorts before 2026-03-10. The format the user types in follows the
    // setting and need not sort that way.
    rows->setParam(L("d1"), okFrom && from.isValid() ? from.toString(Qt::ISODate) : QStringLiteral(""));
    rows->setParam(L("d2"), okTo && to.isValid() ? to.toString(Qt::ISODate) : QStringLiteral(""));
    // A failed query is only logged. pkeyvalue still holds the ten blanks set above, so the caller
    // gets an answer without a voucher, not a cancel.
    if (!rows->isValid() || !rows->requery()) {
        qWarning("cashsfmt: %s", qPrintable(rows->lastError()));
    } else {
        // The list gets a plain pointer and rows stays the owner, so the view has to live until
        // showForm has returned the answer.
        const QString answer = showForm(L("lookcash"), {QVariant::fromValue<QObject *>(rows.get())});
        // Cancelling the list is turned into ten blanks, not passed on as NOSHOW, so
        // CashForm::query still reads its vouchers again in that case.
        pkeyvalue = answer.startsWith(L("NOSHOW")) || answer.isEmpty() ? QString(10, QLatin1Char(' ')) : answer;
    }
    rows.reset();
    release();
}

// NOSHOW and four blanks make ten characters, the same width as a key. Callers tell the two apart
// by how the answer begins.
void CashSearch::cancel()
{
    pkeyvalue = L("NOSHOW    ");
    release();
}

// ---- lists, pickers and the browse -----------------------------------------------------------

ListDecl itemListDecl()
{
    ListDecl d;
    d.name = L("costi");
    d.title = "費用科目基本資料建立";
    d.view = L("costi_v");
    d.key = L("itemno");
    XColumn defset(L("defset"), QStringLiteral("預設"));
    defset.tick = true;
    XColumn plan(L("plantype"), QStringLiteral("收費方式"));
    plan.choices = {QStringLiteral("一年一次"), QStringLiteral("一月一次"), QStringLiteral("一季一次"),
                    QStringLiteral("自定"), QStringLiteral("半年一次")};
    d.columns = {XColumn(L("itemno"), QStringLiteral("科目代號")),
                 XColumn(L("itemname"), QStringLiteral("科目名稱 ")),
                 XColumn(L("amount"), QStringLiteral("金額")),
                 defset,
                 plan,
                 XColumn(L("planmonth"), QStringLiteral("月")),
                 XColumn(L("planday"), QStringLiteral("日")),
                 XColumn(L("rem"), QStringLiteral("備註"))};
    d.hiddenButtons = {cmdmenu2::prnbtn, cmdmenu2::seabtn};
    // Vouchers and reports name an item by its code: two rows of one code are refused.
    d.refuseRepeatedKeys = true;
    d.modal = true;
    d.session = SessionKind::Private;
    d.size = {900, 420};
    d.helpTopic = L("costi");
    return d;
}

BrowseDecl lineBrowseDecl()
{
    BrowseDecl d;
    d.name = L("lookcashbrs");
    d.title = "收支帳款資料瀏覽";
    // The browse reads the line table, so a voucher with three lines shows three times, and one
    // without lines does not show at all, unlike in the search above.
    d.table = L("cashi");
    d.key = L("tradeno");
    d.joins = {JoinDecl{L("costi"), L("itemno"), L("itemno"), {L("itemname")}},
               JoinDecl{L("ctm"), L("ctmno"), L("ctmno"), {L("ctmname")}},
               JoinDecl{L("goods"), L("goodno"), L("goodno"), {L("goodname")}}};
    // The three names come from the joins above; the other fields, the voucher date among them,
    // must be columns of cashi itself.
    const QList<QPair<const char *, const char *>> cols{
        {"tradeno", "收支單號"},   {"datadate", "傳票日期"},     {"itemno", "科目代號"},
        {"itemname", "科目名稱"},  {"ctmno", "客戶會員代號"},    {"ctmname", "客戶會員名稱"},
        {"goodno", "品項代號"},    {"goodname", "品項名稱"}};
    // One list feeds both the columns and the sort choices, so each column shown can also be
    // sorted by, under the same caption.
    for (const auto &c : cols) {
        d.columns.append(SeekColumn{L(c.first), QString::fromUtf8(c.second)});
        d.sorts.append(BrowseSort{QString::fromUtf8(c.second), L(c.first)});
    }
    d.findCaption = "速        查";
    d.cancelValue = QString(10, QLatin1Char(' '));
    d.size = {900, 460};
    return d;
}

// Makes the voucher windows known by name. The forms refer to each other only through these names,
// so a name changed here must also change in cashDecl, CashSearch or wherever else it is used, and
// the compiler will not notice a mismatch.
void registerVoucherWindows()
{
    registerShape<CashForm>(L("cash"));
    registerShape<CashSearch>(L("cashsfmt"));
    registerShape(itemListDecl());
    registerShape(lineBrowseDecl());
    // These fields must match the column names selected in CashSearch::ok, whose rows this list
    // shows.
    HitListDecl hits{L("lookcash"), "收支帳款資料瀏覽", L("tradeno"),
                     {{L("tradeno"), QStringLiteral("收支單號")},
                      {L("datadate"), QStringLiteral("傳票日期")},
                      {L("rem"), QStringLiteral("摘要說明   ")},
                      {L("amount"), QStringLiteral("票面金額")},
                      {L("cashdate"), QStringLiteral("兌現日期")},
                      {L("paybank"), QStringLiteral("付款銀行")},
                      {L("checkno"), QStringLiteral("支票號碼")}}};
    // Ten blanks on cancel fit the test in CashSearch::ok, which treats them as no voucher chosen.
    hits.cancelResult = QString(10, QLatin1Char(' '));
    hits.size = {760, 380};
    registerShape(hits);
    registerSeekWindow({L("seekcash"), QStringLiteral("收支帳款單號瀏覽視窗"), L("cash_sv"),
                        {{L("tradeno"), QStringLiteral("收支單號")}, {L("datadate"), QStringLiteral("傳票日期")}}});
    SeekDef items{L("seekcosti"), QStringLiteral("費用科目資料選擇視窗"), L("costi_sv"),
                  {{L("itemno"), QStringLiteral("科目代號")}, {L("itemname"), QStringLiteral("科目名稱")}}};
    items.centred = true;
    registerSeekWindow(items);
    // CashForm::pickPhrase opens this window by name, so it is registered along with the voucher
    // windows.
    registerPhrasePicker();
}

} // namespace vm::ledger
