// The projects page: what its tree shows (projects with their people and
// tasks, the deadline, colours), when it is rebuilt and how it sorts, the
// tick header, the search over visible rows, the delete in one transaction,
// the popup and the side panel's links.

#include "tests/projects/test_projects_support.h"
#include "tests/support/testsupport.h"

#include "bench/officedata.h"
#include "contacts/contactpictures.h"
#include "platform/orm/statement.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QTreeView>

#include <sqlite3.h>

namespace projectstest {
namespace {

using namespace qvprojects;

class ProjectsPageTest : public ProjectsDatabase {
protected:
    qvtest::ScriptedPrompter prompter;
};

TEST(ProjectsDeadline, PercentOfThePeriodStillToRun)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int expected;
    };
    // Now is 2024-06-01 12:00.
    const Case cases[] = {
        {"not started yet", "2024-06-02T12:00:00", "2024-06-03T12:00:00", 200},
        {"half way", "2024-05-31T12:00:00", "2024-06-02T12:00:00", 50},
        {"ended", "2024-01-01T00:00:00", "2024-02-01T00:00:00", 0},
        {"to equal to from", "2024-06-01T00:00:00", "2024-06-01T00:00:00", -1},
        {"to before from", "2024-07-01T00:00:00", "2024-06-01T00:00:00", -1},
        {"no dates", "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeadlinePercent(QString::fromLatin1(c.from), QString::fromLatin1(c.to), testNow()), c.expected);
    }
    // Exact halves round to even: a period of 200 s with 1, 3, 5 and 7 s
    // left is 0.5, 1.5, 2.5 and 3.5 percent.
    const QDateTime from(QDate(2024, 6, 1), QTime(11, 0));
    const auto at = [&](int seconds) { return from.addSecs(seconds); };
    const QString f = from.toString(Qt::ISODate);
    const QString t = at(200).toString(Qt::ISODate);
    EXPECT_EQ(DeadlinePercent(f, t, at(199)), 0);
    EXPECT_EQ(DeadlinePercent(f, t, at(197)), 2);
    EXPECT_EQ(DeadlinePercent(f, t, at(195)), 2);
    EXPECT_EQ(DeadlinePercent(f, t, at(193)), 4);
}

TEST_F(ProjectsPageTest, ProjectsWithTheirPeopleAndTasksAsChildRows)
{
    const qint64 rossi = addContact("Rossi", "Mario");
    const qint64 bianchi = addContact("Bianchi", "Anna");
    const qint64 gone = addContact("Gone", "Contact");
    const qint64 anna = addUser("Anna User");
    const qint64 zeno = addUser("Zeno User");
    const qint64 left = addUser("Left User");

    const qint64 bare = addProjectRow("Bare project");
    const qint64 full = addProjectRow("Full project", 1, "2024-05-31T12:00:00", "2024-06-02T12:00:00", "Survey",
                                      "F-12");
    linkCustomer(full, rossi);
    linkCustomer(full, bianchi);
    linkCustomer(full, gone);
    linkUser(full, zeno);
    linkUser(full, anna);
    addTask(full, anna, "Later open task", 0, "2024-05-03T00:00:00");
    addTask(full, zeno, "Done task", 1, "2024-05-01T00:00:00");
    addTask(full, left, "Task of a user who left", 0, "2024-05-02T00:00:00");
    addTask(full, anna, "Settled task", 2, "2024-05-09T00:00:00");
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Users WHERE ID = %1").arg(left)));
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Contacts WHERE ID = %1").arg(gone)));

    ProjectsPageHarness h(own.get());
    h.page->LoadProjects(false);

    // Tasks by status (descending), then date; a task whose user is gone stays.
    EXPECT_EQ(h.column(clmProjectID), (QStringList{QString::number(bare), QString::number(full),
                                                   QString::number(full), QString::number(full),
                                                   QString::number(full), QString::number(full)}));
    EXPECT_EQ(h.column(clmProjectTitle), (QStringList{"Bare project", "Full project", "Settled task", "Done task",
                                                      "Task of a user who left", "Later open task"}));
    EXPECT_EQ(h.column(clmProjectNumber), (QStringList{"1", "2", "1", "2", "3", "4"}));
    EXPECT_EQ(h.column(clmProjectCustomers), (QStringList{"", "Bianchi Anna\r\nRossi Mario", "", "", "", ""}));
    EXPECT_EQ(h.column(clmProjectUsers),
              (QStringList{"", "Anna User\r\nZeno User", "Anna User", "Zeno User", "", "Anna User"}));
    EXPECT_EQ(h.column(clmProjectDeadline), (QStringList{"-1", "50", "", "", "", ""}));
    EXPECT_EQ(h.column(clmProjectImage), (QStringList{"0", "1", "-1", "-1", "-1", "-1"}));
    EXPECT_EQ(h.column(clmProjectFile), (QStringList{"", "F-12", "", "", "", ""}));
    EXPECT_EQ(h.column(clmProjectKind), (QStringList{"", "Survey", "", "", "", ""}));
    EXPECT_FALSE(h.flat().isTaskRow(1));
    EXPECT_TRUE(h.flat().isTaskRow(2));
    EXPECT_FALSE(h.column(clProjectInternal1)[2].isEmpty());

    // Drawing: a struck-through title for status 1 only, grey task text, the
    // even project number (and its tasks) cream, no tick or bar on task rows.
    const TProjectsGridModel& g = h.page->Grid();
    const auto cell = [&](int row, int column, int role) { return g.indexOfFlatRow(row, column).data(role); };
    EXPECT_TRUE(cell(3, clmProjectTitle, Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(cell(2, clmProjectTitle, Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(cell(2, clmProjectTitle, Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    EXPECT_FALSE(cell(0, clmProjectTitle, Qt::BackgroundRole).isValid());
    EXPECT_EQ(cell(1, clmProjectTitle, Qt::BackgroundRole).value<QColor>(), kListEvenRowColour);
    EXPECT_EQ(cell(4, clmProjectKind, Qt::BackgroundRole).value<QColor>(), kListEvenRowColour);
    EXPECT_TRUE(cell(1, clmProjectCheck, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(cell(2, clmProjectCheck, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(g.flags(g.indexOfFlatRow(2, clmProjectCheck)) & Qt::ItemIsUserCheckable);
    // Task rows tell the tree they have no children, so that expanding
    // thousands of projects does not track every task row.
    EXPECT_TRUE(g.flags(g.indexOfFlatRow(2, clmProjectTitle)) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(g.flags(g.indexOfFlatRow(1, clmProjectTitle)) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(cell(2, clmProjectDeadline, kListValueRole).isValid());

    // Highlighting: project cells 2 to 10 in the status colour, tasks white;
    // a new load keeps it.
    h.highlight.click();
    EXPECT_EQ(h.highlight.text(), "Remove highlighting");
    EXPECT_EQ(cell(1, clmProjectNumber, Qt::BackgroundRole).value<QColor>(), QColor(0xFC, 0xAF, 0x3E));
    EXPECT_EQ(cell(0, clmProjectKind, Qt::BackgroundRole).value<QColor>(), QColor(0xEF, 0x29, 0x29));
    EXPECT_EQ(cell(2, clmProjectTitle, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    h.page->LoadProjects(true);
    EXPECT_EQ(cell(1, clmProjectNumber, Qt::BackgroundRole).value<QColor>(), QColor(0xFC, 0xAF, 0x3E));
    h.highlight.click();
    EXPECT_EQ(h.highlight.text(), "Highlight projects");
    EXPECT_EQ(cell(1, clmProjectTitle, Qt::BackgroundRole).value<QColor>(), kListEvenRowColour);
}

TEST_F(ProjectsPageTest, RebuiltWhenForcedOrChangedSortedByAHeaderUntilTheNextLoad)
{
    const qint64 b = addProjectRow("beta", 2, {}, {}, "K2", "F1");
    const qint64 a = addProjectRow("Alpha", 1, {}, {}, "K3", "F3");
    const qint64 c = addProjectRow("gamma", 0, {}, {}, "K1", "F2");
    ProjectsPageHarness h(own.get());
    h.page->LoadProjects(false);
    const auto ids = [&] {
        QList<qint64> list;
        for (int r = 0; r < h.flat().rowCount(); ++r)
            list << h.flat().rowId(r);
        return list;
    };
    EXPECT_EQ(ids(), (QList<qint64>{b, a, c}));

    // A row written elsewhere shows at the next load; an unchanged database
    // leaves the rows (and their ticks) alone unless forced.
    h.page->Grid().setChecked(0, true);
    h.page->LoadProjects(false);
    EXPECT_TRUE(h.flat().isChecked(0));
    h.page->LoadProjects(true);
    EXPECT_FALSE(h.flat().isChecked(0));
    const qint64 d = addProjectRow("delta");
    h.page->LoadProjects(false);
    EXPECT_EQ(ids(), (QList<qint64>{b, a, c, d}));

    // Each header click flips the direction first, the tick header too;
    // titles sort without regard to case.
    h.page->grdProjectsHeaderClick(clmProjectTitle);
    EXPECT_EQ(ids(), (QList<qint64>{a, b, d, c}));  // first click: ascending
    h.page->grdProjectsHeaderClick(clmProjectTitle);
    EXPECT_EQ(ids(), (QList<qint64>{c, d, b, a}));  // second: descending
    h.page->grdProjectsHeaderClick(clmProjectCheck);  // flips: the next sort would be ascending
    h.page->grdProjectsHeaderClick(clmProjectImage);  // flips again: descending by status, ties by ID
    EXPECT_EQ(ids(), (QList<qint64>{b, a, c, d}));
    h.page->grdProjectsHeaderClick(clmProjectKind);  // ascending by kind
    EXPECT_EQ(ids(), (QList<qint64>{d, c, b, a}));
    h.page->grdProjectsHeaderClick(clmProjectFile);  // descending by file
    EXPECT_EQ(ids(), (QList<qint64>{a, c, b, d}));
    // Any later load goes back to ID order.
    h.page->LoadProjects(false);
    EXPECT_EQ(ids(), (QList<qint64>{b, a, c, d}));
}

// The tree reads its texts from the two queries' columns when it shows them:
// every reader (the cells as the search and the export read them, what is
// shown and tipped, the IDs, the status pictures and colours, the deadline,
// the search typed into its box, two sorts clicked on the header) gets what
// the queries' own values give, in process and over HTTP, on a slice of the
// office's projects and on rows that are hard to read (a leading byte-order
// mark, accents, bytes that are not UTF-8, empty and missing values, a date
// that is not one, a task whose user is gone).
TEST_F(ProjectsPageTest, GridReadsAsTheQueryGivesOnOfficeData)
{
    qvbench::OfficeSizes sizes = qvbench::OfficeSizes::few();
    sizes.contacts = 60;
    sizes.projects = 45;
    sizes.tasksPerProject = 3;
    qvbench::FillOffice(*db, sizes);
    const qint64 worker = addUser("Worker");
    struct Hard {
        const char* title;
        const char* kind;
        const char* files;
        const char* from;
        const char* to;
        const char* task;  // a task's title, with its user gone
    };
    const Hard hard[] = {
        {"\xEF\xBB\xBF" "Zeta", "marked", "F-1", "2024-05-31T12:00:00", "2024-06-02T12:00:00", "\xEF\xBB\xBF" "t"},
        {"caff\xC3\xA8 \xC3\x88lla", "Citt\xC3\xA0", "", "2026-02-30T00:00:00", "2026-03-30T00:00:00", "citt\xC3\xA0"},
        {"bad \xC3\x28", "bytes \xFF", "F\xC3", "2024-05-31T12:00:00\xC3", "2024-06-02T12:00:00", "bad \xC3\x28"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"", "", "", "", "", ""},
    };
    for (const Hard& h : hard) {
        const qint64 id = addProjectRow("x", 3);
        const qint64 task = addTask(id, worker, "y", 1);
        const auto bound = [](const char* text) { return text ? QVariant(QByteArray(text)) : QVariant(); };
        ASSERT_TRUE(db->execute("UPDATE Projects SET Title = CAST(? AS TEXT), Kind = CAST(? AS TEXT), "
                                "Files = CAST(? AS TEXT), DateFrom = CAST(? AS TEXT), DateTo = CAST(? AS TEXT) "
                                "WHERE ID = ?",
                                {bound(h.title), bound(h.kind), bound(h.files), bound(h.from), bound(h.to), id}))
            << db->lastError().toStdString();
        ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Title = CAST(? AS TEXT), IDUser = 0 WHERE ID = ?",
                                {bound(h.task), task}))
            << db->lastError().toStdString();
    }

    // The flat rows the queries give, as the grid reads them.
    struct Row {
        qint64 id = 0;
        qint64 task = 0;
        int status = 0;
        int deadline = -1;
        int number = 0;
        QString title, customers, users, files, kind;
    };
    const auto expectedRows = [&](int sortColumn, bool ascending) {
        std::vector<Row> tasks;
        std::vector<Row> rows;
        std::lock_guard<std::recursive_mutex> lock(db->lock());
        orm::Statement t(db->handle(), ProjectTasksQuerySql());
        EXPECT_TRUE(t.ok());
        while (t.step() == SQLITE_ROW) {
            Row row;
            row.id = t.int64(0);
            row.task = t.int64(1);
            row.title = t.text(2);
            row.status = int(t.int64(3));
            row.users = t.text(4);
            tasks.push_back(row);
        }
        orm::Statement p(db->handle(), ProjectsQuerySql(ProjectsSortKey(sortColumn, ascending)));
        EXPECT_TRUE(p.ok());
        int number = 0;
        while (p.step() == SQLITE_ROW) {
            Row row;
            row.id = p.int64(0);
            row.title = p.text(1);
            row.kind = p.text(2);
            row.files = p.text(3);
            row.deadline = DeadlinePercent(p.text(4), p.text(5), testNow());
            row.status = int(p.int64(6));
            row.customers = p.text(7);
            row.users = p.text(8);
            row.number = ++number;
            rows.push_back(row);
            int k = 0;
            for (Row task : tasks)
                if (task.id == row.id) {
                    task.number = ++k;
                    rows.push_back(task);
                }
        }
        return rows;
    };
    const std::vector<Row> byId = expectedRows(0, true);
    ASSERT_GT(byId.size(), size_t(150));

    const auto lines = [](QString names) { return names.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
    const auto same = [&](const ProjectsPageHarness& h, const std::vector<Row>& rows) {
        const TProjectsFlatRows flat = h.flat();
        const TProjectsGridModel& g = h.page->Grid();
        ASSERT_EQ(flat.rowCount(), int(rows.size()));
        for (int r = 0; r < flat.rowCount(); ++r) {
            SCOPED_TRACE(r);
            const Row& want = rows[size_t(r)];
            const bool task = want.task != 0;
            ASSERT_EQ(flat.rowId(r), want.id);
            ASSERT_EQ(flat.isTaskRow(r), task);
            ASSERT_EQ(flat.taskId(r), want.task);
            const QString cells[][2] = {
                {flat.cellText(r, clmProjectID), QString::number(want.id)},
                {flat.cellText(r, clProjectInternal1), task ? QString::number(want.task) : QString()},
                {flat.cellText(r, clmProjectNumber), QString::number(want.number)},
                {flat.cellText(r, clmProjectImage), QString::number(task ? -1 : want.status)},
                {flat.cellText(r, clmProjectTitle), want.title},
                {flat.cellText(r, clmProjectCustomers), want.customers},
                {flat.cellText(r, clmProjectUsers), want.users},
                {flat.cellText(r, clmProjectFile), want.files},
                {flat.cellText(r, clmProjectDeadline), task ? QString() : QString::number(want.deadline)},
                {flat.cellText(r, clmProjectKind), want.kind},
            };
            for (const auto& [got, wanted] : cells)
                ASSERT_EQ(got, wanted);
            const auto cell = [&](int column, int role) { return g.indexOfFlatRow(r, column).data(role); };
            const QString shown[][2] = {
                {cell(clmProjectTitle, Qt::DisplayRole).toString(), want.title},
                {cell(clmProjectCustomers, Qt::DisplayRole).toString(), lines(want.customers)},
                {cell(clmProjectUsers, Qt::DisplayRole).toString(), lines(want.users)},
                {cell(clmProjectFile, Qt::DisplayRole).toString(), want.files},
                {cell(clmProjectKind, Qt::DisplayRole).toString(), want.kind},
                {cell(clmProjectTitle, Qt::ToolTipRole).toString(), want.title},
                {cell(clmProjectUsers, Qt::ToolTipRole).toString(), lines(want.users)},
            };
            for (const auto& [got, wanted] : shown)
                ASSERT_EQ(got, wanted);
            ASSERT_EQ(cell(clmProjectTitle, Qt::FontRole).value<QFont>().strikeOut(), task && want.status == 1);
            ASSERT_EQ(cell(clmProjectImage, Qt::DecorationRole).isValid(),
                      !task && want.status < qvcontacts::ProjectStatusPictures().size());
            ASSERT_EQ(cell(clmProjectKind, Qt::BackgroundRole).value<QColor>(),
                      task ? QColor(Qt::white) : ProjectStatusColour(want.status));
        }
    };

    auto http = httpClient();
    ASSERT_NE(http, nullptr);
    for (orm::RestClient* client : {own.get(), http.get()}) {
        SCOPED_TRACE(client == own.get() ? "in process" : "over HTTP");
        ProjectsPageHarness h(client);
        h.page->resize(840, 640);
        h.page->show();
        h.page->LoadProjects(false);
        h.highlight.click();
        h.expand.click();
        same(h, byId);

        // Typed into the search box: an accent in capitals finds its row.
        auto* box = h.control<QLineEdit>("edtProjectSearch");
        box->setFocus();
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("\u00E8"), Qt::NoModifier);
        QTest::keyClicks(box, QStringLiteral("LLA"));
        ASSERT_EQ(box->text(), QStringLiteral("\u00E8LLA"));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_GE(h.page->SelectedRow(), 0);
        EXPECT_EQ(h.flat().cellText(h.page->SelectedRow(), clmProjectTitle), QStringLiteral("caff\u00E8 \u00C8lla"));

        // Clicked on the header: by title ascending, then by kind descending.
        QHeaderView* header = h.page->View().header();
        const auto clickHeader = [&](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        clickHeader(clmProjectTitle);
        same(h, expectedRows(clmProjectTitle, true));
        clickHeader(clmProjectKind);
        same(h, expectedRows(clmProjectKind, false));
    }
}

TEST_F(ProjectsPageTest, TickHeaderAndSearchOverTheVisibleRows)
{
    const qint64 user = addUser("Worker");
    const qint64 p1 = addProjectRow("First", 0, "2024-05-31T12:00:00", "2024-06-02T12:00:00");
    addTask(p1, user, "hidden 50 task");
    const qint64 p2 = addProjectRow("Second");
    addTask(p2, user, "Visible task");
    ProjectsPageHarness h(own.get());
    h.page->LoadProjects(false);
    ASSERT_EQ(h.flat().rowCount(), 4);

    // A click on a row's tick box ticks it and makes it the chosen row, so
    // that Delete is on at once.
    h.page->resize(840, 640);
    h.page->show();
    QTreeView& view = h.page->View();
    const QRect tick = view.visualRect(h.page->Grid().indexOfFlatRow(2, clmProjectCheck));
    qvtest::mouseClick(view.viewport(), tick.center());
    EXPECT_TRUE(h.flat().isChecked(2));
    EXPECT_EQ(h.page->SelectedRow(), 2);
    EXPECT_TRUE(h.control<QPushButton>("btnProjectDelete")->isEnabled());
    h.page->Grid().setChecked(2, false);

    // The tick header: all on, and all off when the first row is ticked.
    h.page->Grid().setChecked(1, true);
    h.page->grdProjectsHeaderClick(clmProjectCheck);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(h.flat().isChecked(r)) << r;
    h.page->Grid().setChecked(2, false);
    h.page->grdProjectsHeaderClick(clmProjectCheck);
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(h.flat().isChecked(r)) << r;

    // Collapsed: "50" skips the hidden task and finds the deadline of First.
    auto* box = h.control<QLineEdit>("edtProjectSearch");
    box->setText("50");
    h.page->SelectRow(2);  // Second
    h.page->btnProjectSearchClick();
    EXPECT_EQ(h.page->SelectedRow(), 0);
    EXPECT_TRUE(prompter.shownOf(What::Beep).isEmpty());
    // "task" among the titles of the visible rows: none while collapsed.
    box->setText("task");
    h.page->btnProjectSearchClick();
    EXPECT_EQ(prompter.shownOf(What::Beep).size(), 1);

    // Expanded, the tasks take part; the link's caption turns Italian.
    h.expand.click();
    EXPECT_EQ(h.expand.text(), "Comprimi progetti");
    EXPECT_EQ(h.page->VisibleRows(), (QList<int>{0, 1, 2, 3}));
    h.page->SelectRow(0);
    h.page->btnProjectSearchClick();
    EXPECT_EQ(h.page->SelectedRow(), 1);
    h.page->btnProjectSearchClick();
    EXPECT_EQ(h.page->SelectedRow(), 3);
    // Loads keep the projects expanded while the link says so.
    h.page->LoadProjects(true);
    EXPECT_EQ(h.page->VisibleRows().size(), 4);
    h.expand.click();
    EXPECT_EQ(h.expand.text(), "Espandi progetti");
    EXPECT_EQ(h.page->VisibleRows(), (QList<int>{0, 2}));
}

TEST_F(ProjectsPageTest, DeleteTakesEverythingOfTheProjectOrNothing)
{
    const qint64 customer = addContact("Rossi", "Mario");
    const qint64 user = addUser("Worker");
    const qint64 keep = addProjectRow("Kept");
    const qint64 gone = addProjectRow("Deleted");
    qint64 goneInvoice = 0, keptInvoice = 0;
    for (qint64 p : {keep, gone}) {
        linkCustomer(p, customer);
        linkUser(p, user);
        TSQLAgenda event;
        event.Title = "Meeting";
        const qint64 eventId = db->add(event);
        TSQLAgendaUsers eu;
        eu.IDEvent = qint32(eventId);
        eu.IDUser = qint32(user);
        db->add(eu);
        addTask(p, user, "Task", 0, "2024-05-01T00:00:00", eventId);
        TSQLProjectsDocuments d;
        d.IDProject = qint32(p);
        db->add(d);
        TSQLProjectsFlows f;
        f.IDProject = qint32(p);
        db->add(f);
        TSQLProjectsFlowsB fb;
        fb.aaa = qint32(p);
        db->add(fb);
        TSQLProjectsInvoices inv;
        inv.IDProject = qint32(p);
        const qint64 invoice = db->add(inv);
        (p == gone ? goneInvoice : keptInvoice) = invoice;
        TSQLInvoicesUsers iu;
        iu.IDInvoice = qint32(invoice);
        db->add(iu);
        TSQLInvoicesCustomers ic;
        ic.IDInvoice = qint32(invoice);
        ic.IDCustomer = qint32(customer);
        db->add(ic);
    }
    const auto rowsOf = [&](qint64 project, qint64 invoice) {
        const QString p = QString::number(project);
        const QString i = QString::number(invoice);
        return QList<qint64>{countWhere("Projects", "ID = " + p),
                             countWhere("ProjectsCustomers", "IDProject = " + p),
                             countWhere("ProjectsUsers", "IDProject = " + p),
                             countWhere("ProjectsDocuments", "IDProject = " + p),
                             countWhere("ProjectsTasks", "IDProject = " + p),
                             countWhere("ProjectsFlows", "IDProject = " + p),
                             countWhere("ProjectsFlowsB", "aaa = " + p),
                             countWhere("ProjectsInvoices", "IDProject = " + p),
                             countWhere("InvoicesUsers", "IDInvoice = " + i),
                             countWhere("InvoicesCustomers", "IDInvoice = " + i)};
    };
    const QList<qint64> all(10, 1);

    ProjectsPageHarness h(own.get());
    h.page->LoadProjects(false);
    const int goneRow = h.rowOfProject(gone);

    // Nothing ticked: a warning, nothing asked.
    h.page->btnProjectDeleteClick();
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_NOSELETEDITEMS});

    // A refused fourth table leaves every table as it was, reported once.
    ASSERT_TRUE(db->execute("CREATE TRIGGER no_documents BEFORE DELETE ON ProjectsDocuments "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    prompter.clear();
    h.page->Grid().setChecked(goneRow, true);
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnProjectDeleteClick();
    EXPECT_EQ(messageTexts(prompter), (QStringList{MSG_DELETEITEMS, MSG_CANNOTITEMSDEL}));
    EXPECT_EQ(rowsOf(gone, goneInvoice), all);
    ASSERT_TRUE(db->execute("DROP TRIGGER no_documents"));

    // Answering No still reloads (the ticks go).
    prompter.clear();
    h.page->Grid().setChecked(h.rowOfProject(gone), true);
    prompter.answerMessage(MessageButton::No);
    h.page->btnProjectDeleteClick();
    EXPECT_EQ(rowsOf(gone, goneInvoice), all);

    // The popup on a task row of the project: everything of it goes, the
    // agenda events stay, the other project is untouched, the page reloads.
    h.expand.click();
    h.page->SelectRow(h.rowOfProject(gone) + 1);
    prompter.clear();
    prompter.answerMessage(MessageButton::Yes);
    h.page->mnuProjectDeleteClick();
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEPROJECT});
    EXPECT_EQ(rowsOf(gone, goneInvoice), QList<qint64>(10, 0));
    EXPECT_EQ(rowsOf(keep, keptInvoice), all);
    EXPECT_EQ(count("Agenda"), 2);
    EXPECT_EQ(count("AgendaUsers"), 2);
    EXPECT_EQ(h.rowOfProject(gone), -1);
    EXPECT_EQ(h.gateCodes, (QList<int>{11, 11, 11, 11}));
}

TEST_F(ProjectsPageTest, PopupAndCommandsActOnTheSelectedRowThroughTheGate)
{
    const qint64 user = addUser("Worker");
    const qint64 open = addProjectRow("Open", 1);
    addTask(open, user, "Task");
    const qint64 settled = addProjectRow("Settled", 4);
    ProjectsPageHarness h(own.get());
    h.page->LoadProjects(false);

    // Without a row the popup's commands do nothing.
    h.page->mnuProjectDeleteClick();
    h.page->mnuProjectInvoiceClick();
    h.page->btnProjectEditClick();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_TRUE(h.invoiced.isEmpty());
    EXPECT_TRUE(h.edited.isEmpty());

    // Edit and Delete follow a click, and the project a reload selects again.
    auto* edit = h.control<QPushButton>("btnProjectEdit");
    EXPECT_FALSE(edit->isEnabled());
    h.page->resize(840, 640);
    h.page->show();
    auto* view = h.control<QAbstractItemView>("grdProjects");
    ASSERT_TRUE(qvtest::clickRow(view, 0));
    EXPECT_TRUE(edit->isEnabled());
    h.page->LoadProjects(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(h.page->SelectedRow(), 0);  // the same project

    // A task row opens its project; Add opens a new one.
    h.expand.click();
    ASSERT_TRUE(qvtest::clickIndex(view, h.page->Grid().indexOfFlatRow(1, clmProjectTitle)));
    h.page->mnuProjectEditClick();
    h.page->btnProjectAddClick();
    EXPECT_EQ(h.edited, (QList<qint64>{open, -1}));

    // Make an Invoice asks code 50 and confirms a finished and settled project.
    h.page->SelectRow(h.rowOfProject(settled));
    prompter.answerMessage(MessageButton::No);
    h.page->mnuProjectInvoiceClick();
    EXPECT_TRUE(h.invoiced.isEmpty());
    prompter.answerMessage(MessageButton::Yes);
    h.page->mnuProjectInvoiceClick();
    h.page->SelectRow(0);
    h.page->mnuProjectInvoiceClick();
    EXPECT_EQ(h.invoiced, (QList<qint64>{settled, open}));
    EXPECT_EQ(messageTexts(prompter).count("Il lavoro risulta chiuso e saldato, sicuro di voler continuare?"), 2);

    // A refused gate stops every command.
    h.granted = false;
    h.gateCodes.clear();
    h.page->btnProjectAddClick();
    h.page->btnProjectEditClick();
    h.page->btnProjectDeleteClick();
    h.page->mnuProjectDeleteClick();
    h.page->mnuProjectInvoiceClick();
    EXPECT_EQ(h.gateCodes, (QList<int>{11, 11, 11, 11, 50}));
    EXPECT_EQ(h.edited.size(), 2);
    EXPECT_EQ(h.invoiced.size(), 2);

    // The popup carries its three commands.
    QStringList names;
    for (QAction* a : h.page->Popup().actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"mnuProjectEdit", "mnuProjectDelete", "", "mnuProjectInvoice"}));
}

// Starting an invoice: the invoicing gate comes first, and only a finished
// and settled project asks whether to go on.
TEST(ProjectsMakeInvoice, TheGateThenTheQuestionForAFinishedAndSettledProject)
{
    using qvi18n::MessageButton;
    const QString question = QStringLiteral("Il lavoro risulta chiuso e saldato, sicuro di voler continuare?");
    struct Case {
        const char* name;
        bool gateSet;
        bool granted;
        int status;
        MessageButton answer;
        bool goesOn;
        bool asked;
    };
    const Case cases[] = {
        {"refused", true, false, 4, MessageButton::Yes, false, false},
        {"an open project", true, true, 1, MessageButton::No, true, false},
        {"no row's status", true, true, -1, MessageButton::No, true, false},
        {"settled, Yes", true, true, 4, MessageButton::Yes, true, true},
        {"settled, No", true, true, 4, MessageButton::No, false, true},
        {"no gate, settled, Yes", false, true, 4, MessageButton::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::ScriptedPrompter prompter;
        prompter.answerMessage(c.answer);
        QList<int> codes;
        std::function<bool(int)> gate;
        if (c.gateSet)
            gate = [&](int code) {
                codes << code;
                return c.granted;
            };
        EXPECT_EQ(MayMakeInvoice(c.status, gate, prompter), c.goesOn);
        EXPECT_EQ(codes, c.gateSet ? QList<int>{50} : QList<int>{});
        ASSERT_EQ(prompter.shown().size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(prompter.shown()[0].text, question);
            EXPECT_EQ(prompter.shown()[0].buttons, MessageButton::Yes | MessageButton::No);
        }
    }
}

// The builder handed to the page is what "Make an Invoice" opens, for a new
// invoice, and what the page's own editor opens, also when another window
// (the invoice list) asks the page for that editor.
TEST_F(ProjectsPageTest, TheInvoiceBuilderOpensFromThePopupAndFromThePagesEditor)
{
    const qint64 project = addProjectRow("Open", 1);
    ProjectsPageHarness h(own.get(), true);
    QList<QPair<qint64, qint64>> calls;
    h.page->SetInvoiceBuilder([&](qint64 p, qint64 i) { calls.append({p, i}); });
    h.page->LoadProjects(false);
    h.page->SelectRow(h.rowOfProject(project));
    h.page->mnuProjectInvoiceClick();

    bool editorHadBuilder = false;
    h.whileModal = [&](QDialog& dialog) {
        auto* editor = qobject_cast<TProjectForm*>(&dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ProjectID, project);
        editorHadBuilder = editor->findChild<QPushButton*>("btnInvoiceAdd")->isEnabled();
        editor->btnInvoiceAddClick();
    };
    h.page->OpenProjectEditor(project);
    EXPECT_TRUE(editorHadBuilder);
    EXPECT_EQ(calls, (QList<QPair<qint64, qint64>>{{project, -1}, {project, -1}}));
    EXPECT_TRUE(h.gateCodes.contains(50));
}

// The deadline cell shows a bar filled to its percentage, left to right.
TEST_F(ProjectsPageTest, TheDeadlineBarFillsItsShareOfTheCell)
{
    addProjectRow("Half way", 0, "2024-05-31T12:00:00", "2024-06-02T12:00:00");
    ProjectsPageHarness h(own.get());
    h.page->resize(1000, 400);
    h.page->show();
    h.page->LoadProjects(false);
    QTreeView& view = h.page->View();
    const QRect cell = view.visualRect(h.page->Grid().index(0, clmProjectDeadline));
    ASSERT_TRUE(cell.isValid());
    const QImage shot = view.viewport()->grab().toImage();
    const QColor fill = view.palette().color(QPalette::Highlight);
    const auto filled = [&](double from, double to) {
        int n = 0;
        const int y = cell.center().y();
        for (int x = cell.left() + int(cell.width() * from); x < cell.left() + int(cell.width() * to); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue())
                 < 90;
        }
        return n;
    };
    const int width = cell.width();
    EXPECT_GT(filled(0.1, 0.4), width * 0.2);  // the left part is filled
    EXPECT_EQ(filled(0.6, 0.9), 0);            // the right part is not
}

}  // namespace
}  // namespace projectstest
