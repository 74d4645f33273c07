/*
 * Builds the contacts page. A grid model with the role pictures sits behind a list page that
 * handles selection, search and the edit buttons, and each command routes through the context's
 * hooks. A hook that is not set falls back to a local default: the settings file for the editor's
 * variables, exec() for modal windows, the page's own LoadContacts for reloads, and a gate that
 * grants every code. Loading goes through the shared page query cache and rebuilds the rows only
 * when the cache reports a change or the reload is forced. InstallContactsPage wires the page into
 * the main window and passes the window's hooks to the editor.
 */
#include "contacts/contactspage.h"

#include "data/messages.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "users/settingsfile.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "contacts/contactpictures.h"
#include "frame/pagehost.h"
#include "contacts/contactspagelogic.h"
#include "contacts/fiscalcodeform.h"
#include "contacts/tagstringgeneratorform.h"

#include "ui_contactspage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLayout>
#include <QStyle>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// The permission code that Add, Edit and Delete each check before doing anything.
constexpr int kWriteContacts = 31;

}  // namespace

TContactsPage::TContactsPage(TContactsPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TContactsPage>())
{
    ui->setupUi(this);
    ui->btnContactSearch->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    ui->btnContactSearchClear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));

    // The model is parented to the page, so it is freed with the page; its pictures are set before
    // any rows arrive.
    model_ = new TListGridModel(qvcontacts::ContactsColumns(), this);
    model_->setPictures(qvcontacts::ContactRolePictures());
    list_ = new TListPage(model_, ui->grdContacts, this);
    list_->applyColumnLayout();
    list_->setEditButtons(ui->btnContactEdit, ui->btnContactDelete);
    // The search box runs on Enter and on its button; the clear button only
    // empties the box.
    list_->setSearch(ui->edtContactSearch, ui->btnContactSearch, ui->btnContactSearchClear,
                     qvcontacts::ContactsSearchColumns());
    connect(list_, &TListPage::editRequested, this, &TContactsPage::btnContactEditClick);
    connect(ui->btnContactAdd, &QPushButton::clicked, this, &TContactsPage::btnContactAddClick);
    connect(ui->btnContactEdit, &QPushButton::clicked, this, &TContactsPage::btnContactEditClick);
    connect(ui->btnContactDelete, &QPushButton::clicked, this, &TContactsPage::btnContactDeleteClick);

    // This is filled only when the caller gave no reader. Each call builds a new settings-file
    // object from the application's directory.
    if (!context_.editor.readVariable) {
        context_.editor.readVariable = [](const QString& key, const QString& fallback) {
            return TSettingsFile(TSettingsFile::DefaultPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')))
                .ReadString(QStringLiteral("Variables"), key, fallback);
        };
    }
    // Runs once here so the column titles are translated before the page is first shown.
    ApplyTranslation();
}

TContactsPage::~TContactsPage() = default;

void TContactsPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    // The designed titles from ContactsColumns are passed with the page's and the grid's object
    // names to get the translated titles.
    QStringList designed;
    for (const TListColumn& c : qvcontacts::ContactsColumns())
        designed << c.title;
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdContacts->objectName(), designed));
}

// Either argument may be null, and then nothing is connected for it. A QPointer holds the filter,
// so once the filter is destroyed RoleFilterItem gives 0.
void TContactsPage::AttachSidePanel(QComboBox* roleFilter, QAbstractButton* mapLink)
{
    roleFilter_ = roleFilter;
    if (roleFilter)
        connect(roleFilter, &QComboBox::currentIndexChanged, this, &TContactsPage::edtRoleChange);
    if (mapLink)
        connect(mapLink, &QAbstractButton::clicked, this, &TContactsPage::lnkContactsMapClick);
}

TListGridModel& TContactsPage::Grid() const { return *model_; }
TListPage& TContactsPage::List() const { return *list_; }

