// Builds a QTextDocument from what the parser read.

#include "platform/richtext/lists.h"
#include "platform/richtext/pictures.h"
#include "platform/richtext/richtext.h"
#include "platform/richtext/rtfparser.h"
#include "platform/richtext/tablegrid.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace richtext {

namespace {

using namespace rtf;

// 1440 twips make an inch and the screen is taken at 96 pixels per inch, so 1440 / 96 gives 15
// twips per pixel.
constexpr double kTwipsPerPixel = 15.0;
// Grid cells of all tables of a document together; tables beyond keep their text only.
constexpr long long kMaxTableCells = 200000;

// 720 twips (half an inch) give 48 pixels; the result is fractional, so 100 twips give about 6.67.
double px(int twips) { return twips / kTwipsPerPixel; }

// Each model style maps to the Qt frame style of the same name; a value outside the enumeration
// falls back to a solid line.
QTextFrameFormat::BorderStyle qtBorderStyle(BorderStyle s)
{
    switch (s) {
    case BorderStyle::None: return QTextFrameFormat::BorderStyle_None;
    case BorderStyle::Solid: return QTextFrameFormat::BorderStyle_Solid;
    case BorderStyle::Double: return QTextFrameFormat::BorderStyle_Double;
    case BorderStyle::Dotted: return QTextFrameFormat::BorderStyle_Dotted;
    case BorderStyle::Dashed: return QTextFrameFormat::BorderStyle_Dashed;
    case BorderStyle::DotDash: return QTextFrameFormat::BorderStyle_DotDash;
    case BorderStyle::DotDotDash: return QTextFrameFormat::BorderStyle_DotDotDash;
    case BorderStyle::Inset: return QTextFrameFormat::BorderStyle_Inset;
    case BorderStyle::Outset: return QTextFrameFormat::BorderStyle_Outset;
    case BorderStyle::Groove: return QTextFrameFormat::BorderStyle_Groove;
    case BorderStyle::Ridge: return QTextFrameFormat::BorderStyle_Ridge;
    }
    return QTextFrameFormat::BorderStyle_Solid;
}

// Only these number formats have a Qt style of their own: 1 and 2 give upper and lower roman, 3
// and 4 upper and lower letters, and any other format number falls back to decimal.
QTextListFormat::Style listStyle(const ListInstance& l)
{
    switch (l.nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    // A bulleted level picks its Qt marker from the bullet character: a few characters give a
    // circle, a few give a square, and every other character gives a disc.
    case 23: {
        const char16_t c = l.bullet.unicode();
        if (c == u'o' || c == 0x25E6 || c == 0x25CB)
            return QTextListFormat::ListCircle;
        if (c == 0x25AA || c == 0x25A0 || c == 0xF0A7 || c == 0xA7)
            return QTextListFormat::ListSquare;
        return QTextListFormat::ListDisc;
    }
    default: return QTextListFormat::ListDecimal;
    }
}

// Asks the image reader only for the size the file's header states; bytes in a format the reader
// cannot identify give an invalid size, which callers test by its width and height not being
// positive.
QSize imageSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

// Turns the parsed model into blocks, tables, lists and images through one cursor; it caches a Qt
// character format per model format index, keeps one QTextList per list instance and draws table
// cells from one budget shared by all tables of the document.
class Builder {
public:
    // The caches are sized once here and never resized, so a model format or list index addresses
    // them directly and references into formats_ stay valid for the builder's life.
    Builder(const Document& m, QTextDocument* doc) : m_(m), doc_(doc)
    {
        formats_.resize(m.formats.size());
        built_.resize(m.formats.size(), false);
        lists_.resize(m.lists.size(), nullptr);
    }

