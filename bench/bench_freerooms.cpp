// The free-room search on a long history: 40 rooms, 100,000 bookings of one to three room lines
// (one to five nights each) over ten years up to the working date and four months ahead, a stay
// for every line that began before the working date. Cases, each beside its floor:
//   BM_Search/<nights>/<mid>      the window's search, inputs to the filled list (avair)
//   BM_FreeRooms/<nights>/<mid>   its data step (the occupancy rule's free rooms)
//   BM_SearchShown                the window shown, a week with all 40 rooms free: the search
//                                 from its inputs until the filled list has been drawn
//   BM_SearchShown_<part>         its parts against the same floor: the search alone, the
//                                 repaint alone, the toolkit's round of that repaint with nothing
//                                 drawn, with the list's cells drawn by a delegate that draws
//                                 nothing, and the shown texts alone drawn straight with a painter
//   BM_Scale/<bookings>           the data step for 7 nights at the working date over 1,000,
//                                 10,000 and 100,000 bookings of the same density
//   BM_MonthCounts/<bookings>     the calendar's month of free counts (the 31 nights of the month
//                                 before the working date, as busy at every count) over 1,000,
//                                 10,000 and 100,000 bookings; floor: the same counts by one plain
//                                 statement
//   BM_CounterStep/<bookings>     the calendar shown and painted: the previous and the next month
//                                 in turn (the month before the working date and back), with the
//                                 paint each causes (the event loop run once); floor: the same
//                                 months' counts by the plain statement
//   BM_CounterOpen/<bookings>     opening the calendar to its first painted screen
//   BM_Counter*                   a refresh (31 counts and both lists; floor: the plain queries
//                                 for the same answers), a click a week later, and the paint of
//                                 the whole form into a fixed-size image apart
// nights 1, 7 or 60; mid 0 at the working date, 1 in the middle of the history. The floor is the
// plain SQLite query for the same free rooms on the same data and indexes (the longest line known
// beforehand), every column read. The query plan of the rule is printed first. With
// VMERP_BENCH_SMOKE=1 (the CI run) the stores are small.

#include "booking/counter.h"
#include "booking/occupancy.h"
#include "booking/roomsearch.h"
#include "common/appcontext.h"
#include "framework/keptdrawing.h"
#include "framework/pchoice.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/datefmt.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <map>
#include <memory>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

const QDate kToday(2025, 1, 1);
constexpr int kFullBookings = 100000;
constexpr int kFullDays = 3650 + 120;   // ten years and four months ahead

int full()
{
    return smoke() ? 2000 : kFullBookings;
}

std::unique_ptr<vm::test::TempSite> g_site;

struct Store {
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    std::unique_ptr<vm::db::DataSession> session;
    QDate firstDay;

