// Files written by other programs, hand-made files for the corners of RTF,
// and input that is damaged or hostile.

#include "platform/richtext/richtext.h"
#include "tests/platform/richtext/docdescription.h"

#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using rtftest::dataFile;

// The text and format of one fragment, copied out so tests can find runs by their text.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

// Only paragraphs directly in the root frame, never those inside table cells, so back() is the
// document's last top-level paragraph.
std::vector<QTextBlock> topBlocks(const QTextDocument& doc)
{
    std::vector<QTextBlock> out;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            out.push_back(it.currentBlock());
    return out;
}

// Only tables directly in the root frame; a nested table sits inside a cell and is not listed.
std::vector<QTextTable*> topTables(const QTextDocument& doc)
{
    std::vector<QTextTable*> out;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            out.push_back(t);
    return out;
}

// Every fragment of the block in order, pictures included as their replacement character.
std::vector<TextRun> runs(const QTextBlock& b)
{
    std::vector<TextRun> out;
    for (auto it = b.begin(); !it.atEnd(); ++it)
        out.push_back(TextRun{it.fragment().text(), it.fragment().charFormat()});
    return out;
}

// Searches every block, table cells included, for the first one whose whole text matches. Gives an
// invalid block when none does, which callers check with isValid.
QTextBlock blockWithText(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}

// Matches a whole fragment exactly. Fragments split where the format changes, so the text must be
// exactly one formatted run. Gives nullptr when none matches.
const TextRun* runWithText(const std::vector<TextRun>& rs, const QString& text)
{
    for (const TextRun& r : rs)
        if (r.text == text)
            return &r;
    return nullptr;
}

