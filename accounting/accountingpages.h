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
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/i18n/translatedwindow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QDialog;
class QLineEdit;
class TPageContext;
enum TWorkPage : int;

namespace orm {
class ResultTable;
class TableInfo;
}  // namespace orm
namespace Ui {
class TCommonCashFlowsPage;
class TMovementsPage;
class TMovementsBPage;
}  // namespace Ui

struct TAccountingPageContext {
    // The database client; null while no database is open.
    std::function<orm::RestClient*()> client;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // The page query cache that holds the page's slot (not owned).
    TPageQueryCache* cache = nullptr;
    // Runs a modal window and answers its result; exec() when not set.
    std::function<int(QDialog& dialog)> runModal;
    // The frame's reload of this page (after a save or a delete); the page's
    // own loader when not set.
    std::function<void(bool force)> reload;
    // Whether the hidden mode is on; the hidden movements page shows rows
    // only then. Off when not set.
    std::function<bool()> hiddenMode;
};

// What the three pages share.
class TAccountingPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    ~TAccountingPage() override;

    // Rebuilds the grid from the page's cached query when its rows changed
    // or when forced.
    virtual void Load(bool force);
    void AddClick();
    void EditClick();
    // Deletes the ticked rows after a question; the page is reloaded.
    void DeleteClick();
    void SearchClick();
    void SearchClearClick();

    TListGridModel& Grid() const { return *model_; }
    TListPage& List() const { return *list_; }

    void ApplyTranslation() override;

protected:
    struct Spec {
        TPageQueryCache::Slot slot;
        QString (*sql)();
        TListRows (*rows)(const orm::ResultTable& table);
        QList<TListColumn> columns;
        const orm::TableInfo* table;
        int writeCode;
        // Whether a No to the delete question reloads the page too.
        bool reloadAfterNo;
        bool translated;
        // The columns the search looks at and the pictures of the picture
        // column; the accounting ones when not set.
        QList<int> searchColumns = {};
        QList<QPixmap> (*pictures)() = nullptr;
    };
    TAccountingPage(TAccountingPageContext context, Spec spec, QWidget* parent);
    // Ties the grid to the page's designed controls; called once by the
    // page's constructor after its layout is set up.
    void SetUpGrid(TListGridView* view, QAbstractButton* edit, QAbstractButton* remove, QLineEdit* searchBox,
                   QAbstractButton* search, QAbstractButton* clear);
    // Runs the page's editor for a row (id -1 and row -1 for a new one);
    // answers whether it saved.
    virtual bool RunEditor(qint64 id, int row) = 0;
    // Reloads after a save (the saved row shows where its ID is, or last).
    virtual void ReloadAfterSave();

    orm::RestClient* Client() const;
    bool Granted(int code) const;
    int RunModal(QDialog& dialog);
    TAccountingFormContext EditorContext() const;
    void Reload(bool force);

    TAccountingPageContext context_;
    Spec spec_;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QString gridName_;
    QLineEdit* searchBox_ = nullptr;
};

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

// What a page of the main window takes from it: its client, gate, page
// query cache and modal runner, and the frame's reload of the page.
TAccountingPageContext MainWindowPageContext(TPageContext& window, TWorkPage which);
// Puts a page in place of the placeholder widget hostName and makes it the
// window's loader and commands for that page; null when the window has no
// such placeholder.
TAccountingPage* InstallListPage(TPageContext& window, const char* hostName, TWorkPage which,
                                 const std::function<TAccountingPage*(TAccountingPageContext, QWidget*)>& make);

// Puts the three pages in the main window's accounting notebook in place of
// the designed placeholders, as the window's accounting loaders and
// commands; loads the first two when a database is open.
TAccountingPages InstallAccountingPages(TPageContext& window);
