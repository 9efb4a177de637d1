// The stay search and pick windows and the customer stay history.

#include "booking/staysearch.h"

#include "common/appcontext.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace vm::booking {

namespace {

// Builds the empty form of a fixed-width key: a window that ends without a choice returns as many
// blanks as the key has characters.
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The stay fields the two stay hit lists show.
QList<SeekColumn> stayColumns(const QList<QPair<const char *, const char *>> &cols)
{
    QList<SeekColumn> out;
    for (const auto &[field, caption] : cols)
        out << SeekColumn{L(field), QString::fromUtf8(caption)};
    return out;
}

} // namespace

// ---- staysfmt -------------------------------------------------------------------------------------

StaySearchWindow::StaySearchWindow() : lookupwindow(L("stdforms"))
{
    setWindowTitle(QStringLiteral("住宿單據查詢"));
}

// The stay and booking numbers are looked up when their box is left, but the customer name follows
// each change of the customer code. That also covers a code set by the program, so leaveStay sets
// off the name lookup when it fills the customer box.
void StaySearchWindow::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_stay = codeInput(L("stayno"), QStringLiteral("住宿單號"), L("seekstay"), L("stay"), L("stayno"), 15);
    m_booking = codeInput(L("salcno"), QStringLiteral("訂單單號"), L("seekorsalc"), L("orsalc"), L("salcno"), 15);
    m_customer = codeInput(L("ctmno"), QStringLiteral("客戶代號"), L("seekctm"), L("ctm"), L("ctmno"), 10);
    m_name = textInput(L("ctmname"), 100);
    // The name is only shown; it is filled from the stay, the booking or the customer file.
    m_name->setEnabled(false);
    auto *ctmRow = new QHBoxLayout;
    ctmRow->addWidget(m_customer);
    ctmRow->addWidget(new QLabel(QStringLiteral("客戶名稱"), this));
    ctmRow->addWidget(m_name, 1);
    lay->addWidget(m_stay);
    lay->addWidget(m_booking);
    lay->addLayout(ctmRow);
    addDateRange(lay, QStringLiteral("查詢住宿日期範圍"), m_from, m_to);
    addButtons(lay);
    whenLeft(m_stay, [this] { leaveStay(); });
    whenLeft(m_booking, [this] { leaveBooking(); });
    connect(m_customer->Text1(), &QLineEdit::textChanged, this, [this] { showCustomerName(); });
}

// Both ends of the range start at today's date, so confirming without any input lists only the
// stays registered today.
void StaySearchWindow::onInit(const QVariantList &args)
{
    lookupwindow::onInit(args);
    m_from->setDate(app()._xtoday);
    m_to->setDate(app()._xtoday);
    m_stay->Text1()->setFocus();
}

// A stay number settles the search alone, so the other inputs are locked while it is filled and
// opened again once it is left empty. The lock does not depend on the number being on file; a stay
// that is found also shows its booking, customer and date.
void StaySearchWindow::leaveStay()
{
    const QString no = m_stay->value().trimmed();
    const bool typed = !no.isEmpty();
    enableAll({m_booking->Text1(), m_customer->Text1(), m_from, m_to}, !typed);
    if (!typed)
        return;
    // The values come back in the order of the field list, and the indexes 0 to 3 below rely on
    // it.
    const QVariantList row = shownFirstRow(database(), L("stay"), L("stayno"), no,
                                        {L("salcno"), L("ctmno"), L("ctmname"), L("datadate")});
    if (row.isEmpty())
        return;
    m_booking->Text1()->setText(row.at(0).toString());
    // Setting the customer code runs showCustomerName at once, which may write the name from the
    // customer file. The name recorded on the stay is therefore set afterwards, so that it is the
    // one that remains.
    m_customer->Text1()->setText(row.at(1).toString());
    m_name->setText(row.at(2).toString());
    // A stay without a readable date gives an invalid QDate, which QDateEdit ignores, so the range
    // then keeps its former dates.
    const QDate d = QDate::fromString(row.at(3).toString(), Qt::ISODate);
    m_from->setDate(d);
    m_to->setDate(d);
}

