// The project editor: the load, the save as one transaction that writes
// exactly what the window changed, the locks and duplicates of the people
// grids, New and Edit customer with Cancel, and the tasks with their agenda
// events.

#include "data/textcipher.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/projects/test_projects_support.h"
#include "tests/support/windowsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace projectstest {
namespace {

using namespace qvprojects;

enum { tcID, tcNumber, tcCheck, tcImage, tcTitle, tcUser, tcDate, tcHours, tcQuote, tcEvent };

class ProjectFormTest : public ProjectsDatabase {
protected:
    // A project with two customers, two users and two tasks, one of them
    // with an agenda event.
    void addProjectWithPeople()
    {
        rossi = addContact("Rossi", "Mario");
        bianchi = addContact("Bianchi", "Anna");
        anna = addUser("Anna User");
        zeno = addUser("Zeno User");
        project = addProjectRow("Bridge", 2, "2024-05-01T09:30:00", "2024-07-01T00:00:00", "Survey", "F-1");
        rossiLink = linkCustomer(project, rossi, "Buyer", "1500,5");
        bianchiLink = linkCustomer(project, bianchi, "Seller", "");
        annaLink = linkUser(project, anna);
        zenoLink = linkUser(project, zeno);
        TSQLAgenda event;
        event.Title = "Site visit";
        storedEvent = db->add(event);
        doneTask = addTask(project, zeno, "Settled part", 2, "2024-05-02T00:00:00", storedEvent);
        openTask = addTask(project, anna, "Drawings", 0, "2024-05-03T00:00:00");
    }

    qint64 rossi = 0, bianchi = 0, anna = 0, zeno = 0, project = 0;
    qint64 rossiLink = 0, bianchiLink = 0, annaLink = 0, zenoLink = 0, storedEvent = 0, doneTask = 0, openTask = 0;
    qvtest::ScriptedPrompter prompter;
};

TEST_F(ProjectFormTest, LoadsTheProjectWithItsPeopleAndTasks)
{
    addProjectWithPeople();
    const qint64 supplier = addContact("Verdi", "Luca", {}, 2);
    linkCustomer(project, supplier);  // no longer a customer: not shown
    FormHarness h(own.get(), project);

    EXPECT_EQ(h.form->windowTitle(), "Project Manager");
    EXPECT_EQ(h.control<QLineEdit>("edtTitle")->text(), "Bridge");
    EXPECT_EQ(h.control<QComboBox>("cbbType")->currentText(), "Survey");
    EXPECT_EQ(h.control<QComboBox>("cbbNumber")->currentText(), "F-1");
    EXPECT_EQ(h.control<QComboBox>("cbbStatus")->currentIndex(), 2);
    EXPECT_EQ(h.control<QDateEdit>("cbbFrom")->date(), QDate(2024, 5, 1));
    auto* tabs = h.control<QTabWidget>("pcProject");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"General", "Description", "Tasks", "Documents", "Cash Flows", " Flussi di Cassa",
                                   "Invoices", "Statistics"}));
    EXPECT_FALSE(tabs->isTabVisible(5));

    QTableWidget& customers = h.form->CustomersGrid();
    ASSERT_EQ(customers.rowCount(), 2);
    EXPECT_EQ(customers.item(0, 3)->text(), "Bianchi Anna");
    EXPECT_EQ(customers.item(1, 3)->text(), "Rossi Mario");
    EXPECT_EQ(customers.item(1, 5)->text(), "1500.50");
    EXPECT_EQ(customers.item(1, 4)->text(), "Buyer");
    ASSERT_EQ(h.form->UsersGrid().rowCount(), 2);
    // Tasks: status 2 loads checked; the users' rows are locked by them.
    EXPECT_EQ(h.taskColumn(tcTitle), (QStringList{"Settled part", "Drawings"}));
    EXPECT_EQ(h.form->TasksGrid().item(0, tcCheck)->checkState(), Qt::Checked);
    EXPECT_EQ(h.taskColumn(tcUser), (QStringList{"Zeno User", "Anna User"}));
    EXPECT_EQ(h.form->TasksGrid().item(0, tcImage)->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(h.form->UsersGrid().item(0, 2)->data(Qt::UserRole).toInt(), 1);
}

