// The front-desk form counter.

#include "booking/counter.h"

#include "booking/bookingrecords.h"
#include "booking/occupancy.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/searchwindow.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace vm::booking {

namespace {

using text::Decimal;

// Runs the front desk form: a month grid with each day's free rooms and note, and beside it the
// bookings and the free rooms of a chosen day. Buttons, date boxes and cell clicks end in refresh,
// fillLines or fillFree, which read their conditions from the boxes and ask the Occupancy object
// made in onInit. refresh redraws the month and refills both lists; a cell click moves both list
// dates and refills the lists alone. A ticked row opens the booking form and then has everything
// read again. m_filling is raised while the form itself changes the views, so that its own writes
// do not count as ticks.
bool taiwanYears()
{
    return settings::dateFormat.is("0");
}

// The grid's measures: the smallest day cell, the gap between cells, the inner margins.
constexpr int kCellWidth = 78;
constexpr int kCellHeight = 58;
constexpr int kGap = 2;
constexpr int kMarginX = 3;   // the cell's line and its left and right margin
constexpr int kMarginY = 2;

// The booking lines of a day as the day list shows them: the occupancy unit's lines, trimmed,
// wait-listed names marked.
QList<QVariantHash> dayLineRows(const db::QueryResult &lines)
{
    QList<QVariantHash> out;
    for (const QVariantMap &r : lines.rows) {
        QString name = text::trimRight(r.value(L("ctmname")).toString());
        // tkmark 2 is the second caption of the booking's queue mark, 備取.
        if (r.value(L("tkmark")).toInt() == 2)
            name = waitListedName(name);
        // The keys are the fields of the view behind the booking list. inmark starts at 0, so a
        // fresh row is unticked; the dates turn from ISO text into date values.
        out << QVariantHash{{L("inmark"), 0},
                            {L("hsno"), text::trimRight(r.value(L("hsno")).toString())},
                            {L("stdate"), text::fromIso(r.value(L("stdate")).toString())},
                            {L("enddate"), text::fromIso(r.value(L("enddate")).toString())},
                            {L("salcno"), text::trimRight(r.value(L("salcno")).toString())},
                            {L("ctmname"), name},
                            {L("tel1"), text::trimRight(r.value(L("tel1")).toString())},
                            {L("mobtel"), text::trimRight(r.value(L("mobtel")).toString())}};
    }
    return out;
}

} // namespace

RestNotes restNotes(const QSqlDatabase &db, const QDate &first, int days)
{
    // The notes start as one empty text per day, so a caller can index them even when the read
    // fails. Index 0 is the first day.
    RestNotes out{QStringList(days), {}};
    QVector<bool> seen(days, false);
    // Both ends are inclusive: 30 days from the 1st ask for the 1st to the 30th. Ordering by _id
    // is what makes the first row met for a day the first one stored.
    const db::QueryResult r = db::runQuery(
        db, L("SELECT holdate, holdnote FROM rstitem WHERE holdate >= ? AND holdate <= ? ORDER BY _id"),
        {first.toString(Qt::ISODate), first.addDays(days - 1).toString(Qt::ISODate)});
    if (!r.ok) {
        out.failure = readFailureText(L("rstitem"), r);
        return out;
    }
    for (const QVariantMap &row : r.rows) {
        const int d = int(first.daysTo(text::fromIso(row.value(L("holdate")).toString())));
        if (d < 0 || d >= days || seen[d])
            continue;
        seen[d] = true;   // the first stored row of the day decides
        const QString note = text::trimRight(row.value(L("holdnote")).toString());
        // A note that merely names the weekend day is left blank. The day already counts as seen,
        // so a later row with a real note for that date does not replace it.
        if (note != QStringLiteral("星期六") && note != QStringLiteral("星期日"))
            out.notes[d] = note;
    }
    return out;
}

QColor DayCell::background() const
{
    return today ? QColor(200, 200, 255) : QColor(255, 255, 255);
}

// The same colour as background() in style sheet form: today gives "QFrame { background:
// rgb(200,200,255); }".
QString DayCell::styleSheet() const
{
    const QColor c = background();
    return QStringLiteral("QFrame { background: rgb(%1,%2,%3); }").arg(c.red()).arg(c.green()).arg(c.blue());
}

