// A 10,000-row list report with a group band: counting its pages (the silent run) and rendering
// every page into a PDF file. VMERP_BENCH_SMOKE=1 runs it on 500 rows.

#include "common/xreport2.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using vm::text::Decimal;

int rowCount()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1 ? 500 : 10000;
}

struct Fixture {
    vm::report::Layout layout;
    std::unique_ptr<vm::report::ListRowSource> rows;
    QTemporaryDir dir;
};

Fixture &fixture()
{
    static Fixture f = [] {
        Fixture x;
        vm::registerReportHelpers();
        QFile file(QStringLiteral(":/reports/rpsample.json"));
        file.open(QIODevice::ReadOnly);
        QString error;
        auto l = vm::report::parseLayout(file.readAll(), &error);
        if (!l)
            qFatal("%s", qPrintable(error));
        x.layout = *l;
        x.layout.folder = QStringLiteral(":/reports");
        QList<QVariantMap> list;
        const int n = rowCount();
        list.reserve(n);
        const QStringList kinds = {QStringLiteral("飲料"), QStringLiteral("點心"), QStringLiteral("客房"),
                                   QStringLiteral("餐飲"), QStringLiteral("洗衣")};
        for (int i = 0; i < n; ++i) {
            // Rows sorted by kind, as a report table is: 5 groups of n/5 rows.
            const QString kind = kinds.at(i * kinds.size() / n);
            const Decimal qty(1 + i % 3);
            const Decimal price = Decimal::fromScaled(1000 + (i % 50) * 25, 2);
            list.append({{"kind", kind},
                         {"code", QStringLiteral("G%1").arg(i, 5, 10, QChar('0'))},
                         {"name", QStringLiteral("品名%1號").arg(i)},
                         {"sold", QDate(2026, 1, 1).addDays(i % 365)},
                         {"qty", QVariant::fromValue(qty)},
                         {"price", QVariant::fromValue(price)},
                         {"amount", QVariant::fromValue(qty * price)}});
        }
        x.rows = std::make_unique<vm::report::ListRowSource>(
            list, QStringList{"kind", "code", "name", "sold", "qty", "price", "amount"});
        return x;
    }();
    return f;
}

vm::report::RenderOptions options(int total)
{
    vm::report::RenderOptions o;
    o.totalPages = total;
    o.variables.insert(QStringLiteral("_xtitle"), QStringLiteral("山景民宿"));
    return o;
}

void BM_CountPages(benchmark::State &state)
{
    Fixture &f = fixture();
    int pages = 0;
    for (auto _ : state) {
        pages = vm::report::countPages(f.layout, *f.rows, options(0));
        benchmark::DoNotOptimize(pages);
    }
    state.counters["rows"] = rowCount();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CountPages)->Unit(benchmark::kMillisecond);

void BM_RenderAllPagesToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("bench.pdf"));
    int pages = 0;
    for (auto _ : state) {
        auto list = vm::report::render(f.layout, *f.rows, options(pages));
        vm::report::writePdf(*list, pdf);
        pages = list->pageCount();
    }
    state.counters["rows"] = rowCount();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderAllPagesToPdf)->Unit(benchmark::kMillisecond);

// What a report window waits for: the count, then every page into the PDF.
void BM_CountThenPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("bench2.pdf"));
    for (auto _ : state) {
        const int pages = vm::report::countPages(f.layout, *f.rows, options(0));
        auto list = vm::report::render(f.layout, *f.rows, options(pages));
        vm::report::writePdf(*list, pdf);
    }
    state.counters["rows"] = rowCount();
}
BENCHMARK(BM_CountThenPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
