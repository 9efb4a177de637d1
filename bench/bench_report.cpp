// A 10,000-row list report with a group band: counting its pages (the silent run) and rendering
// every page into a PDF file. Each case runs beside its floor, a plain loop over the same rows
// giving the same answer: the page breaks worked out from the band heights, and the same bands
// painted straight onto a PDF writer with totals summed in the loop. The run ends with one line
// per case giving its time, its floor's and the ratio. VMERP_BENCH_SMOKE=1 runs it on 500 rows.

#include "common/xreport2.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using vm::text::Decimal;

int rowCount()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1 ? 500 : 10000;
}

struct Fixture {
    vm::report::Layout layout;
    QList<QVariantMap> list;   // the rows, as the floors read them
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
        x.list = list;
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

// ---- floors ----

// The page breaks of the sample layout worked out in a loop over the rows: title on the first
// page, page header and footer on every page, a group header kept with its first row, a group
// footer after each kind, the summary at the end. Each page is handed to `page` as it ends.
int plainPages(const vm::report::Layout &L, const QList<QVariantMap> &rows,
               const std::function<void(int)> &page = {})
{
    const vm::report::Group &g = L.groups.first();
    const double bottom = L.page.height - L.page.marginBottom - L.pageFooter.height;
    int pages = 1;
    double y = L.page.marginTop + L.title.height + L.pageHeader.height;
    bool empty = true;
    auto room = [&](double h) {
        if (y + h > bottom + 1e-6 && !empty) {
            if (page)
                page(pages);
            ++pages;
            y = L.page.marginTop + L.pageHeader.height;
            empty = true;
        }
    };
    auto place = [&](double h) {
        room(h);
        y += h;
        empty = false;
    };
    QString kind;
    for (int r = 0; r < rows.size(); ++r) {
        const QString now = rows.at(r).value(QStringLiteral("kind")).toString();
        if (r == 0 || now != kind) {
            if (r > 0)
                place(g.footer.height);
            room(g.header.height + L.detail.height);
            place(g.header.height);
            kind = now;
        }
        place(L.detail.height);
    }
    if (!rows.isEmpty())
        place(g.footer.height);
    place(L.summary.height);
    if (page)
        page(pages);
    return pages;
}

void BM_CountPages_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    int pages = 0;
    for (auto _ : state) {
        pages = plainPages(f.layout, f.list);
        benchmark::DoNotOptimize(pages);
    }
    const int rendered = vm::report::countPages(f.layout, *f.rows, options(0));
    if (pages != rendered)
        state.SkipWithError("the floor does not count the pages the renderer counts");
    state.counters["rows"] = rowCount();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CountPages_Floor)->Unit(benchmark::kMillisecond);

