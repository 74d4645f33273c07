#pragma once

// The report engine of the invoices: templates in our own text format
// (docs/REPORTS.md), laid out once in millimetres into pages of drawn objects,
// then painted by one painter on the preview, a printer or a PDF file, or
// written as RTF.
//
// A template is hostile input: every size, count and depth is bounded, and a
// fault ends the load or the layout with the file, the line and what is wrong.
// Nothing here touches the database: the values come from a ReportData.
// Needs a QGuiApplication (fonts are measured).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QPrinter;
class QTextDocument;

namespace qvreport {

// The first line of every template, with the format's version.
inline constexpr char kTemplateHeader[] = "QVREPORT";
inline constexpr int kTemplateVersion = 1;

struct ReportError {
    QString file;
    int line = 0;  // 0 when the fault belongs to no line
    QString message;
    // "file:line: message", or "file: message" without a line.
    QString text() const;
};

// A column header is placed where it stands, like a title, and repeated under
// the page header on every further page while the data bands after it run.
enum class BandKind { PageHeader, Title, Data, Summary, PageFooter, ColumnHeader };
enum class ObjectKind { Text, Line, Rect, Picture };

// Sides of a text's frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    int line = 0;         // in the template, for messages
    QString name;         // unique in the template; may be empty
    QRectF box;           // mm, from the band's top left corner
    QString fontFamily;
    double fontSize = 0;  // points
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    int frame = 0;        // FrameSide bits
    bool wrap = false;
    bool grow = false;    // the box grows downwards to hold its text
    QString text;         // with its [expressions]
    double lineWidth = 0.2;  // mm, lines, rectangles and frames
    QColor fill;          // rectangles; invalid: none
    QImage picture;
};

struct ReportBand {
    BandKind kind = BandKind::Title;
    int line = 0;
    double height = 0;    // mm
    QString source;       // data bands: DepositsDB, WithdrawalsDB or ClientsDB
    bool grow = false;    // the band grows to hold its grown objects
    std::vector<ReportObject> objects;
};

struct ReportTemplate {
    QString file;              // the name shown in messages
    QSizeF pageSize{210, 297};  // mm, as oriented
    double margins[4] = {15, 15, 15, 15};  // left, top, right, bottom (mm)
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    std::vector<ReportBand> bands;
};

// Reads a template file; pictures are found beside it. Nothing, with the
// error, when the file is missing, unreadable, of another version or wrong.
std::optional<ReportTemplate> LoadTemplate(const QString& path, ReportError* error);
// The same from bytes; `fileName` names it in messages, `folder` holds its pictures.
std::optional<ReportTemplate> ParseTemplate(const QByteArray& bytes, const QString& fileName, const QString& folder,
                                            ReportError* error);

// Where the values of a report come from.
class ReportData {
public:
    virtual ~ReportData();
    // The number of records of a dataset (0 for one it does not know).
    virtual int recordCount(const QString& dataset) const = 0;
    // The value of the variable `name` ("Group.Field") while the datasets stand
    // at `records` (dataset name to record number, from 0). `slot` comes in
    // unset; left unset it counts as the empty text.
    virtual void getValue(const QString& name, const QHash<QString, int>& records,
                          std::optional<QString>& slot) const = 0;
};

struct DrawnObject {
    const ReportObject* object = nullptr;  // into the laid-out template
    QRectF box;   // mm, from the page's top left corner
    QString text;  // text objects: as drawn
    // A growing text as the layout broke it: its lines, each drawn
    // lineHeight mm below the one before, so that what is drawn takes the
    // height that was measured on every output. Empty for other objects.
    std::vector<QString> lines;
    double lineHeight = 0;
    // The points the text is drawn at: the object's own, or less where its
    // text would not fit the box's width whole (see LayoutReport).
    double fontSize = 0;
};

struct DrawnPage {
    std::vector<DrawnObject> objects;
};

// A laid-out report. It points into its template, which must outlive it.
struct ReportDocument {
    QString title;       // the print job's name
    QSizeF pageSize;     // mm
    std::vector<DrawnPage> pages;
    // The drawn text of each named object (the last drawing of a name that
    // repeats with its band).
    QHash<QString, QString> named;
    // A plain description for tests and logs: per page its objects, each with
    // its kind, box and text.
    QString describe() const;
};

// Lays the template out over the data. A band that does not fit below the
// bands before it starts a new page; one taller than a page's free height is
// split between lines of its growing texts across pages. A text never cuts a
// number: a line of a text that does not wrap (or a number in one that
// wraps) wider than its box is drawn smaller, down to half the object's
// size, so that it fits whole. Nothing, with the error, on a fault of a
// text's expression (an unknown object, a division by zero, a number too
// large), for a number that does not fit its box even at half its size, for
// a band taller than a page that cannot be split there (named with its
// record), or when the report runs past its page limit.
std::optional<ReportDocument> LayoutReport(const ReportTemplate& tmpl, const ReportData& data, ReportError* error);

// Paints one page into `target` (device units), scaled to fit its width.
void PaintPage(QPainter& painter, const ReportDocument& doc, int page, const QRectF& target);
// One page as a picture at `dpi` dots per inch.
QImage RenderPage(const ReportDocument& doc, int page, double dpi);
// Every page to a printer, one copy; the job takes the document's title.
bool PrintReport(const ReportDocument& doc, QPrinter& printer, QString* error);
// Writes a PDF file or an RTF file, replacing it atomically.
bool ExportPdf(const ReportDocument& doc, const QString& path, QString* error);
bool ExportRtf(const ReportDocument& doc, const QString& path, QString* error);
// The RTF document: objects in reading order, one table row per line of
// objects, a page break between pages.
void BuildRtfDocument(const ReportDocument& doc, QTextDocument* out);

}  // namespace qvreport
