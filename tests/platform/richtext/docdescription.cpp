/*
 * Turns a QTextDocument into a list of text lines, one for each paragraph, run, picture, table and
 * cell. Describer walks the root frame in document order and recurses into table cells with a
 * deeper indent. The document's default font family and size stand in wherever a run sets none. A
 * map numbers each QTextList by its first appearance, so two documents built in the same order
 * name their lists alike. Pictures are named by kind, the SHA-1 of their bytes and their natural
 * size from richtext::pictureData. dataFile reads a test file from the source tree and gives an
 * empty array when the file cannot be opened.
 */
#include "tests/platform/richtext/docdescription.h"

#include "platform/richtext/lists.h"
#include "platform/richtext/richtext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <map>

namespace rtftest {

namespace {

// Two decimals, so values that differ only in far digits describe alike; 1000 / 15.0 = 66.666…
// prints as "66.67".
QString num(double v) { return QString::number(v, 'f', 2); }

// A brush with no style reads "-" whatever its colour, so an unset brush and an explicit empty one
// describe the same; any other brush reads as its colour name, #rrggbb.
QString brush(const QBrush& b) { return b.style() == Qt::NoBrush ? QStringLiteral("-") : b.color().name(); }

// run appends to the same out_ and lists_ each time it is called, so a second call on one
// Describer repeats every line.
class Describer {
public:
    explicit Describer(const QTextDocument& doc) : doc_(doc)
    {
        const QFont f = doc.defaultFont();
        // families() can be empty when a font was given a single family; first() is then replaced
        // by family().
        family_ = f.families().isEmpty() ? f.family() : f.families().first();
        // QFont::pointSizeF gives -1 for a font sized in pixels, and that value would then appear
        // as the size of every run that sets none.
        size_ = f.pointSizeF();
    }

    QStringList run()
    {
        // The walk starts at the root frame with no indent; nested content gets its indent from
        // describeTable.
        items(doc_.rootFrame()->begin(), QString());
        return out_;
    }

private:
    // Each iterator step yields either a child frame or a block. A table is described with its
    // cells. A block outside any frame becomes a block line. A child frame that is not a table
    // matches neither branch and is left out, contents included.
    void items(QTextFrame::iterator it, const QString& indent)
    {
        for (; !it.atEnd(); ++it) {
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
                describeTable(table, indent);
            else if (!it.currentFrame())
                block(it.currentBlock(), indent);
        }
    }

    // A null list gives "-". Otherwise emplace keeps the number a list got when first seen, so the
    // first list met is #0 and the second is #1, and a later block of the first list is again #0.
    // A suffix that is not set is written as '.', so an unset suffix and an explicit "." describe
    // alike.
    QString listName(QTextList* list)
    {
        if (!list)
            return QStringLiteral("-");
        auto [it, added] = lists_.emplace(list, int(lists_.size()));
        const QTextListFormat f = list->format();
        return QStringLiteral("#%1 style=%2 indent=%3 prefix='%4' suffix='%5' start=%6")
            .arg(it->second)
            .arg(int(f.style()))
            .arg(f.indent())
            .arg(f.numberPrefix(), f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral("."))
            .arg(richtext::lists::start(f));
    }

    // One header line for the paragraph, then one line for each fragment. The alignment is masked
    // to its horizontal bits, so vertical flags never change the line. Each tab stop is written as
    // position/type.
    void block(const QTextBlock& b, const QString& indent)
    {
        const QTextBlockFormat f = b.blockFormat();
        QStringList tabs;
        for (const QTextOption::Tab& t : f.tabPositions())
            tabs << QStringLiteral("%1/%2").arg(num(t.position)).arg(int(t.type));
        out_ << indent
                + QStringLiteral("block align=%1 left=%2 first=%3 right=%4 before=%5 after=%6 tabs=[%7] heading=%8 list=%9")
                      .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                      .arg(num(f.leftMargin()), num(f.textIndent()), num(f.rightMargin()), num(f.topMargin()),
                           num(f.bottomMargin()), tabs.join(u','))
                      .arg(f.headingLevel())
                      .arg(listName(b.textList()));
        // A fragment is a stretch of text with one character format, so each line below stands for
        // one formatted run.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat c = frag.charFormat();
            const QStringList families = c.fontFamilies().toStringList();
            // A run without families or a point size shows the document's defaults, so stated and
            // inherited values describe the same. b is true for any weight from DemiBold up, so
            // 600 and 700 both count as bold.
            const QString props = QStringLiteral("font=%1 size=%2 b=%3 i=%4 u=%5 s=%6 v=%7 fg=%8 bg=%9 href=%10")
                                      .arg(families.isEmpty() ? family_ : families.first())
                                      .arg(num(c.hasProperty(QTextFormat::FontPointSize) ? c.fontPointSize() : size_))
                                      .arg(c.fontWeight() >= QFont::DemiBold)
                                      .arg(c.fontItalic())
                                      .arg(int(c.underlineStyle()))
                                      .arg(c.fontStrikeOut())
                                      .arg(int(c.verticalAlignment()))
                                      .arg(brush(c.foreground()), brush(c.background()),
                                           c.isAnchor() ? c.anchorHref() : QStringLiteral("-"));
            // A picture is an image-format fragment; its character text is not shown.
            if (c.isImageFormat()) {
                const QTextImageFormat image = c.toImageFormat();
                const auto data = richtext::pictureData(&doc_, image);
                // Without picture data the line says "none"; otherwise it gives the kind as a
                // number, the SHA-1 of the bytes in hex, and the natural width x height.
                const QString what = data ? QStringLiteral("kind=%1 bytes=%2 natural=%3x%4")
                                                .arg(int(data->kind))
                                                .arg(QString::fromLatin1(QCryptographicHash::hash(data->bytes, QCryptographicHash::Sha1).toHex()))
                                                .arg(data->picw)
                                                .arg(data->pich)
                                          : QStringLiteral("none");
                // Metafiles are kept out of the size fallback below: their natural size is not
                // used as a width or height.
                const bool metafile = data && (data->kind == richtext::PictureKind::Emf || data->kind == richtext::PictureKind::Wmf);
                // The format's own width wins when positive. Otherwise a raster picture falls back
                // to its natural width, and a metafile or a missing picture gives 0. For example,
                // width 0 on a PNG with picw 8 prints 8.00.
                const double w = image.width() > 0 ? image.width() : (data && !metafile ? data->picw : 0);
                const double h = image.height() > 0 ? image.height() : (data && !metafile ? data->pich : 0);
                out_ << indent + QStringLiteral("  image %1 size=%2x%3 %4").arg(what, num(w), num(h), props);
            } else {
                out_ << indent + QStringLiteral("  run '%1' %2").arg(frag.text(), props);
            }
        }
    }

