// Add, edit and delete made by a second instance over HTTP, through its own
// projects page and editor; the first instance's page sees each change at
// its next refresh.

#include "tests/projects/test_projects_support.h"

#include "data/textcipher.h"

#include <QTabWidget>

namespace projectstest {
namespace {

using namespace qvprojects;

// Adds nothing to ProjectsDatabase; its tests reach the same database through two connections,
// `own` directly and the client from httpClient().
class ProjectsOverHttp : public ProjectsDatabase {};

TEST_F(ProjectsOverHttp, ASecondInstanceWritesAndTheFirstSeesItOnRefresh)
{
    qvtest::ScriptedPrompter prompter;
    const qint64 customer = addContact("Rossi", "Mario");
    const qint64 user = addUser("Worker");
    auto remote = httpClient();
    ProjectsPageHarness here(own.get());
    ProjectsPageHarness there(remote.get(), true);
    // Both pages load before any change, so each later check of `here` can only pass through its
    // own LoadProjects call.
    here.page->LoadProjects(false);
    there.page->LoadProjects(false);

    // In the editor the remote page opens: a title, a customer, a user and
    // two tasks, then OK.
    QString title;
    bool withPeople = false;
    // Runs while the editor opened by the remote page is modal; title and withPeople are captured
    // by reference, so each click below sets them first and reuses this one lambda. An ASSERT
    // failing inside it returns from the lambda only, not from the test.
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
                // The task just appended is the last draft row, so its index is size() - 1: 0 for
                // Measure, then 1 for Draw.
                form.grdTasksEdit(form.Draft().tasks.size() - 1, 4, QString::fromLatin1(task));
            }
        }
        ASSERT_TRUE(form.btnOKClick());
    };
    const auto titles = [](const ProjectsPageHarness& h) { return h.column(clmProjectTitle); };

    title = "Bridge";
    withPeople = true;
    there.control<QPushButton>("btnProjectAdd")->click();
    // The title column lists the project and then its tasks as rows, with Draw before Measure
    // although Measure was added first.
    EXPECT_EQ(titles(there), (QStringList{"Bridge", "Draw", "Measure"}));
    here.page->LoadProjects(false);
    // `here` shows the new project only now, after its own reload.
    EXPECT_EQ(titles(here), (QStringList{"Bridge", "Draw", "Measure"}));
    EXPECT_EQ(here.column(clmProjectCustomers)[0], "Rossi Mario");

    title = "Bridge, phase 2";
    // The edit changes only the title; the counts below show that the customer and both tasks
    // stored by the add survive it.
    withPeople = false;
    there.page->SelectRow(0);
    there.control<QPushButton>("btnProjectEdit")->click();
    here.page->LoadProjects(false);
    EXPECT_EQ(titles(here)[0], "Bridge, phase 2");
    EXPECT_EQ(count("ProjectsTasks"), 2);
    EXPECT_EQ(count("ProjectsCustomers"), 1);

    there.page->SelectRow(0);
    // The Yes answer is queued before the delete so its confirmation is answered; the last check
    // shows it was the only message.
    prompter.answerMessage(MessageButton::Yes);
    there.page->mnuProjectDeleteClick();
    EXPECT_TRUE(titles(there).isEmpty());
    here.page->LoadProjects(false);
    EXPECT_TRUE(titles(here).isEmpty());
    // Deleting the project also removes its rows in all three link tables.
    for (const char* table : {"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsTasks"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEPROJECT});
}

// The editor of a second instance stores a document with its file and a
// hidden flow with its three enciphered fields in its one transaction.
TEST_F(ProjectsOverHttp, ASecondInstanceSavesADocumentAndHiddenFlows)
{
    qvtest::ScriptedPrompter prompter;
    qvtest::TempDir files;
    const QString path = files.file("plan.txt");
    ASSERT_TRUE(qvtest::writeFile(path, "the plan"));
    const qint64 customer = addContact("Rossi", "Mario");
    const qint64 user = addUser("Worker");
    // The project and its links are written over the direct connection; the form then opens and
    // saves it over HTTP.
    const qint64 project = addProjectRow("Bridge");
    linkCustomer(project, customer);
    linkUser(project, user);
    auto remote = httpClient();

    FormHarness h(remote.get(), project, true);
    h.form->btnDocumentAddClick();
    h.form->DocumentsGrid().selectRow(0);
    // The chosen path is queued before the click so the file dialog returns it; row 0 is selected
    // first as the row that takes the file.
    prompter.answerFile(path);
    h.form->clmDocumentFilenameButtonClick();
    h.form->btnFlussiBAggiungiClick();
    // Columns 3 and 7 of the B flow grid take the title and the value; "-5" is stored as "-5.00".
    h.form->grdFlussiBEdit(0, 3, QString::fromUtf8("Caffè"));
    h.form->grdFlussiBEdit(0, 7, "-5");
    ASSERT_TRUE(h.form->btnOKClick());

    const auto document = db->query("SELECT ID, Filename, Size, IDUser FROM ProjectsDocuments");
    ASSERT_EQ(document->rowCount(), 1);
    EXPECT_EQ(document->text(0, 1), "plan.txt");
    // The document takes the project's only user without any edit.
    EXPECT_EQ(document->int64(0, 3), user);
    QByteArray blob;
    ASSERT_TRUE(db->retrieveBlob(TSQLProjectsDocuments::info(), document->int64(0, 0), "Document", &blob));
    EXPECT_EQ(blob, "the plan");
    const auto flow = db->query("SELECT ddd, fff, ccc FROM ProjectsFlowsB");
    ASSERT_EQ(flow->rowCount(), 1);
    QString title, amount;
    ASSERT_TRUE(DecipherTextField(flow->value(0, 0), &title));
    ASSERT_TRUE(DecipherTextField(flow->value(0, 1), &amount));
    EXPECT_EQ(title, QString::fromUtf8("Caffè"));
    EXPECT_EQ(amount, "-5.00");
    // The flow also takes the project's only customer, though no edit set it.
    EXPECT_EQ(flow->int64(0, 2), customer);

    // Read back over HTTP as it was written.
    FormHarness again(remote.get(), project, true);
    ASSERT_EQ(again.draft().flowsB.size(), 1);
    EXPECT_EQ(again.draft().flowsB[0].title, QString::fromUtf8("Caffè"));
    // The 8-byte file is listed as "1KB", so sizes round up to whole kilobytes.
    EXPECT_EQ(again.draft().documents.value(0).size, "1KB");
}

}  // namespace
}  // namespace projectstest