// Joins a cell's top-level paragraphs with '|' and skips nested tables; a cell with two paragraphs
// gives "outer B1|second para".
QString cellText(QTextTable* t, int r, int c)
{
    QStringList parts;
    const QTextTableCell cell = t->cellAt(r, c);
    for (auto it = cell.begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            parts << it.currentBlock().text();
    return parts.join(u'|');
}

QString plain(const QByteArray& rtf)
{
    QTextDocument doc;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. On
    // a failed read the text of whatever the document holds is still returned.
    EXPECT_TRUE(richtext::readRtf(rtf, &doc));
    return richtext::plainText(&doc);
}

// ------------------------------------------------------------------ other writers

TEST(ReaderFixtures, LibreOfficeFeatures)
{
    const QByteArray rtf = dataFile(QStringLiteral("lo-features.rtf"));
    // dataFile returns empty for a missing file, so this stops the test before anything else fails
    // confusingly.
    ASSERT_FALSE(rtf.isEmpty());
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));

    const QTextBlock heading = blockWithText(doc, QStringLiteral("Heading one"));
    ASSERT_TRUE(heading.isValid());
    EXPECT_EQ(heading.blockFormat().headingLevel(), 1);
    // The heading's list level has no numbers, so the paragraph must have no list.
    EXPECT_EQ(heading.textList(), nullptr) << "a list level without numbers makes no list";
    EXPECT_EQ(heading.begin().fragment().charFormat().fontPointSize(), 18);

    // One paragraph with a differently formatted run for each word group; each lookup needs the
    // exact run text.
    const auto chars = runs(blockWithText(doc, QStringLiteral("Plain bold italic under struck red on yellow mono 14 x2 H2O")));
    ASSERT_FALSE(chars.empty());
    EXPECT_GE(runWithText(chars, QStringLiteral("bold"))->format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(runWithText(chars, QStringLiteral("italic"))->format.fontItalic());
    EXPECT_EQ(runWithText(chars, QStringLiteral("under"))->format.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_TRUE(runWithText(chars, QStringLiteral("struck"))->format.fontStrikeOut());
    const QTextCharFormat red = runWithText(chars, QStringLiteral("red on yellow"))->format;
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.background().color(), QColor(255, 255, 0));
    const QTextCharFormat mono = runWithText(chars, QStringLiteral("mono 14"))->format;
    EXPECT_EQ(mono.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(mono.fontPointSize(), 14);
    // Counting the runs of "x2 H2O" from the end: "O", "2", " H", "2". So size() - 2 is the
    // subscript 2 and size() - 4 the superscript 2.
    EXPECT_EQ(chars[chars.size() - 4].format.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(chars[chars.size() - 2].format.verticalAlignment(), QTextCharFormat::AlignSubScript);

    EXPECT_TRUE(blockWithText(doc, QStringLiteral(u"Accents: àèìòù € Łódź Žluťoučký кириллица 日本語")).isValid());
    EXPECT_EQ(blockWithText(doc, QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(blockWithText(doc, QStringLiteral("Right")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    const QTextBlock indented = blockWithText(doc, QStringLiteral(u"Indented\ttab\tright\u2028second line"));
    ASSERT_TRUE(indented.isValid());
    // Sizes are in pixels at 96 per inch, so the 48 indent is half an inch, and the tabs at 288
    // and 480 are three and five inches.
    EXPECT_EQ(indented.blockFormat().leftMargin(), 96);  // one inch
    EXPECT_EQ(indented.blockFormat().textIndent(), 48);
    const auto tabs = indented.blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].position, 288);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].position, 480);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);

    const TextRun* site = runWithText(runs(blockWithText(doc, QStringLiteral("Link: example site end."))), QStringLiteral("example site"));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->format.isAnchor());
    // The whole href, query and '&' included, survives from the field.
    EXPECT_EQ(site->format.anchorHref(), QStringLiteral("https://example.com/a?b=1&c=2"));

    QTextList* bullets = blockWithText(doc, QStringLiteral("bullet one")).textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(blockWithText(doc, QStringLiteral("bullet two")).textList(), bullets);
    QTextList* numbers = blockWithText(doc, QStringLiteral("number two")).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    // itemText is Qt's own numbering, so the number follows from the blocks sharing one list.
    EXPECT_EQ(numbers->itemText(blockWithText(doc, QStringLiteral("number two"))), QStringLiteral("2."));

    const auto tables = topTables(doc);
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* t = tables[0];
    ASSERT_EQ(t->rows(), 3);
    ASSERT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(t->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("A1-B1 merged"));
    EXPECT_EQ(cellText(t, 1, 0), QStringLiteral("A2-A3 merged")) << "the merged-away cell adds no empty paragraph";
    EXPECT_EQ(cellText(t, 2, 2), QStringLiteral("C3"));
    const QTextTableCellFormat a2 = t->cellAt(1, 0).format().toTableCellFormat();
    EXPECT_EQ(a2.background().color(), QColor(0xCC, 0xFF, 0xCC));
    // Border widths arrive in twips at 15 twips to a pixel, so 10 twips are about 0.667 pixels.
    EXPECT_NEAR(a2.topBorder(), 10 / 15.0, 1e-9);
    EXPECT_EQ(a2.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);

    // Pictures come inside shapes, as PNG (the file's own conversion of the
    // PNG and JPEG it was given), sized by the shape.
    std::vector<QTextImageFormat> images;
    // Each picture stands in its paragraph's text as U+FFFC.
    for (auto it = blockWithText(doc, QStringLiteral(u"Pictures: \ufffc and \ufffc")).begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            images.push_back(it.fragment().charFormat().toImageFormat());
    ASSERT_EQ(images.size(), 2u);
    const auto first = richtext::pictureData(&doc, images[0]);
    const auto second = richtext::pictureData(&doc, images[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->kind, richtext::PictureKind::Png);
    // The file writes its hex across several lines; removing newlines lets the picture's bytes,
    // hex-encoded, be found unchanged in it.
    EXPECT_TRUE(QByteArray(rtf).replace('\n', "").contains(first->bytes.toHex())) << "the bytes are the file's";
    const QImage redImage = QImage::fromData(first->bytes);
    EXPECT_EQ(redImage.size(), QSize(8, 6));
    EXPECT_EQ(redImage.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(QImage::fromData(second->bytes).size(), QSize(16, 12));
    // 719 twips / 15 ≈ 47.93 pixels, just under the 720 twips of half an inch.
    EXPECT_NEAR(images[0].width(), 719 / 15.0, 1e-9);  // the shape's size: half an inch
    EXPECT_NEAR(images[1].height(), 1079 / 15.0, 1e-9);

    EXPECT_EQ(topBlocks(doc).back().text(), QStringLiteral("Last paragraph."));
}

TEST(ReaderFixtures, LibreOfficeNestedTableAndList)
{
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(dataFile(QStringLiteral("lo-nested.rtf")), &doc));
    const auto tables = topTables(doc);
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* outer = tables[0];
    EXPECT_EQ(outer->rows(), 1);
    // Only two columns are expected, although the file holds one more empty cell.
    EXPECT_EQ(outer->columns(), 2) << "a stray empty cell beyond the row's definition is dropped";
    EXPECT_EQ(cellText(outer, 0, 1), QStringLiteral("outer B1|second para"));

    QStringList order;
    QTextTable* inner = nullptr;
    const QTextTableCell a1 = outer->cellAt(0, 0);
    // Walks cell A1 in order, recording paragraph texts and where the inner table sits among them.
    for (auto it = a1.begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            inner = t;
            order << QStringLiteral("[table]");
        } else {
            order << it.currentBlock().text();
        }
    }
    EXPECT_EQ(order.join(u'|'), QStringLiteral("outer A1|[table]|after inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->rows(), 2);
    EXPECT_EQ(inner->columns(), 2);
    EXPECT_EQ(cellText(inner, 1, 1), QStringLiteral("in 4"));

    const QTextBlock one = blockWithText(doc, QStringLiteral("one"));
    const QTextBlock sub = blockWithText(doc, QStringLiteral("one.one"));
    const QTextBlock two = blockWithText(doc, QStringLiteral("two"));
    ASSERT_TRUE(one.textList() && sub.textList());
    EXPECT_EQ(one.textList(), two.textList());
    // The sub-level is its own QTextList with indent 2, yet "two" still counts as the second item
    // of the outer list.
    EXPECT_NE(one.textList(), sub.textList());
    EXPECT_EQ(sub.textList()->format().indent(), 2);
    EXPECT_EQ(two.textList()->itemText(two), QStringLiteral("2."));
}

// Small hand-made files in the shapes other writers give, each of which once
// lost or garbled text.
TEST(ReaderFixtures, ShapesOfOtherWritersKeepTheirText)
{
    struct Case {
        const char* file;
        const char16_t* text;
    };
    const Case cases[] = {
        // \* marks only the next word as ignorable: a known one is read and the group's text stays.
        {"star-mid-group.rtf", u"Hello World\r\nStyled and plain\r\nshown"},
        // A Latin font (\fcharset0) is Windows-1252 in a Japanese document.
        {"charset0-in-cp932.rtf", u"\u201cq\u201d \u00a9 Caf\u00e9\r\n\u65e5\u672c\r\n\u65e5"},
        {"deep-nesting.rtf", u"before deep after"},
        {"unbalanced-groups.rtf", u"text inside"},
        // Destinations known by name, written without \* or with "*" lacking its backslash.
        {"destinations-without-star.rtf", u"Body text\r\n*star stays"},
        // \upr gives ANSI text and its Unicode twin in \ud: the twin is read.
        {"upr-ud.rtf", u"Letter \u0393 and \u03b1\u03b2\u03b3"},
        // A SYMBOL field whose result is empty shows its character.
        {"symbol-field.rtf", u"Tick \u00a9 and \u20ac and A kept B"},
    };
    // SCOPED_TRACE puts the file's name into every failure from this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray rtf = dataFile(QString::fromLatin1(c.file));
        ASSERT_FALSE(rtf.isEmpty());
        EXPECT_EQ(plain(rtf).toStdU16String(), std::u16string(c.text));
    }
}

TEST(ReaderLists, NumbersAndPunctuationAsTheWriterMeantThem)
{
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(dataFile(QStringLiteral("word-list-numbers.rtf")), &doc));
    struct Case {
        const char* block;
        const char* label;
    };
    // listItemLabel is checked rather than Qt's itemText, because these labels need start values
    // and level punctuation that Qt's numbering counts from one.
    const Case cases[] = {
        {"seven", "7."}, {"eight", "8."},                        // \levelstartat
        {"one", "1."}, {"one.one", "1.1."}, {"one.two", "1.2."},  // multi-level labels
        {"two", "2."}, {"two.one", "2.1."}, {"two.one.one", "2.1.1."}, {"two.two", "2.2."},
        {"A", "1)"}, {"A-a", "a)"}, {"A-b", "b)"}, {"B", "2)"},
        {"B-a", "a)"},                                            // a sub-level restarts under a new parent
        {"set to three", "3."}, {"from zero", "0."},              // a list override's own start
        {"old three", "3)"}, {"old four", "4)"},                  // \pnstart and \pntxta
        {"letter C", "(C)"},                                      // \pntxtb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QTextBlock b = blockWithText(doc, QString::fromLatin1(c.block));
        ASSERT_TRUE(b.isValid());
        ASSERT_NE(b.textList(), nullptr);
        EXPECT_EQ(richtext::listItemLabel(b).toStdString(), c.label);
    }
    // What Qt draws by itself agrees wherever it counts from one.
    const QTextBlock sub = blockWithText(doc, QStringLiteral("two.one.one"));
    EXPECT_EQ(sub.textList()->itemText(sub), QStringLiteral("2.1.1."));
    const QTextBlock restarted = blockWithText(doc, QStringLiteral("B-a"));
    EXPECT_EQ(restarted.textList()->itemText(restarted), QStringLiteral("a)"));

    // Written and read again, the labels stay.
    QTextDocument again;
    // The same labels must come back after writeRtf and readRtf, so the writer keeps starts,
    // levels and punctuation.
    ASSERT_TRUE(richtext::readRtf(richtext::writeRtf(&doc), &again));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QTextBlock b = blockWithText(again, QString::fromLatin1(c.block));
        ASSERT_TRUE(b.isValid() && b.textList());
        EXPECT_EQ(richtext::listItemLabel(b).toStdString(), c.label);
    }
}

