#include "accounting/accountingpages.h"

#include "accounting/accountingpagelogic.h"
#include "accounting/movementform.h"
#include "data/messages.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include "ui_cashflowspage.h"
#include "ui_movementsbpage.h"
#include "ui_movementspage.h"

#include <QLineEdit>
#include <QStyle>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
constexpr int kWriteCommonCashFlows = 21;
constexpr int kWriteAccounting = 61;

// The hidden movements' rows: grey, darker on the even ones.
const QColor kMovementBEvenRow(0xD9, 0xD9, 0xD9);
const QColor kMovementBOddRow(0xEB, 0xEB, 0xEB);

}  // namespace

// ---------------------------------------------------------------------------
// What the pages share

TAccountingPage::TAccountingPage(TAccountingPageContext context, Spec spec, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), spec_(std::move(spec))
{
}

TAccountingPage::~TAccountingPage() = default;

void TAccountingPage::SetUpGrid(TListGridView* view, QAbstractButton* edit, QAbstractButton* remove,
                                QLineEdit* searchBox, QAbstractButton* search, QAbstractButton* clear)
{
    gridName_ = view->objectName();
    searchBox_ = searchBox;
    search->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    clear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));
    model_ = new TListGridModel(spec_.columns, this);
    model_->setPictures(spec_.pictures ? spec_.pictures() : qvicons::FlussiImageList());
    list_ = new TListPage(model_, view, this);
    list_->applyColumnLayout();
    list_->setEditButtons(edit, remove);
    // The search box runs on Enter and on its button; the clear button only
    // empties the box.
    list_->setSearch(searchBox, search, clear,
                     spec_.searchColumns.isEmpty() ? qvaccounting::AccountingSearchColumns() : spec_.searchColumns);
    connect(list_, &TListPage::editRequested, this, &TAccountingPage::EditClick);
    if (spec_.translated)
        ApplyTranslation();
}

void TAccountingPage::ApplyTranslation()
{
    if (!spec_.translated)
        return;
    TranslatedWindow<QWidget>::ApplyTranslation();
    if (!model_)
        return;
    QStringList designed;
    for (const TListColumn& c : spec_.columns)
        designed << c.title;
    model_->setTitles(TranslatedColumnTitles(objectName(), gridName_, designed));
}

orm::RestClient* TAccountingPage::Client() const { return context_.client ? context_.client() : nullptr; }

bool TAccountingPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

int TAccountingPage::RunModal(QDialog& dialog) { return context_.runModal ? context_.runModal(dialog) : dialog.exec(); }

TAccountingFormContext TAccountingPage::EditorContext() const
{
    TAccountingFormContext editor;
    editor.client = Client();
    editor.checkAccess = context_.checkAccess;
    return editor;
}

void TAccountingPage::Reload(bool force)
{
    if (context_.reload)
        context_.reload(force);
    else
        Load(force);
}

void TAccountingPage::ReloadAfterSave() { Reload(true); }

void TAccountingPage::Load(bool force)
{
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded = context_.cache->Load(spec_.slot, *client, spec_.sql(), {}, force);
    if (!loaded.ok || !loaded.rebuild)
        return;
    if (const orm::ResultTable* table = context_.cache->Table(spec_.slot))
        list_->setRows(spec_.rows(*table));
}

void TAccountingPage::AddClick()
{
    if (!Granted(spec_.writeCode))
        return;
    if (RunEditor(-1, -1))
        ReloadAfterSave();
}

void TAccountingPage::EditClick()
{
    if (!Granted(spec_.writeCode))
        return;
    const int row = list_->selectedRow();
    if (model_->rowCount() == 0 || row < 0)
        return;
    if (RunEditor(model_->rowId(row), row))
        ReloadAfterSave();
}

void TAccountingPage::DeleteClick()
{
    if (!Granted(spec_.writeCode))
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    const QList<qint64> ids = qvaccounting::TickedIds(*model_);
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
    if (!client || !qvaccounting::DeleteAccountingRows(*client, *spec_.table, ids))
        prompter.message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
    Reload(false);
}

