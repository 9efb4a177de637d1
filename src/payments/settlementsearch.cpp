// The settlement search windows and the booking's payment list.

#include "payments/settlementsearch.h"

#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "framework/gridfit.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace vm::payments {

namespace {

// The earliest date of a date box stands for an empty date (shown blank).
const QDate kEmptyDate(1900, 1, 1);

// A date box cannot hold an invalid date, so the minimum date is turned back into one here and
// ok() can test it with isValid(). A typed 1900-01-01 therefore counts as empty too.
QDate boxDate(const QDateEdit *d)
{
    return d->date() == kEmptyDate ? QDate() : d->date();
}

int amountDecimals()
{
    return settings::amountDecimals.value();
}

// The customer of a settlement row: of its stay when it has one, else of its booking.
QVariant customerOf(const db::BufferedView &v, int row, int column)
{
    // A trimmed stay number decides the table, so a stayno of blanks falls through to the booking.
    const QString stay = v.value(row, L("stayno")).toString().trimmed();
    const QStringList fields{L("ctmno"), L("ctmname")};
    const QVariantList found = !stay.isEmpty()
        ? firstRowOf(v.database(), L("stay"), L("stayno"), stay, fields)
        : firstRowOf(v.database(), L("orsalc"), L("salcno"), v.value(row, L("salcno")).toString().trimmed(),
                     fields);
    // The column is an index into the fields above, 0 for the number and 1 for the name. A list
    // too short for it, as when no row was found, gives an empty string.
    return found.value(column, QString());
}

QList<SeekColumn> columns(const QList<QPair<const char *, const char *>> &cols)
{
    QList<SeekColumn> out;
    for (const auto &[field, caption] : cols)
        out << SeekColumn{L(field), QString::fromUtf8(caption)};
    return out;
}

} // namespace

// ---- orcashinsfmt ---------------------------------------------------------------------------------

SettlementSearch::SettlementSearch() : lookupwindow(L("stdforms"))
{
    setWindowTitle(QStringLiteral("收款沖帳查詢處理"));
}

// Builds the boxes that onInit(), the leave steps and ok() use without a null check, so it has to
// run before them.
void SettlementSearch::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_number = codeInput(L("cashino"), QStringLiteral("沖帳單號"), L("seekorcashin"), L("orcashin"), L("cashino"), 10);
    m_booking = codeInput(L("salcno"), QStringLiteral("訂房單號"), L("seekorsalc"), L("orsalc"), L("salcno"), 15);
    m_stay = codeInput(L("stayno"), QStringLiteral("住宿單號"), L("seekstay"), L("stay"), L("stayno"), 15);
    for (fgetkey *k : {m_number, m_booking, m_stay})
        lay->addWidget(k);
    // The three leave steps keep the search to one kind of key: a filled box disables the others,
    // and leaving it blank enables them again.
    whenLeft(m_number, [this] { leaveNumber(); });
    whenLeft(m_booking, [this] { leaveBooking(); });
    whenLeft(m_stay, [this] { leaveStay(); });
    addCustomerLine(lay, m_ctmno, m_name);
    addDateRange(lay, QStringLiteral("查詢沖帳日期範圍"), m_from, m_to);
    for (QDateEdit *d : {m_from, m_to}) {
        // QDateEdit shows the special text when its date equals the minimum, so both settings are
        // needed for an empty box. The text is one space because an empty one would switch the
        // feature off.
        d->setMinimumDate(kEmptyDate);
        d->setSpecialValueText(L(" "));
    }
    addButtons(lay);
}

// The search opens with no lower bound and today as the upper one, so OK without typing lists the
// dated settlements up to today.
void SettlementSearch::onInit(const QVariantList &args)
{
    lookupwindow::onInit(args);
    setRange(QDate(), app()._xtoday);
    m_number->Text1()->setFocus();
}

// QDateEdit ignores an invalid date and would keep the old one, so an empty bound is written as
// kEmptyDate. boxDate() reverses this when ok() reads the boxes.
void SettlementSearch::setRange(const QDate &from, const QDate &to)
{
    m_from->setDate(from.isValid() ? from : kEmptyDate);
    m_to->setDate(to.isValid() ? to : kEmptyDate);
}

// Coming back to the number box sets the booking and stay boxes by what the number holds now,
// before it is left again. The date boxes are not touched here but in leaveNumber(). The event is
// still passed on to the base class.
bool SettlementSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_number->Text1() && event->type() == QEvent::FocusIn)
        enableAll({m_booking->Text1(), m_stay->Text1()}, m_number->value().trimmed().isEmpty());
    return lookupwindow::eventFilter(watched, event);
}

