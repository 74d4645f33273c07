/*
 * Builds the three accounting list pages on the shared TAccountingPage, each with its query, row
 * builder, columns, table and editor form, and installs them in the main window. RunEditor opens
 * the page's modal form on a row and reports whether it was accepted. The hidden movements page
 * loads only while the window's hidden mode is on and clears itself otherwise, also through the
 * window's Clear hook. When a session is already open, installing loads the two other pages once
 * they are usable.
 */
#include "accounting/accountingpages.h"

#include "accounting/accountingpagelogic.h"
#include "accounting/movementform.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"

#include "ui_cashflowspage.h"
#include "ui_movementsbpage.h"
#include "ui_movementspage.h"

namespace {

// Passed in each page's configuration; common cash flows use their own value and both movements
// pages share the other.
constexpr int kWriteCommonCashFlows = 21;
constexpr int kWriteAccounting = 61;

// The hidden movements' rows: grey, darker on the even ones.
const QColor kMovementBEvenRow(0xD9, 0xD9, 0xD9);
const QColor kMovementBOddRow(0xEB, 0xEB, 0xEB);

}  // namespace

// ---------------------------------------------------------------------------
// Common cash flows

TCommonCashFlowsPage::TCommonCashFlowsPage(TAccountingPageContext context, QWidget* parent)
    : TAccountingPage(std::move(context),
                      {TPageQueryCache::CommonCashFlows, &qvaccounting::CommonCashFlowsSql,
                       &qvaccounting::BuildCommonCashFlowRows, qvaccounting::CommonCashFlowsColumns(),
                       &TSQLCommonCashFlows::info(), kWriteCommonCashFlows, true, true,
                       qvaccounting::AccountingSearchColumns(), &qvicons::FlussiImageList},
                      parent),
      ui(std::make_unique<Ui::TCommonCashFlowsPage>())
{
    // setupUi must run first: SetUpGrid and the connects use the widgets it creates.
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
    // GridRow tells the form which grid row it edits; only Accepted counts as a save.
    return RunModal(form) == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Movements

TMovementsPage::TMovementsPage(TAccountingPageContext context, QWidget* parent)
    : TAccountingPage(std::move(context),
                      {TPageQueryCache::Movements, &qvaccounting::MovementsSql, &qvaccounting::BuildMovementRows,
                       qvaccounting::MovementsColumns(), &TSQLMovements::info(), kWriteAccounting, false, true,
                       qvaccounting::AccountingSearchColumns(), &qvicons::FlussiImageList},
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
                       qvaccounting::MovementsBColumns(), &TSQLMovementsB::info(), kWriteAccounting, false, false,
                       qvaccounting::AccountingSearchColumns(), &qvicons::FlussiImageList},
                      parent),
      ui(std::make_unique<Ui::TMovementsBPage>())
{
    ui->setupUi(this);
    SetUpGrid(ui->grdMovementsB, ui->btnMovementBEdit, ui->btnMovementBDelete, ui->edtMovementBSearch,
              ui->btnCercaTrasferimentiB, ui->btnMovementBSearchClear);
    // The grey rows set apart the hidden movements grid from the two others.
    model_->setRowColours(kMovementBEvenRow, kMovementBOddRow);
    connect(ui->btnMovementBAdd, &QPushButton::clicked, this, &TAccountingPage::AddClick);
    connect(ui->btnMovementBEdit, &QPushButton::clicked, this, &TAccountingPage::EditClick);
    connect(ui->btnMovementBDelete, &QPushButton::clicked, this, &TAccountingPage::DeleteClick);
}

TMovementsBPage::~TMovementsBPage() = default;

// An unset hiddenMode callback counts as off.
bool TMovementsBPage::HiddenMode() const { return context_.hiddenMode && context_.hiddenMode(); }

void TMovementsBPage::Load(bool force)
{
    // With the mode off, no query on the enciphered table runs and any rows already shown are
    // removed.
    if (!HiddenMode()) {
        Clear();
        return;
    }
    TAccountingPage::Load(force);
}

void TMovementsBPage::Clear()
{
    model_->clear();
    // The edit buttons are refreshed because the cleared grid has no rows left to act on.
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

namespace {

template <class Page>
Page* installPage(TPageContext& window, const char* hostName, TWorkPage which)
{
    // The static_cast holds because the factory builds a Page; a missing host gives null, which
    // each caller tests.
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
        // The existing hooks are copied, their Clear is replaced and they are set back, so the
        // window's clearing of this page goes through Clear.
        TPageHooks hooks = window.PageHooks(wpMovementsB);
        hooks.Clear = [b] { b->Clear(); };
        window.SetPageHooks(wpMovementsB, std::move(hooks));
    }
    // Only the two plain pages load here, forced. The hidden page waits for a Load call, which
    // checks the mode.
    if (window.Session().IsOpen()) {
        if (TCommonCashFlowsPage* flows = pages.commonCashFlows)
            LoadWhenUsable(*flows, [flows] { flows->Load(true); });
        if (TMovementsPage* movements = pages.movements)
            LoadWhenUsable(*movements, [movements] { movements->Load(true); });
    }
    return pages;
}
