#pragma once

// The contacts page of the work area: every contact in one grid, filtered
// by role, with Add, Edit and Delete, the search and the map link.
//
// The page takes what it needs of the frame from outside (the client, the
// permission gate, the page query cache, the reload of the projects page,
// the runner of modal windows), so it runs the same inside the main window
// and on its own in tests. InstallContactsPage puts it in the main window's
// contacts page and wires the window's contacts commands to it.

#include "frame/pagequerycache.h"
#include "platform/i18n/translatedwindow.h"
#include "contacts/contactform.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QDialog;
class TListGridModel;
class TListPage;
class TPageContext;

namespace Ui {
class TContactsPage;
}

struct TContactsPageContext {
    // The database client; null while no database is open.
    std::function<orm::RestClient*()> client;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // The page query cache whose slot 4 holds the contacts query (not owned).
    TPageQueryCache* cache = nullptr;
    // Reloads the projects page (after a delete: no force, sort column 0).
    std::function<void()> reloadProjects;
    // The frame's reload of this page, which the editor calls after a save;
    // the page's own LoadContacts when not set.
    std::function<void(bool force)> reloadContacts;
    // Runs a modal window and answers its result; exec() when not set.
    std::function<int(QDialog& dialog)> runModal;
    // What the editor takes besides the client, the gate and the reload.
    TContactFormContext editor;
};

class TContactsPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TContactsPage(TContactsPageContext context, QWidget* parent = nullptr);
    ~TContactsPage() override;

    // The role filter and the map link of the side panel (not owned). The
    // filter's item k >= 1 shows role k - 1, item 0 every role.
    void AttachSidePanel(QComboBox* roleFilter, QAbstractButton* mapLink);

    // Rebuilds the grid from the cached contacts query when the rows changed
    // or when forced.
    void LoadContacts(bool force);

    void btnContactAddClick();
    void btnContactEditClick();
    void btnContactDeleteClick();
    void btnContactSearchClick();
    void btnContactSearchClearClick();
    void edtRoleChange();
    void lnkContactsMapClick();

    TListGridModel& Grid() const;
    TListPage& List() const;
    int RoleFilterItem() const;

    void ApplyTranslation() override;

private:
    void OpenEditor(qint64 contactId, int gridRow);
    orm::RestClient* Client() const;
    bool Granted(int code) const;
    int RunModal(QDialog& dialog);

    TContactsPageContext context_;
    std::unique_ptr<Ui::TContactsPage> ui;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QPointer<QComboBox> roleFilter_;
};

// Puts the contacts page in the main window: in its contacts work page in
// place of the designed placeholder, with the side panel's role filter and
// map link, and as the window's contacts loader and commands. Loads the page
// when a database is open. showProject is what the editor's project list
// opens a project with.
TContactsPage* InstallContactsPage(TPageContext& window, std::function<bool(qint64 projectId)> showProject = {});

// What the contact editor takes from the main window wherever it is opened:
// the default variables of the settings file, the fiscal-code calculator and
// the tag string generator.
void SetContactEditorHooks(TContactFormContext& editor, TPageContext& window);
