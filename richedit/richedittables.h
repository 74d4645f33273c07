#pragma once

// The tables of the rich-text editor: a new table at the caret, and the
// operations of the Table menu on the cells the cursor selects (or the
// caret's cell). Each operation is one undo step. Tables stay within what
// the RTF reader takes back whole, so a note always reads back as saved.

#include <QString>

class QTextCursor;
class QTextTable;

namespace qvtables {

inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCells = 10000;
inline constexpr int kMaxNesting = 8;

// The Table menu's operations, by the menu item's tag.
enum Operation : int {
    opInsertRowAbove = 1,
    opInsertRowBelow = 2,
    opInsertColumnLeft = 3,
    opInsertColumnRight = 4,
    opRemoveRows = 5,
    opRemoveColumns = 6,
    opMerge = 7,
    opUnmergeRows = 8,
    opUnmergeColumns = 9,
    opUnmergeBoth = 10,
    opSplitVertically = 11,
    opSplitHorizontally = 12,
};

enum class Result { Done, NotInTable, TooLarge, NoChange };

// Inserts a rows x columns table at the caret: border 1 (table and cells),
// cell padding 2, no spacing, every cell 60 wide and white. TooLarge
// (nothing inserted) beyond 256 columns, 10 000 cells or a table nested
// deeper than 8.
Result InsertTable(QTextCursor& cursor, int rows, int columns);

// The operation `tag` on the cursor's table; `count` is the number of parts
// of a split (a split into fewer than 2 changes nothing).
Result CellsOperation(QTextCursor& cursor, int tag, int count = 0);

// How many tables hold the position (0 outside any table).
int NestingAt(const QTextCursor& cursor);

// The count typed for a split: a whole number, else 0.
int SplitCountOfText(const QString& text);

}  // namespace qvtables
