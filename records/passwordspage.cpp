/*
 * Shows the password vault as a tree grid on a page of the main window and runs its commands.
 * LoadPasswords reads the list query through the shared page cache and rebuilds the model from
 * BuildVaultRows only when the cache reports that a rebuild is needed. It then selects the former
 * row again by its ID. Add, edit and delete check the write permission, then call qvpasswords or
 * open a TPasswordForm modally, and on success change the model in place; a failed write reloads
 * the tree as stored. Grid rows are handled as model node indices and mapped to record IDs with
 * model_->id. InstallPasswordsPage puts the page in place of the designed placeholder and
 * registers the hooks the main window calls.
 */
#include "records/passwordspage.h"

#include "records/folderpages.h"
#include "records/passwordform.h"
#include "records/passwordslogic.h"
#include "records/treegrid.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "frame/pagehost.h"

#include "ui_passwordspage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace {

// The access code passed to checkAccess before a write command; without a checker, every code
// counts as granted.
constexpr int kWritePasswords = 81;

// Column positions in the order of vaultColumns; cTitle to cPassword follow slotTitle to
// slotPassword, which btnPasswordEditClick relies on when it copies texts.
enum { cID, cType, cCheck, cTitle, cSite, cUsername, cPassword };

QList<TTreeColumn> vaultColumns()
{
    using K = TTreeColumnKind;
    // The cell buttons keep their fixed Italian captions; "Vai" does nothing.
    TTreeColumn site{"clmPasswordSite", "Site", K::Text, 220, QStringLiteral("Vai")};
    TTreeColumn username{"clmPasswordUsername", "Username", K::Text, 150, QStringLiteral("Copia")};
    TTreeColumn password{"clmPasswordPassword", "Password", K::Text, 150, QStringLiteral("Copia")};
    TTreeColumn type{"clmPasswordType", "Type", K::Text};
    type.hidden = true;
    return {{"clmPasswordID", "ID", K::Id},
            type,
            {"clmPasswordCheck", QString(), K::Check, 22},
            {"clmPasswordTitle", "Title", K::Tree, 240},
            site,
            username,
            password};
}

}  // namespace

TPasswordsPage::TPasswordsPage(TGridPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent),
      context_(std::move(context)),
      ui(std::make_unique<Ui::TPasswordsPage>()),
      model_(new TTreeGridModel(vaultColumns(), this))
{
    ui->setupUi(this);
    model_->setPictures(qvicons::PasswordTreeImageList());
    TTreeGridView* grid = ui->grdPassword;
    grid->setModel(model_);
    grid->applyColumnLayout();
    // The title and the site share the room left over: the last column keeps
    // its width, so its button stands beside the password, not at the grid's
    // far edge; the title alone would be left a few letters at 840 x 640.
    grid->header()->setStretchLastSection(false);
    grid->header()->setSectionResizeMode(cTitle, QHeaderView::Stretch);
    grid->header()->setSectionResizeMode(cSite, QHeaderView::Stretch);
    ui->btnPasswordSearch->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    ui->btnPasswordSearchClear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));
    // The menu's two items add a folder or an entry; btnPasswordAddClick pops it up.
    qvfolderpages::MakeAddMenu(*this, QStringLiteral("Password"), [this] { mnuPasswordAddNodeClick(); },
                               [this] { mnuPasswordAddItemClick(); });
    connect(ui->btnPasswordAdd, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordAddClick);
    connect(ui->btnPasswordEdit, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordEditClick);
    connect(ui->btnPasswordDelete, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordDeleteClick);
    connect(ui->btnPasswordSearch, &QToolButton::clicked, this, &TPasswordsPage::btnPasswordSearchClick);
    connect(ui->edtPasswordSearch, &QLineEdit::returnPressed, this, &TPasswordsPage::btnPasswordSearchClick);
    connect(ui->btnPasswordSearchClear, &QToolButton::clicked, this, &TPasswordsPage::btnPasswordSearchClearClick);
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TPasswordsPage::UpdateButtons);
    // A double click with nothing selected does nothing; on the root, RowToChange refuses it
    // inside btnPasswordEditClick.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (Selected() >= 0)
            btnPasswordEditClick();
    });
    connect(grid, &TTreeGridView::buttonClicked, this, [this](const QModelIndex& index) {
        // Only the username and password buttons are handled here; a click on the site button
        // reaches no handler.
        const int node = model_->nodeOf(index);
        if (index.column() == cUsername)
            clmPasswordUsernameButtonClick(node);
        else if (index.column() == cPassword)
            clmPasswordPasswordButtonClick(node);
    });
    // Before any load, the empty table still gives BuildVaultRows' root row.
    model_->setRows(qvpasswords::BuildVaultRows(orm::ResultTable()));
    ApplyTranslation();
}