// A combo box with no current item answers -1; that becomes 0, which is every role.
int TContactsPage::RoleFilterItem() const { return roleFilter_ ? std::max(0, roleFilter_->currentIndex()) : 0; }

orm::RestClient* TContactsPage::Client() const { return context_.client ? context_.client() : nullptr; }

bool TContactsPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

int TContactsPage::RunModal(QDialog& dialog) { return context_.runModal ? context_.runModal(dialog) : dialog.exec(); }

// ---------------------------------------------------------------------------
// Loading

void TContactsPage::LoadContacts(bool force)
{
    // Without a client or a cache the grid keeps its present rows.
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded = context_.cache->Load(TPageQueryCache::Contacts, *client, qvcontacts::ContactsQuerySql(), {},
                                             force);
    // When the cache reports no change and the reload was not forced, the grid is left as it is.
    if (!loaded.ok || !loaded.rebuild)
        return;
    const orm::ResultTable* table = context_.cache->Table(TPageQueryCache::Contacts);
    if (!table)
        return;
    list_->setRows(qvcontacts::BuildContactRows(*table, RoleFilterItem()));
}

void TContactsPage::edtRoleChange()
{
    // The role filter is applied while the rows are built, not in the cached query, so an
    // unchanged cache would not rebuild without force.
    if (Client())
        LoadContacts(true);
}

// ---------------------------------------------------------------------------
// Commands

void TContactsPage::OpenEditor(qint64 contactId, int gridRow)
{
    // The editor context is copied on each open, so the editor gets the current client and the
    // page's reload when the frame gave none.
    TContactFormContext editor = context_.editor;
    editor.client = Client();
    editor.checkAccess = context_.checkAccess;
    editor.reloadContacts = context_.reloadContacts ? context_.reloadContacts
                                                    : std::function<void(bool)>([this](bool f) { LoadContacts(f); });
    // The reload is kept here because the context is moved into the form.
    const std::function<void(bool)> reload = editor.reloadContacts;
    TContactForm form(std::move(editor), window());
    form.ContactID = contactId;
    form.GridRow = gridRow;
    // A save reloads the page itself; otherwise the page catches up with
    // what others changed meanwhile, a contact deleted under the editor too.
    if (RunModal(form) != QDialog::Accepted && contactId >= 0)
        reload(false);
}

void TContactsPage::btnContactAddClick()
{
    if (!Granted(kWriteContacts))
        return;
    // -1 for both the ID and the grid row marks a new contact.
    OpenEditor(-1, -1);
}

void TContactsPage::btnContactEditClick()
{
    if (!Granted(kWriteContacts))
        return;
    const int row = list_->selectedRow();
    // An empty grid or no selection makes this a no-op.
    if (model_->rowCount() == 0 || row < 0)
        return;
    OpenEditor(model_->rowId(row), row);
}

