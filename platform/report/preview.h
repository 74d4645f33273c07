#pragma once

// The preview of a laid-out report: its pages one below the other on grey,
// drawn by the same painter as the printer and PDF, at a zoom in percent or
// fitted to the view's width, height or whole page.

#include "platform/report/report.h"

#include <QScrollArea>

namespace qvreport {

class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Height, Page };

    explicit ReportPreview(QWidget* parent = nullptr);

    // Shows a document (not owned; it must live while shown); null shows nothing.
    void setDocument(const ReportDocument* doc);
    const ReportDocument* document() const { return doc_; }
    // A zoom in percent (10 to 400); ends any fitting.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    // Fits the first page to the view; the fit follows the view's size.
    void setFit(Fit fit);
    Fit fit() const { return fit_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QSize pageSize() const;  // one page in pixels at the zoom

    class Canvas;
    Canvas* canvas_;
    const ReportDocument* doc_ = nullptr;
    int zoom_ = 100;
    Fit fit_ = Fit::None;
};

}  // namespace qvreport