    // A new cursor stands in the document's first, empty block, so the first paragraph reuses it
    // (fresh is true) instead of leaving an empty line at the top.
    void build()
    {
        QFont font = doc_->defaultFont();
        if (const auto it = m_.fonts.find(m_.defaultFont); it != m_.fonts.end() && !it->second.name.isEmpty())
            font.setFamilies({it->second.name});
        // The model keeps sizes in half-points, so 24 becomes a 12 point font.
        font.setPointSizeF(m_.defaultHalfPoints / 2.0);
        doc_->setDefaultFont(font);

        QTextCursor c(doc_);
        // The edit block makes the whole insertion one change for the document's layout and
        // signals.
        c.beginEditBlock();
        emitBlocks(c, m_.blocks, true);
        c.endEditBlock();
    }

private:
    // Index 0 and any index past the colour table give an invalid colour, which every caller
    // treats as no colour set.
    QColor colour(int index) const
    {
        if (index <= 0 || size_t(index) >= m_.colours.size())
            return {};
        return m_.colours[size_t(index)];
    }

    // Builds a format once on first use and then answers the cached copy; the index must be below
    // the model's format count, as it is not checked here.
    const QTextCharFormat& charFormat(uint32_t index)
    {
        if (built_[index])
            return formats_[index];
        const CharProps& c = m_.formats[index];
        QTextCharFormat f;
        // A negative font index, or one missing from the font table or without a name, leaves the
        // family to the document's default font.
        if (c.font >= 0)
            if (const auto it = m_.fonts.find(c.font); it != m_.fonts.end() && !it->second.name.isEmpty())
                f.setFontFamilies({it->second.name});
        // Half-points again: 21 becomes 10.5 points; zero or less keeps the inherited size.
        if (c.halfPoints > 0)
            f.setFontPointSize(c.halfPoints / 2.0);
        if (c.bold)
            f.setFontWeight(QFont::Bold);
        if (c.italic)
            f.setFontItalic(true);
        if (c.strike)
            f.setFontStrikeOut(true);
        switch (c.underline) {
        case Underline::None: break;
        case Underline::Single: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case Underline::Dashed: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        case Underline::DashDot: f.setUnderlineStyle(QTextCharFormat::DashDotLine); break;
        case Underline::DashDotDot: f.setUnderlineStyle(QTextCharFormat::DashDotDotLine); break;
        case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        }
        if (c.valign == VAlign::Super)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.valign == VAlign::Sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (const QColor fg = colour(c.fg); fg.isValid())
            f.setForeground(fg);
        if (const QColor bg = colour(c.bg); bg.isValid())
            f.setBackground(bg);
        // A link index outside the link table leaves the text as plain text rather than an anchor.
        if (c.href >= 0 && size_t(c.href) < m_.links.size()) {
            f.setAnchor(true);
            f.setAnchorHref(m_.links[size_t(c.href)]);
        }
        formats_[index] = f;
        built_[index] = true;
        return formats_[index];
    }

    QTextBlockFormat blockFormat(const Paragraph& p) const
    {
        const ParaProps& pp = p.props;
        QTextBlockFormat f;
        switch (pp.align) {
        case Align::Left: break;
        case Align::Center: f.setAlignment(Qt::AlignHCenter); break;
        case Align::Right: f.setAlignment(Qt::AlignRight); break;
        case Align::Justify: f.setAlignment(Qt::AlignJustify); break;
        }
        // Left indent and first-line indent; e.g. li 720 and fi -360 give 48 and -24 pixels.
        double left = px(pp.li);
        double indent = px(pp.fi);
        if (p.list >= 0) {
            // Qt indents list items by their level itself and draws the
            // marker left of the text, where RTF writers put a hanging indent.
            left -= (m_.lists[size_t(p.list)].level + 1) * doc_->indentWidth();
            // With an indent width of 40 pixels, a level-0 item at li 720 keeps 48 - 40 = 8 pixels
            // of margin, and the negative hanging indent of -24 is dropped to 0.
            indent = std::max(0.0, indent);
        }
        // A left margin at or below zero after the list subtraction is left unset rather than
        // pulling the text past the list's own indent.
        if (left > 0)
            f.setLeftMargin(left);
        if (indent != 0)
            f.setTextIndent(indent);
        if (pp.ri > 0)
            f.setRightMargin(px(pp.ri));
        if (pp.sb > 0)
            f.setTopMargin(px(pp.sb));
        if (pp.sa > 0)
            f.setBottomMargin(px(pp.sa));
        if (!pp.tabs.empty()) {
            QList<QTextOption::Tab> tabs;
            for (const TabStop& t : pp.tabs) {
                QTextOption::Tab tab;
                tab.position = px(t.pos);
                switch (t.kind) {
                case TabKind::Left: tab.type = QTextOption::LeftTab; break;
                case TabKind::Center: tab.type = QTextOption::CenterTab; break;
                case TabKind::Right: tab.type = QTextOption::RightTab; break;
                // A decimal tab aligns on a full stop, the nearest Qt has to a decimal point tab.
                case TabKind::Decimal:
                    tab.type = QTextOption::DelimiterTab;
                    tab.delimiter = u'.';
                    break;
                }
                tabs.append(tab);
            }
            f.setTabPositions(tabs);
        }
        // Outline levels 0 to 5 become Qt heading levels 1 to 6; other values leave the paragraph
        // as body text.
        if (pp.outline >= 0 && pp.outline <= 5)
            f.setHeadingLevel(pp.outline + 1);
        // An empty paragraph with a bottom border is how RTF draws a
        // horizontal line across the page.
        if (pp.bottomBorder
            && std::all_of(p.spans.begin(), p.spans.end(),
                           [](const Span& s) { return s.picture < 0 && s.text.isEmpty(); }))
            f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                          QTextLength(QTextLength::PercentageLength, 100));
        return f;
    }

