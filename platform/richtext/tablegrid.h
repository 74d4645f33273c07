#pragma once

// Where the cells of an RTF table stand in a grid of rows and columns.

#include "platform/richtext/rtfmodel.h"

#include <vector>

namespace richtext::rtf {

struct GridCell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    const CellDef* def = nullptr;
    const RowDef* rowDef = nullptr;
    std::vector<const Cell*> contents;  // the cell's own, then those merged into it
};

struct TableGrid {
    int rows = 0;
    int cols = 0;
    std::vector<int> widths;  // twips
    std::vector<GridCell> cells;
    bool tooLarge = false;  // then `cells` only lists the contents in order, without places
};

// RTF gives each row its own cell boundaries; the columns are the boundaries
// of all rows together (boundaries a few twips apart count as one). A cell
// covers the columns between its boundaries; \clmrg and \clvmrg cells join the
// cell before them or above them.
// Tables of more than `maxCells` grid cells are not laid out.
TableGrid layoutTable(const Table& table, long long maxCells);

}  // namespace richtext::rtf