// ------------------------------------------------------------------ hand-made corners

TEST(ReaderCodePages, HexBytesFollowTheFontCharset)
{
    // The same hex escapes give different scripts depending on the charset of the font in use.
    EXPECT_EQ(plain(dataFile(QStringLiteral("cp1250.rtf"))).toStdU16String(),
              std::u16string(u"Příliš žluťoučký kůň úpěl ďábelské ódy\r\n"
                             u"Zażółć gęślą jaźń\r\n"
                             u"Привет, мир\r\n"
                             u"Καλημέρα\r\n"
                             u"日本語{テスト}"));
}

TEST(ReaderCodePages, CodePageOfTheDocumentAndOthers)
{
    struct Case {
        const char* rtf;
        const char16_t* text;
    };
    // Each case is inline RTF with the text it must read as. In the fifth case the same \'e1 is α
    // under font 1 (\cpg1253) and á after \plain returns to the document's code page.
    const Case cases[] = {
        {"{\\rtf1\\ansi \\'80\\'e9\\'9f}", u"€éŸ"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}", u"Да"},
        {"{\\rtf1\\mac \\'8a}", u"ä"},
        {"{\\rtf1\\pc \\'82}", u"é"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\cpg1253 G;}}\\f1\\'e1\\plain\\'e1}", u"αá"},
        // A font's charset decides; \fcharset1 and a font without one take the document's.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}{\\f1 B;}{\\f2\\fcharset1 C;}}\\f0 caf\\'e9 \\f1\\'c4\\'e0 \\f2\\'e0}", u"café Да а"},
        // Mac code pages of old files: by the document and by the font's charset.
        {"{\\rtf1\\mac\\ansicpg10001 \\'93\\'fa}", u"日"},
        {"{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset89 Cyr;}{\\f1\\fcharset0 R;}}\\f0\\'80\\f1\\'80}", u"АÄ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain(c.rtf).toStdU16String(), std::u16string(c.text)) << c.rtf;
}

