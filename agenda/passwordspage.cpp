/*
 * Shows the password vault as a tree: hidden ID and type columns, a tick column, the title column
 * that carries the branches, then site, user name and password. LoadPasswords asks the page cache
 * for the Passwords slot and rebuilds the whole tree only when the cache reports a rebuild, then
 * selects the same ID again. A new folder or a renamed folder is written through qvpasswords and
 * changed in the tree in place. Entries are added or edited in TPasswordForm, after which the tree
 * is reloaded by force. Rows are identified by the ID kept under Qt::UserRole in cID: the root has
 * -1, and -2 means nothing is selected. Writes are gated by kWritePasswords through Granted.
 */
#include "agenda/passwordspage.h"

#include "agenda/passwordform.h"
#include "agenda/passwordslogic.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/mainwindow.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/pagehost.h"

#include "ui_passwordspage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QTreeWidgetItemIterator>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Access code for every write. Add checks it before the menu opens, so both menu actions rely on
// that check.
constexpr int kWritePasswords = 81;
// The delete questions are fixed Italian texts that no language file carries.
const QString kDeleteEntry = QStringLiteral("Eliminare l'elemento selezionato?");
const QString kDeleteFolder = QStringLiteral("Eliminare il nodo selezionato?");

// Column order of the grid, matching the seven header titles in ApplyTranslation.
enum { cID, cType, cCheck, cTitle, cSite, cUsername, cPassword };

// Reads the ID from the item data rather than the shown text; -2 for no item keeps "nothing" apart
// from the root's -1.
qint64 idOf(const QTreeWidgetItem* item) { return item ? item->data(cID, Qt::UserRole).toLongLong() : -2; }
// Goes by the letter in the hidden type column, so the root and folders ("N") are never entries.
bool isEntry(const QTreeWidgetItem* item) { return item && item->text(cType) == QLatin1String("E"); }

QTreeWidgetItem* makeItem(const qvpasswords::TVaultRow& row, const QList<QIcon>& images)
{
    auto* item = new QTreeWidgetItem;
    item->setData(cID, Qt::UserRole, row.id);
    item->setText(cID, QString::number(row.id));
    item->setText(cType, QString(row.letter));
    item->setText(cTitle, row.title);
    item->setText(cSite, row.site);
    item->setText(cUsername, row.username);
    item->setText(cPassword, row.password);
    // An image index outside the icon list leaves the row without an icon rather than failing.
    if (row.image >= 0 && row.image < images.size())
        item->setIcon(cTitle, images[row.image]);
    // Only entries carry a tick; nothing reads it.
    if (row.letter == QLatin1Char('E'))
        item->setCheckState(cCheck, Qt::Unchecked);
    return item;
}

}  // namespace

TPasswordsPage::TPasswordsPage(TAccountingPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TPasswordsPage>())
{
    ui->setupUi(this);
    // Icons made once: one made per row costs more than the row.
    for (const QPixmap& p : qvicons::PasswordTreeImageList())
        icons_ << QIcon(p);
    QTreeWidget* grid = ui->grdPassword;
    // The branches and expanders go in the title column, because the ID column that would
    // otherwise carry them is hidden.
    grid->setTreePosition(cTitle);
    grid->hideColumn(cID);
    grid->hideColumn(cType);
    grid->setColumnWidth(cCheck, 22);
    grid->setColumnWidth(cTitle, 220);
    grid->setColumnWidth(cSite, 160);
    grid->setColumnWidth(cUsername, 130);
    grid->header()->setSectionsMovable(false);
    ui->btnPasswordSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->btnPasswordSearchClear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    // The menu is found again by this object name in btnPasswordAddClick, so the name and the
    // lookup must stay equal.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popPasswordAdd"));
    menu->addAction(QStringLiteral("Add node"), this, &TPasswordsPage::mnuPasswordAddNodeClick)
        ->setObjectName(QStringLiteral("mnuPasswordAddNode"));
    menu->addAction(QStringLiteral("Add item"), this, &TPasswordsPage::mnuPasswordAddItemClick)
        ->setObjectName(QStringLiteral("mnuPasswordAddItem"));
    connect(ui->btnPasswordAdd, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordAddClick);
    connect(ui->btnPasswordEdit, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordEditClick);
    connect(ui->btnPasswordDelete, &QPushButton::clicked, this, &TPasswordsPage::btnPasswordDeleteClick);
    connect(ui->btnPasswordCopyUsername, &QPushButton::clicked, this,
            &TPasswordsPage::clmPasswordUsernameButtonClick);
    connect(ui->btnPasswordCopyPassword, &QPushButton::clicked, this,
            &TPasswordsPage::clmPasswordPasswordButtonClick);
    connect(ui->btnPasswordSearch, &QToolButton::clicked, this, &TPasswordsPage::btnPasswordSearchClick);
    connect(ui->edtPasswordSearch, &QLineEdit::returnPressed, this, &TPasswordsPage::btnPasswordSearchClick);
    connect(ui->btnPasswordSearchClear, &QToolButton::clicked, this, &TPasswordsPage::btnPasswordSearchClearClick);
    connect(grid, &QTreeWidget::itemSelectionChanged, this, &TPasswordsPage::UpdateButtons);
    // Editing happens only with a selection; btnPasswordEditClick itself still refuses the root.
    connect(grid, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Selected())
            btnPasswordEditClick();
    });
    // A root row (ID -1) is shown before any load, so TargetFolder has a folder to return even
    // before data arrives.
    qvpasswords::TVaultRow rootRow;
    rootRow.letter = QLatin1Char('N');
    rootRow.title = QStringLiteral("Root");
    grid->addTopLevelItem(makeItem(rootRow, icons_));
    ApplyTranslation();
}