MonthGrid::MonthGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(L("Monthgrid1"));
    // Tells Qt not to clear the background first, so paintEvent has to paint the entire exposed
    // area itself, gaps included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The width stays at the hint while the height may grow; cellRect shares the extra height
    // among the day rows.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

int MonthGrid::headHeight() const
{
    return fontMetrics().height() + 2 * kMarginY;
}

// Seven columns of 78 and six gaps of 2 make 558 pixels. The height adds six day rows of 60, each
// with the gap above it, to the heads.
QSize MonthGrid::sizeHint() const
{
    return {7 * kCellWidth + 6 * kGap, headHeight() + 6 * (kCellHeight + kGap)};
}

// Row 0 is the row of weekday heads, rows 1 to 6 hold the days. Painting takes its rectangles from
// here, so a change to the layout belongs in this method.
QRect MonthGrid::cellRect(int row, int column) const
{
    const int x = column * (kCellWidth + kGap);
    if (row == 0)
        return {x, 0, kCellWidth, headHeight()};
    // The day rows share the height below the heads.
    const int top = headHeight() + kGap;
    // Six rows have five gaps between them: 430 pixels below the heads give (430 - 10) / 6 = 70 a
    // row. Under 358 pixels the minimum of 58 holds and the last rows run past the widget's lower
    // edge.
    const int rowHeight = qMax(kCellHeight, (height() - top - 5 * kGap) / 6);
    return {x, top + (row - 1) * (rowHeight + kGap), kCellWidth, rowHeight};
}

// Cells are numbered 1 to 42, row by row. 0 means that the point lies on a head, in a gap or
// outside the grid.
int MonthGrid::cellAt(const QPoint &pos) const
{
    for (int n = 1; n <= 42; ++n)
        if (dayRect(n).contains(pos))
            return n;
    return 0;
}

// Asks for a repaint of just the cells that differ. A field added to DayCell that affects the
// drawing must join this comparison, or its change stays invisible until something else repaints
// the cell.
void MonthGrid::setCells(const std::array<DayCell, 42> &cells)
{
    for (int n = 1; n <= 42; ++n) {
        const DayCell &was = m_cells[std::size_t(n - 1)];
        const DayCell &now = cells[std::size_t(n - 1)];
        if (was.day != now.day || was.free != now.free || was.note != now.note || was.full != now.full
            || was.today != now.today)
            update(dayRect(n));
    }
    // Stored after the loop, since the comparison needs the old cells. update() only schedules the
    // painting, so paintEvent already finds the new ones.
    m_cells = cells;
}

void MonthGrid::paintEvent(QPaintEvent *event)
{
    static const char *const heads[] = {"日", "一", "二", "三", "四", "五", "六"};
    static const QColor fullColor(0, 0, 255);
    static const QColor freeColor(206, 0, 103);
    QPainter p(this);
    // Covers the gaps between the cells, which nothing below paints.
    p.fillRect(event->rect(), palette().window());
    const QColor ink = palette().color(QPalette::WindowText);   // the cells' lines and plain texts
    const int lineHeight = fontMetrics().height();
    for (int row = 0; row <= 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QRect r = cellRect(row, column);
            if (!event->rect().intersects(r))
                continue;
            // The heads have no cell. Row 1, column 0 is cell 1 and row 6, column 6 is 5 * 7 + 6 +
            // 1 = 42.
            const DayCell *c = row == 0 ? nullptr : cell((row - 1) * 7 + column + 1);
            p.fillRect(r, c ? c->background() : palette().color(QPalette::Window));
            p.setPen(ink);
            // drawRect with a one-pixel pen reaches one pixel beyond the given width and height;
            // without the -1 the line would fall into the gap.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (!c) {
                p.drawText(r, Qt::AlignCenter, QString::fromUtf8(heads[column]));
                continue;
            }
            const QRect text = r.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
            for (int label = 1; label <= 3; ++label) {
                const QString t = c->text(label);
                if (t.isEmpty())
                    continue;
                // The second text is the free count: blue when the day is full, red otherwise. The
                // other two use the window's text colour.
                p.setPen(label == 2 ? (c->full ? fullColor : freeColor) : ink);
                // One line of text per label, stacked from the top. The smallest cell leaves 58 -
                // 4 = 54 pixels, enough for three lines of up to 18.
                const QRect band(text.left(), text.top() + (label - 1) * lineHeight, text.width(), lineHeight);
                p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
            }
        }
    }
}

