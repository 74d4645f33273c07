#pragma once

// The reports page: the invoice and projects summaries with their charts and
// the warnings about projects whose flows are not all invoiced. The grids and
// period pickers are the main window's designed controls; InstallReportsPage
// adds the chart panels, fills the grids from agenda/reportslogic.h and hooks
// the links, pickers and double clicks.

#include "platform/i18n/translatedwindow.h"

#include <QDateTime>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

namespace qvreports {
struct TChartDescription;
}

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QTableWidget;
class TPageContext;

struct TReportsPageContext {
    // Opens the invoice list of a user for a period, modally.
    std::function<void(qint64 userId, const QDateTime& from, const QDateTime& to)> openInvoiceList;
    // Selects a project on the projects page and shows it; false when the
    // page has no such project.
    std::function<bool(qint64 projectId)> showProject;
    // The picture of a project status in the warning grid, the one the
    // projects page shows; without it the grid shows the status number.
    std::function<QPixmap(int status)> statusPicture;
};

class TReportsPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    TReportsPage(TPageContext& window, TReportsPageContext context);
    ~TReportsPage() override;

    // The invoice parameter names of the open database, five entries; an
    // empty name hides that parameter's column and colour item.
    void LoadInvoiceParameters(const QStringList& names);
    void LoadProjectsSummary();
    void LoadInvoicesSummary();
    void LoadInvoiceWarnings();
    void RefreshSummaries();
    // The charts for their inspectors' period, filter, user and colours.
    void BuildProjectsChart();
    void BuildInvoicesChart();
    // The series a chart view shows, read back from the view.
    static QString ChartText(const QChartView& view);

    void lnkSummaryClick();
    void lnkWarningClick();
    void grdSummaryInvoicesCellDblClick();
    void grdReportsInvoicesDblClick();
    // Column 2 of a summary grid: unchecks every row when row 0 is checked,
    // else checks every row.
    static void ToggleChecks(QTableWidget& grid, int column);

    QTableWidget& InvoicesGrid() const { return *invoicesGrid_; }
    QTableWidget& ProjectsGrid() const { return *projectsGrid_; }
    QTableWidget& WarningsGrid() const { return *warningsGrid_; }
    QComboBox& InvoicesFilter() const { return *invoicesFilter_; }
    QComboBox& ProjectsFilter() const { return *projectsFilter_; }
    QChartView& InvoicesChart() const { return *invoicesChart_; }
    QChartView& ProjectsChart() const { return *projectsChart_; }
    QLineEdit& InvoicesValue() const { return *invoicesValue_; }
    QLineEdit& ProjectsValue() const { return *projectsValue_; }

    void ApplyTranslation() override;

protected:
    // The pointer over a chart: its value in the chart's "Value" item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The period of an inspector's two pickers, the same for its grid and
    // its chart (qvreports::ReportPeriod).
    std::pair<QDateTime, QDateTime> period(QDateEdit* from, QDateEdit* to) const;
    // Logs the sums a chart left out.
    void logLeftOut(const QString& chart, const QStringList& leftOut);
    void setUpGrids();
    void setUpInspectors();
    QGroupBox* chartInspector(QTableWidget* grid, const QString& prefix, const QStringList& colourNames,
                              const QStringList& colours, QCheckBox** legend, QList<QLineEdit*>& colourItems,
                              QLineEdit** value, QChartView** chart, void (TReportsPage::*build)());
    // The colour dialog of a colour item; a chosen colour is written back as
    // "#RRGGBB" and the chart drawn again.
    void pickColour(QLineEdit* item, const QString& caption, void (TReportsPage::*build)());
    QColor colourOf(const QList<QLineEdit*>& items, int index) const;

    TPageContext& window_;
    TReportsPageContext context_;
    QTableWidget* invoicesGrid_ = nullptr;
    QTableWidget* projectsGrid_ = nullptr;
    QTableWidget* warningsGrid_ = nullptr;
    QDateEdit* invoicesFrom_ = nullptr;
    QDateEdit* invoicesTo_ = nullptr;
    QDateEdit* projectsFrom_ = nullptr;
    QDateEdit* projectsTo_ = nullptr;
    QDateEdit* warningsFrom_ = nullptr;
    QDateEdit* warningsTo_ = nullptr;
    QComboBox* invoicesFilter_ = nullptr;
    QComboBox* projectsFilter_ = nullptr;
    QStringList parameterNames_;
    QChartView* invoicesChart_ = nullptr;
    QChartView* projectsChart_ = nullptr;
    QCheckBox* invoicesLegend_ = nullptr;
    QCheckBox* projectsLegend_ = nullptr;
    QLineEdit* invoicesValue_ = nullptr;
    QLineEdit* projectsValue_ = nullptr;
    QComboBox* invoicesUser_ = nullptr;
    QComboBox* projectsUser_ = nullptr;
    // Withdrawals, Deposits, Fee, Parameter1..5, Total.
    QList<QLineEdit*> invoicesColours_;
    // Withdrawals, Deposits, Movements, Common cash flow, Proceeds, Total.
    QList<QLineEdit*> projectsColours_;
};

TReportsPage* InstallReportsPage(TPageContext& window, TReportsPageContext context);
