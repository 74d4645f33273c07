// QTextDocument to RTF. Every run is written as a group of its own with all
// its properties, so that what a run says never depends on the run before.

#include "platform/richtext/codepages.h"
#include "platform/richtext/docwalk.h"
#include "platform/richtext/lists.h"
#include "platform/richtext/pictures.h"
#include "platform/richtext/richtext.h"

#include <QFont>
#include <QHash>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace richtext {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr int kDefaultTableTwips = 9638;  // the text width of an A4 page with 2 cm margins

// A pixel counts as 15 twips, rounded to the nearest whole twip with halves away from zero: 2.5 px
// gives 37.5 and then 38, and -1 px gives -15.
int twips(double px) { return int(std::lround(px * kTwipsPerPixel)); }

void appendInt(QByteArray& out, long long v) { out.append(QByteArray::number(v)); }

// Writes the low eight bits of b as two lowercase hex digits, so 10 gives "0a" and 255 gives "ff".
// It is used after \' escapes and for the length and position bytes of list level texts.
void appendHexByte(QByteArray& out, int b)
{
    static const char digits[] = "0123456789abcdef";
    out.append(digits[(b >> 4) & 15]);
    out.append(digits[b & 15]);
}

// Text as RTF: ASCII as it is, everything else as \uN with a Windows-1252
// fallback for readers that know no Unicode.
void appendText(QByteArray& out, QStringView s)
{
    // Each pass copies in one go the longest run of printable ASCII that holds no backslash or
    // brace. It then escapes the single character that stopped the run.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n) {
            const char16_t c = s[j].unicode();
            if (c < 0x20 || c >= 0x7F || c == u'\\' || c == u'{' || c == u'}')
                break;
            ++j;
        }
        if (j > i) {
            for (qsizetype k = i; k < j; ++k)
                out.append(char(s[k].unicode()));
            i = j;
            // The run reached the end of the string, so no stopping character is left to escape.
            if (i >= n)
                break;
        }
        const char16_t c = s[i++].unicode();
        // Backslash and braces are escaped. Tab, line separator, no-break space, soft hyphen and
        // non-breaking hyphen become their RTF control words, with a trailing space where the word
        // needs a delimiter.
        switch (c) {
        case u'\\': out.append("\\\\"); continue;
        case u'{': out.append("\\{"); continue;
        case u'}': out.append("\\}"); continue;
        case u'\t': out.append("\\tab "); continue;
        case 0x2028: out.append("\\line "); continue;
        case 0x00A0: out.append("\\~"); continue;
        case 0x00AD: out.append("\\-"); continue;
        case 0x2011: out.append("\\_"); continue;
        default: break;
        }
        // The remaining control characters are written as a raw byte escape, so a newline becomes
        // \'0a.
        if (c < 0x20 || c == 0x7F) {
            out.append("\\'");
            appendHexByte(out, c);
            continue;
        }
        out.append("\\u");
        appendInt(out, c > 0x7FFF ? int(c) - 0x10000 : int(c));
        const int b = windows1252Byte(c);
        if (b >= 0x80) {
            out.append("\\'");
            appendHexByte(out, b);
        } else {
            out.append('?');
        }
    }
}

// Maps a Qt border style to its RTF border word. Solid and every style not listed fall back to a
// single line, \brdrs.
const char* borderStyleWord(QTextFrameFormat::BorderStyle s)
{
    switch (s) {
    case QTextFrameFormat::BorderStyle_Double: return "\\brdrdb";
    case QTextFrameFormat::BorderStyle_Dotted: return "\\brdrdot";
    case QTextFrameFormat::BorderStyle_Dashed: return "\\brdrdash";
    case QTextFrameFormat::BorderStyle_DotDash: return "\\brdrdashd";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "\\brdrdashdd";
    case QTextFrameFormat::BorderStyle_Inset: return "\\brdrinset";
    case QTextFrameFormat::BorderStyle_Outset: return "\\brdroutset";
    case QTextFrameFormat::BorderStyle_Groove: return "\\brdrengrave";
    case QTextFrameFormat::BorderStyle_Ridge: return "\\brdremboss";
    default: return "\\brdrs";
    }
}