TPasswordsPage::~TPasswordsPage() = default;

void TPasswordsPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    QStringList designed;
    // The titles are translated from the fixed designed texts each time, not from the titles shown
    // now.
    for (const TTreeColumn& c : vaultColumns())
        designed << c.title;
    model_->setTitles(TranslatedColumnTitles(objectName(), QStringLiteral("grdPassword"), designed));
}

// Null when no client callback was given; every command then stops or fails early.
orm::RestClient* TPasswordsPage::Client() const { return context_.client ? context_.client() : nullptr; }
bool TPasswordsPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

void TPasswordsPage::LoadPasswords(bool force)
{
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded =
        context_.cache->Load(TPageQueryCache::Passwords, *client, qvpasswords::PasswordsSql(), {}, force);
    // When the load failed or nothing needs rebuilding, the model is left alone, which also keeps
    // its expansion and selection.
    if (!loaded.ok || !loaded.rebuild)
        return;
    const orm::ResultTable* table = context_.cache->Table(TPageQueryCache::Passwords);
    if (!table)
        return;
    // Read before setRows replaces the nodes; -2 means nothing was selected.
    const qint64 remembered = SelectedId();
    model_->setRows(qvpasswords::BuildVaultRows(*table));
    ui->grdPassword->expandAll();
    // The row is found again by its ID: a reload may have moved it.
    SelectId(remembered >= -1 ? remembered : -1);
    UpdateButtons();
}

const TTreeGridModel& TPasswordsPage::Grid() const { return *model_; }
std::vector<int> TPasswordsPage::Rows() const { return model_->shownNodes(); }
int TPasswordsPage::RowOfId(qint64 id) const { return model_->nodeOfId(id); }

void TPasswordsPage::SelectId(qint64 id)
{
    const int node = model_->nodeOfId(id);
    // An ID without a row selects the root instead.
    ui->grdPassword->selectNode(node >= 0 ? node : model_->nodeOfId(qvtree::kRootId));
}

bool TPasswordsPage::SelectRecord(qint64 id)
{
    // The fixed root is no record.
    if (id < 0 || model_->nodeOfId(id) < 0)
        return false;
    SelectId(id);
    return true;
}

int TPasswordsPage::Selected() const { return ui->grdPassword->selectedNode(); }

qint64 TPasswordsPage::SelectedId() const
{
    const int node = Selected();
    // -2 keeps "nothing selected" apart from the root's ID -1.
    return node < 0 ? -2 : model_->id(node);
}

int TPasswordsPage::TargetFolder() const
{
    const int node = Selected();
    // An entry adds into its folder; a folder or the root adds into itself.
    return model_->isEntry(node) ? model_->parentNode(node) : node;
}

void TPasswordsPage::UpdateButtons()
{
    const int node = Selected();
    // Edit and delete are enabled only for a selected row with a parent, that is any row but the
    // root.
    const TListCommands on = ListCommands(node >= 0 && model_->parentNode(node) >= 0, false);
    ui->btnPasswordEdit->setEnabled(on.edit);
    ui->btnPasswordDelete->setEnabled(on.remove);
}

