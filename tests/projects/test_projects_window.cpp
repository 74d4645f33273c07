// The projects page in the main window: it takes the place of the designed
// placeholder, loads with the window's reloads, answers the window's
// projects commands, keeps its flags in the window, takes the side panel's
// links, opens a contact's project, and follows the window's language.

#include "contacts/contactspage.h"
#include "tests/projects/test_projects_support.h"
#include "tests/support/windowsupport.h"

#include <QHeaderView>
#include <QTableWidget>

namespace projectstest {
namespace {

class ProjectsInTheWindow : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        page = InstallProjectsPage(*window);
        ASSERT_NE(page, nullptr);
    }

    TProjectsPage* page = nullptr;
};

TEST_F(ProjectsInTheWindow, ThePageRunsTheWindowsProjectsCommandsAndKeepsItsFlagsThere)
{
    expectInPlaceOfPlaceholder("pagProjects", page);
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    TSQLProjects project;
    project.Title = "Bridge";
    const qint64 id = client->add(project);
    ASSERT_GT(id, 0);
    window->RefreshAllData(false);
    ASSERT_EQ(page->Grid().flat().rowCount(), 1);
    EXPECT_EQ(page->Grid().flat().rowId(0), id);

    // The home page's link opens the editor; its OK reloads the page.
    inModal = [](QDialog& d) {
        auto* form = qobject_cast<TProjectForm*>(&d);
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit*>("edtTitle")->setText("Tunnel");
        form->btnUserAddClick();  // the administrator, the only user
        ASSERT_TRUE(form->btnOKClick());
    };
    window->ShowSection(0);
    window->lnkHomeNewProjectClick();
    EXPECT_EQ(window->CurrentSection(), 1);
    EXPECT_EQ(page->Grid().flat().rowCount(), 2);
    EXPECT_EQ(page->Grid().flat().cellText(1, qvprojects::clmProjectTitle), "Tunnel");
    EXPECT_EQ(page->Grid().flat().cellText(1, qvprojects::clmProjectUsers), "Administrator");

    // The side panel's links flip the window's flags.
    auto* highlight = window->findChild<QAbstractButton*>("lnkProjectsHighlights");
    auto* expand = window->findChild<QAbstractButton*>("lnkProjectsExpand");
    highlight->click();
    expand->click();
    EXPECT_TRUE(window->FHighlightProjects);
    EXPECT_TRUE(window->FExpandProjects);
    EXPECT_EQ(highlight->text(), "Remove highlighting");
    EXPECT_EQ(expand->text(), "Comprimi progetti");
    EXPECT_TRUE(page->Grid().highlight());
    // The window's handlers of those links do what a click does.
    window->lnkProjectsHighlightsClick();
    window->lnkProjectsExpandClick();
    EXPECT_FALSE(window->FHighlightProjects);
    EXPECT_FALSE(window->FExpandProjects);
    EXPECT_FALSE(page->Grid().highlight());

    // The window's Delete reaches the page; a contact's project is shown on it.
    window->btnProjectDeleteClick();
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_NOSELETEDITEMS});
    window->ShowSection(2);
    EXPECT_TRUE(page->ShowProject(id));
    EXPECT_EQ(window->CurrentSection(), 1);
    EXPECT_EQ(page->SelectedRow(), 0);
    EXPECT_FALSE(page->ShowProject(id + 100));

    window->Session().CloseDatabase();
    EXPECT_FALSE(window->PageQueryCache.IsFilled(TPageQueryCache::Projects));
    EXPECT_FALSE(window->PageQueryCache.IsFilled(TPageQueryCache::ProjectTasks));
}

TEST_F(ProjectsInTheWindow, ThePageFollowsTheWindowsLanguage)
{
    auto* highlight = window->findChild<QAbstractButton*>("lnkProjectsHighlights");
    auto* expand = window->findChild<QAbstractButton*>("lnkProjectsExpand");
    highlight->click();
    expand->click();
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // The links keep naming what a click does now, in the new language.
    EXPECT_EQ(highlight->text(), "Rimuovi evidenziazione");
    EXPECT_EQ(expand->text(), "Comprimi progetti");
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty()) << messageTexts(prompter).join(' ').toStdString();
    EXPECT_EQ(page->findChild<QPushButton*>("btnProjectAdd")->text(), "Aggiungi");
    EXPECT_EQ(page->Grid().headerData(qvprojects::clmProjectTitle, Qt::Horizontal, Qt::DisplayRole), "Oggetto");
    EXPECT_EQ(page->findChild<QAction*>("mnuProjectInvoice")->text(), "Crea una fattura");
}

}  // namespace
}  // namespace projectstest