// Returns the RTF level number format. Every style without a numbering scheme maps to 23, which
// writeListTables treats as a bullet list.
int listNfc(QTextListFormat::Style s)
{
    switch (s) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

// Gives the marker character for bullet lists: one for circles, one for squares, and a default
// bullet for every other style.
char16_t bulletOf(QTextListFormat::Style s)
{
    switch (s) {
    case QTextListFormat::ListCircle: return 0x25E6;
    case QTextListFormat::ListSquare: return 0x25AA;
    default: return 0x2022;
    }
}

struct CellBorder {
    double width = 0;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    QBrush brush;
    bool explicitNone = false;
};

// Walks the document once into body_ while collecting fonts, colours, lists and heading levels in
// side tables. run() then writes the header tables from those and appends the body. run() should
// be called once per Writer, because body_ and the tables are filled by it and never cleared.
class Writer {
public:
    // Registering the default font first gives it index 0, which the header's \deff0 names as the
    // document default. The families list is preferred, with family() used when that list is
    // empty.
    Writer(const QTextDocument* doc, QList<NamedStyle> sheet) : doc_(doc), sheet_(std::move(sheet))
    {
        const QFont font = doc->defaultFont();
        fontIndex(font.families().isEmpty() ? font.family() : font.families().first());
    }

    QByteArray run()
    {
        // The body must be written first, because writing it is what fills fonts_, colours_,
        // lists_ and headings_, from which the header tables below are built.
        writeItems(walk::items(doc_->rootFrame()->begin()), 0, false);
        // Before the tables: the named styles add their fonts and colours.
        const QByteArray named = namedStyles();
        QByteArray out;
        out.reserve(body_.size() + 4096);
        out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        // Font numbers are positions in fonts_, the same numbers fontIndex handed out for \f in
        // the body and in the named styles.
        for (qsizetype i = 0; i < fonts_.size(); ++i) {
            out.append("{\\f");
            appendInt(out, i);
            out.append("\\fnil\\fcharset0 ");
            appendText(out, fonts_[i]);
            out.append(";}");
        }
        // The lone semicolon is entry 0, the reader's automatic colour. colourIndex numbers real
        // colours from 1, so each one lines up with its position here.
        out.append("}\n{\\colortbl;");
        for (QRgb rgb : colours_) {
            out.append("\\red");
            appendInt(out, qRed(rgb));
            out.append("\\green");
            appendInt(out, qGreen(rgb));
            out.append("\\blue");
            appendInt(out, qBlue(rgb));
            out.append(';');
        }
        out.append("}\n");
        // The stylesheet is written only when a heading was seen or named styles exist. Heading
        // level N becomes style N with outline level N-1, the same pair writeParagraph puts on the
        // paragraph.
        if (!headings_.empty() || !named.isEmpty()) {
            out.append("{\\stylesheet{\\s0 Normal;}");
            for (int level : headings_) {
                out.append("{\\s");
                appendInt(out, level);
                out.append("\\outlinelevel");
                appendInt(out, level - 1);
                out.append(" heading ");
                appendInt(out, level);
                out.append(";}");
            }
            out.append(named);
            out.append("}\n");
        }
        writeListTables(out);
        // \defchp\fs is in half-points, so a 10.5 pt default font gives 21. A font sized in pixels
        // reports no positive point size and is skipped.
        const double size = doc_->defaultFont().pointSizeF();
        if (size > 0) {
            out.append("{\\*\\defchp\\fs");
            appendInt(out, std::lround(size * 2));
            out.append("}\n");
        }
        out.append(body_);
        out.append("\n}\n");
        return out;
    }

private:
    // The named styles' entries, numbered past the headings' (1 to 9); the
    // text never refers to them.
    QByteArray namedStyles()
    {
        QByteArray out;
        int id = 10;
        for (const NamedStyle& s : sheet_) {
            // Character styles are written as \*\cs with \additive and no alignment. Paragraph
            // styles are written as \s with at most one alignment word, and centre takes
            // precedence over right and justify.
            out.append(s.character ? "{\\*\\cs" : "{\\s");
            appendInt(out, id++);
            if (s.character)
                out.append("\\additive");
            else if (s.alignment & Qt::AlignHCenter)
                out.append("\\qc");
            else if (s.alignment & Qt::AlignRight)
                out.append("\\qr");
            else if (s.alignment & Qt::AlignJustify)
                out.append("\\qj");
            // Registering the family and colour here adds them to the font and colour tables,
            // which is why run() calls this before writing those tables.
            if (!s.family.isEmpty()) {
                out.append("\\f");
                appendInt(out, fontIndex(s.family));
            }
            if (s.bold)
                out.append("\\b");
            if (s.italic)
                out.append("\\i");
            if (s.underline)
                out.append("\\ul");
            if (s.colour.isValid()) {
                out.append("\\cf");
                appendInt(out, colourIndex(s.colour));
            }
            out.append(' ');
            // Semicolons are removed from the name because a semicolon ends the stylesheet entry.
            QString name = s.name;
            name.remove(u';');
            appendText(out, name);
            out.append(";}");
        }
        return out;
    }

    // Returns the index already given to a family, or appends the family. Indexes start at 0, and
    // an equal family name always gets the same index, so \f numbers in the body match the font
    // table.
    int fontIndex(const QString& family)
    {
        const auto it = fontIdx_.constFind(family);
        if (it != fontIdx_.constEnd())
            return *it;
        fonts_.append(family);
        fontIdx_.insert(family, int(fonts_.size()) - 1);
        return int(fonts_.size()) - 1;
    }

    int colourIndex(const QColor& c)
    {
        // Alpha is forced to opaque, so colours that differ only in transparency share one entry.
        // Numbering starts at 1 because entry 0 of the colour table is the automatic colour: the
        // first distinct colour gets 1, the next 2.
        const QRgb rgb = c.rgb() | 0xFF000000u;
        const auto it = colourIdx_.constFind(rgb);
        if (it != colourIdx_.constEnd())
            return *it;
        colours_.append(rgb);
        colourIdx_.insert(rgb, int(colours_.size()));
        return int(colours_.size());
    }

    // Lists are keyed by their QTextList pointer and numbered from 1 in order of first use. The
    // format is copied when the list is first seen. The number serves as \ls in paragraphs and as
    // the list id and override number in the tables.
    int listNumber(QTextList* list)
    {
        const auto it = listIdx_.constFind(list);
        if (it != listIdx_.constEnd())
            return *it;
        lists_.push_back(list->format());
        listIdx_.insert(list, int(lists_.size()));
        return int(lists_.size());
    }

    void writeListTables(QByteArray& out)
    {
        // A document without lists writes neither list table.
        if (lists_.empty())
            return;
        out.append("{\\*\\listtable");
        // Each list gets one \list entry with nine levels that differ only in the number
        // placeholder and the indent. Paragraphs pick a level through \ilvl, which writeParagraph
        // caps at 8.
        for (size_t k = 0; k < lists_.size(); ++k) {
            const QTextListFormat& lf = lists_[k];
            const int nfc = listNfc(lf.style());
            const QString prefix = lf.numberPrefix();
            // A list with no suffix set gets ".", so a plain decimal list reads "1.", "2.".
            const QString suffix = lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QStringLiteral(".");
            out.append("\n{\\list\\listtemplateid");
            appendInt(out, qlonglong(k) + 1);
            for (int level = 0; level < 9; ++level) {
                out.append("{\\listlevel\\levelnfc");
                appendInt(out, nfc);
                out.append("\\levelnfcn");
                appendInt(out, nfc);
                out.append("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat");
                // Bullet lists always start at 1, and other lists take lists::start of their
                // format.
                appendInt(out, nfc == 23 ? 1 : lists::start(lf));
                out.append("{\\leveltext\\'");
                // \leveltext begins with a length byte. For bullets the length is 1, the bullet
                // itself.
                if (nfc == 23) {
                    out.append("01");
                    const char16_t bullet = bulletOf(lf.style());
                    appendText(out, QStringView(&bullet, 1));
                    out.append(";}{\\levelnumbers;}");
                } else {
                    // For numbered levels the text is prefix, the level placeholder \'0N, then
                    // suffix, and the length byte counts the placeholder as one character.
                    // \levelnumbers gives the placeholder's 1-based position, prefix length plus
                    // one. With an empty prefix and suffix "." at level 0, this gives length 02,
                    // text \'00. and levelnumbers \'01. Both bytes are capped at 255.
                    appendHexByte(out, int(std::min<qsizetype>(prefix.size() + 1 + suffix.size(), 255)));
                    appendText(out, prefix);
                    out.append("\\'0");
                    appendInt(out, level);
                    appendText(out, suffix);
                    out.append(";}{\\levelnumbers\\'");
                    appendHexByte(out, int(std::min<qsizetype>(prefix.size() + 1, 255)));
                    out.append(";}");
                }
                // Each level has a hanging indent of 360 twips, and its left indent grows by 720
                // twips per level: level 0 sits at 720, level 2 at 2160.
                out.append("\\fi-360\\li");
                appendInt(out, 720 * (level + 1));
                out.append('}');
            }
            out.append("\\listid");
            appendInt(out, qlonglong(k) + 1);
            out.append('}');
        }
        // Each list gets an override with the same number and no overridden levels. The \ls number
        // a paragraph uses refers to that override.
        out.append("}\n{\\*\\listoverridetable");
        for (size_t k = 0; k < lists_.size(); ++k) {
            out.append("{\\listoverride\\listid");
            appendInt(out, qlonglong(k) + 1);
            out.append("\\listoverridecount0\\ls");
            appendInt(out, qlonglong(k) + 1);
            out.append('}');
        }
        out.append("}\n");
    }

    // The properties of a run; empty for a plain one.
    QByteArray charProps(const QTextCharFormat& f)
    {
        // Callers rely on an empty result: openGroup then adds no space, and an empty paragraph's
        // mark stays unwrapped.
        QByteArray p;
        const QStringList families = f.fontFamilies().toStringList();
        // An empty first family is ignored rather than added to the font table.
        if (!families.isEmpty() && !families.first().isEmpty()) {
            p.append("\\f");
            appendInt(p, fontIndex(families.first()));
        }
        // The size is in half-points, clamped to the range 2 to 3276. 12 pt gives \fs24, and 0.4
        // pt rounds to 1 and is raised to \fs2.
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0) {
            p.append("\\fs");
            appendInt(p, std::clamp<long>(std::lround(f.fontPointSize() * 2), 2, 3276));
        }
        // Bold is written only when a weight is set and is at least DemiBold, so a set Normal
        // weight writes nothing.
        if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
            p.append("\\b");
        if (f.fontItalic())
            p.append("\\i");
        if (f.fontStrikeOut())
            p.append("\\strike");
        // A format with the underline flag but no underline style still gets a single underline.
        // The default case covers single underlines and every style not listed.
        QTextCharFormat::UnderlineStyle ul = f.underlineStyle();
        if (ul == QTextCharFormat::NoUnderline && f.fontUnderline())
            ul = QTextCharFormat::SingleUnderline;
        switch (ul) {
        case QTextCharFormat::NoUnderline: break;
        case QTextCharFormat::DashUnderline: p.append("\\uldash"); break;
        case QTextCharFormat::DotLine: p.append("\\uld"); break;
        case QTextCharFormat::DashDotLine: p.append("\\uldashd"); break;
        case QTextCharFormat::DashDotDotLine: p.append("\\uldashdd"); break;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline: p.append("\\ulwave"); break;
        default: p.append("\\ul"); break;
        }
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            p.append("\\super");
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            p.append("\\sub");
        // Text and highlight colours are written only when the format sets a brush with a style.
        // Each goes through the colour table.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
            p.append("\\cf");
            appendInt(p, colourIndex(f.foreground().color()));
        }
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
            p.append("\\chcbpat");
            appendInt(p, colourIndex(f.background().color()));
        }
        return p;
    }

    // Opens a group with the given control words. The separating space is needed only when words
    // were written, so that the text that follows is not read as part of the last word.
    void openGroup(const QByteArray& props)
    {
        body_.append('{');
        body_.append(props);
        if (!props.isEmpty())
            body_.append(' ');
    }

    // When pictureData yields nothing, nothing is written, and the caller's group stays empty.
    void writePicture(const QTextImageFormat& image)
    {
        const std::optional<PictureData> d = pictureData(doc_, image);
        if (!d)
            return;
        body_.append("{\\pict");
        switch (d->kind) {
        case PictureKind::Png: body_.append("\\pngblip"); break;
        case PictureKind::Jpeg: body_.append("\\jpegblip"); break;
        case PictureKind::Emf: body_.append("\\emfblip"); break;
        case PictureKind::Wmf:
            body_.append("\\wmetafile");
            appendInt(body_, d->mapMode);
            break;
        }
        body_.append("\\picw");
        appendInt(body_, d->picw);
        body_.append("\\pich");
        appendInt(body_, d->pich);
        // Metafile sizes are taken as hundredths of a millimetre and turned into 96-dpi pixels, so
        // 2540 becomes 96. For other pictures, picw and pich are used as pixels.
        const bool metafile = d->kind == PictureKind::Emf || d->kind == PictureKind::Wmf;
        const double naturalW = metafile ? d->picw * 96.0 / 2540.0 : d->picw;
        const double naturalH = metafile ? d->pich * 96.0 / 2540.0 : d->pich;
        double w = image.width() > 0 ? image.width() : naturalW;
        double h = image.height() > 0 ? image.height() : naturalH;
        // One side given: Qt keeps the picture's proportions, and so do we.
        if (image.width() > 0 && image.height() <= 0 && naturalW > 0)
            h = w * naturalH / naturalW;
        else if (image.height() > 0 && image.width() <= 0 && naturalH > 0)
            w = h * naturalW / naturalH;
        // Goal sizes are written in twips, and only when positive. A width of 200 on a 400×300
        // picture gives a height of 150, so the output is \picwgoal3000\pichgoal2250.
        if (w > 0) {
            body_.append("\\picwgoal");
            appendInt(body_, twips(w));
        }
        if (h > 0) {
            body_.append("\\pichgoal");
            appendInt(body_, twips(h));
        }
        const QByteArray& bytes = d->bytes;
        // Hex digits are written into body_ in place. The buffer grows by two characters per byte,
        // plus one newline per started 64-byte line and one spare, and is then cut back to what
        // was written. 100 bytes reserve 200 + 2 + 1 = 203 characters and use 202.
        const qsizetype at = body_.size();
        const qsizetype lines = (bytes.size() + 63) / 64;
        body_.resize(at + bytes.size() * 2 + lines + 1);
        char* out = body_.data() + at;
        static const char digits[] = "0123456789abcdef";
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // A newline starts every 64 bytes, so each line holds 128 hex digits.
            if (i % 64 == 0)
                *out++ = '\n';
            const auto b = static_cast<unsigned char>(bytes[i]);
            *out++ = digits[b >> 4];
            *out++ = digits[b & 15];
        }
        body_.resize(out - body_.data());
        body_.append("}");
    }

    // Writes each fragment as a group of its own. Consecutive fragments with the same link target
    // share one field, which opens when the target changes and closes when the target changes
    // again or the block ends.
    void writeRuns(const QTextBlock& block)
    {
        QString href;
        // Closes the three groups a field leaves open: the inner text group, \fldrslt and \field.
        auto closeLink = [&] {
            if (!href.isEmpty())
                body_.append("}}}");
            href.clear();
        };
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            const QString target = f.isAnchor() ? f.anchorHref() : QString();
            // A fragment that is not an anchor has an empty target, so going from a link to plain
            // text closes the field.
            if (target != href) {
                closeLink();
                if (!target.isEmpty()) {
                    // Backslashes and quotes in the target are escaped so the quoted argument ends
                    // at its closing quote, and appendText then escapes the backslashes again for
                    // RTF. For example, a"b becomes HYPERLINK "a\"b", written as a\\"b.
                    QString field = QStringLiteral("HYPERLINK \"");
                    for (QChar c : target) {
                        if (c == u'\\' || c == u'"')
                            field.append(u'\\');
                        field.append(c);
                    }
                    field.append(u'"');
                    body_.append("{\\field{\\*\\fldinst{");
                    appendText(body_, field);
                    body_.append("}}{\\fldrslt{");
                    href = target;
                }
            }
            const QString text = frag.text();
            const QByteArray props = charProps(f);
            // An image fragment writes one picture per object replacement character, each in a
            // group with the run's properties. Any other text in that fragment is dropped.
            if (f.isImageFormat()) {
                const QTextImageFormat image = f.toImageFormat();
                for (QChar c : text)
                    if (c == QChar::ObjectReplacementCharacter) {
                        openGroup(props);
                        writePicture(image);
                        body_.append('}');
                    }
                continue;
            }
            // Object replacement characters in text fragments are removed, and a fragment left
            // empty writes no group.
            QString clean;
            clean.reserve(text.size());
            for (QChar c : text)
                if (c != QChar::ObjectReplacementCharacter)
                    clean.append(c);
            if (clean.isEmpty())
                continue;
            openGroup(props);
            appendText(body_, clean);
            body_.append('}');
        }
        closeLink();
    }

    // \pard\plain resets paragraph and character properties, so every paragraph states all of its
    // own. level is the table nesting depth, 0 outside tables. terminator is \par or the cell end
    // that writeItems chose.
    void writeParagraph(const QTextBlock& block, int level, const char* terminator, bool firstInCell)
    {
        const QTextBlockFormat bf = block.blockFormat();
        body_.append("\n\\pard\\plain");
        // Page breaks before a paragraph are written only outside tables.
        if (level == 0 && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            body_.append("\\pagebb");
        if (level > 0) {
            body_.append("\\intbl\\itap");
            appendInt(body_, level);
        }
        // Only heading levels 1 to 6 are written and recorded. headings_ later yields one
        // stylesheet entry per level used.
        const int heading = bf.headingLevel();
        if (heading >= 1 && heading <= 6) {
            headings_.insert(heading);
            body_.append("\\s");
            appendInt(body_, heading);
            body_.append("\\outlinelevel");
            appendInt(body_, heading - 1);
        }
        // Justify is tested first, then centre, then right or trailing. Left and unset alignment
        // write nothing.
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify)
            body_.append("\\qj");
        else if (align & Qt::AlignHCenter)
            body_.append("\\qc");
        else if (align & (Qt::AlignRight | Qt::AlignTrailing))
            body_.append("\\qr");
        double left = bf.leftMargin();
        long fi = twips(bf.textIndent());
        // A list paragraph adds the list's indent times the document's indentWidth to its left
        // margin, and uses indent-1, from 0 to 8, as its level. Indent 2 with an indentWidth of 40
        // px and no margin gives \ilvl1 and \li1200. A positive text indent is kept as it is.
        if (QTextList* list = block.textList()) {
            const int indent = std::max(1, list->format().indent());
            body_.append("\\ls");
            appendInt(body_, listNumber(list));
            body_.append("\\ilvl");
            appendInt(body_, std::min(indent - 1, 8));
            left += indent * doc_->indentWidth();
            // Other readers draw the marker in a hanging indent.
            if (fi <= 0)
                fi = -360;
        }
        // Left, first-line and right indents are written whenever nonzero, negatives included.
        // Space before and after is written only when positive.
        if (const long li = twips(left); li != 0) {
            body_.append("\\li");
            appendInt(body_, li);
        }
        if (fi != 0) {
            body_.append("\\fi");
            appendInt(body_, fi);
        }
        if (const long ri = twips(bf.rightMargin()); ri != 0) {
            body_.append("\\ri");
            appendInt(body_, ri);
        }
        if (const long sb = twips(bf.topMargin()); sb > 0) {
            body_.append("\\sb");
            appendInt(body_, sb);
        }
        if (const long sa = twips(bf.bottomMargin()); sa > 0) {
            body_.append("\\sa");
            appendInt(body_, sa);
        }
        // A horizontal line: the paragraph's bottom border, 1 pixel wide.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            body_.append("\\brdrb\\brdrs\\brdrw15");
        // Left tabs carry no type word, and negative positions are written as 0.
        for (const QTextOption::Tab& tab : bf.tabPositions()) {
            switch (tab.type) {
            case QTextOption::RightTab: body_.append("\\tqr"); break;
            case QTextOption::CenterTab: body_.append("\\tqc"); break;
            case QTextOption::DelimiterTab: body_.append("\\tqdec"); break;
            default: break;
            }
            body_.append("\\tx");
            appendInt(body_, std::max(0, twips(tab.position)));
        }
        body_.append(' ');
        writeRuns(block);
        // An empty paragraph keeps the look of its mark, which sets its height.
        const QByteArray mark = block.length() <= 1 && !firstInCell ? charProps(block.charFormat()) : QByteArray();
        if (mark.isEmpty()) {
            body_.append(terminator);
        } else {
            openGroup(mark);
            body_.append(terminator);
            body_.append('}');
        }
    }

    // Ends a cell with an empty paragraph. This is used for positions covered by a span, for cells
    // with no items, and after a table that is a cell's last item.
    void writeEmptyCellEnd(int level)
    {
        body_.append("\n\\pard\\plain\\intbl\\itap");
        appendInt(body_, level);
        body_.append(level > 1 ? "\\nestcell" : "\\cell");
    }

    // Every item ends with \par except a cell's last paragraph, which ends with \cell, or with
    // \nestcell below the top table. level counts nesting: the cells of a top-level table are
    // level 1, and those of a table inside them level 2.
    void writeItems(const std::vector<walk::Item>& items, int level, bool inCell)
    {
        const char* cellEnd = level > 1 ? "\\nestcell" : "\\cell";
        for (size_t i = 0; i < items.size(); ++i) {
            const bool last = i + 1 == items.size();
            // A table inside a cell is written one level deeper. When it is the cell's last item,
            // an empty paragraph after it closes the cell.
            if (items[i].table) {
                writeTable(items[i].table, level + 1);
                if (inCell && last)
                    writeEmptyCellEnd(level);
            } else {
                writeParagraph(items[i].block, level, inCell && last ? cellEnd : "\\par", inCell && i == 0);
            }
        }
        // A cell with no items still needs its cell end so that the cell count matches the row
        // definition.
        if (inCell && items.empty())
            writeEmptyCellEnd(level);
    }

    // Returns cols+1 edges in twips. The first edge is the table's left margin, and each next one
    // adds a column's width. Fixed widths are converted from pixels, percentages take a share of
    // the default width, and other columns get an even share. Every width is at least 1, so the
    // edges strictly increase. Three unconstrained columns with no margin give 0, 3212, 6424 and
    // 9636.
    std::vector<int> columnBounds(const QTextTable* table) const
    {
        const QTextTableFormat tf = table->format();
        const int cols = table->columns();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        std::vector<int> bounds{twips(tf.leftMargin())};
        for (int c = 0; c < cols; ++c) {
            int w = kDefaultTableTwips / std::max(1, cols);
            if (c < widths.size()) {
                const QTextLength& l = widths[c];
                if (l.type() == QTextLength::FixedLength && l.rawValue() > 0)
                    w = twips(l.rawValue());
                else if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
                    w = int(std::lround(kDefaultTableTwips * l.rawValue() / 100.0));
            }
            bounds.push_back(bounds.back() + std::max(1, w));
        }
        return bounds;
    }

    // Writes the style word, then the width clamped to 1 to 255 twips (1 px gives 15, 20 px gives
    // 255), then a colour only when the brush has a style.
    void appendBorder(QByteArray& out, double width, QTextFrameFormat::BorderStyle style, const QBrush& brush)
    {
        out.append(borderStyleWord(style));
        out.append("\\brdrw");
        appendInt(out, std::clamp(twips(width), 1, 255));
        if (brush.style() != Qt::NoBrush) {
            out.append("\\brdrcf");
            appendInt(out, colourIndex(brush.color()));
        }
    }

    // Builds the \trowd description of one grid row. It holds the row's padding, indent, alignment
    // and table borders, then for each grid column its merge flags, borders, shading, padding and
    // right edge taken from bounds.
    QByteArray rowDefinition(const QTextTable* table, int row, const std::vector<int>& bounds)
    {
        const QTextTableFormat tf = table->format();
        QByteArray d("\\trowd");
        // The table's cell padding is written both as \trgaph and as the row's default padding on
        // all four sides. Unit 3 marks these values as twips.
        const int pad = twips(tf.cellPadding());
        d.append("\\trgaph");
        appendInt(d, pad);
        d.append("\\trleft");
        appendInt(d, bounds.front());
        const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            d.append("\\trqc");
        else if (align & Qt::AlignRight)
            d.append("\\trqr");
        for (const char* side : {"l", "t", "r", "b"}) {
            d.append("\\trpadd");
            d.append(side);
            appendInt(d, pad);
        }
        d.append("\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3");
        // A table border that has a width and a style is drawn on the outer sides and on the inner
        // horizontal and vertical lines.
        const bool tableBorder = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
        if (tableBorder)
            for (const char* side : {"t", "l", "b", "r", "h", "v"}) {
                d.append("\\trbrdr");
                d.append(side);
                appendBorder(d, tf.border(), tf.borderStyle(), tf.borderBrush());
            }
        // Every grid position gets a cell of its own, merged ones flagged as
        // such, so that the grid stays as it is even where no cell edge
        // marks a column.
        const int cols = table->columns();
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(row, c);
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // A cell spanning rows is flagged as the first of the merge in its own row and as
            // merged in the rows below. Column spans work the same way, since cellAt returns the
            // spanning cell at every position it covers.
            if (cell.rowSpan() > 1)
                d.append(cell.row() == row ? "\\clvmgf" : "\\clvmrg");
            if (cell.columnSpan() > 1)
                d.append(cell.column() == c ? "\\clmgf" : "\\clmrg");
            if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
                d.append("\\clvertalc");
            else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
                d.append("\\clvertalb");
            struct SideProps {
                const char* word;
                int width, style, brush;
            };
            static const SideProps sides[] = {
                {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
                {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
                {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush},
                {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
            };
            // Each side takes the cell's own width, style and brush where set, and the table's
            // otherwise. A cell that sets a width but ends up with no drawable border writes
            // \brdrnone, so the table border is not drawn there.
            for (const SideProps& s : sides) {
                const bool own = cf.hasProperty(s.width);
                const double width = own ? cf.doubleProperty(s.width) : (tableBorder ? tf.border() : 0.0);
                const auto style = cf.hasProperty(s.style) ? QTextFrameFormat::BorderStyle(cf.intProperty(s.style))
                                                           : tf.borderStyle();
                const QBrush brush = cf.hasProperty(s.brush) ? cf.brushProperty(s.brush) : tf.borderBrush();
                if (width > 0 && style != QTextFrameFormat::BorderStyle_None) {
                    d.append(s.word);
                    appendBorder(d, width, style, brush);
                } else if (own) {
                    d.append(s.word);
                    d.append("\\brdrnone");
                }
            }
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush) {
                d.append("\\clcbpat");
                appendInt(d, colourIndex(cf.background().color()));
            }
            // Word's (and so everyone's) \clpadl is the top padding, \clpadt the left one.
            struct Padding {
                int property;
                const char* value;
                const char* unit;
            };
            static const Padding paddings[] = {
                {QTextFormat::TableCellTopPadding, "\\clpadl", "\\clpadfl3"},
                {QTextFormat::TableCellLeftPadding, "\\clpadt", "\\clpadft3"},
                {QTextFormat::TableCellBottomPadding, "\\clpadb", "\\clpadfb3"},
                {QTextFormat::TableCellRightPadding, "\\clpadr", "\\clpadfr3"},
            };
            // Only the paddings the cell sets are written, negative ones as 0, each with unit 3
            // for twips.
            for (const Padding& p : paddings)
                if (cf.hasProperty(p.property)) {
                    d.append(p.value);
                    appendInt(d, std::max(0, twips(cf.doubleProperty(p.property))));
                    d.append(p.unit);
                }
            // A cell's right edge is the bound after its column, so column 0 ends at bounds[1].
            d.append("\\cellx");
            appendInt(d, bounds[size_t(c) + 1]);
        }
        return d;
    }

    // A top-level row writes its definition before the cells and ends with \row. A nested row
    // writes the definition after the cells, inside \*\nesttableprops ending in \nestrow, and
    // follows it with a \nonesttables paragraph for readers without nested tables.
    void writeTable(QTextTable* table, int level)
    {
        const std::vector<int> bounds = columnBounds(table);
        const int rows = table->rows();
        const int cols = table->columns();
        for (int r = 0; r < rows; ++r) {
            const QByteArray def = rowDefinition(table, r, bounds);
            if (level == 1) {
                body_.append('\n');
                body_.append(def);
            }
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A position covered by another cell's span still gets an empty cell end. Each row
                // thus writes one cell per grid column, matching the one \cellx per column in its
                // definition.
                if (cell.row() != r || cell.column() != c)
                    writeEmptyCellEnd(level);
                else
                    writeItems(walk::items(cell.begin()), level, true);
            }
            if (level == 1) {
                body_.append("\\row");
            } else {
                body_.append("{\\*\\nesttableprops");
                body_.append(def);
                body_.append("\\nestrow}{\\nonesttables\\par}");
            }
        }
    }

    const QTextDocument* doc_;
    QByteArray body_;
    QStringList fonts_;
    QHash<QString, int> fontIdx_;
    QList<QRgb> colours_;
    QHash<QRgb, int> colourIdx_;
    std::vector<QTextListFormat> lists_;
    QHash<QTextList*, int> listIdx_;
    std::set<int> headings_;
    QList<NamedStyle> sheet_;
};

}  // namespace

// A null document gives an empty array; otherwise the document's own style sheet is written with
// it.
QByteArray writeRtf(const QTextDocument* doc)
{
    if (!doc)
        return {};
    return Writer(doc, styleSheet(doc)).run();
}

// Base styles come first and win on a name clash: a document style is added only when no base
// style has its name, so the ids from 10 follow base order. Duplicate names within the document's
// own sheet are not filtered.
QByteArray writeRtf(const QTextDocument* doc, const QList<NamedStyle>& baseSheet)
{
    if (!doc)
        return {};
    QList<NamedStyle> sheet = baseSheet;
    for (const NamedStyle& s : styleSheet(doc)) {
        const bool known = std::any_of(baseSheet.begin(), baseSheet.end(),
                                       [&s](const NamedStyle& b) { return b.name == s.name; });
        if (!known)
            sheet.append(s);
    }
    return Writer(doc, sheet).run();
}

}  // namespace richtext