// A press on a head or in a gap emits nothing; the base class gets the event either way.
void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    const int n = cellAt(event->position().toPoint());
    if (n)
        emit cellPressed(n);
    QWidget::mousePressEvent(event);
}

// Handed out by reference, so the source of the time can be replaced. There is one for all counter
// forms, and tick asks it anew each time.
std::function<QTime()> &CounterForm::clock()
{
    static std::function<QTime()> c = [] { return QTime::currentTime(); };
    return c;
}

CounterForm::CounterForm() : stdforms(L("counter"))
{
}

CounterForm::~CounterForm() = default;

// Finds a button by the number in its object name, not by its place in the row. It yields null
// until buildControls has made the buttons, so the connections there have to follow the button
// loop.
QPushButton *CounterForm::button(int n) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == QStringLiteral("Scmdbtn%1").arg(n))
            return b;
    return nullptr;
}

QString CounterForm::cellText(int n, int label) const
{
    const DayCell *c = cell(n);
    return c ? c->text(label) : QString();
}

void CounterForm::buildControls()
{
    setWindowTitle(QStringLiteral("櫃檯作業處理系統"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The order fixes the indexes used throughout the form: 0 today's date, 1 the time, 2 the
    // year, 3 the month, 4 the number of people.
    const char *captions[] = {"今天日期", "現在時間", "年度", "月份", "人數"};
    for (int i = 0; i < 5; ++i) {
        auto *box = new stextbox(this);
        box->setObjectName(QStringLiteral("Getkey%1").arg(i + 1));
        box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * (i < 2 ? 12 : 7));
        if (i < 2) {
            // The first two boxes only display, so they take neither typing nor focus.
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        } else {
            // Up to six digits, and also nothing at all: an empty people box reads as 0 later on.
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(L("\\d{0,6}")), box));
            box->setAlignment(Qt::AlignRight);
        }
        m_getkey << box;
        // Put into the row before the last box is added, so the room type stands between month and
        // people.
        if (i == 4) {
            m_type = new fgetkey(this);
            m_type->setObjectName(L("Fgetkey1"));
            m_type->setCaption(QStringLiteral("房型"));
            m_type->pshowform = L("seekhousetype");
            m_type->pshowselect = L("housetype");
            m_type->pshowkey = L("hstno");
            m_type->pshoworder = L("hstn");
            m_type->Text1()->setMaxLength(15);
            top->addWidget(m_type);
        }
        top->addWidget(new QLabel(QString::fromUtf8(captions[i]), this));
        top->addWidget(box);
    }
    // Year and month take only what makes a date.
    LeaveGuard::instance().guard(m_getkey.at(2), [this] {
        bool ok = false;
        // With Taiwan years the typed number counts from 1911, so 113 means 2024. An empty box
        // fails the conversion and is refused.
        const int y = m_getkey.at(2)->text().trimmed().toInt(&ok) + (taiwanYears() ? 1911 : 0);
        if (ok && QDate(y, 1, 1).isValid() && y > 0)
            return true;
        msgbox(FieldBinding::badValueText(db::FieldDef{L("year"), db::FieldType::Numeric, 6, 0}));
        return false;
    });
    // Keeps the focus in the month box until it holds 1 to 12; the message is the one used for a
    // bad numeric field.
    LeaveGuard::instance().guard(m_getkey.at(3), [this] {
        bool ok = false;
        const int m = m_getkey.at(3)->text().trimmed().toInt(&ok);
        if (ok && m >= 1 && m <= 12)
            return true;
        msgbox(FieldBinding::badValueText(db::FieldDef{L("month"), db::FieldType::Numeric, 2, 0}));
        return false;
    });
    top->addStretch();
    lay->addLayout(top);

    auto *body = new QHBoxLayout;
    m_month = new MonthGrid(this);
    connect(m_month, &MonthGrid::cellPressed, this, [this](int n) { clickCell(n); });
    auto *calBox = new QVBoxLayout;
    calBox->addWidget(m_month, 1);
    auto *buttons = new QHBoxLayout;
    struct B { int n; const char *caption; };
    // Listed in display order. The number becomes part of the object name that button() searches
    // for, so it may be neither changed nor used twice on its own.
    for (const B &b : {B{2, "上月"}, B{1, "下月"}, B{3, "更新"}, B{7, "訂房單"}, B{9, "今日入住"}, B{5, "今日空房"},
                       B{6, "今日未到"}, B{4, "離開"}}) {
        auto *btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(QStringLiteral("Scmdbtn%1").arg(b.n));
        m_buttons << btn;
        buttons->addWidget(btn);
    }
    calBox->addLayout(buttons);
    body->addLayout(calBox);

    auto *lists = new QVBoxLayout;
    m_lineDate = new stextbox(this);
    m_lineDate->setObjectName(L("Stextbox1"));
    m_freeDate = new stextbox(this);
    m_freeDate->setObjectName(L("Stextbox2"));
    for (stextbox *d : {m_lineDate, m_freeDate}) {
        d->setFixedWidth(QFontMetrics(d->font()).averageCharWidth() * 14);
        // The lambda takes its own copy of the pointer, so each of the two boxes is checked
        // against its own text.
        LeaveGuard::instance().guard(d, [d] {
            const db::FieldDef f{L("date"), db::FieldType::Date, 8, 0};
            bool ok = false;
            FieldBinding::fromText(f, d->text().trimmed(), &ok);
            if (!ok)
                msgbox(FieldBinding::badValueText(f));
            return ok;
        });
    }
    m_lines = new xbrowse(this);
    m_lines->setObjectName(L("Xbrowse1"));
    m_free = new xbrowse(this);
    m_free->setObjectName(L("Xbrowse2"));
    // One pass builds both lists, each with its title and date box above its grid.
    for (auto [title, date, grid] : {std::tuple{"訂房明細", m_lineDate, m_lines}, std::tuple{"可訂客房", m_freeDate, m_free}}) {
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(QString::fromUtf8(title), this));
        h->addWidget(date);
        h->addStretch();
        lists->addLayout(h);
        grid->setFixedRows(true);
        lists->addWidget(grid, 1);
    }
    body->addLayout(lists, 1);
    lay->addLayout(body, 1);

    m_timer = new QTimer(this);
    m_timer->setObjectName(L("Timer1"));
    // One tick a second for the clock. The timer is started in onInit, not here.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });

    connect(button(2), &QPushButton::clicked, this, [this] { moveMonth(-1); });
    connect(button(1), &QPushButton::clicked, this, [this] { moveMonth(1); });
    connect(button(3), &QPushButton::clicked, this, [this] { refresh(); });
    connect(button(4), &QPushButton::clicked, this, [this] { release(); });
    setCloseStep(button(4));
    // The two numbers pick the rights cell that shortcut checks. Of the four forms opened this
    // way, only the booking form is followed by a refresh.
    connect(button(7), &QPushButton::clicked, this, [this] { shortcut(L("orsalc"), 2, 4, true); });
    connect(button(9), &QPushButton::clicked, this, [this] { shortcut(L("todayin"), 2, 6, false); });
    connect(button(5), &QPushButton::clicked, this, [this] { shortcut(L("todayavai"), 2, 7, false); });
    connect(button(6), &QPushButton::clicked, this, [this] { shortcut(L("todayunin"), 2, 8, false); });
    // Leaving a date box or pressing Enter in it refills that box's own list; the other list and
    // the month stay as they are.
    connect(m_lineDate, &QLineEdit::editingFinished, this, [this] { fillLines(); });
    connect(m_freeDate, &QLineEdit::editingFinished, this, [this] { fillFree(); });
    resize(1260, 560);
}

