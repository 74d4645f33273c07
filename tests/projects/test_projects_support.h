/*
 * Gives the projects tests a database fixture that writes users, projects, their customer and user
 * links and tasks straight into the served file, and two harnesses that build a projects page or a
 * project editor over a client. Each harness fills the page's or form's context with lambdas that
 * capture the harness itself. Those lambdas record every gate code, edit, invoice and event
 * request in the harness's public lists and read its flags at call time. They also run each modal
 * dialog without blocking, so a test can change a flag or callback after construction and see it
 * take effect. Because of those captures a harness must stay where it was built for as long as its
 * page or form lives.
 */
#pragma once

// What the projects tests share: the contacts tests' served database with
// projects, their people and tasks made directly in the file, and a
// projects page over a client with a recorded gate and a fixed clock.

#include "projects/projectsgrid.h"
#include "projects/projectspage.h"
#include "projects/projectspagelogic.h"
#include "tests/contacts/test_contacts_support.h"

#include <QTableWidget>
#include <QTreeView>

namespace projectstest {

using contactstest::messageTexts;
using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// The clock of the tests: noon of 1 June 2024.
inline QDateTime testNow() { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }

// Writes rows directly through db, bypassing the page and editor, so each test can set up exactly
// the rows its checks expect.
class ProjectsDatabase : public contactstest::ContactsDatabase {
protected:
    // A failed insert is recorded as a test failure that carries the database's last error, but
    // the id is still returned, so later steps run on whatever add() gave back.
    qint64 addUser(const QString& fullName)
    {
        TSQLUsers u;
        u.FullName = fullName;
        const qint64 id = db->add(u);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    // Every field but the title defaults to zero or an empty string, so a row with only a title
    // has status 0 and no dates, kind or files.
    qint64 addProjectRow(const QString& title, int status = 0, const QString& from = {}, const QString& to = {},
                         const QString& kind = {}, const QString& files = {})
    {
        TSQLProjects p;
        p.Title = title;
        p.Status = status;
        p.DateFrom = from;
        p.DateTo = to;
        p.Kind = kind;
        p.Files = files;
        const qint64 id = db->add(p);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    // Ids are narrowed to qint32 for the link row, and the add result is returned without being
    // checked, unlike addUser and addProjectRow.
    qint64 linkCustomer(qint64 project, qint64 contact, const QString& role = {}, const QString& quote = {})
    {
        TSQLProjectsCustomers pc;
        pc.IDProject = qint32(project);
        pc.IDCustomer = qint32(contact);
        pc.Role = role;
        pc.Quote = quote;
        return db->add(pc);
    }

    qint64 linkUser(qint64 project, qint64 user)
    {
        TSQLProjectsUsers pu;
        pu.IDProject = qint32(project);
        pu.IDUser = qint32(user);
        return db->add(pu);
    }

    // An event of -1 leaves the task with no linked agenda event. Value is always written as "0",
    // and the date defaults to 1 May 2024, a month before testNow().
    qint64 addTask(qint64 project, qint64 user, const QString& title, int status = 0,
                   const QString& date = QStringLiteral("2024-05-01T00:00:00"), qint64 event = -1)
    {
        TSQLProjectsTasks t;
        t.IDProject = qint32(project);
        t.IDUser = qint32(user);
        t.IDEvent = qint32(event);
        t.Title = title;
        t.Status = status;
        t.Date = date;
        t.Value = QStringLiteral("0");
        return db->add(t);
    }

    // The table and condition are pasted into the statement unescaped, so callers pass only
    // literal SQL from the test. int64(0, 0) reads the single count cell.
    qint64 countWhere(const QString& table, const QString& where)
    {
        return db->query(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            ->int64(0, 0);
    }
};

// A projects page on its own, with the side panel's two links beside it.
// Add and Edit are recorded, or open the real editor, shown as exec()
// would show it while the test acts in it.
struct ProjectsPageHarness {
    // With realEditor false, Edit and Add only append the project id to edited. With it true,
    // editProject stays unset and the page opens its own editor through runModal.
    explicit ProjectsPageHarness(orm::RestClient* client, bool realEditor = false)
    {
        TProjectsPageContext context;
        // The client is read each time the page asks, so a test can point clientNow at another
        // client, or at null, after the page exists.
        context.client = [this] { return clientNow; };
        // Every gate code the page asks about is appended in order, and all of them get the same
        // answer from granted.
        context.checkAccess = [this](int code) {
            gateCodes << code;
            return granted;
        };
        context.cache = &cache;
        context.now = [] { return testNow(); };
        if (!realEditor)
            context.editProject = [this](qint64 id) { edited << id; };
        context.editor.today = [] { return testNow().date(); };
        // The result is reset to 0 so the dialog counts as rejected unless whileModal accepts it.
        // show() instead of exec() returns at once, letting the test act inside the dialog.
        context.runModal = [this](QDialog& dialog) {
            dialog.setResult(0);
            dialog.show();
            if (whileModal)
                whileModal(dialog);
            dialog.hide();
            return dialog.result();
        };
        // Invoices are only recorded, so no invoice code runs in these tests.
        context.makeInvoice = [this](qint64 id) { invoiced << id; };
        // clientNow is set before the page is built, so the page already sees this client if it
        // asks for one during construction.
        clientNow = client;
        page = std::make_unique<TProjectsPage>(std::move(context));
        page->AttachSidePanel(&highlight, &expand);
        highlight.setText("Highlight projects");
        expand.setText("Expand projects");
    }

    // These are the grid's flattened rows, project and task rows together. column() and
    // rowOfProject() call flat() afresh on every use.
    TProjectsFlatRows flat() const { return page->Grid().flat(); }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < flat().rowCount(); ++r)
            texts << flat().cellText(r, c);
        return texts;
    }
    // Task rows are skipped, so a task whose id equals a project's id is never returned. The
    // result is -1 when no project row has the id.
    int rowOfProject(qint64 id) const
    {
        for (int r = 0; r < flat().rowCount(); ++r)
            if (!flat().isTaskRow(r) && flat().rowId(r) == id)
                return r;
        return -1;
    }
    // Looks the widget up by object name among the page's descendants. A missing widget fails the
    // check and returns null.
    template <class T = QWidget>
    T* control(const char* name) const
    {
        T* c = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    orm::RestClient* clientNow = nullptr;
    bool granted = true;
    QList<int> gateCodes;
    QList<qint64> edited;
    QList<qint64> invoiced;
    std::function<void(QDialog&)> whileModal;
    // The page gets only a pointer to this cache, so the cache must outlive the page.
    TPageQueryCache cache;
    QPushButton highlight;
    QPushButton expand;
    // Declared last so it is destroyed first, before the cache and the two side-panel buttons it
    // points at.
    std::unique_ptr<TProjectsPage> page;
};

// A project editor over a client, with a recorded gate, a contact editor
// that the test fills, an event editor that writes Agenda and AgendaUsers
// as the agenda's editor will, a recorded invoice builder, the hidden mode
// as the test sets it and the tests' clock.
struct FormHarness {
    // hiddenMode is read through the lambda on each call, so a test can set it after construction,
    // and here it is set only after the lambda is made.
    FormHarness(orm::RestClient* client, qint64 projectId, bool hidden = false)
    {
        TProjectFormContext context;
        context.hiddenMode = [this] { return hiddenMode; };
        hiddenMode = hidden;
        context.now = [] { return testNow(); };
        // Each call is recorded as a (project, invoice) pair before inBuilder runs, so the pair is
        // kept even if inBuilder fails a check.
        context.openInvoiceBuilder = [this](qint64 project, qint64 invoice) {
            builderCalls.append({project, invoice});
            if (inBuilder)
                inBuilder(project, invoice);
        };
        context.client = client;
        // A gate code is granted unless the test put it in refused, and each asked code is
        // recorded either way.
        context.checkAccess = [this](int code) {
            gateCodes << code;
            return !refused.contains(code);
        };
        context.reloadPages = [this] { ++reloads; };
        // The same day as testNow(), given here as a plain date.
        context.today = [] { return QDate(2024, 6, 1); };
        // Only a contact form is handed to inContactEditor. Any other dialog is shown and hidden
        // at once with result 0, as rejected.
        context.runModal = [this](QDialog& dialog) {
            dialog.setResult(0);
            dialog.show();
            if (auto* contact = qobject_cast<TContactForm*>(&dialog); contact && inContactEditor)
                inContactEditor(*contact);
            dialog.hide();
            return dialog.result();
        };
        // An existing event (eventId > 0), or storeEvents set to false, returns 0 and writes
        // nothing. Otherwise an Agenda row is added, and an AgendaUsers row links it when a user
        // is given. The new event's id is returned.
        context.editEvent = [this, client](const qvprojects::TTaskEventRequest& request) -> qint64 {
            events << request;
            if (!storeEvents || request.eventId > 0)
                return 0;
            TSQLAgenda event;
            event.Title = request.title;
            event.DateFrom = request.dateFrom;
            event.DateTo = request.dateTo;
            const qint64 id = client->add(event);
            if (request.userId > 0) {
                TSQLAgendaUsers eu;
                eu.IDEvent = qint32(id);
                eu.IDUser = qint32(request.userId);
                client->add(eu);
            }
            return id;
        };
        form = std::make_unique<TProjectForm>(std::move(context));
        form->ProjectID = projectId;
        form->show();
    }
    // Hides the form that the constructor showed.
    ~FormHarness() { form->hide(); }

    qvprojects::TProjectDraft& draft() { return form->Draft(); }
    template <class T = QWidget>
    T* control(const char* name) const
    {
        T* c = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void selectTask(int row) { form->TasksGrid().selectRow(row); }
    QStringList taskColumn(int column) const { return gridColumn(form->TasksGrid(), column); }
    // Each row must have an item in the asked column, since item() is dereferenced without a
    // check.
    static QStringList gridColumn(const QTableWidget& grid, int column)
    {
        QStringList texts;
        for (int r = 0; r < grid.rowCount(); ++r)
            texts << grid.item(r, column)->text();
        return texts;
    }

    QList<int> gateCodes;
    QList<int> refused;
    int reloads = 0;
    bool storeEvents = true;
    QList<qvprojects::TTaskEventRequest> events;
    std::function<void(TContactForm&)> inContactEditor;
    bool hiddenMode = false;
    QList<QPair<qint64, qint64>> builderCalls;
    std::function<void(qint64 project, qint64 invoice)> inBuilder;
    // Declared last so the form is destroyed before the lists and callbacks its context lambdas
    // use.
    std::unique_ptr<TProjectForm> form;
};

}  // namespace projectstest
