/*
 * Builds the projects page around a TProjectsGridModel in the designed tree view and wires its
 * buttons, popup, search box, header and side-panel links to the commands below. Data comes in
 * through LoadProjects, which reads two cached queries through the context's client and cache,
 * rebuilds the model and restores the selection by project and task ID. Commands address rows by
 * flat position (TProjectsFlatRows, as if every project were expanded), and VisibleRows maps that
 * onto what the tree actually shows. InstallProjectsPage fills the context from the main window,
 * mounts the page and registers its hooks.
 */
#include "projects/projectspage.h"

#include "data/messages.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "users/settingsfile.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "contacts/contactpictures.h"
#include "contacts/contactspage.h"
#include "frame/pagehost.h"
#include "projects/projectsgrid.h"
#include "projects/projectspagelogic.h"
#include "frame/waitcursor.h"

#include "ui_projectspage.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvprojects;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// The permission code that every write command (add, edit and both deletes) passes to Granted.
constexpr int kWriteProjects = 11;

}  // namespace

TProjectsPage::TProjectsPage(TProjectsPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TProjectsPage>())
{
    ui->setupUi(this);
    // The flag pointers start at ownHighlight_ and ownExpand_; they are redirected to the window's
    // flags when given, so toggles made here are the window's and outlive this page.
    if (context_.highlight)
        highlight_ = context_.highlight;
    if (context_.expand)
        expand_ = context_.expand;
    ui->btnProjectSearch->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    ui->btnProjectSearchClear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));

    // Parented to the page, so the model lives as long as the view that shows it.
    model_ = new TProjectsGridModel(this);
    model_->setPictures(qvcontacts::ProjectStatusPictures());
    // Reads the flag only after the redirect above, so a window flag that is already on colours
    // the rows from the start.
    model_->setHighlight(*highlight_);
    QTreeView* view = ui->grdProjects;
    view->setModel(model_);
    view->setItemDelegate(new TProjectsGridDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(false);
    view->setUniformRowHeights(false);
    view->setExpandsOnDoubleClick(false);  // a double click opens the editor
    // Puts the branch marks and indentation in the title column rather than the first column.
    view->setTreePosition(clmProjectTitle);
    view->setSortingEnabled(false);  // the page sorts, through the query
    view->header()->setSectionsClickable(true);
    // The title takes the room the other columns leave, so that a wide
    // window shows long titles whole; a narrow one tips them.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(clmProjectTitle, QHeaderView::Stretch);
    const QList<TListColumn>& columns = model_->columns();
    // ID-kind columns are hidden; the others take their designed width only when it is positive
    // and keep the view's default otherwise.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == TListColumnKind::Id)
            view->hideColumn(i);
        else if (columns[i].width > 0)
            view->setColumnWidth(i, columns[i].width);
    }
    KeepFigureColumnsFitted(view, view->header());

    popProjects = new QMenu(this);
    popProjects->setObjectName(QStringLiteral("popProjects"));
    mnuProjectEdit = popProjects->addAction(QStringLiteral("Edit"));
    mnuProjectEdit->setObjectName(QStringLiteral("mnuProjectEdit"));
    mnuProjectDelete = popProjects->addAction(QStringLiteral("Delete"));
    mnuProjectDelete->setObjectName(QStringLiteral("mnuProjectDelete"));
    popProjects->addSeparator();
    mnuProjectInvoice = popProjects->addAction(QStringLiteral("Make an Invoice"));
    mnuProjectInvoice->setObjectName(QStringLiteral("mnuProjectInvoice"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in viewport coordinates, hence the viewport's mapToGlobal.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { popProjects->popup(view->viewport()->mapToGlobal(at)); });
    connect(mnuProjectEdit, &QAction::triggered, this, &TProjectsPage::mnuProjectEditClick);
    connect(mnuProjectDelete, &QAction::triggered, this, &TProjectsPage::mnuProjectDeleteClick);
    connect(mnuProjectInvoice, &QAction::triggered, this, &TProjectsPage::mnuProjectInvoiceClick);

    connect(ui->btnProjectAdd, &QPushButton::clicked, this, &TProjectsPage::btnProjectAddClick);
    connect(ui->btnProjectEdit, &QPushButton::clicked, this, &TProjectsPage::btnProjectEditClick);
    connect(ui->btnProjectDelete, &QPushButton::clicked, this, &TProjectsPage::btnProjectDeleteClick);
    connect(ui->btnProjectSearch, &QAbstractButton::clicked, this, &TProjectsPage::btnProjectSearchClick);
    connect(ui->btnProjectSearchClear, &QAbstractButton::clicked, this, &TProjectsPage::btnProjectSearchClearClick);
    connect(ui->edtProjectSearch, &QLineEdit::returnPressed, this, &TProjectsPage::btnProjectSearchClick);
    connect(view, &QAbstractItemView::clicked, this, &TProjectsPage::grdProjectsCellClick);
    // A click on a row's tick box makes that row the chosen one too, as a
    // click anywhere else on it does: the tree takes a press in that cell for
    // one on its branch mark and would leave the selection as it was.
    view->viewport()->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TProjectsPage::UpdateEditButtons);
    // Delete acts on the ticked rows: a tick switches it as a selection does.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Only tick changes can switch Delete; changes in other roles are ignored.
                if (roles.contains(Qt::CheckStateRole))
                    UpdateEditButtons();
            });
    connect(view, &QAbstractItemView::doubleClicked, this, &TProjectsPage::grdProjectsCellDblClick);
    connect(view->header(), &QHeaderView::sectionClicked, this, &TProjectsPage::grdProjectsHeaderClick);
    // Comes last because it needs model_ for the column titles and the link state set above.
    ApplyTranslation();
}

