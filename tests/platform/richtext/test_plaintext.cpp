// The plain text of a document, built with Qt's own calls so that the reader
// plays no part in it.

#include "platform/richtext/richtext.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

// name labels the test, build fills an empty document through a cursor at its start, and text is
// the plain text expected.
struct Case {
    const char* name;
    std::function<void(QTextCursor&)> build;
    const char16_t* text;
};

// Fills the cells row by row: i / 2 is the row and i % 2 the column, so the table reads A B on top
// and C D below.
QTextTable* table2x2(QTextCursor& c)
{
    QTextTable* t = c.insertTable(2, 2);
    const char* texts[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromLatin1(texts[i]));
    return t;
}

// Paragraphs are joined with CRLF and nothing follows the last one; a line separator inside a
// paragraph also becomes CRLF.
const Case kCases[] = {
    {"empty", [](QTextCursor&) {}, u""},
    {"paragraphs",
     [](QTextCursor& c) {
         c.insertText(QStringLiteral("one"));
         // Two insertBlock calls with no text between them leave an empty middle paragraph, which
         // shows as the bare CRLF in "one\r\n\r\nthree".
         c.insertBlock();
         c.insertBlock();
         c.insertText(QStringLiteral("three"));
     },
     u"one\r\n\r\nthree"},
    {"tab and line break",
     [](QTextCursor& c) { c.insertText(QStringLiteral(u"a\tb\u2028c")); },
     u"a\tb\r\nc"},
    {"characters beyond Latin-1 are kept",
     [](QTextCursor& c) { c.insertText(QStringLiteral(u"€ Łódź 日本")); },
     u"€ Łódź 日本"},
    {"2x2 table between paragraphs",
     [](QTextCursor& c) {
         c.insertText(QStringLiteral("before"));
         table2x2(c);
         // insertTable leaves the cursor in the first cell; moving to End puts "after" in the
         // paragraph that follows the table.
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("after"));
     },
     u"before\r\nA\r\nB\r\nC\r\nD\r\nafter"},
    {"table alone",
     [](QTextCursor& c) { table2x2(c); },
     u"A\r\nB\r\nC\r\nD"},
    {"merged cell has no text of its own",
     [](QTextCursor& c) {
         QTextTable* t = c.insertTable(2, 2);
         // Merges the whole first row. The expected text has an empty line after "wide", and the
         // covered position adds no line of its own.
         t->mergeCells(0, 0, 1, 2);
         t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("wide"));
         t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("C"));
         t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("D"));
     },
     u"wide\r\n\r\nC\r\nD"},
    {"cell with two paragraphs and a nested table",
     [](QTextCursor& c) {
         QTextTable* t = c.insertTable(1, 2);
         QTextCursor in = t->cellAt(0, 0).firstCursorPosition();
         in.insertText(QStringLiteral("p1"));
         in.insertBlock();
         in.insertText(QStringLiteral("p2"));
         // The inner table is inserted in cell (0,0) after "p2". Cells are read in order with
         // nested ones in place: p1, p2, the inner table's empty first cell, "deep", then the
         // outer right cell.
         QTextTable* inner = in.insertTable(1, 2);
         inner->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("deep"));
         t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("right"));
     },
     u"p1\r\np2\r\n\r\ndeep\r\nright"},
    {"picture gives nothing",
     [](QTextCursor& c) {
         QImage image(4, 4, QImage::Format_RGB32);
         image.fill(Qt::blue);
         // The image is registered as a resource of this document under "p.png", so insertImage
         // can refer to it by name.
         c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p.png")), image);
         c.insertText(QStringLiteral("x"));
         c.insertImage(QStringLiteral("p.png"));
         c.insertText(QStringLiteral("y"));
         c.insertBlock();
         // A paragraph holding only a picture gives an empty line, hence the trailing CRLF in
         // "xy\r\n".
         c.insertImage(QStringLiteral("p.png"));
     },
     u"xy\r\n"},
    {"line breaks and pictures at a paragraph's ends",
     [](QTextCursor& c) {
         // Trace of the first paragraph: picture (nothing), LS to CRLF, a, CRLF, CRLF, b, picture
         // (nothing), LS to CRLF. The paragraph break adds CRLF, and the second paragraph's LS
         // adds the last CRLF.
         c.insertImage(QStringLiteral("p.png"));
         c.insertText(QStringLiteral(u"\u2028a\u2028\u2028b"));
         c.insertImage(QStringLiteral("p.png"));
         c.insertText(QStringLiteral(u"\u2028"));
         c.insertBlock();
         c.insertText(QStringLiteral(u"\u2028"));
     },
     u"\r\na\r\n\r\nb\r\n\r\n\r\n"},
};

class PlainText : public ::testing::TestWithParam<Case> {};

TEST_P(PlainText, FollowsTheDocument)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    GetParam().build(c);
    EXPECT_EQ(richtext::plainText(&doc).toStdU16String(), std::u16string(GetParam().text));
}

// Only letters and digits are kept, so "2x2 table between paragraphs" names its test
// 2x2tablebetweenparagraphs.
INSTANTIATE_TEST_SUITE_P(Cases, PlainText, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
});

// A long paragraph shown in a narrow editor wraps into many lines on screen;
// its plain text is still one line.
TEST(PlainTextLayout, DoesNotDependOnTheEditorsWidth)
{
    QTextEdit narrow;
    narrow.resize(60, 400);
    const QString words = QStringLiteral("many words that will surely wrap in a very narrow editor");
    // The "\n" makes two paragraphs, and the first is long enough to wrap.
    narrow.setPlainText(words + QStringLiteral("\nnext"));
    narrow.show();
    // A text width of 40 forces wrapping; the assertion below checks that the first paragraph
    // really spans several lines, so the expectation tests something.
    narrow.document()->setTextWidth(40);
    ASSERT_GT(narrow.document()->begin().layout()->lineCount(), 1);
    EXPECT_EQ(richtext::plainText(narrow.document()), words + QStringLiteral("\r\nnext"));
}

}  // namespace