TEST_F(ProjectFormTest, OkWritesExactlyWhatTheWindowChanged)
{
    addProjectWithPeople();
    // Rows the load leaves out stay as they are: a link to a contact who
    // became a supplier, a task of a user who was deleted.
    const qint64 supplier = addContact("Verdi", "Luca", {}, 1);
    const qint64 supplierLink = linkCustomer(project, supplier);
    const qint64 leaver = addUser("Leaver");
    const qint64 orphanTask = addTask(project, leaver, "Orphan");
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Contacts SET Role = 2 WHERE ID = %1").arg(supplier)));
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Users WHERE ID = %1").arg(leaver)));

    FormHarness h(own.get(), project);
    TProjectDraft& d = h.draft();
    // Remove Bianchi, Zeno (unlock first: the task of Zeno goes too), the
    // open task; type hours and a quote into the remaining task.
    prompter.answerMessage(MessageButton::Yes);
    h.form->CustomersGrid().selectRow(0);
    h.form->btnCustomerRemoveClick();
    EXPECT_EQ(h.taskColumn(tcTitle), (QStringList{"Settled part", "Orphan", "Drawings"}));
    EXPECT_EQ(h.taskColumn(tcUser), (QStringList{"Zeno User", "", "Anna User"}));
    h.selectTask(2);
    prompter.answerMessage(MessageButton::Yes);
    h.form->btnTaskDeleteClick();
    h.form->grdTasksEdit(0, tcHours, "2.5");
    h.form->grdTasksEdit(0, tcQuote, "12,5");
    h.form->grdTasksEdit(0, tcUser, anna);
    h.form->UsersGrid().selectRow(1);  // Zeno, free now
    prompter.answerMessage(MessageButton::Yes);
    h.form->btnUserRemoveClick();
    h.control<QLineEdit>("edtTitle")->setText("Bridge, phase 2");
    ASSERT_TRUE(h.form->btnOKClick());
    EXPECT_EQ(h.reloads, 1);

    EXPECT_EQ(countWhere("ProjectsCustomers", QStringLiteral("ID = %1").arg(bianchiLink)), 0);
    EXPECT_EQ(countWhere("ProjectsCustomers", QStringLiteral("ID = %1").arg(rossiLink)), 1);
    EXPECT_EQ(countWhere("ProjectsCustomers", QStringLiteral("ID = %1").arg(supplierLink)), 1);
    EXPECT_EQ(countWhere("ProjectsUsers", QStringLiteral("ID = %1").arg(zenoLink)), 0);
    EXPECT_EQ(countWhere("ProjectsUsers", QStringLiteral("ID = %1").arg(annaLink)), 1);
    EXPECT_EQ(countWhere("ProjectsTasks", QStringLiteral("ID = %1").arg(openTask)), 0);
    EXPECT_EQ(countWhere("ProjectsTasks", QStringLiteral("ID = %1").arg(orphanTask)), 1);
    // Status 2, whose tick was left alone, stays; 2.5 hours went as 2, the
    // event kept, one row each.
    const auto task = db->query("SELECT Status, Hours, Value, IDUser, IDEvent FROM ProjectsTasks WHERE ID = ?",
                                {doneTask});
    ASSERT_EQ(task->rowCount(), 1);
    EXPECT_EQ(task->int64(0, 0), 2);
    EXPECT_EQ(task->int64(0, 1), 2);
    EXPECT_EQ(task->text(0, 2), "12.50");
    EXPECT_EQ(task->int64(0, 3), anna);
    EXPECT_EQ(task->int64(0, 4), storedEvent);
    EXPECT_EQ(count("ProjectsCustomers"), 2);
    EXPECT_EQ(count("ProjectsTasks"), 2);
    EXPECT_EQ(db->query("SELECT Title, Kind FROM Projects WHERE ID = ?", {project})->text(0, 0), "Bridge, phase 2");
    EXPECT_EQ(count("Agenda"), 1);
    EXPECT_TRUE(d.removedTasks.isEmpty());
}

