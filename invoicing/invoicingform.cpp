/*
 * A modal dialog that edits, draws, prints, exports and saves one invoice through a
 * TInvoiceBuilder, which holds the entries and the drawn document. FormShow loads the builder on
 * the first show and fills the controls from its entries; collect copies every control and grid
 * row back before each drawing, save, user switch or filter reload. While controls are filled in
 * code the showing_ flag mutes markChanged, which otherwise sets the builder's NeedsUpdate. The
 * stored_ and editing_ flags with the builder's showingStored decide which buttons show, and
 * ShowInvoicingForm opens the dialog and reports whether an invoice was stored.
 */
#include "invoicing/invoicingform.h"

#include "data/dates.h"
#include "data/messages.h"
#include "frame/databasesession.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/pagecontext.h"
#include "invoicing/invoicereport.h"
#include "platform/i18n/prompter.h"
#include "platform/report/preview.h"
#include "ui_invoicingform.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

using namespace qvinvoices;

namespace {

// The caption of every message box the form shows.
const QString kCaption = QStringLiteral("Quorvel");

// Positions in the values grid; showValues writes and collect reads each row by them, so both must
// change together.
enum TValuesColumn { clmID, clmCheck, clmSign, clmSKU, clmDescription, clmUser, clmCustomer, clmDate, clmValue };

// The zoom list's entries 0 to 3 are these percentages and 4 to 6 the fits; cbZoomSetChange and
// showZoom depend on that order.
const int kZoomSteps[] = {50, 100, 150, 200};
constexpr int kZoomFitWidth = 4, kZoomFitHeight = 5, kZoomFitPage = 6;

}  // namespace

