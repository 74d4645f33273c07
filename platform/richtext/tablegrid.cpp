/*
 * Places the cells of an RTF table on a shared grid of rows and columns. Every row's cell right
 * edges, measured from that row's left edge, are pooled and sorted. Edges within kSnapTwips of the
 * last kept one are dropped, and the rest become the column boundaries. Each cell then gets a
 * column range. If the table fits within maxCells, the grid is filled row by row through an owner
 * array, where each slot holds the index of the GridCell covering it. \clmrg and \clvmrg
 * continuation cells widen or lengthen an existing GridCell instead of starting a new one.
 */
#include "platform/richtext/tablegrid.h"

#include <algorithm>

namespace richtext::rtf {

namespace {

// A merged-away cell usually holds one empty paragraph, which adds nothing.
bool hasContent(const Cell* cell)
{
    // A null cell comes from a range that has a definition but no content, and it never counts as
    // content.
    if (!cell)
        return false;
    for (const Block& b : cell->blocks)
        if (b.table || !b.para.spans.empty())
            return true;
    return false;
}

// Edges closer than this count as one boundary; for example, sorted edges 0, 1440, 1445 and 2880
// give bounds 0, 1440 and 2880.
constexpr int kSnapTwips = 10;
// If there are more distinct boundaries than this, cell i of every row simply takes column i.
constexpr int kMaxGridColumns = 256;
// Width given to a cell without a definition, and to a column that has no width of its own.
constexpr int kDefaultCellTwips = 1440;

}  // namespace

TableGrid layoutTable(const Table& table, long long maxCells)
{
    TableGrid g;
    g.rows = int(table.rows.size());
    if (g.rows == 0)
        return g;

    // Each row's cell right edges, measured from the row's left edge.
    std::vector<std::vector<int>> ends(table.rows.size());
    // Starting with 0 gives every row a shared left boundary, and because edges are forced to be
    // at least 1, bounds[0] is always 0.
    std::vector<int> points{0};
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        // Rows with more contents than definitions get extra cells, each 1440 twips past the
        // previous edge.
        const size_t n = std::max(row.def.cells.size(), row.cells.size());
        int prev = 0;
        for (size_t i = 0; i < n; ++i) {
            int e = i < row.def.cells.size() ? row.def.cells[i].right - row.def.left : prev + kDefaultCellTwips;
            // Edges strictly increase. For example, a definition with right 3000 in a row with
            // left 500 gives 2500; an edge at or before the previous one becomes previous + 1.
            e = std::max(e, prev + 1);
            ends[r].push_back(e);
            points.push_back(e);
            prev = e;
        }
    }
    std::sort(points.begin(), points.end());
    std::vector<int> bounds;
    for (int p : points)
        if (bounds.empty() || p - bounds.back() > kSnapTwips)
            bounds.push_back(p);
    // bounds is never empty because it holds 0, so size() - 1 is the column count.
    const bool byIndex = bounds.size() - 1 > size_t(kMaxGridColumns);
    // Returns the index of the last boundary at or below pos + kSnapTwips. For example, with
    // bounds 0, 1440, 2880, an edge of 1445 looks up 1455 and gives 1, so the cell ends after
    // column 0.
    auto columnEnd = [&bounds](int pos) {
        return int(std::upper_bound(bounds.begin(), bounds.end(), pos + kSnapTwips) - bounds.begin()) - 1;
    };