void SettlementSearch::leaveNumber()
{
    const QString no = m_number->value().trimmed();
    // A settlement number names one row, so the dates are shut off as well. A booking or a stay
    // leaves them open, because ok() combines those with the range.
    enableAll({m_booking->Text1(), m_stay->Text1(), m_from, m_to}, no.isEmpty());
    // The fields and the boxes are paired by position: salcno goes with the booking box, stayno
    // with the stay box.
    showRow(L("orcashin"), L("cashino"), no, {L("salcno"), L("stayno")},
            {m_booking->Text1(), m_stay->Text1()});
}

void SettlementSearch::leaveBooking()
{
    const QString no = m_booking->value().trimmed();
    enableAll({m_stay->Text1(), m_number->Text1()}, no.isEmpty());
    showRow(L("orsalc"), L("salcno"), no, {L("ctmno"), L("ctmname")}, {m_ctmno, m_name});
}

// The mirror of leaveBooking(). The customer boxes are shared by both, so they show the customer
// of the key that was left last.
void SettlementSearch::leaveStay()
{
    const QString no = m_stay->value().trimmed();
    enableAll({m_booking->Text1(), m_number->Text1()}, no.isEmpty());
    showRow(L("stay"), L("stayno"), no, {L("ctmno"), L("ctmname")}, {m_ctmno, m_name});
}

// Three sources in order of rank: a typed number is returned at once, then a stay narrows the date
// range, then a booking. The result goes into pkeyvalue before release().
void SettlementSearch::ok()
{
    const QString number = m_number->value();
    if (!number.trimmed().isEmpty()) {
        // The number is returned as typed, padded to the 10 characters of the key, without a look
        // into the store; whether such a settlement exists is left to the caller.
        pkeyvalue = padded(number, 10);
        release();
        return;
    }
    // The range: no lower bound when "從:" is empty; an empty "至:" finds nothing.
    const QDate from = boxDate(m_from), to = boxDate(m_to);
    // Dates are compared as ISO text, which sorts in date order. An empty datadate would sort
    // below any date and pass the upper bound, so it is excluded by its own condition.
    QString where = L("datadate <> '' AND datadate <= :d2");
    QVariantHash binds{{L("d2"), to.isValid() ? to.toString(Qt::ISODate) : QString(L(""))}};
    // The condition 0 stays false whatever is joined to it by AND below, so the pick list still
    // opens, but without rows.
    if (!to.isValid())
        where = L("0");
    if (from.isValid()) {
        where += L(" AND datadate >= :d1");
        binds.insert(L("d1"), from.toString(Qt::ISODate));
    }
    // With both boxes filled the stay alone is used, as the narrower key. For a stay from
    // 2026-12-01 to 2026-12-21 the condition asks for datadate <= 2026-12-21, datadate >=
    // 2026-12-01 and the stay number. The stored number is right-trimmed in the SQL, so trailing
    // blanks do not prevent a match.
    const QString stay = m_stay->value().trimmed();
    const QString booking = m_booking->value().trimmed();
    if (!stay.isEmpty()) {
        where += L(" AND rtrim(stayno) = :s");
        binds.insert(L("s"), stay);
    } else if (!booking.isEmpty()) {
        where += L(" AND rtrim(salcno) = :b");
        binds.insert(L("b"), booking);
    }
    db::BufferedView *hits = rows(L("orcashin"), where, binds, {L("cashino")});
    // The hits travel to the pick list as a QObject pointer inside a QVariant, and the chosen
    // number comes back as text.
    const QString picked = showForm(L("lookorcashin"), {QVariant::fromValue<QObject *>(hits)});
    // A list closed without a choice returns blanks, and the search then falls back to m_preset. A
    // pick is cut to the 10 characters that a typed number is padded to.
    pkeyvalue = picked.trimmed().isEmpty() ? m_preset : picked.left(10);
    release();
}

void SettlementSearch::cancel()
{
    // Six letters and four blanks make 10 characters, the same width as a settlement number, so
    // the caller can compare it like one.
    pkeyvalue = L("NOSHOW") + QString(4, QLatin1Char(' '));
    release();
}

// ---- orcshsalcsfmt --------------------------------------------------------------------------------

BookingSearch::BookingSearch()
    : customersearch({L("stdforms"), "訂房資料查詢視窗", L("orsalc"), L("salcno"), QStringLiteral("訂房單號"),
                      L("seekorsalc"), L("lookorsalc")})
{
}

