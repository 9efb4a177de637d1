// The booking form on a store of 100,000 bookings, each case beside its floor:
// - Save of a new booking with 10 room lines and 10 goods lines under running numbers, entered
//   as a clerk enters it (each value typed into its cell and the cell left), from Save until the
//   form is drawn again; the floor is a plain SQLite loop on the store's connection writing the
//   same rows: BEGIN IMMEDIATE, the counter read and written, 21 inserts of whole rows, COMMIT,
//   nothing read back. Beside it, against the same floor: the save's repaint alone, the
//   toolkit's round of that repaint with nothing drawn, and with the line grids' cells drawn by a
//   delegate that draws nothing.
// - The query window orsalcsfmt with a name and a state, from OK to its hit list drawn; the floor
//   is the plain query with the same bound conditions, every row read.
// The run ends with one line per case giving its time, its floor's and the ratio. With
// VMERP_BENCH_SMOKE=1 (the CI run) the store is small; --bookings=N sets its size.

#include "booking/booking.h"
#include "booking/orsalc.h"
#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/keptdrawing.h"
#include "framework/shapes.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int g_bookings = 0;   // --bookings=N, else 100,000 (2,000 in the smoke run)

int bookingCount()
{
    return g_bookings;
}

// Bookings share their names: a name finds a hundred (forty in the small store, twenty at
// 1,000), a third of them held.
int nameCount()
{
    return std::clamp(bookingCount() / 100, 50, 1000);
}
const QString kName = QStringLiteral("王%1").arg(21, 4, 10, QLatin1Char('0'));

void exec(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("seed: %s", qPrintable(q.lastError().text()));
}

struct Fixture {
    vm::test::StoreSite site;
    vm::booking::BookingForm *form = nullptr;

