#pragma once

// The documents page of the tools notebook: the archive's grid with Add,
// Edit, Delete, Export and a search. InstallDocumentsPage puts it in the
// main window in place of the designed placeholder.

#include "frame/gridpage.h"

#include <memory>

namespace Ui {
class TDocumentsPage;
}

class TDocumentsPage : public TGridPage {
    Q_OBJECT
public:
    explicit TDocumentsPage(TGridPageContext context, QWidget* parent = nullptr);
    ~TDocumentsPage() override;

    // Writes the selected document's file into a folder the user chooses.
    void btnDocumentExportClick();

    void LoadDocuments(bool force) { Load(force); }
    void btnDocumentAddClick() { AddClick(); }
    void btnDocumentEditClick() { EditClick(); }
    void btnDocumentDeleteClick() { DeleteClick(); }
    void btnDocumentSearchClick() { SearchClick(); }
    void btnDocumentSearchClearClick() { SearchClearClick(); }

protected:
    // On OK the saved document is written into its row, which is selected;
    // the page is not reloaded.
    bool RunEditor(qint64 id, int row) override;
    void ReloadAfterSave() override {}

private:
    std::unique_ptr<Ui::TDocumentsPage> ui;
};

TDocumentsPage* InstallDocumentsPage(TPageContext& window);
