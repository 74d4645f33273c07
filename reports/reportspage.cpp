/*
 * Runs the reports page over widgets that already sit in the main window: two summary grids, each
 * with a chart, and a grid of invoice warnings, all filled from the qvreports loaders and chart
 * builders. The constructor finds the grids and date pickers by object name and adds a chart
 * inspector beside each summary grid (filter, legend box, colour edits, pointer value). It then
 * connects a date change to reloading a grid together with its chart, while a change of filter,
 * user, legend or colour only redraws the chart. Each load takes its period from two pickers
 * through ReportPeriod, clears the grid with resetGrid, writes one row per record and ends with
 * finishGrid, which sizes the columns and fits the name column. InstallReportsPage creates the
 * page, hands the window its refresh and parameter-name hooks, and loads at once when a database
 * is already open.
 */
#include "reports/reportspage.h"

#include "reports/reportscharts.h"
#include "reports/reportslogic.h"
#include "data/colors.h"
#include "data/dates.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "network/sessionlog.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QCursor>
#include <QGroupBox>
#include <QToolTip>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <QTableWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

// The title of the message boxes that grdReportsInvoicesDblClick shows.
const QString kCaption = QStringLiteral("Quorvel");
// The page's object name and the first part of every text key that lookupText and
// TranslatedColumnTitles use.
const QString kSection = QStringLiteral("ReportsPage");

// Column 0 holds the hidden ID, 1 the running number, 2 the check box, 3 the trend picture and 4
// the user. Columns 9 to 13 are the five parameters: LoadInvoiceParameters gives them the
// parameter names as titles and hides each one that has no name.
const QStringList kInvoicesColumns = {QStringLiteral("ID"),          QStringLiteral("#"),
                                      QString(),                     QString(),
                                      QStringLiteral("User"),        QStringLiteral("Count"),
                                      QStringLiteral("Withdrawals"), QStringLiteral("Deposits"),
                                      QStringLiteral("Fee"),         QStringLiteral("Parameter 1"),
                                      QStringLiteral("Parameter 2"), QStringLiteral("Parameter 3"),
                                      QStringLiteral("Parameter 4"), QStringLiteral("Parameter 5")};
// Columns 6 and 9 hold the B sums and show only in hidden mode (setUpGrids). The value order of
// LoadProjectsSummary follows these titles from column 5 on.
const QStringList kProjectsColumns = {QStringLiteral("ID"),        QStringLiteral("#"),
                                      QString(),                   QString(),
                                      QStringLiteral("User"),      QStringLiteral("Withdrawals"),
                                      QStringLiteral("Entrate B"), QStringLiteral("Deposits"),
                                      QStringLiteral("Movements"), QStringLiteral("Movimenti B"),
                                      QStringLiteral("Common cash flows"), QStringLiteral("Procreeds")};
// The status picture sits in column 2, with no check box. Columns 5/6 and 7/8 are the pairs that
// LoadInvoiceWarnings compares.
const QStringList kWarningsColumns = {QStringLiteral("ID"),          QStringLiteral("#"),
                                      QString(),                     QStringLiteral("Project"),
                                      QStringLiteral("Invoices"),    QStringLiteral("Withdrawals"),
                                      QStringLiteral("On invoice"),  QStringLiteral("Deposits"),
                                      QStringLiteral("On invoice"),  QStringLiteral("From"),
                                      QStringLiteral("To")};

// The background of the rows at an even index, which are the first, third and so on as shown.
const QColor kEvenRow(0xFE, 0xFC, 0xF5);
const QColor kPositive(0, 0x80, 0);
const QColor kNegative(0xFF, 0, 0);

// The key is "ReportsPage.<key>", and the English text is passed along with it.
QString lookupText(const QString& key, const QString& text)
{
    return qvi18n::languageManager().lookup(kSection + QLatin1Char('.') + key, text);
}

// The trend pictures by the sign of a sum: up, flat, down.
QPixmap trendPicture(int image)
{
    // The picture list is loaded once, at the first call. The map turns a TrendImage number into a
    // list index: 0 (above zero) becomes entry 2, 1 becomes entry 0, 2 becomes entry 1.
    static const QList<QPixmap> flows = qvicons::FlussiImageList();
    static const int map[3] = {2, 0, 1};
    // An out-of-range number or a list that is too short gives a null pixmap, and startRow then
    // shows the number itself.
    return image >= 0 && image < 3 && map[image] < flows.size() ? flows[map[image]] : QPixmap();
}

// Each call makes a new item and hands it to the grid, which replaces any item already there. The
// item is returned so that callers can align it, colour it or give it a tip.
QTableWidgetItem* cell(QTableWidget& grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    if (row % 2 == 0)
        item->setBackground(kEvenRow);
    grid.setItem(row, column, item);
    return item;
}

// A sum too large to hold shows no number: an empty cell that says why.
const char kTooLarge[] = "The sum is too large to show.";

