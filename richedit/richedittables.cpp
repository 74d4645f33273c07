#include "richedit/richedittables.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <utility>
#include <vector>

namespace qvtables {

namespace {

struct Area {
    int row = 0, rows = 1, column = 0, columns = 1;
};

// The selected cells, or the caret's cell with its spans.
Area selectedArea(const QTextCursor& cursor, QTextTable* table)
{
    Area a;
    cursor.selectedTableCells(&a.row, &a.rows, &a.column, &a.columns);
    if (a.row < 0 || a.rows < 1 || a.columns < 1) {
        const QTextTableCell cell = table->cellAt(cursor);
        a = {cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
    }
    return a;
}

// The cells that start inside the area, from the bottom right to the top
// left, so that working on one leaves the positions of the others alone.
std::vector<std::pair<int, int>> startsIn(QTextTable* table, const Area& a)
{
    std::vector<std::pair<int, int>> out;
    for (int r = a.row; r < a.row + a.rows; ++r)
        for (int c = a.column; c < a.column + a.columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.isValid() && cell.row() == r && cell.column() == c)
                out.emplace_back(r, c);
        }
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first > y.first;
    });
    return out;
}

// Removes rows (or, transposed, columns) [pos, pos + n). Qt's own removal
// leaves a broken table when a removed row holds no cell of its own (every
// cell there spans it from above): the cells crossing the band's edges are
// first cut into single rows, the band removed, and what is left of each
// merged again.
void removeBand(QTextTable* table, bool rows, int pos, int n)
{
    struct Span {
        int row, column, rows, columns;
    };
    const int across = rows ? table->columns() : table->rows();
    std::vector<Span> crossing;
    for (int i = pos; i < pos + n; ++i)
        for (int j = 0; j < across; ++j) {
            const QTextTableCell cell = rows ? table->cellAt(i, j) : table->cellAt(j, i);
            const int start = rows ? cell.row() : cell.column();
            const int span = rows ? cell.rowSpan() : cell.columnSpan();
            const int at = rows ? cell.column() : cell.row();
            // Each cell once: where the band first meets it.
            if (at != j || (start < pos ? i != pos : start != i))
                continue;
            if (start < pos || start + span > pos + n)
                crossing.push_back({cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan()});
        }
    for (const Span& s : crossing)
        table->splitCell(s.row, s.column, rows ? 1 : s.rows, rows ? s.columns : 1);
    if (rows)
        table->removeRows(pos, n);
    else
        table->removeColumns(pos, n);
    for (const Span& s : crossing) {
        const int start = rows ? s.row : s.column;
        const int span = rows ? s.rows : s.columns;
        const int overlap = std::min(start + span, pos + n) - std::max(start, pos);
        const int left = span - overlap;
        const int newStart = std::min(start, pos);
        if (left < 1)
            continue;
        const int r = rows ? newStart : s.row;
        const int c = rows ? s.column : newStart;
        const int nr = rows ? left : s.rows;
        const int nc = rows ? s.columns : left;
        if (nr * nc > 1)
            table->mergeCells(r, c, nr, nc);
    }
}

// Rows and columns in which no cell starts hold nothing of their own: they
// go, and the cells spanning them shrink.
void dropEmptyRowsAndColumns(QTextTable* table)
{
    for (int r = table->rows() - 1; r >= 0 && table->rows() > 1; --r) {
        bool own = false;
        for (int c = 0; c < table->columns() && !own; ++c)
            own = table->cellAt(r, c).row() == r;
        if (!own)
            removeBand(table, true, r, 1);
    }
    for (int c = table->columns() - 1; c >= 0 && table->columns() > 1; --c) {
        bool own = false;
        for (int r = 0; r < table->rows() && !own; ++r)
            own = table->cellAt(r, c).column() == c;
        if (!own)
            removeBand(table, false, c, 1);
    }
}

bool fits(int rows, int columns) { return columns <= kMaxColumns && qint64(rows) * columns <= kMaxCells; }

// Splits the cell at (row, column) into `count` columns side by side. Columns
// are added when the cell spans fewer; the cells of the other rows that end
// where they are added widen over them, so only this cell is divided.
void splitVertically(QTextTable* table, int row, int column, int count)
{
    QTextTableCell cell = table->cellAt(row, column);
    const int rowSpan = cell.rowSpan();
    const int span = cell.columnSpan();
    if (span < count) {
        const int added = count - span;
        const int at = column + span;
        table->insertColumns(at, added);
        for (int r = 0; r < table->rows(); ++r) {
            if (r >= row && r < row + rowSpan)
                continue;
            const QTextTableCell left = table->cellAt(r, at - 1);
            if (left.row() == r && left.column() + left.columnSpan() == at)
                table->mergeCells(r, left.column(), left.rowSpan(), left.columnSpan() + added);
        }
    }
    const int width = std::max(span, count);
    table->splitCell(row, column, rowSpan, 1);
    int start = column;
    for (int k = 0; k < count; ++k) {
        const int part = width / count + (k < width % count ? 1 : 0);
        if (part > 1 || rowSpan > 1)
            table->mergeCells(row, start, rowSpan, part);
        start += part;
    }
}

