#pragma once

// A page of one grid with Add, Edit, Delete and a search: its rows come from
// one slot of the page query cache, a row is edited in the page's modal
// editor, the ticked rows are deleted by ID after a question.
//
// A page takes what it needs of the frame from outside (the client, the
// permission gate, the page query cache, the frame's reload of the page,
// the runner of modal windows, the hidden mode), so it runs the same inside
// the main window and on its own in tests. InstallListPage puts one in the
// main window in place of its designed placeholder.

#include "frame/editoritems.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/i18n/translatedwindow.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QDialog;
class QLineEdit;
class TPageContext;
enum TWorkPage : int;

namespace orm {
class ResultTable;
class TableInfo;
}  // namespace orm

struct TGridPageContext {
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
    // Whether the hidden mode is on (pages that show rows only then ask it).
    // Off when not set.
    std::function<bool()> hiddenMode;
};

class TGridPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    ~TGridPage() override;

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
        // column.
        QList<int> searchColumns;
        QList<QPixmap> (*pictures)();
    };
    TGridPage(TGridPageContext context, Spec spec, QWidget* parent);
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
    TEditorContext EditorContext() const;
    void Reload(bool force);

    TGridPageContext context_;
    Spec spec_;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QString gridName_;
    QLineEdit* searchBox_ = nullptr;
};

// What a page of the main window takes from it: its client, gate, page
// query cache and modal runner, the hidden mode, and the frame's reload of
// the page.
TGridPageContext MainWindowPageContext(TPageContext& window, TWorkPage which);
// Puts a page in place of the placeholder widget hostName and makes it the
// window's loader and commands for that page; null when the window has no
// such placeholder.
TGridPage* InstallListPage(TPageContext& window, const char* hostName, TWorkPage which,
                           const std::function<TGridPage*(TGridPageContext, QWidget*)>& make);
