// Add, edit and delete made by a second instance over HTTP, through its own
// projects page and editor; the first instance's page sees each change at
// its next refresh.

#include "tests/projects/test_projects_support.h"

#include <QTabWidget>

namespace projectstest {
namespace {

using namespace qvprojects;

class ProjectsOverHttp : public ProjectsDatabase {};

TEST_F(ProjectsOverHttp, ASecondInstanceWritesAndTheFirstSeesItOnRefresh)
{
    qvtest::ScriptedPrompter prompter;
    const qint64 customer = addContact("Rossi", "Mario");
    const qint64 user = addUser("Worker");
    auto remote = httpClient();
    ProjectsPageHarness here(own.get());
    ProjectsPageHarness there(remote.get(), true);
    here.page->LoadProjects(false);
    there.page->LoadProjects(false);

    // In the editor the remote page opens: a title, a customer, a user and
    // two tasks, then OK.
    QString title;
    bool withPeople = false;
    there.whileModal = [&](QDialog& d) {
        auto& form = static_cast<TProjectForm&>(d);
        form.findChild<QLineEdit*>("edtTitle")->setText(title);
        if (withPeople) {
            form.btnCustomerAddClick();
            form.grdCustomersEditAccept(0, customer);
            form.btnUserAddClick();
            form.grdUsersEditAccept(0, user);
            form.findChild<QTabWidget*>("pcProject")->setCurrentIndex(2);
            for (const char* task : {"Measure", "Draw"}) {
                form.btnTaskAddClick();
                form.grdTasksEdit(form.Draft().tasks.size() - 1, 4, QString::fromLatin1(task));
            }
        }
        ASSERT_TRUE(form.btnOKClick());
    };
    const auto titles = [](const ProjectsPageHarness& h) { return h.column(clmProjectTitle); };

    title = "Bridge";
    withPeople = true;
    there.control<QPushButton>("btnProjectAdd")->click();
    EXPECT_EQ(titles(there), (QStringList{"Bridge", "Draw", "Measure"}));
    here.page->LoadProjects(false);
    EXPECT_EQ(titles(here), (QStringList{"Bridge", "Draw", "Measure"}));
    EXPECT_EQ(here.column(clmProjectCustomers)[0], "Rossi Mario");

    title = "Bridge, phase 2";
    withPeople = false;
    there.page->SelectRow(0);
    there.control<QPushButton>("btnProjectEdit")->click();
    here.page->LoadProjects(false);
    EXPECT_EQ(titles(here)[0], "Bridge, phase 2");
    EXPECT_EQ(count("ProjectsTasks"), 2);
    EXPECT_EQ(count("ProjectsCustomers"), 1);

    there.page->SelectRow(0);
    prompter.answerMessage(MessageButton::Yes);
    there.page->mnuProjectDeleteClick();
    EXPECT_TRUE(titles(there).isEmpty());
    here.page->LoadProjects(false);
    EXPECT_TRUE(titles(here).isEmpty());
    for (const char* table : {"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsTasks"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEPROJECT});
}

}  // namespace
}  // namespace projectstest