    // Every picture gets a fresh resource name; metafiles are stored as a placeholder image plus
    // their raw bytes and extents under properties, while PNG, JPEG and bitmap data go in as the
    // image resource itself.
    QTextImageFormat imageFormat(const Picture& pic, const QTextCharFormat& base)
    {
        richtext::PictureKind kind = richtext::PictureKind::Png;
        switch (pic.kind) {
        case rtf::PictureKind::Png: case rtf::PictureKind::Bitmap: kind = richtext::PictureKind::Png; break;
        case rtf::PictureKind::Jpeg: kind = richtext::PictureKind::Jpeg; break;
        case rtf::PictureKind::Emf: kind = richtext::PictureKind::Emf; break;
        case rtf::PictureKind::Wmf: kind = richtext::PictureKind::Wmf; break;
        }
        const QUrl name = pictures::newName(kind);
        QTextImageFormat f;
        f.merge(base);
        f.setName(name.toString());
        double w = 0, h = 0;
        // The goal size in twips is scaled by a percentage: goalw 1440 at scalex 50 gives 96 * 0.5
        // = 48 pixels.
        if (pic.goalw > 0)
            w = px(pic.goalw) * pic.scalex / 100.0;
        if (pic.goalh > 0)
            h = px(pic.goalh) * pic.scaley / 100.0;
        if (kind == richtext::PictureKind::Emf || kind == richtext::PictureKind::Wmf) {
            // The extent of a metafile is in hundredths of a millimetre.
            if (w <= 0)
                w = pic.picw > 0 ? std::min(pic.picw * 96.0 / 2540.0, 2000.0) : 96.0;
            if (h <= 0)
                h = pic.pich > 0 ? std::min(pic.pich * 96.0 / 2540.0, 2000.0) : 96.0;
            doc_->addResource(QTextDocument::ImageResource, name, pictures::placeholder());
            doc_->addResource(QTextDocument::UserResource, pictures::bytesName(name), pic.data);
            f.setProperty(pictures::kKindProperty, int(kind));
            f.setProperty(pictures::kPicwProperty, pic.picw);
            f.setProperty(pictures::kPichProperty, pic.pich);
            f.setProperty(pictures::kMapModeProperty, pic.mapMode);
        } else {
            doc_->addResource(QTextDocument::ImageResource, name, pic.data);
        }
        // When neither goal size is known no size is set, and Qt sizes the picture from the image
        // itself.
        if (w > 0 || h > 0) {
            // Given one side, Qt works out the other from the decoded image, and
            // an image that does not decode then gives a size of no number that
            // its table layout never finishes with. Both sides are set here,
            // from the size the file's header states.
            const QSize natural = imageSize(pic.data);
            if (w <= 0)
                w = natural.height() > 0 ? h * natural.width() / natural.height() : h;
            if (h <= 0)
                h = natural.width() > 0 ? w * natural.height() / natural.width() : w;
            // Scaling may not make a picture larger than the widest page.
            const double largest = px(Limits::kMaxTwips);
            f.setWidth(std::clamp(w, 1.0, largest));
            f.setHeight(std::clamp(h, 1.0, largest));
        }
        return f;
    }