void CounterForm::onInit(const QVariantList &args)
{
    setMode(FormMode::Editing);
    m_session = shapeSession(SessionKind::Private, args, this);
    // Without a session the views and the Occupancy object stay null. The form still gets its
    // columns and dates, and the methods that fill it test for null.
    if (m_session) {
        setFormSession(this, m_session);
        // The indexes are ensured before the first count is asked for by refresh at the end of
        // this method.
        Occupancy::ensureIndexes(m_session->database());
        m_occupancy = std::make_unique<Occupancy>(m_session->database());
        m_lineView = m_session->openView(L("counter1_tv"), false);
        m_freeView = m_session->openView(L("counter2_tv"), false);
        for (db::BufferedView *v : {m_lineView.data(), m_freeView.data()}) {
            if (!v)
                continue;
            v->setBuffering(db::BufferedView::Buffering::Table);
            // The free rooms have no inmark field; their tick lives in bedqty, a decimal. That is
            // why the test below handles both a Decimal and a plain number.
            const QString tickField = v == m_lineView ? L("inmark") : L("bedqty");
            const int tc = v->columnIndex(tickField);
            // A change may span several rows and columns, so it counts only if the tick column
            // lies within it, and each of its rows is then looked at.
            connect(v, &QAbstractItemModel::dataChanged, this, [this, v, tc, tickField](const QModelIndex &a, const QModelIndex &b) {
                if (m_filling || tc < a.column() || tc > b.column())
                    return;
                for (int r = a.row(); r <= b.row(); ++r) {
                    const QVariant val = v->value(r, tickField);
                    const bool on = val.userType() == qMetaTypeId<Decimal>() ? !val.value<Decimal>().isZero() : val.toInt() != 0;
                    // Queued, because ticked opens a form and refills this very view, which must
                    // not happen while the model is still announcing its change. With the form as
                    // context, Qt drops the call if the form is gone by then.
                    if (on)
                        QMetaObject::invokeMethod(this, [this, v, r] { ticked(v, r); }, Qt::QueuedConnection);
                }
            });
        }
    }
    const int places = settings::priceDecimals.value();
    auto price = [places](const char *f, const char *c) {
        XColumn x(L(f), QString::fromUtf8(c));
        x.decimals = places;
        return x;
    };
    auto tickCol = [](const char *f, const char *c) { return tickColumn(L(f), QString::fromUtf8(c)); };
    m_lines->setView(m_lineView);
    m_lines->setColumns({tickCol("inmark", "選"), XColumn(L("hsno"), QStringLiteral("客房編號")),
                         XColumn(L("stdate"), QStringLiteral("入住日")), XColumn(L("enddate"), QStringLiteral("終止日")),
                         XColumn(L("ctmname"), QStringLiteral("姓名")), XColumn(L("tel1"), QStringLiteral("電話")),
                         XColumn(L("mobtel"), QStringLiteral("行動"))});
    // One character for each of the seven columns, 1 at the tick column. The string has to keep
    // step with the column list.
    m_lines->pbrowmark = L("1000000");
    m_free->setView(m_freeView);
    m_free->setColumns({tickCol("bedqty", "選"), XColumn(L("hsno"), QStringLiteral("客房編號")),
                        XColumn(L("hstname"), QStringLiteral("房型名稱")), XColumn(L("hsname"), QStringLiteral("客房名稱")),
                        XColumn(L("hsqty"), QStringLiteral("人數")), tickCol("eatmark1", "早"), tickCol("eatmark2", "午"),
                        tickCol("eatmark3", "晚"), price("eprice", "平日價"), price("hoprice", "假日價")});
    // Ten characters for ten columns, again with the 1 at the first. The three meal columns are
    // drawn as ticks too, but have 0 here and no part in the handler above.
    m_free->pbrowmark = L("1000000000");
    for (xbrowse *g : {m_lines, m_free})
        for (int c = 0; c < g->columns().size(); ++c)
            g->Grid1()->setColumnWidth(c, g->columns().at(c).tick ? 36 : 84);

    // The program's own date, not the computer's, is what the boxes start from and what refresh
    // marks as today.
    const QDate today = app()._xtoday;
    const QString shown = text::formatDate(today, app().dateFormatCode);
    m_getkey.at(0)->setText(shown);
    m_getkey.at(1)->clear();
    // Shown in the calendar in which yearInput reads it back: 2024 appears as 113 with Taiwan
    // years.
    m_getkey.at(2)->setText(QString::number(today.year() - (taiwanYears() ? 1911 : 0)));
    m_getkey.at(3)->setText(QString::number(today.month()));
    m_getkey.at(4)->setText(L("0"));
    m_lineDate->setText(shown);
    m_freeDate->setText(shown);
    m_timer->start();
    // Comes last because it reads the month, people and list date boxes set above.
    refresh();
}

