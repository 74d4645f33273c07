#pragma once

// What the tests of the whole program's window share: the main window with
// every page of the program installed as the program's entry installs them,
// over a copy of the example office opened as a local file.

#include "accounting/accountingpages.h"
#include "agenda/agendapage.h"
#include "contacts/contactspage.h"
#include "platform/orm/database.h"
#include "projects/projectspage.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "records/passwordspage.h"
#include "reports/reportspage.h"
#include "tests/support/windowsupport.h"

#include <QFile>

namespace apptest {

class EveryPageInTheWindow : public windowtest::InTheWindow {
protected:
    // Every page; a contact's project shows on the projects page.
    void installEveryPage()
    {
        projects = InstallProjectsPage(*window);
        contacts = InstallContactsPage(*window, [this](qint64 id) { return projects && projects->ShowProject(id); });
        InstallAccountingPages(*window);
        InstallDocumentsPage(*window);
        InstallPasswordsPage(*window);
        InstallNotesPage(*window);
        agenda = InstallAgendaPage(*window);
        InstallReportsPage(*window, {});
    }

    // A copy of the example office, opened; db is its database.
    void openExampleOffice()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/example.qdb"), dir.file("office.qdb")));
        ASSERT_TRUE(window->Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), false, false, {}, {}, false));
        db = window->Session().Database();
        ASSERT_NE(db, nullptr);
    }

    TProjectsPage* projects = nullptr;
    TContactsPage* contacts = nullptr;
    TAgendaPage* agenda = nullptr;
    orm::Database* db = nullptr;
};

}  // namespace apptest
