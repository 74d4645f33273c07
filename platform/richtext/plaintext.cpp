#include "platform/richtext/docwalk.h"
#include "platform/richtext/richtext.h"

#include <QTextDocument>
#include <QTextTable>

namespace richtext {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void appendItems(const std::vector<walk::Item>& items, QString& out);

void appendBlock(const QTextBlock& block, QString& out)
{
    const QString text = block.text();
    for (QChar c : text) {
        if (c == QChar::LineSeparator)
            out += kCrLf;
        else if (c != QChar::ObjectReplacementCharacter)
            out += c;
    }
}

// Every cell position of the table in turn, CR LF after each but the last; a
// position covered by a merged cell gives no text of its own.
void appendTable(QTextTable* table, QString& out)
{
    const int rows = table->rows();
    const int cols = table->columns();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                appendItems(walk::items(cell.begin()), out);
            if (r < rows - 1 || c < cols - 1)
                out += kCrLf;
        }
}

void appendItems(const std::vector<walk::Item>& items, QString& out)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += kCrLf;
        if (items[i].table)
            appendTable(items[i].table, out);
        else
            appendBlock(items[i].block, out);
    }
}

}  // namespace

QString plainText(const QTextDocument* doc)
{
    QString out;
    if (doc)
        appendItems(walk::items(doc->rootFrame()->begin()), out);
    return out;
}

}  // namespace richtext