TEST(ReaderUnicode, FallbacksAreSkipped)
{
    // The emoji lies outside the BMP, so it is built separately as a surrogate pair.
    const QString surrogate = QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(plain(dataFile(QStringLiteral("unicode.rtf"))).toStdU16String(),
              (QStringLiteral(u"Euro € and quote ’s\r\n"
                              u"Kana あい done\r\n"
                              u"No fallback ☃ here\r\n"
                              u"Negative \uf0b7 and emoji ")
               + surrogate
               + QStringLiteral(u"\r\nGroup ends the fallback: ée"))
                  .toStdU16String());
}

TEST(ReaderFields, NestedFieldsAndHyperlinkSwitches)
{
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(dataFile(QStringLiteral("nested-fields.rtf")), &doc));
    // Only field results reach the text; the spaces of "No result:  end" show a field with no
    // result adds nothing.
    EXPECT_EQ(richtext::plainText(&doc).toStdString(),
              "Plain outer 7 text after\r\nBuilt: built link\r\nInside: A B A\r\nSwitches: jump file\r\nNo result:  end");
    struct Expected {
        const char* block;
        const char* run;
        const char16_t* href;  // nullptr: no link
    };
    // Each expected link is a run, inside a paragraph, with the href it must carry, or nullptr
    // where it must carry none. "Inside: A B A" shows an inner link's run between two runs of the
    // outer link.
    const Expected expected[] = {
        {"Plain outer 7 text after", "Plain ", nullptr},
        {"Plain outer 7 text after", "outer 7 text", u"http://outer.example/"},
        {"Plain outer 7 text after", " after", nullptr},
        {"Built: built link", "built link", u"http://built.example/page"},
        {"Inside: A B A", "A ", u"http://a.example/"},
        {"Inside: A B A", "B", u"http://b.example/"},
        {"Inside: A B A", " A", u"http://a.example/"},
        {"Switches: jump file", "jump", u"#part2"},
        {"Switches: jump file", "file", u"C:\\docs\\a \"b\".txt"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.run);
        const auto rs = runs(blockWithText(doc, QString::fromLatin1(e.block)));
        const TextRun* r = runWithText(rs, QString::fromLatin1(e.run));
        ASSERT_NE(r, nullptr);
        if (e.href) {
            EXPECT_TRUE(r->format.isAnchor());
            EXPECT_EQ(r->format.anchorHref().toStdU16String(), std::u16string(e.href));
        } else {
            EXPECT_FALSE(r->format.isAnchor());
        }
    }
    // The outer link's run keeps its result's formatting: single underline and pure blue.
    const TextRun* outer = runWithText(runs(blockWithText(doc, QStringLiteral("Plain outer 7 text after"))), QStringLiteral("outer 7 text"));
    EXPECT_EQ(outer->format.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(outer->format.foreground().color(), QColor(0, 0, 255));
}