// A default (invalid) QColor for `above` or `below` leaves that side in the grid's own colour; a
// zero sum is never coloured.
void moneyCell(QTableWidget& grid, int row, int column, const TExactAmount& value, const QColor& above,
               const QColor& below)
{
    const bool shown = !value.tooLarge();
    // For a sum that is too large, MoneyText gives the empty text, so the cell is blank and only
    // its tip explains it.
    QTableWidgetItem* item = cell(grid, row, column, qvreports::MoneyText(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!shown) {
        item->setToolTip(lookupText(QStringLiteral("SumTooLarge"), QLatin1String(kTooLarge)));
        return;
    }
    if (value.sign() > 0 && above.isValid())
        item->setForeground(above);
    else if (value.sign() < 0 && below.isValid())
        item->setForeground(below);
}

// The ID, the running number, the check box when the picture is in column 3,
// and the picture (or, without one, the number it stands for).
void startRow(QTableWidget& grid, int row, qint64 id, int imageColumn, int image, const QPixmap& picture)
{
    // selectedId reads the record's ID back from the text of this hidden column.
    cell(grid, row, 0, QString::number(id));
    // Running numbers start at 1.
    cell(grid, row, 1, QString::number(row + 1));
    // Only the summary grids pass column 3. The warnings grid passes 2, so there the picture takes
    // the check box's column.
    if (imageColumn > 2) {
        QTableWidgetItem* check = cell(grid, row, 2, QString());
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
    }
    QTableWidgetItem* item = cell(grid, row, imageColumn, picture.isNull() ? QString::number(image) : QString());
    // UserRole keeps the image number, whether or not a picture is shown.
    item->setData(Qt::UserRole, image);
    if (!picture.isNull())
        item->setData(Qt::DecorationRole, picture);
}

QIcon swatch(const QColor& colour)
{
    // A 14 by 14 square of the colour, used as the icon of a colour button.
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

void resetGrid(QTableWidget& grid, int rows)
{
    // Updates stay off until finishGrid turns them back on, so each resetGrid must be followed by
    // a finishGrid. clearContents keeps the header titles.
    grid.setUpdatesEnabled(false);
    grid.clearContents();
    grid.setRowCount(rows);
}

// The grid's name column (the user, the project) and the width its texts want.
const char* const kNameColumn = "qvNameColumn";
// The width the name column took from resizeColumnToContents; finishGrid stores it so that a wider
// room can give it back.
const char* const kNameWidth = "qvNameWidth";

// A grid narrower than all its columns takes the room from its name column,
// down to the column's title, so that the sums and dates beside it stay whole
// in view as long as they can; a name then cut tips its whole text. Past that
// the grid scrolls sideways, every column whole.
void fitNameColumn(QTableWidget& grid)
{
    bool ok = false;
    const int name = grid.property(kNameColumn).toInt(&ok);
    // Nothing is done before the first finishGrid, because the property is still unset and toInt
    // reports failure.
    if (!ok || name < 0 || name >= grid.columnCount() || grid.isColumnHidden(name))
        return;
    const int natural = grid.property(kNameWidth).toInt();
    int others = 0;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (c != name && !grid.isColumnHidden(c))
            others += grid.columnWidth(c);
    // The narrowest width allowed: the width the header wants for the column title.
    const int least = grid.horizontalHeader()->sectionSizeHint(name);
    // Example: viewport 600, other columns 450, title 60, natural 200 gives clamp(150, 60, 200) =
    // 150, so the name is cut and tips. At viewport 400 the result is 60 and the grid scrolls; at
    // 800 it is 200. Taking the max keeps the upper bound at least the lower one, as std::clamp
    // requires.
    const int width = std::clamp(grid.viewport()->width() - others, least, std::max(least, natural));
    if (width != grid.columnWidth(name))
        grid.setColumnWidth(name, width);
    const bool cut = width < natural;
    // The tips are set on every row, and cleared again once the column is wide enough for the
    // names.
    for (int r = 0; r < grid.rowCount(); ++r)
        if (QTableWidgetItem* item = grid.item(r, name))
            item->setToolTip(cut ? item->text() : QString());
}

// Fits the name column again whenever the grid's room changes.
class TNameColumnFitter : public QObject {
public:
    // The fitter is the grid's child, so it is deleted with the grid. It watches the viewport
    // because the viewport's size is the room the columns share.
    explicit TNameColumnFitter(QTableWidget& grid) : QObject(&grid), grid_(grid)
    {
        grid.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fitNameColumn(grid_);
        // Returning false lets the resize go on to the viewport.
        return false;
    }

private:
    QTableWidget& grid_;
};

// The text columns from `first` on as wide as their texts and titles, the
// name column at `first` fitted to the room (fitNameColumn).
void finishGrid(QTableWidget& grid, int first)
{
    // The columns before `first` (ID, number, check box, picture) keep the fixed widths set in
    // setUpGrids.
    for (int c = first; c < grid.columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            grid.resizeColumnToContents(c);
    // `first` is the name column: 4 in the summary grids, 3 in the warnings grid.
    grid.setProperty(kNameColumn, first);
    // The natural width is recorded after the resize, before fitNameColumn may narrow the column.
    grid.setProperty(kNameWidth, grid.columnWidth(first));
    fitNameColumn(grid);
    // This ends the update pause that resetGrid started.
    grid.setUpdatesEnabled(true);
}

void setColumns(QTableWidget& grid, const QStringList& designed)
{
    // The translated titles are used only when their count matches the designed list; otherwise
    // the English titles are used.
    const QStringList titles = TranslatedColumnTitles(kSection, grid.objectName(), designed);
    grid.setColumnCount(int(designed.size()));
    grid.setHorizontalHeaderLabels(titles.size() == designed.size() ? titles : designed);
    grid.setColumnHidden(0, true);
    grid.verticalHeader()->hide();
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
}

qint64 selectedId(const QTableWidget& grid)
{
    const int row = grid.currentRow();
    // The result is 0 when there is no current row, no ID item, or no selection. toLongLong of a
    // text that is not a number also gives 0, and callers treat 0 or less as nothing chosen.
    if (row < 0 || !grid.item(row, 0) || grid.selectedItems().isEmpty())
        return 0;
    return grid.item(row, 0)->text().toLongLong();
}

// Draws a description: one bar series with a set per member, the lines on
// the same axes, centred on their buckets.
// The days a bucket covers, "dd/MM/yyyy - dd/MM/yyyy": a bucket ends the day
// before the next one starts (whose first instant may be past midnight), the
// last one on its end.
QStringList bucketDays(const QList<qvreports::TBucket>& buckets)
{
    QStringList days;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        // Example: for buckets [01/01, 11/01), [11/01, 21/01) and so on, the first reads
        // "01/01/yyyy - 10/01/yyyy". The last bucket is closed, so it shows its own end day.
        const QDate last = i + 1 < buckets.size() ? buckets[i].end.date().addDays(-1) : buckets[i].end.date();
        days << buckets[i].start.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ")
                    + last.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return days;
}

// The power of ten the value axis counts in: none while its plain labels
// (as many decimals as its step needs) fit the room the chart leaves at its
// side in the smallest window; otherwise the one that brings every label
// under ten, so that "10000000000000000.0" is not cut to "1000...".
int valueScale(double low, double high)
{
    // The probe axis is never shown; it only supplies the nice range and the label font that a
    // real axis would use.
    QValueAxis probe;
    probe.setRange(low, high);
    probe.applyNiceNumbers();
    // At least two ticks, so the step below never divides by zero.
    const int ticks = std::max(2, probe.tickCount());
    const double step = (probe.max() - probe.min()) / (ticks - 1);
    // Example: a step of 0.25 gives floor(log10) = -1, so 1 + 1 = 2 decimals. A step of 1000 gives
    // floor 3, so max(-3, 0) + 1 = 1 decimal.
    const int decimals = step > 0 ? std::max(int(-std::floor(std::log10(step))), 0) + 1 : 1;
    const QFontMetrics metrics(probe.labelsFont());
    int widest = 0;
    for (int i = 0; i < ticks; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(probe.min() + i * step, 'f', decimals)));
    // The label "-1000.0" sets the width limit for plain labels.
    if (widest <= metrics.horizontalAdvance(QStringLiteral("-1000.0")))
        return 0;
    // Example: a range up to 2e16 gives floor(log10(2e16)) = 16, so the labels count in units of
    // 1e16.
    return int(std::floor(std::log10(std::max(std::abs(probe.min()), std::abs(probe.max())))));
}

// Set on a chart view once a chart of ours is drawn in it.
constexpr const char* kDrawn = "qvChartDrawn";
// On a chart view: the label under it that shows the chart's legend.
constexpr const char* kLegend = "qvChartLegend";

// Numbers every step-th bucket under the plot, the step the smallest whose
// numbers the plot's width holds whole: the chart cuts a number wider than
// its share of the axis to "...", so ten buckets in a narrow window would
// read as dots. Beside its text a number needs room for the label's own
// margins and a gap to the next one.
void numberBuckets(QCategoryAxis& axis, int buckets, qreal plotWidth)
{
    const QFontMetricsF metrics(axis.labelsFont());
    // The room one number needs: the width of the largest bucket number plus two line heights for
    // margins and gap.
    const qreal needed = metrics.horizontalAdvance(QString::number(std::max(buckets, 1))) + 2 * metrics.height();
    const qreal share = buckets > 0 ? plotWidth / buckets : 0;
    // Example: a 300-pixel plot with 10 buckets gives a share of 30. A need of 46 gives step
    // ceil(46 / 30) = 2, so the labels are 1, 3, 5, 7 and 9. A width of 0, as on the first call,
    // gives step 1.
    const int step = share > 0 ? std::max(1, int(std::ceil(needed / share))) : 1;
    // plotAreaChanged fires at every layout, so the labels are rebuilt only when the step changes.
    if (axis.property("qvStep").toInt() == step)
        return;
    axis.setProperty("qvStep", step);
    for (const QString& label : axis.categoriesLabels())
        axis.remove(label);
    for (int i = 1; i <= buckets; i += step)
        axis.append(QString::number(i), i - 1);
    // An axis without labels draws its title at the chart's top left.
    if (buckets == 0)
        axis.append(QStringLiteral(" "), 0);
}

// The legend under the chart: the chart's own legend takes a narrow column
// beside a small chart and cuts the names to "Withdra...", and
// across the top or bottom it cuts them further. Here the items wrap onto as
// many rows as the width needs, each name on one row; the tip lists them all
// for a name wider than the chart itself.
void showLegend(QLabel& legend, const qvreports::TChartDescription& description)
{
    QStringList items;
    QStringList names;
    for (const qvreports::TChartSeries& s : description.series) {
        // A filled square marks a bar series, and a heavy line marks a line series.
        const QChar marker = s.kind == qvreports::TChartSeries::Bars ? QChar(0x25A0) : QChar(0x2501);
        QString name = s.caption.toHtmlEscaped();
        // The spaces inside a name become non-breaking, so the label wraps only between items.
        name.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        items << QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3").arg(s.colour.name(), marker, name);
        names << s.caption;
    }
    legend.setText(items.join(QStringLiteral("&nbsp;&nbsp; ")));
    legend.setToolTip(names.join(QLatin1Char('\n')));
    // The label shows only when the legend box is checked and there is at least one series.
    legend.setVisible(description.legend && !items.isEmpty());
}

void drawChart(QChartView& view, const qvreports::TChartDescription& description,
               const QList<qvreports::TBucket>& bucketTable = {})
{
    // A new chart is built at every draw, and the old one is deleted at the end.
    auto* chart = new QChart;
    chart->setTitle(lookupText(QStringLiteral("ChartTitle"), QStringLiteral("Chart")));
    // The narrowest window leaves the chart little room: none of it goes to
    // margins round the plot.
    chart->setMargins(QMargins(4, 4, 8, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // The buckets' numbers sit under their bars; a value axis of categories
    // (rather than a bar category axis) may leave some of them out.
    auto* axisX = new QCategoryAxis(chart);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setTitleText(lookupText(QStringLiteral("ChartTime"), QStringLiteral("Time")));
    auto* axisY = new QValueAxis(chart);
    axisY->setTitleText(lookupText(QStringLiteral("ChartDollars"), QStringLiteral("Dollars")));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // A point left out (a sum too large to draw) leaves its bucket empty.
    qsizetype buckets = 0;
    // low and high start at 0, so the value axis always includes zero.
    double low = 0, high = 0;
    for (const qvreports::TChartSeries& s : description.series)
        for (const QPointF& p : s.points) {
            // Points are numbered from 1, so the largest x is the bucket count.
            buckets = std::max(buckets, qsizetype(p.x()));
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    // Large sums are drawn in units of a power of ten the axis title names.
    const int scale = valueScale(low, high > low ? high : low + 1);
    const double unit = std::pow(10.0, scale);
    if (scale > 0) {
        axisY->setTitleText(axisY->titleText() + QStringLiteral(" (\u00d71e%1)").arg(scale));
        axisY->setLabelFormat(QStringLiteral("%g"));
        low /= unit;
        high /= unit;
    }
    // eventFilter multiplies the pointer's axis value by this unit to give dollars again.
    chart->setProperty("qvValueUnit", unit);
    auto* bars = new QBarSeries(chart);
    QList<QLineSeries*> lines;
    for (const qvreports::TChartSeries& s : description.series) {
        if (s.kind == qvreports::TChartSeries::Bars) {
            auto* set = new QBarSet(s.caption, bars);
            set->setColor(s.colour);
            // Each set has one value per bucket. A bucket with no point for the set stays at 0.
            QList<qreal> values(buckets, 0.0);
            for (const QPointF& p : s.points)
                values[qsizetype(p.x()) - 1] = p.y() / unit;
            set->append(values);
            bars->append(set);
        } else {
            auto* line = new QLineSeries(chart);
            line->setName(s.caption);
            line->setColor(s.colour);
            for (const QPointF& p : s.points)
                line->append(p.x() - 1, p.y() / unit);
            lines.append(line);
        }
    }
    axisX->setStartValue(-0.5);
    // Bucket i is centred on i - 1, so the range runs from half a bucket before the first to half
    // a bucket after the last. With no buckets it is -0.5..0.5.
    axisX->setRange(-0.5, std::max<qsizetype>(buckets, 1) - 0.5);
    // The first labelling uses step 1, until plotAreaChanged reports the real width. The
    // connection's context is the axis, so the lambda goes away with it.
    numberBuckets(*axisX, int(buckets), 0);
    QObject::connect(chart, &QChart::plotAreaChanged, axisX, [axisX, buckets](const QRectF& plot) {
        numberBuckets(*axisX, int(buckets), plot.width());
    });
    chart->addSeries(bars);
    bars->attachAxis(axisX);
    bars->attachAxis(axisY);
    for (QLineSeries* line : lines) {
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    // The range is set after the series are attached, and applyNiceNumbers then rounds its ends.
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
    // The chart's own legend stays hidden; the label under the view shows the legend instead.
    chart->legend()->setVisible(false);
    if (auto* legend = qobject_cast<QLabel*>(view.property(kLegend).value<QObject*>()))
        showLegend(*legend, description);
    // ChartText reads this property.
    chart->setProperty("qvDescription", description.text());
    // The axis numbers the buckets; the pointer over a bar tells its days.
    const QStringList days = bucketDays(bucketTable);
    chart->setProperty("qvBucketDays", days);
    // The hovered index is the bucket index into `days`. With the default empty bucket table, no
    // tip is shown.
    QObject::connect(bars, &QBarSeries::hovered, chart, [days](bool over, int index, QBarSet*) {
        if (over && index >= 0 && index < days.size())
            QToolTip::showText(QCursor::pos(), days[index]);
        else
            QToolTip::hideText();
    });
    QChart* old = view.chart();
    // setChart takes the new chart and releases the old one without deleting it, so the old chart
    // is deleted here.
    view.setChart(chart);
    delete old;
    // This marks the view as drawn, so its Show event no longer draws the empty chart.
    view.setProperty(kDrawn, true);
}

}  // namespace

// The parent is the pagReports widget of the page window. The order of the steps matters:
// setUpGrids, then setUpInspectors, which creates the filters, legend boxes and colour edits that
// the connections below use, and ApplyTranslation last, once every labelled widget exists.
TReportsPage::TReportsPage(TPageContext& window, TReportsPageContext context)
    : TranslatedWindow<QWidget>(window.PageWindow().findChild<QWidget*>(QStringLiteral("pagReports")))
    , window_(window)
    , context_(std::move(context))
{
    setObjectName(kSection);
    hide();
    invoicesGrid_ = window.PageWindow().findChild<QTableWidget*>(QStringLiteral("grdSummaryInvoices"));
    projectsGrid_ = window.PageWindow().findChild<QTableWidget*>(QStringLiteral("grdSummaryProjects"));
    warningsGrid_ = window.PageWindow().findChild<QTableWidget*>(QStringLiteral("grdReportsInvoices"));
    // One fitter per grid that was found; it refits the name column whenever the grid's viewport
    // is resized.
    for (QTableWidget* grid : {invoicesGrid_, projectsGrid_, warningsGrid_})
        if (grid)
            new TNameColumnFitter(*grid);
    const auto picker = [&window](const char* name) { return window.PageWindow().findChild<QDateEdit*>(QLatin1String(name)); };
    invoicesFrom_ = picker("insItemSummaryInvoicesFrom");
    invoicesTo_ = picker("insItemSummaryInvoicesTo");
    projectsFrom_ = picker("insItemSummaryProjectsFrom");
    projectsTo_ = picker("insItemSummaryProjectsTo");
    warningsFrom_ = picker("insItemWarningInvoicesFrom");
    warningsTo_ = picker("insItemWarningInvoicesTo");
    invoicesUser_ = window.PageWindow().findChild<QComboBox*>(QStringLiteral("insItemSummaryInvoicesUser"));
    projectsUser_ = window.PageWindow().findChild<QComboBox*>(QStringLiteral("insItemSummaryProjectsUser"));
    // The boxes keep the width they had before the names came in, so a long
    // name is cut in them: the tip reads it whole.
    for (QComboBox* box : {invoicesUser_, projectsUser_})
        if (box)
            connect(box, &QComboBox::currentTextChanged, box, [box](const QString& text) { box->setToolTip(text); });
    setUpGrids();
    setUpInspectors();

    if (auto* link = window.PageWindow().findChild<QAbstractButton*>(QStringLiteral("lnkSummary")))
        connect(link, &QAbstractButton::clicked, this, &TReportsPage::lnkSummaryClick);
    if (auto* link = window.PageWindow().findChild<QAbstractButton*>(QStringLiteral("lnkWarning")))
        connect(link, &QAbstractButton::clicked, this, &TReportsPage::lnkWarningClick);
    // A date change reloads the summary grid and redraws its chart.
    const auto invoicesEdited = [this] {
        LoadInvoicesSummary();
        BuildInvoicesChart();
    };
    const auto projectsEdited = [this] {
        LoadProjectsSummary();
        BuildProjectsChart();
    };
    for (QDateEdit* p : {invoicesFrom_, invoicesTo_})
        connect(p, &QDateEdit::dateChanged, this, invoicesEdited);
    for (QDateEdit* p : {projectsFrom_, projectsTo_})
        connect(p, &QDateEdit::dateChanged, this, projectsEdited);
    // Only the charts read the user, the filter, the legend and the colours.
    connect(invoicesFilter_, &QComboBox::activated, this, &TReportsPage::BuildInvoicesChart);
    connect(projectsFilter_, &QComboBox::activated, this, &TReportsPage::BuildProjectsChart);
    connect(invoicesUser_, &QComboBox::activated, this, &TReportsPage::BuildInvoicesChart);
    connect(projectsUser_, &QComboBox::activated, this, &TReportsPage::BuildProjectsChart);
    connect(invoicesLegend_, &QCheckBox::toggled, this, &TReportsPage::BuildInvoicesChart);
    connect(projectsLegend_, &QCheckBox::toggled, this, &TReportsPage::BuildProjectsChart);
    // The charts follow colour edits only when editing is finished, not at each keystroke; the
    // swatch follows every keystroke (chartInspector).
    for (QLineEdit* e : invoicesColours_)
        connect(e, &QLineEdit::editingFinished, this, &TReportsPage::BuildInvoicesChart);
    for (QLineEdit* e : projectsColours_)
        connect(e, &QLineEdit::editingFinished, this, &TReportsPage::BuildProjectsChart);
    // The warnings have no chart, so their dates reload only the grid.
    for (QDateEdit* p : {warningsFrom_, warningsTo_})
        connect(p, &QDateEdit::dateChanged, this, &TReportsPage::LoadInvoiceWarnings);
    connect(invoicesGrid_, &QTableWidget::cellDoubleClicked, this, &TReportsPage::grdSummaryInvoicesCellDblClick);
    connect(warningsGrid_, &QTableWidget::cellDoubleClicked, this, &TReportsPage::grdReportsInvoicesDblClick);
    // Every header click reaches ToggleChecks, which acts only on column 2.
    for (QTableWidget* grid : {invoicesGrid_, projectsGrid_})
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [grid](int column) { ToggleChecks(*grid, column); });
    ApplyTranslation();
}

TReportsPage::~TReportsPage() = default;

void TReportsPage::setUpGrids()
{
    setColumns(*invoicesGrid_, kInvoicesColumns);
    setColumns(*projectsGrid_, kProjectsColumns);
    setColumns(*warningsGrid_, kWarningsColumns);
    // Columns 6 and 9 of the projects grid are its two B columns.
    projectsGrid_->setColumnHidden(6, !window_.HiddenModeOn());
    projectsGrid_->setColumnHidden(9, !window_.HiddenModeOn());
    for (QTableWidget* grid : {invoicesGrid_, projectsGrid_}) {
        // Fixed widths for the number, check box and picture columns; finishGrid sizes the columns
        // after them.
        grid->setColumnWidth(1, 36);
        grid->setColumnWidth(2, 24);
        grid->setColumnWidth(3, 24);
    }
    // The warnings grid has no check box: its picture is in column 2.
    warningsGrid_->setColumnWidth(1, 36);
    warningsGrid_->setColumnWidth(2, 24);
}

void TReportsPage::setUpInspectors()
{
    // Only the charts read the filter; the grids always list every user.
    invoicesFilter_ = new QComboBox(invoicesGrid_->parentWidget());
    invoicesFilter_->setObjectName(QStringLiteral("insItemSummaryInvoicesFilter"));
    projectsFilter_ = new QComboBox(projectsGrid_->parentWidget());
    projectsFilter_->setObjectName(QStringLiteral("insItemSummaryProjectsFilter"));
    // This gives the invoice filter its four fixed entries and hides all five parameter columns.
    // invoicesColours_ is still empty here, so the colour rows are hidden later, when
    // ApplyTranslation calls it again.
    LoadInvoiceParameters({});
    for (const char* entry : {"None", "Withdrawal", "Deposit", "Movements", "Common cash flow", "Proceeds "})
        projectsFilter_->addItem(QString::fromLatin1(entry), projectsFilter_->count());
    // The caption and the filter go before the period row's last item. Without that row the filter
    // keeps its parent but is not placed in any layout.
    const auto place = [](QTableWidget* grid, const char* period, const char* label, QComboBox* filter) {
        auto* row = grid->parentWidget()->findChild<QHBoxLayout*>(QLatin1String(period));
        if (!row)
            return;
        auto* caption = new QLabel(QStringLiteral("Filter"), grid->parentWidget());
        caption->setObjectName(QLatin1String(label));
        row->insertWidget(row->count() - 1, caption);
        row->insertWidget(row->count() - 1, filter);
    };
    place(invoicesGrid_, "laySummaryInvoicesPeriod", "lblSummaryInvoicesFilter", invoicesFilter_);
    place(projectsGrid_, "laySummaryProjectsPeriod", "lblSummaryProjectsFilter", projectsFilter_);
    // BuildInvoicesChart reads these nine colours by position: 0 to 2 for withdrawals, deposits
    // and fee, 3 to 7 for the parameters, and 8 for the total.
    chartInspector(invoicesGrid_, QStringLiteral("SummaryInvoices"),
                   {"Withdrawals", "Deposits", "Fee", "Parameter1", "Parameter2", "Parameter3", "Parameter4",
                    "Parameter5", "Total"},
                   {"#3465A4", "#CC0000", "#73D216", "#75507B", "#EDD400", "#C7B299", "#C17D11", "#BABDB6",
                    "#F57900"},
                   &invoicesLegend_, invoicesColours_, &invoicesValue_, &invoicesChart_,
                   &TReportsPage::BuildInvoicesChart);
    // BuildProjectsChart reads these six colours by position, 0 to 5.
    chartInspector(projectsGrid_, QStringLiteral("SummaryProjects"),
                   {"Withdrawals", "Deposits", "Movements", "Common cash flow", "Proceeds", "Total"},
                   {"#3465A4", "#CC0000", "#75507B", "#EDD400", "#73D216", "#F57900"}, &projectsLegend_,
                   projectsColours_, &projectsValue_, &projectsChart_, &TReportsPage::BuildProjectsChart);
}

// The legend box, value edit and chart view come back through the pointer arguments, and the
// colour edits are appended to `colourItems`. The object names, built from the prefix and the row
// number (for example lblSummaryInvoicesColour3), are the names that LoadInvoiceParameters and
// ApplyTranslation look up.
QGroupBox* TReportsPage::chartInspector(QTableWidget* grid, const QString& prefix, const QStringList& colourNames,
                                        const QStringList& colours, QCheckBox** legend,
                                        QList<QLineEdit*>& colourItems, QLineEdit** value, QChartView** chart,
                                        void (TReportsPage::*build)())
{
    QWidget* tab = grid->parentWidget();
    auto* box = new QGroupBox(QStringLiteral("Chart"), tab);
    box->setObjectName(QStringLiteral("grp") + prefix + QStringLiteral("Chart"));
    auto* form = new QFormLayout(box);
    *legend = new QCheckBox(QStringLiteral("Show legend"), box);
    (*legend)->setObjectName(QStringLiteral("insItem") + prefix + QStringLiteral("ChartLegend"));
    (*legend)->setChecked(true);
    form->addRow(*legend);
    for (int i = 0; i < colourNames.size(); ++i) {
        // Web colour texts, typed or chosen in the colour dialog; one that
        // cannot be read draws white.
        const QString number = QString::number(i);
        auto* item = new QWidget(box);
        item->setObjectName(QStringLiteral("wgt") + prefix + QStringLiteral("Colour") + number);
        auto* itemRow = new QHBoxLayout(item);
        itemRow->setContentsMargins(0, 0, 0, 0);
        itemRow->setSpacing(2);
        auto* edit = new QLineEdit(colours[i], item);
        edit->setObjectName(QStringLiteral("insItem") + prefix + QStringLiteral("Colour") + number);
        auto* button = new QToolButton(item);
        button->setObjectName(QStringLiteral("btn") + prefix + QStringLiteral("Colour") + number);
        button->setIcon(swatch(HtmlToColor(edit->text())));
        itemRow->addWidget(edit, 1);
        itemRow->addWidget(button);
        auto* label = new QLabel(colourNames[i], box);
        label->setObjectName(QStringLiteral("lbl") + prefix + QStringLiteral("Colour") + number);
        form->addRow(label, item);
        colourItems.append(edit);
        connect(edit, &QLineEdit::textChanged, button,
                [button](const QString& text) { button->setIcon(swatch(HtmlToColor(text))); });
        // The button opens the colour dialog with the row's label as its caption, and redraws
        // through `build`.
        connect(button, &QToolButton::clicked, this,
                [this, edit, label, build] { pickColour(edit, label->text(), build); });
    }
    *value = new QLineEdit(QStringLiteral("0"), box);
    (*value)->setObjectName(QStringLiteral("insItem") + prefix + QStringLiteral("ChartValue"));
    (*value)->setReadOnly(true);
    auto* valueLabel = new QLabel(QStringLiteral("Value"), box);
    valueLabel->setObjectName(QStringLiteral("lbl") + prefix + QStringLiteral("ChartValue"));
    form->addRow(valueLabel, *value);

    *chart = new QChartView(tab);
    (*chart)->setObjectName(QStringLiteral("chr") + prefix);
    (*chart)->setMinimumHeight(220);
    (*chart)->setRenderHint(QPainter::Antialiasing);
    (*chart)->setCursor(Qt::CrossCursor);
    (*chart)->setMouseTracking(true);
    (*chart)->viewport()->setMouseTracking(true);
    (*chart)->viewport()->installEventFilter(this);
    // The empty chart is drawn when the view first shows, unless a summary
    // has drawn one before: its axes cost a layout at every resize, and the
    // window lays out its hidden pages as it opens.
    (*chart)->installEventFilter(this);

    auto* legendItems = new QLabel(tab);
    legendItems->setObjectName(QStringLiteral("lbl") + prefix + QStringLiteral("ChartLegend"));
    legendItems->setWordWrap(true);
    legendItems->setTextFormat(Qt::RichText);
    legendItems->hide();
    (*chart)->setProperty(kLegend, QVariant::fromValue<QObject*>(legendItems));

    auto* drawing = new QVBoxLayout;
    drawing->setSpacing(2);
    drawing->addWidget(*chart, 1);
    drawing->addWidget(legendItems);
    auto* row = new QHBoxLayout;
    row->addLayout(drawing, 1);
    row->addWidget(box);
    // The chart and its legend stand in a column to the left of the inspector box. The row is
    // added with stretch 1, and only when the tab's layout is a box layout.
    if (auto* column = qobject_cast<QBoxLayout*>(tab->layout()))
        column->addLayout(row, 1);
    return box;
}

void TReportsPage::pickColour(QLineEdit* item, const QString& caption, void (TReportsPage::*build)())
{
    qvi18n::ColourRequest request;
    request.caption = caption;
    request.initial = HtmlToColor(item->text());
    request.parent = window();
    const std::optional<QColor> chosen = qvi18n::prompter().colour(request);
    // A cancelled dialog or an invalid colour leaves the text and the chart as they were.
    if (!chosen || !chosen->isValid())
        return;
    item->setText(ColorToHtml(*chosen));
    (this->*build)();
}

QColor TReportsPage::colourOf(const QList<QLineEdit*>& items, int index) const
{
    // An index past the colour edits gives white.
    return index < items.size() ? HtmlToColor(items[index]->text()) : QColor(Qt::white);
}

void TReportsPage::BuildProjectsChart()
{
    orm::RestClient* client = window_.Session().DatabaseClient();
    // Without a database the chart is drawn empty and nothing is logged.
    if (!client) {
        drawChart(*projectsChart_, {});
        return;
    }
    qvreports::TProjectsChartRequest r;
    // The projects filter entries carry their own index, so the current index can serve as the
    // filter value.
    r.filter = projectsFilter_->currentIndex();
    // A combo entry with no data gives user ID 0.
    r.userId = projectsUser_->currentData().toLongLong();
    std::tie(r.from, r.to) = period(projectsFrom_, projectsTo_);
    r.hiddenMode = window_.HiddenModeOn();
    r.legend = projectsLegend_->isChecked();
    const auto& c = projectsColours_;
    r.colours = {colourOf(c, 0), colourOf(c, 1), colourOf(c, 2), colourOf(c, 3), colourOf(c, 4), colourOf(c, 5)};
    const auto chart = qvreports::BuildProjectsChart(*client, r);
    if (!chart)
        window_.SessionLog().AddLogLine(QStringLiteral("The projects chart could not be read."));
    else
        logLeftOut(QStringLiteral("projects"), chart->leftOut);
    // The buckets come from the same period as the request, so the day tips match the bars. A
    // chart that failed to load is drawn from an empty description.
    drawChart(*projectsChart_, chart.value_or(qvreports::TChartDescription{}), qvreports::ChartBuckets(r.from, r.to));
}

void TReportsPage::BuildInvoicesChart()
{
    orm::RestClient* client = window_.Session().DatabaseClient();
    if (!client) {
        drawChart(*invoicesChart_, {});
        return;
    }
    qvreports::TInvoicesChartRequest r;
    // The filter value is the entry's data, not its position. Unnamed parameters have no entry, so
    // with parameter 1 unnamed and parameter 2 named, the fifth entry carries 5.
    r.filter = invoicesFilter_->currentData().toInt();
    r.userId = invoicesUser_->currentData().toLongLong();
    std::tie(r.from, r.to) = period(invoicesFrom_, invoicesTo_);
    r.legend = invoicesLegend_->isChecked();
    const auto& c = invoicesColours_;
    r.withdrawals = colourOf(c, 0);
    r.deposits = colourOf(c, 1);
    r.fee = colourOf(c, 2);
    for (int k = 0; k < 5; ++k)
        r.parameters[k] = colourOf(c, 3 + k);
    r.total = colourOf(c, 8);
    r.parameterNames = parameterNames_;
    const auto chart = qvreports::BuildInvoicesChart(*client, r);
    if (!chart)
        window_.SessionLog().AddLogLine(QStringLiteral("The invoice chart could not be read."));
    else
        logLeftOut(QStringLiteral("invoice"), chart->leftOut);
    drawChart(*invoicesChart_, chart.value_or(qvreports::TChartDescription{}), qvreports::ChartBuckets(r.from, r.to));
}

QString TReportsPage::ChartText(const QChartView& view)
{
    // Without a chart the text is empty.
    return view.chart() ? view.chart()->property("qvDescription").toString() : QString();
}

bool TReportsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The first Show of a view that nothing has drawn into yet gets the empty chart.
    if (event->type() == QEvent::Show) {
        for (QChartView* view : {invoicesChart_, projectsChart_})
            if (view && watched == view && !view->property(kDrawn).toBool())
                drawChart(*view, {});
    }
    if (event->type() == QEvent::MouseMove) {
        for (auto [view, value] : {std::pair{invoicesChart_, invoicesValue_}, std::pair{projectsChart_, projectsValue_}}) {
            if (!view || watched != view->viewport())
                continue;
            QChart* chart = view->chart();
            // The position goes from viewport coordinates through the scene into chart
            // coordinates, so that it can be tested against the plot area.
            const QPointF at =
                chart ? chart->mapFromScene(view->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint()))
                      : QPointF();
            // A chart with no series, or a pointer outside the plot, shows "0".
            const bool inside = chart && !chart->series().isEmpty() && chart->plotArea().contains(at);
            const double unit = chart ? chart->property("qvValueUnit").toDouble() : 1.0;
            // The axis value is multiplied by the chart's unit to give dollars again. A missing
            // unit reads as 0, and 1 is used in its place.
            value->setText(inside ? qvreports::PointerValueText(chart->mapToValue(at).y() * (unit > 0 ? unit : 1.0))
                                  : QStringLiteral("0"));
        }
    }
    return TranslatedWindow<QWidget>::eventFilter(watched, event);
}

void TReportsPage::LoadInvoiceParameters(const QStringList& names)
{
    // parameterNames_ is kept so that ApplyTranslation can call this again with the same names.
    parameterNames_ = names;
    // Each entry carries its parameter number, so an unnamed parameter
    // between named ones shifts no later entry.
    invoicesFilter_->clear();
    const char* fixed[] = {"None", "Withdrawals", "Deposits", "Fee"};
    for (int i = 0; i < 4; ++i)
        invoicesFilter_->addItem(lookupText(QStringLiteral("Filter%1").arg(i), QString::fromLatin1(fixed[i])), i);
    for (int k = 0; k < 5; ++k) {
        // Names past the fifth are ignored, and a missing or empty name counts as unnamed.
        const QString name = k < names.size() ? names[k] : QString();
        const int column = 9 + k;
        invoicesGrid_->setColumnHidden(column, name.isEmpty());
        if (3 + k < invoicesColours_.size()) {
            // The colour row of parameter k is row 3 + k (chartInspector), and its label is found
            // by the name chartInspector gave it.
            invoicesColours_[3 + k]->parentWidget()->setVisible(!name.isEmpty());
            if (auto* label = window_.PageWindow().findChild<QLabel*>(QStringLiteral("lblSummaryInvoicesColour%1").arg(3 + k))) {
                label->setVisible(!name.isEmpty());
                if (!name.isEmpty())
                    label->setText(name);
            }
        }
        if (name.isEmpty())
            continue;
        // The parameter name replaces the column title. For this reason ApplyTranslation leaves
        // columns 9 and up of this grid alone.
        invoicesGrid_->setHorizontalHeaderItem(column, new QTableWidgetItem(name));
        invoicesFilter_->addItem(name, 4 + k);
    }
}

std::pair<QDateTime, QDateTime> TReportsPage::period(QDateEdit* from, QDateEdit* to) const
{
    // The two days are put in order and widened to whole days, the same bounds that the grids'
    // queries use.
    const qvreports::TPeriod p = qvreports::ReportPeriod(from->date(), to->date());
    return {p.from, p.to};
}

void TReportsPage::logLeftOut(const QString& chart, const QStringList& leftOut)
{
    // Each series that a chart left out gets its own line in the session log.
    for (const QString& what : leftOut)
        window_.SessionLog().AddLogLine(
            QStringLiteral("The %1 chart leaves out %2: the sum is too large to draw.").arg(chart, what));
}

void TReportsPage::LoadProjectsSummary()
{
    orm::RestClient* client = window_.Session().DatabaseClient();
    const auto [from, to] = period(projectsFrom_, projectsTo_);
    // Without a database the grid is emptied and nothing is logged; only a failed query is logged.
    const auto rows = client ? qvreports::LoadProjectsSummary(*client, from, to, window_.HiddenModeOn()) : std::nullopt;
    if (client && !rows)
        window_.SessionLog().AddLogLine(QStringLiteral("The projects summary could not be read."));
    QTableWidget& g = *projectsGrid_;
    resetGrid(g, rows ? int(rows->size()) : 0);
    for (int r = 0; rows && r < rows->size(); ++r) {
        const qvreports::TProjectsSummaryRow& s = (*rows)[r];
        // The row's trend picture follows the sign of its proceeds.
        const int trend = qvreports::TrendImage(s.proceeds());
        startRow(g, r, s.userId, 3, trend, trendPicture(trend));
        cell(g, r, 4, s.user);
        // The values follow the columns 5 to 11, B sums included. The B columns are filled even
        // while they are hidden.
        const TExactAmount values[] = {s.withdrawals, s.flowsB, s.deposits, s.movements, s.movementsB, s.common,
                                       s.proceeds()};
        for (int i = 0; i < 7; ++i)
            moneyCell(g, r, 5 + i, values[i], kPositive, kNegative);
    }
    finishGrid(g, 4);
}

void TReportsPage::LoadInvoicesSummary()
{
    orm::RestClient* client = window_.Session().DatabaseClient();
    const auto [from, to] = period(invoicesFrom_, invoicesTo_);
    const auto rows = client ? qvreports::LoadInvoicesSummary(*client, from, to) : std::nullopt;
    if (client && !rows)
        window_.SessionLog().AddLogLine(QStringLiteral("The invoice summary could not be read."));
    QTableWidget& g = *invoicesGrid_;
    resetGrid(g, rows ? int(rows->size()) : 0);
    for (int r = 0; rows && r < rows->size(); ++r) {
        const qvreports::TInvoicesSummaryRow& s = (*rows)[r];
        // The trend of an invoice row follows the sign of its fee.
        const int trend = qvreports::TrendImage(s.fee);
        startRow(g, r, s.userId, 3, trend, trendPicture(trend));
        cell(g, r, 4, s.user);
        cell(g, r, 5, QString::number(s.count))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Withdrawals and fee above 0 are green, every other sum above 0 red.
        moneyCell(g, r, 6, s.withdrawals, kPositive, {});
        moneyCell(g, r, 7, s.deposits, kNegative, {});
        moneyCell(g, r, 8, s.fee, kPositive, {});
        for (int k = 0; k < 5; ++k)
            moneyCell(g, r, 9 + k, s.parameters[k], kNegative, {});
    }
    finishGrid(g, 4);
}

void TReportsPage::LoadInvoiceWarnings()
{
    orm::RestClient* client = window_.Session().DatabaseClient();
    const auto [from, to] = period(warningsFrom_, warningsTo_);
    const auto rows = client ? qvreports::LoadInvoiceWarnings(*client, from, to) : std::nullopt;
    if (client && !rows)
        window_.SessionLog().AddLogLine(QStringLiteral("The invoice warnings could not be read."));
    QTableWidget& g = *warningsGrid_;
    resetGrid(g, rows ? int(rows->size()) : 0);
    for (int r = 0; rows && r < rows->size(); ++r) {
        const qvreports::TWarningRow& w = (*rows)[r];
        // Without a statusPicture callback the status number is shown in place of a picture.
        startRow(g, r, w.projectId, 2, w.status,
                 context_.statusPicture ? context_.statusPicture(w.status) : QPixmap());
        cell(g, r, 3, w.title);
        cell(g, r, 4, QString::number(w.invoices))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const bool pairs[] = {w.withdrawalsDiffer(), w.depositsDiffer()};
        const TExactAmount values[] = {w.withdrawals, w.withdrawalsOnInvoice, w.deposits, w.depositsOnInvoice};
        for (int i = 0; i < 4; ++i)
            moneyCell(g, r, 5 + i, values[i], {}, {});
        // moneyCell gave these cells no colour, so a differing pair turns red. Columns 5 and 6
        // share the first flag, and columns 7 and 8 share the second.
        for (int i = 0; i < 4; ++i)
            if (pairs[i / 2])
                g.item(r, 5 + i)->setForeground(kNegative);
        // UnreadableDateTipOf gives the tip for a date text (see TWarningRow::from).
        cell(g, r, 9, w.from)->setToolTip(UnreadableDateTipOf(w.from));
        cell(g, r, 10, w.to)->setToolTip(UnreadableDateTipOf(w.to));
    }
    finishGrid(g, 3);
}

// Reloads all three grids and both charts; this is the refresh hook that InstallReportsPage hands
// to the window.
void TReportsPage::RefreshSummaries()
{
    LoadInvoicesSummary();
    BuildInvoicesChart();
    LoadProjectsSummary();
    BuildProjectsChart();
    LoadInvoiceWarnings();
}

// The summary link reloads only the two summaries and their charts, not the warnings.
void TReportsPage::lnkSummaryClick()
{
    LoadInvoicesSummary();
    BuildInvoicesChart();
    LoadProjectsSummary();
    BuildProjectsChart();
}

void TReportsPage::lnkWarningClick() { LoadInvoiceWarnings(); }

void TReportsPage::grdSummaryInvoicesCellDblClick()
{
    // Nothing happens without a selected user with a positive ID, or without an openInvoiceList
    // callback.
    const qint64 user = selectedId(*invoicesGrid_);
    if (user <= 0 || !context_.openInvoiceList)
        return;
    // The invoice list opens over the same full-day period that the grid was loaded for.
    const auto [from, to] = period(invoicesFrom_, invoicesTo_);
    context_.openInvoiceList(user, from, to);
}

void TReportsPage::grdReportsInvoicesDblClick()
{
    // Without read access to projects the double click does nothing, not even the confirmation.
    if (!window_.Session().CheckAccess(AccessCode::ReadProjects))
        return;
    const qint64 project = selectedId(*warningsGrid_);
    if (project <= 0)
        return;
    if (qvi18n::prompter().message(kCaption, MSG_OPENITEM, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    // A missing showProject callback, or one that returns false, shows the not-found message.
    if (!context_.showProject || !context_.showProject(project))
        qvi18n::prompter().message(kCaption, MSG_ITEMNOTFOUND, MessageKind::Warning);
}

void TReportsPage::ToggleChecks(QTableWidget& grid, int column)
{
    // Only the header of column 2 toggles, and only when the first row has an item there.
    if (column != 2 || grid.rowCount() == 0 || !grid.item(0, 2))
        return;
    // The first row decides for all rows: if it is checked, every row is unchecked; otherwise
    // every row is checked, so a mixed grid first becomes all checked.
    const Qt::CheckState state = grid.item(0, 2)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (QTableWidgetItem* item = grid.item(r, 2))
            item->setCheckState(state);
}

void TReportsPage::ApplyTranslation()
{
    // The texts live in the main window, not in this object: each is looked
    // up by name rather than by the window translator, which would look for
    // them among this object's children.
    const QList<std::pair<const char*, const char*>> captions = {
        {"lblSummaryInvoicesFilter", "Filter"},          {"lblSummaryProjectsFilter", "Filter"},
        {"grpSummaryInvoicesChart", "Chart"},            {"grpSummaryProjectsChart", "Chart"},
        {"insItemSummaryInvoicesChartLegend", "Show legend"}, {"insItemSummaryProjectsChartLegend", "Show legend"},
        {"lblSummaryInvoicesChartValue", "Value"},       {"lblSummaryProjectsChartValue", "Value"},
        {"lblSummaryInvoicesColour0", "Withdrawals"},    {"lblSummaryInvoicesColour1", "Deposits"},
        {"lblSummaryInvoicesColour2", "Fee"},            {"lblSummaryInvoicesColour8", "Total"},
        {"lblSummaryProjectsColour0", "Withdrawals"},    {"lblSummaryProjectsColour1", "Deposits"},
        {"lblSummaryProjectsColour2", "Movements"},      {"lblSummaryProjectsColour3", "Common cash flow"},
        {"lblSummaryProjectsColour4", "Proceeds"},       {"lblSummaryProjectsColour5", "Total"}};
    for (const auto& [name, text] : captions) {
        const QString caption = lookupText(QLatin1String(name) + QStringLiteral(".Caption"), QLatin1String(text));
        QWidget* w = window_.PageWindow().findChild<QWidget*>(QLatin1String(name));
        // The named widgets are labels, legend check boxes (buttons) or group boxes, and each type
        // takes its text through its own setter.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(caption);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(caption);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            box->setTitle(caption);
    }
    const char* projectFilters[] = {"None", "Withdrawal", "Deposit", "Movements", "Common cash flow", "Proceeds "};
    // At most the six projects filter entries are named again; their data indexes do not change.
    for (int i = 0; i < projectsFilter_->count() && i < 6; ++i)
        projectsFilter_->setItemText(
            i, lookupText(QStringLiteral("ProjectsFilter%1").arg(i), QString::fromLatin1(projectFilters[i])));
    const auto titles = [](QTableWidget* grid, const QStringList& designed) {
        const QStringList t = TranslatedColumnTitles(kSection, grid->objectName(), designed);
        for (int c = 0; c < t.size() && c < grid->columnCount(); ++c)
            if (c < 9 || grid->objectName() != QLatin1String("grdSummaryInvoices"))
                grid->setHorizontalHeaderItem(c, new QTableWidgetItem(t[c]));
    };
    titles(invoicesGrid_, kInvoicesColumns);
    titles(projectsGrid_, kProjectsColumns);
    titles(warningsGrid_, kWarningsColumns);
    // This sets the parameter titles, the colour rows and the invoice filter entries again from
    // the stored names.
    LoadInvoiceParameters(parameterNames_);
}

TReportsPage* InstallReportsPage(TPageContext& window, TReportsPageContext context)
{
    auto* page = new TReportsPage(window, std::move(context));
    // Both hooks capture the page, so the window calls the page directly to refresh it or to
    // change the parameter names.
    window.SetReportsHooks([page] { page->RefreshSummaries(); },
                           [page](const QStringList& names) { page->LoadInvoiceParameters(names); });
    // The program opens its first database before the pages are installed:
    // the names and the sums that opening handed out are asked for again.
    TDatabaseSession& session = window.Session();
    const qint32 mode = session.ConnectionMode();
    // The page loads now only when a database client exists and the connection is local,
    // local-served, or has a logged-in user.
    if (session.DatabaseClient() && (mode == cmLocal || mode == cmLocalServed || session.UserData.LoggedIn)) {
        session.ApplyInvoiceParameterNames();
        LoadWhenUsable(*page, [page] { page->RefreshSummaries(); });
    }
    return page;
}
