#include "platform/richtext/docwalk.h"
#include "platform/richtext/richtext.h"

#include <QTextDocument>
#include <QTextTable>

namespace richtext {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// What a horizontal line gives: nothing in the plain text of a document,
// a row of dashes in a text file.
struct Options {
    QStringView breakLine;
};

void appendItems(const std::vector<walk::Item>& items, const Options& o, QString& out);

void appendBlock(const QTextBlock& block, const Options& o, QString& out)
{
    if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && block.length() <= 1) {
        out += o.breakLine;
        return;
    }
    // Copied in runs between the characters that change: a note's text
    // runs to megabytes.
    const QString text = block.text();
    const QStringView all(text);
    qsizetype run = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QChar::LineSeparator && c != QChar::ObjectReplacementCharacter)
            continue;
        out += all.sliced(run, i - run);
        if (c == QChar::LineSeparator)
            out += kCrLf;
        run = i + 1;
    }
    out += all.sliced(run);
}

// Every cell position of the table in turn, CR LF after each but the last; a
// position covered by a merged cell gives no text of its own.
void appendTable(QTextTable* table, const Options& o, QString& out)
{
    const int rows = table->rows();
    const int cols = table->columns();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                appendItems(walk::items(cell.begin()), o, out);
            if (r < rows - 1 || c < cols - 1)
                out += kCrLf;
        }
}

void appendItems(const std::vector<walk::Item>& items, const Options& o, QString& out)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += kCrLf;
        if (items[i].table)
            appendTable(items[i].table, o, out);
        else
            appendBlock(items[i].block, o, out);
    }
}

}  // namespace

QString plainText(const QTextDocument* doc) { return plainText(doc, QStringView()); }

QString plainText(const QTextDocument* doc, QStringView breakLine)
{
    QString out;
    if (doc) {
        out.reserve(doc->characterCount());
        appendItems(walk::items(doc->rootFrame()->begin()), Options{breakLine}, out);
    }
    return out;
}

}  // namespace richtext