void TContactsPage::btnContactDeleteClick()
{
    if (!Granted(kWriteContacts))
        return;
    // The plan is taken from the ticked rows of the grid: whether any row is ticked, whether any
    // is locked, and the IDs to delete.
    const qvcontacts::TContactsDeletePlan plan = qvcontacts::PlanContactsDelete(*model_);
    qvi18n::Prompter& prompter = qvi18n::prompter();
    if (!plan.anyTicked) {
        prompter.message(kCaption, MSG_NOSELETEDITEMS, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    bool locked = plan.anyLocked;
    orm::RestClient* client = Client();
    // Without a client, DeleteContacts is not called and a default-constructed result is used.
    const qvcontacts::TContactsDeleteResult result =
        client ? qvcontacts::DeleteContacts(*client, plan.ids) : qvcontacts::TContactsDeleteResult{};
    if (!result.ok)
        prompter.message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
    // A contact named by someone since the page was loaded is locked now.
    if (!result.stillInUse.isEmpty())
        locked = true;
    // Both pages reload whether or not the delete succeeded, so the grids show what the database
    // holds now.
    if (context_.reloadProjects)
        context_.reloadProjects();
    if (context_.reloadContacts)
        context_.reloadContacts(false);
    else
        LoadContacts(false);
    // The locked warning comes after the reload and after any error message.
    if (locked)
        prompter.message(kCaption, MSG_BLOCKEDITEMSDEL, MessageKind::Warning);
}

void TContactsPage::btnContactSearchClick() { list_->search(); }

// Only the box is emptied; the search is not run again here.
void TContactsPage::btnContactSearchClearClick() { ui->edtContactSearch->clear(); }

void TContactsPage::lnkContactsMapClick()
{
    const int row = list_->selectedRow();
    if (row < 0)
        return;
    TSQLContacts contact;
    if (orm::RestClient* client = Client()) {
        // A failed read, or no client at all, leaves an empty record, and the map opens on that.
        if (!client->retrieveWhere(contact, QStringLiteral("ID = ?"), {model_->rowId(row)}))
            contact = TSQLContacts();  // the map opens with the separators alone
    }
    qvi18n::prompter().openUrl(qvcontacts::ContactMapUrl(qvcontacts::ContactMapAddress(contact)));
}

// ---------------------------------------------------------------------------
// The main window

void SetContactEditorHooks(TContactFormContext& editor, TPageContext& window)
{
    // The lambdas capture the window by reference, so the window must outlive the editor's hooks.
    const auto runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    editor.readVariable = [&window](const QString& key, const QString& fallback) {
        return window.Settings().ReadString(QStringLiteral("Variables"), key, fallback);
    };
    // The calculator runs against the archive client, with the page window as its parent.
    editor.fiscalCode = [&window, runModal](const TFiscalCodeRequest& request) {
        return RunFiscalCode(window.ArchiveClient(), &request, runModal, &window.PageWindow());
    };
    editor.tagString = [&window, runModal](const QString& text) {
        return RunTagStringGenerator(0, text, runModal, &window.PageWindow());
    };
}

TContactsPage* InstallContactsPage(TPageContext& window, std::function<bool(qint64 projectId)> showProject)
{
    // Nothing is installed, and null is returned, unless a child named pagContacts with a layout
    // exists.
    auto* host = window.PageWindow().findChild<QWidget*>(QStringLiteral("pagContacts"));
    if (!host || !host->layout())
        return nullptr;

    TContactsPageContext context;
    // The client is looked up on each call, so the page follows whatever database the session has
    // open.
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.cache = &window.QueryCache();
    context.reloadProjects = [&window] { window.ReloadPage(wpProjects, false); };
    context.reloadContacts = [&window](bool force) { window.ReloadPage(wpContacts, force); };
    context.runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    context.editor.showProject = std::move(showProject);
    // These hooks set readVariable, so the page constructor keeps the window's settings instead of
    // reading the file itself.
    SetContactEditorHooks(context.editor, window);

    auto* page = new TContactsPage(std::move(context), host);
    ReplacePlaceholder(*host, page);
    page->AttachSidePanel(window.PageWindow().findChild<QComboBox*>(QStringLiteral("edtRole")),
                          window.PageWindow().findChild<QAbstractButton*>(QStringLiteral("lnkContactsMap")));

    // The hooks capture the page pointer; the page is a child of the host widget.
    TPageHooks hooks;
    hooks.Load = [page](bool force) { page->LoadContacts(force); };
    hooks.Add = [page] { page->btnContactAddClick(); };
    hooks.Edit = [page] { page->btnContactEditClick(); };
    hooks.Delete = [page] { page->btnContactDeleteClick(); };
    hooks.CheckedIds = [page] { return CheckedRowIds(page->Grid()); };
    hooks.Select = [page](qint64 id) { return page->List().selectId(id); };
    window.SetPageHooks(wpContacts, std::move(hooks));
    // The page loads only when a session is open, and that load is forced and run through
    // LoadWhenUsable.
    if (window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->LoadContacts(true); });
    return page;
}
