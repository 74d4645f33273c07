// The two routines that move a note between its stored RTF text and the editor.

#include "data/richtextroutines.h"

#include "platform/richtext/richtext.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

TEST(RichTextRoutines, LoadingShowsTheTextWithTheCaretAtTheStart)
{
    QTextEdit editor;
    // The editor starts with other text and the caret at its end, so the test can show that
    // loading replaces the text, puts the caret back at 0 and leaves nothing to undo.
    editor.setPlainText(QStringLiteral("previous note"));
    editor.moveCursor(QTextCursor::End);
    RtfToRichView(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard first\\par {\\b second}\\par}"), &editor);
    // Each \par ends a paragraph, so the two paragraphs read as "first\nsecond"; the bold group
    // keeps only its text.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_FALSE(editor.document()->isUndoAvailable()) << "the previous note cannot come back with undo";
}

TEST(RichTextRoutines, EmptyOrBrokenTextLeavesTheEditorCleared)
{
    // A null string and text that is not RTF are both expected to leave the document empty.
    for (const QString& rtf : {QString(), QStringLiteral("not rtf at all")}) {
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("previous note"));
        RtfToRichView(rtf, &editor);
        EXPECT_TRUE(editor.document()->isEmpty());
    }
}

TEST(RichTextRoutines, SavedTextIsAsciiAndLoadsBackTheSameDocument)
{
    QTextEdit editor;
    QTextCursor c(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The accented word, the euro sign and the CJK characters are all outside ASCII, and the table
    // follows a new block.
    c.insertText(QStringLiteral(u"Città "), bold);
    c.insertText(QStringLiteral(u"€ 日本"));
    c.insertBlock();
    c.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("cell"));

    const QString rtf = RichViewToRtf(&editor);
    // Every character of the saved RTF must be below 0x80, so the non-ASCII text has to be written
    // as escapes.
    for (QChar ch : rtf)
        ASSERT_LT(ch.unicode(), 0x80);
    QTextEdit other;
    RtfToRichView(rtf, &other);
    EXPECT_EQ(richtext::plainText(other.document()), richtext::plainText(editor.document()));
    // Saving the reloaded document gives the same RTF, so a second round trip changes nothing.
    EXPECT_EQ(RichViewToRtf(&other), rtf);
    // GE rather than EQ: any weight at least Bold counts as the kept bold.
    EXPECT_GE(other.document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST(RichTextRoutines, NoEditorIsNoWork)
{
    // A null editor gives an empty string when saving, and loading into it must return without
    // doing anything.
    EXPECT_TRUE(RichViewToRtf(nullptr).isEmpty());
    RtfToRichView(QStringLiteral("{\\rtf1 x}"), nullptr);
}

}  // namespace
