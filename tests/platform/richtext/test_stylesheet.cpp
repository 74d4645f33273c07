// The named styles of an RTF style sheet: written beside the text, read back
// with it, written again unchanged; a base sheet comes first and a file's own
// styles follow it; the sheet goes with the content.

#include "platform/richtext/richtext.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A small sheet: a text style in a font, a bold blue one, a centred paragraph.
QList<richtext::NamedStyle> smallSheet()
{
    richtext::NamedStyle normal;
    normal.name = QStringLiteral("Normal text");
    normal.family = QStringLiteral("Arial");
    richtext::NamedStyle heading = normal;
    heading.name = QStringLiteral("Heading");
    heading.bold = true;
    heading.colour = QColor(0, 0, 255);
    richtext::NamedStyle centred;
    centred.name = QStringLiteral("Centered");
    centred.character = false;
    centred.alignment = Qt::AlignHCenter;
    return {normal, heading, centred};
}

QStringList names(const QList<richtext::NamedStyle>& styles)
{
    QStringList n;
    for (const auto& s : styles)
        n << s.name;
    return n;
}

TEST(RtfStyleSheet, ASheetIsWrittenReadBackAndWrittenAgainUnchanged)
{
    const QList<richtext::NamedStyle> notes = smallSheet();
    QTextDocument plain;
    plain.setPlainText(QStringLiteral("A note\nof two lines"));
    const QByteArray first = richtext::writeRtf(&plain, notes);
    EXPECT_TRUE(first.contains("{\\stylesheet{\\s0 Normal;}")) << first.constData();
    EXPECT_TRUE(first.contains("Arial;}")) << "the font table names Arial";
    EXPECT_TRUE(first.contains("\\additive\\f")) << first.constData();
    EXPECT_TRUE(first.contains(" Normal text;}")) << first.constData();
    EXPECT_TRUE(first.contains("\\qc Centered;}")) << first.constData();

    QTextDocument read;
    ASSERT_TRUE(richtext::readRtf(first, &read));
    EXPECT_EQ(read.toPlainText(), plain.toPlainText());
    EXPECT_EQ(richtext::styleSheet(&read), notes);
    // Written again with no base sheet, it says the same.
    EXPECT_EQ(richtext::writeRtf(&read), first);
    QTextDocument* copy = read.clone();
    EXPECT_EQ(richtext::styleSheet(copy), notes) << "a copy of the content keeps it";
    delete copy;

    // New content drops it.
    read.setPlainText(QStringLiteral("other"));
    EXPECT_TRUE(richtext::styleSheet(&read).isEmpty());
    EXPECT_FALSE(richtext::writeRtf(&read).contains("\\stylesheet"));
}

TEST(RtfStyleSheet, AFilesOwnStylesFollowTheBaseSheetAndOurOwnEntriesAreNotKept)
{
    const QByteArray file = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Courier New;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}"
                            "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}"
                            "{\\*\\cs5\\additive\\f1\\i\\cf1 Code;}{\\s6\\qr Right;}"
                            "{\\*\\cs7\\additive\\b Heading;}}"
                            "\\pard Text\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(file, &doc));
    const QList<richtext::NamedStyle> read = richtext::styleSheet(&doc);
    ASSERT_EQ(names(read), (QStringList{"Code", "Right", "Heading"}));
    EXPECT_EQ(read[0].family, QStringLiteral("Courier New"));
    EXPECT_TRUE(read[0].italic);
    EXPECT_EQ(read[0].colour, QColor(255, 0, 0));
    EXPECT_FALSE(read[1].character);
    EXPECT_EQ(read[1].alignment, Qt::AlignRight);

    // With a base sheet first: its "Heading" stands, the file's others follow.
    QTextDocument again;
    ASSERT_TRUE(richtext::readRtf(richtext::writeRtf(&doc, smallSheet()), &again));
    QStringList expected = names(smallSheet());
    expected << "Code" << "Right";
    EXPECT_EQ(names(richtext::styleSheet(&again)), expected);
    EXPECT_EQ(richtext::styleSheet(&again)[1].colour, QColor(0, 0, 255)) << "the base sheet's Heading, blue";
}

}  // namespace