    Fixture()
    {
        if (!site.isValid())
            qFatal("store not open");
        vm::registerBooking();
        vm::setSetting(QStringLiteral("log_changes"), QStringLiteral("0"));
        vm::setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        vm::setSetting(QStringLiteral("booking_numbering"), QStringLiteral("1"));
        vm::setSetting(QStringLiteral("booking_number_prefix"), QStringLiteral("R"));
        QSqlDatabase db = site.db();
        vm::db::WriteTransaction tx(db);
        QSqlQuery head(db), room(db), goods(db);
        head.prepare(QStringLiteral("INSERT INTO orsalc (salcno, ctmno, ctmname, tel1, clsmark, taxmark, datadate) "
                                    "VALUES (?, ?, ?, ?, ?, 1, '2026-01-01')"));
        room.prepare(QStringLiteral("INSERT INTO orsitem (salcno, line_no, hsno, pkno) VALUES (?, 10, 'R101', 1)"));
        goods.prepare(QStringLiteral("INSERT INTO orsitemg (salcno, line_no, goodno, pkno) VALUES (?, 10, 'G1', 1)"));
        for (int i = 0; i < bookingCount(); ++i) {
            const QString no = QStringLiteral("H%1").arg(i, 8, 10, QLatin1Char('0'));
            head.addBindValue(no);
            head.addBindValue(QStringLiteral("C%1").arg(i % 5000));
            head.addBindValue(QStringLiteral("王%1").arg(i % nameCount(), 4, 10, QLatin1Char('0')));
            head.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            head.addBindValue(i % 3 + 1);
            exec(head);
            room.addBindValue(no);
            exec(room);
            goods.addBindValue(no);
            exec(goods);
        }
        // The rooms and goods the clerk's lines name.
        QSqlQuery house(db), good(db);
        house.prepare(QStringLiteral("INSERT INTO house (hsno, hsname, hsqty) VALUES (?, ?, 1)"));
        good.prepare(QStringLiteral("INSERT INTO goods (goodno, goodname) VALUES (?, ?)"));
        for (int i = 1; i <= 10; ++i) {
            house.addBindValue(QStringLiteral("R%1").arg(100 + i));
            house.addBindValue(QStringLiteral("客房%1").arg(100 + i));
            exec(house);
            good.addBindValue(QStringLiteral("G%1").arg(i));
            good.addBindValue(QStringLiteral("商品%1").arg(i));
            exec(good);
        }
        // The customer the new bookings name, so that its code input lets the focus go.
        QSqlQuery customer(db);
        customer.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname) VALUES ('C1', ?)"));
        customer.addBindValue(QStringLiteral("王小明"));
        exec(customer);
        if (!tx.commit())
            qFatal("seed commit failed");
        vm::stdforms *f = vm::FormFactory::instance().create(QStringLiteral("orsalc"));
        f->open({}, QStringLiteral("orsalc"));
        f->show();
        form = qobject_cast<vm::booking::BookingForm *>(f);
        if (!form)
            qFatal("no booking form");
    }
    ~Fixture()
    {
        if (form) {
            form->release();
            delete form;
        }
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// A value typed into a line cell and the cell left, as the grid takes it: a coded key cell
// writes its value and runs its leave step, any other cell goes through the grid's own editor
// (its value taken by the delegate, the form's cell and leave steps run).
void typeCell(vm::xbrowse *g, int row, const QString &field, const QString &text)
{
    int col = -1;
    for (int i = 0; i < g->columns().size(); ++i)
        if (g->columns().at(i).field == field)
            col = i;
    if (col < 0)
        qFatal("no cell %s", qPrintable(field));
    QTableView *t = g->Grid1();
    const QModelIndex at = t->model()->index(row, col);
    t->setCurrentIndex(at);
    const vm::XColumn &c = g->columns().at(col);
    if (c.key) {
        g->view()->setValue(row, field, text);
        if (g->cellCommitted)
            g->cellCommitted(row, field);
        if (c.onLeave)
            c.onLeave(row);
        return;
    }
    QAbstractItemDelegate *d = t->itemDelegateForIndex(at);
    std::unique_ptr<QWidget> editor(d->createEditor(t->viewport(), QStyleOptionViewItem(), at));
    auto *e = qobject_cast<QLineEdit *>(editor.get());
    if (!e)
        qFatal("cell %s takes no text", qPrintable(field));
    d->setEditorData(e, at);
    e->setText(text);
    d->setModelData(e, t->model(), at);
}

// The next line of a grid, as moving down from its last line makes it (the first comes with
// entering the grid).
int nextLine(vm::xbrowse *g, int line)
{
    if (line == 0) {
        g->enter();
        return 0;
    }
    const int at = g->view()->append();
    g->Grid1()->setCurrentIndex(g->Grid1()->model()->index(at, 0));
    return at;
}

// A new booking with its ten room lines and ten goods lines, entered as a clerk enters it: the
// customer's code and name, then each line's values typed into its cells and each cell left
// (the leave steps price the line and show the sums).
void fillNewBooking(vm::booking::BookingForm *f)
{
    f->commands()->add();
    f->master()->setValue(QStringLiteral("ctmno"), QStringLiteral("C1"));
    f->master()->setValue(QStringLiteral("ctmname"), QStringLiteral("王小明"));
    const QString day = vm::text::formatDate(QDate(2026, 12, 21), vm::app().dateFormatCode);
    vm::xbrowse *rooms = f->lineGrid(1);
    vm::xbrowse *goods = f->lineGrid(2);
    for (int i = 0; i < 10; ++i) {
        const int r = nextLine(rooms, i);
        typeCell(rooms, r, QStringLiteral("hsno"), QStringLiteral("R%1").arg(101 + i));
        typeCell(rooms, r, QStringLiteral("hprice"), QStringLiteral("2000"));
        typeCell(rooms, r, QStringLiteral("stdate"), day);
        typeCell(rooms, r, QStringLiteral("tradeqty"), QStringLiteral("2"));
    }
    for (int i = 0; i < 10; ++i) {
        const int r = nextLine(goods, i);
        typeCell(goods, r, QStringLiteral("goodno"), QStringLiteral("G%1").arg(1 + i));
        typeCell(goods, r, QStringLiteral("tradeqty"), QStringLiteral("1"));
        typeCell(goods, r, QStringLiteral("saleprice"), QStringLiteral("150"));
    }
}

void BM_BookingSave(benchmark::State &state)
{
    Fixture &fx = fixture();
    vm::bench::PaintLog painted(fx.form);
    int paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillNewBooking(fx.form);
        // The clerk's typing gives the event loop its turns: the form is drawn as entered
        // before Save is pressed.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const int before = painted.paints;
        state.ResumeTiming();
        fx.form->commands()->save();
        // Until the form is drawn again: the turn of the loop that paints what the save changed.
        QCoreApplication::processEvents();
        state.PauseTiming();
        paints += painted.paints - before;
        const bool saved = fx.form->pcondflag() == 2;
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BookingSave)->Unit(benchmark::kMillisecond);

// The paint of a save alone: one save entered and made as above with its turn's paints recorded,
// then that turn's paints again, the same widgets and regions marked and the loop run once, with
// no save in it. `BM_BookingSave_Repaint` draws them as the save's turn drew them;
// `BM_BookingSave_QtRound` takes the paint events away, so that only the toolkit's round of the
// paint is left (the regions, the backgrounds, the backing store readied and flushed);
// `BM_BookingSave_ViewRound` does the same but lets the line grids paint, their cells drawn by a
// delegate that draws nothing: the toolkit's round with the table views' own round of their cells.
enum class Drawn { AsSaved, Nothing, GridsRoundOnly };

void bookingSaveRepaint(benchmark::State &state, Drawn drawn)
{
    Fixture &fx = fixture();
    vm::bench::PaintLog painted(fx.form);
    fillNewBooking(fx.form);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    fx.form->commands()->save();
    painted.recording = true;
    QCoreApplication::processEvents();
    painted.recording = false;
    painted.settle();
    if (fx.form->pcondflag() != 2 || painted.recorded() == 0) {
        state.SkipWithError("the save failed or painted nothing");
        return;
    }
    painted.nothingDrawn = drawn != Drawn::AsSaved;
    vm::bench::NothingDelegate nothing;
    std::vector<std::pair<QTableView *, QAbstractItemDelegate *>> delegates;
    if (drawn == Drawn::GridsRoundOnly)
        for (int n = 1; fx.form->lineGrid(n); ++n) {
            QTableView *t = fx.form->lineGrid(n)->Grid1();
            delegates.emplace_back(t, t->itemDelegate());
            t->setItemDelegate(&nothing);
            painted.stillPainted.push_back(t->viewport());
        }
    for (auto _ : state) {
        painted.replay();
        QCoreApplication::processEvents();
    }
    for (const auto &[t, d] : delegates)
        t->setItemDelegate(d);
    state.counters["paints"] = painted.recorded();
}
void BM_BookingSave_Repaint(benchmark::State &state)
{
    bookingSaveRepaint(state, Drawn::AsSaved);
}
BENCHMARK(BM_BookingSave_Repaint)->Unit(benchmark::kMillisecond);
void BM_BookingSave_QtRound(benchmark::State &state)
{
    bookingSaveRepaint(state, Drawn::Nothing);
}
BENCHMARK(BM_BookingSave_QtRound)->Unit(benchmark::kMillisecond);
void BM_BookingSave_ViewRound(benchmark::State &state)
{
    bookingSaveRepaint(state, Drawn::GridsRoundOnly);
}
BENCHMARK(BM_BookingSave_ViewRound)->Unit(benchmark::kMillisecond);

// An insert of every column of a table, its values taken from one stored row.
struct WholeRowInsert {
    QSqlQuery q;
    QSqlRecord values;
    int keyColumn = -1;

    WholeRowInsert(QSqlDatabase db, const QString &table) : q(db)
    {
        QSqlQuery sample(db);
        sample.exec(QStringLiteral("SELECT * FROM %1 ORDER BY _id DESC LIMIT 1").arg(table));
        if (!sample.next())
            qFatal("no sample row of %s", qPrintable(table));
        values = sample.record();
        values.remove(values.indexOf(QStringLiteral("_id")));
        QStringList names, marks;
        for (int i = 0; i < values.count(); ++i) {
            names << values.fieldName(i);
            marks << QStringLiteral("?");
        }
        keyColumn = values.indexOf(QStringLiteral("salcno"));
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    }
    void run(const QString &salcno)
    {
        for (int i = 0; i < values.count(); ++i)
            q.addBindValue(i == keyColumn ? QVariant(salcno) : values.value(i));
        exec(q);
    }
};

void BM_BookingSave_Floor(benchmark::State &state)
{
    Fixture &fx = fixture();
    QSqlDatabase db = fx.site.db();
    if (fx.site.count(QStringLiteral("seqno")) == 0) {
        // The form's case has not run: one save gives the rows the floor copies.
        fillNewBooking(fx.form);
        fx.form->commands()->save();
    }
    WholeRowInsert head(db, QStringLiteral("orsalc")), room(db, QStringLiteral("orsitem")),
        goods(db, QStringLiteral("orsitemg"));
    QSqlQuery begin(db), commit(db), read(db), write(db);
    read.prepare(QStringLiteral("SELECT orsalcseqno FROM seqno LIMIT 1"));
    write.prepare(QStringLiteral("UPDATE seqno SET orsalcseqno = ?"));
    static int n = 0;   // the case runs several times: its numbers go on
    for (auto _ : state) {
        // The number, the header and the lines in one transaction; nothing read back.
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            qFatal("begin: %s", qPrintable(begin.lastError().text()));
        exec(read);
        const QString last = read.next() ? read.value(0).toString() : QString();
        read.finish();
        const QString no = QStringLiteral("F%1").arg(++n, 8, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(last);
        write.addBindValue(no);
        exec(write);
        head.run(no);
        for (int i = 0; i < 10; ++i) {
            room.run(no);
            goods.run(no);
        }
        if (!commit.exec(QStringLiteral("COMMIT")))
            qFatal("commit: %s", qPrintable(commit.lastError().text()));
    }
}
BENCHMARK(BM_BookingSave_Floor)->Unit(benchmark::kMillisecond);

// OK of the query window with a name and a state until its hit list is drawn.
// The clock stops when the hit list has been painted once (the whole window is drawn in that
// turn of the event loop); the list is then cancelled.
class HitListWatch : public QObject
{
public:
    explicit HitListWatch(benchmark::State &state) : m_state(state) {}
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !shown) {
            if (auto *h = qobject_cast<vm::hitlist *>(watched)) {
                shown = true;
                // Stopped after the paint of the whole window, before the next turn of the loop.
                QTimer::singleShot(0, h, [this, h] {
                    m_state.PauseTiming();
                    h->grid()->cancel();
                });
            }
        }
        return false;
    }

private:
    benchmark::State &m_state;
};

