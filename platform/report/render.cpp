// One painter for every output: the preview's pages, a printer and PDF all
// draw through PaintPage, so what a person sees is what is printed. RTF is
// the one output that is not drawn: it is rebuilt as a document of text.

#include "platform/os/atomicfile.h"
#include "platform/os/showntexts.h"
#include "platform/report/report.h"
#include "platform/richtext/richtext.h"

#include <QBuffer>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace qvreport {

// Its faults reach the invoice builder's boxes, worded by the catalogue.
using qvos::ShownText;

namespace {

// The points a text is drawn at: the smaller size the layout chose, when it set one, or else the
// object's own.
double drawnSize(const DrawnObject& d) { return d.fontSize > 0 ? d.fontSize : d.object->fontSize; }

// Draws one text object into r, which is in device units, and then its frame; pxPerMm scales every
// length given in millimetres.
void paintText(QPainter& painter, const DrawnObject& d, const QRectF& r, double pxPerMm)
{
    const ReportObject& o = *d.object;
    QFont f(o.fontFamily);
    // Points are the device's: the wanted height in device pixels, turned into
    // points at the device's own resolution.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double size = drawnSize(d);
    // Points become millimetres (× 25.4 / 72), then device pixels, then points at the device's
    // dpi: 9 pt at 300 dpi, with pxPerMm 300 / 25.4 ≈ 11.81, gives 3.175 mm ≈ 37.5 px, which is 9
    // pt again; 0.5 is the smallest size set.
    f.setPointSizeF(std::max(0.5, size * 25.4 / 72.0 * pxPerMm * 72.0 / dpi));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    painter.setPen(Qt::black);
    if (!d.lines.empty()) {
        // The lines as the layout broke and measured them, one below the
        // other, the block placed in the box by the vertical alignment.
        f.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(f);
        // Line heights come from the layout in millimetres, so each line steps down by the same
        // measured amount on every device.
        const double line = d.lineHeight * pxPerMm;
        const double block = line * double(d.lines.size());
        double top = r.top();
        // With neither middle nor bottom set, the block stays at the box's top; when middle or
        // bottom is set, a block taller than the box starts above it.
        if (o.align & Qt::AlignVCenter)
            top += (r.height() - block) / 2;
        else if (o.align & Qt::AlignBottom)
            top += r.height() - block;
        // Each line is placed in its own slice by the horizontal alignment only, at the slice's
        // top; TextDontClip lets glyphs run past the slice.
        const int horizontal = int(o.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextDontClip;
        for (size_t i = 0; i < d.lines.size(); ++i)
            painter.drawText(QRectF(r.left(), top + double(i) * line, r.width(), line), horizontal, d.lines[i]);
    } else {
        // A text the layout drew smaller was measured unhinted to fit its
        // box: drawn the same way, and never clipped by a pixel of rounding.
        const bool fitted = size < o.fontSize;
        if (fitted)
            f.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(f);
        QString text = d.text;
        // A \r\n line end becomes a single \n before drawing, as BuildRtfDocument does before it
        // splits a text.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Here drawText gets the object's whole alignment, vertical too, and wraps only when the
        // object's wrap flag is set.
        painter.drawText(r, int(o.align) | (o.wrap ? Qt::TextWordWrap : 0) | (fitted ? Qt::TextDontClip : 0), text);
    }
    // Frame lines are at least one device pixel wide, so a 0.2 mm frame still shows at a low zoom;
    // each bit set in frame draws one side along the box's edge.
    if (o.frame) {
        painter.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * pxPerMm)));
        if (o.frame & FrameLeft)
            painter.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop)
            painter.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight)
            painter.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom)
            painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

}  // namespace