int CounterForm::yearInput() const
{
    return m_getkey.at(2)->text().trimmed().toInt() + (taiwanYears() ? 1911 : 0);
}

// The date is to be used only when ok comes back true. The typed year itself must be above 0: an
// empty box reads as 0 and with the offset would pass for 1911.
QDate CounterForm::monthShown(bool *ok) const
{
    const int m = m_getkey.at(3)->text().trimmed().toInt();
    const QDate first(yearInput(), m, 1);
    *ok = m >= 1 && m <= 12 && first.isValid() && m_getkey.at(2)->text().trimmed().toInt() > 0;
    return first;
}

// Text that does not parse gives an invalid date, for which the callers leave their list empty.
QDate CounterForm::listDate(stextbox *box) const
{
    return text::parseDate(box->text().trimmed(), app().dateFormatCode);
}

// Starts from 42 blank cells, so an invalid month or a failed count empties the grid instead of
// leaving old numbers under a new month.
void CounterForm::refresh()
{
    std::array<DayCell, 42> cells;   // blank and white
    bool ok = false;
    const QDate first = monthShown(&ok);
    if (ok && m_occupancy) {
        int days = first.daysInMonth();
        // Qt counts Monday 1 to Sunday 7, and the remainder moves Sunday to the front. A month
        // starting on a Friday gives 5 % 7 + 1 = 6, so day 1 goes into cell 6. The latest case, 31
        // days from a Saturday, ends at cell 37, within the 42.
        const int start = first.dayOfWeek() % 7 + 1;   // Sunday 1 ... Saturday 7
        RoomSearch s{first, first.addDays(days - 1), m_type->value().trimmed(),
                     m_getkey.at(4)->text().trimmed().toInt()};
        QString error;
        const QVector<int> free = m_occupancy->freeCounts(s, &error);
        const RestNotes rest = restNotes(m_session->database(), first, days);
        if (!error.isEmpty()) {
            // No count is not a full house: the month stays blank, the reason shown.
            msgbox(readFailureText(L("orsitem"), db::QueryResult::failed(error)));
            // Skips the loop below. If the notes failed as well, only this first message appears.
            days = 0;
        } else if (!rest.failure.isEmpty()) {
            // Missing notes do not stop the month: the counts are still shown and the notes stay
            // blank.
            msgbox(rest.failure);
        }
        const QStringList &notes = rest.notes;
        for (int i = 1; i <= days; ++i) {
            // Cells count from 1 and the array from 0: with start 6, day 1 lands at index 5.
            DayCell &c = cells[std::size_t(start + i - 2)];
            // value() yields 0 for a missing entry, which would read as full, so the counts need
            // one entry for each day of the month.
            const int count = free.value(i - 1);
            c.day = QString::number(i);
            c.full = count == 0;
            c.free = count == 0 ? QStringLiteral("客滿") : QStringLiteral("空房:%1").arg(count);
            c.note = notes.value(i - 1);
            c.today = first.addDays(i - 1) == app()._xtoday;
        }
    }
    m_month->setCells(cells);
    // Done even when the month is invalid, since the lists go by their own date boxes.
    fillLines();
    fillFree();
}