TEST_F(ProjectFormTest, AFailedSaveWritesNothingAndASecondOkAddsOnce)
{
    const qint64 user = addUser("Worker");
    const qint64 customer = addContact("Rossi", "Mario");
    FormHarness h(own.get(), -1);
    h.control<QLineEdit>("edtTitle")->setText("New bridge");
    h.control<QComboBox>("cbbType")->setCurrentText("Survey");

    // No users: OK does nothing at all.
    EXPECT_FALSE(h.form->btnOKClick());
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(count("Projects"), 0);

    h.form->btnUserAddClick();
    h.form->grdUsersEditAccept(0, user);
    h.form->btnCustomerAddClick();
    h.form->grdCustomersEditAccept(0, customer);
    h.control<QTabWidget>("pcProject")->setCurrentIndex(2);  // the tasks page lists the users just chosen
    h.form->btnTaskAddClick();
    EXPECT_EQ(h.draft().tasks[0].userId, user);
    h.form->grdTasksEdit(0, tcTitle, "Measure");
    ASSERT_TRUE(db->execute("CREATE TRIGGER no_tasks BEFORE INSERT ON ProjectsTasks "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(h.form->btnOKClick());
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DBNOTCONNECTION});
    EXPECT_EQ(h.form->ProjectID, -1);
    for (const char* table : {"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsTasks", "ListProjectsTypes"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(h.reloads, 0);

    ASSERT_TRUE(db->execute("DROP TRIGGER no_tasks"));
    ASSERT_TRUE(h.form->btnOKClick());
    EXPECT_GT(h.form->ProjectID, 0);
    EXPECT_EQ(count("Projects"), 1);
    EXPECT_EQ(count("ProjectsCustomers"), 1);
    EXPECT_EQ(count("ProjectsUsers"), 1);
    EXPECT_EQ(count("ProjectsTasks"), 1);
    EXPECT_EQ(countWhere("ProjectsTasks", QStringLiteral("IDProject = %1 AND IDEvent = -1").arg(h.form->ProjectID)), 1);
    EXPECT_EQ(h.gateCodes, (QList<int>{11, 11, 11}));
}

TEST_F(ProjectFormTest, PickListsGrowByTextIgnoringTheCaseOfPlainLettersOnly)
{
    const qint64 user = addUser("Worker");
    TSQLListProjectsTypes stored;
    stored.Title = "Abc";
    db->add(stored);
    struct Case {
        const char* typed;
        qint64 types;
    };
    const Case cases[] = {{"abc", 1}, {"ABC", 1}, {"àbc", 2}, {"Àbc", 3}, {"", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FormHarness h(own.get(), -1);
        h.form->btnUserAddClick();
        h.form->grdUsersEditAccept(0, user);
        h.control<QComboBox>("cbbType")->setCurrentText(QString::fromUtf8(c.typed));
        ASSERT_TRUE(h.form->btnOKClick());
        EXPECT_EQ(count("ListProjectsTypes"), c.types);
    }
    EXPECT_TRUE(PickListHolds({"Abc"}, "aBC"));
    EXPECT_FALSE(PickListHolds({"àbc"}, "Àbc"));
}

TEST_F(ProjectFormTest, LockedAndDuplicatePeopleRows)
{
    addProjectWithPeople();
    FormHarness h(own.get(), project);
    // Zeno is named by a task: neither removed nor changed.
    h.form->UsersGrid().selectRow(1);
    h.form->btnUserRemoveClick();
    EXPECT_FALSE(h.form->grdUsersEditAccept(1, addUser("Other")));  // not in the list yet: still refused as locked
    EXPECT_EQ(messageTexts(prompter), (QStringList{MSG_BLOCKEDITEMSDEL, MSG_BLOCKEDITEMSCHANGE}));
    // A person chosen twice is refused silently.
    prompter.clear();
    EXPECT_FALSE(h.form->grdCustomersEditAccept(0, rossi));
    EXPECT_TRUE(prompter.shown().isEmpty());
    // A stored cash flow locks its customer; a duplicate row goes at the page change.
    TSQLProjectsFlows flow;
    flow.IDProject = qint32(project);
    flow.IDCustomer = qint32(rossi);
    flow.IDUser = qint32(anna);
    db->add(flow);
    FormHarness again(own.get(), project);
    EXPECT_TRUE(again.draft().CustomerLocked(1));
    again.draft().customers.append(TCustomerRow{0, rossi});
    EXPECT_FALSE(again.draft().CustomerLocked(2));
    again.control<QTabWidget>("pcProject")->setCurrentIndex(1);
    EXPECT_EQ(again.form->CustomersGrid().rowCount(), 2);
}

TEST_F(ProjectFormTest, NewCustomerThenCancelDeletesOnlyThatContact)
{
    const qint64 user = addUser("Worker");
    const qint64 namesake = addContact("Rossi", "Mario");
    FormHarness h(own.get(), -1);
    h.inContactEditor = [](TContactForm& contact) {
        EXPECT_FALSE(contact.findChild<QWidget*>("insItemCategory")->isEnabled());
        contact.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Rossi");
        contact.findChild<QLineEdit*>("insItemPrivateFirstName")->setText("Mario");
        contact.findChild<QLineEdit*>("insItemFullName")->setText("Rossi Mario");
        ASSERT_TRUE(contact.btnOKClick());
    };
    h.form->btnCustomerNewClick();
    ASSERT_EQ(h.draft().customers.size(), 1);
    const qint64 made = h.draft().customers[0].contactId;
    EXPECT_NE(made, namesake);
    EXPECT_EQ(h.form->CustomersGrid().item(0, 3)->text(), "Rossi Mario");
    EXPECT_EQ(count("Contacts"), 2);
    h.form->btnCancelClick();
    EXPECT_TRUE(exists(namesake));
    EXPECT_FALSE(exists(made));
    Q_UNUSED(user);

    // New, then Edit of that row, then Cancel: the contact stays.
    FormHarness edited(own.get(), -1);
    edited.inContactEditor = h.inContactEditor;
    edited.form->btnCustomerNewClick();
    const qint64 kept = edited.draft().customers[0].contactId;
    edited.form->CustomersGrid().selectRow(0);
    edited.inContactEditor = [](TContactForm& contact) { ASSERT_TRUE(contact.btnOKClick()); };
    edited.form->btnCustomerEditClick();
    EXPECT_EQ(edited.draft().customers[0].contactId, kept);
    edited.form->btnCancelClick();
    EXPECT_TRUE(exists(kept));
    // New and Edit ask the contacts right, and the contact editor's OK again.
    EXPECT_EQ(edited.gateCodes, (QList<int>{31, 31, 31, 31}));
}

TEST_F(ProjectFormTest, TasksAndTheirAgendaEvents)
{
    addProjectWithPeople();
    FormHarness h(own.get(), project);
    h.control<QLineEdit>("edtTitle")->setText("Bridge typed");

    // New Event on a new task: prefilled, stored at once, linked in the grid.
    h.form->btnTaskAddClick();
    const int added = h.form->TasksGrid().rowCount() - 1;
    EXPECT_EQ(h.draft().tasks[added].userId, anna);  // the first of the project's users
    h.form->grdTasksEdit(added, tcTitle, "Survey day");
    h.form->grdTasksEdit(added, tcDate, QDate(2024, 6, 10));
    h.selectTask(added);
    h.form->btnTaskToolsClick();
    EXPECT_TRUE(h.form->findChild<QAction*>("mnuEventNew")->isEnabled());
    EXPECT_FALSE(h.form->findChild<QAction*>("mnuEventEdit")->isEnabled());
    h.form->TaskTools().hide();
    h.form->mnuEventNewClick();
    ASSERT_EQ(h.events.size(), 1);
    const TTaskEventRequest& r = h.events[0];
    EXPECT_EQ(r.title, "Bridge typed - Survey day");
    EXPECT_EQ(r.userId, anna);
    EXPECT_EQ(r.dateFrom, "2024-06-10T00:00:00");
    EXPECT_EQ(r.dateTo, "2024-06-10T00:00:00");
    EXPECT_TRUE(r.allDay && r.alarm && r.taskComplete);
    EXPECT_EQ(r.alarmWhen, 1);
    EXPECT_EQ(r.alarmWhenKind, 2);
    EXPECT_EQ(r.color, QColor(0xFF, 0, 0));
    const qint64 newEvent = h.draft().tasks[added].eventId;
    EXPECT_GT(newEvent, 0);
    EXPECT_EQ(h.form->TasksGrid().item(added, tcImage)->data(Qt::UserRole).toInt(), 1);

    // Delete Event on the stored task: asked, nothing changes.
    h.selectTask(0);
    prompter.answerMessage(MessageButton::Yes);
    h.form->mnuEventDeleteClick();
    EXPECT_EQ(h.draft().tasks[0].eventId, storedEvent);
    // On the new task: the event goes, the task saves IDEvent -1.
    h.selectTask(added);
    prompter.answerMessage(MessageButton::Yes);
    h.form->mnuEventDeleteClick();
    EXPECT_EQ(h.draft().tasks[added].eventId, -1);
    EXPECT_EQ(countWhere("Agenda", QStringLiteral("ID = %1").arg(newEvent)), 0);
    EXPECT_EQ(countWhere("AgendaUsers", QStringLiteral("IDEvent = %1").arg(newEvent)), 0);
    h.form->btnTaskToolsClick();
    EXPECT_TRUE(h.form->findChild<QAction*>("mnuEventNew")->isEnabled());
    h.form->TaskTools().hide();

    // Hours half to even; a task without a title is not written.
    h.form->grdTasksEdit(added, tcHours, "3.5");
    h.form->btnTaskAddClick();
    // The cell keeps what was typed; only whole hours the column holds (0 to
    // 100 000, halves to even) are taken, and OK refuses any other text.
    const struct {
        const char* typed;
        int hours;  // -1: refused
    } typedHours[] = {
        {"abc", -1}, {"100000", 100000}, {"99999999999", -1}, {"-7.5", -1}, {"2.5", 2}, {"1234567.5", -1},
    };
    for (const auto& c : typedHours) {
        h.form->grdTasksEdit(added + 1, tcHours, QString::fromLatin1(c.typed));
        EXPECT_EQ(h.draft().tasks[added + 1].hours, c.typed) << c.typed;
        EXPECT_EQ(TaskHoursFromText(QString::fromLatin1(c.typed)).value_or(-1), c.hours) << c.typed;
    }
    h.form->grdTasksEdit(added + 1, tcHours, "100000");
    h.form->btnTaskAddClick();  // the rows are shown again, as plain digits
    EXPECT_EQ(h.taskColumn(tcHours)[added + 1], "100000");
    // A task becomes a new cash flow.
    h.selectTask(added);
    h.form->grdTasksEdit(added, tcQuote, "-40");
    h.form->mnuCashFlowNewClick();
    EXPECT_EQ(h.control<QTabWidget>("pcProject")->currentWidget()->objectName(), "pagCashFlows");
    // A stored task deleted: its row goes at OK, its event stays.
    h.selectTask(0);
    prompter.answerMessage(MessageButton::Yes);
    h.form->btnTaskDeleteClick();
    EXPECT_EQ(countWhere("Agenda", QStringLiteral("ID = %1").arg(storedEvent)), 1);
    ASSERT_TRUE(h.form->btnOKClick());
    EXPECT_EQ(countWhere("ProjectsTasks", QStringLiteral("ID = %1").arg(doneTask)), 0);
    EXPECT_EQ(countWhere("Agenda", QStringLiteral("ID = %1").arg(storedEvent)), 1);
    const auto saved = db->query("SELECT Hours, IDEvent FROM ProjectsTasks WHERE Title = 'Survey day'");
    ASSERT_EQ(saved->rowCount(), 1);
    EXPECT_EQ(saved->int64(0, 0), 4);
    EXPECT_EQ(saved->int64(0, 1), -1);
    EXPECT_EQ(countWhere("ProjectsTasks", "Title = ''"), 0);
    const auto flow = db->query("SELECT Title, Value, IDUser, IDCustomer FROM ProjectsFlows");
    ASSERT_EQ(flow->rowCount(), 1);
    EXPECT_EQ(flow->text(0, 0), "Survey day");
    EXPECT_EQ(flow->text(0, 1), "-40.00");
    EXPECT_EQ(flow->int64(0, 2), anna);
    EXPECT_EQ(FlowPicture("-40.00"), 1);
    EXPECT_EQ(h.gateCodes, (QList<int>{41, 11}));
}

TEST_F(ProjectFormTest, CustomerAndTaskRowsMoveByDraggingAndSaveAsTheyStand)
{
    addProjectWithPeople();
    FormHarness h(own.get(), project);
    // A row dropped on another row's place, as the grid's drag ends.
    const auto drop = [](QTableWidget& grid, int from, int onto) {
        grid.selectRow(from);
        // What the grid's own drag carries; the drop reaches the grid the drag entered.
        std::unique_ptr<QMimeData> mime(grid.model()->mimeData(grid.selectionModel()->selectedIndexes()));
        const QPoint at = grid.visualItemRect(grid.item(onto, 3)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &enter);
        QDropEvent event(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &event);
    };
    drop(h.form->CustomersGrid(), 0, 1);
    EXPECT_EQ(h.form->CustomersGrid().item(0, 3)->text(), "Rossi Mario");
    EXPECT_EQ(h.form->CustomersGrid().item(1, 3)->text(), "Bianchi Anna");
    EXPECT_EQ(h.draft().customers[1].contactId, bianchi);
    drop(h.form->TasksGrid(), 1, 0);
    EXPECT_EQ(h.taskColumn(tcTitle), (QStringList{"Drawings", "Settled part"}));
    EXPECT_EQ(h.form->TasksGrid().item(1, tcEvent)->text(), QString::number(storedEvent));
    // The rows keep their stored IDs: OK updates, adds nothing.
    ASSERT_TRUE(h.form->btnOKClick());
    EXPECT_EQ(count("ProjectsCustomers"), 2);
    EXPECT_EQ(count("ProjectsTasks"), 2);
    EXPECT_EQ(countWhere("ProjectsTasks", QStringLiteral("ID = %1 AND IDEvent = %2").arg(doneTask).arg(storedEvent)), 1);
}

// With the mouse, the window at its working size (in the hidden mode, so
// that the hidden flows show): in each inner grid a click on one row and
// then on another makes the grid's own button act on the row clicked last,
// never on the one left.
TEST_F(ProjectFormTest, EachGridsButtonActsOnTheRowClickedLast)
{
    addProjectWithPeople();
    // People without tasks or flows, so that their rows may go.
    const qint64 carlaLink = linkUser(project, addUser("Carla User"));
    const qint64 darioLink = linkUser(project, addUser("Dario User"));
    QList<qint64> flows, invoices, flowsB, documents;
    for (const char* title : {"Fee", "Refund"}) {
        TSQLProjectsFlowsB b;
        b.aaa = qint32(project);
        b.bbb = -1;
        b.ccc = -1;
        b.ddd = EncipherTextField(title);
        b.eee = EncipherTextField("10/05/2024");
        b.fff = EncipherTextField("10");
        flowsB << db->add(b, true);
        TSQLProjectsDocuments d;
        d.IDProject = qint32(project);
        d.IDUser = -1;
        d.Title = title;
        d.Filename = QStringLiteral("%1.txt").arg(title);
        d.Document = QByteArray(title);
        documents << db->add(d, true);
        TSQLProjectsFlows f;
        f.IDProject = qint32(project);
        f.IDUser = -1;
        f.IDCustomer = -1;
        f.Title = title;
        f.Date = "2024-05-10T00:00:00";
        f.Value = "10";
        flows << db->add(f);
        TSQLProjectsInvoices i;
        i.IDProject = qint32(project);
        i.Title = title;
        i.Date = "2024-05-20T00:00:00";
        invoices << db->add(i);
    }
    using Grid = QTableWidget& (TProjectForm::*)() const;
    struct Case {
        const char* grid;
        Grid table;
        const char* button;
        std::function<QList<qint64>(TProjectDraft&)> rowIds;  // the grid's rows
        QList<qint64> TProjectDraft::*removed;                // where the button puts a stored row
        QList<qint64> pair;                                   // clicked: the second, then the first
    };
    const auto ids = [](auto rows, auto id) {
        QList<qint64> out;
        for (const auto& r : rows)
            out << r.*id;
        return out;
    };
    const Case cases[] = {
        {"customers", &TProjectForm::CustomersGrid, "btnCustomerRemove",
         [&](TProjectDraft& d) { return ids(d.customers, &TCustomerRow::rowId); }, &TProjectDraft::removedCustomers,
         {rossiLink, bianchiLink}},
        {"users", &TProjectForm::UsersGrid, "btnUserRemove",
         [&](TProjectDraft& d) { return ids(d.users, &TUserRow::rowId); }, &TProjectDraft::removedUsers,
         {carlaLink, darioLink}},
        {"tasks", &TProjectForm::TasksGrid, "btnTaskDelete",
         [&](TProjectDraft& d) { return ids(d.tasks, &TTaskRow::rowId); }, &TProjectDraft::removedTasks,
         {doneTask, openTask}},
        {"cash flows", &TProjectForm::CashFlowsGrid, "btnCashFlowDelete",
         [&](TProjectDraft& d) { return ids(d.flows, &TFlowRow::rowId); }, &TProjectDraft::removedFlows,
         {flows[0], flows[1]}},
        {"invoices", &TProjectForm::InvoicesGrid, "btnInvoiceDelete",
         [&](TProjectDraft& d) { return ids(d.invoices, &TInvoiceRow::id); }, &TProjectDraft::removedInvoices,
         {invoices[0], invoices[1]}},
        {"hidden flows", &TProjectForm::FlowsBGrid, "btnFlussiBElimina",
         [&](TProjectDraft& d) { return ids(d.flowsB, &TFlowBRow::rowId); }, &TProjectDraft::removedFlowsB,
         {flowsB[0], flowsB[1]}},
        {"documents", &TProjectForm::DocumentsGrid, "btnDocumentDelete",
         [&](TProjectDraft& d) { return ids(d.documents, &TDocumentRow::rowId); }, &TProjectDraft::removedDocuments,
         {documents[0], documents[1]}},
    };
    for (const Case& c : cases) {
        for (const QList<qint64>& order : {c.pair, QList<qint64>{c.pair[1], c.pair[0]}}) {
            SCOPED_TRACE(std::string(c.grid) + (order == c.pair ? " forwards" : " backwards"));
            FormHarness h(own.get(), project, true);
            h.form->resize(840, 640);
            QTableWidget& grid = (h.form.get()->*c.table)();
            auto* pages = h.control<QTabWidget>("pcProject");
            for (QWidget* page = &grid; page; page = page->parentWidget())
                if (pages->indexOf(page) >= 0)
                    pages->setCurrentWidget(page);
            ASSERT_TRUE(qvtest::clickRow(&grid, int(c.rowIds(h.draft()).indexOf(order[1]))));
            ASSERT_TRUE(qvtest::clickRow(&grid, int(c.rowIds(h.draft()).indexOf(order[0]))));
            prompter.answerMessage(MessageButton::Yes);
            h.control<QPushButton>(c.button)->click();
            EXPECT_EQ(h.draft().*c.removed, QList<qint64>{order[0]});
            EXPECT_TRUE(c.rowIds(h.draft()).contains(order[1]));
        }
    }
}

TEST_F(ProjectFormTest, CancelRemovesTheEventsOfTasksNeverSaved)
{
    addProjectWithPeople();
    FormHarness h(own.get(), project);
    h.form->btnTaskAddClick();
    const int added = h.form->TasksGrid().rowCount() - 1;
    h.form->grdTasksEdit(added, tcTitle, "Unsaved");
    h.selectTask(added);
    h.form->mnuEventNewClick();
    const qint64 event = h.draft().tasks[added].eventId;
    ASSERT_GT(event, 0);
    EXPECT_EQ(countWhere("AgendaUsers", QStringLiteral("IDEvent = %1").arg(event)), 1);
    // A refused gate opens no event editor.
    h.refused = {41};
    h.selectTask(0);
    h.form->mnuEventEditClick();
    EXPECT_EQ(h.events.size(), 1);

    h.form->btnCancelClick();
    EXPECT_EQ(countWhere("Agenda", QStringLiteral("ID = %1").arg(event)), 0);
    EXPECT_EQ(countWhere("AgendaUsers", QStringLiteral("IDEvent = %1").arg(event)), 0);
    EXPECT_EQ(countWhere("Agenda", QStringLiteral("ID = %1").arg(storedEvent)), 1);
    EXPECT_EQ(count("ProjectsTasks"), 2);
}

// Every designed text of the page and the editor, their menus included, is
// in the English file as designed, and both shipped languages translate
// them without a failure.
TEST(ProjectWindows, TranslateInEveryShippedLanguage)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    ASSERT_TRUE(languages.setLanguage("en"));
    qvtest::ScriptedPrompter prompter;
    TProjectForm form{TProjectFormContext()};
    ProjectsPageHarness page(nullptr);
    for (auto [window, section] : {std::pair<QWidget*, const char*>{&form, "ProjectForm"},
                                   std::pair<QWidget*, const char*>{page.page.get(), "ProjectsPage"}}) {
        SCOPED_TRACE(section);
        auto texts = windowtest::DesignedTexts(*window);
        for (QAction* a : window->findChildren<QAction*>())
            if (!a->objectName().isEmpty())
                texts.append({a->objectName() + ".Caption", a->text()});
        for (QMenu* m : window->findChildren<QMenu*>())
            if (!m->title().isEmpty())
                texts.append({m->objectName() + ".Caption", m->title()});
        EXPECT_GT(texts.size(), 10);
        windowtest::ExpectTextsAsInTheEnglishFile(section, texts);
    }
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(languages.setLanguage(code));
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(page.page.get())})
            EXPECT_TRUE(languages.translateWindow(w)) << languages.LastError().toStdString();
        qvi18n::notifyLanguageChanged();
        EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
        const bool italian = QString(code) == "it";
        EXPECT_EQ(form.windowTitle(), italian ? "Gestione progetto" : "Project Manager");
        EXPECT_EQ(form.TasksGrid().horizontalHeaderItem(tcHours)->text(), italian ? "Ore" : "Hours");
        EXPECT_EQ(page.page->Grid().headerData(clmProjectDeadline, Qt::Horizontal, Qt::DisplayRole),
                  italian ? "Scadenza" : "Deadline");
    }
}

}  // namespace
}  // namespace projectstest