    explicit Store(int bookings)
    {
        store = std::make_unique<vm::db::Store>(
            vm::db::Store::fileIn(g_site->filePath(QStringLiteral("data%1").arg(bookings))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        db = store->connection();
        session = std::make_unique<vm::db::DataSession>(db);
        // The same bookings a day whatever the count: the history is as long as the count makes it.
        const int days = qMax(1, int(qint64(kFullDays) * bookings / kFullBookings));
        firstDay = kToday.addDays(days * 120 / kFullDays - days);
        vm::db::WriteTransaction tx(db);
        QSqlQuery type(db), room(db), booking(db), line(db), stay(db);
        type.prepare(QStringLiteral("INSERT INTO housetype (hstno, hstname, listprice, addprice) VALUES (?, ?, ?, ?)"));
        for (int t = 1; t <= 4; ++t) {
            type.addBindValue(QStringLiteral("T%1").arg(t));
            type.addBindValue(QStringLiteral("房型%1").arg(t));
            type.addBindValue(10000LL * 1000 * t);
            type.addBindValue(10000LL * 300);
            if (!type.exec())
                qFatal("seed: %s", qPrintable(type.lastError().text()));
        }
        room.prepare(QStringLiteral("INSERT INTO house (hsno, hsname, hsqty, hstno) VALUES (?, ?, ?, ?)"));
        for (int r = 1; r <= 40; ++r) {
            room.addBindValue(QStringLiteral("R%1").arg(r, 3, 10, QLatin1Char('0')));
            room.addBindValue(QStringLiteral("客房%1").arg(r));
            room.addBindValue(1 + r % 4);
            room.addBindValue(QStringLiteral("T%1").arg(1 + r % 4));
            if (!room.exec())
                qFatal("seed: %s", qPrintable(room.lastError().text()));
        }
        booking.prepare(QStringLiteral("INSERT INTO orsalc (salcno, clsmark, tkmark) VALUES (?, ?, ?)"));
        line.prepare(QStringLiteral("INSERT INTO orsitem (salcno, hsno, stdate, tradeqty, enddate, pkno)"
                                    " VALUES (?, ?, ?, ?, ?, ?)"));
        stay.prepare(QStringLiteral("INSERT INTO stay (stayno, salcno, hsno, stdate, dayqty, enddate)"
                                    " VALUES (?, ?, ?, ?, ?, ?)"));
        QRandomGenerator rnd(23);
        int stays = 0;
        for (int b = 0; b < bookings; ++b) {
            const QString salcno = QStringLiteral("B%1").arg(b, 9, 10, QLatin1Char('0'));
            booking.addBindValue(salcno);
            booking.addBindValue(int(rnd.bounded(4)));
            booking.addBindValue(int(rnd.bounded(3)));
            if (!booking.exec())
                qFatal("seed: %s", qPrintable(booking.lastError().text()));
            const QDate from = firstDay.addDays(rnd.bounded(days));
            const int lines = 1 + int(rnd.bounded(3));
            for (int l = 0; l < lines; ++l) {
                const int nights = 1 + int(rnd.bounded(5));
                const QString hsno = QStringLiteral("R%1").arg(1 + rnd.bounded(40), 3, 10, QLatin1Char('0'));
                const QString start = from.toString(Qt::ISODate);
                const QString end = from.addDays(nights - 1).toString(Qt::ISODate);
                line.addBindValue(salcno);
                line.addBindValue(hsno);
                line.addBindValue(start);
                line.addBindValue(nights * 1000);
                line.addBindValue(end);
                line.addBindValue(l + 1);
                if (!line.exec())
                    qFatal("seed: %s", qPrintable(line.lastError().text()));
                if (from < kToday) {
                    stay.addBindValue(QStringLiteral("T%1").arg(++stays, 9, 10, QLatin1Char('0')));
                    stay.addBindValue(salcno);
                    stay.addBindValue(hsno);
                    stay.addBindValue(start);
                    stay.addBindValue(nights * 1000);
                    stay.addBindValue(end);
                    if (!stay.exec())
                        qFatal("seed: %s", qPrintable(stay.lastError().text()));
                }
            }
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        vm::booking::Occupancy::ensureIndexes(db);
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }

    QDate first(bool mid) const { return mid ? firstDay.addDays(firstDay.daysTo(kToday) / 2) : kToday; }
};

std::map<int, std::unique_ptr<Store>> g_stores;

Store &store(int bookings)
{
    auto &s = g_stores[bookings];
    if (!s)
        s = std::make_unique<Store>(bookings);
    return *s;
}

// The floor: one statement over the same indexes, the longest line (five nights) known.
const char *kFloorSql =
    "SELECT h.*, t.hstname, t.listprice, t.eprice, t.hoprice, t.addprice FROM house h"
    " LEFT JOIN housetype t ON t.hstno = h.hstno"
    " WHERE h.stopmark <> 1"
    " AND NOT EXISTS (SELECT 1 FROM orsitem i JOIN orsalc s ON s.salcno = i.salcno"
    " WHERE i.hsno = h.hsno AND i.stdate BETWEEN :from AND :last AND i.enddate >= :first"
    " AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2)"
    " AND NOT EXISTS (SELECT 1 FROM stay y WHERE y.hsno = h.hsno AND y.stdate BETWEEN :from AND :last"
    " AND y.enddate >= :first)"
    " ORDER BY h._id";

int floorRooms(QSqlQuery &q, const QDate &first, const QDate &last)
{
    q.bindValue(QStringLiteral(":from"), first.addDays(-4).toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":first"), first.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":last"), last.toString(Qt::ISODate));
    if (!q.exec())
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    int rows = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void freeRooms(benchmark::State &state, int bookings, int nights, bool mid)
{
    Store &s = store(bookings);
    const QDate first = s.first(mid), last = first.addDays(nights - 1);
    vm::booking::Occupancy rule(s.db);
    std::size_t rooms = 0;
    for (auto _ : state)
        rooms = rule.freeRooms({first, last}).size();
    state.counters["rooms"] = double(rooms);
}

void floor(benchmark::State &state, int bookings, int nights, bool mid)
{
    Store &s = store(bookings);
    const QDate first = s.first(mid), last = first.addDays(nights - 1);
    QSqlQuery q(s.db);
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kFloorSql));
    int rooms = 0;
    for (auto _ : state)
        rooms = floorRooms(q, first, last);
    state.counters["rooms"] = rooms;
}

