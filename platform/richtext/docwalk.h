#pragma once

// The items of a frame or table cell in order, as the reader makes them and
// the writer and the plain text see them: paragraphs and tables. Qt keeps a
// paragraph before and after every table; such a paragraph that is empty and
// stands first before a table or last after one is Qt's, not the author's,
// and is left out.

#include <QTextBlock>
#include <QTextFrame>

#include <vector>

class QTextTable;

namespace richtext::walk {

struct Item {
    QTextBlock block;
    QTextTable* table = nullptr;
};

std::vector<Item> items(QTextFrame::iterator it);

}  // namespace richtext::walk