// Scales the page so that its width fills the target's width, and uses the same scale for heights.
// A page number out of range, or a page width that is not above zero, draws nothing.
void PaintPage(QPainter& painter, const ReportDocument& doc, int page, const QRectF& target)
{
    if (page < 0 || page >= int(doc.pages.size()) || doc.pageSize.width() <= 0)
        return;
    // A 210 mm page drawn into a target 794 px wide gives about 3.78 pixels per millimetre.
    const double pxPerMm = target.width() / doc.pageSize.width();
    // The save and restore leave the caller's painter as it was: the hints, clip, pen and brush
    // set here stay inside.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The clip keeps objects that reach past the page's edge off the preview's grey.
    painter.setClipRect(target);
    for (const DrawnObject& d : doc.pages[size_t(page)].objects) {
        // Boxes are in millimetres from the page's top left corner; each is scaled and then moved
        // to the target's origin.
        const QRectF r(target.left() + d.box.x() * pxPerMm, target.top() + d.box.y() * pxPerMm,
                       d.box.width() * pxPerMm, d.box.height() * pxPerMm);
        const ReportObject& o = *d.object;
        switch (o.kind) {
        case ObjectKind::Text:
            paintText(painter, d, r, pxPerMm);
            break;
        case ObjectKind::Line:
            painter.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * pxPerMm)));
            // A line runs from its box's top left corner to its bottom right, so the box's width
            // and height set its direction, and a height of zero gives a level line.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            painter.setPen(o.lineWidth > 0 ? QPen(Qt::black, std::max(1.0, o.lineWidth * pxPerMm)) : QPen(Qt::NoPen));
            painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            // The brush is reset so that later objects on this painter draw without the fill.
            painter.setBrush(Qt::NoBrush);
            break;
        case ObjectKind::Picture: {
            // The picture keeps its aspect ratio and is centred in the box: a 200×100 image in a
            // 50×50 box is drawn 50×25, set 12.5 below the box's top.
            const QSizeF size = QSizeF(o.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
            const QRectF at(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                            size.width(), size.height());
            painter.drawImage(at, o.picture);
            break;
        }
        }
    }
    painter.restore();
}

QImage RenderPage(const ReportDocument& doc, int page, double dpi)
{
    // The size in pixels is millimetres / 25.4 × dpi, rounded: an A4 page at 150 dpi is 1240×1754.
    const QSize size(int(doc.pageSize.width() / 25.4 * dpi + 0.5), int(doc.pageSize.height() / 25.4 * dpi + 0.5));
    QImage image(size, QImage::Format_RGB32);
    // The dots per metre carry the dpi, so paintText reads this resolution and its points come out
    // at their true size.
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, doc, page, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

namespace {

// Paints every page on one painter, calls newPage before each page but the first, and draws each
// page over the device's whole width and height. It returns false with the error when painting
// cannot start or a new page fails, and otherwise the result of end.
bool paintAll(QPaintDevice& device, const ReportDocument& doc, const std::function<bool()>& newPage,
              QString* error)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = ShownText(QStringLiteral("cannot draw on the output"));
        return false;
    }
    for (int p = 0; p < int(doc.pages.size()); ++p) {
        if (p > 0 && !newPage()) {
            if (error)
                *error = ShownText(QStringLiteral("cannot start a new page"));
            return false;
        }
        PaintPage(painter, doc, p, QRectF(0, 0, device.width(), device.height()));
    }
    return painter.end();
}

}  // namespace

bool PrintReport(const ReportDocument& doc, QPrinter& printer, QString* error)
{
    printer.setDocName(doc.title);
    // With a full page at the report's own size, device coordinates start at the sheet's corner,
    // and only the layout's margins place the content.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(doc.pageSize, QPageSize::Millimeter));
    return paintAll(printer, doc, [&printer] { return printer.newPage(); }, error);
}