void search(benchmark::State &state, int nights, bool mid)
{
    Store &s = store(full());
    const QDate first = s.first(mid), last = first.addDays(nights - 1);
    vm::booking::FreeRoomWindow w;
    w.open({QVariant::fromValue<QObject *>(s.session.get())}, QStringLiteral("avair"));
    const QString from = vm::text::formatDate(first, vm::app().dateFormatCode);
    const QString to = vm::text::formatDate(last, vm::app().dateFormatCode);
    for (auto _ : state) {
        w.range(QStringLiteral("pchoice1"))->xbeginno->setText(from);
        w.range(QStringLiteral("pchoice1"))->xendno->setText(to);
        if (!w.search())
            state.SkipWithError("search refused");
    }
    state.counters["rooms"] = w.list()->rowCount();
    w.release();
}

// The window shown with every one of the 40 rooms free (a week past the last booking): the
// search from its inputs until the filled list has been drawn; floor: the plain statement for the
// same week.
const QDate kAllFree = kToday.addDays(200);

// Counts the paints of a widget.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void searchShown(benchmark::State &state)
{
    Store &s = store(full());
    vm::booking::FreeRoomWindow w;
    w.open({QVariant::fromValue<QObject *>(s.session.get())}, QStringLiteral("avair"));
    vm::bench::showUntilPainted(&w);
    PaintCount painted;
    QWidget *list = w.grid()->Grid1()->viewport();
    list->installEventFilter(&painted);
    const QString from = vm::text::formatDate(kAllFree, vm::app().dateFormatCode);
    const QString to = vm::text::formatDate(kAllFree.addDays(6), vm::app().dateFormatCode);
    QTimer wake;
    wake.start(20);
    for (auto _ : state) {
        // The dates typed and drawn as the clerk types them, before 查詢 is clicked.
        state.PauseTiming();
        w.range(QStringLiteral("pchoice1"))->xbeginno->setText(from);
        w.range(QStringLiteral("pchoice1"))->xendno->setText(to);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const int before = painted.paints;
        if (!w.search())
            state.SkipWithError("search refused");
        QElapsedTimer waited;
        waited.start();
        while (painted.paints == before && waited.elapsed() < 2000)   // until the list is drawn
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The next search starts from an empty list, as a fresh one does.
        state.PauseTiming();
        w.list()->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    list->removeEventFilter(&painted);
    state.counters["rooms"] = w.list()->rowCount();
    w.release();
}

// The parts of that case, each on its own, against the same floor:
// - `BM_SearchShown_SearchOnly`: the search and the list filled, the clock stopped before the
//   turn of the loop that draws it;
// - `BM_SearchShown_Repaint`: the paints of the turn that drew the filled list, made again (the
//   same widgets and regions marked, the loop run once), with no search;
// - `BM_SearchShown_QtRound`: the same with the paint events taken away, so that only the
//   toolkit's round of the paint is left (the regions, the backgrounds, the backing store);
// - `BM_SearchShown_ViewRound`: the same, but the list paints, its cells drawn by a delegate that
//   draws nothing: the toolkit's round with the table view's own round of its cells;
// - `BM_SearchShown_TextsOnly`: what any list has to draw to show those rooms, on its own: the
//   background and the texts of the cells shown, each laid out afresh as new rows' texts are,
//   drawn straight with a painter into an image of the list's size; no view, no toolkit round.
enum class SearchPart { SearchOnly, Repaint, QtRound, ViewRound, TextsOnly };

void searchShownPart(benchmark::State &state, SearchPart part)
{
    Store &s = store(full());
    vm::booking::FreeRoomWindow w;
    w.open({QVariant::fromValue<QObject *>(s.session.get())}, QStringLiteral("avair"));
    vm::bench::showUntilPainted(&w);
    vm::bench::PaintLog painted(&w);
    QTableView *table = w.grid()->Grid1();
    const QString from = vm::text::formatDate(kAllFree, vm::app().dateFormatCode);
    const QString to = vm::text::formatDate(kAllFree.addDays(6), vm::app().dateFormatCode);
    QTimer wake;
    wake.start(20);
    // The dates typed and drawn, as the clerk has them before 查詢 is clicked.
    const auto typeRange = [&] {
        w.range(QStringLiteral("pchoice1"))->xbeginno->setText(from);
        w.range(QStringLiteral("pchoice1"))->xendno->setText(to);
        QCoreApplication::processEvents();
    };
    // Until the list is drawn, as the whole case waits: the turn of the loop that draws what the
    // search changed.
    PaintCount listPaints;
    table->viewport()->installEventFilter(&listPaints);
    const auto waitForPaint = [&] {
        const int before = listPaints.paints;
        QElapsedTimer waited;
        waited.start();
        while (listPaints.paints == before && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    if (part == SearchPart::SearchOnly) {
        int rooms = 0;
        for (auto _ : state) {
            state.PauseTiming();
            typeRange();
            state.ResumeTiming();
            if (!w.search())
                state.SkipWithError("search refused");
            state.PauseTiming();
            waitForPaint();
            rooms = w.list()->rowCount();
            w.list()->clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        state.counters["rooms"] = rooms;
        w.release();
        return;
    }
    w.list()->clear();
    QCoreApplication::processEvents();
    typeRange();
    painted.recording = true;
    const bool searched = w.search();
    if (searched)
        waitForPaint();
    painted.recording = false;
    painted.settle();
    if (!searched || w.list()->rowCount() == 0 || painted.recorded() == 0) {
        state.SkipWithError("the search failed or drew nothing");
        w.release();
        return;
    }
    if (part == SearchPart::TextsOnly) {
        struct Cell {
            QRect rect;
            int align;
            QString text;
        };
        QList<Cell> cells;
        QAbstractItemModel *model = table->model();
        const QRect shown = table->viewport()->rect();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex at = model->index(r, c);
                const QRect rect = table->visualRect(at);
                const QString text = at.data(Qt::DisplayRole).toString();
                if (!table->isColumnHidden(c) && rect.intersects(shown) && !text.isEmpty())
                    cells.push_back({rect.adjusted(3, 0, -3, 0), at.data(Qt::TextAlignmentRole).toInt(), text});
            }
        QImage image(shown.size() * table->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(table->devicePixelRatioF());
        const QFont font = table->font();
        for (auto _ : state) {
            QPainter p(&image);
            p.fillRect(shown, Qt::white);
            p.setFont(font);
            for (const Cell &c : std::as_const(cells))
                p.drawText(c.rect, (c.align ? c.align : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine,
                           c.text);
        }
        state.counters["cells"] = double(cells.size());
        w.release();
        return;
    }
    vm::bench::NothingDelegate nothing;
    QAbstractItemDelegate *delegate = table->itemDelegate();
    painted.nothingDrawn = part != SearchPart::Repaint;
    if (part == SearchPart::ViewRound) {
        table->setItemDelegate(&nothing);
        painted.stillPainted.push_back(table->viewport());
    }
    for (auto _ : state) {
        painted.replay();
        QCoreApplication::processEvents();
    }
    table->setItemDelegate(delegate);
    state.counters["rooms"] = w.list()->rowCount();
    state.counters["paints"] = painted.recorded();
    w.release();
}

void searchShownFloor(benchmark::State &state)
{
    Store &s = store(full());
    QSqlQuery q(s.db);
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kFloorSql));
    int rooms = 0;
    for (auto _ : state)
        rooms = floorRooms(q, kAllFree, kAllFree.addDays(6));
    state.counters["rooms"] = rooms;
}

// ---- the front-desk calendar on the same store ---------------------------------------------

// The floor of a refresh: the free rooms of every night of the month in one statement, then the
// day's booking lines and its free rooms, every column read.
const char *kMonthFloorSql =
    "WITH RECURSIVE d(day) AS (SELECT :first UNION ALL SELECT date(day, '+1 day') FROM d WHERE day < :last)"
    " SELECT d.day, (SELECT count(*) FROM house h WHERE h.stopmark <> 1"
    " AND NOT EXISTS (SELECT 1 FROM orsitem i JOIN orsalc s ON s.salcno = i.salcno WHERE i.hsno = h.hsno"
    " AND i.stdate BETWEEN date(d.day, '-4 days') AND d.day AND i.enddate >= d.day"
    " AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2)"
    " AND NOT EXISTS (SELECT 1 FROM stay y WHERE y.hsno = h.hsno"
    " AND y.stdate BETWEEN date(d.day, '-4 days') AND d.day AND y.enddate >= d.day)) FROM d";
const char *kDayLinesSql =
    "SELECT i.hsno, i.stdate, i.enddate, i.salcno, s.ctmname, s.tel1, s.mobtel, s.tkmark FROM orsitem i"
    " JOIN orsalc s ON s.salcno = i.salcno WHERE i.stdate BETWEEN :from AND :day AND i.enddate >= :day"
    " AND s.clsmark NOT IN (2, 3)";

void readAll(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    const int cols = q.record().count();
    while (q.next())
        for (int c = 0; c < cols; ++c)
            benchmark::DoNotOptimize(q.value(c));
}

// The floor of a month's free counts: one plain statement for the rooms in service and the
// occupying lines and stays of the month (the longest line, five nights, known), the nights
// marked per room as the rule does.
const char *kMonthCountsFloorSql =
    "SELECT h.hsno, NULL, NULL FROM house h WHERE h.stopmark <> 1"
    " UNION ALL SELECT i.hsno, i.stdate, i.enddate FROM orsitem i JOIN orsalc s ON s.salcno = i.salcno"
    " JOIN house h ON h.hsno = i.hsno WHERE h.stopmark <> 1 AND i.stdate BETWEEN :from AND :last"
    " AND i.enddate >= :first AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2"
    " UNION ALL SELECT y.hsno, y.stdate, y.enddate FROM stay y JOIN house h ON h.hsno = y.hsno"
    " WHERE h.stopmark <> 1 AND y.stdate BETWEEN :from AND :last AND y.enddate >= :first";

QVector<int> floorCounts(QSqlQuery &q, const QDate &first, const QDate &last)
{
    const int nights = int(first.daysTo(last)) + 1;
    q.bindValue(QStringLiteral(":first"), first.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":last"), last.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":from"), first.addDays(-4).toString(Qt::ISODate));
    if (!q.exec())
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    QHash<QString, QVector<bool>> busy;
    while (q.next()) {
        QVector<bool> &b = busy[q.value(0).toString()];
        b.resize(nights);
        if (q.value(1).isNull())
            continue;
        const int from = qMax(0, int(first.daysTo(QDate::fromString(q.value(1).toString(), Qt::ISODate))));
        const int to = qMin(nights - 1, int(first.daysTo(QDate::fromString(q.value(2).toString(), Qt::ISODate))));
        for (int d = from; d <= to; ++d)
            b[d] = true;
    }
    QVector<int> counts(nights, 0);
    for (const QVector<bool> &b : std::as_const(busy))
        for (int d = 0; d < nights; ++d)
            counts[d] += b.at(d) ? 0 : 1;
    return counts;
}

// The month before the working date: booked and stayed at the same density whatever the count.
QDate monthFirst()
{
    return QDate(kToday.year(), kToday.month(), 1).addMonths(-1);
}

// steps: 0 the month before the working date again and again, else that month and the next in turn.
void monthCountsFloor(benchmark::State &state, int bookings, bool steps)
{
    Store &s = store(bookings);
    QSqlQuery q(s.db);
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kMonthCountsFloorSql));
    int turn = 0;
    for (auto _ : state) {
        const QDate first = monthFirst().addMonths(steps ? turn : 0), last = first.addDays(first.daysInMonth() - 1);
        benchmark::DoNotOptimize(floorCounts(q, first, last));
        turn = 1 - turn;
    }
}

