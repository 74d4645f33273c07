/*
 * Shows a laid-out report in a scroll area. A private canvas widget holds the pages one below the
 * other, with kGap pixels around and between them. Its paintEvent draws each page that meets the
 * dirty area through PaintPage. The zoom turns millimetres into pixels at the screen's logical
 * dpi. With a fit chosen, relayout first derives the zoom from the viewport's size, and
 * resizeEvent reruns it so that the fit follows the view. Every setter ends in relayout, which
 * resizes the canvas and schedules a repaint.
 */
#include "platform/report/preview.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace qvreport {

namespace {
constexpr int kGap = 10;  // pixels around and between pages
}

class ReportPreview::Canvas : public QWidget {
public:
    // owner_ keeps the preview so that the canvas can read its doc_ and its pageSize; setWidget
    // later moves the canvas into the viewport.
    explicit Canvas(ReportPreview* owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // The grey fills the whole dirty area first, so the gaps and the space beside the pages
        // need no drawing of their own.
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        const ReportDocument* doc = owner_->doc_;
        if (!doc)
            return;
        const QSize page = owner_->pageSize();
        for (int p = 0; p < int(doc->pages.size()); ++p) {
            // Page p is centred across the canvas, its top at kGap + p × (height + kGap): at 100%
            // on 96 dpi an A4 page is 794×1123 px, so page 1 starts at 10 + 1133 = 1143.
            const QRect r((width() - page.width()) / 2, kGap + p * (page.height() + kGap), page.width(), page.height());
            // Pages outside the dirty rectangle are skipped, so scrolling redraws only those that
            // come into view.
            if (!r.intersects(event->rect()))
                continue;
            painter.fillRect(r, Qt::white);
            PaintPage(painter, *doc, p, QRectF(r));
        }
    }

private:
    ReportPreview* owner_;
};

ReportPreview::ReportPreview(QWidget* parent) : QScrollArea(parent), canvas_(new Canvas(this))
{
    setWidget(canvas_);
    // The canvas keeps the size relayout gives it, and the scroll bars appear when it is larger
    // than the viewport.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    relayout();
}

void ReportPreview::setDocument(const ReportDocument* doc)
{
    doc_ = doc;
    relayout();
}

void ReportPreview::setZoom(int percent)
{
    // The zoom is kept within 10 to 400 percent, and fitting ends, so later resizes leave the zoom
    // alone.
    zoom_ = std::clamp(percent, 10, 400);
    fit_ = Fit::None;
    relayout();
}

void ReportPreview::setFit(Fit fit)
{
    fit_ = fit;
    relayout();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (fit_ != Fit::None)
        relayout();
}

QSize ReportPreview::pageSize() const
{
    // Without a document the page is A4 portrait, 210×297 mm.
    const QSizeF mm = doc_ ? doc_->pageSize : QSizeF(210, 297);
    // Logical dpi / 25.4 gives pixels per millimetre at 100%, and the zoom scales that; adding 0.5
    // before truncating rounds to the nearest pixel.
    const double pxPerMm = logicalDpiX() / 25.4 * zoom_ / 100.0;
    return QSize(int(mm.width() * pxPerMm + 0.5), int(mm.height() * pxPerMm + 0.5));
}

void ReportPreview::relayout()
{
    if (fit_ != Fit::None) {
        const QSizeF mm = doc_ ? doc_->pageSize : QSizeF(210, 297);
        const double pxPerMm100 = logicalDpiX() / 25.4;
        // The room a page may take, scroll bars and the gaps left out.
        const QSize room = viewport()->size() - QSize(2 * kGap + verticalScrollBar()->sizeHint().width(), 2 * kGap);
        // Each candidate is the percent at which the page's width or height fills the room: at 96
        // dpi a room 600 px wide gives 600 / (210 × 3.78) × 100 ≈ 75.6 for A4, truncated to 75
        // below.
        const double byWidth = room.width() / (mm.width() * pxPerMm100) * 100;
        const double byHeight = room.height() / (mm.height() * pxPerMm100) * 100;
        // Page takes the smaller of the two, so the whole page shows.
        const double z = fit_ == Fit::Width ? byWidth : fit_ == Fit::Height ? byHeight : std::min(byWidth, byHeight);
        zoom_ = std::clamp(int(z), 10, 400);
    }
    const QSize page = pageSize();
    // An empty or absent document still gets one page's height of canvas.
    const int pages = doc_ ? std::max<int>(1, int(doc_->pages.size())) : 1;
    // The canvas is at least as wide as the viewport, so the pages centre in it, and tall enough
    // for every page and its gaps.
    canvas_->resize(std::max(page.width() + 2 * kGap, viewport()->width()), kGap + pages * (page.height() + kGap));
    canvas_->update();
}

}  // namespace qvreport