TInvoicingForm::TInvoicingForm(TInvoicingFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TInvoicingForm>())
{
    ui->setupUi(this);
    qvitems::GuardTypedValues(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The builder gets the IDs as they stand now, before ShowInvoicingForm sets them; FormShow
    // copies them in again before loading.
    builder_ = std::make_unique<TInvoiceBuilder>(context_.client, context_.programFolder, ProjectID, InvoiceID);

    ui->btnEdit->hide();
    ui->btnSaveAfterEdit->hide();
    ui->pnlWarning->hide();
    ui->lblMsgBilledElsewhere->hide();
    ui->splMain->setStretchFactor(1, 1);
    ui->splMain->setSizes({430, 750});

    QTableWidget& grid = *ui->grdValues;
    // The ID stays in the row, also in the cell's UserRole for collect, only hidden.
    grid.setColumnHidden(clmID, true);
    // The rows keep the order they were read in (by date, then ID), which is
    // the order a stored invoice reads its lines back in: no column keeps
    // another order, so rows moved here would print in an order the invoice
    // could never show again.
    grid.verticalHeader()->setSectionsMovable(false);
    grid.verticalHeader()->hide();
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    // A cell is edited only by clicking it once already selected or by the edit key, so a click
    // that selects a row opens no editor.
    grid.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // A Value cell keeps every keystroke; the drawing and the save refuse a
    // changed one that is no amount, naming it.
    grid.setWordWrap(false);

    // The export choices pop up under btnExport from btnExportClick, after its question about a
    // stale drawing.
    mnuExport = new QMenu(this);
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    mnuExportPDF = mnuExport->addAction(QStringLiteral("Export as PDF"));
    mnuExportPDF->setObjectName(QStringLiteral("mnuExportPDF"));
    mnuExportRTF = mnuExport->addAction(QStringLiteral("Export as RTF"));
    mnuExportRTF->setObjectName(QStringLiteral("mnuExportRTF"));

    // Index 6 is kZoomFitPage, so the list and the preview start agreeing on a whole-page fit.
    ui->cbZoomSet->setCurrentIndex(kZoomFitPage);
    ui->prvReport->setFit(qvreport::ReportPreview::Fit::Page);
    ui->insItemDate->setDate(context_.today ? context_.today() : QDate::currentDate());

    connect(ui->btnUpdate, &QPushButton::clicked, this, &TInvoicingForm::btnUpdateClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TInvoicingForm::btnSaveClick);
    connect(ui->btnSaveAfterEdit, &QPushButton::clicked, this, &TInvoicingForm::btnSaveAfterEditClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TInvoicingForm::btnEditClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TInvoicingForm::btnCancelClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TInvoicingForm::btnPrintClick);
    connect(ui->btnExport, &QPushButton::clicked, this, &TInvoicingForm::btnExportClick);
    connect(mnuExportPDF, &QAction::triggered, this, &TInvoicingForm::mnuExportPDFClick);
    connect(mnuExportRTF, &QAction::triggered, this, &TInvoicingForm::mnuExportRTFClick);
    connect(ui->cbZoomSet, &QComboBox::activated, this, &TInvoicingForm::cbZoomSetChange);
    connect(ui->btnZoomUp, &QPushButton::clicked, this, &TInvoicingForm::btnZoomUpClick);
    connect(ui->btnZoomDown, &QPushButton::clicked, this, &TInvoicingForm::btnZoomDownClick);
    connect(ui->insItemUser, &QComboBox::activated, this, &TInvoicingForm::insItemUserSelect);
    // Each switch toggles two buttons of a group; reacting only to the one turned on reloads the
    // values once.
    for (QRadioButton* option : {ui->rbFilterAll, ui->rbFilterCustomer, ui->rbDatePrior, ui->rbDateAll})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                FilterChange();
        });
    connect(ui->insItemDate, &QDateEdit::dateChanged, this, &TInvoicingForm::markChanged);
    for (QComboBox* box : {ui->insItemTitle, ui->insItemType, ui->insItemTemplate})
        connect(box, &QComboBox::currentTextChanged, this, &TInvoicingForm::markChanged);
    for (QLineEdit* edit : {ui->insItemCustom, ui->insItemNumber})
        connect(edit, &QLineEdit::textEdited, this, &TInvoicingForm::markChanged);
    for (QSpinBox* box : parameterBoxes())
        connect(box, &QSpinBox::valueChanged, this, &TInvoicingForm::markChanged);
    // Any cell edit or tick marks the drawing stale, unless showValues is filling the grid under
    // showing_.
    connect(&grid, &QTableWidget::itemChanged, this, &TInvoicingForm::markChanged);
    // A blocked row unticked stays so.
    connect(&grid, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        if (item->column() == clmCheck && item->checkState() == Qt::Unchecked && !item->toolTip().isEmpty()
            && (item->flags() & Qt::ItemIsUserCheckable))
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    });

    ApplyTranslation();
    showButtons();
}

TInvoicingForm::~TInvoicingForm() = default;

// Parameter n sits at index n-1, the same order as the entries' parameters.
std::array<QSpinBox*, 5> TInvoicingForm::parameterBoxes() const
{
    return {ui->insItemParameter1, ui->insItemParameter2, ui->insItemParameter3, ui->insItemParameter4,
            ui->insItemParameter5};
}

QTableWidget& TInvoicingForm::ValuesGrid() const { return *ui->grdValues; }
qvreport::ReportPreview& TInvoicingForm::Preview() const { return *ui->prvReport; }

void TInvoicingForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    // Applied after the base pass, so a named parameter's label ends with the database name.
    applyParameterNames();
}

void TInvoicingForm::applyParameterNames()
{
    QLabel* labels[5] = {ui->lblItemParameter1, ui->lblItemParameter2, ui->lblItemParameter3, ui->lblItemParameter4,
                         ui->lblItemParameter5};
    const std::array<QSpinBox*, 5> boxes = parameterBoxes();
    // With fewer than five names the labels and boxes keep their texts and visibility; otherwise
    // an empty name hides both its label and its box.
    if (builder_->parameterNames.size() < 5)
        return;
    for (int i = 0; i < 5; ++i) {
        const QString name = builder_->parameterNames[i];
        if (!name.isEmpty())
            labels[i]->setText(name);
        labels[i]->setVisible(!name.isEmpty());
        boxes[i]->setVisible(!name.isEmpty());
    }
}

void TInvoicingForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // FormShow runs once, at the first show, when ShowInvoicingForm has already set the IDs; later
    // shows only pass to the base.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TInvoicingForm::FormShow()
{
    shown_ = true;
    ui->pcInvoice->setCurrentWidget(ui->tsInvoice);
    builder_->ProjectID = ProjectID;
    builder_->InvoiceID = InvoiceID;
    // The date box holds the context's today here, so the builder loads as of that date.
    builder_->entries.date = ui->insItemDate->date();
    builder_->Load(ui->insItemDate->date());
    // The lists below are refilled in code; showing_ keeps their signals from marking changes.
    showing_ = true;
    ui->insItemUser->clear();
    for (const TPersonItem& u : builder_->users)
        ui->insItemUser->addItem(u.name, u.id);
    ui->insItemTemplate->clear();
    ui->insItemTemplate->addItems(builder_->templates);
    ui->insItemType->clear();
    ui->insItemType->addItems(builder_->kinds);
    // Boxes from an earlier FormShow are deleted, so recipients never appear twice.
    qDeleteAll(recipientBoxes_);
    recipientBoxes_.clear();
    for (const TPersonItem& r : builder_->recipients) {
        auto* box = new QCheckBox(r.name, ui->insGroupRecipients);
        box->setProperty("contactId", r.id);
        ui->insGroupRecipients->layout()->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TInvoicingForm::markChanged);
        recipientBoxes_ << box;
    }
    ui->insGroupRecipients->setVisible(!recipientBoxes_.isEmpty());
    showing_ = false;
    applyParameterNames();
    showEntries();
    // A stored invoice opens on its drawing with the entry panel hidden; the warning panel shows
    // as the builder says.
    if (builder_->showingStored) {
        ui->pnlLeft->hide();
        ui->pnlWarning->setVisible(builder_->warningPanel);
        showDrawing();
    }
    // Set last, after all the filling, so the first Update draws although no control changed.
    builder_->NeedsUpdate = true;
    showButtons();
}

void TInvoicingForm::showEntries()
{
    showing_ = true;
    const TInvoiceEntries& e = builder_->entries;
    // Index 0 is the project's title and 1 the custom one; collect reads it back the same way.
    ui->insItemTitle->setCurrentIndex(e.useProjectTitle ? 0 : 1);
    ui->insItemCustom->setText(e.custom);
    ui->insItemType->setCurrentText(e.kind);
    // An invalid stored date leaves the box on the date it already shows.
    if (e.date.isValid())
        ui->insItemDate->setDate(e.date);
    ui->insItemNumber->setText(e.number);
    ui->insItemUser->setCurrentIndex(e.user);
    ui->insItemTemplate->setCurrentIndex(e.templ);
    // A stored parameter outside its box's range is kept, not clamped.
    const std::array<QSpinBox*, 5> boxes = parameterBoxes();
    for (int i = 0; i < 5; ++i)
        qvitems::SetSpinValue(boxes[i], e.parameters[i]);
    // Only as many boxes are set as there are both boxes and stored flags; the rest keep their
    // state.
    for (int i = 0; i < recipientBoxes_.size() && size_t(i) < e.recipients.size(); ++i)
        recipientBoxes_[i]->setChecked(e.recipients[size_t(i)]);
    ui->insItemGlobal->setText(builder_->lastGlobal);
    ui->insItemUserNumber->setText(builder_->lastUser);
    // Both buttons of each pair are set so exactly one ends on; their toggles fire under showing_,
    // which FilterChange ignores.
    ui->rbFilterCustomer->setChecked(e.onlyCustomer);
    ui->rbFilterAll->setChecked(!e.onlyCustomer);
    ui->rbDatePrior->setChecked(e.justPrior);
    ui->rbDateAll->setChecked(!e.justPrior);
    showing_ = false;
    showValues();
}