void monthCounts(benchmark::State &state, int bookings)
{
    Store &s = store(bookings);
    const QDate first = monthFirst(), last = first.addDays(first.daysInMonth() - 1);
    vm::booking::Occupancy rule(s.db);
    int free = 0;
    for (auto _ : state)
        free = rule.freeCounts({first, last}).value(0);
    state.counters["free"] = free;
}

vm::booking::CounterForm *openCounter(Store &s)
{
    vm::db::Store::setCurrent(s.store.get());
    auto *c = new vm::booking::CounterForm;
    c->open({}, QStringLiteral("counter"));
    c->resize(1260, 560);
    return c;
}


vm::booking::CounterForm *showCounter(Store &s)
{
    vm::booking::CounterForm *c = openCounter(s);
    c->show();
    QCoreApplication::processEvents();
    return c;
}

void counterOpen(benchmark::State &state, int bookings)
{
    Store &s = store(bookings);
    PaintCount painted;
    // On an X server the first paint waits for the server's expose: the loop waits for events,
    // woken by this timer if none come, and gives up after two seconds.
    QTimer wake;
    wake.start(20);
    for (auto _ : state) {
        vm::booking::CounterForm *c = openCounter(s);
        c->month()->installEventFilter(&painted);
        const int before = painted.paints;
        QElapsedTimer waited;
        waited.start();
        c->show();
        while (painted.paints == before && waited.elapsed() < 2000)   // until the first screen is drawn
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        c->release();
        delete c;
        state.ResumeTiming();
    }
    state.counters["paints"] = benchmark::Counter(painted.paints, benchmark::Counter::kAvgIterations);
}