TEST(ReaderDestinations, UnknownAndUnwantedGroupsAreSkipped)
{
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(dataFile(QStringLiteral("unknown-destinations.rtf")), &doc));
    EXPECT_EQ(richtext::plainText(&doc).toStdString(),
              "Start kept text\r\nBin skipped:  end\r\nPictures of list bullets are skipped\r\n"
              "List markers are skipped\r\nNo fallback picture");
    // Skipped picture groups must leave no U+FFFC behind anywhere.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        EXPECT_FALSE(b.text().contains(QChar::ObjectReplacementCharacter)) << "no picture was made";
}

TEST(ReaderDestinations, HiddenTextIsLeftOut)
{
    // \v hides text until \v0 or the end of its group. Trace: "shown " shows, the group's "hidden
    // " does not, "again" shows, " not" is hidden by \v, and " back" follows \v0.
    EXPECT_EQ(plain("{\\rtf1 shown {\\v hidden }again\\v  not\\v0  back}").toStdString(), "shown again back");
}

TEST(ReaderStyles, StyleSheetFormatsApply)
{
    // Style 1 centres, adds space before and sets bold, size and colour 1; character style 5 sets
    // italic and font 1. Body text uses \plain, so only the character style applies to "code".
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
        "{\\colortbl;\\red0\\green0\\blue128;}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sb240\\b\\fs32\\cf1 heading 1;}{\\*\\cs5\\i\\f1 Code;}}"
        "\\pard\\s1 Title\\par"
        "\\pard\\plain Body {\\cs5 code} end\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    const QTextBlock title = blockWithText(doc, QStringLiteral("Title"));
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // 240 twips / 15 = 16 pixels.
    EXPECT_EQ(title.blockFormat().topMargin(), 16);
    EXPECT_EQ(title.blockFormat().headingLevel(), 1);
    const QTextCharFormat tf = title.begin().fragment().charFormat();
    EXPECT_GE(tf.fontWeight(), QFont::Bold);
    // \fs counts half-points, so \fs32 is 16 points.
    EXPECT_EQ(tf.fontPointSize(), 16);
    EXPECT_EQ(tf.foreground().color(), QColor(0, 0, 128));
    const TextRun* code = runWithText(runs(blockWithText(doc, QStringLiteral("Body code end"))), QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->format.fontItalic());
    EXPECT_EQ(code->format.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
}

TEST(ReaderStyles, OldListsBeforeTheText)
{
    // Old-style numbering: \pntext holds the already drawn bullet and must not become text, and
    // \pn describes the list. The "plain" paragraph has no \pn.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 first\\par"
        "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}second\\par"
        "\\pard plain\\par"
        "{\\*\\pn\\pnlvlblt}again\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    QTextList* list = blockWithText(doc, QStringLiteral("first")).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(blockWithText(doc, QStringLiteral("second")).textList(), list);
    QTextList* again = blockWithText(doc, QStringLiteral("again")).textList();
    ASSERT_NE(again, nullptr);
    // The unnumbered paragraph between them ends the old list, so "again" starts another.
    EXPECT_NE(again, list) << "a paragraph without numbering ends an old-style list";
}

TEST(ReaderTables, RowsWithDifferentBoundariesShareOneGrid)
{
    // Row 2 has a boundary row 1 lacks (and one a few twips off, which counts
    // as the same); \clmrg joins a cell to the one before it.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx1000\\cellx2004\\cellx4000\\intbl c\\cell d\\cell e\\cell\\row"
        "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx4000\\intbl f\\cell\\cell g\\cell\\row"
        "\\pard after\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    const auto tables = topTables(doc);
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* t = tables[0];
    ASSERT_EQ(t->columns(), 3);
    ASSERT_EQ(t->rows(), 3);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(t, 0, 2), QStringLiteral("b"));
    EXPECT_EQ(cellText(t, 1, 1), QStringLiteral("d"));
    EXPECT_EQ(t->cellAt(2, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(t, 2, 0), QStringLiteral("f"));
    EXPECT_EQ(cellText(t, 2, 2), QStringLiteral("g"));
    const auto widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // Widths are column spans in twips over 15: 1000, 1000 and 2000 twips give about 66.67, 66.67
    // and 133.33 pixels.
    EXPECT_NEAR(widths[0].rawValue(), 1000 / 15.0, 1e-9);
    EXPECT_NEAR(widths[1].rawValue(), 1000 / 15.0, 1e-9);
    EXPECT_NEAR(widths[2].rawValue(), 2000 / 15.0, 1e-9);
    EXPECT_EQ(topBlocks(doc).back().text(), QStringLiteral("after"));
}

TEST(ReaderTables, RowPropertiesWrittenAfterTheCells)
{
    // Word repeats the row's definition just before \row; only the last counts.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "\\pard\\intbl one\\cell two\\cell{\\trowd\\cellx1500\\cellx3000\\row}"
        "\\pard after\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    const auto tables = topTables(doc);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(cellText(tables[0], 0, 1), QStringLiteral("two"));
    EXPECT_NEAR(tables[0]->format().columnWidthConstraints().value(1).rawValue(), 100, 1e-9);
}

// ------------------------------------------------------------------ damaged and hostile input

TEST(ReaderRobustness, NotRtfLeavesTheDocumentEmpty)
{
    // Each input is not RTF: the read fails, and the document loses its old text rather than
    // keeping it.
    for (const char* input : {"", "plain text", "{\\rt", "<html>{\\rtf1}</html>"}) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("old"));
        EXPECT_FALSE(richtext::readRtf(QByteArray(input), &doc)) << input;
        EXPECT_TRUE(doc.isEmpty()) << input;
    }
    QTextDocument doc;
    // White space before the opening brace is skipped.
    EXPECT_TRUE(richtext::readRtf(QByteArray(" \r\n{\\rtf1 ok}"), &doc)) << "leading white space is allowed";
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ok"));
}