    // fresh means the cursor stands in an empty block the next paragraph should fill rather than
    // follow; the answer is that state after the last block.
    bool emitBlocks(QTextCursor& c, const std::vector<Block>& blocks, bool fresh)
    {
        for (const Block& b : blocks) {
            if (b.table) {
                cellStart_ = false;
                fresh = emitTable(c, *b.table, fresh);
            } else {
                emitParagraph(c, b.para, fresh);
                fresh = false;
            }
            // Only the first block placed into a table cell counts as its start, so the flag is
            // dropped once any block has been emitted.
            cellStart_ = false;
        }
        return fresh;
    }

    // A non-fresh paragraph inserts a new block with its format and mark format; a fresh one
    // restyles the block the cursor is already in.
    void emitParagraph(QTextCursor& c, const Paragraph& p, bool fresh)
    {
        const QTextBlockFormat bf = blockFormat(p);
        const QTextCharFormat& mark = charFormat(p.markFormat);
        if (fresh) {
            c.setBlockFormat(bf);
            // The first block of a table cell shares its mark with the cell's
            // own format, which must stay as the table made it.
            if (!cellStart_)
                c.setBlockCharFormat(mark);
        } else {
            c.insertBlock(bf, mark);
        }
        if (p.list >= 0) {
            const size_t li = size_t(p.list);
            // The first paragraph of a list instance creates the QTextList, and each later one
            // joins it, so items of one instance number on even with other paragraphs between
            // them.
            if (!lists_[li]) {
                const ListInstance& l = m_.lists[li];
                QTextListFormat lf;
                lf.setStyle(listStyle(l));
                lf.setIndent(l.level + 1);
                if (!l.prefix.isEmpty())
                    lf.setNumberPrefix(l.prefix);
                // A full stop is Qt's own default suffix, so only a different suffix is set.
                if (l.suffix != u".")
                    lf.setNumberSuffix(l.suffix);
                // Bullets have no number, so a start value only matters for numbered levels; it is
                // kept in a property from the lists header rather than Qt's own list format.
                if (l.start != 1 && l.nfc != 23)
                    lf.setProperty(lists::kStartProperty, l.start);
                lists_[li] = c.createList(lf);
            } else {
                lists_[li]->add(c.block());
            }
        }
        for (const Span& s : p.spans) {
            // A span with a picture index of zero or more is a picture and its text is not
            // written.
            if (s.picture >= 0)
                c.insertImage(imageFormat(m_.pictures[size_t(s.picture)], charFormat(s.format)));
            else
                c.insertText(s.text, charFormat(s.format));
        }
    }