void counterStep(benchmark::State &state, int bookings)
{
    Store &s = store(bookings);
    vm::booking::CounterForm *c = showCounter(s);   // on the working date's month
    PaintCount painted;
    c->month()->installEventFilter(&painted);
    int step = -1;   // the month before and back
    for (auto _ : state) {
        c->moveMonth(step);
        QCoreApplication::processEvents();   // the paint the step asked for
        step = -step;
    }
    state.counters["paints"] = benchmark::Counter(painted.paints, benchmark::Counter::kAvgIterations);
    c->release();
    delete c;
}

void BM_CounterRefresh(benchmark::State &state)
{
    Store &s = store(full());
    vm::booking::CounterForm *c = openCounter(s);
    for (auto _ : state)
        c->refresh();
    c->release();
    delete c;
}
void BM_CounterRefresh_Floor(benchmark::State &state)
{
    Store &s = store(full());
    const QDate first(kToday.year(), kToday.month(), 1);
    QSqlQuery month(s.db), lines(s.db), rooms(s.db);
    month.prepare(QString::fromLatin1(kMonthFloorSql));
    lines.prepare(QString::fromLatin1(kDayLinesSql));
    rooms.setForwardOnly(true);
    rooms.prepare(QString::fromLatin1(kFloorSql));
    for (auto _ : state) {
        month.bindValue(QStringLiteral(":first"), first.toString(Qt::ISODate));
        month.bindValue(QStringLiteral(":last"), first.addDays(first.daysInMonth() - 1).toString(Qt::ISODate));
        readAll(month);
        lines.bindValue(QStringLiteral(":from"), kToday.addDays(-4).toString(Qt::ISODate));
        lines.bindValue(QStringLiteral(":day"), kToday.toString(Qt::ISODate));
        readAll(lines);
        floorRooms(rooms, kToday, kToday);
    }
}