void TPasswordsPage::btnPasswordAddClick()
{
    if (!Granted(kWritePasswords))
        return;
    // The menu's items then call mnuPasswordAddNodeClick or mnuPasswordAddItemClick.
    qvfolderpages::PopupAddMenu(*this, QStringLiteral("Password"), *ui->btnPasswordAdd);
}

void TPasswordsPage::mnuPasswordAddNodeClick()
{
    const int folder = TargetFolder();
    orm::RestClient* client = Client();
    if (folder < 0 || !client)
        return;
    const std::optional<QString> title = qvfolderpages::AskFolderTitle(this);
    // A cancelled dialog or an empty title adds nothing.
    if (!title || title->isEmpty())
        return;
    // For the root, model_->id gives -1, so the folder goes to the top.
    const qint64 id = qvpasswords::AddFolder(*client, model_->id(folder), *title);
    if (id <= 0) {
        // Most likely the folder went meanwhile: the tree is shown as stored.
        qvfolderpages::ReportWriteFailed(client);
        LoadPasswords(true);
        return;
    }
    // The new folder is appended under its parent in the model, with no reload.
    model_->appendNode(folder, id, false, qvpasswords::imgFolder, qvpasswords::FolderTexts(*title));
    ui->grdPassword->expand(model_->indexOf(folder));
}

void TPasswordsPage::mnuPasswordAddItemClick()
{
    const int folder = TargetFolder();
    if (folder < 0)
        return;
    TEditorContext editor{Client(), context_.checkAccess};
    TPasswordForm form(editor, window());
    // -1 when the target is the root, meaning the top.
    form.Parent = model_->id(folder);
    if (!RunEditor(form))
        return;
    // The new row goes last into its folder, as stored; no reload.
    const int node = model_->appendNode(folder, form.PasswordID, true, qvpasswords::imgEntry, form.GridTexts());
    ui->grdPassword->expand(model_->indexOf(folder));
    ui->grdPassword->selectNode(node);
}

bool TPasswordsPage::RunEditor(TPasswordForm& form)
{
    // A runModal callback, when given, replaces exec.
    if ((context_.runModal ? context_.runModal(form) : form.exec()) == QDialog::Accepted)
        return true;
    // A write that failed, most likely because the folder or the entry went
    // meanwhile: the tree is shown as stored. Otherwise the page catches up
    // with what others changed, an entry deleted under the editor too.
    LoadPasswords(form.WriteFailed);
    return false;
}

int TPasswordsPage::RowToChange(orm::RestClient* client) const
{
    if (!Granted(kWritePasswords))
        return -1;
    const int node = Selected();
    // The root (no parent), a missing client or a refused permission give -1.
    return node >= 0 && model_->parentNode(node) >= 0 && client ? node : -1;
}

void TPasswordsPage::btnPasswordEditClick()
{
    orm::RestClient* client = Client();
    const int node = RowToChange(client);
    if (node < 0)
        return;
    const qint64 id = model_->id(node);
    if (model_->isEntry(node)) {
        TEditorContext editor{client, context_.checkAccess};
        TPasswordForm form(editor, window());
        form.PasswordID = id;
        const std::vector<int> rows = Rows();
        // The node's position in shown order; for example, the third shown row gives GridRow 2.
        form.GridRow = int(std::find(rows.begin(), rows.end(), node) - rows.begin());
        if (!RunEditor(form))
            return;
        // The row shows what was saved; no reload.
        const QStringList texts = form.GridTexts();
        for (const int column : {cTitle, cSite, cUsername, cPassword})
            model_->setText(node, column, texts[column - cTitle + qvpasswords::slotTitle]);
        // Selects the edited row again by its ID.
        SelectId(id);
        return;
    }
    // Prefilled with the current title; only a cancelled dialog stops here, so an empty title is
    // written.
    const std::optional<QString> title = qvfolderpages::AskFolderTitle(this, model_->text(node, cTitle));
    if (!title)
        return;
    if (!qvpasswords::RenameFolder(*client, id, *title)) {
        // The tree is reloaded only when ReportWriteFailed returns true.
        if (qvfolderpages::ReportWriteFailed(client))
            LoadPasswords(true);
        return;
    }
    model_->setText(node, cTitle, *title);
}