void TInvoicingForm::showValues()
{
    showing_ = true;
    QTableWidget& grid = *ui->grdValues;
    // Clearing first drops every old item, so no cell of an earlier row list survives.
    grid.setRowCount(0);
    const auto& flows = builder_->entries.rows;
    grid.setRowCount(int(flows.size()));
    // Indexed by the row's sign: 0 stop, 1 down (below 0), 2 up (above 0); the clamp sends other
    // values to the nearest end, 5 to up.
    const QStyle::StandardPixmap pictures[3] = {QStyle::SP_BrowserStop, QStyle::SP_ArrowDown, QStyle::SP_ArrowUp};
    for (int r = 0; r < int(flows.size()); ++r) {
        const TFlowItem& f = flows[size_t(r)];
        const auto cell = [&](int column, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (r % 2 == 0)
                item->setBackground(QColor(0xFE, 0xFC, 0xF5));
            grid.setItem(r, column, item);
            return item;
        };
        cell(clmID, QString::number(f.id), false)->setData(Qt::UserRole, f.id);
        QTableWidgetItem* check = cell(clmCheck, QString(), false);
        check->setCheckState(f.ticked ? Qt::Checked : Qt::Unchecked);
        // A row that offers no line cannot be ticked; one ticked already
        // (billed by a stored invoice) can still be unticked.
        const bool blocked = f.sign == 0 || !f.problem.isEmpty();
        if (!blocked || f.ticked)
            check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        QTableWidgetItem* sign = cell(clmSign, QString(), false);
        sign->setIcon(style()->standardIcon(pictures[std::clamp(f.sign, 0, 2)]));
        sign->setData(Qt::UserRole, f.sign);
        if (blocked) {
            // A zero row has no problem text, so its reason is the zero message UnbilledReason
            // gives for "0".
            const QString why = f.problem.isEmpty() ? UnbilledReason(QStringLiteral("0")) : f.problem;
            sign->setToolTip(why);
            check->setToolTip(why);
        }
        cell(clmSKU, f.sku, false);
        cell(clmDescription, f.description, true);
        cell(clmUser, f.user, true);
        cell(clmCustomer, f.customer, true);
        // A date it cannot read is marked in the cell; the row keeps the
        // stored text while the cell shows that mark.
        const bool dateRead = f.date.isEmpty() || LineYear(f.date, QDate::currentDate());
        QTableWidgetItem* date = cell(clmDate, dateRead ? f.date : UnreadableDateText(f.date), true);
        if (!dateRead) {
            date->setToolTip(UnreadableDateTip(f.date));
            // The stored text rides in UserRole; collect puts it back while the cell still shows
            // the mark, so an untouched unreadable date comes back unchanged.
            date->setData(Qt::UserRole, f.date);
        }
        QTableWidgetItem* value = cell(clmValue, f.value, true);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The value as loaded rides in UserRole, so collect can hand the builder both it and the
        // cell's current text.
        value->setData(Qt::UserRole, f.stored);
    }
    grid.resizeColumnsToContents();
    grid.resizeRowsToContents();
    showing_ = false;
}

void TInvoicingForm::collect()
{
    // Every entry is overwritten from the controls, and the rows are rebuilt from the grid in
    // display order.
    TInvoiceEntries& e = builder_->entries;
    e.useProjectTitle = ui->insItemTitle->currentIndex() == 0;
    e.custom = ui->insItemCustom->text();
    e.kind = ui->insItemType->currentText();
    e.date = ui->insItemDate->date();
    e.number = ui->insItemNumber->text();
    e.user = ui->insItemUser->currentIndex();
    e.templ = ui->insItemTemplate->currentIndex();
    const std::array<QSpinBox*, 5> boxes = parameterBoxes();
    for (int i = 0; i < 5; ++i)
        e.parameters[i] = int(qvitems::SpinValue(boxes[i]));
    e.recipients.clear();
    for (QCheckBox* box : recipientBoxes_)
        e.recipients.push_back(box->isChecked());
    e.onlyCustomer = ui->rbFilterCustomer->isChecked();
    e.justPrior = ui->rbDatePrior->isChecked();
    const QTableWidget& grid = *ui->grdValues;
    e.rows.clear();
    for (int r = 0; r < grid.rowCount(); ++r) {
        const auto text = [&](int column) { return grid.item(r, column) ? grid.item(r, column)->text() : QString(); };
        TFlowItem f;
        // The ID, check and sign items are used directly; showValues creates all three for every
        // row.
        f.id = grid.item(r, clmID)->data(Qt::UserRole).toLongLong();
        f.ticked = grid.item(r, clmCheck)->checkState() == Qt::Checked;
        f.sign = grid.item(r, clmSign)->data(Qt::UserRole).toInt();
        f.sku = text(clmSKU);
        f.description = text(clmDescription);
        f.user = text(clmUser);
        f.customer = text(clmCustomer);
        f.date = text(clmDate);
        // If the user typed over the mark, the typed text stays; only the unchanged mark is
        // swapped back for the stored text.
        if (const QString stored = grid.item(r, clmDate) ? grid.item(r, clmDate)->data(Qt::UserRole).toString()
                                                         : QString();
            !stored.isEmpty() && f.date == UnreadableDateText(stored))
            f.date = stored;
        f.value = text(clmValue);
        // Without a Value item the current text also stands as the stored one.
        f.stored = grid.item(r, clmValue) ? grid.item(r, clmValue)->data(Qt::UserRole).toString() : f.value;
        e.rows.push_back(std::move(f));
    }
}

