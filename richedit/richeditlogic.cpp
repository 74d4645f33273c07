/*
 * Editing rules for the rich-text editor: applying character and paragraph formats, reporting the
 * caret's formatting for the toolbar, formatting dates, and handling hyperlinks and break lines.
 * All link handling works on document character positions through hrefAt, which reads the format
 * of the character at a position, and sameBlock, which keeps a link from ever being followed
 * across a paragraph boundary. WidenToLinks grows a selection to whole links, TargetOf reads its
 * target, and ApplyLink replaces it with link text or takes the link away. SurroundingFormat gives
 * text typed after a link the look of its neighbours. Edits that change several places run in one
 * edit block, so each is a single undo step.
 */
#include "richedit/richeditlogic.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLength>

#include <algorithm>
#include <vector>
#include <unordered_map>

namespace qvricheditor {

namespace {

// Pure blue, used both by LinkFormat and by ShowLinksAsLinks.
const QColor kLinkColour(0, 0, 255);

// Empty outside 0 .. characterCount() - 2; the last position is the document's closing separator
// and never holds a link.
QString hrefAt(const QTextDocument* doc, int pos)
{
    if (pos < 0 || pos >= doc->characterCount() - 1)
        return {};
    QTextCursor c(const_cast<QTextDocument*>(doc));
    // e.g. for pos 0 the cursor sits at 1 and reports the first character's format.
    c.setPosition(pos + 1);  // the format of the character before the cursor
    const QTextCharFormat f = c.charFormat();
    return f.isAnchor() ? f.anchorHref() : QString();
}

// Two positions are in the same paragraph when findBlock returns the same block for both.
bool sameBlock(const QTextDocument* doc, int a, int b)
{
    return doc->findBlock(a) == doc->findBlock(b);
}

}  // namespace

// Parsed with the C locale, so "10.5" reads the same in every user locale; e.g. " 12 " gives 12,
// while "0" or "abc" gives kDefaultFontSize.
double FontSizeOfText(const QString& text)
{
    bool ok = false;
    const double size = QLocale::c().toDouble(text.trimmed(), &ok);
    // The negated range test also rejects NaN, which fails every comparison.
    if (!ok || !(size >= 1 && size <= 1638))
        return kDefaultFontSize;
    return size;
}

// The returned format carries only the one property for `code`; an unknown code gives an empty
// format.
QTextCharFormat TextConversion(int code, const TTextValue& value)
{
    QTextCharFormat f;
    switch (code) {
    case tcBold: f.setFontWeight(value.on ? QFont::Bold : QFont::Normal); break;
    case tcItalic: f.setFontItalic(value.on); break;
    case tcUnderline: f.setFontUnderline(value.on); break;
    case tcStrikeOut: f.setFontStrikeOut(value.on); break;
    case tcFontName: f.setFontFamilies({value.fontName}); break;
    case tcFontSize: f.setFontPointSize(FontSizeOfText(value.sizeText)); break;
    // An invalid colour falls back to black.
    case tcTextColor: f.setForeground(value.colour.isValid() ? value.colour : QColor(Qt::black)); break;
    // No colour is applied as white.
    case tcBackColor: f.setBackground(value.colour.isValid() ? value.colour : QColor(Qt::white)); break;
    default: break;
    }
    return f;
}

bool ConvertText(QTextCursor cursor, int code, const TTextValue& value)
{
    const QTextCharFormat f = TextConversion(code, value);
    // An empty format means an unknown code.
    if (f.properties().isEmpty())
        return false;
    // An empty family name would still set a property, so it is refused separately.
    if (code == tcFontName && value.fontName.isEmpty())
        return false;
    // Merged, so the selection keeps every property except the one that changed.
    cursor.mergeCharFormat(f);
    return true;
}

// Only alignment and the two indent codes, which this range check assumes are numbered pcAlignment
// .. pcIndentDec, are handled.
bool ConvertParagraph(QTextCursor cursor, int code, Qt::Alignment alignment)
{
    if (code < pcAlignment || code > pcIndentDec)
        return false;
    QTextDocument* doc = cursor.document();
    // Covers every block the selection touches, first and last included; a bare caret gives one
    // block.
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    // isValid stops the loop at the end of the document should `last` never be reached.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextBlockFormat f;
        if (code == pcAlignment) {
            f.setAlignment(alignment);
        } else {
            // The margin moves by one step and stays within 0 .. kIndentMax; e.g. decreasing a
            // margin of 0 leaves it at 0.
            const double step = code == pcIndentInc ? kIndentStep : -kIndentStep;
            f.setLeftMargin(std::clamp(b.blockFormat().leftMargin() + step, 0.0, kIndentMax));
        }
        QTextCursor c(b);
        c.mergeBlockFormat(f);
        if (b == last)
            break;
    }
    cursor.endEditBlock();
    return true;
}