void TPasswordsPage::btnPasswordDeleteClick()
{
    orm::RestClient* client = Client();
    const int node = RowToChange(client);
    if (node < 0)
        return;
    const bool entry = model_->isEntry(node);
    // ConfirmDelete is told whether a folder, with its contents, is meant.
    if (!qvfolderpages::ConfirmDelete(!entry))
        return;
    const qint64 id = model_->id(node);
    const bool ok = entry ? qvpasswords::DeleteEntry(*client, id) : qvpasswords::DeleteFolder(*client, id);
    if (!ok) {
        if (qvfolderpages::ReportWriteFailed(client))
            LoadPasswords(true);
        return;
    }
    model_->removeNode(node);  // its rows below go with it
    // The removed row's selection may have gone, so the buttons are judged again.
    UpdateButtons();
}

void TPasswordsPage::btnPasswordSearchClick()
{
    // Visible rows only: those whose folders are all open.
    std::vector<int> rows;
    for (const int node : Rows()) {
        bool shown = true;
        // A row counts as visible only when every ancestor up to the root is expanded; the walk
        // ends at the root's parent, -1.
        for (int p = model_->parentNode(node); p >= 0 && shown; p = model_->parentNode(p))
            shown = ui->grdPassword->isExpanded(model_->indexOf(p));
        if (shown)
            rows.push_back(node);
    }
    // When the selection is missing or not visible, find gives rows.size(), which is passed as -1.
    const int selected = int(std::find(rows.begin(), rows.end(), Selected()) - rows.begin());
    const TListSearchResult found =
        ListSearch(int(rows.size()), selected < int(rows.size()) ? selected : -1, ui->edtPasswordSearch->text(),
                   {cCheck, cTitle, cSite, cUsername},
                   [this, &rows](int row, int column) { return model_->text(rows[size_t(row)], column); });
    if (!found.found) {
        qvi18n::prompter().beep();
        return;
    }
    // found.row indexes the visible rows, not the model's nodes.
    ui->grdPassword->selectNode(rows[size_t(found.row)]);
}

void TPasswordsPage::btnPasswordSearchClearClick() { ui->edtPasswordSearch->clear(); }

void TPasswordsPage::CopyCell(int node, int column)
{
    // A folder's buttons do not respond, as its other cells do not.
    if (model_->isEntry(node))
        QGuiApplication::clipboard()->setText(model_->text(node, column));
}

void TPasswordsPage::clmPasswordUsernameButtonClick(int node) { CopyCell(node, cUsername); }
void TPasswordsPage::clmPasswordPasswordButtonClick(int node) { CopyCell(node, cPassword); }

TPasswordsPage* InstallPasswordsPage(TPageContext& window)
{
    auto* host = window.PageWindow().findChild<QWidget*>(QStringLiteral("pagPasswords"));
    // Without the host or its layout, no page is made and null is returned.
    if (!host || !host->layout())
        return nullptr;
    auto* page = new TPasswordsPage(MainWindowPageContext(window, wpPasswords), host);
    ReplacePlaceholder(*host, page);
    TPageHooks hooks;
    hooks.Load = [page](bool force) { page->LoadPasswords(force); };
    hooks.Add = [page] { page->btnPasswordAddClick(); };
    hooks.Edit = [page] { page->btnPasswordEditClick(); };
    hooks.Delete = [page] { page->btnPasswordDeleteClick(); };
    hooks.Select = [page](qint64 id) { return page->SelectRecord(id); };
    window.SetPageHooks(wpPasswords, std::move(hooks));
    // With the session already open, the first load is handed to LoadWhenUsable; otherwise it
    // waits for the Load hook.
    if (window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->LoadPasswords(true); });
    return page;
}
