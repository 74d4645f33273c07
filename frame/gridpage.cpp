/*
 * Implements the shared grid page. SetUpGrid builds the model and the list controller over the
 * designed view and wires editing and search; after that, Load fills the rows from the page's
 * query-cache slot. Add, Edit and Delete each check the write permission first. They then go
 * through the subclass's RunEditor or a delete by ID, and end in Reload, which defers to the
 * frame's reload hook when one is set. MainWindowPageContext and InstallListPage bind a page to
 * the main window through lambdas.
 */
#include "frame/gridpage.h"

#include "data/messages.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "frame/tablewrites.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QStyle>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");

}  // namespace

TGridPage::TGridPage(TGridPageContext context, Spec spec, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), spec_(std::move(spec))
{
}

TGridPage::~TGridPage() = default;

void TGridPage::SetUpGrid(TListGridView* view, QAbstractButton* edit, QAbstractButton* remove,
                          QLineEdit* searchBox, QAbstractButton* search, QAbstractButton* clear)
{
    // The view's object name is kept for looking up translated column titles.
    gridName_ = view->objectName();
    searchBox_ = searchBox;
    search->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    clear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));
    // The model and the list are parented to the page, so Qt deletes them with it. SetUpGrid must
    // run before any Load or click, because those use list_ and model_ without a check.
    model_ = new TListGridModel(spec_.columns, this);
    model_->setPictures(spec_.pictures());
    list_ = new TListPage(model_, view, this);
    list_->applyColumnLayout();
    list_->setEditButtons(edit, remove);
    // The search box runs on Enter and on its button; the clear button only
    // empties the box.
    list_->setSearch(searchBox, search, clear, spec_.searchColumns);
    connect(list_, &TListPage::editRequested, this, &TGridPage::EditClick);
    if (spec_.translated)
        ApplyTranslation();
}

void TGridPage::ApplyTranslation()
{
    if (!spec_.translated)
        return;
    TranslatedWindow<QWidget>::ApplyTranslation();
    // Before SetUpGrid there is no model, so only the window's own texts are translated.
    if (!model_)
        return;
    QStringList designed;
    for (const TListColumn& c : spec_.columns)
        designed << c.title;
    // Titles are always looked up from the designed ones, so translating again never starts from
    // an earlier translation.
    model_->setTitles(TranslatedColumnTitles(objectName(), gridName_, designed));
}

// A missing client provider reads the same as no open database.
orm::RestClient* TGridPage::Client() const { return context_.client ? context_.client() : nullptr; }

bool TGridPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

int TGridPage::RunModal(QDialog& dialog) { return context_.runModal ? context_.runModal(dialog) : dialog.exec(); }

// The client is read once here, so the editor gets the one current when it opens.
TEditorContext TGridPage::EditorContext() const
{
    TEditorContext editor;
    editor.client = Client();
    editor.checkAccess = context_.checkAccess;
    return editor;
}

void TGridPage::Reload(bool force)
{
    if (context_.reload)
        context_.reload(force);
    else
        Load(force);
}

void TGridPage::ReloadAfterSave() { Reload(true); }

void TGridPage::Load(bool force)
{
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded = context_.cache->Load(spec_.slot, *client, spec_.sql(), {}, force);
    // The grid keeps its rows unless the load succeeded and the cache asks for a rebuild; a slot
    // with no table after that also leaves the grid unchanged.
    if (!loaded.ok || !loaded.rebuild)
        return;
    if (const orm::ResultTable* table = context_.cache->Table(spec_.slot))
        list_->setRows(spec_.rows(*table));
}

void TGridPage::AddClick()
{
    if (!Granted(spec_.writeCode))
        return;
    // Only a saved new row reloads; a cancelled Add leaves the grid as it is.
    if (RunEditor(-1, -1))
        ReloadAfterSave();
}

void TGridPage::EditClick()
{
    if (!Granted(spec_.writeCode))
        return;
    const int row = list_->selectedRow();
    // With no rows or no selection, Edit does nothing; the view's row index gives the ID passed to
    // the editor.
    if (model_->rowCount() == 0 || row < 0)
        return;
    if (RunEditor(model_->rowId(row), row))
        ReloadAfterSave();
    else
        Reload(false);  // catches up with others' changes: the row may be gone
}

void TGridPage::DeleteClick()
{
    if (!Granted(spec_.writeCode))
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // Delete acts on the ticked rows, not on the selected row.
    const QList<qint64> ids = CheckedRowIds(*model_);
    if (ids.isEmpty()) {
        prompter.message(kCaption, MSG_NOSELETEDITEMS, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes) {
        if (spec_.reloadAfterNo)
            Reload(false);
        return;
    }
    orm::RestClient* client = Client();
    // No client counts as a failed delete and shows the same message; the page reloads in either
    // case.
    if (!client || !qvwrites::DeleteRows(*client, *spec_.table, ids))
        prompter.message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
    Reload(false);
}

void TGridPage::SearchClick() { list_->search(); }

void TGridPage::SearchClearClick()
{
    if (searchBox_)
        searchBox_->clear();
}

TGridPageContext MainWindowPageContext(TPageContext& window, TWorkPage which)
{
    TGridPageContext context;
    // The lambdas hold the window by reference, so the window must outlive the context. The client
    // is fetched on each call, so a database opened later is seen.
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.cache = &window.QueryCache();
    context.runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    context.hiddenMode = [&window] { return window.HiddenModeOn(); };
    // Goes through the window's hooks for this page, which InstallListPage sets to the page's
    // Load; with no Load hook, nothing happens.
    context.reload = [&window, which](bool force) {
        if (const auto& load = window.PageHooks(which).Load)
            load(force);
    };
    return context;
}

TGridPage* InstallListPage(TPageContext& window, const char* hostName, TWorkPage which,
                           const std::function<TGridPage*(TGridPageContext, QWidget*)>& make)
{
    auto* host = window.PageWindow().findChild<QWidget*>(QString::fromLatin1(hostName));
    // A host without a layout also gives null.
    if (!host || !host->layout())
        return nullptr;
    // The page is created as a child of the host, then swapped in for the placeholder.
    TGridPage* page = make(MainWindowPageContext(window, which), host);
    ReplacePlaceholder(*host, page);
    TPageHooks hooks;
    // The hooks hold the raw page pointer, so they are only usable while the page lives.
    hooks.Load = [page](bool force) { page->Load(force); };
    hooks.Add = [page] { page->AddClick(); };
    hooks.Edit = [page] { page->EditClick(); };
    hooks.Delete = [page] { page->DeleteClick(); };
    // Select answers whatever the list's selectId answers for the ID.
    hooks.Select = [page](qint64 id) { return page->List().selectId(id); };
    window.SetPageHooks(which, std::move(hooks));
    return page;
}