TProjectsPage::~TProjectsPage() = default;

bool TProjectsPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* view = ui->grdProjects;
    if (watched == view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view->indexAt(press->position().toPoint());
        // Only a left press on a real cell of the tick column; it makes that row current and
        // selected and then refreshes the buttons, as a click would.
        if (press->button() == Qt::LeftButton && index.isValid() && index.column() == clmProjectCheck) {
            view->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            grdProjectsCellClick();
        }
    }
    // The press is handed on to the base filter rather than consumed here, so the view still
    // handles it.
    return TranslatedWindow<QWidget>::eventFilter(watched, event);
}

void TProjectsPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : ProjectsColumns())
        designed << c.title;
    // The designed titles go through the translation lookup keyed by the page's and the grid's
    // object names.
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdProjects->objectName(), designed));
    // The window's own translation gives the links their designed captions
    // back; the state they name stays.
    if (*highlight_ || expandClicked_)
        ShowLinkCaptions();
}

void TProjectsPage::AttachSidePanel(QAbstractButton* highlightLink, QAbstractButton* expandLink)
{
    highlightLink_ = highlightLink;
    expandLink_ = expandLink;
    // Either link may be null; the QPointer members read null later if a link is destroyed, which
    // ShowLinkCaptions checks.
    if (highlightLink)
        connect(highlightLink, &QAbstractButton::clicked, this, &TProjectsPage::lnkProjectsHighlightsClick);
    if (expandLink)
        connect(expandLink, &QAbstractButton::clicked, this, &TProjectsPage::lnkProjectsExpandClick);
}

TProjectsGridModel& TProjectsPage::Grid() const { return *model_; }
QTreeView& TProjectsPage::View() const { return *ui->grdProjects; }
QMenu& TProjectsPage::Popup() const { return *popProjects; }

// Null both when no callable is set and when it answers null; every caller checks.
orm::RestClient* TProjectsPage::Client() const { return context_.client ? context_.client() : nullptr; }

bool TProjectsPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

int TProjectsPage::SelectedRow() const
{
    const QModelIndex shown = ShownIndex(*ui->grdProjects);
    // -1 when the view shows no current row; otherwise its flat position.
    return shown.isValid() ? model_->flatRowOf(shown) : -1;
}