// Every page of the sample layout painted straight onto a PDF writer: the bands' lines, boxes,
// picture and texts, the values of the row formatted in the loop and the totals summed there.
int plainPdf(const vm::report::Layout &L, const QList<QVariantMap> &rows, const QImage &logo,
             const QString &file)
{
    using vm::report::Band;
    using vm::report::ItemKind;
    QPdfWriter writer(file);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const double k = 600 / 25.4;
    auto mm = [&](const QRectF &r, double x, double y) {
        return QRectF((x + r.x()) * k, (y + r.y()) * k, r.width() * k, r.height() * k);
    };
    // Each font made once, and set when it changes; like the report's, without shaping (shaped
    // texts may be drawn with other glyphs and at other places than the characters' own).
    QList<QPair<vm::report::FontSpec, QFont>> fonts;
    qsizetype current = -1;
    auto setFont = [&](const vm::report::FontSpec &fs) {
        if (current >= 0 && fonts.at(current).first == fs)
            return;
        current = 0;
        while (current < fonts.size() && !(fonts.at(current).first == fs))
            ++current;
        if (current == fonts.size()) {
            QFont ft(fs.family.isEmpty() ? L.font.family : fs.family);
            ft.setPointSizeF(fs.size > 0 ? fs.size : L.font.size);
            ft.setBold(fs.bold);
            ft.setStyleStrategy(QFont::PreferNoShaping);
            fonts.append({fs, ft});
        }
        p.setFont(fonts.at(current).second);
    };
    // One band at (x, y): values for its fields and expressions come from `text` by item index.
    auto band = [&](const Band &b, double y, const std::function<QString(int)> &text) {
        for (int i = 0; i < b.items.size(); ++i) {
            const vm::report::Item &it = b.items.at(i);
            const QRectF r = mm(it.rect, L.page.marginLeft, y);
            switch (it.kind) {
            case ItemKind::Line:
                p.setPen(QPen(Qt::black, it.pen * k));
                p.drawLine(r.topLeft(), r.topRight());
                break;
            case ItemKind::Box:
                p.setPen(QPen(Qt::black, it.pen * k));
                p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush());
                p.drawRect(r);
                p.setBrush(QBrush());
                break;
            case ItemKind::Picture: p.drawImage(r, logo); break;
            case ItemKind::Text:
                setFont(it.font);
                p.drawText(r, int(it.align | Qt::AlignVCenter), it.text);
                break;
            case ItemKind::Field:
            case ItemKind::Expression:
                setFont(it.font);
                p.drawText(r, int(it.align | Qt::AlignVCenter), text(i));
                break;
            }
        }
    };
    const int total = plainPages(L, rows);
    const vm::report::Group &g = L.groups.first();
    const double bottom = L.page.height - L.page.marginBottom - L.pageFooter.height;
    int pageNo = 1;
    double y = L.page.marginTop;
    bool empty = true;
    Decimal pageSum, groupQty, groupSum, allQty, allSum;
    auto money = [](const Decimal &d) { return d.toString(2); };
    auto endPage = [&] {
        band(L.pageFooter, bottom, [&](int i) {
            return i == 2 ? money(pageSum)
                          : QStringLiteral("第 %1 頁 / 共 %2 頁").arg(pageNo).arg(total);
        });
    };
    auto startPage = [&] {
        y = L.page.marginTop;
        if (pageNo == 1) {
            band(L.title, y, [](int) { return QStringLiteral("山景民宿"); });
            y += L.title.height;
        }
        band(L.pageHeader, y, [](int) { return QString(); });
        y += L.pageHeader.height;
        pageSum = Decimal();
        empty = true;
    };
    auto room = [&](double h) {
        if (y + h > bottom + 1e-6 && !empty) {
            endPage();
            writer.newPage();
            ++pageNo;
            startPage();
        }
    };
    auto place = [&](const Band &b, const std::function<QString(int)> &text) {
        room(b.height);
        band(b, y, text);
        y += b.height;
        empty = false;
    };
    startPage();
    QString kind;
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        const QString now = row.value(QStringLiteral("kind")).toString();
        if (r == 0 || now != kind) {
            if (r > 0)
                place(g.footer, [&](int i) {
                    return i == 1 ? kind + QStringLiteral(" 小計") : i == 2 ? groupQty.toString(0) : money(groupSum);
                });
            room(g.header.height + L.detail.height);
            place(g.header, [&](int) { return QStringLiteral("類別:") + now; });
            kind = now;
            groupQty = groupSum = Decimal();
        }
        const Decimal qty = row.value(QStringLiteral("qty")).value<Decimal>();
        const Decimal price = row.value(QStringLiteral("price")).value<Decimal>();
        const Decimal amount = row.value(QStringLiteral("amount")).value<Decimal>();
        place(L.detail, [&](int i) {
            switch (i) {
            case 0: return row.value(QStringLiteral("code")).toString();
            case 1: return row.value(QStringLiteral("name")).toString();
            case 2: return row.value(QStringLiteral("sold")).toDate().toString(QStringLiteral("yyyy/MM/dd"));
            case 3: return qty.toString(0);
            case 4: return price.toString(2);
            default: return money(qty * price);
            }
        });
        pageSum = pageSum + amount;
        groupQty = groupQty + qty;
        groupSum = groupSum + amount;
        allQty = allQty + qty;
        allSum = allSum + amount;
    }
    if (!rows.isEmpty())
        place(g.footer, [&](int i) {
            return i == 1 ? kind + QStringLiteral(" 小計") : i == 2 ? groupQty.toString(0) : money(groupSum);
        });
    place(L.summary, [&](int i) {
        switch (i) {
        case 2: return allQty.toString(0);
        case 3: return money(allSum);
        case 4: return QStringLiteral("大寫:") + money(allSum);
        default: return QString::number(rows.size());
        }
    });
    endPage();
    return pageNo;
}

void BM_RenderAllPagesToPdf_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("floor.pdf"));
    const QImage logo(QStringLiteral(":/reports/logo.png"));
    int pages = 0;
    for (auto _ : state)
        pages = plainPdf(f.layout, f.list, logo, pdf);
    if (pages != vm::report::countPages(f.layout, *f.rows, options(0)))
        state.SkipWithError("the floor does not print the pages the renderer prints");
    state.counters["rows"] = rowCount();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderAllPagesToPdf_Floor)->Unit(benchmark::kMillisecond);

// The floor of the count and the PDF together: the page count, then every page painted.
void BM_CountThenPdf_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("floor2.pdf"));
    const QImage logo(QStringLiteral(":/reports/logo.png"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainPages(f.layout, f.list));
        plainPdf(f.layout, f.list, logo, pdf);
    }
    state.counters["rows"] = rowCount();
}
BENCHMARK(BM_CountThenPdf_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