TEST(ReaderRobustness, CutOffFilesGiveWhatWasRead)
{
    const QByteArray rtf = dataFile(QStringLiteral("lo-features.rtf"));
    ASSERT_GT(rtf.size(), 1000);
    // Every prefix, stepping 97 bytes from 5, must read, and must then yield plain text and RTF
    // without failing.
    for (qsizetype cut = 5; cut < rtf.size(); cut += 97) {
        QTextDocument doc;
        ASSERT_TRUE(richtext::readRtf(rtf.left(cut), &doc)) << cut;
        richtext::plainText(&doc);
        richtext::writeRtf(&doc);
    }
    QTextDocument doc;
    // Groups never closed still give their text.
    ASSERT_TRUE(richtext::readRtf(QByteArray("{\\rtf1 unfinished {\\b bold"), &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("unfinished bold"));
}

TEST(ReaderRobustness, BoundsHoldAgainstHostileInput)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* text;  // the plain text expected, or nullptr when any will do
    };
    // Written as one literal so the embedded NUL stays; sizeof - 1 drops only the final
    // terminator, and QByteArray(ptr, len) keeps the rest.
    static const char nul[] = "{\\rtf1 a\0b\x01\x1f" "c\\'00\\'0d\\u13 d}";
    const QByteArray withNul(nul, sizeof(nul) - 1);
    // Each case checks that the reader succeeds on extreme input. When text is set it must match
    // exactly; nullptr accepts any result.
    const Case cases[] = {
        {"deep nesting keeps its text", "{\\rtf1 a" + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "b}", "axb"},
        {"a million groups never closed", "{\\rtf1 a" + QByteArray(1000000, '{') + "x", "ax"},
        {"deep groups that each say something", "{\\rtf1 a" + QByteArray("{\\b\\fs20 ").repeated(100000) + "x"
             + QByteArray(100000, '}') + "b}", "axb"},
        {"bin longer than the file", "{\\rtf1 a\\bin999999999999 xyz", "a"},
        {"negative bin", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"huge numbers", "{\\rtf1\\fs999999999999\\li-99999999999\\u999999999 x\\uc99999999\\u65 zz}", nullptr},
        {"cut hex", "{\\rtf1 a\\'4", "a"},
        {"backslash at the end", "{\\rtf1 a\\", "a"},
        {"unknown ignorable", "{\\rtf1 a{\\*\\zzz {{{}}} \\bin2 }}}b}", "ab"},
        {"stray closing braces", "{\\rtf1 a}}}}b", "a"},
        {"control bytes", withNul, nullptr},
        {"cells without rows", "{\\rtf1\\intbl a\\cell b\\cell\\nestcell\\nestrow\\itap9 c\\nestcell}", nullptr},
        {"rows without cells", "{\\rtf1\\trowd\\cellx100\\row\\row\\row\\pard x\\par}", nullptr},
        {"picture that is not one", "{\\rtf1{\\pict\\pngblip zz}{\\pict\\dibitmap0 28000000ffffff}{\\pict}x}", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // Every case must also read again from the writer's output.
        ASSERT_TRUE(richtext::readRtf(c.rtf, &doc));
        const QString text = richtext::plainText(&doc);
        if (c.text)
            EXPECT_EQ(text.toStdString(), c.text);
        QTextDocument again;
        EXPECT_TRUE(richtext::readRtf(richtext::writeRtf(&doc), &again));
    }
}