void TInvoicingForm::markChanged()
{
    // Changes the form makes itself, under showing_, never mark the drawing stale.
    if (!showing_)
        builder_->NeedsUpdate = true;
}

void TInvoicingForm::showButtons()
{
    // Output needs both the builder's permission and a drawn document.
    const bool out = builder_->canOutput && builder_->Document() != nullptr;
    const bool stored = builder_->showingStored;
    ui->btnPrint->setEnabled(out);
    ui->btnExport->setEnabled(out);
    ui->btnSave->setEnabled(out && !stored);
    ui->btnSaveAfterEdit->setEnabled(out);
    // An opened stored invoice shows Edit but not Update or Save; after Edit, editing_ also shows
    // Save-after-edit; once this form has stored an invoice, all four hide.
    ui->btnEdit->setVisible(stored && !stored_);
    ui->btnUpdate->setVisible(!stored && !stored_);
    ui->btnSave->setVisible(!stored && !stored_ && !editing_);
    ui->btnSaveAfterEdit->setVisible(editing_ && !stored_);
}

void TInvoicingForm::showDrawing()
{
    // Also refreshes the buttons, as canOutput and the document may have changed.
    ui->prvReport->setDocument(builder_->Document());
    showButtons();
}

void TInvoicingForm::draw()
{
    // collect first, so the drawing sees every edit in the controls and grid.
    collect();
    // The drawing replaces the document the preview paints; a message box
    // shown meanwhile lets the preview paint, so it lets go of it first.
    ui->prvReport->setDocument(nullptr);
    // On refusal the offending Value cell is shown; the preview still takes whatever document the
    // builder now holds.
    if (!builder_->Draw())
        showRefusedValue();
    showDrawing();
}

void TInvoicingForm::showRefusedValue()
{
    // Nothing happens when no row is refused.
    const std::optional<TRefusedValue> refused = RefusedValue(builder_->entries.rows);
    if (!refused)
        return;
    QTableWidget& grid = *ui->grdValues;
    ui->pcInvoice->setCurrentWidget(ui->tsValues);
    grid.setCurrentCell(refused->row, clmValue);
    grid.setFocus();
}

void TInvoicingForm::btnUpdateClick()
{
    // Nothing is redrawn unless something changed since the last drawing.
    if (builder_->NeedsUpdate)
        draw();
}

void TInvoicingForm::afterSave(TInvoiceBuilder::TSaveOutcome outcome)
{
    switch (outcome) {
    // After a save the entry panel stays hidden and the form's InvoiceID follows the stored
    // invoice.
    case TInvoiceBuilder::TSaveOutcome::Saved:
        stored_ = true;
        InvoiceID = builder_->InvoiceID;
        editing_ = false;
        ui->pnlLeft->hide();
        break;
    case TInvoiceBuilder::TSaveOutcome::BilledElsewhere:
        // The grid is rebuilt from the builder's rows so the ticks shown match them.
        showValues();
        break;
    default:
        break;
    }
    showDrawing();
}