// Fields with nothing set in the format fall back to `defaultFont`; colours are set only when a
// brush is present.
TToolbarState ToolbarStateAt(const QTextCursor& cursor, const QFont& defaultFont)
{
    const QTextCharFormat f = cursor.charFormat();
    TToolbarState s;
    const QStringList families = f.fontFamilies().toStringList();
    // A first family that is empty counts as unset.
    s.fontName = !families.isEmpty() && !families.first().isEmpty() ? families.first() : defaultFont.family();
    s.fontSize = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize()
                                                                                   : defaultFont.pointSizeF();
    // Bold only when a weight is set and reaches DemiBold.
    s.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    // Either the underline flag or any underline style counts.
    s.underline = f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline;
    s.strikeOut = f.fontStrikeOut();
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s.textColour = f.foreground().color();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s.backColour = f.background().color();
    // Collapsed to one of four values: Trailing reads as right, and no alignment bits read as
    // left.
    const Qt::Alignment a = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        s.alignment = Qt::AlignJustify;
    else if (a & Qt::AlignHCenter)
        s.alignment = Qt::AlignHCenter;
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        s.alignment = Qt::AlignRight;
    else
        s.alignment = Qt::AlignLeft;
    return s;
}

// kDefaultFont at kDefaultFontSize points.
QFont DefaultEditorFont()
{
    QFont font(kDefaultFont);
    font.setPointSizeF(kDefaultFontSize);
    return font;
}

// `item` picks one of six forms; any other value gives an empty string.
QString DateText(int item, const QDateTime& when, const QLocale& locale)
{
    const QDate d = when.date();
    // Day and month are padded to two digits and the year to four; e.g. day 5 gives "05".
    const QString dd = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString shortDate = dd + u'/' + mm + u'/' + yyyy;
    switch (item) {
    // The two-digit year is the last two characters of the padded year.
    case 1: return dd + u'/' + mm + u'/' + yyyy.right(2);
    case 2:
        return locale.dayName(d.dayOfWeek(), QLocale::ShortFormat) + u' ' + QString::number(d.day())
               + QStringLiteral(" of ") + locale.monthName(d.month(), QLocale::ShortFormat) + u' ' + yyyy;
    case 3:
        return locale.dayName(d.dayOfWeek(), QLocale::LongFormat) + u' ' + QString::number(d.day())
               + QStringLiteral(" of ") + locale.monthName(d.month(), QLocale::LongFormat) + u' ' + yyyy;
    case 4: return shortDate;
    case 5: return locale.toString(d, QLocale::LongFormat);
    // Anything but exact midnight appends the time as HH:mm:ss.
    case 6:
        // The time is left out at midnight exactly.
        if (when.time() == QTime(0, 0))
            return shortDate;
        return shortDate + u' ' + when.time().toString(QStringLiteral("HH:mm:ss"));
    default: return {};
    }
}

// ---- hyperlinks -------------------------------------------------------------

