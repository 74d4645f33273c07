#pragma once

// What the RTF parser makes of a file before it becomes a QTextDocument: RTF
// says a table's column layout only once all its rows are read, so the whole
// document is collected first and built in one pass afterwards.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace richtext::rtf {

enum class Underline : uint8_t { None, Single, Dotted, Dashed, DashDot, DashDotDot, Wave };
enum class VAlign : uint8_t { Normal, Super, Sub };

// The character properties of a run, as RTF states them. -1 and 0 mean "not
// stated": the run takes the document's default font and size, no colour.
struct CharProps {
    int32_t font = -1;        // font table number (\fN)
    int32_t halfPoints = 0;   // \fsN
    int32_t fg = -1;          // colour table indexes
    int32_t bg = -1;
    int32_t href = -1;        // index into Document::links
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t strike = 0;
    uint8_t hidden = 0;
    Underline underline = Underline::None;
    VAlign valign = VAlign::Normal;
    bool operator==(const CharProps&) const = default;
};

struct CharPropsHash {
    size_t operator()(const CharProps& c) const noexcept
    {
        uint64_t h = 1469598103934665603ULL;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
        mix(uint32_t(c.font));
        mix(uint32_t(c.halfPoints));
        mix(uint32_t(c.fg));
        mix(uint32_t(c.bg));
        mix(uint32_t(c.href));
        mix(c.bold | c.italic << 1 | c.strike << 2 | c.hidden << 3 | uint32_t(c.underline) << 4
            | uint32_t(c.valign) << 8);
        return size_t(h);
    }
};

enum class Align : uint8_t { Left, Center, Right, Justify };
enum class TabKind : uint8_t { Left, Center, Right, Decimal };

struct TabStop {
    int32_t pos = 0;  // twips
    TabKind kind = TabKind::Left;
    bool operator==(const TabStop&) const = default;
};

// Paragraph properties; lengths in twips.
struct ParaProps {
    Align align = Align::Left;
    int32_t li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    std::vector<TabStop> tabs;
    TabKind nextTab = TabKind::Left;
    bool intbl = false;
    int32_t itap = 0;
    int32_t ls = 0;       // list override number
    int32_t ilvl = 0;
    int32_t pn = 0;       // old-style numbering: one of the Pn codes below, 0 none
    int32_t pnStart = 1;  // \pnstart
    QString pnBefore;     // \pntxtb, \pntxta: the text before and after the number
    QString pnAfter;
    int32_t outline = -1; // \outlinelevel
    bool bottomBorder = false;  // \brdrb
};

// Old-style (\pn) numbering kinds.
enum Pn : int32_t { PnNone = 0, PnBullet, PnDecimal, PnUpperAlpha, PnLowerAlpha, PnUpperRoman, PnLowerRoman };

enum class BorderStyle : uint8_t { None, Solid, Double, Dotted, Dashed, DotDash, DotDotDash, Inset, Outset, Groove, Ridge };

struct Border {
    bool set = false;
    BorderStyle style = BorderStyle::Solid;
    int32_t width = 0;    // twips
    int32_t colour = -1;  // colour table index
};

// Border sides: top, left, bottom, right (cells and rows), and the inside
// horizontal and vertical lines of a row.
enum Side { Top = 0, Left = 1, Bottom = 2, Right = 3, InsideH = 4, InsideV = 5 };

struct CellDef {
    int32_t right = 0;  // right boundary, twips from the page margin
    Border borders[4];
    int32_t bg = -1;
    uint8_t vmerge = 0;  // 1 first of a vertical merge, 2 merged into the cell above
    uint8_t hmerge = 0;  // 1 first of a horizontal merge, 2 merged into the cell before
    int32_t pad[4] = {-1, -1, -1, -1};
    uint8_t valign = 0;  // 0 top, 1 middle, 2 bottom
};

struct RowDef {
    int32_t left = 0;
    int32_t gaph = -1;
    int32_t pad[4] = {-1, -1, -1, -1};
    Align align = Align::Left;
    Border borders[6];
    std::vector<CellDef> cells;
};

enum class PictureKind : uint8_t { Png, Jpeg, Emf, Wmf, Bitmap };

struct Picture {
    PictureKind kind = PictureKind::Png;
    QByteArray data;    // the file's bytes (Bitmap: a BMP file made from the DIB)
    int32_t picw = 0, pich = 0;
    int32_t goalw = 0, goalh = 0;  // twips; 0 when not given
    int32_t scalex = 100, scaley = 100;
    int32_t mapMode = 8;  // \wmetafileN
};

struct Span {
    QString text;
    uint32_t format = 0;  // index into Document::formats
    int32_t picture = -1; // index into Document::pictures; the span then holds no text
};

struct Paragraph {
    ParaProps props;
    uint32_t markFormat = 0;  // the format of the paragraph mark
    std::vector<Span> spans;
    int32_t list = -1;        // index into Document::lists
};

struct Table;

// One item of a container: a paragraph, or a table when `table` is set.
struct Block {
    Paragraph para;
    std::unique_ptr<Table> table;
};

struct Cell {
    std::vector<Block> blocks;
};

struct Row {
    RowDef def;
    std::vector<Cell> cells;
};

struct Table {
    std::vector<Row> rows;
};

// One list as the document will show it: its numbering and its level. A
// sub-level under each new parent item is a list of its own, whose prefix
// holds the parent's numbers ("2." of "2.1.").
struct ListInstance {
    int32_t nfc = 23;  // RTF number format: 0 decimal, 1/2 upper/lower roman, 3/4 upper/lower letter, 23 bullet
    int32_t level = 0;
    int32_t start = 1;
    QString prefix;
    QString suffix = QStringLiteral(".");
    QChar bullet;
};

struct Font {
    QString name;
    int32_t codePage = 0;
};

// One entry of the style sheet, as read.
struct SheetEntry {
    int32_t id = 0;
    bool character = false;
    QString name;
    CharProps chr;
    Align align = Align::Left;
};

struct Document {
    std::vector<Block> blocks;
    std::vector<SheetEntry> sheet;  // in the file's order, at most kMaxSheetEntries
    std::vector<CharProps> formats;
    std::vector<QString> links;
    std::vector<Picture> pictures;
    std::vector<ListInstance> lists;
    std::map<int32_t, Font> fonts;
    std::vector<QColor> colours;  // index 0 and unset entries are invalid colours ("auto")
    int32_t defaultFont = -1;
    int32_t defaultHalfPoints = 24;
    bool defaultSizeGiven = false;
};

}  // namespace richtext::rtf