    // Column ranges of every cell.
    std::vector<std::vector<std::pair<int, int>>> ranges(table.rows.size());
    for (size_t r = 0; r < table.rows.size(); ++r) {
        int start = 0;
        for (size_t i = 0; i < ends[r].size(); ++i) {
            // Taking the max with start + 1 keeps every cell at least one column wide, even when
            // its edge snapped onto the previous one. Such a cell can end past the last boundary,
            // which is why g.cols takes the maximum of all ends.
            const int end = byIndex ? int(i) + 1 : std::max(columnEnd(ends[r][i]), start + 1);
            ranges[r].emplace_back(start, end);
            start = end;
            g.cols = std::max(g.cols, end);
        }
    }
    if (g.cols == 0)
        return g;
    // The product is taken in long long so that it cannot overflow int. Over the limit, each
    // content cell becomes a GridCell at row 0, column 0 holding only that content, and
    // definitions without content are left out.
    if (static_cast<long long>(g.rows) * g.cols > maxCells) {
        g.tooLarge = true;
        for (const Row& row : table.rows)
            for (const Cell& cell : row.cells) {
                GridCell gc;
                gc.contents.push_back(&cell);
                g.cells.push_back(std::move(gc));
            }
        return g;
    }
    for (int j = 0; j < g.cols; ++j) {
        if (byIndex) {
            const auto& e = ends.front();
            // In index mode, widths come from the first row's edge differences, and columns past
            // that row's cells get the default.
            g.widths.push_back(size_t(j) < e.size() ? e[size_t(j)] - (j ? e[size_t(j) - 1] : 0) : kDefaultCellTwips);
        } else {
            // Columns past the last boundary, created by the start + 1 rule, get the default
            // width.
            g.widths.push_back(size_t(j) + 1 < bounds.size() ? bounds[size_t(j) + 1] - bounds[size_t(j)] : kDefaultCellTwips);
        }
    }

    // -1 marks a free slot; any other value is an index into g.cells.
    std::vector<int> owner(size_t(g.rows) * size_t(g.cols), -1);
    auto at = [&](int r, int c) -> int& { return owner[size_t(r) * size_t(g.cols) + size_t(c)]; };
    for (int r = 0; r < g.rows; ++r) {
        const Row& row = table.rows[size_t(r)];
        // A horizontal merge joins only a cell started earlier in this same row.
        int lastInRow = -1;
        for (size_t i = 0; i < ranges[size_t(r)].size(); ++i) {
            const auto [c0, c1] = ranges[size_t(r)][i];
            const Cell* content = i < row.cells.size() ? &row.cells[i] : nullptr;
            const CellDef* def = i < row.def.cells.size() ? &row.def.cells[i] : nullptr;

            // The continuation takes the free slots from the previous cell's right edge up to this
            // range's end, and its text is kept only if it has content.
            if (def && def->hmerge == 2 && lastInRow >= 0) {
                GridCell& o = g.cells[size_t(lastInRow)];
                int c = o.col + o.colSpan;
                while (c < c1 && at(r, c) < 0)
                    at(r, c++) = lastInRow;
                o.colSpan = c - o.col;
                if (hasContent(content))
                    o.contents.push_back(content);
                continue;
            }
            // The cell that owns column c0 in the row above is extended only if it starts at c0
            // and ends just above this row, and only if its whole column span is still free here.
            // The extension claims that cell's span, not this cell's own range.
            if (def && def->vmerge == 2 && r > 0) {
                const int above = at(r - 1, c0);
                if (above >= 0) {
                    GridCell& o = g.cells[size_t(above)];
                    bool free = o.col == c0 && o.row + o.rowSpan == r;
                    for (int c = o.col; free && c < o.col + o.colSpan; ++c)
                        free = at(r, c) < 0;
                    if (free) {
                        for (int c = o.col; c < o.col + o.colSpan; ++c)
                            at(r, c) = above;
                        ++o.rowSpan;
                        if (hasContent(content))
                            o.contents.push_back(content);
                        continue;
                    }
                }
            }
            // Any other cell starts at the first free slot in its range and runs until a taken
            // slot or the end of the range.
            int col = c0;
            while (col < c1 && at(r, col) >= 0)
                ++col;
            if (col == c1) {
                // Its place is taken by a merged cell: the text joins that cell.
                if (hasContent(content) && at(r, c0) >= 0)
                    g.cells[size_t(at(r, c0))].contents.push_back(content);
                continue;
            }
            int end = col;
            while (end < c1 && at(r, end) < 0)
                ++end;
            GridCell cell;
            cell.row = r;
            cell.col = col;
            cell.colSpan = end - col;
            cell.def = def;
            // def and rowDef point into table, so the grid is only usable while the table lives.
            cell.rowDef = &row.def;
            if (content)
                cell.contents.push_back(content);
            g.cells.push_back(std::move(cell));
            lastInRow = int(g.cells.size()) - 1;
            for (int c = col; c < end; ++c)
                at(r, c) = lastInRow;
        }
    }
    return g;
}

}  // namespace richtext::rtf