void TProjectsPage::SelectRow(int flatRow)
{
    // Uses the title cell so scrollTo brings the title into view; an out-of-range row gives an
    // invalid index and leaves the selection alone.
    const QModelIndex cell = model_->indexOfFlatRow(flatRow, clmProjectTitle);
    if (!cell.isValid())
        return;
    ui->grdProjects->selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->grdProjects->scrollTo(cell);
}

QList<int> TProjectsPage::VisibleRows() const
{
    QList<int> rows;
    const TProjectsFlatRows flat = model_->flat();
    rows.reserve(flat.rowCount());
    const auto& projects = model_->rows().projects;
    // The flat counter advances by 1 + taskCount whether or not the project is open, keeping
    // fully-expanded positions. Example: project 0 with 2 tasks and project 1 give flat rows 0,1,2
    // and 3; with project 0 collapsed the result is {0, 3, ...}.
    for (int p = 0, row = 0; p < int(projects.size()); ++p) {
        rows << row;
        const bool open = ui->grdProjects->isExpanded(model_->index(p, 0));
        for (int t = 1; t <= projects[size_t(p)].taskCount; ++t)
            if (open)
                rows << row + t;
        row += 1 + projects[size_t(p)].taskCount;
    }
    return rows;
}

void TProjectsPage::UpdateEditButtons()
{
    // Skipped while LoadProjects rebuilds, since the reset and reselection emit selection signals;
    // LoadProjects calls this once at the end.
    if (reloading_)
        return;
    const TProjectsFlatRows flat = model_->flat();
    bool ticked = false;
    // Stops at the first ticked row; only whether any is ticked matters.
    for (int row = 0; row < flat.rowCount() && !ticked; ++row)
        ticked = flat.isChecked(row);
    const TListCommands on = ListCommands(SelectedRow() >= 0, ticked);
    ui->btnProjectEdit->setEnabled(on.edit);
    ui->btnProjectDelete->setEnabled(on.remove);
}

void TProjectsPage::ApplyExpansion()
{
    if (*expand_)
        ui->grdProjects->expandAll();
    else
        ui->grdProjects->collapseAll();
}

// ---------------------------------------------------------------------------
// Loading

