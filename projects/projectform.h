#pragma once

// The project editor: one project with its customers, users, tasks,
// documents, cash flows, hidden B flows (shown in the hidden mode only),
// invoices and statistics.
//
// The caller creates it, sets ProjectID (negative for a new project), shows
// it modally and frees it. The window only shows and collects: the rows
// live in a TProjectDraft, which loads and saves. OK saves in one
// transaction and closes; a save that cannot be made keeps the window open
// with everything typed. Cancel deletes what this window made at once (new
// contacts nothing names, events of tasks never saved); the close box does
// neither OK's nor Cancel's work.

#include "platform/i18n/translatedwindow.h"
#include "contacts/contactform.h"
#include "frame/itemcontrols.h"
#include "projects/projectformlogic.h"
#include "projects/projectstatistics.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTableWidget;

namespace Ui {
class TProjectForm;
}

struct TProjectFormContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // Reloads the contacts page and the projects page after a save.
    std::function<void()> reloadPages;
    // Runs a modal window and answers its result; exec() when not set.
    std::function<int(QDialog& dialog)> runModal;
    // What the contact editor takes besides the client and the gate.
    TContactFormContext contactEditor;
    // The event editor for a task: stores the event and answers its ID, or
    // 0 when nothing was stored. Nothing is stored when not set.
    std::function<qint64(const qvprojects::TTaskEventRequest& request)> editEvent;
    // Today, for new rows and a new project's period; the clock's when not set.
    std::function<QDate()> today;
    // Whether the hidden mode is on: the B flows page is shown when it is on
    // as the window opens, and the statistics count B amounts while it is.
    std::function<bool()> hiddenMode;
    // The invoice builder for a project (negative: not saved yet) and an
    // invoice (-1: a new one), shown modally; Add and Show stay disabled
    // while it is not set.
    std::function<void(qint64 projectId, qint64 invoiceId)> openInvoiceBuilder;
    // The wall clock of the project's length; the current time when not set.
    std::function<QDateTime()> now;
};

class TProjectForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TProjectForm(TProjectFormContext context, QWidget* parent = nullptr);
    ~TProjectForm() override;

    // The project to edit; negative for a new one. After a save of a new
    // project, its ID.
    qint64 ProjectID = -1;

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------------
    // Loads the lists and the project (run when the window is first shown).
    void FormShow();
    // Reload after another user's change: the stored project, nothing typed kept.
    void ReloadProject();
    // Saves and closes; answers whether it saved.
    bool btnOKClick();
    void btnCancelClick();
    void pcProjectChange();
    void RemoveDuplicateRows();
    void BuildProjectPickLists();
    void UpdateLocks();

    void btnCustomerAddClick();
    void btnCustomerRemoveClick();
    void btnCustomerNewClick();
    void btnCustomerEditClick();
    void btnUserAddClick();
    void btnUserRemoveClick();
    // A person chosen in a Name cell; answers whether it was taken.
    bool grdCustomersEditAccept(int row, qint64 contactId);
    bool grdUsersEditAccept(int row, qint64 userId);
    // A typed or chosen value of the other cells, written at once.
    void grdCustomersEdit(int row, int column, const QVariant& value);
    void grdTasksEdit(int row, int column, const QVariant& value);

    // A row of the customers or tasks grid dragged to another place (the
    // grids' rows can be moved); -1 as the target puts it last.
    void MoveCustomerRow(int from, int to);
    void MoveTaskRow(int from, int to);

    void btnTaskAddClick();
    void btnTaskDeleteClick();
    void btnTaskToolsClick();
    void mnuCashFlowNewClick();
    void mnuEventNewClick();
    void mnuEventEditClick();
    void mnuEventDeleteClick();

    // Cash flows. An edit answers whether the cell took it: a billed flow
    // takes none, an amount cell no text that is not a number.
    void btnCashFlowAddClick();
    void btnCashFlowDeleteClick();
    bool grdCashFlowsEdit(int row, int column, const QVariant& value);
    void grdCashFlowsSelectCell(int row);
    void grdCashFlowsCellDblClick(int row);
    // The invoice each stored flow is billed to now (after the invoice builder).
    void RefreshFlowInvoiceLinks();

    // Hidden B flows; a row whose fields did not decipher takes no edit.
    void btnFlussiBAggiungiClick();
    void btnFlussiBEliminaClick();
    bool grdFlussiBEdit(int row, int column, const QVariant& value);

    // Documents.
    void btnDocumentAddClick();
    void btnDocumentDeleteClick();
    void btnDocumentExportClick();
    void clmDocumentFilenameButtonClick();
    void grdDocumentsEdit(int row, int column, const QVariant& value);

    // Invoices.
    void btnInvoiceAddClick();
    void btnInvoiceShowClick();
    void btnInvoiceDeleteClick();
    void LoadProjectInvoices();

    // Statistics, and the page change that runs them before their page.
    void ComputeProjectStatistics();
    void pcProjectChanging(int index);

    // ---- state -------------------------------------------------------------------
    qvprojects::TProjectDraft& Draft() { return draft_; }
    QTableWidget& CustomersGrid() const;
    QTableWidget& UsersGrid() const;
    QTableWidget& TasksGrid() const;
    QMenu& TaskTools() const;
    QTableWidget& CashFlowsGrid() const;
    QTableWidget& FlowsBGrid() const;
    QTableWidget& DocumentsGrid() const;
    QTableWidget& InvoicesGrid() const;
    QTableWidget& StatisticsGrid() const;
    const qvprojects::TProjectStatistics& Statistics() const { return statistics_; }
    // The people the task and flow User columns choose from.
    const qvprojects::TPeople& ProjectUsers() const { return projectUsers_; }
    const qvprojects::TPeople& ProjectCustomers() const { return projectCustomers_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Granted(int code) const;
    int RunModal(QDialog& dialog);
    QDate Today() const;
    int SelectedRow(const QTableWidget& grid) const;
    // The selected row of a grid of `rows` rows once the user confirmed its
    // deletion; -1 otherwise.
    int ConfirmedRow(const QTableWidget& grid, qsizetype rows) const;
    void SelectRow(QTableWidget& grid, int row);
    void ShowHeader();
    void CollectHeader();
    // Whether every amount cell changed here is one the save stores; else
    // the cell is shown and a message names its column and what it holds.
    bool AmountsTaken();
    void ShowCustomers();
    void ShowUsers();
    void ShowTasks();
    void ShowCashFlows();
    void ShowFlowsB();
    void ShowDocuments();
    void ShowInvoices();
    bool HiddenMode() const;
    void AfterInvoiceBuilder();
    void SetUpGrid(QTableWidget& grid, const QStringList& columns, const QList<int>& hidden);
    bool OpenContactEditor(qint64 contactId, qint64* savedId);
    void DeleteContactsMadeHere(const QList<qint64>& ids);

    TProjectFormContext context_;
    std::unique_ptr<Ui::TProjectForm> ui;
    qvprojects::TProjectDraft draft_;
    qvprojects::TPeople projectUsers_;
    qvprojects::TPeople projectCustomers_;
    qvprojects::TProjectStatistics statistics_;
    QMenu* popTaskTools = nullptr;
    QMenu* mnuCashFlow = nullptr;
    QMenu* mnuEvent = nullptr;
    QAction* mnuCashFlowNew = nullptr;
    QAction* mnuEventNew = nullptr;
    QAction* mnuEventEdit = nullptr;
    QAction* mnuEventDelete = nullptr;
    bool shown_ = false;
    bool rendering_ = false;
    qvitems::TShownAtLoad headerShown_;  // the header's items as loaded
};