void TAccountingPage::SearchClick() { list_->search(); }

void TAccountingPage::SearchClearClick()
{
    if (searchBox_)
        searchBox_->clear();
}

// ---------------------------------------------------------------------------
// Common cash flows

TCommonCashFlowsPage::TCommonCashFlowsPage(TAccountingPageContext context, QWidget* parent)
    : TAccountingPage(std::move(context),
                      {TPageQueryCache::CommonCashFlows, &qvaccounting::CommonCashFlowsSql,
                       &qvaccounting::BuildCommonCashFlowRows, qvaccounting::CommonCashFlowsColumns(),
                       &TSQLCommonCashFlows::info(), kWriteCommonCashFlows, true, true},
                      parent),
      ui(std::make_unique<Ui::TCommonCashFlowsPage>())
{
    ui->setupUi(this);
    SetUpGrid(ui->grdCommonCashFlows, ui->btnCommonCashFlowEdit, ui->btnCommonCashFlowDelete,
              ui->edtCommonCashFlowSearch, ui->btnCommonCashFlowSearch, ui->btnCommonCashFlowSearchClear);
    connect(ui->btnCommonCashFlowAdd, &QPushButton::clicked, this, &TAccountingPage::AddClick);
    connect(ui->btnCommonCashFlowEdit, &QPushButton::clicked, this, &TAccountingPage::EditClick);
    connect(ui->btnCommonCashFlowDelete, &QPushButton::clicked, this, &TAccountingPage::DeleteClick);
}

TCommonCashFlowsPage::~TCommonCashFlowsPage() = default;

