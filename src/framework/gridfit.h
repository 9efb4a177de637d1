#pragma once
// The columns of a grid share its width. Each column wants the width its window gave it, or,
// left at the header's default, what its heading and the shown values need; when together they
// are wider than the grid, each gives up width in proportion, down to its heading's width.

class QTableView;

namespace vm {

// Fits the columns now and again whenever the grid is resized or its rows are read anew. Run it
// again after the grid was given another model.
void keepColumnsFitted(QTableView *grid);
// Fits the columns now (the widths they want are taken afresh).
void fitColumns(QTableView *grid);
// How much wider the grid must be for every column to show at least its heading (0: none).
int missingColumnWidth(QTableView *grid);

} // namespace vm