// 256 columns times 4000 rows would be 1,024,000 cells; only the table is dropped, and the
// paragraph text around it stays.
TEST(ReaderRobustness, HugeTablesKeepTheirTextWithoutTheGrid)
{
    // 256 columns and 4000 rows from a few bytes per row: too many cells to lay out.
    QByteArray rtf = "{\\rtf1\\trowd";
    // Boundaries at 20, 40, … 5120 twips give 256 cells per row.
    for (int i = 1; i <= 256; ++i)
        rtf += "\\cellx" + QByteArray::number(i * 20);
    rtf += "\\intbl first\\cell";
    for (int i = 0; i < 4000; ++i)
        rtf += "\\row";
    rtf += "\\pard end\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    EXPECT_TRUE(topTables(doc).empty());
    EXPECT_TRUE(blockWithText(doc, QStringLiteral("first")).isValid());
    EXPECT_TRUE(blockWithText(doc, QStringLiteral("end")).isValid());
}

// Qt works out a picture's missing side from the decoded image; for one that
// does not decode that gave a size of no number, on which the layout of a
// table never finished.
TEST(ReaderRobustness, PictureThatDoesNotDecodeStillLaysOut)
{
    QByteArray png = dataFile(QStringLiteral("red.png"));
    ASSERT_GT(png.size(), 60);
    // Flipping byte 50 damages the image data but leaves the header, so the size still reads while
    // decoding fails.
    png[50] = char(png[50] ^ 0x55);  // inside the image data: the header still reads
    // \picwgoal1440 is 1440 twips, 96 pixels wide; the height is not given.
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx3000\\intbl {\\pict\\pngblip\\picwgoal1440 " + png.toHex()
        + "}\\cell\\row\\pard x\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, &doc));
    QTextImageFormat image;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                image = it.fragment().charFormat().toImageFormat();
    EXPECT_EQ(image.width(), 96);
    // 96 wide at the header's 4:3 gives 72 high.
    EXPECT_EQ(image.height(), 72) << "the other side follows the header's proportions";
    // Setting a width and asking for the size forces layout; a positive height means layout
    // finished.
    doc.setTextWidth(400);
    EXPECT_GT(doc.size().height(), 0);
    // The file the fuzzer found it with.
    QTextDocument found;
    ASSERT_TRUE(richtext::readRtf(dataFile(QStringLiteral("fuzz-picture-one-side.rtf")), &found));
    found.setTextWidth(400);
    EXPECT_GT(found.size().height(), 0);
}

TEST(ReaderText, RtfHeldAsTextTakesItsCharactersAsTheyAre)
{
    QTextDocument doc;
    // Text held as a QString keeps €, à and 日本 as they are, while the \'e4 escape is still decoded
    // through code page 1251 into д.
    ASSERT_TRUE(richtext::readRtfText(QStringLiteral(u"{\\rtf1\\ansi\\ansicpg1251 Città € \\'e4 日本}"), &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral(u"Città € д 日本"));
}

}  // namespace