// Fills the customer code and name of the booking into the two boxes, paired by position. Unlike a
// stay number, a booking number leaves the other inputs open, because it narrows the date search
// instead of replacing it.
void StaySearchWindow::leaveBooking()
{
    showRow(L("orsalc"), L("salcno"), m_booking->value().trimmed(), {L("ctmno"), L("ctmname")},
            {m_customer->Text1(), m_name});
}

// Runs on each change of the code, so partly typed codes are looked up too. An empty code or one
// without a hit leaves the name box as it stands.
void StaySearchWindow::showCustomerName()
{
    const QString code = m_customer->value().trimmed();
    if (code.isEmpty())
        return;
    const QVariantList row = shownFirstRow(database(), L("ctm"), L("ctmno"), code, {L("ctmname")});
    if (!row.isEmpty())
        m_name->setText(row.at(0).toString());
}

// The result goes into pkeyvalue before the window is released. It is the typed stay number, the
// number picked from the hit list, or 15 blanks when the list gave none.
void StaySearchWindow::ok()
{
    const QString stay = padded(m_stay->value(), 15);
    pkeyvalue = stay;
    // A typed number is returned as it is, without checking that such a stay exists. For example,
    // S001 comes back followed by 11 blanks.
    if (!stay.trimmed().isEmpty()) {
        release();
        return;
    }
    // Dates are compared as ISO text, whose alphabetical order is also the date order; both end
    // days are included.
    QString where = L("datadate >= :d1 AND datadate <= :d2 AND datadate <> ''");
    QVariantHash binds{{L("d1"), m_from->date().toString(Qt::ISODate)},
                       {L("d2"), m_to->date().toString(Qt::ISODate)}};
    const QString booking = m_booking->value().trimmed();
    // The condition and its bind value are added together, so the statement has no placeholder
    // without a value when no booking is given.
    if (!booking.isEmpty()) {
        where += L(" AND rtrim(salcno) = :b");
        binds.insert(L("b"), booking);
    }
    // The hits are ordered by stay number and handed to the list window as an object pointer, so
    // the list shows this view and runs no search of its own.
    db::BufferedView *hits = rows(L("stay"), where, binds, {L("stayno")});
    const QString picked = showForm(L("lookstay"), {QVariant::fromValue<QObject *>(hits)});
    // An empty answer and NOSHOW both mean that nothing was picked. Either becomes blanks, which
    // keeps this case apart from cancelling the search window itself.
    pkeyvalue = picked.trimmed().isEmpty() || picked == QLatin1String("NOSHOW") ? blanks(15) : padded(picked, 15);
    release();
}

void StaySearchWindow::cancel()
{
    // Cancelling returns the word NOSHOW filled to 10 characters, so a caller can tell it from the
    // blanks of a search without a choice.
    pkeyvalue = L("NOSHOW") + blanks(4);
    release();
}

// ---- orcshstaysfmt --------------------------------------------------------------------------------

SettlementStaySearch::SettlementStaySearch()
    : customersearch({L("orcashstaysfmt"), "住宿資料查詢視窗", L("stay"), L("stayno"),
                      QStringLiteral("住宿單號"), L("seekstay"), L("lookstay2"), 15, true})
{
}

void SettlementStaySearch::buildControls()
{
    // The base class has to build its controls first, since the connection below needs the stay
    // and phone inputs. The phone box opens again as soon as the stay number is empty or only
    // blanks.
    customersearch::buildControls();
    // A typed stay number leaves the phone out.
    connect(stayInput()->Text1(), &QLineEdit::textChanged, this,
            [this](const QString &t) { phoneInput()->setEnabled(t.trimmed().isEmpty()); });
}

// ---- staycsfmt ------------------------------------------------------------------------------------

StayCustomerSearch::StayCustomerSearch() : lookupwindow(L("outpcsfmt"))
{
    setWindowTitle(QStringLiteral("客戶資料查詢視窗"));
    // Takes the maximize and minimize buttons off and keeps the other window flags.
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
}

