#pragma once

// The projects page of the work area: every project in a tree grid with its
// tasks as child rows, with Add, Edit and Delete, the search, the popup
// (Edit, Delete, Make an Invoice), the tick header, sorting by a header
// click, and the side panel's highlight and expand links.
//
// Like the contacts page it takes what it needs of the frame as callables,
// so it runs the same inside the main window and on its own in tests;
// InstallProjectsPage puts it in the main window.

#include "frame/pagequerycache.h"
#include "platform/i18n/translatedwindow.h"
#include "contacts/contactform.h"
#include "projects/projectform.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QDialog;
class QMenu;
class QTreeView;
class TPageContext;
class TProjectsGridModel;

namespace Ui {
class TProjectsPage;
}

struct TProjectsPageContext {
    // The database client; null while no database is open.
    std::function<orm::RestClient*()> client;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // The page query cache whose slots 1 and 2 hold the page's queries (not owned).
    TPageQueryCache* cache = nullptr;
    // Runs a modal window and answers its result; exec() when not set.
    std::function<int(QDialog& dialog)> runModal;
    // The clock of the deadline column; the current local time when not set.
    std::function<QDateTime()> now;
    // The window's page flags, highlighting and keeping projects expanded;
    // the page keeps its own when not set.
    bool* highlight = nullptr;
    bool* expand = nullptr;
    // Shows the projects page in the window (when a contact's project is opened).
    std::function<void()> showPage;
    // What the project editor takes besides the client, the gate and the
    // runner; its reload of the pages is the page's own load when not set.
    TProjectFormContext editor;
    // Whether the hidden mode is on when the editor opens.
    std::function<bool()> hiddenMode;
    // Stands in for the project editor (-1: a new project) when set.
    std::function<void(qint64 projectId)> editProject;
    // Opens the invoice builder for a new invoice of a project; nothing when not set.
    std::function<void(qint64 projectId)> makeInvoice;
};

class TProjectsPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TProjectsPage(TProjectsPageContext context, QWidget* parent = nullptr);
    ~TProjectsPage() override;

    // The highlight and expand links of the side panel (not owned).
    void AttachSidePanel(QAbstractButton* highlightLink, QAbstractButton* expandLink);

    // Rebuilds the grid when the cached queries report changed rows or when
    // forced, sorted by a header's column (0: by ID).
    void LoadProjects(bool force, int sortColumn = 0);
    // Selects the row of a project and shows the page; false when the page
    // has no such project.
    bool ShowProject(qint64 projectId);
    // Selects the row of a project without showing the page; false when the
    // page has no such project.
    bool SelectProject(qint64 projectId);

    void btnProjectAddClick();
    void btnProjectEditClick();
    void btnProjectDeleteClick();
    void btnProjectSearchClick();
    void btnProjectSearchClearClick();
    void grdProjectsCellClick();
    void grdProjectsCellDblClick();
    void grdProjectsHeaderClick(int column);
    void lnkProjectsHighlightsClick();
    void lnkProjectsExpandClick();
    void mnuProjectEditClick();
    void mnuProjectDeleteClick();
    void mnuProjectInvoiceClick();

    TProjectsGridModel& Grid() const;
    QTreeView& View() const;
    QMenu& Popup() const;
    bool SortAscending() const { return sortAscending_; }
    bool Highlight() const { return *highlight_; }
    bool Expand() const { return *expand_; }
    // The selected flat row; -1 when none.
    int SelectedRow() const;
    void SelectRow(int flatRow);
    // The flat row of a project; -1 when none.
    int ProjectRow(qint64 projectId) const;
    // The flat row of a project (taskId 0) or of one of its tasks; -1 when none.
    int RowOf(qint64 projectId, qint64 taskId) const;
    // The flat rows the grid shows now: project rows, and the task rows of
    // expanded projects.
    QList<int> VisibleRows() const;

    // The event editor that the project editor's New Event and Edit Event
    // open (the agenda's); it answers the stored event's ID, 0 when nothing
    // was stored. Without one, those commands store nothing.
    void SetEventEditor(std::function<qint64(const qvprojects::TTaskEventRequest& request)> editEvent);
    // The invoice builder that the project editor's Add and Show open for a
    // project and an invoice (-1: a new one), and that Make an Invoice opens
    // for a new invoice. Without one, Add and Show stay disabled and Make an
    // Invoice opens nothing.
    void SetInvoiceBuilder(std::function<void(qint64 projectId, qint64 invoiceId)> openInvoiceBuilder);
    // Opens the project editor on a project (-1: a new one), modally, with
    // the event editor and invoice builder the page's own editor has. Asks no
    // permission: the caller's command does.
    void OpenProjectEditor(qint64 projectId) { OpenEditor(projectId); }

    void ApplyTranslation() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    orm::RestClient* Client() const;
    bool Granted(int code) const;
    void UpdateEditButtons();
    void OpenEditor(qint64 projectId);
    void ApplyExpansion();
    void ShowLinkCaptions();

    TProjectsPageContext context_;
    std::unique_ptr<Ui::TProjectsPage> ui;
    TProjectsGridModel* model_ = nullptr;
    QMenu* popProjects = nullptr;
    QAction* mnuProjectEdit = nullptr;
    QAction* mnuProjectDelete = nullptr;
    QAction* mnuProjectInvoice = nullptr;
    QPointer<QAbstractButton> highlightLink_;
    QPointer<QAbstractButton> expandLink_;
    bool ownHighlight_ = false;
    bool ownExpand_ = false;
    bool* highlight_ = &ownHighlight_;
    bool* expand_ = &ownExpand_;
    bool expandClicked_ = false;
    bool sortAscending_ = false;
    bool reloading_ = false;
};

// Puts the projects page in the main window: in its projects work page in
// place of the designed placeholder, with the side panel's links, and as the
// window's projects loader and commands. Loads the page when a database is
// open.
TProjectsPage* InstallProjectsPage(TPageContext& window);