void BM_CounterClickWeekLater(benchmark::State &state)
{
    Store &s = store(full());
    vm::booking::CounterForm *c = openCounter(s);
    int n = 0;
    for (int i = 1; i <= 42 && !n; ++i)
        if (c->cellText(i, 1) == QStringLiteral("1"))
            n = i;
    int at = n;
    for (auto _ : state) {
        at = at + 7 > n + 27 ? n : at + 7;
        c->clickCell(at);
    }
    c->release();
    delete c;
}

void BM_CounterPaint(benchmark::State &state)
{
    Store &s = store(full());
    vm::booking::CounterForm *c = openCounter(s);
    QImage image(1260, 560, QImage::Format_ARGB32);
    for (auto _ : state) {
        QPainter p(&image);
        c->render(&p);
    }
    c->release();
    delete c;
}

// Each case and its floor under the names the reporter pairs: X and X_Floor.
void registerCases()
{
    const auto add = [](const std::string &name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond);
    };
    // "/a/b": the case's arguments in its name.
    const auto argsOf = [](std::initializer_list<int> values) {
        std::string out;
        for (int v : values) {
            out += '/';
            out += std::to_string(v);
        }
        return out;
    };
    for (int mid : {0, 1})
        for (int nights : {1, 7, 60}) {
            const std::string args = argsOf({nights, mid});
            add("BM_Search" + args, [=](benchmark::State &st) { search(st, nights, mid); });
            add("BM_Search" + args + "_Floor", [=](benchmark::State &st) { floor(st, full(), nights, mid); });
            add("BM_FreeRooms" + args, [=](benchmark::State &st) { freeRooms(st, full(), nights, mid); });
            add("BM_FreeRooms" + args + "_Floor", [=](benchmark::State &st) { floor(st, full(), nights, mid); });
        }
    add("BM_SearchShown", [](benchmark::State &st) { searchShown(st); });
    add("BM_SearchShown_Floor", [](benchmark::State &st) { searchShownFloor(st); });
    add("BM_SearchShown_SearchOnly", [](benchmark::State &st) { searchShownPart(st, SearchPart::SearchOnly); });
    add("BM_SearchShown_Repaint", [](benchmark::State &st) { searchShownPart(st, SearchPart::Repaint); });
    add("BM_SearchShown_QtRound", [](benchmark::State &st) { searchShownPart(st, SearchPart::QtRound); });
    add("BM_SearchShown_ViewRound", [](benchmark::State &st) { searchShownPart(st, SearchPart::ViewRound); });
    add("BM_SearchShown_TextsOnly", [](benchmark::State &st) { searchShownPart(st, SearchPart::TextsOnly); });
    for (int n : {1000, 10000, 100000}) {
        if (smoke() && n > 10000)
            continue;
        const std::string args = argsOf({n});
        add("BM_Scale" + args, [=](benchmark::State &st) { freeRooms(st, n, 7, false); });
        add("BM_Scale" + args + "_Floor", [=](benchmark::State &st) { floor(st, n, 7, false); });
        add("BM_MonthCounts" + args, [=](benchmark::State &st) { monthCounts(st, n); });
        add("BM_MonthCounts" + args + "_Floor", [=](benchmark::State &st) { monthCountsFloor(st, n, false); });
        add("BM_CounterStep" + args, [=](benchmark::State &st) { counterStep(st, n); });
        add("BM_CounterStep" + args + "_Floor", [=](benchmark::State &st) { monthCountsFloor(st, n, true); });
        add("BM_CounterOpen" + args, [=](benchmark::State &st) { counterOpen(st, n); });
    }
    add("BM_CounterRefresh", &BM_CounterRefresh);
    add("BM_CounterRefresh_Floor", &BM_CounterRefresh_Floor);
    add("BM_CounterClickWeekLater", &BM_CounterClickWeekLater);
    add("BM_CounterPaint", &BM_CounterPaint);
}