void CounterForm::moveMonth(int months)
{
    bool ok = false;
    const QDate first = monthShown(&ok);
    if (!ok)
        return;
    // Starting from the 1st, no day can be cut off by a shorter month, and the year carries over:
    // 12 of 113 plus one month becomes 1 of 114.
    const QDate to = first.addMonths(months);
    m_getkey.at(2)->setText(QString::number(to.year() - (taiwanYears() ? 1911 : 0)));
    m_getkey.at(3)->setText(QString::number(to.month()));
    refresh();
}

// The day comes from the drawn cell but year and month from the boxes, which may have been retyped
// since the last refresh. Blank cells do nothing.
void CounterForm::clickCell(int n)
{
    const QString day = cellText(n, 1);
    bool ok = false;
    const QDate first = monthShown(&ok);
    if (!ok || day.isEmpty())
        return;
    const QDate d(first.year(), first.month(), day.toInt());
    if (!d.isValid())   // the typed month lacks the day
        return;
    const QString shown = text::formatDate(d, app().dateFormatCode);
    m_lineDate->setText(shown);
    m_freeDate->setText(shown);
    // setText does not emit editingFinished, so both lists have to be filled by hand.
    fillLines();
    fillFree();
}

void CounterForm::fillLines()
{
    if (!m_lineView || !m_session)
        return;
    // Raised until the cursor is back on the first row, so that clearing and filling are not taken
    // for ticks.
    m_filling = true;
    // Emptied before the date is checked: with a bad date or a failed read the list is empty, not
    // left over from another day.
    m_lineView->clear();
    const QDate d = listDate(m_lineDate);
    if (d.isValid() && m_occupancy) {
        // The same date at both ends asks for a single day, narrowed by the room type and number
        // of people that the month uses.
        const db::QueryResult lines =
            m_occupancy->dayLines({d, d, m_type->value().trimmed(), m_getkey.at(4)->text().trimmed().toInt()});
        if (!shownAsFailed(L("orsitem"), lines))
            m_lineView->appendRows(dayLineRows(lines));
    }
    m_lineView->first();
    m_filling = false;
}

