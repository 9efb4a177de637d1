// The columns of a grid sharing its width: what a grid still lacks for every heading, and the
// columns fitted into the grid once it has that width.

#include "framework/gridfit.h"

#include <QHeaderView>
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

void TstGridFit::columnsFitOnceTheGridIsWideEnough()
{
    QFETCH(QStringList, headings);
    QStandardItemModel model(3, int(headings.size()));
    model.setHorizontalHeaderLabels(headings);
    QTableView grid;
    grid.setModel(&model);
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.resize(60, 120);
    keepColumnsFitted(&grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const int missing = missingColumnWidth(&grid);
    QVERIFY(missing > 0);
    grid.resize(grid.width() + missing, grid.height());
    QCoreApplication::processEvents();
    QCOMPARE(missingColumnWidth(&grid), 0);
    int width = 0;
    for (int c = 0; c < model.columnCount(); ++c)
        width += grid.columnWidth(c);
    QVERIFY2(width <= grid.viewport()->width(),
             qPrintable(QStringLiteral("%1 px of columns in %2").arg(width).arg(grid.viewport()->width())));
}

QTEST_MAIN(TstGridFit)
#include "tst_gridfit.moc"
