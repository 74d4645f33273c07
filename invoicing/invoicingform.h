#pragma once

// The invoice builder: composes an invoice of one project from its cash
// flows, customers and users, draws it on a report template, prints and
// exports it, and stores it (or, for a stored invoice, shows it and lets the
// user edit and store it anew).
//
// The window only shows and collects; TInvoiceBuilder loads, draws and
// saves. The caller creates it, sets ProjectID and InvoiceID (-1: a new
// invoice), shows it modally and frees it; Stored() then tells whether an
// invoice was stored.

#include "platform/i18n/translatedwindow.h"
#include "invoicing/invoicingformlogic.h"

#include <QDate>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QPrinter;
class QSpinBox;
class QTableWidget;
class TPageContext;

namespace qvreport {
class ReportPreview;
}
namespace Ui {
class TInvoicingForm;
}

struct TInvoicingFormContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The folder whose "templates" folder holds the invoice templates.
    QString programFolder;
    // The printer setup: answers false when the user cancelled. The
    // system's print dialog when not set.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // Today; the clock's when not set.
    std::function<QDate()> today;
};

class TInvoicingForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TInvoicingForm(TInvoicingFormContext context, QWidget* parent = nullptr);
    ~TInvoicingForm() override;

    qint64 ProjectID = -1;
    // The stored invoice to show; -1 for a new one; 0 after a save.
    qint64 InvoiceID = -1;

    // Whether an invoice was stored while the window was open.
    bool Stored() const { return stored_; }
    qvinvoices::TInvoiceBuilder& Builder() { return *builder_; }

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------
    // The loading (run when the window is first shown).
    void FormShow();
    // Whether the window may close: asks to save a printed new invoice first.
    bool FormCloseQuery();
    void btnUpdateClick();
    void btnSaveClick();
    void btnSaveAfterEditClick();
    void btnEditClick();
    void btnCancelClick();
    void btnPrintClick();
    void btnExportClick();
    void mnuExportPDFClick();
    void mnuExportRTFClick();
    void cbZoomSetChange(int index);
    void btnZoomUpClick();
    void btnZoomDownClick();
    // A user chosen in "User": that user's defaults replace the entries.
    void insItemUserSelect(int index);
    // A filter option or the date changed: the values grid again.
    void FilterChange();

    QTableWidget& ValuesGrid() const;
    qvreport::ReportPreview& Preview() const;
    QMenu& ExportMenu() const { return *mnuExport; }
    QList<QCheckBox*> RecipientBoxes() const { return recipientBoxes_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void collect();
    void showEntries();
    void showValues();
    void draw();
    void showDrawing();
    // Shows the first changed Value cell the builder refuses, as the current cell.
    void showRefusedValue();
    std::array<QSpinBox*, 5> parameterBoxes() const;
    void showButtons();
    void applyParameterNames();
    void markChanged();
    void exportTo(const QString& filter, const QString& extension, bool pdf);
    void afterSave(qvinvoices::TInvoiceBuilder::TSaveOutcome outcome);

    TInvoicingFormContext context_;
    std::unique_ptr<Ui::TInvoicingForm> ui;
    std::unique_ptr<qvinvoices::TInvoiceBuilder> builder_;
    QMenu* mnuExport = nullptr;
    QAction* mnuExportPDF = nullptr;
    QAction* mnuExportRTF = nullptr;
    QList<QCheckBox*> recipientBoxes_;
    bool shown_ = false;
    bool showing_ = false;  // the window writes its controls: no change is the user's
    bool stored_ = false;
    bool editing_ = false;
};

// Shows the invoice builder over the open database modally for a project and
// an invoice (-1: a new one); answers whether an invoice was stored.
bool ShowInvoicingForm(TPageContext& main, qint64 projectId, qint64 invoiceId, QWidget* parent);