void CounterForm::fillFree()
{
    if (!m_freeView || !m_session)
        return;
    m_filling = true;
    m_freeView->clear();
    const QDate d = listDate(m_freeDate);
    if (d.isValid() && m_occupancy) {
        QString error;
        const QList<QVariantHash> rooms =
            m_occupancy->freeRooms({d, d, m_type->value().trimmed(), m_getkey.at(4)->text().trimmed().toInt()}, &error);
        // An empty error text is the sign of success; an empty room list alone may simply mean
        // that nothing is free.
        if (error.isEmpty())
            m_freeView->appendRows(rooms);
        else
            msgbox(readFailureText(L("house"), db::QueryResult::failed(error)));
    }
    m_freeView->first();
    m_filling = false;
}

// Sets both tick fields back to 0, each in its own type: a plain number for the bookings, a
// Decimal for the rooms.
void CounterForm::clearTicks()
{
    m_filling = true;
    for (int r = 0; m_lineView && r < m_lineView->rowCount(); ++r)
        m_lineView->setValue(r, L("inmark"), 0);
    for (int r = 0; m_freeView && r < m_freeView->rowCount(); ++r)
        m_freeView->setValue(r, L("bedqty"), QVariant::fromValue(Decimal(0)));
    m_filling = false;
}

void CounterForm::ticked(db::BufferedView *view, int row)
{
    // The call was queued, so the view may have been refilled with fewer rows in the meantime.
    if (!view || row >= view->rowCount())
        return;
    // The third argument tells the booking form what follows: 1 comes with the booking number of
    // the ticked line, 2 with the ticked room and the date of the free list.
    if (view == m_lineView)
        showForm(L("orsalc"), {2, 4, 1, view->value(row, L("salcno")).toString()});
    else
        showForm(L("orsalc"), {2, 4, 2, view->value(row, L("hsno")).toString(), listDate(m_freeDate)});
    clearTicks();
    // Reads the month and both lists again, since the booking form may have changed what they
    // show.
    refresh();
}

void CounterForm::shortcut(const QString &form, int pad, int bar, bool modal)
{
    QVariantList args;
    bool allowed = true;
    // Without a required login no rights are checked and the form gets no arguments.
    if (settings::loginRequired.is("1")) {
        const std::optional<QString> cell = app()._xUr.cell(pad, bar);
        // The first character decides: "10" opens the form, "01" is refused. A button without a
        // rights cell is allowed.
        allowed = !cell || cell->startsWith(QLatin1Char('1'));
        args = {pad, bar};
    }
    if (allowed)
        showForm(form, args);
    else
        msgbox(tr2("S 使用權限不足,不可使用此功能", "S Insufficient rights, this function cannot be used"));
    // The flag has no influence on how the form is shown; it only asks for this refresh, which
    // also follows a refusal.
    if (modal)
        refresh();
}

void CounterForm::tick()
{
    m_getkey.at(1)->setText(clock()().toString(L("HH:mm:ss")));
}

// The same name that the constructor passes to its base class; the two have to agree.
void registerCounter()
{
    registerShape<CounterForm>(L("counter"));
}

} // namespace vm::booking
