#pragma once
// What every benchmark program shares: the headless platform (useOffscreenPlatform) and the
// reporter it runs with, which prints each run as the console reporter does and keeps the wall and
// CPU time of every case (the medians when run with repetitions), so that the end of the run can
// set each case `X` beside its floor `X_Floor` in one line: time, floor and ratio, by the wall and
// by the CPU (on a loaded machine the CPU ratio is the steadier one); a part `X_Part` of a case is
// set beside the case's floor.

#include <benchmark/benchmark.h>

#include <QAbstractItemDelegate>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vm::bench {

// Benchmarks run headless: the offscreen platform unless the caller named another (an X server,
// to measure a real paint). Called before the application object is made.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // The offscreen platform says for every window shown that it keeps no size hints: the
    // figures are read without that line.
    static QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
                return;
            if (previous)
                previous(type, context, text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
}

// The size a run was given as `<flag>N` (e.g. "--bookings=" and 10000), else the fallback; at
// least 100. scripts/bench.sh runs each sized program at 1,000, 10,000 and 100,000.
inline int sizeArgument(int argc, char **argv, const char *flag, int fallback)
{
    const size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, n) == 0)
            return std::max(100, std::atoi(argv[i] + n));
    return fallback;
}

// Shows a window and runs the event loop until the window has been painted once: its first
// paint (the whole window is drawn in that turn of the loop). On an X server the paint waits for
// the server's expose: the loop waits for events, woken every 20 ms if none come, and gives up
// after two seconds (false: never painted). An already visible window is only waited for.
inline bool showUntilPainted(QWidget *window)
{
    struct Watch : QObject {
        QWidget *window = nullptr;
        bool painted = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched == window)
                painted = true;
            return false;
        }
    } watch;
    watch.window = window;
    window->installEventFilter(&watch);
    QTimer wake;
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    window->show();
    while (!watch.painted && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window->removeEventFilter(&watch);
    return watch.painted;
}

// The paints of one window's widgets: while `recording`, each widget painted and the region it
// was given; after `settle()`, `replay()` marks the same widgets again, so that the next turn of
// the event loop paints what the recorded turn painted, with no other work. While `nothingDrawn`
// the paint events are taken away before they reach the widgets: the turn then costs only the
// toolkit's round of the paint (the regions gathered, the backgrounds filled, the backing store
// readied and flushed), nothing drawn in it; the widgets in `stillPainted` get theirs all the same.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintLog() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool recording = false;
    bool nothingDrawn = false;
    std::vector<QWidget *> stillPainted;
    int paints = 0;   // every paint of the window's widgets, recorded or not

    int recorded() const { return int(m_painted.size()); }
    // What to mark again, worked out once the turn is recorded: a widget painted only beneath the
    // recorded widgets inside it was painted for them (the toolkit paints a parent under a child
    // that does not fill its own background), so only what lies outside them is marked on it.
    // Marking the parent's whole region would paint the children twice in one turn: once within
    // the parent's region and once for their own.
    void settle()
    {
        m_marked.clear();
        for (const auto &[widget, region] : m_painted) {
            if (!widget)
                continue;
            QRegion own = region;
            for (const auto &[inner, innerRegion] : m_painted)
                if (inner && inner != widget && widget->isAncestorOf(inner))
                    own -= innerRegion.translated(inner->mapTo(widget, QPoint(0, 0)));
            if (!own.isEmpty())
                m_marked.emplace_back(widget, own);
        }
    }
    void replay() const
    {
        for (const auto &[widget, region] : m_marked)
            if (widget)
                widget->update(region);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w != m_window && !m_window->isAncestorOf(w))
            return false;
        ++paints;
        if (recording)
            m_painted.emplace_back(w, static_cast<QPaintEvent *>(event)->region());
        return nothingDrawn && std::find(stillPainted.begin(), stillPainted.end(), w) == stillPainted.end();
    }

private:
    QWidget *m_window;
    std::vector<std::pair<QPointer<QWidget>, QRegion>> m_painted;
    std::vector<std::pair<QPointer<QWidget>, QRegion>> m_marked;
};

// A delegate that draws nothing: set on a view, its paint is the view's own round of its cells.
class NothingDelegate : public QAbstractItemDelegate
{
public:
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {}; }
};

class FloorReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            // Kept in seconds: a case and its floor may be timed in different units.
            const double perSecond = benchmark::GetTimeUnitMultiplier(r.time_unit);
            const Times t{r.GetAdjustedRealTime() / perSecond, r.GetAdjustedCPUTime() / perSecond, r.time_unit};
            if (r.run_type == Run::RT_Iteration && !m_medians.count(r.run_name.str()))
                m_times[r.run_name.str()] = t;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_times[r.run_name.str()] = t;
                m_medians.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line per case that has a floor, in the case's own time unit. A part of a case, named
    // `X_Part` beside a case `X`, is set beside X's floor.
    void printRatios() const
    {
        for (const auto &[name, time] : m_times) {
            auto floor = m_times.find(name + "_Floor");
            const size_t cut = name.rfind('_');
            if (floor == m_times.end() && cut != std::string::npos && name.compare(cut, std::string::npos, "_Floor") != 0
                && m_times.count(name.substr(0, cut)))
                floor = m_times.find(name.substr(0, cut) + "_Floor");
            if (floor == m_times.end() || floor->second.wall <= 0)
                continue;
            const char *unit = benchmark::GetTimeUnitString(time.unit);
            const double shown = benchmark::GetTimeUnitMultiplier(time.unit);
            std::printf("%-28s %9.3f %s   floor %9.3f %s   ratio %6.1f   cpu %9.3f %s   floor %9.3f %s   ratio %6.1f\n",
                        name.c_str(), time.wall * shown, unit, floor->second.wall * shown, unit,
                        time.wall / floor->second.wall, time.cpu * shown, unit, floor->second.cpu * shown, unit,
                        floor->second.cpu > 0 ? time.cpu / floor->second.cpu : 0.0);
        }
    }

private:
    struct Times {
        double wall = 0;   // seconds
        double cpu = 0;
        benchmark::TimeUnit unit = benchmark::kMillisecond;
    };
    std::map<std::string, Times> m_times;
    std::set<std::string> m_medians;
};

} // namespace vm::bench