    // Answers whether the cursor then stands in an empty block of its own.
    bool emitTable(QTextCursor& c, const Table& t, bool fresh)
    {
        // The layout is given what is left of the shared cell budget; a grid with no rows or no
        // columns inserts nothing and leaves fresh as it was.
        const TableGrid g = layoutTable(t, cellBudget_);
        if (g.rows == 0 || g.cols == 0)
            return fresh;
        if (g.tooLarge) {
            // Too large for a table the layout can cope with: its text stays.
            for (const GridCell& cell : g.cells)
                for (const Cell* content : cell.contents)
                    fresh = emitBlocks(c, content->blocks, fresh);
            return fresh;
        }
        // The budget only shrinks for tables actually built: a 10 by 5 grid takes 50 of the 200000
        // cells.
        cellBudget_ -= static_cast<long long>(g.rows) * g.cols;
        // Table-wide padding, borders, alignment and indent come from the first row's definition
        // alone.
        const RowDef& first = t.rows.front().def;
        QTextTableFormat tf;
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        // The row's left cell padding wins; without it the half gap between cells is used, and
        // with neither the padding is left to Qt.
        const int padding = first.pad[Left] >= 0 ? first.pad[Left] : first.gaph;
        if (padding >= 0)
            tf.setCellPadding(px(padding));
        const Border* outer = nullptr;
        // The outer border is the widest set, visible side of the first row; on equal widths the
        // side met first in this order is kept.
        for (int side : {Top, Left, Bottom, Right}) {
            const Border& b = first.borders[side];
            if (b.set && b.style != BorderStyle::None && (!outer || b.width > outer->width))
                outer = &b;
        }
        if (outer) {
            // A border set without a width is drawn one pixel wide, and one without a usable
            // colour is black.
            tf.setBorder(outer->width > 0 ? px(outer->width) : 1.0);
            tf.setBorderStyle(qtBorderStyle(outer->style));
            const QColor bc = colour(outer->colour);
            tf.setBorderBrush(bc.isValid() ? bc : QColor(Qt::black));
        } else {
            tf.setBorder(0);
        }
        if (first.align == Align::Center)
            tf.setAlignment(Qt::AlignHCenter);
        else if (first.align == Align::Right)
            tf.setAlignment(Qt::AlignRight);
        if (first.left > 0)
            tf.setLeftMargin(px(first.left));
        QList<QTextLength> widths;
        for (int w : g.widths)
            widths.append(QTextLength(QTextLength::FixedLength, px(w)));
        tf.setColumnWidthConstraints(widths);

        QTextTable* table = c.insertTable(g.rows, g.cols, tf);
        // Merging before filling makes cellAt at a span's top-left corner answer the merged cell.
        for (const GridCell& cell : g.cells)
            if (cell.rowSpan > 1 || cell.colSpan > 1)
                table->mergeCells(cell.row, cell.col, cell.rowSpan, cell.colSpan);
        for (const GridCell& cell : g.cells) {
            QTextTableCell qc = table->cellAt(cell.row, cell.col);
            QTextCursor cc = qc.firstCursorPosition();
            // A new Qt cell holds one empty block, so its first paragraph fills that block.
            bool cellFresh = true;
            cellStart_ = true;
            for (const Cell* content : cell.contents)
                cellFresh = emitBlocks(cc, content->blocks, cellFresh);
            // Set last: a paragraph's mark format in the cell's first block
            // shares its character with the cell's own format.
            cellStart_ = false;
            // Per-cell borders, padding and shading are set after the content, as the comment
            // above explains.
            qc.setFormat(cellFormat(cell, g, tf.cellPadding()));
        }
        // Qt keeps a block after each table; the cursor moves into it, which is why the answer is
        // true.
        c.setPosition(table->lastPosition() + 1);
        return true;
    }

