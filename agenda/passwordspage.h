#pragma once

// The password vault page of the tools notebook: the tree of folders and
// entries under the fixed root, with Add (a folder or an entry), Edit (an
// entry in its editor, a folder's title in an input box), Delete, the copy of
// a user name or password and a search. InstallPasswordsPage puts it in the
// main window in place of the designed placeholder.

#include "agenda/accountingpages.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TPasswordsPage;
}

class TPasswordsPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TPasswordsPage(TAccountingPageContext context, QWidget* parent = nullptr);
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
    void clmPasswordUsernameButtonClick();
    void clmPasswordPasswordButtonClick();

    // The rows in shown order, the root first; the row of an ID (-1: none).
    QList<QTreeWidgetItem*> Rows() const;
    QTreeWidgetItem* RowOfId(qint64 id) const;
    void SelectId(qint64 id);
    // The ID of the selected row; nothing selected counts as none (-2).
    qint64 SelectedId() const;

    void ApplyTranslation() override;

private:
    QTreeWidgetItem* Selected() const;
    // The folder a new row goes into for the selected row: the root or a
    // folder itself, an entry's own folder.
    QTreeWidgetItem* TargetFolder() const;
    // The selected row other than the root, once the gate granted writing;
    // null otherwise or without a client.
    QTreeWidgetItem* RowToChange(orm::RestClient* client) const;
    void UpdateButtons();
    orm::RestClient* Client() const;
    bool Granted(int code) const;

    TAccountingPageContext context_;
    std::unique_ptr<Ui::TPasswordsPage> ui;
    QList<QIcon> icons_;
};

TPasswordsPage* InstallPasswordsPage(TMainForm& window);
