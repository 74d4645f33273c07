/*
 * Flattens a frame into its paragraphs and tables, stepping into plain frames and stopping at
 * tables. It then drops the empty paragraphs Qt places before the first table or after the last.
 */
#include "platform/richtext/docwalk.h"

#include <QTextTable>

namespace richtext::walk {

namespace {

void collect(QTextFrame::iterator it, std::vector<Item>& out)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame))
                out.push_back(Item{QTextBlock(), table});
            else
                collect(frame->begin(), out);  // a plain frame: its paragraphs count as the parent's
        } else {
            out.push_back(Item{it.currentBlock(), nullptr});
        }
    }
}

}  // namespace

std::vector<Item> items(QTextFrame::iterator it)
{
    std::vector<Item> all;
    collect(it, all);
    std::vector<Item> kept;
    kept.reserve(all.size());
    const size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        const Item& item = all[i];
        // Length 1 means the block holds only its separator. Only the two ends are checked:
        // [empty, table, text] loses its first item, [text, table, empty] its last, and an empty
        // paragraph between two tables is kept.
        if (!item.table && item.block.length() <= 1) {
            const bool beforeFirstTable = i == 0 && i + 1 < n && all[i + 1].table;
            const bool afterLastTable = i + 1 == n && i > 0 && all[i - 1].table;
            if (beforeFirstTable || afterLastTable)
                continue;
        }
        kept.push_back(item);
    }
    return kept;
}

}  // namespace richtext::walk
