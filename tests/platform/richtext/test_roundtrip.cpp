// A document written as RTF and read back is the document it was: one
// document per feature, compared in structure and formats, pictures by their
// bytes; and writing the read document again gives the same RTF.

#include "platform/richtext/richtext.h"
#include "tests/platform/richtext/docdescription.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

using rtftest::describe;

// Joins the lines of a description into one string, so a failing comparison prints the described
// items one per line.
std::string lines(const QStringList& l) { return l.join(u'\n').toStdString(); }

// Starts from an empty format and lets the lambda set only what the case is about, so every other
// property stays unset rather than holding a default value that the round trip would also have to
// keep.
QTextCharFormat format(std::function<void(QTextCharFormat&)> set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

// Takes the base format by value so a link can carry styling (colour, underline, weight) on top of
// the anchor and href set here.
QTextCharFormat link(const QString& href, QTextCharFormat f = {})
{
    f.setAnchor(true);
    f.setAnchorHref(href);
    return f;
}

// Inserts text at the start of the cell at row r, column c; for merged cells the callers always
// pass the top-left position of the span.
void fill(QTextTable* t, int r, int c, const QString& text)
{
    t->cellAt(r, c).firstCursorPosition().insertText(text);
}

// Sets every table property the writer has to carry (fixed column widths, padding, spacing, border
// width, style and colour), so a table that comes back with a reader default in place of one of
// them fails the comparison; {100, 150} gives two columns of fixed length 100 and 150.
QTextTableFormat fixedTable(std::initializer_list<int> widths)
{
    QTextTableFormat tf;
    QList<QTextLength> w;
    for (int px : widths)
        w << QTextLength(QTextLength::FixedLength, px);
    tf.setColumnWidthConstraints(w);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Qt::black);
    return tf;
}

// One round-trip case: name becomes the test name through the generator at the end of the suite,
// so each name has to be unique and made only of letters, digits or underscores; build fills an
// empty document.
struct Case {
    const char* name;
    std::function<void(QTextDocument&)> build;
};