TLinkShown SplitTarget(const QString& target)
{
    if (target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return {LinkKind::Mail, target.mid(7)};
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return {LinkKind::Url, target.mid(7)};
    if (target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {LinkKind::Url, target};
    return {LinkKind::Files, target};
}

QString JoinTarget(LinkKind kind, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    switch (kind) {
    case LinkKind::Mail:
        return typed.contains(QLatin1String("mailto:"), Qt::CaseInsensitive) ? typed : QStringLiteral("mailto:") + typed;
    case LinkKind::Url:
        if (typed.contains(QLatin1String("http://"), Qt::CaseInsensitive)
            || typed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            return typed;
        return QStringLiteral("http://") + typed;
    case LinkKind::Files: break;
    }
    return typed;
}

// Only web and mail targets; file targets and any other scheme return false.
bool OpensWithoutAsking(const QString& target)
{
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// Grows the selection to whole links at both ends. e.g. a link on positions 4..9 and a caret at 6
// gives 4..10; a selection 2..7 becomes 2..10.
QTextCursor WidenToLinks(const QTextCursor& cursor)
{
    const QTextDocument* doc = cursor.document();
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    // A caret at a link's edge, with a different href or a paragraph break on one side, returns
    // the cursor unchanged.
    if (start == end) {
        // The caret inside a link stands for the whole link.
        const QString href = hrefAt(doc, start);
        if (href.isEmpty() || hrefAt(doc, start - 1) != href || !sameBlock(doc, start - 1, start))
            return cursor;
    }
    // A link cut by the start: from its first character.
    if (const QString href = hrefAt(doc, start); !href.isEmpty())
        while (start > 0 && hrefAt(doc, start - 1) == href && sameBlock(doc, start - 1, start))
            --start;
    // A link cut by the end: to its last character.
    const int lastChar = std::max(start, end - (cursor.hasSelection() ? 1 : 0));
    // `lastChar` is the last selected character, or the caret position when there is no selection.
    if (const QString href = hrefAt(doc, lastChar); !href.isEmpty()) {
        end = std::max(end, lastChar + 1);
        // Stops at the paragraph break, since sameBlock fails across it.
        while (hrefAt(doc, end) == href && sameBlock(doc, end - 1, end))
            ++end;
    }
    QTextCursor out(cursor);
    out.setPosition(start);
    out.setPosition(end, QTextCursor::KeepAnchor);
    return out;
}

// Scans the selection, or for a bare caret the one character after it, and returns the first href
// found.
QString TargetOf(const QTextCursor& range)
{
    const QTextDocument* doc = range.document();
    const int start = range.selectionStart();
    // At least one position is checked even for a bare caret.
    const int end = std::max(range.selectionEnd(), start + 1);
    for (int pos = start; pos < end; ++pos)
        if (const QString href = hrefAt(doc, pos); !href.isEmpty())
            return href;
    return {};
}

// Keeps every property of `base` and adds the link colour, underline, anchor flag and target.
QTextCharFormat LinkFormat(QTextCharFormat base, const QString& target)
{
    base.setForeground(kLinkColour);
    base.setFontUnderline(true);
    base.setAnchor(true);
    base.setAnchorHref(target);
    return base;
}

// Gives each link fragment the missing link colour and underline without recording an undo step;
// returns the number of ranges changed, 0 when none.
int ShowLinksAsLinks(QTextDocument* doc)
{
    // A long note holds thousands of link pieces in a handful of formats:
    // each format is judged once, neighbours of one format change as one
    // range, and the document settles once after all of them.
    struct Piece {
        // A half-open range [from, to) of characters.
        int from, to;
        int format;
    };
    std::vector<Piece> pieces;
    // The extra look for each format index, computed once whatever the number of fragments using
    // it.
    std::unordered_map<int, QTextCharFormat> looks;  // by format index; empty: stays as it is
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int index = fragment.charFormatIndex();
            // Looked up by index rather than by comparing formats, so each distinct format is
            // judged once.
            auto look = looks.find(index);
            if (look == looks.end()) {
                const QTextCharFormat f = fragment.charFormat();
                QTextCharFormat l;
                // Only link text with a target; pictures that are anchors keep their look.
                if (f.isAnchor() && !f.anchorHref().isEmpty() && !f.isImageFormat()) {
                    if (!f.hasProperty(QTextFormat::ForegroundBrush))
                        l.setForeground(kLinkColour);
                    if (!f.hasProperty(QTextFormat::TextUnderlineStyle) && !f.fontUnderline())
                        l.setFontUnderline(true);
                }
                look = looks.emplace(index, l).first;
            }
            // A link already coloured and underlined needs nothing.
            if (look->second.properties().isEmpty())
                continue;
            const int from = fragment.position();
            // Contiguous fragments with the same format index join into one range.
            if (!pieces.empty() && pieces.back().to == from && pieces.back().format == index)
                pieces.back().to = from + fragment.length();
            else
                pieces.push_back({from, from + fragment.length(), index});
        }
    if (pieces.empty())
        return 0;
    // The look comes with the document, not as a step the user could undo.
    const bool undo = doc->isUndoRedoEnabled();
    // The previous setting is restored right after the edits.
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Piece& p : pieces) {
        c.setPosition(p.from);
        c.setPosition(p.to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(looks[p.format]);
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    // The count of merged ranges, not of fragments.
    return int(pieces.size());
}

// The link of the character just before `pos`, empty at the start of a paragraph.
QString LinkBefore(const QTextDocument* doc, int pos)
{
    return pos > 0 && sameBlock(doc, pos - 1, pos) ? hrefAt(doc, pos - 1) : QString();
}

QString LinkAfter(const QTextDocument* doc, int pos)
{
    // Empty when `pos` is its block's separator, because pos + 1 then lies in the next block.
    return sameBlock(doc, pos, pos + 1) ? hrefAt(doc, pos) : QString();
}

// e.g. with a link on 4..9, pos 10 returns its target while pos 7 returns empty, since the link
// goes on.
QString LinkEndingAt(const QTextDocument* doc, int pos)
{
    const QString before = LinkBefore(doc, pos);
    return before.isEmpty() || LinkAfter(doc, pos) == before ? QString() : before;
}

// The format for text typed right after a link: from the character before the link, else the one
// after it, else the link's own last character with colour and underline removed.
QTextCharFormat SurroundingFormat(const QTextDocument* doc, int linkEnd)
{
    const QString href = LinkBefore(doc, linkEnd);
    int start = linkEnd;
    // Walks back to the link's first character; LinkBefore is empty across a paragraph start, so
    // the walk stays in the block.
    while (start > 0 && LinkBefore(doc, start) == href && !href.isEmpty())
        --start;
    const auto charAt = [doc](int pos) {
        QTextCursor c(const_cast<QTextDocument*>(doc));
        c.setPosition(pos + 1);
        return c.charFormat();
    };
    QTextCharFormat f;
    // The neighbour before the link is preferred.
    if (start > 0 && sameBlock(doc, start - 1, start)) {
        f = charAt(start - 1);
    } else if (linkEnd < doc->characterCount() - 1 && sameBlock(doc, linkEnd, linkEnd + 1)
               && doc->characterAt(linkEnd) != QChar::ParagraphSeparator) {
        f = charAt(linkEnd);
    } else {
        // The link fills its paragraph, so its own format is used with the link look taken off.
        f = charAt(linkEnd - 1);
        f.clearForeground();
        f.clearProperty(QTextFormat::TextUnderlineStyle);
        f.clearProperty(QTextFormat::FontUnderline);
    }
    // A neighbour that is a link of its own lends its look, not its target.
    f.clearProperty(QTextFormat::AnchorHref);
    f.clearProperty(QTextFormat::IsAnchor);
    f.clearProperty(QTextFormat::AnchorName);
    // An object type taken from a picture neighbour would make typed text an object, so it is
    // cleared too.
    f.clearProperty(QTextFormat::ObjectType);
    return f;
}

// An empty target removes links from the selection; otherwise the selection or caret is replaced
// by link text, all in one undo step.
bool ApplyLink(QTextCursor& range, const QString& shown, const QString& target)
{
    // Removing a link from a bare caret does nothing and returns false.
    if (target.isEmpty()) {
        if (!range.hasSelection())
            return false;
        // Text taken out of a link loses what made it one.
        QTextCharFormat plain;
        // Merged over the whole range first, then the anchor and colour properties are cleared
        // character by character, so the text ends with no set colour.
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        plain.setFontUnderline(false);
        plain.setForeground(QColor(Qt::black));
        range.beginEditBlock();
        range.mergeCharFormat(plain);
        // Each character is cleared on its own, so its other properties stay as they were.
        for (int pos = range.selectionStart(); pos < range.selectionEnd(); ++pos) {
            QTextCursor c(range.document());
            c.setPosition(pos);
            c.setPosition(pos + 1, QTextCursor::KeepAnchor);
            QTextCharFormat f = c.charFormat();
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(QTextFormat::IsAnchor);
            f.clearForeground();
            c.setCharFormat(f);
        }
        range.endEditBlock();
        return true;
    }
    // An empty `shown` inserts the target itself as the text.
    const QString text = shown.isEmpty() ? target : shown;
    QTextCharFormat base;
    if (range.hasSelection()) {
        QTextCursor first(range.document());
        // The cursor at start + 1 reports the first selected character's format.
        first.setPosition(range.selectionStart() + 1);
        base = first.charFormat();
    } else {
        base = range.charFormat();
    }
    const QTextCharFormat caretFormat = range.charFormat();
    // A picture's object type would make the inserted text an object.
    base.clearProperty(QTextFormat::ObjectType);
    const bool hadSelection = range.hasSelection();
    range.beginEditBlock();
    // The selection is removed before insertion, so the link takes its place.
    if (hadSelection)
        range.removeSelectedText();
    // The start of the inserted text, used to reselect it.
    const int at = range.position();
    range.insertText(text, LinkFormat(base, target));
    range.endEditBlock();
    // A replaced selection stays selected over the new link text.
    if (hadSelection) {
        range.setPosition(at);
        range.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
    } else {
        // What is typed next is plain text again.
        QTextCharFormat next = caretFormat;
        next.clearProperty(QTextFormat::AnchorHref);
        next.clearProperty(QTextFormat::IsAnchor);
        range.setCharFormat(next);
    }
    return true;
}

// ---- break line -------------------------------------------------------------

void InsertBreakLine(QTextCursor& cursor)
{
    // Removal and both new blocks form one undo step.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // Read before insertion, so both new blocks copy the paragraph the caret was in.
    const QTextBlockFormat paragraph = cursor.blockFormat();
    const QTextCharFormat chars = cursor.charFormat();
    // The line is a paragraph of its own between the text before the caret
    // and the text after it.
    if (cursor.position() > cursor.block().position())
        cursor.insertBlock(paragraph, chars);
    // e.g. "abcdef" with the caret after "abc" becomes "abc", an empty block, "def"; at a
    // paragraph start only the empty block is added before the text.
    cursor.insertBlock(paragraph, chars);
    QTextBlockFormat line;
    line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    // setBlockFormat replaces the whole format, so the line keeps only its ruler property and
    // drops the copied alignment and margins.
    QTextCursor(cursor.block().previous()).setBlockFormat(line);
    cursor.endEditBlock();
}

// Any block with the ruler property counts, whether or not it holds text.
bool IsBreakLine(const QTextBlock& block)
{
    return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

}  // namespace qvricheditor