// The base class creates the inputs, so it runs first. The signal is textChanged, not the leaving
// of a box, so the other boxes follow at once, also when code sets the text.
void BookingSearch::buildControls()
{
    customersearch::buildControls();
    for (QLineEdit *b : {bookingInput()->Text1(), customerInput()->Text1()})
        connect(b, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
}

// A typed booking number leaves the customer out, a typed customer the booking number.
void BookingSearch::updateEnabled()
{
    const bool booking = !bookingInput()->value().trimmed().isEmpty();
    const bool customer = !customerInput()->value().trimmed().isEmpty();
    // A typed phone or name does not shut off the booking number; the two boxes connected above
    // decide. Blanks alone count as nothing typed.
    enableAll({customerInput()->Text1(), phoneInput(), nameInput()}, !booking);
    bookingInput()->Text1()->setEnabled(!customer);
}

// ---- orcashinb ------------------------------------------------------------------------------------

BookingPayments::BookingPayments() : stdforms(L("orcashinb"))
{
    setWindowTitle(QStringLiteral("付款記錄查詢系統"));
    resize(960, 420);
}

void BookingPayments::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    m_booking = new QLineEdit(this);
    m_booking->setObjectName(L("salcno"));
    m_deposit = new QLineEdit(this);
    m_deposit->setObjectName(L("orpay"));
    for (QLineEdit *b : {m_booking, m_deposit})
        b->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("訂房單號"), this));
    head->addWidget(m_booking);
    head->addWidget(new QLabel(QStringLiteral("已付訂金"), this));
    head->addWidget(m_deposit);
    head->addStretch(1);
    lay->addLayout(head);
    m_grid = new QTableView(this);
    m_grid->setObjectName(L("grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(m_grid, 1);
    auto *row = new QHBoxLayout;
    auto *close = new QToolButton(this);
    close->setObjectName(L("command1"));
    close->setText(englishUi() ? L("Close") : QStringLiteral("離開"));
    row->addStretch(1);
    row->addWidget(close);
    lay->addLayout(row);
    connect(close, &QAbstractButton::clicked, this, [this] { release(); });
    setCloseStep(close);
}

// The list is read once, when the window opens; its decimals are taken from the setting at that
// moment. Missing arguments give an empty booking, which finds no lines, and an empty deposit.
void BookingPayments::onInit(const QVariantList &args)
{
    const QString booking = args.value(0).toString();
    const int places = amountDecimals();
    m_booking->setText(booking);
    const QVariant deposit = args.value(1);
    // The deposit may arrive as text or as a Decimal. Text is parsed explicitly, so both end up
    // shown with the same number of decimals.
    m_deposit->setText((deposit.userType() == QMetaType::QString ? text::Decimal::fromString(deposit.toString())
                                                                 : deposit.value<text::Decimal>())
                           .toString(places));
    const QSqlDatabase conn = db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
    // The booking's allocation lines in stored order, with their stays' amounts now; a line whose
    // stay is gone keeps its own amounts with empty stay values.
    db::ViewDef def;
    def.name = L("orcashinb_rows");
    def.kind = db::ViewKind::Seek;
    def.database = L("OR");
    def.sourceTables = {L("orcashtra"), L("stay")};
    // The subquery picks the first stay by _id, so a line appears once even if two stays carry its
    // number; a plain join would repeat it. Blank stay numbers are kept from matching each other,
    // and the test on :b keeps an empty booking from listing the lines that have none.
    def.sql = L("SELECT t.\"_id\", t.cashino, t.datadate, t.salcno, t.stayno, s.stdate, s.hamount, s.samount, "
                "s.tax, s.tamount, s.orpay, s.moneypay, s.discount, t.tdis, t.tpay FROM orcashtra t "
                "LEFT JOIN stay s ON s.\"_id\" = (SELECT x.\"_id\" FROM stay x WHERE rtrim(x.stayno) = rtrim(t.stayno) "
                "AND rtrim(t.stayno) <> '' ORDER BY x.\"_id\" LIMIT 1) "
                "WHERE rtrim(t.salcno) = :b AND :b <> '' ORDER BY t.\"_id\"");
    auto *v = new db::BufferedView(def, conn, this);
    v->setParam(L("b"), QString(QLatin1String("")) + booking.trimmed());
    // A failed read is logged and the window still opens, with its columns in place.
    if (!v->isValid() || !v->requery())
        qWarning("orcashinb: %s", qPrintable(v->lastError()));
    // Builds a column that formats its field when the grid asks for it. The field and the decimals
    // are captured by value, because the column is used long after onInit() has returned.
    const auto amount = [places](const char *field, const char *caption) {
        const QString f = L(field);
        return SeekColumn{f, QString::fromUtf8(caption), [f, places](const db::BufferedView &view, int row) {
                              return QVariant(view.value(row, f).value<text::Decimal>().toString(places));
                          }};
    };
    QList<SeekColumn> cols = columns({{"cashino", "沖帳單號"}, {"datadate", "沖帳日期"}, {"stayno", "住宿單號"},
                                      {"stdate", "入住日期"}});
    cols << amount("hamount", "房價金額") << amount("samount", "消費金額") << amount("tax", "稅金")
         << amount("tamount", "應收總計");
    // The field name is just a label here; the value is worked out from four fields by the formula
    // of StayDue::unpaid(). A stay of 5000 with 1000 deposit, 500 settled and no discount shows
    // 3500. It is the balance now, so two lines of one stay show the same figure.
    cols << SeekColumn{L("tamount"), QStringLiteral("目前未付"), [places](const db::BufferedView &view, int row) {
                           using text::Decimal;
                           const auto d = [&](const char *f) { return view.value(row, L(f)).value<Decimal>(); };
                           return QVariant(
                               (d("tamount") - d("orpay") - d("moneypay") - d("discount")).toString(places));
                       }};
    cols << amount("tdis", "本次折讓") << amount("tpay", "本次沖帳(含折讓)");
    m_grid->setModel(new SeekColumnModel(v, cols, this));
    // Comes after setModel(), since a table view has no columns before it has a model.
    keepColumnsFitted(m_grid);
}

// ---- registration ---------------------------------------------------------------------------------

void registerSettlementSearch()
{
    registerShape<SettlementSearch>(L("orcashinsfmt"));
    HitListDecl pick{L("lookorcashin"),
                     "收款沖帳瀏覽視窗",
                     L("cashino"),
                     columns({{"cashino", "收款單號"}, {"datadate", "沖帳日期"}, {"salcno", "訂房單號"},
                              {"stayno", "住宿單號"}}),
                     QString(),
                     {640, 400},
                     true};
    // These two columns are computed: customerOf() looks the customer up for the row, with 0 for
    // the number and 1 for the name, and their values do not come from the stayno field they name.
    pick.columns << SeekColumn{L("stayno"), QStringLiteral("客戶代號"),
                               [](const db::BufferedView &v, int row) { return customerOf(v, row, 0); }}
                 << SeekColumn{L("stayno"), QStringLiteral("客戶名稱"),
                               [](const db::BufferedView &v, int row) { return customerOf(v, row, 1); }};
    registerShape(pick);

    BrowseDecl b;
    b.name = L("lookorcashibrs");
    b.title = "應收沖帳資料瀏覽";
    b.table = L("orcashin");
    // Joins the handler by salesno, which supplies the salesname column below.
    b.joins = {JoinDecl{L("sales"), L("salesno"), L("salesno"), {L("salesname")}}};
    b.key = L("cashino");
    // Read once at registration and captured by value in the total column, unlike in
    // BookingPayments, which reads the setting at each opening.
    const int places = amountDecimals();
    b.columns = columns({{"cashino", "沖帳序號"}, {"datadate", "沖帳日期"}, {"salcno", "訂房單號"}, {"stayno", "住宿單號"}});
    b.columns << SeekColumn{L("ctmno"), QStringLiteral("客戶代號"),
                            [](const db::BufferedView &v, int row) { return customerOf(v, row, 0); }}
              << SeekColumn{L("stayno"), QStringLiteral("客戶名稱"),
                            [](const db::BufferedView &v, int row) { return customerOf(v, row, 1); }}
              << SeekColumn{L("totpay"), QStringLiteral("沖帳總計"),
                            [places](const db::BufferedView &v, int row) {
                                return QVariant(v.value(row, L("totpay")).value<text::Decimal>().toString(places));
                            }}
              << SeekColumn{L("salesno"), QStringLiteral("經辦代號")}
              << SeekColumn{L("salesname"), QStringLiteral("經辦名稱")};
    // The date sorts by the text it shows, as the site's date format writes it.
    b.sorts = {{"沖帳序號", L("cashino")}, {"沖帳日期", L("datadate"), 0, true}, {"訂房單號", L("salcno")},
               {"住宿單號", L("stayno")}, {"客戶代號", L("ctmno")},   {"經辦代號", L("salesno")}};
    b.pickInAnyColumn = true;
    b.blankOnEmptyOk = true;
    // Cancelling the browse returns ten blanks, as wide as a settlement number, where the search
    // window returns its NOSHOW value.
    b.cancelValue = QString(10, QLatin1Char(' '));
    b.findCaption = "速        查";
    b.size = {860, 460};
    registerShape(b);

    registerShape<BookingSearch>(L("orcshsalcsfmt"));
    registerShape<BookingPayments>(L("orcashinb"));
}

} // namespace vm::payments