bool ExportPdf(const ReportDocument& doc, const QString& path, QString* error)
{
    // The PDF is built in memory, and the writer is destroyed before the bytes are written; when
    // painting fails, nothing is written at path.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Quorvel"));
        // 300 dpi sets the device's units, and from them the page's width in pixels and so
        // pxPerMm.
        writer.setResolution(300);
        writer.setPageSize(QPageSize(doc.pageSize, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!paintAll(writer, doc, [&writer] { return writer.newPage(); }, error))
            return false;
    }
    // 0644 gives the owner read and write, and everyone else read.
    return qvos::writeFileAtomically(path, bytes, 0644, error);
}

// Builds the document anew. Each page's non-empty texts are sorted into reading order and grouped
// into lines by their tops. Each line becomes a borderless table of one row, with a cell per text
// that keeps its font, size and horizontal alignment.
void BuildRtfDocument(const ReportDocument& doc, QTextDocument* out)
{
    out->clear();
    QTextCursor cursor(out);
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        std::vector<const DrawnObject*> texts;
        for (const DrawnObject& d : doc.pages[p].objects)
            if (d.object->kind == ObjectKind::Text && !d.text.isEmpty())
                texts.push_back(&d);
        // Top to bottom, then left to right, with tops within half a millimetre counted as level;
        // stable_sort keeps the layout's order where neither comes first.
        std::stable_sort(texts.begin(), texts.end(), [](const DrawnObject* a, const DrawnObject* b) {
            return a->box.top() < b->box.top() - 0.5 || (std::abs(a->box.top() - b->box.top()) <= 0.5 &&
                                                          a->box.left() < b->box.left());
        });
        // A page starts with a paragraph that breaks the page (but the first).
        if (p > 0) {
            QTextBlockFormat pageBreak;
            pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.insertBlock(pageBreak);
        }
        // Objects whose tops lie within a millimetre form one line.
        size_t i = 0;
        while (i < texts.size()) {
            size_t j = i + 1;
            // Each object is compared with the line's first object, not its neighbour: tops of
            // 10.0, 10.8 and 11.5 give a line of the first two, and a new line starts at 11.5.
            while (j < texts.size() && std::abs(texts[j]->box.top() - texts[i]->box.top()) <= 1.0)
                ++j;
            QTextTableFormat table;
            table.setBorder(0);
            table.setCellPadding(1);
            QList<QTextLength> widths;
            for (size_t k = i; k < j; ++k)
                widths << QTextLength(QTextLength::FixedLength, texts[k]->box.width() / 25.4 * 96);
            table.setColumnWidthConstraints(widths);
            QTextTable* row = cursor.insertTable(1, int(j - i), table);
            for (size_t k = i; k < j; ++k) {
                // The cell's first block takes the alignment, and the blocks inserted after it
                // take the cursor's current block format.
                QTextCursor cell = row->cellAt(0, int(k - i)).firstCursorPosition();
                QTextBlockFormat align;
                align.setAlignment(texts[k]->object->align & Qt::AlignHorizontal_Mask);
                cell.setBlockFormat(align);
                QTextCharFormat chars;
                chars.setFontFamilies({texts[k]->object->fontFamily});
                chars.setFontPointSize(drawnSize(*texts[k]));
                chars.setFontWeight(texts[k]->object->bold ? QFont::Bold : QFont::Normal);
                chars.setFontItalic(texts[k]->object->italic);
                // Each line end becomes a new block in the cell, so a text keeps its own breaks.
                const QStringList lines = QString(texts[k]->text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
                for (int l = 0; l < lines.size(); ++l) {
                    if (l > 0)
                        cell.insertBlock();
                    cell.insertText(lines[l], chars);
                }
            }
            // The cursor moves back to the document's end, past the table, so the next line or
            // page break comes after it.
            cursor.movePosition(QTextCursor::End);
            i = j;
        }
    }
}

bool ExportRtf(const ReportDocument& doc, const QString& path, QString* error)
{
    QTextDocument document;
    // The text document is built in full, then written as RTF through the same atomic replace as
    // the PDF.
    BuildRtfDocument(doc, &document);
    return qvos::writeFileAtomically(path, richtext::writeRtf(&document), 0644, error);
}

}  // namespace qvreport
