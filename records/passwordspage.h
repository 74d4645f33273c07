#pragma once

// The password vault page of the tools notebook: the tree of folders and
// entries under the fixed root, with Add (a folder or an entry), Edit (an
// entry in its editor, a folder's title in an input box), Delete, the copy of
// an entry's user name or password by the buttons of its row, and a search. InstallPasswordsPage puts it in the
// main window in place of the designed placeholder.

#include "frame/gridpage.h"

#include <QWidget>

#include <memory>
#include <vector>

class TPasswordForm;
class TTreeGridModel;

namespace Ui {
class TPasswordsPage;
}

class TPasswordsPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TPasswordsPage(TGridPageContext context, QWidget* parent = nullptr);
    ~TPasswordsPage() override;

    // Rebuilds the tree from slot 9 when its rows changed or when forced;
    // the selected row is found again by its ID.
    void LoadPasswords(bool force);
    void btnPasswordAddClick();
    void mnuPasswordAddNodeClick();
    void mnuPasswordAddItemClick();
    void btnPasswordEditClick();
    void btnPasswordDeleteClick();
    void btnPasswordSearchClick();
    void btnPasswordSearchClearClick();
    // The cell buttons of an entry's row: its user name or its plain
    // password to the clipboard. Folders and the root copy nothing.
    void clmPasswordUsernameButtonClick(int node);
    void clmPasswordPasswordButtonClick(int node);

    // The grid's rows: TTreeGridModel nodes, in shown order the root first;
    // the node of an ID (-1: none).
    const TTreeGridModel& Grid() const;
    std::vector<int> Rows() const;
    int RowOfId(qint64 id) const;
    // Selects the row of an ID, the root when the ID is not shown.
    void SelectId(qint64 id);
    // Selects the row of a folder or entry; false when the tree has none.
    bool SelectRecord(qint64 id);
    // The ID of the selected row; nothing selected counts as none (-2).
    qint64 SelectedId() const;

    void ApplyTranslation() override;

private:
    int Selected() const;
    // The folder a new row goes into for the selected row: the root or a
    // folder itself, an entry's own folder; -1 when nothing is selected.
    int TargetFolder() const;
    // The selected row other than the root, once the gate granted writing;
    // -1 otherwise or without a client.
    int RowToChange(orm::RestClient* client) const;
    void UpdateButtons();
    // Shows an entry's editor; true when it saved. After a failed write the
    // tree is reloaded.
    bool RunEditor(TPasswordForm& form);
    void CopyCell(int node, int column);
    orm::RestClient* Client() const;
    bool Granted(int code) const;

    TGridPageContext context_;
    std::unique_ptr<Ui::TPasswordsPage> ui;
    TTreeGridModel* model_;
};

TPasswordsPage* InstallPasswordsPage(TPageContext& window);
