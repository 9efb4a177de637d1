// The columns of a grid sharing its width: what a grid still lacks for every heading, and the
// columns fitted into the grid once it has that width; the columns fitted as a fresh measure
// fits them after whatever changes the texts, the grid's size changing with it. The grid drawing
// its own lines puts the same pixels as the table view's.

#include "framework/gridfit.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace vm;

class TstGridFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsFitOnceTheGridIsWideEnough_data();
    void columnsFitOnceTheGridIsWideEnough();
    void columnsMeasuredAgainAfterAChange();
    void gridLinesAsTheTableViewDraws_data();
    void gridLinesAsTheTableViewDraws();
};

void TstGridFit::columnsFitOnceTheGridIsWideEnough_data()
{
    QTest::addColumn<QStringList>("headings");
    // Short headings are narrower than the least section the header draws.
    QTest::newRow("one-character headings") << QStringList(12, QStringLiteral("序"));
    QTest::newRow("long and short headings")
        << QStringList{QStringLiteral("客房編號"), QStringLiteral("序"), QStringLiteral("加床單價"), QStringLiteral("早"),
                       QStringLiteral("房價小計"), QStringLiteral("序")};
}

// Starts with a grid far too narrow, widens it by exactly the width reported missing, and expects
// nothing to be missing afterwards. The sum of the column widths then confirms this independently
// of missingColumnWidth().
void TstGridFit::columnsFitOnceTheGridIsWideEnough()
{
    QFETCH(QStringList, headings);
    QStandardItemModel model(3, int(headings.size()));
    model.setHorizontalHeaderLabels(headings);
    QTableView grid;
    grid.setModel(&model);
    // With Fixed the header neither stretches sections nor lets the user drag them, so the widths
    // measured come from code that sets them.
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.resize(60, 120);
    keepColumnsFitted(&grid);
    grid.show();
    // The viewport has its real width only once the window is laid out and shown, so measuring
    // waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const int missing = missingColumnWidth(&grid);
    QVERIFY(missing > 0);
    grid.resize(grid.width() + missing, grid.height());
    // Lets events posted by the resize run before the widths are read.
    QCoreApplication::processEvents();
    QCOMPARE(missingColumnWidth(&grid), 0);
    int width = 0;
    for (int c = 0; c < model.columnCount(); ++c)
        width += grid.columnWidth(c);
    // The viewport is the measure, not the grid: frame, row header and a vertical scroll bar take
    // their share of the grid's width.
    QVERIFY2(width <= grid.viewport()->width(),
             qPrintable(QStringLiteral("%1 px of columns in %2").arg(width).arg(grid.viewport()->width())));
}

// After each change the widths the grid arrived at by itself are recorded, then fitColumns() is
// called outright. If that moves any column, the automatic fitting had used an outdated measure.
void TstGridFit::columnsMeasuredAgainAfterAChange()
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("房型"), QStringLiteral("定價")});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QString::number(r + 1)));
    QTableView grid;
    grid.setModel(&model);
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.resize(420, 160);
    keepColumnsFitted(&grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Hidden columns are included and report a width of 0, so the lists compared always have one
    // entry for each column of the model.
    const auto widths = [&grid] {
        QList<int> w;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            w << grid.columnWidth(c);
        return w;
    };
    const QString wide = QStringLiteral("豪華家庭四人房（含早餐）");
    // The changes build on one another and must keep this order. The model starts with three rows,
    // so the added one has index 3, which the next step removes; likewise column 1 is hidden and
    // then shown again.
    const std::vector<std::pair<const char *, std::function<void()>>> changes{
        {"a value widened", [&] { model.item(1, 1)->setText(wide); }},
        {"a row added", [&] { model.appendRow({new QStandardItem(wide), new QStandardItem(), new QStandardItem()}); }},
        {"the row taken away", [&] { model.removeRow(3); }},
        {"a heading widened", [&] { model.setHeaderData(2, Qt::Horizontal, wide); }},
        {"a column hidden", [&] { grid.setColumnHidden(1, true); }},
        {"the column shown", [&] { grid.setColumnHidden(1, false); }},
        {"a larger font", [&] {
             QFont f = grid.font();
             f.setPointSize(f.pointSize() + 4);
             grid.setFont(f);
         }},
        {"other rows", [&] {
             // Removing the rows deletes their items, the widened value among them, but the
             // widened heading stays.
             model.removeRows(0, model.rowCount());
             model.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(wide), new QStandardItem()});
         }},
    };
    int height = grid.height();
    for (const auto &[what, change] : changes) {
        change();
        // The height grows by 10 pixels for each change while the width stays, so every round
        // brings a real resize without altering the room the columns share.
        grid.resize(grid.width(), height += 10);   // at once, before the change is drawn
        QCoreApplication::processEvents();
        const QList<int> fitted = widths();
        fitColumns(&grid);   // measured afresh
        QVERIFY2(widths() == fitted, what);
    }
}

void TstGridFit::gridLinesAsTheTableViewDraws_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QRect>("part");   // the part drawn (empty: the whole viewport)
    QTest::newRow("whole") << false << QRect();
    QTest::newRow("a part across cells") << false << QRect(37, 9, 71, 40);
    QTest::newRow("right to left, whole") << true << QRect();
    QTest::newRow("right to left, a part") << true << QRect(20, 30, 90, 33);
}

// Gives a plain table view and a GridTable the same model, size and state, renders both into
// images and compares them pixel by pixel. Any setting made for one must be made for the other, or
// the images differ for reasons other than the lines.
void TstGridFit::gridLinesAsTheTableViewDraws()
{
    QFETCH(bool, rightToLeft);
    QFETCH(QRect, part);
    QStandardItemModel model(40, 6);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("客房%1-%2").arg(r).arg(c)));
    QTableView plain;
    GridTable own;
    QImage shots[2];
    int i = 0;
    // The casts give the braced list a single element type; without them the two pointer types
    // could not be deduced together. The plain view comes first, so shots[0] is the reference.
    for (QTableView *grid : {static_cast<QTableView *>(&plain), static_cast<QTableView *>(&own)}) {
        grid->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        grid->setModel(&model);
        grid->resize(300, 200);
        // A narrow column, a hidden column and a hidden row make the spacing uneven, so lines
        // drawn at regular steps would not match.
        grid->setColumnWidth(1, 23);
        grid->setColumnHidden(3, true);
        grid->setRowHidden(2, true);
        grid->setCurrentIndex(model.index(4, 2));
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        grid->scrollTo(model.index(9, 5));   // scrolled both ways
        QCoreApplication::processEvents();
        QWidget *view = grid->viewport();
        QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
        // Pixels the rendering does not reach keep this colour, so an area left out by only one of
        // the grids shows up in the comparison.
        shot.fill(Qt::magenta);
        view->render(&shot, QPoint(), part.isEmpty() ? QRegion(view->rect()) : QRegion(part));
        shots[i++] = shot;
    }
    // Guards the test itself: if the content fitted without scrolling, the images could agree
    // without line positions under an offset having been tried.
    QVERIFY(plain.horizontalScrollBar()->value() > 0 && plain.verticalScrollBar()->value() > 0);
    QCOMPARE(shots[1], shots[0]);
}

QTEST_MAIN(TstGridFit)
#include "tst_gridfit.moc"