// The order in which boxes enter m_boxes is a contract with ok, which reads them by index: 0
// customer code, 1 idno, 2 tel1, 3 ctmname, 4 addressc. A new input placed in between would shift
// the searches to the wrong box.
void StayCustomerSearch::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_customer = codeInput(L("ctmno"), QStringLiteral("客戶代號"), L("seekctm"), L("ctm"), L("ctmno"), 10);
    lay->addWidget(m_customer);
    m_boxes << m_customer->Text1();
    auto *grid = new QGridLayout;
    // Each entry gives the object name, the caption and the input width; the order sets both the
    // grid rows and the indexes from 1 on.
    const QList<std::tuple<const char *, const char *, int>> inputs{{"idno", "統一編號", 8},
                                                                    {"tel1", "電        話", 20},
                                                                    {"ctmname", "客戶名稱", 50},
                                                                    {"addressc", "公司地址", 60}};
    int row = 0;
    for (const auto &[name, caption, width] : inputs) {
        QLineEdit *box = textInput(L(name), width);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(box, row++, 1);
        m_boxes << box;
    }
    lay->addLayout(grid);
    addButtons(lay);
    // Connected after the list is complete, so a change in one box can lock or open all the
    // others.
    for (QLineEdit *b : std::as_const(m_boxes))
        connect(b, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
}

// Allows one search term at a time. Typing a phone number disables the other four boxes, and
// clearing it enables all five again. Should several be filled at once, the first in list order
// stays open.
void StayCustomerSearch::updateEnabled()
{
    QLineEdit *filled = nullptr;
    for (QLineEdit *b : std::as_const(m_boxes))
        if (!filled && !b->text().trimmed().isEmpty())
            filled = b;
    for (QLineEdit *b : std::as_const(m_boxes))
        b->setEnabled(!filled || b == filled);
}

// Follows the order of the boxes: a customer code is returned as typed, a tax id is looked up
// directly, and phone, name or address lead to a hit list. Codes are returned filled to 10
// characters, the width of the customer key.
void StayCustomerSearch::ok()
{
    const auto text = [this](int n) { return m_boxes.at(n)->text().trimmed(); };
    db::BufferedView *hits = nullptr;
    if (!text(0).isEmpty()) {
        pkeyvalue = padded(m_customer->value(), 10);
    } else if (!text(1).isEmpty()) {
        // The number as typed, filled out to 8 characters, against the first 8 of the tax id.
        const db::QueryResult r = db::runQuery(
            database(), L("SELECT ctmno FROM ctm WHERE substr(idno || '        ', 1, 8) = ? ORDER BY ctmno, \"_id\" LIMIT 1"),
            {padded(m_boxes.at(1)->text(), 8)});
        // After a failed read the window stays open with its input, so the search can be tried
        // again.
        if (shownAsFailed(L("ctm"), r))
            return;
        // Both sides were compared at 8 characters, so a typed 1234 finds only an id that is
        // exactly 1234, not 12345678. Without a hit pkeyvalue is left unchanged, and the window
        // still closes.
        if (r.found())
            pkeyvalue = padded(r.value(L("ctmno")).toString(), 10);
    } else {
        // The entries are tried in this order and the first one with text decides the search. A
        // phone number must match from its start in one of five number fields, while name and
        // address may match anywhere in the field.
        hits = rowsOfFirstFilled(
            L("ctm"),
            {{text(2),
              L("(tel1 LIKE :v || '%' OR tel2 LIKE :v || '%' OR fax1 LIKE :v || '%' OR fax2 LIKE :v || '%' "
                "OR motel2 LIKE :v || '%')"),
              {L("tel1"), L("tel2"), L("fax1"), L("fax2"), L("motel2")}},
             {text(3), L("ctmname LIKE '%' || :v || '%'"), {L("ctmname")}},
             {text(4),
              L("(addressc LIKE '%' || :v || '%' OR addressr LIKE '%' || :v || '%')"),
              {L("addressc"), L("addressr")}}});
    }
    // Without a hit view there is nothing to show, as after a code or tax id, and the pick list is
    // skipped.
    if (hits) {
        const QString picked = showForm(L("lookctm"), {QVariant::fromValue<QObject *>(hits)});
        // Leaving the list without a choice yields 10 blanks, so NOSHOW is not passed on as if it
        // were a customer code.
        pkeyvalue = picked == QLatin1String("NOSHOW") ? blanks(10) : padded(picked, 10);
    }
    release();
}