TPasswordsPage::~TPasswordsPage() = default;

void TPasswordsPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    // The cCheck column has no title. The designed texts go to TranslatedColumnTitles under this
    // page's object name and the grid's name.
    const QStringList designed = {QStringLiteral("ID"),    QStringLiteral("Type"),     QString(),
                                  QStringLiteral("Title"), QStringLiteral("Site"),     QStringLiteral("Username"),
                                  QStringLiteral("Password")};
    ui->grdPassword->setHeaderLabels(TranslatedColumnTitles(objectName(), QStringLiteral("grdPassword"), designed));
}

// The client callable is asked on every use; the result is null when either the callable or its
// client is missing.
orm::RestClient* TPasswordsPage::Client() const { return context_.client ? context_.client() : nullptr; }
// A context without a gate counts as granted.
bool TPasswordsPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

void TPasswordsPage::LoadPasswords(bool force)
{
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded =
        context_.cache->Load(TPageQueryCache::Passwords, *client, qvpasswords::PasswordsSql(), {}, force);
    // A failed load or one that needs no rebuild leaves the tree and selection exactly as they
    // are.
    if (!loaded.ok || !loaded.rebuild)
        return;
    const orm::ResultTable* table = context_.cache->Table(TPageQueryCache::Passwords);
    if (!table)
        return;
    // Taken before clear(), which deletes every item that Selected could return.
    const qint64 remembered = SelectedId();
    QTreeWidget* grid = ui->grdPassword;
    grid->setUpdatesEnabled(false);
    grid->clear();
    QHash<qint64, QTreeWidgetItem*> items;
    QTreeWidgetItem* root = nullptr;
    // The first row is the root; each later row goes under the item of its parent ID, falling back
    // to the root. For example, rows root (-1), folder 5 (parent -1) and entry 9 (parent 5) give 5
    // under the root and 9 under 5, because the root's -1 is in items by then.
    for (const qvpasswords::TVaultRow& row : qvpasswords::BuildVaultRows(*table)) {
        QTreeWidgetItem* item = makeItem(row, icons_);
        if (!root) {
            root = item;
        } else {
            items.value(row.parent, root)->addChild(item);
        }
        items.insert(row.id, item);
    }
    // The tree is built apart and handed over whole: one insertion in place
    // of one per row.
    if (root)
        grid->addTopLevelItem(root);
    grid->expandAll();
    grid->setUpdatesEnabled(true);
    // The row is found again by its ID: a reload may have moved it.
    SelectId(remembered >= -1 ? remembered : -1);
    // These run after SelectId, so they override what UpdateButtons set for the new selection;
    // Edit and Delete stay off until the selection changes.
    ui->btnPasswordEdit->setEnabled(false);
    ui->btnPasswordDelete->setEnabled(false);
}