void BM_BookingQuery(benchmark::State &state)
{
    fixture();
    HitListWatch watch(state);
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        state.PauseTiming();
        vm::stdforms *f = vm::FormFactory::instance().create(QStringLiteral("orsalcsfmt"));
        f->open({QString()}, QStringLiteral("orsalcsfmt"));
        auto *w = qobject_cast<vm::querywindow *>(f);
        w->condition(1)->setText(kName);
        w->findChild<QComboBox *>(QStringLiteral("clsmark"))->setEditText(QStringLiteral("保留"));
        // The query window is on screen, drawn with what was typed, when OK is pressed.
        vm::bench::showUntilPainted(f);
        QCoreApplication::processEvents();
        watch.shown = false;
        state.ResumeTiming();
        w->ok();
        if (!watch.shown) {
            state.SkipWithError("no hit list");
            break;
        }
        delete f;
        state.ResumeTiming();
    }
    qApp->removeEventFilter(&watch);
}
BENCHMARK(BM_BookingQuery)->Unit(benchmark::kMillisecond);

void BM_BookingQuery_Floor(benchmark::State &state)
{
    Fixture &fx = fixture();
    QSqlQuery q(fx.site.db());
    // The state first, as the window asks: the name is searched only in rows of that state.
    q.prepare(QStringLiteral("SELECT * FROM orsalc WHERE clsmark = ? AND ctmname LIKE '%' || ? || '%' ORDER BY _id"));
    for (auto _ : state) {
        q.addBindValue(2);
        q.addBindValue(kName);
        exec(q);
        int rows = 0;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        if (rows < 2)
            state.SkipWithError("the condition finds too few rows");
    }
}
BENCHMARK(BM_BookingQuery_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    g_bookings = smoke() ? 2000 : 100000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--bookings=", 11) == 0)
            g_bookings = std::max(100, std::atoi(argv[i] + 11));
    QApplication app(argc, argv);
    vm::useKeptDrawingStyle();   // as the program's start does
    benchmark::Initialize(&argc, argv);
    std::printf("bookings in the store: %d\n", bookingCount());
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