void TInvoicingForm::btnSaveClick()
{
    collect();
    // The save may draw (see draw()).
    ui->prvReport->setDocument(nullptr);
    // The hidden label's text is passed to Save as the message for flows billed elsewhere.
    const TInvoiceBuilder::TSaveOutcome outcome = builder_->Save(ui->lblMsgBilledElsewhere->text());
    // NotStored and Drawn send the user to a refused Value cell, if there is one.
    if (outcome == TInvoiceBuilder::TSaveOutcome::NotStored || outcome == TInvoiceBuilder::TSaveOutcome::Drawn)
        showRefusedValue();
    afterSave(outcome);
}

// Saving after an edit takes the same path as a first save.
void TInvoicingForm::btnSaveAfterEditClick() { btnSaveClick(); }

void TInvoicingForm::btnEditClick()
{
    builder_->BeginEdit();
    editing_ = true;
    ui->pnlWarning->hide();
    ui->pnlLeft->show();
    showButtons();
}

void TInvoicingForm::btnCancelClick() { reject(); }

bool TInvoicingForm::FormCloseQuery()
{
    // Closing is free unless the invoice was printed or exported and never saved, InvoiceID still
    // being -1.
    if (!builder_->PrintedUnsaved || builder_->InvoiceID != -1)
        return true;
    const auto answer = qvi18n::prompter().message(kCaption, MSG_INVOICENOSAVE, qvi18n::MessageKind::Confirmation,
                                                   qvi18n::MessageButton::Yes | qvi18n::MessageButton::No);
    // Any answer but Yes closes without saving.
    if (answer != qvi18n::MessageButton::Yes)
        return true;
    // Yes keeps the window open unless the invoice was stored, so that a
    // printed invoice is never lost to a refused or failed save.
    btnSaveClick();
    return stored_;
}

// Escape and Cancel both pass through FormCloseQuery, so the unsaved-output question covers both.
void TInvoicingForm::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

void TInvoicingForm::btnPrintClick()
{
    const qvreport::ReportDocument* doc = builder_->Document();
    // Nothing prints without a document the builder lets out.
    if (!doc || !builder_->canOutput)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kInvoiceReportTitle));
    // The context may supply its own printer choice; otherwise the standard print dialog asks.
    const bool chosen = context_.choosePrinter ? context_.choosePrinter(printer, this) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!chosen)
        return;
    QString error;
    if (!qvreport::PrintReport(*doc, printer, &error)) {
        qvi18n::prompter().message(kCaption, error, qvi18n::MessageKind::Error);
        return;
    }
    // Set only after a successful print, so a cancelled or failed one raises no question at
    // closing.
    builder_->PrintedUnsaved = true;
}

void TInvoicingForm::btnExportClick()
{
    // Only an unsaved invoice with stale entries asks; Yes redraws and returns without the menu,
    // so a second click exports the new drawing, while No exports the drawing as it stands.
    if (builder_->NeedsUpdate && builder_->InvoiceID == -1) {
        const auto answer = qvi18n::prompter().message(kCaption, MSG_INVOICENOUPDATE, qvi18n::MessageKind::Confirmation,
                                                       qvi18n::MessageButton::Yes | qvi18n::MessageButton::No);
        if (answer == qvi18n::MessageButton::Yes) {
            draw();
            return;
        }
    }
    mnuExport->popup(ui->btnExport->mapToGlobal(QPoint(0, ui->btnExport->height())));
}

void TInvoicingForm::exportTo(const QString& filter, const QString& extension, bool pdf)
{
    const qvreport::ReportDocument* doc = builder_->Document();
    if (!doc || !builder_->canOutput)
        return;
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Esporta fattura");
    request.filter = filter;
    request.parent = this;
    const QString chosen = qvi18n::prompter().saveFileName(request);
    if (chosen.isEmpty())
        return;
    const QString path = ExportFileName(chosen, extension);
    QString error;
    const bool ok = pdf ? qvreport::ExportPdf(*doc, path, &error) : qvreport::ExportRtf(*doc, path, &error);
    if (!ok) {
        qvi18n::prompter().message(kCaption, error, qvi18n::MessageKind::Error);
        return;
    }
    // As with printing, a successful export counts as output still to be saved.
    builder_->PrintedUnsaved = true;
}

