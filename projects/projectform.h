#pragma once

// The project editor: one project with its customers, users and tasks (the
// cash flows, documents, invoices and statistics pages are named and empty
// for now; a task can already become a new cash flow, which OK writes).
//
// The caller creates it, sets ProjectID (negative for a new project), shows
// it modally and frees it. The window only shows and collects: the rows
// live in a TProjectDraft, which loads and saves. OK saves in one
// transaction and closes; a save that cannot be made keeps the window open
// with everything typed. Cancel deletes what this window made at once (new
// contacts nothing names, events of tasks never saved); the close box does
// neither OK's nor Cancel's work.

#include "platform/i18n/translatedwindow.h"
#include "projects/contactform.h"
#include "projects/projectformlogic.h"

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
    // The hidden mode: the hidden-flows page is shown.
    bool hiddenMode = false;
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

    // ---- state -------------------------------------------------------------------
    qvprojects::TProjectDraft& Draft() { return draft_; }
    QTableWidget& CustomersGrid() const;
    QTableWidget& UsersGrid() const;
    QTableWidget& TasksGrid() const;
    QMenu& TaskTools() const;
    // The people the task and flow User columns choose from.
    const qvprojects::TPeople& ProjectUsers() const { return projectUsers_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Granted(int code) const;
    int RunModal(QDialog& dialog);
    QDate Today() const;
    int SelectedRow(const QTableWidget& grid) const;
    void SelectRow(QTableWidget& grid, int row);
    void ShowHeader();
    void CollectHeader();
    void ShowCustomers();
    void ShowUsers();
    void ShowTasks();
    void SetUpGrid(QTableWidget& grid, const QStringList& columns, const QList<int>& hidden);
    bool OpenContactEditor(qint64 contactId, qint64* savedId);
    void DeleteContactsMadeHere(const QList<qint64>& ids);

    TProjectFormContext context_;
    std::unique_ptr<Ui::TProjectForm> ui;
    qvprojects::TProjectDraft draft_;
    qvprojects::TPeople projectUsers_;
    QMenu* popTaskTools = nullptr;
    QMenu* mnuCashFlow = nullptr;
    QMenu* mnuEvent = nullptr;
    QAction* mnuCashFlowNew = nullptr;
    QAction* mnuEventNew = nullptr;
    QAction* mnuEventEdit = nullptr;
    QAction* mnuEventDelete = nullptr;
    bool shown_ = false;
    bool rendering_ = false;
};
