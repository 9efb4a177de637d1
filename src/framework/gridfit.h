#pragma once
// The columns of a grid share its width. Each column wants the width its window gave it, or,
// left at the header's default, what its heading and the shown values need; when together they
// are wider than the grid, each gives up width in proportion, down to its heading's width; when
// they are narrower, the width to spare is shared in proportion, so the columns fill the grid.

#include <QHeaderView>
#include <QTableView>

namespace vm {

// A header of a grid whose thickness is fixed (the captions' height, the record marks' width).
// The table view asks a header's size hint at every change of its geometry (each column fitted,
// the window shown, the current row moved) only to keep it between the header's least and
// greatest thickness; such a header gives that thickness at once instead of measuring every
// section again. Clickable and highlighting its sections, as the table view's own headers. Its
// sections' drawings are kept (framework/keptdrawing.h).
class FixedHeader : public QHeaderView
{
public:
    FixedHeader(Qt::Orientation o, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// A table view that draws its grid lines as one-pixel rectangles of the grid's colour, on the
// pixels the table view's own lines take (the table view's pen puts a line's pixels one by one,
// which made the lines the dearest part of drawing a list). Solid lines only; the view's grid
// style stays that of a view without lines of its own, so setGridStyle() is not for it.
class GridTable : public QTableView
{
public:
    explicit GridTable(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// Fits the columns now and again whenever the grid is resized or its rows are read anew. Run it
// again after the grid was given another model.
void keepColumnsFitted(QTableView *grid);
// Fits the columns now (the widths they want are taken afresh).
void fitColumns(QTableView *grid);
// How much wider the grid must be for every column to show at least its heading (0: none).
int missingColumnWidth(QTableView *grid);

} // namespace vm
