#pragma once

// The rich-text editor without its window: the conversions the toolbar
// applies to the selection (or to the caret's format when nothing is
// selected), what the toolbar shows for the caret, the dates of the Insert
// menu, hyperlinks and the break line. Everything works on a QTextCursor of
// the editor's document; the document keeps one copy of equal formats, so a
// conversion that gives a format the document already holds reuses it.

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

namespace qvricheditor {

// Codes of the text conversions.
enum TextCode : int {
    tcBold = 1,
    tcItalic = 2,
    tcUnderline = 3,
    tcFontName = 4,
    tcFontSize = 6,
    tcTextColor = 7,
    tcBackColor = 8,
    // The strike-through button: ours, it strikes through.
    tcStrikeOut = 9,
};
// Codes of the paragraph conversions.
enum ParaCode : int { pcAlignment = 1, pcIndentInc = 2, pcIndentDec = 3 };

inline constexpr double kDefaultFontSize = 10;
inline constexpr double kIndentStep = 20;
inline constexpr double kIndentMax = 200;
inline const QString kDefaultFont = QStringLiteral("Arial");

// The value a conversion applies; which member counts depends on the code.
struct TTextValue {
    bool on = false;     // bold, italic, underline, strike-through
    QString fontName;    // tcFontName
    QString sizeText;    // tcFontSize, as typed
    QColor colour;       // tcTextColor, tcBackColor (invalid: no colour)
};

// The size typed in the size box: a number from 1 to 1638, else 10.
double FontSizeOfText(const QString& text);

// The format a conversion merges into the selection.
QTextCharFormat TextConversion(int code, const TTextValue& value);
// Merges the conversion into the selected text, or into the caret's format
// (what is typed next) when nothing is selected. False for an unknown code.
bool ConvertText(QTextCursor cursor, int code, const TTextValue& value);

// Aligns, or moves the left indent of, every paragraph the cursor touches,
// as one undo step. The indent stays within 0 and 200.
bool ConvertParagraph(QTextCursor cursor, int code, Qt::Alignment alignment = Qt::AlignLeft);

// What the toolbar shows for the caret.
struct TToolbarState {
    QString fontName;
    double fontSize = kDefaultFontSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor textColour;  // invalid: the default colour
    QColor backColour;  // invalid: no colour
    Qt::Alignment alignment = Qt::AlignLeft;
};
TToolbarState ToolbarStateAt(const QTextCursor& cursor, const QFont& defaultFont);

// The document's default format: "Normal", Arial 10.
QFont DefaultEditorFont();

// The six date forms of the Insert menu (item 1 to 6) of `when`, with the
// day and month names of `locale` and the program's short date
// "dd/mm/yyyy"; empty for another item.
QString DateText(int item, const QDateTime& when, const QLocale& locale);

// ---- hyperlinks -------------------------------------------------------------

enum class LinkKind { Files, Url, Mail };

// A stored target as the hyperlink window shows it: "mailto:" is Mail,
// "http://" or "https://" Url, anything else Files (the prefix compared
// without regard to case); only "mailto:" and "http://" are cut off.
struct TLinkShown {
    LinkKind kind = LinkKind::Files;
    QString text;
};
TLinkShown SplitTarget(const QString& target);

// The target to store for what was typed: Mail gets "mailto:" unless the
// text holds it; Url gets "http://" unless the text holds "http://" anywhere
// or starts with "https://"; Files is kept as typed.
QString JoinTarget(LinkKind kind, const QString& typed);

// Whether a link opens at once on Ctrl+click (web and mail addresses);
// any other target is opened only after a question.
bool OpensWithoutAsking(const QString& target);

// The range a link command acts on: the selection, widened so that a link
// cut by either end is covered whole. Without a selection, the link the
// caret stands inside, else the caret alone.
QTextCursor WidenToLinks(const QTextCursor& cursor);
// The target of the first linked character of the range; empty when none.
QString TargetOf(const QTextCursor& range);

// Makes a link of the range: replaces it with `shown` (the target when
// `shown` is empty), with the range's format made a link (blue, underlined,
// the target as href), as one undo step; the inserted text stays selected.
// Without a selection the text is inserted at the caret and the caret's
// format stays as it was. An empty target removes the links of the range
// (their colour, underline and target) and answers true; with nothing
// selected it changes nothing and answers false (the caller beeps).
bool ApplyLink(QTextCursor& range, const QString& shown, const QString& target);

// The link format of a format: blue, underlined, an anchor to `target`.
QTextCharFormat LinkFormat(QTextCharFormat base, const QString& target);
// Gives the links of a document that carry no colour or underline of their
// own (as many RTF files write them) the look of a link; answers how many
// pieces of text it changed. A colour or underline the file gave stays.
int ShowLinksAsLinks(QTextDocument* doc);

// The target of the link the character before / after a position belongs
// to; empty when it is no link or the position begins / ends its paragraph.
QString LinkBefore(const QTextDocument* doc, int pos);
QString LinkAfter(const QTextDocument* doc, int pos);
// Where text typed at `pos` would join the link before it without being
// inside it: the link's target, else empty.
QString LinkEndingAt(const QTextDocument* doc, int pos);
// The format of the text a link stands in, for what is typed at its end:
// that of the character before the link in its paragraph, else of the one
// after it, else the link's own without what made it a link.
QTextCharFormat SurroundingFormat(const QTextDocument* doc, int linkEnd);

// ---- break line -------------------------------------------------------------

// Inserts a horizontal line of width 1 as a paragraph of its own at the caret.
void InsertBreakLine(QTextCursor& cursor);
// Whether a paragraph is a break line.
bool IsBreakLine(const QTextBlock& block);

}  // namespace qvricheditor