// ---- ctmstay --------------------------------------------------------------------------------------

CustomerStays::CustomerStays() : stdforms(L("ctmstay"))
{
    setWindowTitle(QStringLiteral("客戶歷史住宿資料"));
    resize(900, 420);
}

// Builds a window for looking only: both head boxes are read-only, the grid takes no edits and
// selects whole rows, and the one button closes it. The grid gets its model later, in onInit, once
// the customer is known.
void CustomerStays::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    m_number = new QLineEdit(this);
    m_number->setObjectName(L("ctmno"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(L("ctmname"));
    for (QLineEdit *b : {m_number, m_name})
        b->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("客戶代號"), this));
    head->addWidget(m_number);
    head->addWidget(new QLabel(QStringLiteral("客戶名稱"), this));
    head->addWidget(m_name, 1);
    lay->addLayout(head);
    m_grid = new QTableView(this);
    m_grid->setObjectName(L("grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    lay->addWidget(m_grid, 1);
    auto *row = new QHBoxLayout;
    auto *close = textToolButton(this, L("command1"), QStringLiteral("離開"), L("Close"));
    row->addStretch(1);
    row->addWidget(close);
    lay->addLayout(row);
    connect(close, &QAbstractButton::clicked, this, [this] { release(); });
}

// Expects the customer number and name as the first two arguments; a missing one is shown as
// empty. The name is displayed as passed and not looked up.
void CustomerStays::onInit(const QVariantList &args)
{
    const QString number = args.value(0).toString();
    m_number->setText(number);
    m_name->setText(args.value(1).toString());
    // Without an open store this is a default, invalid connection.
    const QSqlDatabase conn = db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();

    // The stays of the customer in stored order, with the names of their room and room type.
    db::ViewDef def;
    def.name = L("ctmstay_rows");
    def.kind = db::ViewKind::Seek;
    def.database = L("OR");
    def.sourceTables = {L("stay"), L("house"), L("housetype")};
    // Room and type names come from subqueries limited to one row instead of joins. A room number
    // stored twice therefore does not double a stay, and a stay whose room is not on file is still
    // listed, with empty names. The test for an empty :c keeps a blank customer number from
    // listing the stays that have no customer.
    def.sql = L("SELECT s.\"_id\", s.stayno, s.hsno, "
                "(SELECT h.hsname FROM house h WHERE h.hsno = s.hsno ORDER BY h.\"_id\" LIMIT 1) AS hsname, "
                "(SELECT t.hstname FROM housetype t WHERE t.hstno = (SELECT h.hstno FROM house h "
                "WHERE h.hsno = s.hsno ORDER BY h.\"_id\" LIMIT 1) ORDER BY t.\"_id\" LIMIT 1) AS hstname, "
                "s.stdate, s.enddate, s.hamount, s.samount, s.tax, s.tamount FROM stay s "
                "WHERE :c <> '' AND rtrim(s.ctmno) = :c ORDER BY s.\"_id\"");
    auto *v = new db::BufferedView(def, conn, this);
    // The parameter must be set before requery runs the statement; it is trimmed because the
    // statement compares with the trimmed column.
    v->setParam(L("c"), number.trimmed());
    // A failure is only logged; the window opens all the same and the grid is still given its
    // model.
    if (!v->isValid() || !v->requery())
        qWarning("ctmstay: %s", qPrintable(v->lastError()));
    m_list = v;
    // Limits the setting to 0 to 4 decimals: a setting of 6 shows 4, a negative one shows none.
    const int places = qBound(0, settingNumber(L("amount_decimals"), 0), 4);
    // Builds a column that formats its amount as text with the chosen decimals. The field name and
    // places are captured by value, because the grid calls the formatter long after onInit has
    // returned. The caption stays empty here and is filled in by the loop below.
    const auto amount = [places](const char *field) {
        const QString f = L(field);
        return SeekColumn{f, {}, [f, places](const db::BufferedView &view, int row) {
                              return QVariant(view.value(row, f).value<text::Decimal>().toString(places));
                          }};
    };
    QList<SeekColumn> cols = stayColumns({{"stayno", "住宿單號"},
                                          {"hsno", "客房編號"},
                                          {"hsname", "客房名稱"},
                                          {"hstname", "房型名稱"},
                                          {"stdate", "入住起日"},
                                          {"enddate", "入住止日"}});
    const QList<QPair<const char *, const char *>> amounts{
        {"hamount", "房價總計"}, {"samount", "消費金額"}, {"tax", "稅金"}, {"tamount", "應收總計"}};
    // The amounts are appended after the plain columns, so the grid reads from stay and room to
    // dates and then money.
    for (const auto &[field, caption] : amounts) {
        SeekColumn c = amount(field);
        c.caption = QString::fromUtf8(caption);
        cols << c;
    }
    m_grid->setModel(new SeekColumnModel(v, cols, this));
    // An empty list has no first row to select.
    if (m_grid->model()->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

// ---- registration ---------------------------------------------------------------------------------

void registerStaySearch()
{
    // The names registered here are the strings other windows open these by, such as seekstay in
    // the stay number inputs, so changing one means changing its users too.
    registerSeekWindow({L("seekstay"),
                        QStringLiteral("住宿單選擇視窗"),
                        L("stay_sv"),
                        {{L("stayno"), QStringLiteral("住宿單號")}, {L("ctmname"), QStringLiteral("客戶名稱")}}});
    // The list StaySearchWindow opens with its hits. Its empty answer is 15 blanks, the width of
    // the stay number, which that window trims to recognise that nothing was picked.
    registerShape(HitListDecl{L("lookstay"), "住宿資料瀏覽",
                              L("stayno"),
                              stayColumns({{"stayno", "住宿單號"},
                                           {"datadate", "登記日期"},
                                           {"salcno", "訂房單號"},
                                           {"ctmname", "客戶名稱"}}),
                              blanks(15),
                              {520, 380},
                              true});
    // The variant named by SettlementStaySearch: it shows customer code and phone in place of the
    // registration date and booking number.
    registerShape(HitListDecl{L("lookstay2"), "住宿資料瀏覽",
                              L("stayno"),
                              stayColumns({{"stayno", "住宿單號"},
                                           {"ctmno", "客戶代號"},
                                           {"ctmname", "客戶名稱"},
                                           {"tel1", "客戶電話"}}),
                              blanks(15),
                              {520, 380},
                              true});

    // Unlike the two hit lists, which are handed a finished view, this one names its table and
    // key.
    BrowseDecl b;
    b.name = L("lookstaybrs");
    b.title = "住宿資料瀏覽";
    b.table = L("stay");
    b.key = L("stayno");
    b.columns = stayColumns({{"stayno", "住宿單號"},
                             {"ctmno", "客戶代號"},
                             {"ctmname", "客戶姓名"},
                             {"ctmidno", "身分證號"},
                             {"tel1", "電話"},
                             {"mobtel", "行動電話"},
                             {"salcno", "訂房單號"}});
    // Each sort entry refers to a field that is also among the columns above, so the order chosen
    // can be seen in the grid.
    b.sorts = {{"住宿單號", L("stayno")}, {"客戶代號", L("ctmno")},  {"客戶名稱", L("ctmname"), 99},
               {"身分證號", L("ctmidno")}, {"電話", L("tel1")},      {"行動電話", L("mobtel")},
               {"訂房單號", L("salcno")}};
    b.cancelValue = blanks(15);
    b.findCaption = "速        查";
    b.highlightColor = QColor(128, 255, 128);
    b.sortHeaderColor = QColor(236, 236, 255);
    b.headerColor = QColor(236, 233, 216);
    b.highlightCurrentRow = false;
    b.size = {780, 460};
    registerShape(b);

    // Binds each window class to the name it is opened by. CustomerStays needs the customer number
    // and name passed when it is opened, since it has no input for them.
    registerShape<StaySearchWindow>(L("staysfmt"));
    registerShape<SettlementStaySearch>(L("orcshstaysfmt"));
    registerShape<StayCustomerSearch>(L("staycsfmt"));
    registerShape<CustomerStays>(L("ctmstay"));
}

} // namespace vm::booking