void TInvoicingForm::mnuExportPDFClick()
{
    exportTo(QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral(".pdf"), true);
}

void TInvoicingForm::mnuExportRTFClick()
{
    exportTo(QStringLiteral("Documento RTF (*.rtf)"), QStringLiteral(".rtf"), false);
}

void TInvoicingForm::cbZoomSetChange(int index)
{
    qvreport::ReportPreview& preview = *ui->prvReport;
    // Indexes follow kZoomSteps and the fit constants; any other index leaves the preview as it
    // was.
    if (index >= 0 && index < 4)
        preview.setZoom(kZoomSteps[index]);
    else if (index == kZoomFitWidth)
        preview.setFit(qvreport::ReportPreview::Fit::Width);
    else if (index == kZoomFitHeight)
        preview.setFit(qvreport::ReportPreview::Fit::Height);
    else if (index == kZoomFitPage)
        preview.setFit(qvreport::ReportPreview::Fit::Page);
}

namespace {

void showZoom(QComboBox& list, int zoom)
{
    // Only an exact step is selected; otherwise the list keeps its entry, such as a fit.
    for (int i = 0; i < 4; ++i)
        if (kZoomSteps[i] == zoom)
            list.setCurrentIndex(i);
}

}  // namespace

void TInvoicingForm::btnZoomUpClick()
{
    // The step starts from the preview's own zoom, which may come from a fit: at 83 percent, Up
    // gives 100.
    ui->prvReport->setZoom(ZoomUp(ui->prvReport->zoom()));
    showZoom(*ui->cbZoomSet, ui->prvReport->zoom());
}

void TInvoicingForm::btnZoomDownClick()
{
    ui->prvReport->setZoom(ZoomDown(ui->prvReport->zoom()));
    showZoom(*ui->cbZoomSet, ui->prvReport->zoom());
}

void TInvoicingForm::insItemUserSelect(int index)
{
    // collect first, so the user's defaults apply to the entries as they stand.
    collect();
    builder_->ApplyUserDefaults(index);
    // The defaults are written back under showing_, which mutes markChanged, so NeedsUpdate is set
    // explicitly below.
    showing_ = true;
    const std::array<QSpinBox*, 5> boxes = parameterBoxes();
    for (int i = 0; i < 5; ++i)
        qvitems::SetSpinValue(boxes[i], builder_->entries.parameters[i]);
    ui->insItemTemplate->setCurrentIndex(builder_->entries.templ);
    ui->insItemGlobal->setText(builder_->lastGlobal);
    ui->insItemUserNumber->setText(builder_->lastUser);
    showing_ = false;
    builder_->NeedsUpdate = true;
}

void TInvoicingForm::FilterChange()
{
    // Ignored while controls are filled and before the first show, when the builder has not
    // loaded.
    if (showing_ || !shown_)
        return;
    // collect first, so LoadValues starts from the ticks and edits now in the grid.
    collect();
    builder_->LoadValues();
    showValues();
    builder_->NeedsUpdate = true;
}

bool ShowInvoicingForm(TPageContext& main, qint64 projectId, qint64 invoiceId, QWidget* parent)
{
    TInvoicingFormContext context;
    context.client = main.Session().DatabaseClient();
    context.programFolder = main.ProgramDirectory();
    TInvoicingForm form(context, parent ? parent : &main.PageWindow());
    // The IDs are set after construction and before ExecModal, whose first show runs FormShow with
    // them.
    form.ProjectID = projectId;
    form.InvoiceID = invoiceId;
    main.ExecModal(form);
    // The summaries count the new invoice at once, not at their next refresh.
    if (form.Stored())
        main.RefreshSummaries();
    // Read after the dialog has closed: true only when the form stored an invoice.
    return form.Stored();
}