const Case kCases[] = {
    {"Empty", [](QTextDocument&) {}},
    {"Paragraphs",
     [](QTextDocument& d) {
         // Gives four blocks: "First paragraph", an empty one, the spaced one and a trailing empty
         // one, so empty paragraphs and runs of spaces must survive.
         QTextCursor c(&d);
         c.insertText(QStringLiteral("First paragraph"));
         c.insertBlock();
         c.insertBlock();
         c.insertText(QStringLiteral("Third,   with spaces"));
         c.insertBlock();
     }},
    {"CharacterFormats",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("plain "));
         // 8.5 points is not a whole number; RTF font sizes count half-points, so it has to travel
         // as 17 and come back as 8.5.
         c.insertText(QStringLiteral("serif 8.5 "), format([](auto& f) {
                          f.setFontFamilies({QStringLiteral("Liberation Serif")});
                          f.setFontPointSize(8.5);
                      }));
         c.insertText(QStringLiteral("bold "), format([](auto& f) { f.setFontWeight(QFont::Bold); }));
         c.insertText(QStringLiteral("italic "), format([](auto& f) { f.setFontItalic(true); }));
         c.insertText(QStringLiteral("under "), format([](auto& f) { f.setUnderlineStyle(QTextCharFormat::SingleUnderline); }));
         c.insertText(QStringLiteral("dashed "), format([](auto& f) { f.setUnderlineStyle(QTextCharFormat::DashUnderline); }));
         c.insertText(QStringLiteral("dotted "), format([](auto& f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }));
         c.insertText(QStringLiteral("wave "), format([](auto& f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }));
         c.insertText(QStringLiteral("struck "), format([](auto& f) { f.setFontStrikeOut(true); }));
         // "up" and "down " touch with no space between, so the writer must switch from
         // superscript straight to subscript.
         c.insertText(QStringLiteral("up"), format([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
         c.insertText(QStringLiteral("down "), format([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
         c.insertText(QStringLiteral("red on yellow "), format([](auto& f) {
                          f.setForeground(QColor(255, 0, 0));
                          f.setBackground(QColor(255, 255, 0));
                      }));
         // Many properties on one run, checking that they combine in a single group without one
         // resetting another.
         c.insertText(QStringLiteral("all at once"), format([](auto& f) {
                          f.setFontFamilies({QStringLiteral("Liberation Mono")});
                          f.setFontPointSize(24);
                          f.setFontWeight(QFont::Bold);
                          f.setFontItalic(true);
                          f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                          f.setForeground(QColor(0x12, 0x34, 0x56));
                      }));
     }},
    {"Unicode",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         // Mixes accented Latin, the euro sign, Cyrillic, CJK, a character outside the BMP (a
         // surrogate pair in UTF-16) and the RTF special characters braces and backslash; with the
         // 7-bit check in the test, every one of them must be escaped.
         c.insertText(QStringLiteral(u"àèìòù € Łódź кириллица 日本語 😀 {braces} \\back\\slash\\"));
         c.insertBlock();
         // Tab, line separator, no-break space, soft hyphen and non-breaking hyphen each have
         // their own RTF control word, so each must come back as the same character rather than as
         // plain text or nothing.
         c.insertText(QStringLiteral(u"tab\there line\u2028break nbsp\u00a0soft\u00adhyphen non\u2011breaking"));
     }},
    {"ParagraphFormats",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         QTextBlockFormat b;
         b.setAlignment(Qt::AlignHCenter);
         // The document's first block already exists, so its alignment is set here; later blocks
         // get their format through insertBlock.
         c.setBlockFormat(b);
         c.insertText(QStringLiteral("centred"));
         b.setAlignment(Qt::AlignRight);
         c.insertBlock(b);
         c.insertText(QStringLiteral("right"));
         b.setAlignment(Qt::AlignJustify);
         c.insertBlock(b);
         c.insertText(QStringLiteral("justified"));
         // A fresh format, so this block carries no alignment from the reused b.
         QTextBlockFormat i;
         i.setLeftMargin(40);
         // A negative first-line indent makes a hanging line: with a left margin of 40 the first
         // line starts at 40 - 20 = 20.
         i.setTextIndent(-20);
         i.setRightMargin(30);
         i.setTopMargin(10);
         i.setBottomMargin(6);
         c.insertBlock(i);
         c.insertText(QStringLiteral("indented with a hanging first line"));
         QTextBlockFormat t;
         t.setTextIndent(25);
         QList<QTextOption::Tab> tabs;
         tabs << QTextOption::Tab(100, QTextOption::LeftTab) << QTextOption::Tab(200, QTextOption::RightTab)
              << QTextOption::Tab(300, QTextOption::CenterTab) << QTextOption::Tab(400, QTextOption::DelimiterTab, u'.');
         // One tab of each kind; the delimiter tab aligns on '.', which the text "1.5" uses.
         t.setTabPositions(tabs);
         c.insertBlock(t);
         c.insertText(QStringLiteral("a\tb\tc\t1.5"));
         QTextBlockFormat h;
         // Heading levels are block properties with no visible style here, so only the level
         // itself has to round-trip.
         h.setHeadingLevel(1);
         c.insertBlock(h);
         c.insertText(QStringLiteral("Heading one"));
         h.setHeadingLevel(3);
         c.insertBlock(h);
         c.insertText(QStringLiteral("Heading three"));
     }},
    {"Lists",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("intro"));
         QTextListFormat bullets;
         bullets.setStyle(QTextListFormat::ListDisc);
         // insertList adds a new block as the first item, so "intro" stays a plain paragraph.
         QTextList* outer = c.insertList(bullets);
         c.insertText(QStringLiteral("disc one"));
         // The new block copies the current block format, list membership included, so "disc two"
         // joins the outer list.
         c.insertBlock();
         c.insertText(QStringLiteral("disc two"));
         QTextListFormat inner;
         inner.setStyle(QTextListFormat::ListCircle);
         // Indent 2 and 3 make nested levels inside the disc list, each with its own bullet style.
         inner.setIndent(2);
         c.insertList(inner);
         c.insertText(QStringLiteral("circle at level two"));
         QTextListFormat square;
         square.setStyle(QTextListFormat::ListSquare);
         square.setIndent(3);
         c.insertList(square);
         c.insertText(QStringLiteral("square at level three"));
         // An empty block format leaves every list, so "interruption" is a plain paragraph between
         // items.
         c.insertBlock(QTextBlockFormat());
         c.insertText(QStringLiteral("interruption"));
         c.insertBlock();
         // Adds the block after the interruption back into the first list, so the reader must
         // resume one list across a paragraph that is not in it instead of starting a second one.
         outer->add(c.block());
         c.insertText(QStringLiteral("disc three, same list"));
         QTextListFormat numbered;
         numbered.setStyle(QTextListFormat::ListDecimal);
         // Prefix and suffix around the number, so items read "(1)" and "(2)".
         numbered.setNumberPrefix(QStringLiteral("("));
         numbered.setNumberSuffix(QStringLiteral(")"));
         c.insertList(numbered);
         c.insertText(QStringLiteral("one"));
         c.insertBlock();
         c.insertText(QStringLiteral("two"));
         QTextListFormat alpha;
         alpha.setStyle(QTextListFormat::ListUpperAlpha);
         // Two new lists follow each other with no paragraph between, so the reader must keep them
         // apart and not merge them into the numbered list.
         c.insertList(alpha);
         c.insertText(QStringLiteral("A"));
         QTextListFormat roman;
         roman.setStyle(QTextListFormat::ListLowerRoman);
         c.insertList(roman);
         c.insertText(QStringLiteral("i"));
         // Gives a list item its own margin and indent, which must stay separate from the list's
         // own indent.
         QTextBlockFormat b = c.blockFormat();
         b.setLeftMargin(10);
         b.setTextIndent(5);
         c.setBlockFormat(b);
     }},
    {"Hyperlinks",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("see "));
         // A query string with '&' and double quotes, which must survive whatever quoting the
         // writer puts around an href.
         c.insertText(QStringLiteral("the site"), link(QStringLiteral("http://example.com/a?b=1&c=\"q\"")));
         c.insertText(QStringLiteral(" and "));
         QTextCharFormat blue;
         blue.setForeground(QColor(0, 0, 255));
         blue.setUnderlineStyle(QTextCharFormat::SingleUnderline);
         c.insertText(QStringLiteral("a styled "), link(QStringLiteral("mailto:someone@example.com"), blue));
         QTextCharFormat bold = blue;
         bold.setFontWeight(QFont::Bold);
         // Same href as the previous run but bold, so formatting may change inside one link target
         // and must be kept per run.
         c.insertText(QStringLiteral("link"), link(QStringLiteral("mailto:someone@example.com"), bold));
         // Directly after the mail link with a different target and no text between; the path has
         // backslashes and a space.
         c.insertText(QStringLiteral("next to another"), link(QStringLiteral("C:\\dir\\file name.txt")));
         // Non-ASCII in both the text and the href (host, path and fragment), all of which must be
         // escaped to stay 7-bit.
         c.insertText(QStringLiteral(u", üñí "), link(QStringLiteral(u"http://例え.jp/ü#part")));
     }},
    {"Pictures",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("png "));
         // The PNG is shown scaled to 48 × 36, so an explicit display size must round-trip.
         auto png = richtext::addPicture(&d, rtftest::dataFile(QStringLiteral("red.png")));
         png->setWidth(48);
         png->setHeight(36);
         c.insertImage(*png);
         c.insertText(QStringLiteral(" jpeg at its own size "));
         // No width or height is set, so the picture keeps its natural size and the size stays
         // unset after reading.
         c.insertImage(*richtext::addPicture(&d, rtftest::dataFile(QStringLiteral("blue.jpg"))));
         c.insertBlock();
         // An image that exists only in memory, half transparent, with no file bytes behind it;
         // the writer has to encode it from the QImage.
         QImage drawn(5, 7, QImage::Format_ARGB32);
         drawn.fill(QColor(10, 200, 30, 128));
         d.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("drawn.png")), drawn);
         c.insertImage(QStringLiteral("drawn.png"));
     }},
    {"Table",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("before"));
         // insertTable leaves "before" in its own block ahead of the table and moves the cursor
         // into the first cell.
         QTextTable* t = c.insertTable(2, 2, fixedTable({100, 150}));
         fill(t, 0, 0, QStringLiteral("A1"));
         fill(t, 0, 1, QStringLiteral("B1"));
         fill(t, 1, 0, QStringLiteral("A2"));
         // The last cell gets two paragraphs, the second bold, so cell content is not limited to
         // one block.
         QTextCursor b1 = t->cellAt(1, 1).firstCursorPosition();
         b1.insertText(QStringLiteral("B2 first"));
         b1.insertBlock();
         b1.insertText(QStringLiteral("B2 second"), format([](auto& f) { f.setFontWeight(QFont::Bold); }));
         // The cursor sits in the first cell; moving to End reaches the block Qt keeps after the
         // table, where "after" goes.
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("after"));
     }},
    {"TableMerges",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         QTextTable* t = c.insertTable(4, 4, fixedTable({60, 70, 80, 90}));
         // mergeCells takes row, column, row count, column count; the four merges plus the single
         // cells cover all 16 positions: across 2, down 3, both 4, wide 2, and c, d, e, f, g one
         // each.
         t->mergeCells(0, 0, 1, 2);  // across
         t->mergeCells(1, 0, 3, 1);  // down
         t->mergeCells(1, 1, 2, 2);  // both
         t->mergeCells(3, 2, 1, 2);
         // Each of the nine cells is filled once through its top-left position.
         fill(t, 0, 0, QStringLiteral("across"));
         fill(t, 0, 2, QStringLiteral("c"));
         fill(t, 0, 3, QStringLiteral("d"));
         fill(t, 1, 0, QStringLiteral("down"));
         fill(t, 1, 1, QStringLiteral("both"));
         fill(t, 1, 3, QStringLiteral("e"));
         fill(t, 2, 3, QStringLiteral("f"));
         fill(t, 3, 1, QStringLiteral("g"));
         fill(t, 3, 2, QStringLiteral("wide"));
     }},
    {"TableFormats",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("formatted table"));
         // Starts from the shared table format, then overrides padding and border, so the read
         // table must keep the overridden values and not the base ones.
         QTextTableFormat tf = fixedTable({120, 120});
         tf.setAlignment(Qt::AlignHCenter);
         tf.setLeftMargin(20);
         tf.setCellPadding(4);
         tf.setBorder(2);
         tf.setBorderBrush(QColor(0, 0x80, 0));
         QTextTable* t = c.insertTable(2, 2, tf);
         fill(t, 0, 0, QStringLiteral("own borders"));
         fill(t, 0, 1, QStringLiteral("background"));
         fill(t, 1, 0, QStringLiteral("padding"));
         fill(t, 1, 1, QStringLiteral("bottom"));
         QTextTableCellFormat a;
         a.setTopBorder(3);
         a.setTopBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
         a.setTopBorderBrush(QColor(255, 0, 0));
         // A zero-width left border is set explicitly and must come back as zero, not as unset.
         a.setLeftBorder(0);
         // A double bottom border style with no width of its own.
         a.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Double);
         t->cellAt(0, 0).setFormat(a);
         QTextTableCellFormat b;
         b.setBackground(QColor(0xCC, 0xFF, 0xCC));
         b.setVerticalAlignment(QTextCharFormat::AlignMiddle);
         t->cellAt(0, 1).setFormat(b);
         // Different padding on every side of one cell, so no side may be taken from another or
         // from the table.
         QTextTableCellFormat p;
         p.setTopPadding(1);
         p.setLeftPadding(6);
         p.setBottomPadding(7);
         p.setRightPadding(8);
         t->cellAt(1, 0).setFormat(p);
         QTextTableCellFormat v;
         v.setVerticalAlignment(QTextCharFormat::AlignBottom);
         t->cellAt(1, 1).setFormat(v);
     }},
    {"NestedTable",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("outer follows"));
         QTextTable* outer = c.insertTable(1, 2, fixedTable({200, 100}));
         QTextCursor in = outer->cellAt(0, 0).firstCursorPosition();
         in.insertText(QStringLiteral("above inner"));
         // A table inside a cell of another table, with a merged first row of its own.
         QTextTable* inner = in.insertTable(2, 2, fixedTable({50, 50}));
         inner->mergeCells(0, 0, 1, 2);
         fill(inner, 0, 0, QStringLiteral("inner wide"));
         fill(inner, 1, 0, QStringLiteral("i3"));
         fill(inner, 1, 1, QStringLiteral("i4"));
         // One past the inner table's last position is the block after it, still inside the outer
         // cell.
         in.setPosition(inner->lastPosition() + 1);
         in.insertText(QStringLiteral("below inner"));
         QTextCursor right = outer->cellAt(0, 1).firstCursorPosition();
         right.insertText(QStringLiteral("right one"));
         right.insertBlock();
         right.insertText(QStringLiteral("right two"));
     }},
    {"TablesAtBothEnds",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         // The document begins with a table, so no paragraph comes before it.
         QTextTable* first = c.insertTable(1, 2, fixedTable({80, 80}));
         fill(first, 0, 0, QStringLiteral("first"));
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("between"));
         // The document ends with a table; the first row of this table stays empty.
         QTextTable* last = c.insertTable(2, 1, fixedTable({160}));
         fill(last, 1, 0, QStringLiteral("last"));
     }},
    {"CellWithTableOnly",
     [](QTextDocument& d) {
         QTextCursor c(&d);
         c.insertText(QStringLiteral("x"));
         QTextTable* outer = c.insertTable(1, 1, fixedTable({300}));
         QTextCursor in = outer->cellAt(0, 0).firstCursorPosition();
         // An outer cell whose only content is a table; the inner cell at column 0 is left empty.
         QTextTable* inner = in.insertTable(1, 2, fixedTable({100, 100}));
         fill(inner, 0, 1, QStringLiteral("deep"));
     }},
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, KeepsStructureAndFormats)
{
    QTextDocument original;
    GetParam().build(original);
    // Writes the built document; the same bytes are read back and must match a second write of
    // what was read.
    const QByteArray rtf = richtext::writeRtf(&original);
    // Every byte must be below 0x80, so all non-ASCII text has to reach the RTF as escapes.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "the RTF is 7-bit";

    QTextDocument back;
    ASSERT_TRUE(richtext::readRtf(rtf, &back));
    // Compares structure and formats through the descriptions; on failure the RTF is printed too.
    EXPECT_EQ(lines(describe(back)), lines(describe(original))) << rtf.toStdString();
    EXPECT_EQ(richtext::plainText(&back).toStdString(), richtext::plainText(&original).toStdString());
    // Writing the document that was read must give byte-identical RTF, so reading adds nothing
    // that would change the writer's output.
    EXPECT_EQ(richtext::writeRtf(&back).toStdString(), rtf.toStdString()) << "writing again gives the same RTF";
}