void TProjectsPage::LoadProjects(bool force, int sortColumn)
{
    orm::RestClient* client = Client();
    // Without a client or cache nothing happens and the grid keeps its rows.
    if (!client || !context_.cache)
        return;
    WaitCursor wait;
    // The sort key combines the clicked column with the current direction; force is passed on to
    // the cache.
    const auto projects = context_.cache->Load(TPageQueryCache::Projects, *client,
                                               ProjectsQuerySql(ProjectsSortKey(sortColumn, sortAscending_)), {}, force);
    const auto tasks = context_.cache->Load(TPageQueryCache::ProjectTasks, *client, ProjectTasksQuerySql(), {}, force);
    // Returns with grid and selection untouched when either query failed or neither reports
    // changed rows.
    if (!projects.ok || !tasks.ok || !(projects.rebuild || tasks.rebuild))
        return;
    const orm::ResultTable* projectTable = context_.cache->Table(TPageQueryCache::Projects);
    const orm::ResultTable* taskTable = context_.cache->Table(TPageQueryCache::ProjectTasks);
    if (!projectTable || !taskTable)
        return;

    // The selection comes back on the same project or task, wherever the
    // reload put it, and only while the grid still shows it.
    const int remembered = SelectedRow();
    const TProjectsFlatRows before = model_->flat();
    const qint64 projectId = remembered >= 0 ? before.rowId(remembered) : 0;
    const qint64 taskId = remembered >= 0 ? before.taskId(remembered) : 0;
    // Raised before setRows so the selection signals of the reset do not refresh the buttons
    // halfway.
    reloading_ = true;
    // The context clock lets the deadline column be computed against a fixed time.
    const QDateTime now = context_.now ? context_.now() : QDateTime::currentDateTime();
    model_->setRows(BuildProjectRows(*projectTable, *taskTable, now));
    // The reset left every project collapsed.
    if (*expand_)
        ui->grdProjects->expandAll();
    // A remembered task row under a collapsed project is not visible, so the selection is dropped
    // instead of selecting a hidden row.
    const int row = remembered >= 0 ? RowOf(projectId, taskId) : -1;
    if (row >= 0 && VisibleRows().contains(row)) {
        SelectRow(row);
    } else {
        ui->grdProjects->selectionModel()->clearSelection();
        // Also clears the current index, not just the selection, so SelectedRow answers -1.
        ui->grdProjects->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    reloading_ = false;
    UpdateEditButtons();
}

int TProjectsPage::RowOf(qint64 projectId, qint64 taskId) const
{
    const TProjectsFlatRows flat = model_->flat();
    for (int row = 0; row < flat.rowCount(); ++row)
        if (flat.rowId(row) == projectId && flat.taskId(row) == taskId)
            return row;
    return -1;
}

bool TProjectsPage::ShowProject(qint64 projectId)
{
    const int row = ProjectRow(projectId);
    if (row < 0)
        return false;
    // showPage is optional; the row is selected either way.
    if (context_.showPage)
        context_.showPage();
    SelectRow(row);
    return true;
}

bool TProjectsPage::SelectProject(qint64 projectId)
{
    const int row = ProjectRow(projectId);
    if (row < 0)
        return false;
    SelectRow(row);
    return true;
}

int TProjectsPage::ProjectRow(qint64 projectId) const
{
    const TProjectsFlatRows flat = model_->flat();
    for (int row = 0; row < flat.rowCount(); ++row)
        if (!flat.isTaskRow(row) && flat.rowId(row) == projectId)
            return row;
    return -1;
}

// ---------------------------------------------------------------------------
// Commands

void TProjectsPage::OpenEditor(qint64 projectId)
{
    // A set editProject replaces the whole modal editor below.
    if (context_.editProject) {
        context_.editProject(projectId);
        return;
    }
    // Copies the editor context on each call, so editors stored later by SetEventEditor and
    // SetInvoiceBuilder are picked up; client, gate, runner and hidden mode come from the page
    // context.
    TProjectFormContext editor = context_.editor;
    editor.client = Client();
    editor.checkAccess = context_.checkAccess;
    editor.runModal = context_.runModal;
    if (!editor.reloadPages)
        editor.reloadPages = [this] { LoadProjects(false, 0); };
    editor.hiddenMode = context_.hiddenMode;
    // Taken before the context is moved into the form, which leaves the editor variable unusable.
    const std::function<void()> reload = editor.reloadPages;
    TProjectForm form(std::move(editor), window());
    form.ProjectID = projectId;
    // projectId -1 opens a new project; a cancelled new project triggers no reload, since
    // projectId is then negative.
    const int result = context_.runModal ? context_.runModal(form) : form.exec();
    // A save reloaded the pages already; otherwise the page catches up with
    // what others changed meanwhile, a project deleted under the editor too.
    if (result != QDialog::Accepted && projectId >= 0 && reload)
        reload();
}

void TProjectsPage::btnProjectAddClick()
{
    // Without the permission the command does nothing and shows no message.
    if (!Granted(kWriteProjects))
        return;
    OpenEditor(-1);
}

void TProjectsPage::btnProjectEditClick()
{
    if (!Granted(kWriteProjects))
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    // On a task row rowId answers the project, so editing a task row opens its project.
    OpenEditor(model_->flat().rowId(row));
}

void TProjectsPage::btnProjectDeleteClick()
{
    if (!Granted(kWriteProjects))
        return;
    const TProjectsFlatRows flat = model_->flat();
    QList<qint64> ids;
    // A ticked task row contributes its project's ID; contains keeps each project once however
    // many of its rows are ticked.
    for (int row = 0; row < flat.rowCount(); ++row)
        if (flat.isChecked(row) && !ids.contains(flat.rowId(row)))
            ids << flat.rowId(row);
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // With nothing ticked, only a warning: no reload.
    if (ids.isEmpty()) {
        prompter.message(kCaption, MSG_NOSELETEDITEMS, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        == MessageButton::Yes) {
        orm::RestClient* client = Client();
        bool ok = false;
        {
            WaitCursor wait;
            // A null client counts as a failure and shows the error message.
            ok = client && DeleteProjects(*client, ids);
        }
        if (!ok)
            prompter.message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
    }
    // Reloads after a No answer as well as after a delete.
    LoadProjects(false, 0);
}

void TProjectsPage::btnProjectSearchClick()
{
    // An empty search text does nothing, not even a beep.
    if (ui->edtProjectSearch->text().isEmpty())
        return;
    const QList<int> visible = VisibleRows();
    // The selection's position among visible rows; -1 when nothing is selected or the selected row
    // is hidden. Example: visible {0, 3, 4} and flat row 3 selected give 1.
    const int selected = int(visible.indexOf(SelectedRow()));
    const TProjectsFlatRows flat = model_->flat();
    const TListSearchResult r =
        ProjectsSearch(int(visible.size()), selected, ui->edtProjectSearch->text(), ProjectsSearchColumns(),
                   [&](int row, int column) { return flat.cellText(visible[row], column); });
    // A row answered by the search is selected even when found is false; the beep then follows.
    if (r.row >= 0)
        SelectRow(visible[r.row]);
    if (!r.found)
        qvi18n::prompter().beep();
}

void TProjectsPage::btnProjectSearchClearClick() { ui->edtProjectSearch->clear(); }

void TProjectsPage::grdProjectsCellClick() { UpdateEditButtons(); }

void TProjectsPage::grdProjectsCellDblClick()
{
    // Only with a selected row; the edit command then checks the permission itself.
    if (SelectedRow() >= 0)
        btnProjectEditClick();
}

void TProjectsPage::grdProjectsHeaderClick(int column)
{
    // The direction flips on every header click, before the empty check and on the tick column
    // too.
    sortAscending_ = !sortAscending_;
    if (model_->flat().rowCount() == 0)
        return;
    switch (column) {
    case clmProjectCheck:
        model_->toggleAllChecks();
        break;
    case clmProjectImage:
    case clmProjectTitle:
    case clmProjectFile:
    case clmProjectKind:
        // Forced, so the cache runs the query again with the new sort key instead of answering its
        // stored rows.
        LoadProjects(true, column);
        break;
    default:
        break;
    }
}

void TProjectsPage::ShowLinkCaptions()
{
    // The highlight caption is only rewritten once highlighting is on or the link already shows
    // the unmark caption, so the designed caption stays until the first switch-on.
    if (highlightLink_ && (*highlight_ || highlightLink_->text() == MSG_PROJECTSUNMARK))
        highlightLink_->setText(*highlight_ ? MSG_PROJECTSUNMARK : MSG_PROJECTSMARK);
    // The designed caption stays until the first click.
    if (expandLink_ && expandClicked_)
        expandLink_->setText(*expand_ ? QStringLiteral("Comprimi progetti") : QStringLiteral("Espandi progetti"));
}

void TProjectsPage::lnkProjectsHighlightsClick()
{
    *highlight_ = !*highlight_;
    // The flag is shared with the window when attached, so the model is told explicitly to repaint
    // with it.
    model_->setHighlight(*highlight_);
    ShowLinkCaptions();
}

void TProjectsPage::lnkProjectsExpandClick()
{
    *expand_ = !*expand_;
    // From now on the expand caption follows the state.
    expandClicked_ = true;
    ApplyExpansion();
    ShowLinkCaptions();
}

void TProjectsPage::mnuProjectEditClick() { btnProjectEditClick(); }

void TProjectsPage::mnuProjectDeleteClick()
{
    if (!Granted(kWriteProjects))
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    if (prompter.message(kCaption, MSG_DELETEPROJECT, MessageKind::Confirmation,
                         MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    orm::RestClient* client = Client();
    bool ok = false;
    {
        WaitCursor wait;
        ok = client && DeleteProjects(*client, {model_->flat().rowId(row)});
    }
    if (!ok)
        prompter.message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
    LoadProjects(false, 0);
}

void TProjectsPage::mnuProjectInvoiceClick()
{
    const int row = SelectedRow();
    // The status is the value role of the picture column; -1 with no selection, which
    // MayMakeInvoice still judges before the row check returns.
    const int status = row < 0 ? -1 : model_->indexOfFlatRow(row, clmProjectImage).data(kListValueRole).toInt();
    if (!MayMakeInvoice(status, context_.checkAccess, qvi18n::prompter()) || row < 0)
        return;
    // Nothing happens unless SetInvoiceBuilder installed a maker.
    if (context_.makeInvoice)
        context_.makeInvoice(model_->flat().rowId(row));
}

void TProjectsPage::SetEventEditor(std::function<qint64(const qvprojects::TTaskEventRequest& request)> editEvent)
{
    // Stored in the editor context, so the next OpenEditor copy carries it.
    context_.editor.editEvent = std::move(editEvent);
}

void TProjectsPage::SetInvoiceBuilder(std::function<void(qint64 projectId, qint64 invoiceId)> openInvoiceBuilder)
{
    // The lambda captures a copy before the move below, so both the popup command and the editor
    // hold the builder; -1 asks for a new invoice and a null builder does nothing.
    context_.makeInvoice = [openInvoiceBuilder](qint64 projectId) {
        if (openInvoiceBuilder)
            openInvoiceBuilder(projectId, -1);
    };
    context_.editor.openInvoiceBuilder = std::move(openInvoiceBuilder);
}

// ---------------------------------------------------------------------------
// The main window

TProjectsPage* InstallProjectsPage(TPageContext& window)
{
    // nullptr when the work page is missing or has no layout to take the page.
    auto* host = window.PageWindow().findChild<QWidget*>(QStringLiteral("pagProjects"));
    if (!host || !host->layout())
        return nullptr;

    TProjectsPageContext context;
    // These lambdas hold the window by reference and rely on it outliving the page.
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.cache = &window.QueryCache();
    context.runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    context.highlight = &window.ProjectsHighlightFlag();
    context.expand = &window.ProjectsExpandFlag();
    context.showPage = [&window] { window.ShowSection(1); };
    context.hiddenMode = [&window] { return window.HiddenModeOn(); };
    // The editor's save reloads the contacts page as well as this one, unforced.
    context.editor.reloadPages = [&window] {
        window.ReloadPage(wpContacts, false);
        window.ReloadPage(wpProjects, false);
    };
    SetContactEditorHooks(context.editor.contactEditor, window);

    // Parented to the host first, then set in place of the designed placeholder.
    auto* page = new TProjectsPage(std::move(context), host);
    ReplacePlaceholder(*host, page);
    page->AttachSidePanel(window.PageWindow().findChild<QAbstractButton*>(QStringLiteral("lnkProjectsHighlights")),
                          window.PageWindow().findChild<QAbstractButton*>(QStringLiteral("lnkProjectsExpand")));

    TPageHooks hooks;
    hooks.Load = [page](bool force) { page->LoadProjects(force, 0); };
    hooks.Add = [page] { page->btnProjectAddClick(); };
    hooks.Edit = [page] { page->btnProjectEditClick(); };
    hooks.Delete = [page] { page->btnProjectDeleteClick(); };
    // Every ticked row of the expanded tree, task rows naming their project.
    hooks.CheckedIds = [page] {
        // Unlike the Delete command, no duplicates are removed: a ticked project and its ticked
        // tasks each add the same ID.
        const TProjectsFlatRows rows(page->Grid());
        QList<qint64> ids;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.isChecked(row))
                ids.append(rows.rowId(row));
        }
        return ids;
    };
    hooks.Select = [page](qint64 id) { return page->SelectProject(id); };
    window.SetPageHooks(wpProjects, std::move(hooks));
    // With no open session nothing is loaded here; otherwise the forced load is handed to
    // LoadWhenUsable.
    if (window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->LoadProjects(true, 0); });
    return page;
}