// The plan of one of the rule's statements, its dates bound to the working date.
void printPlanOf(const QSqlDatabase &db, const char *title, const QString &sql)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    for (const char *p : {":first", ":last", ":ifrom", ":sfrom"})
        q.bindValue(QString::fromLatin1(p), kToday.toString(Qt::ISODate));
    if (!q.exec())
        qFatal("plan: %s", qPrintable(q.lastError().text()));
    std::printf("Query plan of %s:\n", title);
    while (q.next())
        std::printf("  %s\n", qPrintable(q.value(3).toString()));
}

void printPlan()
{
    Store &s = store(full());
    printPlanOf(s.db, "the occupied rooms",
                QStringLiteral("SELECT h.hsno FROM house h WHERE ") + vm::booking::Occupancy::occupiedSql());
    printPlanOf(s.db, "the month's free counts", vm::booking::Occupancy::freeCountsSql({kToday, kToday}));
    for (const char *t : {"orsitem", "stay"}) {
        QSqlQuery m(s.db);
        m.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT max(julianday(enddate) - julianday(stdate)) FROM %1")
                   .arg(QString::fromLatin1(t)));
        while (m.next())
            std::printf("  longest span of %s: %s\n", t, qPrintable(m.value(3).toString()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    vm::useKeptDrawingStyle();   // as the program's start does
    vm::schema::registerAll();
    // Options first: --help ends the program there, before a site is made to be torn down.
    benchmark::Initialize(&argc, argv);
    g_site = std::make_unique<vm::test::TempSite>();
    vm::app()._xtoday = kToday;
    registerCases();
    printPlan();
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    g_stores.clear();
    g_site.reset();
    benchmark::Shutdown();
    return 0;
}