bool TCommonCashFlowsPage::RunEditor(qint64 id, int row)
{
    TCommonCashFlowForm form(EditorContext(), window());
    form.CashFlowID = id;
    form.GridRow = row;
    return RunModal(form) == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Movements

TMovementsPage::TMovementsPage(TAccountingPageContext context, QWidget* parent)
    : TAccountingPage(std::move(context),
                      {TPageQueryCache::Movements, &qvaccounting::MovementsSql, &qvaccounting::BuildMovementRows,
                       qvaccounting::MovementsColumns(), &TSQLMovements::info(), kWriteAccounting, false, true},
                      parent),
      ui(std::make_unique<Ui::TMovementsPage>())
{
    ui->setupUi(this);
    SetUpGrid(ui->grdMovements, ui->btnMovementEdit, ui->btnMovementDelete, ui->edtMovementSearch,
              ui->btnMovementSearch, ui->btnMovementSearchClear);
    connect(ui->btnMovementAdd, &QPushButton::clicked, this, &TAccountingPage::AddClick);
    connect(ui->btnMovementEdit, &QPushButton::clicked, this, &TAccountingPage::EditClick);
    connect(ui->btnMovementDelete, &QPushButton::clicked, this, &TAccountingPage::DeleteClick);
}

TMovementsPage::~TMovementsPage() = default;

bool TMovementsPage::RunEditor(qint64 id, int row)
{
    TMovementForm form(EditorContext(), window());
    form.MovementID = id;
    form.GridRow = row;
    return RunModal(form) == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Hidden movements

TMovementsBPage::TMovementsBPage(TAccountingPageContext context, QWidget* parent)
    : TAccountingPage(std::move(context),
                      {TPageQueryCache::MovementsB, &qvaccounting::MovementsBSql, &qvaccounting::BuildMovementBRows,
                       qvaccounting::MovementsBColumns(), &TSQLMovementsB::info(), kWriteAccounting, false, false},
                      parent),
      ui(std::make_unique<Ui::TMovementsBPage>())
{
    ui->setupUi(this);
    SetUpGrid(ui->grdMovementsB, ui->btnMovementBEdit, ui->btnMovementBDelete, ui->edtMovementBSearch,
              ui->btnCercaTrasferimentiB, ui->btnMovementBSearchClear);
    model_->setRowColours(kMovementBEvenRow, kMovementBOddRow);
    connect(ui->btnMovementBAdd, &QPushButton::clicked, this, &TAccountingPage::AddClick);
    connect(ui->btnMovementBEdit, &QPushButton::clicked, this, &TAccountingPage::EditClick);
    connect(ui->btnMovementBDelete, &QPushButton::clicked, this, &TAccountingPage::DeleteClick);
}

TMovementsBPage::~TMovementsBPage() = default;

bool TMovementsBPage::HiddenMode() const { return context_.hiddenMode && context_.hiddenMode(); }

void TMovementsBPage::Load(bool force)
{
    if (!HiddenMode()) {
        Clear();
        return;
    }
    TAccountingPage::Load(force);
}

void TMovementsBPage::Clear()
{
    model_->clear();
    list_->updateEditButtons();
}

bool TMovementsBPage::RunEditor(qint64 id, int row)
{
    TMovementBForm form(EditorContext(), window());
    form.MovementID = id;
    form.GridRow = row;
    return RunModal(form) == QDialog::Accepted;
}

void TMovementsBPage::ReloadAfterSave()
{
    // The mode may have gone off while the editor was open.
    if (HiddenMode())
        Reload(true);
}

// ---------------------------------------------------------------------------
// The main window

TAccountingPageContext MainWindowPageContext(TPageContext& window, TWorkPage which)
{
    TAccountingPageContext context;
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.cache = &window.QueryCache();
    context.runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    context.hiddenMode = [&window] { return window.HiddenModeOn(); };
    context.reload = [&window, which](bool force) {
        if (const auto& load = window.PageHooks(which).Load)
            load(force);
    };
    return context;
}

TAccountingPage* InstallListPage(TPageContext& window, const char* hostName, TWorkPage which,
                                 const std::function<TAccountingPage*(TAccountingPageContext, QWidget*)>& make)
{
    auto* host = window.PageWindow().findChild<QWidget*>(QString::fromLatin1(hostName));
    if (!host || !host->layout())
        return nullptr;
    TAccountingPage* page = make(MainWindowPageContext(window, which), host);
    ReplacePlaceholder(*host, page);
    TPageHooks hooks;
    hooks.Load = [page](bool force) { page->Load(force); };
    hooks.Add = [page] { page->AddClick(); };
    hooks.Edit = [page] { page->EditClick(); };
    hooks.Delete = [page] { page->DeleteClick(); };
    hooks.Select = [page](qint64 id) { return page->List().selectId(id); };
    window.SetPageHooks(which, std::move(hooks));
    return page;
}

namespace {

template <class Page>
Page* installPage(TPageContext& window, const char* hostName, TWorkPage which)
{
    return static_cast<Page*>(InstallListPage(window, hostName, which, [](TAccountingPageContext c, QWidget* host) {
        return new Page(std::move(c), host);
    }));
}

}  // namespace

TAccountingPages InstallAccountingPages(TPageContext& window)
{
    TAccountingPages pages;
    pages.commonCashFlows =
        installPage<TCommonCashFlowsPage>(window, "pagCommonCashFlows", wpCommonCashFlows);
    pages.movements = installPage<TMovementsPage>(window, "pagMovements", wpMovements);
    pages.movementsB = installPage<TMovementsBPage>(window, "pagMovementsB", wpMovementsB);
    if (TMovementsBPage* b = pages.movementsB) {
        TPageHooks hooks = window.PageHooks(wpMovementsB);
        hooks.Clear = [b] { b->Clear(); };
        window.SetPageHooks(wpMovementsB, std::move(hooks));
    }
    if (window.Session().IsOpen()) {
        if (TCommonCashFlowsPage* flows = pages.commonCashFlows)
            LoadWhenUsable(*flows, [flows] { flows->Load(true); });
        if (TMovementsPage* movements = pages.movements)
            LoadWhenUsable(*movements, [movements] { movements->Load(true); });
    }
    return pages;
}