    // Each side takes the cell's own border if set, else the row's: its outer side at the grid's
    // edge, or its inside line between cells; e.g. in a 3-row grid a cell in row 0 with rowSpan 1
    // takes Top above and the inside horizontal line below.
    QTextTableCellFormat cellFormat(const GridCell& cell, const TableGrid& g, double tablePadding) const
    {
        QTextTableCellFormat f;
        static const CellDef kNoDef;
        const CellDef& d = cell.def ? *cell.def : kNoDef;
        const RowDef* row = cell.rowDef;
        auto edge = [&](int side) -> const Border* {
            if (d.borders[side].set)
                return &d.borders[side];
            if (!row)
                return nullptr;
            int rs = side;
            if (side == Top && cell.row > 0)
                rs = InsideH;
            else if (side == Bottom && cell.row + cell.rowSpan < g.rows)
                rs = InsideH;
            else if (side == Left && cell.col > 0)
                rs = InsideV;
            else if (side == Right && cell.col + cell.colSpan < g.cols)
                rs = InsideV;
            return row->borders[rs].set ? &row->borders[rs] : nullptr;
        };
        for (int side : {Top, Left, Bottom, Right}) {
            const Border* b = edge(side);
            if (!b)
                continue;
            // A border drawn without a width is the thinnest line the screen shows.
            const double width = b->style == BorderStyle::None ? 0.0 : b->width > 0 ? px(b->width) : 1.0;
            const QColor bc = colour(b->colour);
            const QBrush brush(bc.isValid() ? bc : QColor(Qt::black));
            const auto style = qtBorderStyle(b->style);
            switch (side) {
            case Top: f.setTopBorder(width); f.setTopBorderStyle(style); f.setTopBorderBrush(brush); break;
            case Left: f.setLeftBorder(width); f.setLeftBorderStyle(style); f.setLeftBorderBrush(brush); break;
            case Bottom: f.setBottomBorder(width); f.setBottomBorderStyle(style); f.setBottomBorderBrush(brush); break;
            case Right: f.setRightBorder(width); f.setRightBorderStyle(style); f.setRightBorderBrush(brush); break;
            }
        }
        // Padding comes from the cell, else its row; a side equal to the table's padding is left
        // unset so the table's value applies.
        for (int side : {Top, Left, Bottom, Right}) {
            int pad = d.pad[side];
            if (pad < 0 && row)
                pad = row->pad[side];
            if (pad < 0 || px(pad) == tablePadding)
                continue;
            switch (side) {
            case Top: f.setTopPadding(px(pad)); break;
            case Left: f.setLeftPadding(px(pad)); break;
            case Bottom: f.setBottomPadding(px(pad)); break;
            case Right: f.setRightPadding(px(pad)); break;
            }
        }
        if (const QColor bg = colour(d.bg); bg.isValid())
            f.setBackground(bg);
        // Vertical alignment 1 means middle and 2 bottom; any other value keeps Qt's default of
        // top.
        if (d.valign == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (d.valign == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignBottom);
        return f;
    }

    const Document& m_;
    QTextDocument* doc_;
    std::vector<QTextCharFormat> formats_;
    // True for each index whose entry in formats_ has been built.
    std::vector<bool> built_;
    // One list per model list instance, null until its first paragraph is emitted.
    std::vector<QTextList*> lists_;
    // Grid cells still allowed for the rest of the document's tables.
    long long cellBudget_ = kMaxTableCells;
    bool cellStart_ = false;  // the cursor stands in the first block of a table cell
};

// The named styles of the sheet read, but for our writer's own entries.
QList<NamedStyle> namedStyles(const Document& m)
{
    QList<NamedStyle> styles;
    for (const SheetEntry& e : m.sheet) {
        if (e.name.isEmpty() || e.name == u"Normal" || e.name.startsWith(u"heading ", Qt::CaseInsensitive))
            continue;
        NamedStyle s;
        s.name = e.name;
        s.character = e.character;
        const auto font = m.fonts.find(e.chr.font);
        if (font != m.fonts.end())
            s.family = font->second.name;
        // As in colour(), index 0 and an index past the colour table set no colour.
        if (e.chr.fg > 0 && size_t(e.chr.fg) < m.colours.size())
            s.colour = m.colours[size_t(e.chr.fg)];
        s.bold = e.chr.bold;
        s.italic = e.chr.italic;
        s.underline = e.chr.underline != Underline::None;
        switch (e.align) {
        case Align::Center: s.alignment = Qt::AlignHCenter; break;
        case Align::Right: s.alignment = Qt::AlignRight; break;
        case Align::Justify: s.alignment = Qt::AlignJustify; break;
        case Align::Left: break;
        }
        styles.append(s);
    }
    return styles;
}

// Undo is turned off so that clearing and building record no undo steps, then restored to its
// earlier setting; when parsing fails the document stays cleared and gets no styles.
bool load(QByteArrayView rtf, bool utf8Literal, QTextDocument* doc)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    Document model;
    const bool ok = parse(rtf, utf8Literal, model);
    if (ok) {
        Builder(model, doc).build();
        setStyleSheet(doc, namedStyles(model));
    }
    doc->setUndoRedoEnabled(undo);
    return ok;
}

}  // namespace

// Bytes are taken as they are, so bytes of 0x80 and above in the text count as the document's code
// page.
bool readRtf(QByteArrayView rtf, QTextDocument* doc)
{
    return load(rtf, false, doc);
}

bool readRtfText(const QString& rtf, QTextDocument* doc)
{
    bool ascii = true;
    for (QChar c : rtf)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // An all-ASCII string gives the same bytes in Latin-1 and is read as plain RTF; one character
    // of 0x80 or above makes the whole string go as UTF-8 with the flag set, so that text is read
    // as UTF-8 and not as code page bytes.
    return load(ascii ? rtf.toLatin1() : rtf.toUtf8(), !ascii, doc);
}

}  // namespace richtext