    // The table line comes first, with its column width constraints written as type:value. Then
    // each cell is written once, at its top-left position, followed by its contents.
    void describeTable(QTextTable* t, const QString& indent)
    {
        const QTextTableFormat f = t->format();
        QStringList widths;
        for (const QTextLength& l : f.columnWidthConstraints())
            widths << QStringLiteral("%1:%2").arg(int(l.type())).arg(num(l.rawValue()));
        out_ << indent
                + QStringLiteral("table %1x%2 padding=%3 align=%4 left=%5 widths=[%6]")
                      .arg(t->rows())
                      .arg(t->columns())
                      .arg(num(f.cellPadding()))
                      .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                      .arg(num(f.leftMargin()), widths.join(u','));
        // The table's border width is the default for a cell side only when that width is positive
        // and its style is not None.
        const bool tableBorder = f.border() > 0 && f.borderStyle() != QTextFrameFormat::BorderStyle_None;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // For a position covered by a span, cellAt returns the spanning cell, whose row
                // and column are its top-left. In a 2x2 table whose top row is merged, (0,1) gives
                // the cell at (0,0) and is skipped, so the merged cell appears once.
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                // The format property ids of one side of a cell: border width, border style,
                // border brush and padding.
                struct Side {
                    const char* name;
                    int width, style, brush, padding;
                };
                // Sides are listed top, left, bottom, right, and borders and paddings keep that
                // order.
                static const Side sides[] = {
                    {"t", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                     QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellTopPadding},
                    {"l", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
                     QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellLeftPadding},
                    {"b", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
                     QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellBottomPadding},
                    {"r", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
                     QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellRightPadding},
                };
                QStringList borders, paddings;
                for (const Side& s : sides) {
                    // Width, style and brush each come from the cell when the cell sets that
                    // property, and otherwise from the table.
                    const double width = cf.hasProperty(s.width) ? cf.doubleProperty(s.width) : (tableBorder ? f.border() : 0);
                    const int style = cf.hasProperty(s.style) ? cf.intProperty(s.style) : int(f.borderStyle());
                    const QBrush b = cf.hasProperty(s.brush) ? cf.brushProperty(s.brush) : f.borderBrush();
                    // A side with no width or with style None reads "t:none" (or l, b, r) whatever
                    // its brush, so an invisible border has one description.
                    borders << (width > 0 && style != QTextFrameFormat::BorderStyle_None
                                    ? QStringLiteral("%1:%2/%3/%4").arg(QLatin1String(s.name), num(width)).arg(style).arg(brush(b))
                                    : QStringLiteral("%1:none").arg(QLatin1String(s.name)));
                    // Padding falls back to the table's cellPadding when the cell sets none.
                    paddings << num(cf.hasProperty(s.padding) ? cf.doubleProperty(s.padding) : f.cellPadding());
                }
                out_ << indent
                        + QStringLiteral(" cell %1,%2 span=%3x%4 borders=[%5] padding=[%6] bg=%7 valign=%8")
                              .arg(r)
                              .arg(c)
                              .arg(cell.rowSpan())
                              .arg(cell.columnSpan())
                              .arg(borders.join(u' '), paddings.join(u' '), brush(cf.background()))
                              .arg(int(cf.verticalAlignment()));
                // Cell contents go four spaces deeper; a table inside the cell comes back here
                // through items.
                items(cell.begin(), indent + QStringLiteral("    "));
            }
    }

    // Held by reference: the document must outlive the Describer.
    const QTextDocument& doc_;
    QString family_;
    double size_ = 0;
    QStringList out_;
    // Keyed by pointer, so the numbers stand for object identity within this one document.
    std::map<QTextList*, int> lists_;
};

}  // namespace

QStringList describe(const QTextDocument& doc)
{
    return Describer(doc).run();
}

QByteArray dataFile(const QString& name)
{
    // QV_SOURCE_DIR is a string literal joined at compile time, so files are read from the source
    // tree rather than the build directory.
    QFile f(QStringLiteral(QV_SOURCE_DIR "/tests/platform/richtext/data/") + name);
    // A missing or unreadable file gives an empty array; tests check isEmpty before using it.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace rtftest
