#pragma once

// The advanced search window: condition rows over the fields of projects,
// contacts, agenda events, documents, passwords and notes, an optional range
// of creation or modification dates, one section or all of them, and the
// list of what was found; a double click shows a found record on its page.
//
// The window takes what it needs of the frame as callables
// (TSearchFormContext), so it runs the same in tests and in the main window.
// It is made at the first use of Tools > Advanced Search and lives to the
// end of the run: Close only hides it, and its rows keep their choices.
// InstallSearchForm makes the main window create it so.

#include "search/searchlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class TListGridModel;
class TPageContext;
class TSearchAdvancedItemForm;
struct TUserData;
namespace Ui {
class TSearchForm;
}
namespace orm {
class RestClient;
}

struct TSearchFormContext {
    // The database client; null while no database is open (Search is off then).
    std::function<orm::RestClient*()> client;
    // Whether the user may read a section (1 ... 6); every section when not set.
    std::function<bool(int section)> mayRead;
    // Shows a found record on its page; answers whether its page holds it.
    std::function<bool(int section, qint64 id)> openRecord;
};

class TSearchForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    // The result grid's columns.
    enum Column : int {
        clmSearchID,
        clmSearchType,
        clmSearchNumber,
        clmSearchImage,
        clmSearchTitle,
        clmSearchCreated,
        clmSearchModified
    };

    explicit TSearchForm(TSearchFormContext context, QWidget* parent = nullptr);
    ~TSearchForm() override;

    // Adds a condition row at the bottom, restricted to the chosen section.
    TSearchAdvancedItemForm* AddItem();
    // The condition rows, top to bottom.
    QList<TSearchAdvancedItemForm*> Items() const;

    void cmbSearchSectionChange();
    void cbTimeConditionChange();
    void btnSearchClick();
    void btnClearClick();
    void btnCloseClick();
    // Opens the found record of a result row; the window closes when its
    // page shows it.
    void grdSearchResultCellDblClick(int row);

    // The database closed: the results go and Search is off until the
    // window is shown again over an open database.
    void DatabaseClosed();

    TListGridModel& Grid() const { return *model_; }
    // The results' pictures, one per section.
    static QList<QPixmap> SearchImageList();

    void ApplyTranslation() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RemoveItem(TSearchAdvancedItemForm* row);
    int Section() const;
    QSet<int> ReadableSections() const;
    void ShowHits(const QList<qvsearch::TSearchHit>& hits);

    TSearchFormContext context_;
    std::unique_ptr<Ui::TSearchForm> ui;
    TListGridModel* model_ = nullptr;
    QList<TSearchAdvancedItemForm*> items_;
};

// Whether a user may read a section (1 ... 6): always on a local or served
// file; as a client of a network server only with the section's read right.
bool SearchSectionReadable(int connectionMode, const TUserData& user, int section);

// Makes the main window create the search window at its first use, empty it
// when the database closes and open found records on its pages through the
// pages' Select hooks.
void InstallSearchForm(TPageContext& window);
