// The rich-text editor: conversions and the toolbar, links, tables, break
// lines, files and pictures, list numbers, and what the editor makes reading
// back whole through RTF.

#include "data/richtextroutines.h"
#include "richedit/richedit.h"
#include "richedit/richeditdialogs.h"
#include "richedit/richeditfiles.h"
#include "richedit/richeditlogic.h"
#include "richedit/richeditorform.h"
#include "richedit/richedittables.h"
#include "records/notespage.h"
#include "platform/i18n/languagemanager.h"
#include "platform/richtext/richtext.h"
#include "tests/accounting/test_accounting_support.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QRegularExpression>
#include <QTest>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

namespace accountingtest {
namespace {

using namespace qvricheditor;
using qvtables::CellsOperation;
using qvtables::Result;

// Returns the first match searched from the start of the document, so every word a test looks up
// must be unique in its text, and a text not found gives a null cursor. charFormat() on the result
// reads the last selected character, because a selection's position is its end.
QTextCursor selectText(QTextDocument& doc, const QString& what)
{
    return doc.find(what);
}

// Encodes a 6 by 4 picture filled with one colour in the named image format. The result is used as
// the bytes of a picture file or of a document resource.
QByteArray pictureBytes(const char* format, QColor colour = Qt::red)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A function that returns a value cannot use ASSERT, so a format that fails to encode is
    // reported here, and the caller goes on with empty bytes.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// The characters of a document that belong to a link, in order.
QString linkedText(const QTextDocument& doc)
{
    // Walks every block and fragment in document order and joins the anchored fragments with
    // nothing between them. For example, a link "Link" followed by " typed" in the link's format
    // gives "Link typed".
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out += it.fragment().text();
    return out;
}

// Looks only at direct children of the root frame and returns the first table, so a table nested
// in a cell is not found. Tests look the table up again after each operation instead of keeping
// the pointer.
QTextTable* tableOf(QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

TEST(RichEditLogic, ConversionsMergeIntoTheSelectionOrTheCaretFormat)
{
    struct Case {
        int code;
        // The value handed to ConvertText; only the member that matches the code is filled in.
        TTextValue value;
        // Tells whether a character format shows the conversion. It is checked on the converted
        // word and, negated, on an untouched neighbour.
        std::function<bool(const QTextCharFormat&)> applied;
    };
    TTextValue on;
    on.on = true;
    TTextValue courier;
    courier.fontName = QStringLiteral("Courier New");
    TTextValue size;
    size.sizeText = QStringLiteral("14");
    TTextValue red;
    red.colour = Qt::red;
    // A default value with no colour set. The background case below expects it to give white.
    const TTextValue none;
    const QList<Case> cases = {
        {tcBold, on, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {tcItalic, on, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {tcUnderline, on, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        {tcStrikeOut, on, [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        {tcFontName, courier,
         [](const QTextCharFormat& f) { return f.fontFamilies().toStringList() == QStringList{"Courier New"}; }},
        {tcFontSize, size, [](const QTextCharFormat& f) { return f.fontPointSize() == 14; }},
        {tcTextColor, red, [](const QTextCharFormat& f) { return f.foreground().color() == Qt::red; }},
        // No colour is applied as white.
        {tcBackColor, none, [](const QTextCharFormat& f) { return f.background().color() == Qt::white; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QTextDocument doc;
        // Each case starts from a fresh document, so formats from earlier cases cannot leak into
        // this one.
        QTextCursor(&doc).insertText("one two three");
        QTextCursor two = selectText(doc, "two");
        ASSERT_TRUE(ConvertText(two, c.code, c.value));
        EXPECT_TRUE(c.applied(selectText(doc, "two").charFormat()));
        // "one" precedes the selection, so it shows that the change stays inside the selected
        // range.
        EXPECT_FALSE(c.applied(selectText(doc, "one").charFormat()));
        // Without a selection only what is typed next takes it.
        QTextCursor caret(&doc);
        caret.movePosition(QTextCursor::End);
        ASSERT_TRUE(ConvertText(caret, c.code, c.value));
        EXPECT_FALSE(c.applied(selectText(doc, "three").charFormat()));
    }
    // Equal formats are one format of the document.
    QTextDocument doc;
    QTextCursor(&doc).insertText("a b c");
    ConvertText(selectText(doc, "a"), tcBold, on);
    ConvertText(selectText(doc, "c"), tcBold, on);
    EXPECT_EQ(selectText(doc, "a").charFormat(), selectText(doc, "c").charFormat());
    // "a" and "c" already share the bold format, so bolding "b" must reuse that format and not add
    // an equal one to the document's collection.
    const auto formats = doc.allFormats().size();
    ConvertText(selectText(doc, "b"), tcBold, on);
    EXPECT_EQ(doc.allFormats().size(), formats);
}

TEST(RichEditLogic, TheSizeBoxTakesAnyText)
{
    // Each pair is a typed text and the size expected from it. Anything that is not a number from
    // 1 to 1638 falls back to 10, including empty, zero, negative and 1639. Surrounding spaces are
    // trimmed and a decimal such as 10.5 is kept.
    const QList<QPair<QString, double>> cases = {
        {"abc", 10}, {"", 10}, {"0", 10}, {"1639", 10}, {"-4", 10}, {"1", 1}, {" 9 ", 9}, {"12", 12}, {"1638", 1638},
        {"10.5", 10.5}};
    for (const auto& [text, size] : cases)
        EXPECT_EQ(FontSizeOfText(text), size) << text.toStdString();
}

TEST(RichEditLogic, IndentStaysWithinItsBoundsForEveryParagraphTouched)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("first");
    c.insertBlock();
    c.insertText("second");
    c.insertBlock();
    c.insertText("third");
    // Runs from position 2 in "first" to one character into "second", so two paragraphs are
    // touched and "third" is not.
    QTextCursor two(&doc);
    two.setPosition(2);
    two.setPosition(doc.findBlockByNumber(1).position() + 1, QTextCursor::KeepAnchor);
    // The left margin of every block in order, so a change to an untouched paragraph would show
    // too.
    const auto margins = [&doc] {
        QList<double> m;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            m << b.blockFormat().leftMargin();
        return m;
    };
    // At zero margin a decrease stays at zero.
    ConvertParagraph(two, pcIndentDec);
    EXPECT_EQ(margins(), QList<double>({0, 0, 0}));
    // Eleven increases reach only 200. The single decrease below gives 180, so each step is 20,
    // ten steps reach 200, and the eleventh is held at that bound.
    for (int i = 0; i < 11; ++i)
        ConvertParagraph(two, pcIndentInc);
    EXPECT_EQ(margins(), QList<double>({200, 200, 0}));
    ConvertParagraph(two, pcIndentDec);
    EXPECT_EQ(margins(), QList<double>({180, 180, 0}));
    // One undo step each.
    doc.undo();
    EXPECT_EQ(margins(), QList<double>({200, 200, 0}));
}

TEST(RichEditLogic, DatesInTheSixForms)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    // 5 June 2000 at 01:02:03. The day, month and time fields are all distinct, so a swapped field
    // would show in the expected texts.
    const QDateTime when(QDate(2000, 6, 5), QTime(1, 2, 3));
    EXPECT_EQ(DateText(1, when, english), "05/06/00");
    EXPECT_EQ(DateText(2, when, english), "Mon 5 of Jun 2000");
    EXPECT_EQ(DateText(3, when, english), "Monday 5 of June 2000");
    EXPECT_EQ(DateText(4, when, english), "05/06/2000");
    // Form 5 is only checked for containing the month and year.
    EXPECT_TRUE(DateText(5, when, english).contains("June 2000"));
    EXPECT_EQ(DateText(6, when, english), "05/06/2000 01:02:03");
    // At midnight form 6 leaves the time out.
    EXPECT_EQ(DateText(6, QDateTime(QDate(2000, 6, 5), QTime(0, 0)), english), "05/06/2000");
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    // Only the day and month names follow the locale; the connective "of" stays as it is.
    EXPECT_EQ(DateText(3, when, italian).toLower(), "lunedì 5 of giugno 2000");
    // A form number outside 1 to 6 gives an empty text.
    EXPECT_EQ(DateText(7, when, english), QString());
}

TEST(RichEditLogic, LinkTargetsByPrefixInAnyCase)
{
    struct Case {
        QString stored;
        LinkKind kind;
        QString shown;
    };
    const QList<Case> split = {
        {"mailto:a@b.it", LinkKind::Mail, "a@b.it"}, {"MAILTO:a@b.it", LinkKind::Mail, "a@b.it"},
        {"http://x.it", LinkKind::Url, "x.it"},      {"HTTP://x.it", LinkKind::Url, "x.it"},
        {"https://x", LinkKind::Url, "https://x"},   {"www.x.it", LinkKind::Files, "www.x.it"},
        {"javascript:x", LinkKind::Files, "javascript:x"}, {"/usr/bin/xterm", LinkKind::Files, "/usr/bin/xterm"},
        {"see http://x", LinkKind::Files, "see http://x"},
    };
    for (const Case& c : split) {
        const TLinkShown s = SplitTarget(c.stored);
        EXPECT_EQ(int(s.kind), int(c.kind)) << c.stored.toStdString();
        EXPECT_EQ(s.text, c.shown) << c.stored.toStdString();
    }
    struct Join {
        LinkKind kind;
        QString typed;
        QString stored;
    };
    const QList<Join> join = {
        {LinkKind::Url, "www.x.it", "http://www.x.it"},   {LinkKind::Url, "https://x", "https://x"},
        {LinkKind::Url, "see http://x", "see http://x"},  {LinkKind::Url, "javascript:x", "http://javascript:x"},
        {LinkKind::Mail, "a@b.it", "mailto:a@b.it"},      {LinkKind::Mail, "mailto:a@b.it", "mailto:a@b.it"},
        {LinkKind::Files, "/usr/bin/xterm", "/usr/bin/xterm"}, {LinkKind::Url, "", ""},
    };
    for (const Join& j : join)
        EXPECT_EQ(JoinTarget(j.kind, j.typed), j.stored) << j.typed.toStdString();
    for (const QString& t : {"http://x", "HTTPS://x", "mailto:a@b"})
        EXPECT_TRUE(OpensWithoutAsking(t)) << t.toStdString();
    for (const QString& t : {"www.x.it", "javascript:x", "/usr/bin/xterm", "file:///etc/passwd"})
        EXPECT_FALSE(OpensWithoutAsking(t)) << t.toStdString();
}

// A loaded note's links that carry no look of their own are given a link's:
// a colour or underline the file gave stays, a name without a target and
// other text are left alone, and the look is no step the user could undo.
TEST(RichEditLogic, LinksWithoutALookOfTheirOwnAreShownAsLinks)
{
    // Four anchored runs: one bare, one red, one underlined, and one anchored only by a name with
    // no target. The bare run appears twice, in different paragraphs.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bare;
    bare.setAnchor(true);
    bare.setAnchorHref("https://a.it");
    QTextCharFormat red = bare;
    red.setForeground(QColor(Qt::red));
    QTextCharFormat underlined = bare;
    underlined.setFontUnderline(true);
    QTextCharFormat nameOnly;
    nameOnly.setAnchor(true);
    nameOnly.setAnchorNames({"here"});
    c.insertText("plain ", QTextCharFormat());
    c.insertText("BARE", bare);
    c.insertText(" ", QTextCharFormat());
    c.insertText("RED", red);
    c.insertBlock();
    c.insertText("UNDER", underlined);
    c.insertText("NAME", nameOnly);
    c.insertBlock();
    c.insertText("AGAIN", bare);
    // Clearing the stacks first means the isUndoAvailable check below can only pass if
    // ShowLinksAsLinks pushed no undo step.
    doc.clearUndoRedoStacks();

    // The count is of runs given a look. BARE, RED, UNDER and AGAIN make four; NAME has no target,
    // so it does not count.
    EXPECT_EQ(ShowLinksAsLinks(&doc), 4);
    // The colour a fresh link format carries. It is the colour expected on runs that had none of
    // their own.
    const QColor link = LinkFormat(QTextCharFormat(), "x").foreground().color();
    struct Look {
        const char* text;
        bool coloured;
        QColor colour;
        bool underline;
    };
    // Text, whether a foreground is set, which colour, and whether it is underlined. RED keeps its
    // red but gains the underline, and UNDER gains the link colour.
    const Look looks[] = {
        {"plain", false, {}, false}, {"BARE", true, link, true},  {"RED", true, Qt::red, true},
        {"UNDER", true, link, true}, {"NAME", false, {}, false}, {"AGAIN", true, link, true},
    };
    for (const Look& l : looks) {
        const QTextCharFormat f = selectText(doc, l.text).charFormat();
        EXPECT_EQ(f.hasProperty(QTextFormat::ForegroundBrush), l.coloured) << l.text;
        if (l.coloured)
            EXPECT_EQ(f.foreground().color(), l.colour) << l.text;
        EXPECT_EQ(f.fontUnderline(), l.underline) << l.text;
    }
    EXPECT_EQ(selectText(doc, "AGAIN").charFormat().anchorHref(), "https://a.it");
    // Giving the look must not change any character.
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("plain BARE RED\nUNDERNAME\nAGAIN"));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    // A second pass finds nothing left to change.
    EXPECT_EQ(ShowLinksAsLinks(&doc), 0) << "every link already looks like one";
}

TEST(RichEditLogic, LinksAreWidenedMadeAndTakenOutWhole)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("aa ");
    c.insertText("LINK", LinkFormat(QTextCharFormat(), "http://l.it"));
    c.insertText(" bb", QTextCharFormat());
    // "aa " is three characters long, so the link covers positions 3 to 7.
    const int linkStart = 3;
    // A selection that cuts the link covers it whole.
    QTextCursor cut(&doc);
    // From position 5 to 9 the selection covers "NK b". Widening starts it back at the link's
    // start, 3, giving "LINK b".
    cut.setPosition(linkStart + 2);
    cut.setPosition(linkStart + 6, QTextCursor::KeepAnchor);
    QTextCursor range = WidenToLinks(cut);
    EXPECT_EQ(range.selectedText(), "LINK b");
    EXPECT_EQ(TargetOf(range), "http://l.it");
    // The caret inside a link stands for it; outside, for itself.
    QTextCursor inside(&doc);
    inside.setPosition(linkStart + 1);
    EXPECT_EQ(WidenToLinks(inside).selectedText(), "LINK");
    QTextCursor outside(&doc);
    outside.setPosition(1);
    // Outside any link the caret is returned as it was, with no selection and no target.
    EXPECT_FALSE(WidenToLinks(outside).hasSelection());
    EXPECT_EQ(TargetOf(WidenToLinks(outside)), QString());

    // A new target replaces the text with the text to show, as one undo step.
    range = WidenToLinks(inside);
    // The range is updated to select the replacement text, so the checks below can read it.
    ASSERT_TRUE(ApplyLink(range, "Site", "https://s.it"));
    EXPECT_EQ(doc.toPlainText(), "aa Site bb");
    EXPECT_EQ(range.selectedText(), "Site");
    EXPECT_EQ(selectText(doc, "Site").charFormat().anchorHref(), "https://s.it");
    // A single undo restores both the old text and its old target.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "aa LINK bb");
    // An empty text to show shows the target.
    QTextCursor bb = selectText(doc, "bb");
    // With no text to show, the target itself replaces the selected "bb".
    ASSERT_TRUE(ApplyLink(bb, "", "mailto:x@y.it"));
    EXPECT_EQ(doc.toPlainText(), "aa LINK mailto:x@y.it");
    // An empty target takes the link out: no target, colour or underline.
    QTextCursor all = selectText(doc, "LINK");
    ASSERT_TRUE(ApplyLink(all, "", ""));
    const QTextCharFormat f = selectText(doc, "LINK").charFormat();
    EXPECT_FALSE(f.isAnchor());
    EXPECT_TRUE(f.anchorHref().isEmpty());
    EXPECT_FALSE(f.fontUnderline());
    // The colour is only checked not to be blue.
    EXPECT_NE(f.foreground().color(), QColor(Qt::blue));
    // Without a selection an empty target changes nothing.
    QTextCursor caret(&doc);
    // With no selection and no target there is nothing to insert or take out, so the call reports
    // no change.
    EXPECT_FALSE(ApplyLink(caret, "x", ""));
    // Inserted at the caret: what is typed next is no link.
    caret.setPosition(0);
    // At a caret the text to show is inserted as a new link. The "!" typed right after checks that
    // the caret's format was reset to one without the anchor.
    ASSERT_TRUE(ApplyLink(caret, "go", "http://g.it"));
    caret.insertText("!");
    EXPECT_TRUE(selectText(doc, "go").charFormat().isAnchor());
    EXPECT_FALSE(selectText(doc, "!").charFormat().isAnchor());
}

// Each test gets a fresh editor window. Dialogs go through runModal, which never runs a modal
// loop: a dialog counts as rejected unless the test's inDialog sets another result. The prompter
// member is built before the form, and tests queue answers with it and read what was shown.
class EditorWindow : public ::testing::Test {
protected:
    EditorWindow()
    {
        // Only the result is read back after inDialog returns, so a test that sets no result
        // cancels the dialog.
        form.runModal = [this](QDialog& d) {
            d.setResult(QDialog::Rejected);
            if (inDialog)
                inDialog(d);
            return d.result();
        };
    }
    // Finds an action of the form by its object name.
    QAction* action(const char* name) { return item<QAction>(form, name); }
    qvtest::ScriptedPrompter prompter;
    TRichEditorForm form;
    std::function<void(QDialog&)> inDialog;
};

TEST_F(EditorWindow, TheToolbarFollowsTheCaretAndAlignmentButtonsAreExclusive)
{
    // The "big" run uses font 1, size 28 in half points (14 pt), bold, and colour 1, which is red.
    // "plain " takes the defaults.
    form.LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
                 "plain {\\f1\\fs28\\b\\cf1 big}\\par}");
    EXPECT_FALSE(form.Modified);
    QTextCursor c = form.rtfEditor->textCursor();
    // Position 8 has the "i" of "big" just before it, so the toolbar shows that run's format.
    // Position 2 is inside "plain".
    c.setPosition(8);
    form.rtfEditor->setTextCursor(c);
    EXPECT_TRUE(action("btnBold")->isChecked());
    EXPECT_EQ(item<QComboBox>(form, "cmbFontSize")->currentText(), "14");
    EXPECT_EQ(form.FontColor(), QColor(Qt::red));
    c.setPosition(2);
    form.rtfEditor->setTextCursor(c);
    EXPECT_FALSE(action("btnBold")->isChecked());
    // Text with no size of its own shows as 10.
    EXPECT_EQ(item<QComboBox>(form, "cmbFontSize")->currentText(), "10");
    // Following the caret changes nothing in the text.
    EXPECT_FALSE(form.Modified);

    // The clicked alignment applies, whatever was checked before.
    action("btnCenter")->trigger();
    EXPECT_EQ(form.rtfEditor->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    action("btnCenter")->trigger();
    EXPECT_EQ(form.rtfEditor->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_TRUE(action("btnCenter")->isChecked());
    action("btnRight")->trigger();
    EXPECT_FALSE(action("btnCenter")->isChecked());
    EXPECT_TRUE(form.Modified);

    // The size box: "abc" applies 10.
    c.select(QTextCursor::WordUnderCursor);
    form.rtfEditor->setTextCursor(c);
    // A text that is not a size, committed through the key handler, applies 10, as FontSizeOfText
    // gives.
    item<QComboBox>(form, "cmbFontSize")->setEditText("abc");
    form.cmbFontSizeKeyPress();
    EXPECT_EQ(selectText(*form.rtfEditor->document(), "plain").charFormat().fontPointSize(), 10);

    // Strike-through strikes through; Yes on the background question clears it.
    action("btnStrike")->trigger();
    EXPECT_TRUE(selectText(*form.rtfEditor->document(), "plain").charFormat().fontStrikeOut());
    QColor yellow(Qt::yellow);
    form.btnFontBackColorSelectedColorChanged(yellow);
    EXPECT_EQ(selectText(*form.rtfEditor->document(), "plain").charFormat().background().color(), yellow);
    prompter.answerMessage(MessageButton::Yes);
    form.btnFontBackColorClick();
    EXPECT_EQ(selectText(*form.rtfEditor->document(), "plain").charFormat().background().style(), Qt::NoBrush);
    // Cancel leaves the background as it stands, here already cleared by the Yes before.
    prompter.answerMessage(MessageButton::Cancel);
    form.btnFontBackColorClick();
    EXPECT_EQ(selectText(*form.rtfEditor->document(), "plain").charFormat().background().style(), Qt::NoBrush);
}

TEST_F(EditorWindow, TheFontBoxNamesAFontThisSystemLacks)
{
    // Font 1 names a face that is not installed, so the box must add it rather than pick an
    // installed one.
    form.LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Nowhere Installed Face;}}"
                 "plain {\\f1 odd}\\par}");
    QTextCursor c = form.rtfEditor->textCursor();
    // Going into the odd run, out to Arial, and back in again is what could add the missing face a
    // second time.
    for (const int position : {8, 2, 8}) {
        c.setPosition(position);
        form.rtfEditor->setTextCursor(c);
        const QString expected = position == 8 ? QStringLiteral("Nowhere Installed Face") : QStringLiteral("Arial");
        EXPECT_EQ(item<QComboBox>(form, "cmbFont")->currentText(), expected) << position;
    }
    // Coming back to the missing face does not list it twice.
    const QComboBox* fonts = item<QComboBox>(form, "cmbFont");
    int listed = 0;
    for (int i = 0; i < fonts->count(); ++i)
        listed += fonts->itemText(i) == QLatin1String("Nowhere Installed Face") ? 1 : 0;
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(form.Modified);
}

TEST_F(EditorWindow, ReadOnlyWithoutANoteAndNewAsksFirst)
{
    // Read-only blocks every command that changes the text, while copy and save-as stay enabled.
    form.SetEditable(false);
    EXPECT_TRUE(form.rtfEditor->isReadOnly());
    for (const char* name : {"mnuFileNew", "mnuFileOpen", "mnuEditPaste", "mnuEditCut"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("mnuEditCopy")->isEnabled());
    EXPECT_TRUE(action("mnuFileSaveAs")->isEnabled());
    // The insert commands must do nothing while read-only; Modified staying false shows that.
    form.mnuInsertBreakLineClick();
    form.mnuTableNewClick();
    EXPECT_FALSE(form.Modified);

    form.SetEditable(true);
    form.rtfEditor->textCursor().insertText("text");
    EXPECT_TRUE(form.Modified);
    // With unsaved text, New asks first. No keeps the text; Yes clears it.
    prompter.answerMessage(MessageButton::No);
    form.mnuFileNewClick();
    EXPECT_EQ(messageTexts(prompter), QStringList({MSG_TEXTEDITORCLEAR}));
    EXPECT_EQ(form.PlainText(), "text");
    prompter.answerMessage(MessageButton::Yes);
    form.mnuFileNewClick();
    EXPECT_EQ(form.PlainText(), QString());

    // Find from the caret; nothing found says so.
    form.rtfEditor->textCursor().insertText("a needle and a Needle");
    form.rtfEditor->moveCursor(QTextCursor::Start);
    // With these flags the first search selects the lowercase "needle" and a second finds no
    // further match, the later "Needle" included. The other flags, searching from the end, select
    // "Needle".
    EXPECT_TRUE(form.fdFindTextFind("needle", false, true, false));
    EXPECT_FALSE(form.fdFindTextFind("needle", false, true, false));
    EXPECT_EQ(messageTexts(prompter).last(), MSG_TEXTEDITORNOFOUND);
    form.rtfEditor->moveCursor(QTextCursor::End);
    EXPECT_TRUE(form.fdFindTextFind("needle", true, false, true));
    EXPECT_EQ(form.rtfEditor->textCursor().selectedText(), "Needle");
}

TEST_F(EditorWindow, HyperlinksThroughTheWindowAndCtrlClick)
{
    form.rtfEditor->textCursor().insertText("go ");
    // An empty link box without a selection only beeps.
    inDialog = [](QDialog& d) { d.setResult(QDialog::Accepted); };
    form.mnuInsertLinkClick();
    EXPECT_EQ(prompter.shownOf(What::Beep).size(), 1);
    // Url typed without its prefix gets it.
    inDialog = [](QDialog& d) {
        item<QRadioButton>(d, "rbTypeUrl")->setChecked(true);
        item<QLineEdit>(d, "beLink")->setText("www.x.it");
        item<QLineEdit>(d, "edtText")->setText("site");
        d.setResult(QDialog::Accepted);
    };
    form.mnuInsertLinkClick();
    QTextCursor site = selectText(*form.rtfEditor->document(), "site");
    EXPECT_EQ(site.charFormat().anchorHref(), "http://www.x.it");
    // The window shows a stored target split by its prefix.
    QTextCursor in(form.rtfEditor->document());
    // One character into "site", the caret stands for the whole link, so the window opens filled
    // from it.
    in.setPosition(site.selectionStart() + 1);
    form.rtfEditor->setTextCursor(in);
    QString shownKind, shownLink, shownText;
    inDialog = [&](QDialog& d) {
        shownKind = item<QRadioButton>(d, "rbTypeUrl")->isChecked() ? "url" : "other";
        shownLink = item<QLineEdit>(d, "beLink")->text();
        shownText = item<QLineEdit>(d, "edtText")->text();
    };
    form.mnuInsertLinkClick();
    EXPECT_EQ(shownKind, "url");
    EXPECT_EQ(shownLink, "www.x.it");
    EXPECT_EQ(shownText, "site");

    // Ctrl+click: web and mail addresses open at once, others after a question.
    form.resize(600, 400);
    form.show();
    QApplication::processEvents();
    const QRect r = form.rtfEditor->cursorRect(in);
    // Two pixels right of the caret's rectangle falls on a character of the link rather than on
    // its edge.
    const QPointF at = r.center() + QPointF(2, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, form.rtfEditor->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, form.rtfEditor->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(form.rtfEditor->viewport(), &press);
    QApplication::sendEvent(form.rtfEditor->viewport(), &release);
    // A web link opens at once through the prompter and shows no question.
    ASSERT_EQ(prompter.shownOf(What::Url).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Url).last().text, "http://www.x.it");
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    prompter.answerMessage(MessageButton::No);
    // rtfEditorJump is the step a Ctrl+click leads to. A path asks first, and No opens nothing, so
    // the URL count stays at one.
    form.rtfEditorJump("/usr/bin/xterm");
    EXPECT_EQ(messageTexts(prompter).last(), "This link is not a web or mail address:\n/usr/bin/xterm\nOpen it?");
    EXPECT_EQ(prompter.shownOf(What::Url).size(), 1);
    prompter.answerMessage(MessageButton::Yes);
    // Yes opens even a script target that is neither web nor mail.
    form.rtfEditorJump("javascript:x");
    EXPECT_EQ(prompter.shownOf(What::Url).size(), 2);
}

TEST_F(EditorWindow, TextTypedAfterALinkJoinsItOnlyWhenTheCaretWasPlacedInside)
{
    // How the caret gets to the link's end before typing.
    enum class Way { End, ClickAfter, TypedInside };
    struct Case {
        const char* name;
        bool selected;  // the link made of a selection, else typed at the caret
        Way way;
        bool joins;
    };
    const Case cases[] = {
        {"End after a link at the caret", false, Way::End, false},
        {"a click after a link at the caret", false, Way::ClickAfter, false},
        {"End after a link of a selection", true, Way::End, false},
        {"a click after a link of a selection", true, Way::ClickAfter, false},
        {"deleted to the end from inside", false, Way::TypedInside, true},
    };
    // Key and mouse events need the window exposed.
    form.resize(840, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TRichEdit* edit = form.rtfEditor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.Clear();
        edit->setFocus();
        QTest::keyClicks(edit, "See ");
        // In the selection cases "Link2" is typed first, then selected by moving five characters
        // left. Otherwise the window inserts "Link2" at the caret.
        if (c.selected) {
            QTest::keyClicks(edit, "Link2");
            QTextCursor word = edit->textCursor();
            word.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 5);
            edit->setTextCursor(word);
        }
        inDialog = [](QDialog& d) {
            item<QRadioButton>(d, "rbTypeUrl")->setChecked(true);
            item<QLineEdit>(d, "beLink")->setText("two.com");
            item<QLineEdit>(d, "edtText")->setText("Link2");
            d.setResult(QDialog::Accepted);
        };
        // Either way the window leaves "Link2" linked to two.com.
        form.mnuInsertLinkClick();
        const QTextCursor link = selectText(*edit->document(), "Link2");
        switch (c.way) {
        case Way::End: QTest::keyClick(edit, Qt::Key_End); break;
        case Way::ClickAfter: {
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            // A click 30 pixels right of the last character, in empty space, puts the caret at the
            // text's end.
            qvtest::mouseClick(edit->viewport(), edit->cursorRect(end).center() + QPoint(30, 0));
            break;
        }
        case Way::TypedInside: {
            QTextCursor inside(edit->document());
            // Clicking before the last character of the link and deleting the "2" leaves the caret
            // inside the link's format, at what is now its end.
            inside.setPosition(link.selectionEnd() - 1);
            qvtest::mouseClick(edit->viewport(), edit->cursorRect(inside).center());
            ASSERT_EQ(edit->textCursor().position(), link.selectionEnd() - 1);
            QTest::keyClick(edit, Qt::Key_Delete);
            break;
        }
        }
        ASSERT_FALSE(edit->textCursor().hasSelection());
        // The format the caret holds decides whether typed text joins the link, so it is checked
        // before any key is typed.
        EXPECT_EQ(edit->currentCharFormat().isAnchor(), c.joins) << "the caret's format before typing";
        QTest::keyClicks(edit, " typed");
        const QTextCursor typed = selectText(*edit->document(), "typed");
        // Joined, the link reads "Link" (its "2" deleted) plus " typed"; otherwise it stays
        // "Link2".
        EXPECT_EQ(linkedText(*edit->document()), c.joins ? "Link typed" : "Link2");
        // The written field's result group must hold the typed word exactly when it joined the
        // link. The pattern allows no closing brace between "fldrslt" and "typed".
        EXPECT_EQ(form.Rtf().contains(QRegularExpression("fldrslt[^}]*typed")), c.joins)
            << form.Rtf().toStdString();
        // The text before the link lends its look: not blue, not underlined.
        if (!c.joins) {
            EXPECT_FALSE(typed.charFormat().fontUnderline());
            EXPECT_NE(typed.charFormat().foreground().color(), QColor(0, 0, 255));
        }
    }
}

TEST_F(EditorWindow, StyleKeysWorkWhileTheTextHasTheFocus)
{
    struct Case {
        Qt::Key key;
        const char* button;
        std::function<bool(const QTextCharFormat&)> on;
    };
    const Case cases[] = {
        {Qt::Key_B, "btnBold", [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {Qt::Key_I, "btnItalic", [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {Qt::Key_U, "btnUnderline", [](const QTextCharFormat& f) { return f.fontUnderline(); }},
    };
    // The shortcut keys only reach the text while the window is active and the editor has the
    // focus.
    form.resize(840, 640);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TRichEdit* edit = form.rtfEditor;
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        form.Clear();
        QTest::keyClicks(edit, "word");
        // Shift+Home selects the word just typed, so the style key applies to it.
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_TRUE(c.on(selectText(*edit->document(), "word").charFormat()));
        EXPECT_TRUE(action(c.button)->isChecked());
        // Pressed again, it goes off; typing goes on in the text.
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_FALSE(c.on(selectText(*edit->document(), "word").charFormat()));
        EXPECT_TRUE(edit->hasFocus());
    }
}

// The RTF the editor gives is what the writer makes of the document as it
// stands after every kind of change, the same RTF asked for twice in a row
// included (a save asks again right after the comparison with the note as
// loaded).
TEST_F(EditorWindow, TheRtfGivenFollowsEveryChange)
{
    // The steps include typed keys, so the window must be active and the editor focused.
    form.resize(840, 640);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TRichEdit* edit = form.rtfEditor;
    edit->setFocus();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // Each step is one kind of change. "default font" touches only the document's default, and
    // "loaded again" follows "cleared", so each step differs from the step before it.
    const Step steps[] = {
        {"load", [&] { form.LoadRtf("{\\rtf1\\ansi plain {\\b bold}\\par second\\par}"); }},
        {"typed", [&] { QTest::keyClicks(edit, "typed "); }},
        {"bold by key", [&] {
             QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
             QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
         }},
        {"centred", [&] { action("btnCenter")->trigger(); }},
        {"undone", [&] { form.mnuEditUndoClick(); }},
        {"redone", [&] { form.mnuEditRedoClick(); }},
        {"break line", [&] { form.mnuInsertBreakLineClick(); }},
        {"deleted", [&] {
             QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(edit, Qt::Key_Delete);
         }},
        {"default font", [&] { edit->document()->setDefaultFont(QFont(QStringLiteral("Courier New"), 15)); }},
        {"picture", [&] {
             const auto image = richtext::addPicture(edit->document(), pictureBytes("PNG"));
             ASSERT_TRUE(image);
             edit->textCursor().insertImage(*image);
         }},
        {"cleared", [&] { form.Clear(); }},
        {"loaded again", [&] { form.LoadRtf("{\\rtf1\\ansi plain {\\b bold}\\par second\\par}"); }},
    };
    // The starting point is the RTF of the empty editor, which the load step must change.
    QString before = form.Rtf();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // RichViewToRtf written from the editor as it stands now is the reference. Asking
        // form.Rtf() twice checks that the second request gives the same text as the first.
        const QString fresh = RichViewToRtf(edit);
        EXPECT_NE(fresh, before) << "each step changes what is written";
        EXPECT_EQ(form.Rtf(), fresh);
        EXPECT_EQ(form.Rtf(), fresh);
        before = fresh;
    }
}

TEST_F(EditorWindow, SaveAsOffersFiveKindsAndGivesANameWithoutExtensionRtf)
{
    qvtest::TempDir dir;
    form.rtfEditor->textCursor().insertText("hello");
    // The same filter is used by two cases, one typed without an extension and one with ".htm".
    const QString html = QStringLiteral("HTML - with CSS (*.htm;*.html)");
    struct Case {
        QString typed;
        QString filter;
        QString written;
        QString holds;
    };
    // Name typed, filter chosen, file expected, and text it must contain. A name without an
    // extension gets ".rtf" whatever the kind, so "notes" with the text filter writes notes.rtf
    // holding plain "hello", and "page" with HTML writes page.rtf holding HTML.
    const Case cases[] = {
        {"plain", "RTF Files (*.rtf)", "plain.rtf", "{\\rtf"},
        {"notes", "Text (*.txt)", "notes.rtf", "hello"},
        {"page", html, "page.rtf", "<html"},
        {"page.htm", html, "page.htm", "<html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.answerFile(dir.file(c.typed), c.filter);
        form.mnuFileSaveAsClick();
        EXPECT_TRUE(QString::fromUtf8(qvtest::readFile(dir.file(c.written))).contains(c.holds, Qt::CaseInsensitive));
    }
    const auto asked = prompter.shownOf(What::SaveFile);
    ASSERT_FALSE(asked.isEmpty());
    // The caption is the Italian one.
    EXPECT_EQ(asked.first().caption, "Salva Testo");
    // The filter lists the five kinds in this order, RTF first.
    EXPECT_EQ(asked.first().filter, "RTF Files (*.rtf);;Text (*.txt);;Unicode Text (*.txt);;"
                                    "HTML - with CSS (*.htm;*.html);;HTML - Simplified (*.htm;*.html)");
    // No message is shown for any of the saves.
    EXPECT_TRUE(messageTexts(prompter).isEmpty());
}

TEST_F(EditorWindow, TheToolbarsShowPicturesAndTheColourButtonsTheirColour)
{
    // Each named toolbar action needs both a picture and a tip, since the bars show icons only.
    for (const char* name : {"btnBold", "btnItalic", "btnUnderline", "btnStrike", "btnLeft", "btnCenter", "btnRight",
                             "btnJustify", "btnIdentDec", "btnIdentInc", "SpTBXItem21", "SpTBXItem20"}) {
        EXPECT_FALSE(action(name)->icon().isNull()) << name;
        EXPECT_FALSE(action(name)->toolTip().isEmpty()) << name;
    }
    for (const QToolBar* bar : form.findChildren<QToolBar*>())
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->objectName().toStdString();
    // The bar under the button's picture.
    const auto shown = [](const char* name, QWidget& w) {
        return item<QToolButton>(w, name)->icon().pixmap(16, 16).toImage().pixelColor(8, 14);
    };
    EXPECT_EQ(shown("btnFontColor", form), QColor(Qt::black));
    // With no background colour the bar is drawn white.
    EXPECT_EQ(shown("btnFontBackColor", form), QColor(Qt::white)) << "no colour shows white, not nothing";
    form.btnFontBackColorSelectedColorChanged(QColor(Qt::yellow));
    EXPECT_EQ(shown("btnFontBackColor", form), QColor(Qt::yellow));
    form.btnFontColorSelectedColorChanged(QColor(Qt::red));
    EXPECT_EQ(shown("btnFontColor", form), QColor(Qt::red));
}

TEST(RichEditTables, EveryOperationOnAThreeByThreeTable)
{
    struct Case {
        int tag;
        // Top-left cell and size of the selection. count is the number of parts for a split.
        int row, column, rows, columns;  // the selected cells
        int count;
        // The table's size after the operation. Every case starts from three by three.
        int rowsAfter, columnsAfter;
        // Row, column, row span and column span of one cell afterwards.
        int cr, cc, rowSpan, columnSpan;
        const char* premerge;  // "r,c,rows,cols" merged before the operation, or null
    };
    // For example, inserting a row above cell (1,1) gives four rows, and the cell that was there
    // is found at (2,1). Merging rows 0 and 1 over all three columns leaves row 1 with no cell of
    // its own, so only two rows remain, and cell (0,0) spans three columns.
    const QList<Case> cases = {
        {qvtables::opInsertRowAbove, 1, 1, 1, 1, 0, 4, 3, 2, 1, 1, 1, nullptr},
        {qvtables::opInsertRowBelow, 1, 1, 1, 1, 0, 4, 3, 1, 1, 1, 1, nullptr},
        {qvtables::opInsertColumnLeft, 1, 1, 1, 1, 0, 3, 4, 1, 2, 1, 1, nullptr},
        {qvtables::opInsertColumnRight, 1, 1, 1, 1, 0, 3, 4, 1, 1, 1, 1, nullptr},
        {qvtables::opRemoveRows, 0, 0, 2, 1, 0, 1, 3, 0, 0, 1, 1, nullptr},
        {qvtables::opRemoveColumns, 0, 1, 1, 2, 0, 3, 1, 0, 0, 1, 1, nullptr},
        {qvtables::opMerge, 0, 0, 1, 2, 0, 3, 3, 0, 0, 1, 2, nullptr},
        // Rows left with no cell of their own go.
        {qvtables::opMerge, 0, 0, 2, 3, 0, 2, 3, 0, 0, 1, 3, nullptr},
        {qvtables::opUnmergeRows, 0, 0, 2, 2, 0, 3, 3, 0, 0, 1, 2, "0,0,2,2"},
        {qvtables::opUnmergeColumns, 0, 0, 2, 2, 0, 3, 3, 0, 0, 2, 1, "0,0,2,2"},
        {qvtables::opUnmergeBoth, 0, 0, 2, 2, 0, 3, 3, 1, 1, 1, 1, "0,0,2,2"},
        // A plain cell split in two: a column more, its neighbours above and below widened over it.
        {qvtables::opSplitVertically, 1, 1, 1, 1, 2, 3, 4, 0, 1, 1, 2, nullptr},
        {qvtables::opSplitVertically, 1, 1, 1, 1, 2, 3, 4, 1, 2, 1, 1, nullptr},
        // A merged cell split within its own span adds nothing.
        {qvtables::opSplitVertically, 0, 0, 1, 2, 2, 3, 3, 0, 1, 1, 1, "0,0,1,2"},
        {qvtables::opSplitHorizontally, 1, 0, 1, 1, 3, 5, 3, 1, 1, 3, 1, nullptr},
        {qvtables::opSplitHorizontally, 1, 0, 1, 1, 3, 5, 3, 3, 0, 1, 1, nullptr},
        // A split into fewer than two parts ("abc" gives 0) changes nothing.
        {qvtables::opSplitVertically, 1, 1, 1, 1, 0, 3, 3, 1, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " count " << c.count << " cell " << c.cr << ","
                                        << c.cc);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        ASSERT_EQ(qvtables::InsertTable(cursor, 3, 3), Result::Done);
        QTextTable* t = tableOf(doc);
        ASSERT_NE(t, nullptr);
        // Each cell holds its own number, r*3+col, so the plain text compared after undo shows any
        // cell lost or moved.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                t->cellAt(r, col).firstCursorPosition().insertText(QString::number(r * 3 + col));
        if (c.premerge) {
            // "r,c,rows,cols" splits into the four arguments of mergeCells.
            const QStringList p = QString::fromLatin1(c.premerge).split(',');
            t->mergeCells(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
        }
        const QString before = richtext::plainText(&doc);
        QTextCursor sel = t->cellAt(c.row, c.column).firstCursorPosition();
        // A multi-cell selection runs from the first position of the top-left cell to the last
        // position of the bottom-right cell. A single cell is selected by its first position
        // alone.
        if (c.rows > 1 || c.columns > 1)
            sel.setPosition(t->cellAt(c.row + c.rows - 1, c.column + c.columns - 1).lastCursorPosition().position(),
                            QTextCursor::KeepAnchor);
        const Result result = CellsOperation(sel, c.tag, c.count);
        // Only a split with a count of zero is expected to change nothing. Every other case must
        // report Done.
        EXPECT_EQ(result, c.count == 0 && c.tag >= qvtables::opSplitVertically ? Result::NoChange : Result::Done);
        // The table is looked up again after the operation rather than reused.
        t = tableOf(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), c.rowsAfter);
        EXPECT_EQ(t->columns(), c.columnsAfter);
        const QTextTableCell cell = t->cellAt(c.cr, c.cc);
        EXPECT_EQ(cell.row(), c.cr);
        EXPECT_EQ(cell.column(), c.cc);
        EXPECT_EQ(cell.rowSpan(), c.rowSpan);
        EXPECT_EQ(cell.columnSpan(), c.columnSpan);
        // One undo step.
        if (result == Result::Done) {
            // A single undo must bring back the plain text from before the operation.
            doc.undo();
            EXPECT_EQ(richtext::plainText(&doc), before);
        }
    }
}

TEST(RichEditTables, RemovingEveryRowRemovesTheTableAndLimitsHold)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // Text before the table keeps the document non-empty once the table goes.
    cursor.insertText("before");
    ASSERT_EQ(qvtables::InsertTable(cursor, 3, 3), Result::Done);
    QTextTable* t = tableOf(doc);
    QTextCursor all = t->cellAt(0, 0).firstCursorPosition();
    // From the first cell of row 0 to the last position of row 2 covers every row.
    all.setPosition(t->cellAt(2, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    EXPECT_EQ(CellsOperation(all, qvtables::opRemoveRows), Result::Done);
    EXPECT_EQ(tableOf(doc), nullptr);
    QTextCursor outside(&doc);
    // A cursor outside any table is refused with NotInTable.
    EXPECT_EQ(CellsOperation(outside, qvtables::opMerge), Result::NotInTable);

    QTextCursor big(&doc);
    // 257 columns are refused, and so is 101 by 100, and neither leaves a table behind.
    EXPECT_EQ(qvtables::InsertTable(big, 1, 257), Result::TooLarge);
    EXPECT_EQ(qvtables::InsertTable(big, 101, 100), Result::TooLarge);
    EXPECT_EQ(tableOf(doc), nullptr);
    ASSERT_EQ(qvtables::InsertTable(big, 1, 256), Result::Done);
    // After InsertTable the cursor stands inside the new table, so the operation reaches it, and
    // adding a 257th column is refused with the table left at 256 columns.
    EXPECT_EQ(CellsOperation(big, qvtables::opInsertColumnRight), Result::TooLarge);
    EXPECT_EQ(tableOf(doc)->columns(), 256);
    // Tables within tables: eight deep, no deeper.
    QTextDocument nested;
    QTextCursor n(&nested);
    // Each insert leaves the cursor inside the new table's cell, so the next table nests one level
    // deeper. NestingAt counts the levels.
    for (int depth = 1; depth <= 8; ++depth) {
        ASSERT_EQ(qvtables::InsertTable(n, 1, 1), Result::Done) << depth;
        EXPECT_EQ(qvtables::NestingAt(n), depth);
    }
    EXPECT_EQ(qvtables::InsertTable(n, 1, 1), Result::TooLarge);
    // SplitCountOfText gives the zero count used by the no-change split case above, and trims
    // spaces.
    EXPECT_EQ(qvtables::SplitCountOfText("abc"), 0);
    EXPECT_EQ(qvtables::SplitCountOfText(" 3 "), 3);
}

// What the editor makes reads back whole: a break line, a link, a JPEG kept
// as it is, a BMP as PNG, a merged table, colours and alignment.
TEST(RichEditFiles, WhatTheEditorMakesReadsBackThroughRtf)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setForeground(Qt::red);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Only the first paragraph is centred, and only "Heading" is bold and red.
    c.setBlockFormat(centred);
    c.insertText("Heading", heading);
    // Empty formats stop the next paragraph from inheriting the centring and the heading's look.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText("before");
    InsertBreakLine(c);
    c.insertText("after ");
    // A copy of c, so ApplyLink inserts "here" at the caret through its own cursor.
    QTextCursor link = c;
    ApplyLink(link, "here", "https://q.it");
    // Moving to the end puts the pictures after the link.
    c.movePosition(QTextCursor::End);
    const QByteArray jpeg = pictureBytes("JPG");
    const QByteArray bmp = pictureBytes("BMP", Qt::blue);
    auto addPicture = [&doc, &c](const QByteArray& bytes) {
        const std::optional<QTextImageFormat> f = richtext::addPicture(&doc, bytes);
        ASSERT_TRUE(f.has_value());
        c.insertImage(*f);
    };
    addPicture(jpeg);
    addPicture(bmp);
    ASSERT_EQ(qvtables::InsertTable(c, 3, 3), Result::Done);
    QTextTable* t = tableOf(doc);
    t->cellAt(0, 0).firstCursorPosition().insertText("merged");
    // Cells (0,0) and (0,1) become one cell spanning two columns.
    t->mergeCells(0, 0, 1, 2);

    QTextDocument back;
    // The document is written to RTF and read into a new one; everything below is checked on that
    // copy.
    ASSERT_TRUE(richtext::readRtf(richtext::writeRtf(&doc), &back));
    EXPECT_EQ(richtext::plainText(&back), richtext::plainText(&doc));
    // Block 0 is the heading, block 1 holds "before", and block 2 is the break line.
    QTextBlock line = back.findBlockByNumber(2);
    EXPECT_TRUE(IsBreakLine(line)) << line.text().toStdString();
    EXPECT_EQ(TextOfDocument(&back).split("\r\n").mid(1, 3),
              QStringList({"before", QString(80, '-'), QString("after here\xEF\xBF\xBC\xEF\xBF\xBC").left(10)}));
    EXPECT_EQ(selectText(back, "here").charFormat().anchorHref(), "https://q.it");
    const QTextCharFormat h = selectText(back, "Heading").charFormat();
    EXPECT_EQ(h.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(h.fontWeight(), QFont::Bold);
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QStringList names = ImageNames(&back);
    ASSERT_EQ(names.size(), 2);
    QTextImageFormat first;
    first.setName(names[0]);
    QTextImageFormat second;
    second.setName(names[1]);
    // The JPEG comes back byte for byte.
    EXPECT_EQ(richtext::pictureData(&back, first)->bytes, jpeg);
    // The BMP comes back stored as PNG.
    EXPECT_EQ(int(richtext::pictureData(&back, second)->kind), int(richtext::PictureKind::Png));
    QTextTable* tb = tableOf(back);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(tb->rows(), 3);
}

// Each test gets its own temporary folder, and file() names a file in it.
class EditorFiles : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.file(name); }
    qvtest::TempDir dir;
};

TEST_F(EditorFiles, TextFilesKeepEveryCharacter)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("\u20AC \u017E"));
    InsertBreakLine(c);
    c.insertText(QStringLiteral("end"));
    // A break line is written to text files as 80 dashes.
    const QString dashes(80, u'-');
    ASSERT_TRUE(SaveFile(&doc, file("ansi.txt"), SaveKind::TextAnsi));
    // Lines end with CR LF. The two characters come out as the single code-page bytes the test
    // lists.
    EXPECT_EQ(qvtest::readFile(file("ansi.txt")), QByteArray("\x80 \x9E\r\n") + dashes.toLatin1() + "\r\nend");
    ASSERT_TRUE(SaveFile(&doc, file("unicode.txt"), SaveKind::TextUnicode));
    const QByteArray unicode = qvtest::readFile(file("unicode.txt"));
    // The Unicode file begins with the bytes listed, before the rest of the text.
    EXPECT_TRUE(unicode.startsWith("\xFF\xFE\xAC\x20"));
    // A character outside the code page: the whole file in UTF-8.
    QTextDocument other;
    QTextCursor(&other).insertText(QStringLiteral("\u0101\u20AC"));
    ASSERT_TRUE(SaveFile(&other, file("utf8.txt"), SaveKind::TextAnsi));
    EXPECT_EQ(qvtest::readFile(file("utf8.txt")), QStringLiteral("\u0101\u20AC").toUtf8());

    struct Case {
        QString name;
        OpenKind kind;
        QString text;
    };
    // File, way of opening, and text read. Whether autodetected or named, each file reads back as
    // written, with CR LF turned into a line break.
    const QList<Case> cases = {
        {"ansi.txt", OpenKind::TextAutodetect, QStringLiteral("\u20AC \u017E\n") + dashes + "\nend"},
        {"ansi.txt", OpenKind::TextAnsi, QStringLiteral("\u20AC \u017E\n") + dashes + "\nend"},
        {"unicode.txt", OpenKind::TextAutodetect, QStringLiteral("\u20AC \u017E\n") + dashes + "\nend"},
        {"unicode.txt", OpenKind::TextUnicode, QStringLiteral("\u20AC \u017E\n") + dashes + "\nend"},
        {"utf8.txt", OpenKind::TextAutodetect, QStringLiteral("\u0101\u20AC")},
    };
    for (const Case& k : cases) {
        QTextDocument read;
        ASSERT_TRUE(OpenFile(&read, file(k.name), k.kind)) << k.name.toStdString();
        EXPECT_EQ(read.toPlainText(), k.text) << k.name.toStdString() << int(k.kind);
    }
}

TEST_F(EditorFiles, BadFilesAreRefusedAndLeaveNothingBehind)
{
    // Eleven bytes including NULs and a high byte, so the file cannot pass as text or RTF.
    ASSERT_TRUE(qvtest::writeFile(file("binary.rtf"), QByteArray("\x00\x01\x02garbage\xFF", 11)));
    ASSERT_TRUE(qvtest::writeFile(file("empty.rtf"), QByteArray()));
    // An RTF whose group is never closed.
    ASSERT_TRUE(qvtest::writeFile(file("cut.rtf"), QByteArray("{\\rtf1\\ansi {\\b bold text")));
    QFile huge(file("huge.rtf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit. Resizing sets the size without writing the contents.
    ASSERT_TRUE(huge.resize(kMaxOpenBytes + 1));
    huge.close();
    QTextDocument doc;
    QTextCursor(&doc).insertText("old");
    EXPECT_FALSE(OpenFile(&doc, file("binary.rtf"), OpenKind::Rtf));
    // A refused file empties the document that held "old" rather than leaving part of a load.
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(OpenFile(&doc, file("empty.rtf"), OpenKind::Rtf));
    EXPECT_FALSE(OpenFile(&doc, file("huge.rtf"), OpenKind::TextAutodetect));
    EXPECT_FALSE(OpenFile(&doc, file("missing.rtf"), OpenKind::Rtf));
    // The unclosed RTF is still accepted and gives its text.
    EXPECT_TRUE(OpenFile(&doc, file("cut.rtf"), OpenKind::Rtf));
    EXPECT_EQ(doc.toPlainText(), "bold text");

    // Pictures: not a picture, too large, a metafile kept byte for byte.
    PictureError error = PictureError::None;
    // The binary file is not a picture, and the reason comes back through the error argument.
    EXPECT_FALSE(LoadPicture(&doc, file("binary.rtf"), &error));
    EXPECT_EQ(error, PictureError::NotAPicture);
    QFile large(file("large.bmp"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(kMaxPictureBytes + 1));
    large.close();
    // One byte over the picture limit is refused as too large.
    EXPECT_FALSE(LoadPicture(&doc, file("large.bmp"), &error));
    EXPECT_EQ(error, PictureError::TooLarge);
    // A 22-byte header, followed below by the body bytes.
    QByteArray wmf("\xD7\xCD\xC6\x9A\x00\x00\x00\x00\x00\x00\xE8\x03\xF4\x01\xE8\x03\x00\x00\x00\x00\x00\x00", 22);
    const QByteArray body = QByteArray("\x01\x00\x09\x00\x00\x03", 6) + QByteArray(30, '\x11');
    wmf += body;
    ASSERT_TRUE(qvtest::writeFile(file("p.wmf"), wmf));
    const std::optional<QTextImageFormat> meta = LoadPicture(&doc, file("p.wmf"), &error);
    ASSERT_TRUE(meta.has_value());
    const std::optional<richtext::PictureData> kept = richtext::pictureData(&doc, *meta);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(int(kept->kind), int(richtext::PictureKind::Wmf));
    // Only the body is kept as the picture's bytes; the header is not part of them.
    EXPECT_EQ(kept->bytes, body);
    EXPECT_EQ(kept->picw, 2540);
    // A BMP loaded from a file is stored as PNG, as it is when inserted through the document.
    ASSERT_TRUE(qvtest::writeFile(file("p.bmp"), pictureBytes("BMP")));
    const std::optional<QTextImageFormat> bmp = LoadPicture(&doc, file("p.bmp"), &error);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(int(richtext::pictureData(&doc, *bmp)->kind), int(richtext::PictureKind::Png));
}

TEST_F(EditorFiles, HtmlPagesWritePicturesBesideThemWithoutOverwriting)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("text ");
    ApplyLink(c, "link", "http://l.it");
    c.movePosition(QTextCursor::End);
    const QByteArray jpeg = pictureBytes("JPG");
    c.insertImage(*richtext::addPicture(&doc, jpeg));
    c.insertImage(*richtext::addPicture(&doc, pictureBytes("PNG")));
    InsertBreakLine(c);
    qvtables::InsertTable(c, 2, 2);
    // The first column of the two-by-two table is merged over both rows, which the simple page
    // writes as rowspan.
    tableOf(doc)->mergeCells(0, 0, 2, 1);
    // A file that is already there under the first picture name must not be overwritten.
    ASSERT_TRUE(qvtest::writeFile(file("img1.jpg"), "someone else's"));

    ASSERT_TRUE(SaveFile(&doc, file("page.htm"), SaveKind::HtmlCss));
    const QString css = QString::fromUtf8(qvtest::readFile(file("page.htm")));
    EXPECT_TRUE(css.contains("<title>Quorvel</title>"));
    // img1.jpg is taken, so the JPEG is written as img2.jpg and the PNG takes the next number,
    // img3.png.
    EXPECT_TRUE(css.contains("src=\"img2.jpg\""));
    EXPECT_TRUE(css.contains("src=\"img3.png\""));
    // No internal resource name reaches the page.
    EXPECT_FALSE(css.contains("rtfpicture:"));
    EXPECT_EQ(qvtest::readFile(file("img1.jpg")), "someone else's");
    EXPECT_EQ(qvtest::readFile(file("img2.jpg")), jpeg);

    ASSERT_TRUE(SaveFile(&doc, file("simple.htm"), SaveKind::HtmlSimple));
    const QString simple = QString::fromUtf8(qvtest::readFile(file("simple.htm")));
    EXPECT_TRUE(simple.contains("<title>Quorvel</title>"));
    EXPECT_TRUE(simple.contains("<a href=\"http://l.it\">link</a>"));
    // Numbered on from the first free name of each kind.
    EXPECT_TRUE(simple.contains("<img src=\"img3.jpg\">")) << simple.toStdString();
    EXPECT_TRUE(simple.contains("<img src=\"img4.png\">"));
    EXPECT_TRUE(simple.contains("<hr>"));
    EXPECT_TRUE(simple.contains("rowspan=\"2\""));
    // The simple page carries no style attributes at all.
    EXPECT_FALSE(simple.contains("style="));
    EXPECT_TRUE(qvtest::readFile(file("img3.png")).startsWith("\x89PNG"));
}

TEST(RichEdit, ListsDrawTheirOwnFirstNumber)
{
    TRichEdit edit;
    edit.resize(400, 600);
    const QByteArray rtf =
        qvtest::readFile(QStringLiteral(QV_SOURCE_DIR "/tests/platform/richtext/data/word-list-numbers.rtf"));
    ASSERT_TRUE(richtext::readRtf(rtf, edit.document()));
    // Shown, as the editor is when it paints.
    edit.show();
    // Showing the editor and asking for the document size lay the text out, which ListLabels
    // needs.
    edit.document()->documentLayout()->documentSize();
    QMap<QString, TRichEdit::ListLabel> byText;
    // The labels are keyed by the text of their paragraph, so the checks can name paragraphs.
    for (const TRichEdit::ListLabel& l : edit.ListLabels())
        byText.insert(edit.document()->findBlockByNumber(l.block).text(), l);
    ASSERT_TRUE(byText.contains("seven")) << byText.keys().join('|').toStdString();
    EXPECT_EQ(byText["seven"].text, "7.");
    EXPECT_EQ(byText["eight"].text, "8.");
    EXPECT_EQ(byText["from zero"].text, "0.");
    // Qt alone would draw "1." there; lists that start at one are left to it.
    const QTextBlock seven = edit.document()->findBlockByNumber(byText["seven"].block);
    EXPECT_EQ(seven.textList()->itemText(seven), "1.");
    // A list that starts at one is left to Qt, so no label of the editor's own is made for "one".
    EXPECT_FALSE(byText.contains("one"));
    // Drawn left of the paragraph's text, on its first line.
    const QRectF text = edit.document()->documentLayout()->blockBoundingRect(seven);
    // The label ends left of where the first line's text begins, starts no higher than the block,
    // and comes above the label of the next item.
    EXPECT_LE(byText["seven"].rect.right(), text.left() + seven.layout()->lineAt(0).x());
    EXPECT_GE(byText["seven"].rect.top(), text.top());
    EXPECT_LT(byText["seven"].rect.top(), byText["eight"].rect.top());
    EXPECT_FALSE(edit.viewport()->grab().isNull());
}

TEST(RichEdit, ListNumbersKeepTheSizeOfTheirTextThroughASaveAndReload)
{
    // As a word processor writes them: the paragraph marks as large as the text.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "\\pard\\plain\\ls1\\ilvl0\\fs32 three\\par\\pard\\plain\\ls1\\ilvl0\\fs32 four\\par"
        "\\pard\\plain\\ls2\\ilvl0\\fs32 one\\par}");
    // The form must be shown for the paragraphs to be laid out and the labels to exist.
    TRichEditorForm form;
    form.resize(840, 640);
    form.show();
    // The size each paragraph's number is drawn in: Qt's own, from the
    // paragraph's mark, unless the editor draws its own over it.
    const auto numberSizes = [&form] {
        QTextDocument* doc = form.rtfEditor->document();
        doc->documentLayout()->documentSize();
        QMap<QString, qreal> out;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.textList())
                out.insert(b.text(), b.charFormat().font().pointSizeF());
        for (const TRichEdit::ListLabel& l : form.rtfEditor->ListLabels())
            out.insert(doc->findBlockByNumber(l.block).text(), l.font.pointSizeF());
        return out;
    };
    // \fs32 in half points makes 16 pt. List 1 starts at 3, so the editor draws its numbers; list
    // 2 starts at 1, so Qt draws its number.
    const QMap<QString, qreal> all16 = {{"three", 16}, {"four", 16}, {"one", 16}};
    form.LoadRtf(rtf);
    EXPECT_EQ(numberSizes(), all16);
    // The editor's own RTF, loaded back, must give the same sizes.
    form.LoadRtf(form.Rtf());
    EXPECT_EQ(numberSizes(), all16) << "saved and read back";
}

TEST(RichEditWindows, TranslateWithEveryShippedLanguage)
{
    qvtest::ScriptedPrompter prompter;
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // The language files are read from the source tree.
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    for (const QString code : {"it", "en"}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(languages.setLanguage(code)) << languages.LastError().toStdString();
        // Each window is built fresh under each language, so it is translated from its first
        // state.
        TRichEditorForm editor;
        THyperlinkForm link;
        TTableForm table;
        TAccountingPageContext context;
        TNotesPage page(context);
        for (QWidget* w : std::initializer_list<QWidget*>{&editor, &link, &table, &page})
            EXPECT_TRUE(languages.translateWindow(w)) << languages.LastError().toStdString();
        if (code == QLatin1String("it"))
            EXPECT_EQ(item<QAction>(editor, "mnuTableMerge")->text(), "Unisci celle");
    }
    // Translating must show no message.
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

TEST(RichEditWindows, TheHyperlinkWindowFollowsItsKind)
{
    qvtest::ScriptedPrompter prompter;
    THyperlinkForm form;
    auto* box = item<QLineEdit>(form, "beLink");
    auto* button = item<QToolButton>(form, "beLinkButton");
    // A path target selects the file kind, with a read-only box and a "..." button that opens a
    // file prompt.
    form.SetLink("x", "/home/u/a.txt");
    EXPECT_TRUE(item<QRadioButton>(form, "rbTypeFile")->isChecked());
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(button->text(), "...");
    prompter.answerFile("/home/u/b.txt");
    form.beLinkButtonClick();
    EXPECT_EQ(prompter.shownOf(What::OpenFile).last().caption, "Select file");
    // The file chosen in the prompt becomes the target.
    EXPECT_EQ(form.Target(), "/home/u/b.txt");
    form.SetLink("x", "mailto:a@b.it");
    EXPECT_TRUE(item<QRadioButton>(form, "rbTypeMail")->isChecked());
    EXPECT_FALSE(box->isReadOnly());
    // For mail the box can be edited, shows the address without "mailto:", and the button tests
    // the link.
    EXPECT_EQ(button->text(), "Test");
    EXPECT_EQ(box->text(), "a@b.it");
    form.beLinkButtonClick();
    // The test opens the whole target, prefix included.
    EXPECT_EQ(prompter.shownOf(What::Url).last().text, "mailto:a@b.it");
    box->clear();
    // With the box emptied, the test opens nothing, so the count stays at one.
    form.beLinkButtonClick();
    EXPECT_EQ(prompter.shownOf(What::Url).size(), 1);
}

}  // namespace
}  // namespace accountingtest