// The same across rows, one above the other.
void splitHorizontally(QTextTable* table, int row, int column, int count)
{
    QTextTableCell cell = table->cellAt(row, column);
    const int colSpan = cell.columnSpan();
    const int span = cell.rowSpan();
    if (span < count) {
        const int added = count - span;
        const int at = row + span;
        table->insertRows(at, added);
        for (int c = 0; c < table->columns(); ++c) {
            if (c >= column && c < column + colSpan)
                continue;
            const QTextTableCell above = table->cellAt(at - 1, c);
            if (above.column() == c && above.row() + above.rowSpan() == at)
                table->mergeCells(above.row(), c, above.rowSpan() + added, above.columnSpan());
        }
    }
    const int height = std::max(span, count);
    table->splitCell(row, column, 1, colSpan);
    int start = row;
    for (int k = 0; k < count; ++k) {
        const int part = height / count + (k < height % count ? 1 : 0);
        if (part > 1 || colSpan > 1)
            table->mergeCells(start, column, part, colSpan);
        start += part;
    }
}

}  // namespace

int NestingAt(const QTextCursor& cursor)
{
    int depth = 0;
    for (QTextFrame* f = cursor.currentFrame(); f; f = f->parentFrame())
        if (qobject_cast<QTextTable*>(f))
            ++depth;
    return depth;
}

int SplitCountOfText(const QString& text)
{
    bool ok = false;
    const int n = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? n : 0;
}

Result InsertTable(QTextCursor& cursor, int rows, int columns)
{
    if (rows < 1 || columns < 1 || !fits(rows, columns) || NestingAt(cursor) + 1 > kMaxNesting)
        return Result::TooLarge;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(QColor(Qt::black));
    tf.setBorderCollapse(true);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setColumnWidthConstraints(QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, 60)));
    cursor.beginEditBlock();
    QTextTable* table = cursor.insertTable(rows, columns, tf);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBorder(1);
            f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            f.setBorderBrush(QColor(Qt::black));
            f.setBackground(QColor(Qt::white));
            cell.setFormat(f);
        }
    cursor.endEditBlock();
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return Result::Done;
}

Result CellsOperation(QTextCursor& cursor, int tag, int count)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return Result::NotInTable;
    const Area a = selectedArea(cursor, table);
    const int rows = table->rows();
    const int columns = table->columns();
    switch (tag) {
    case opInsertRowAbove:
    case opInsertRowBelow:
        if (!fits(rows + 1, columns))
            return Result::TooLarge;
        break;
    case opInsertColumnLeft:
    case opInsertColumnRight:
        if (!fits(rows, columns + 1))
            return Result::TooLarge;
        break;
    case opSplitVertically:
    case opSplitHorizontally:
        if (count < 2)
            return Result::NoChange;
        // The most a split can add: every selected cell in its own band.
        if (tag == opSplitVertically ? !fits(rows, columns + a.columns * (count - 1))
                                     : !fits(rows + a.rows * (count - 1), columns))
            return Result::TooLarge;
        break;
    case opRemoveRows:
    case opRemoveColumns:
    case opMerge:
    case opUnmergeRows:
    case opUnmergeColumns:
    case opUnmergeBoth:
        break;
    default:
        return Result::NoChange;
    }

    QTextCursor edit(cursor);
    edit.beginEditBlock();
    switch (tag) {
    case opInsertRowAbove: table->insertRows(a.row, 1); break;
    case opInsertRowBelow: table->insertRows(a.row + a.rows, 1); break;
    case opInsertColumnLeft: table->insertColumns(a.column, 1); break;
    case opInsertColumnRight: table->insertColumns(a.column + a.columns, 1); break;
    case opRemoveRows:
        // Every row: Qt takes the whole table away.
        if (a.rows >= rows) {
            table->removeRows(0, rows);
            break;
        }
        removeBand(table, true, a.row, a.rows);
        dropEmptyRowsAndColumns(table);
        break;
    case opRemoveColumns:
        if (a.columns >= columns) {
            table->removeColumns(0, columns);
            break;
        }
        removeBand(table, false, a.column, a.columns);
        dropEmptyRowsAndColumns(table);
        break;
    case opMerge:
        table->mergeCells(a.row, a.column, a.rows, a.columns);
        dropEmptyRowsAndColumns(table);
        break;
    case opUnmergeRows:
    case opUnmergeColumns:
    case opUnmergeBoth:
        for (const auto& [r, c] : startsIn(table, a)) {
            const QTextTableCell cell = table->cellAt(r, c);
            table->splitCell(r, c, tag == opUnmergeColumns ? cell.rowSpan() : 1,
                             tag == opUnmergeRows ? cell.columnSpan() : 1);
        }
        break;
    case opSplitVertically:
        for (const auto& [r, c] : startsIn(table, a))
            splitVertically(table, r, c, count);
        break;
    case opSplitHorizontally: {
        // Bottom first, so rows added below a cell leave the others in place.
        auto cells = startsIn(table, a);
        std::sort(cells.begin(), cells.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first > y.first : x.second > y.second;
        });
        for (const auto& [r, c] : cells)
            splitHorizontally(table, r, c, count);
        break;
    }
    default: break;
    }
    edit.endEditBlock();
    return Result::Done;
}

}  // namespace qvtables