// Uses each case's name as the test name, so a failure names the feature.
INSTANTIATE_TEST_SUITE_P(Features, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pictures keep their very bytes, metafiles too, though Qt shows them only as a placeholder.
TEST(RoundTripPictures, KeepBytesOfEveryKind)
{
    const QByteArray png = rtftest::dataFile(QStringLiteral("red.png"));
    const QByteArray jpeg = rtftest::dataFile(QStringLiteral("blue.jpg"));
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    // Small fixed metafile byte strings, compared only as bytes.
    const QByteArray wmf = QByteArray::fromHex("010009000003220000000000050000000b0200000000030000000000");
    const QByteArray emf = QByteArray::fromHex("0100000084000000000000000000000020454d46000001000c00000001000000");
    // Six pict groups, one of them inside \nonshppict, which is only an alternative to skip, so
    // five pictures are expected; the last PNG is raw binary after \bin with its byte count.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard "
                           "{\\pict\\pngblip\\picw8\\pich6\\picwgoal720\\pichgoal540 " + png.toHex() + "}"
                           "{\\*\\shppict{\\pict\\jpegblip\\picw16\\pich12 " + jpeg.toHex() + "}}"
                           "{\\nonshppict{\\pict\\wmetafile8 0100}}"
                           "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " + wmf.toHex() + "}"
                           "{\\pict\\emfblip\\picw5080\\pich2540 " + emf.toHex() + "}"
                           "{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}\\par}";
    QTextDocument first;
    ASSERT_TRUE(richtext::readRtf(rtf, &first));
    QTextDocument second;
    // The second document comes from writing the first and reading it again, so the bytes must
    // survive the writer as well.
    ASSERT_TRUE(richtext::readRtf(richtext::writeRtf(&first), &second));

    // A width of 0 means the size is not checked.
    struct Expected {
        richtext::PictureKind kind;
        QByteArray bytes;
        double width, height;
    };
    // Sizes follow from the RTF above: picwgoal720 twips is half an inch, 48 at 96 per inch;
    // metafile picw counts hundredths of a millimetre, so 5080 is 2 inches, 192.
    const Expected expected[] = {
        {richtext::PictureKind::Png, png, 48, 36},
        {richtext::PictureKind::Jpeg, jpeg, 0, 0},
        {richtext::PictureKind::Wmf, wmf, 96, 48},
        {richtext::PictureKind::Emf, emf, 192, 96},
        {richtext::PictureKind::Png, png, 0, 0},  // raw bytes after \bin
    };
    for (const QTextDocument* doc : {&first, &second}) {
        std::vector<QTextImageFormat> images;
        // Walks only the first block, the single paragraph that holds all the pictures.
        for (auto it = doc->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    images.push_back(it.fragment().charFormat().toImageFormat());
        ASSERT_EQ(images.size(), std::size(expected));
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(i);
            // Looks up the stored kind and original bytes for the image format.
            const auto data = richtext::pictureData(doc, images[i]);
            ASSERT_TRUE(data.has_value());
            EXPECT_EQ(data->kind, expected[i].kind);
            EXPECT_EQ(data->bytes, expected[i].bytes);
            if (expected[i].width > 0) {
                EXPECT_DOUBLE_EQ(images[i].width(), expected[i].width);
                EXPECT_DOUBLE_EQ(images[i].height(), expected[i].height);
            }
        }
    }
    // A metafile is shown by a placeholder that Qt can draw.
    const QTextImageFormat wmfImage = [&] {
        int n = 0;
        for (auto it = first.begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() && ++n == 3)
                return it.fragment().charFormat().toImageFormat();
        // An empty format if fewer than three images were found.
        return QTextImageFormat();
    }();
    // A non-null image under the picture's name means Qt has something to draw in the metafile's
    // place.
    const QVariant shown = first.resource(QTextDocument::ImageResource, QUrl(wmfImage.name()));
    EXPECT_FALSE(shown.value<QImage>().isNull());
}

}  // namespace