// Every item in depth-first order, collapsed ones included; search and the editor's GridRow use
// these positions.
QList<QTreeWidgetItem*> TPasswordsPage::Rows() const
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(ui->grdPassword); *it; ++it)
        rows << *it;
    return rows;
}

// A linear scan that answers the first row with that ID, or null.
QTreeWidgetItem* TPasswordsPage::RowOfId(qint64 id) const
{
    for (QTreeWidgetItemIterator it(ui->grdPassword); *it; ++it)
        if (idOf(*it) == id)
            return *it;
    return nullptr;
}

void TPasswordsPage::SelectId(qint64 id)
{
    QTreeWidgetItem* item = RowOfId(id);
    if (!item)
        item = ui->grdPassword->topLevelItem(0);
    ui->grdPassword->setCurrentItem(item);
    if (item)
        ui->grdPassword->scrollToItem(item);
}

QTreeWidgetItem* TPasswordsPage::Selected() const
{
    const QList<QTreeWidgetItem*> selected = ui->grdPassword->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

qint64 TPasswordsPage::SelectedId() const { return idOf(Selected()); }

QTreeWidgetItem* TPasswordsPage::TargetFolder() const
{
    QTreeWidgetItem* item = Selected();
    return isEntry(item) ? item->parent() : item;
}

void TPasswordsPage::UpdateButtons()
{
    const QTreeWidgetItem* item = Selected();
    // The root has no parent, so it can never be edited or deleted.
    const bool onRow = item && item->parent();
    ui->btnPasswordEdit->setEnabled(onRow);
    ui->btnPasswordDelete->setEnabled(onRow);
}

void TPasswordsPage::btnPasswordAddClick()
{
    if (!Granted(kWritePasswords))
        return;
    if (auto* menu = findChild<QMenu*>(QStringLiteral("popPasswordAdd")))
        menu->popup(ui->btnPasswordAdd->mapToGlobal(ui->btnPasswordAdd->rect().bottomLeft()));
}

void TPasswordsPage::mnuPasswordAddNodeClick()
{
    QTreeWidgetItem* folder = TargetFolder();
    orm::RestClient* client = Client();
    if (!folder || !client)
        return;
    qvi18n::InputRequest request;
    request.caption = kCaption;
    request.prompt = MSG_NODENEW;
    request.parent = this;
    const std::optional<QString> title = qvi18n::prompter().input(request);
    // A cancelled or empty title adds nothing.
    if (!title || title->isEmpty())
        return;
    const qint64 id = qvpasswords::AddFolder(*client, idOf(folder), *title);
    // On failure the tree is left unchanged; on success the new folder is appended under its
    // target without a reload.
    if (id <= 0) {
        qvi18n::prompter().message(kCaption, MSG_DBNOTCONNECTION, MessageKind::Error);
        return;
    }
    qvpasswords::TVaultRow row;
    row.id = id;
    row.letter = QLatin1Char('N');
    row.image = qvpasswords::imgFolder;
    row.title = *title;
    folder->addChild(makeItem(row, icons_));
    folder->setExpanded(true);
}

void TPasswordsPage::mnuPasswordAddItemClick()
{
    QTreeWidgetItem* folder = TargetFolder();
    if (!folder)
        return;
    TAccountingFormContext editor{Client(), context_.checkAccess};
    TPasswordForm form(editor, window());
    // The root gives -1, which the logic takes as the top.
    form.Parent = idOf(folder);
    // A runModal hook in the context replaces exec, here and in the edit.
    if ((context_.runModal ? context_.runModal(form) : form.exec()) != QDialog::Accepted)
        return;
    // The form wrote the row itself, so the tree is reloaded by force and the new entry, found by
    // the ID read before the reload, is selected.
    const qint64 saved = form.PasswordID;
    LoadPasswords(true);
    SelectId(saved);
}

QTreeWidgetItem* TPasswordsPage::RowToChange(orm::RestClient* client) const
{
    if (!Granted(kWritePasswords))
        return nullptr;
    QTreeWidgetItem* item = Selected();
    return item && item->parent() && client ? item : nullptr;
}

void TPasswordsPage::btnPasswordEditClick()
{
    orm::RestClient* client = Client();
    QTreeWidgetItem* item = RowToChange(client);
    if (!item)
        return;
    const qint64 id = idOf(item);
    if (isEntry(item)) {
        TAccountingFormContext editor{client, context_.checkAccess};
        TPasswordForm form(editor, window());
        form.PasswordID = id;
        // The entry's position in Rows order, where the root is 0.
        form.GridRow = int(Rows().indexOf(item));
        if ((context_.runModal ? context_.runModal(form) : form.exec()) != QDialog::Accepted)
            return;
        LoadPasswords(true);
        SelectId(id);
        return;
    }
    qvi18n::InputRequest request;
    request.caption = kCaption;
    request.prompt = MSG_NODENEW;
    request.text = item->text(cTitle);
    request.parent = this;
    const std::optional<QString> title = qvi18n::prompter().input(request);
    // Only a cancel stops a rename; unlike an add, an empty title is written.
    if (!title)
        return;
    if (!qvpasswords::RenameFolder(*client, id, *title)) {
        qvi18n::prompter().message(kCaption, MSG_DBNOTCONNECTION, MessageKind::Error);
        return;
    }
    // The tree takes the new title in place, with no reload.
    item->setText(cTitle, *title);
}

void TPasswordsPage::btnPasswordDeleteClick()
{
    orm::RestClient* client = Client();
    QTreeWidgetItem* item = RowToChange(client);
    if (!item)
        return;
    const bool entry = isEntry(item);
    if (qvi18n::prompter().message(kCaption, entry ? kDeleteEntry : kDeleteFolder, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    const qint64 id = idOf(item);
    const bool ok = entry ? qvpasswords::DeleteEntry(*client, id) : qvpasswords::DeleteFolder(*client, id);
    if (!ok) {
        qvi18n::prompter().message(kCaption, MSG_DBNOTCONNECTION, MessageKind::Error);
        return;
    }
    // Removing the item changes the selection, so the buttons are worked out again.
    delete item;  // its rows below go with it
    UpdateButtons();
}

void TPasswordsPage::btnPasswordSearchClick()
{
    const QList<QTreeWidgetItem*> rows = Rows();
    // The search starts from the selected row's position (-1 with nothing selected) over the tick,
    // title, site and user-name columns; the password column is not searched.
    const TListSearchResult found =
        ListSearch(int(rows.size()), int(rows.indexOf(Selected())), ui->edtPasswordSearch->text(),
                   {cCheck, cTitle, cSite, cUsername},
                   [&rows](int row, int column) { return rows[row]->text(column); });
    if (!found.found) {
        qvi18n::prompter().beep();
        return;
    }
    ui->grdPassword->setCurrentItem(rows[found.row]);
    ui->grdPassword->scrollToItem(rows[found.row]);
}

void TPasswordsPage::btnPasswordSearchClearClick() { ui->edtPasswordSearch->clear(); }

void TPasswordsPage::clmPasswordUsernameButtonClick()
{
    // Only an entry copies anything; with the root, a folder or no row selected, the clipboard is
    // untouched.
    if (QTreeWidgetItem* item = Selected(); isEntry(item))
        QGuiApplication::clipboard()->setText(item->text(cUsername));
}

void TPasswordsPage::clmPasswordPasswordButtonClick()
{
    if (QTreeWidgetItem* item = Selected(); isEntry(item))
        QGuiApplication::clipboard()->setText(item->text(cPassword));
}

TPasswordsPage* InstallPasswordsPage(TMainForm& window)
{
    auto* host = window.findChild<QWidget*>(QStringLiteral("pagPasswords"));
    // Without the placeholder or its layout, no page is made and null is returned.
    if (!host || !host->layout())
        return nullptr;
    auto* page = new TPasswordsPage(MainWindowPageContext(window, wpPasswords), host);
    ReplacePlaceholder(*host, page);
    TPageHooks hooks;
    // The hooks let the main window drive load, add, edit and delete on this page.
    hooks.Load = [page](bool force) { page->LoadPasswords(force); };
    hooks.Add = [page] { page->btnPasswordAddClick(); };
    hooks.Edit = [page] { page->btnPasswordEditClick(); };
    hooks.Delete = [page] { page->btnPasswordDeleteClick(); };
    window.SetPageHooks(wpPasswords, std::move(hooks));
    // With the session already open, the tree loads at once; otherwise it waits for the Load hook.
    if (window.Session().IsOpen())
        page->LoadPasswords(true);
    return page;
}
