#pragma once

// The three pages of the accounting notebook: common cash flows, movements
// between users and the hidden movements, each a grid with Add, Edit,
// Delete and a search.
//
// A page takes what it needs of the frame from outside (the client, the
// permission gate, the page query cache, the frame's reload of the page,
// the runner of modal windows, the hidden mode), so it runs the same inside
// the main window and on its own in tests. InstallAccountingPages puts the
// three in the main window's accounting notebook in place of the designed
// placeholders and wires the window's accounting commands to them.

#include "accounting/cashflowform.h"
#include "frame/gridpage.h"

#include <memory>

class TPageContext;

namespace Ui {
class TCommonCashFlowsPage;
class TMovementsPage;
class TMovementsBPage;
}  // namespace Ui

// The accounting pages are grid pages (frame/gridpage.h).
using TAccountingPageContext = TGridPageContext;
using TAccountingPage = TGridPage;

class TCommonCashFlowsPage : public TAccountingPage {
    Q_OBJECT
public:
    explicit TCommonCashFlowsPage(TAccountingPageContext context, QWidget* parent = nullptr);
    ~TCommonCashFlowsPage() override;

    void LoadCommonCashFlows(bool force) { Load(force); }
    void btnCommonCashFlowAddClick() { AddClick(); }
    void btnCommonCashFlowEditClick() { EditClick(); }
    void btnCommonCashFlowDeleteClick() { DeleteClick(); }
    void btnCommonCashFlowSearchClick() { SearchClick(); }
    void btnCommonCashFlowSearchClearClick() { SearchClearClick(); }

protected:
    bool RunEditor(qint64 id, int row) override;

private:
    std::unique_ptr<Ui::TCommonCashFlowsPage> ui;
};

class TMovementsPage : public TAccountingPage {
    Q_OBJECT
public:
    explicit TMovementsPage(TAccountingPageContext context, QWidget* parent = nullptr);
    ~TMovementsPage() override;

    void LoadMovements(bool force) { Load(force); }
    void btnMovementAddClick() { AddClick(); }
    void btnMovementEditClick() { EditClick(); }
    void btnMovementDeleteClick() { DeleteClick(); }
    void btnMovementSearchClick() { SearchClick(); }
    void btnMovementSearchClearClick() { SearchClearClick(); }

protected:
    bool RunEditor(qint64 id, int row) override;

private:
    std::unique_ptr<Ui::TMovementsPage> ui;
};

// The hidden movements: rows only while the hidden mode is on, grey rows,
// Italian texts that no language file translates.
class TMovementsBPage : public TAccountingPage {
    Q_OBJECT
public:
    explicit TMovementsBPage(TAccountingPageContext context, QWidget* parent = nullptr);
    ~TMovementsBPage() override;

    // Fills the grid only while the hidden mode is on; empties it otherwise.
    void Load(bool force) override;
    // Empties the grid (the hidden mode went off).
    void Clear();

    void LoadMovementsB(bool force) { Load(force); }
    void btnMovementBAddClick() { AddClick(); }
    void btnMovementBEditClick() { EditClick(); }
    void btnMovementBDeleteClick() { DeleteClick(); }
    void btnCercaTrasferimentiBClick() { SearchClick(); }
    void btnMovementBSearchClearClick() { SearchClearClick(); }

protected:
    bool RunEditor(qint64 id, int row) override;
    void ReloadAfterSave() override;

private:
    bool HiddenMode() const;
    std::unique_ptr<Ui::TMovementsBPage> ui;
};

// The three pages in the main window.
struct TAccountingPages {
    TCommonCashFlowsPage* commonCashFlows = nullptr;
    TMovementsPage* movements = nullptr;
    TMovementsBPage* movementsB = nullptr;
};

// Puts the three pages in the main window's accounting notebook in place of
// the designed placeholders, as the window's accounting loaders and
// commands; loads the first two when a database is open.
TAccountingPages InstallAccountingPages(TPageContext& window);
