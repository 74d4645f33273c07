// The main window as people use it beside other users of one served
// database: the window under test is a client of a database served over HTTP
// on 127.0.0.1, logged in as a user who holds only some areas, while a second
// client (another instance) writes to the same database. Everything is done
// the way a person does it: clicks on rows, tick boxes and buttons, keys in
// the search box, the window at 840 x 640.

#include "accounting/accountingpages.h"
#include "accounting/movementform.h"
#include "agenda/agendapage.h"
#include "agenda/agendaplanners.h"
#include "app/taskevents.h"
#include "contacts/contactspage.h"
#include "data/messages.h"
#include "data/passworddigest.h"
#include "data/requestfailure.h"
#include "data/records.h"
#include "frame/alertwindow.h"
#include "database/backups.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "frame/programentry.h"
#include "users/usersform.h"
#include "platform/i18n/languagefile.h"
#include "platform/orm/database.h"
#include "platform/os/foldercopy.h"
#include "platform/planner/cellplanners.h"
#include "platform/planner/dayplanner.h"
#include "projects/projectspage.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/windowsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

using qvi18n::MessageButton;
using qvtest::ScriptedPrompter;
using What = ScriptedPrompter::What;

const QString kUserPassword = QStringLiteral("rosa");

// A peer from before row versions in front of the served database, on
// 127.0.0.1: it passes every request on and answers as the server does, but
// a read of a row's version comes back without one (the row itself when it
// is there, "no such record" when it is not), so an editor's guard holds
// nothing and its save checks nothing.
class PeerWithoutVersions {
public:
    explicit PeerWithoutVersions(int upstream) : upstream_(upstream)
    {
        const auto pass = [this](const httplib::Request& request, httplib::Response& response) {
            httplib::Client server("127.0.0.1", upstream_);
            server.set_url_encode(false);
            httplib::Headers headers;
            if (request.has_header("X-Quorvel-Method"))
                headers.emplace("X-Quorvel-Method", request.get_header_value("X-Quorvel-Method"));
            const std::string type = request.get_header_value("Content-Type");
            const char* target = request.target.c_str();
            httplib::Result answer = request.method == "GET"      ? server.Get(target, headers)
                                     : request.method == "DELETE" ? server.Delete(target, headers)
                                     : request.method == "PUT"    ? server.Put(target, headers, request.body, type.c_str())
                                                                  : server.Post(target, headers, request.body, type.c_str());
            if (!answer) {
                response.status = 502;
                return;
            }
            response.status = answer->status;
            for (const auto& [name, value] : answer->headers)
                if (name != "Content-Length" && name != "Content-Type" && name != "Connection" && name != "Keep-Alive")
                    response.set_header(name, value);
            const bool version = request.method == "GET" && request.target.find("version=1") != std::string::npos;
            response.set_content(version && answer->status == 200 ? std::string("{}") : answer->body,
                                 answer->get_header_value("Content-Type"));
        };
        peer_.Get(".*", pass);
        peer_.Post(".*", pass);
        peer_.Put(".*", pass);
        peer_.Delete(".*", pass);
        port_ = peer_.bind_to_any_port("127.0.0.1");
        if (port_ > 0)
            thread_ = std::thread([this] { peer_.listen_after_bind(); });
    }
    ~PeerWithoutVersions()
    {
        peer_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }

private:
    int upstream_;
    int port_ = 0;
    httplib::Server peer_;
    std::thread thread_;
};

class WindowsInUse : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        projects = InstallProjectsPage(*window);
        contacts = InstallContactsPage(*window);
        agenda = InstallAgendaPage(*window);
        documents = InstallDocumentsPage(*window);
        notes = InstallNotesPage(*window);

        served = std::make_unique<qvtest::ServedDatabase>(dir.file("served.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        // Anna holds projects, contacts, the agenda, documents and notes; not
        // the accounting, the vault or the reports.
        TSQLAuthUser account;
        account.LogonName = QStringLiteral("anna");
        account.DisplayName = QStringLiteral("anna");
        account.PasswordHashHexa = PasswordDigest(kUserPassword);
        account.GroupRights = 3;
        ASSERT_GT(served->db->add(account), 0);
        anna = insert("INSERT INTO Users(AuthUserID, FullName, FirstName, AccessReadProject, AccessWriteProject, "
                      "AccessReadContacts, AccessWriteContacts, AccessReadAgenda, AccessWriteAgenda, "
                      "AccessReadDocuments, AccessWriteDocuments, AccessReadNotes, AccessWriteNotes) "
                      "VALUES(?, 'Anna', 'Anna', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)",
                      {account.ID});
        other = served->client(true);
        ASSERT_NE(other, nullptr);

        window->resize(840, 640);
        window->show();
        ASSERT_TRUE(window->Session().OpenRemoteDatabase(QStringLiteral("127.0.0.1"), served->http->port(),
                                                         QStringLiteral("anna"), kUserPassword, false));
        QApplication::processEvents();
    }

    void TearDown() override
    {
        window->Session().CloseDatabase();
        InTheWindow::TearDown();
        other.reset();
        served.reset();
    }

    // A row written straight into the served file, as another instance's
    // earlier work; its ID.
    qint64 insert(const QString& sql, const QVariantList& values = {})
    {
        EXPECT_TRUE(served->db->execute(sql, values)) << served->db->lastError().toStdString();
        const auto id = served->db->query(QStringLiteral("SELECT last_insert_rowid()"));
        return id ? id->int64(0, 0) : 0;
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        const auto t = served->db->query(sql, values);
        return t && t->rowCount() ? int(t->int64(0, 0)) : -1;
    }

    // A control of the window (the menus' actions) or of a page: the main
    // window's design keeps hidden placeholders under the pages' names.
    template <class T>
    T* find(const char* name)
    {
        QObject* in = window.get();
        const QString n = QString::fromLatin1(name);
        if (!n.startsWith(QLatin1String("grd")) && !n.startsWith(QLatin1String("btn"))
            && !n.startsWith(QLatin1String("edt")))
            ;
        else if (n.contains(QLatin1String("Contact")))
            in = contacts;
        else if (n.contains(QLatin1String("Agenda")))
            in = agenda;
        else if (n.contains(QLatin1String("Document")))
            in = documents;
        else if (n.contains(QLatin1String("Project")))
            in = projects;
        T* found = in->findChild<T*>(n);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The row of a list grid that holds an ID; -1 when none.
    static int rowOf(TListGridView* grid, qint64 id)
    {
        auto* model = static_cast<TListGridModel*>(grid->model());
        return model->rowOfId(id);
    }
    static qint64 shownId(TListGridView* grid)
    {
        const int row = ShownRow(*grid);
        return row < 0 ? 0 : static_cast<TListGridModel*>(grid->model())->rowId(row);
    }

    void forceDataUpdate()
    {
        QAction* force = find<QAction>("mnuForceDataUpdate");
        ASSERT_TRUE(force->isEnabled());
        force->trigger();
        QApplication::processEvents();
    }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : prompter.shownOf(What::Message))
            out << s.text;
        return out;
    }

    std::unique_ptr<qvtest::ServedDatabase> served;
    std::unique_ptr<orm::RestClient> other;
    qint64 anna = 0;
    TProjectsPage* projects = nullptr;
    TContactsPage* contacts = nullptr;
    TAgendaPage* agenda = nullptr;
    TDocumentsPage* documents = nullptr;
    TNotesPage* notes = nullptr;
};

// A list page of the work area: its section, grid and buttons, and a row of
// its table.
struct ListPageCase {
    const char* what;
    int section;
    const char* grid;
    const char* edit;
    const char* table;
    const char* insert;  // one value: a text of its own per row
};

const ListPageCase kListPages[] = {
    {"contacts", 2, "grdContacts", "btnContactEdit", "Contacts",
     "INSERT INTO Contacts(PrivateLastName, FullName, Role) VALUES(?1, ?1, 1)"},
    {"agenda", 3, "grdAgenda", "btnAgendaEdit", "Agenda",
     "INSERT INTO Agenda(Title, DateFrom, DateTo, Kind) VALUES(?, '2031-05-02T09:00:00', '2031-05-02T10:00:00', 0)"},
    {"documents", 6, "grdDocuments", "btnDocumentEdit", "Documents",
     "INSERT INTO Documents(Title, Filename, RevisionDate) VALUES(?, 'contratto.pdf', '2026-05-02T00:00:00')"},
};

// Another user deletes the row a person chose; Edit then says so, opens
// nothing to type into, writes nothing and the page drops the row. An
// editor already open when the row goes refuses its OK with the same cause,
// never "Unable to connect".
TEST_F(WindowsInUse, ARowDeletedByAnotherUserIsSaidToBeGoneAndThePageReloads)
{
    for (const ListPageCase& c : kListPages) {
        SCOPED_TRACE(c.what);
        const qint64 gone = insert(QString::fromLatin1(c.insert), {QStringLiteral("Gone")});
        const qint64 kept = insert(QString::fromLatin1(c.insert), {QStringLiteral("Kept")});
        forceDataUpdate();
        window->ShowSection(c.section);
        if (c.section == 6)
            window->GoTo(TSectionLink::Documents);
        QApplication::processEvents();
        auto* grid = find<TListGridView>(c.grid);
        auto* edit = find<QPushButton>(c.edit);
        ASSERT_GE(rowOf(grid, gone), 0);

        // Opened after the delete.
        ASSERT_TRUE(qvtest::clickRow(grid, rowOf(grid, gone)));
        ASSERT_TRUE(edit->isEnabled());
        ASSERT_TRUE(other->remove(*served->model->findTable(QString::fromLatin1(c.table)), gone));
        prompter.clear();
        int opened = 0;
        inModal = [&](QDialog&) { ++opened; };
        QTest::mouseClick(edit, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
        EXPECT_EQ(rowOf(grid, gone), -1) << "the page reloads";
        EXPECT_EQ(ShownRow(*grid), -1);
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(QLatin1String(c.table)), {gone}), 0);

        // Deleted while the editor is open: its OK names the cause.
        ASSERT_TRUE(qvtest::clickRow(grid, rowOf(grid, kept)));
        prompter.clear();
        inModal = [&](QDialog& editor) {
            ASSERT_TRUE(other->remove(*served->model->findTable(QString::fromLatin1(c.table)), kept));
            auto* ok = editor.findChild<QPushButton*>(QStringLiteral("btnOK"));
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        };
        QTest::mouseClick(edit, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMDELETED});
        EXPECT_FALSE(shownTexts().contains(MSG_DBNOTCONNECTION));
        EXPECT_EQ(rowOf(grid, kept), -1) << "the page reloads once the editor is closed";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(QLatin1String(c.table)), {kept}), 0);
        inModal = nullptr;
    }
}

// An editor open on a row another user deletes, over a peer that knows no
// versions, so that the editor's guard checks nothing and the write itself
// finds the row gone: OK, clicked after typing, says the item no longer
// exists, the editor closes as cancelled, the page reloads without the row
// and nothing is written, no row brought back nor added. Each editor as the
// user who holds its area: Anna the projects, contacts, agenda and
// documents, Carla the movements (the accounting, and the settings that
// open its section).
TEST_F(WindowsInUse, AnEditorWhoseSaveFindsItsRowGoneClosesAndThePageReloads)
{
    const TAccountingPages accounting = InstallAccountingPages(*window);
    ASSERT_TRUE(accounting.movements && accounting.commonCashFlows);
    auto carla = served->clientOf(true, QStringLiteral("carla"),
                                  {{QStringLiteral("AccessReadAccouting"), 1},
                                   {QStringLiteral("AccessWriteAccouting"), 1},
                                   {QStringLiteral("AccessReadSettings"), 1}});
    ASSERT_NE(carla, nullptr);
    const qint64 carlaId = count(QStringLiteral("SELECT ID FROM Users WHERE FullName = 'carla'"));
    PeerWithoutVersions peer(served->http->port());
    ASSERT_GT(peer.port(), 0);

    struct EditorCase {
        const char* what;
        const char* account;
        TSectionLink link;
        const char* view;  // a list grid, or the projects' tree
        const char* edit;
        const char* field;  // typed into before OK
        const char* table;
        QString insert;  // one value bound: the row's text
    };
    const QString users = QStringLiteral("%1, %2").arg(anna).arg(carlaId);
    const EditorCase editors[] = {
        {"contact", "anna", TSectionLink::Contacts, "grdContacts", "btnContactEdit", "insItemPrivateLastName",
         "Contacts", QString::fromLatin1(kListPages[0].insert)},
        {"event", "anna", TSectionLink::AgendaList, "grdAgenda", "btnAgendaEdit", "edtTitle", "Agenda",
         QString::fromLatin1(kListPages[1].insert)},
        {"document", "anna", TSectionLink::Documents, "grdDocuments", "btnDocumentEdit", "insItemDescription",
         "Documents", QString::fromLatin1(kListPages[2].insert)},
        {"project", "anna", TSectionLink::Projects, "grdProjects", "btnProjectEdit", "edtTitle", "Projects",
         QStringLiteral("INSERT INTO Projects(Title, Status) VALUES(?, 0)")},
        {"movement", "carla", TSectionLink::Movements, "grdMovements", "btnMovementEdit", "insItemDescription",
         "Movements",
         QStringLiteral("INSERT INTO Movements(IDUserSender, IDUserRecipient, Title, Date, Value) "
                        "VALUES(%1, ?, '2026-05-02T00:00:00', '10.00')").arg(users)},
    };
    // Types at the end of the editor's field, then OK, by mouse and keys;
    // `between` runs before the click on OK.
    const auto typeAndOk = [](QDialog& editor, const char* name, const std::function<void()>& between) {
        auto* field = editor.findChild<QLineEdit*>(QString::fromLatin1(name));
        auto* ok = editor.findChild<QPushButton*>(QStringLiteral("btnOK"));
        ASSERT_TRUE(field && ok);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral(" typed"));
        between();
        QTest::mouseClick(ok, Qt::LeftButton);
        QApplication::processEvents();
    };
    window->Session().CloseDatabase();
    ASSERT_TRUE(window->Session().OpenRemoteDatabase(QStringLiteral("127.0.0.1"), quint16(peer.port()),
                                                     QStringLiteral("anna"), kUserPassword, false));
    QString account = QStringLiteral("anna");

    // A save through such a peer stands: it leaves no version to remember.
    const qint64 kept = insert(QString::fromLatin1(kListPages[0].insert), {QStringLiteral("Kept")});
    forceDataUpdate();
    window->GoTo(TSectionLink::Contacts);
    QApplication::processEvents();
    auto* contactsGrid = find<TListGridView>("grdContacts");
    ASSERT_TRUE(qvtest::clickRow(contactsGrid, rowOf(contactsGrid, kept)));
    prompter.clear();
    inModal = [&](QDialog& editor) { typeAndOk(editor, "insItemPrivateLastName", [] {}); };
    QTest::mouseClick(find<QPushButton>("btnContactEdit"), Qt::LeftButton);
    QApplication::processEvents();
    inModal = nullptr;
    EXPECT_EQ(shownTexts(), QStringList{});
    EXPECT_EQ(count("SELECT count(*) FROM Contacts WHERE ID = ? AND PrivateLastName = 'Kept typed'", {kept}), 1);

    for (const EditorCase& c : editors) {
        SCOPED_TRACE(c.what);
        if (account != QLatin1String(c.account)) {
            account = QLatin1String(c.account);
            window->Session().CloseDatabase();
            ASSERT_TRUE(window->Session().OpenRemoteDatabase(
                QStringLiteral("127.0.0.1"), quint16(peer.port()), account,
                account == QLatin1String("anna") ? kUserPassword : QStringLiteral("carla secret"), false));
            QApplication::processEvents();
        }
        const QString table = QString::fromLatin1(c.table);
        const qint64 gone = insert(c.insert, {QStringLiteral("Gone")});
        if (table == QLatin1String("Projects"))
            insert("INSERT INTO ProjectsUsers(IDProject, IDUser) VALUES(?, ?)", {gone, anna});
        forceDataUpdate();
        window->GoTo(c.link);
        QApplication::processEvents();
        QAbstractItemView* view = nullptr;
        std::function<int()> row;
        if (table == QLatin1String("Projects")) {
            view = find<QTreeView>(c.view);
            row = [&] { return projects->ProjectRow(gone); };
        } else {
            auto* grid = find<TListGridView>(c.view);
            view = grid;
            row = [grid, gone] { return rowOf(grid, gone); };
        }
        ASSERT_TRUE(view && view->isVisible()) << shownTexts().join('|').toStdString();
        // The page's own Edit: the designed placeholders keep buttons of the same names.
        QPushButton* edit = nullptr;
        for (QWidget* w = view->parentWidget(); w && !edit; w = w->parentWidget())
            edit = w->findChild<QPushButton*>(QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr);
        ASSERT_GE(row(), 0);
        ASSERT_TRUE(qvtest::clickRow(view, row()));
        ASSERT_TRUE(edit->isEnabled());
        const int rows = count(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        prompter.clear();
        bool closed = false;
        inModal = [&](QDialog& editor) {
            auto* field = editor.findChild<QLineEdit*>(QString::fromLatin1(c.field));
            ASSERT_TRUE(field && field->text() == QStringLiteral("Gone")) << "the editor shows its row";
            typeAndOk(editor, c.field,
                      [&] { ASSERT_TRUE(other->remove(*served->model->findTable(table), gone)); });
            closed = !editor.isVisible() && editor.result() == QDialog::Rejected;
        };
        QTest::mouseClick(edit, Qt::LeftButton);
        QApplication::processEvents();
        inModal = nullptr;
        EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
        EXPECT_TRUE(closed) << "the editor closes as cancelled";
        EXPECT_EQ(row(), -1) << "the page reloads";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), rows - 1) << "nothing written";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(table), {gone}), 0);
    }
}

// A note another user deleted, chosen in the notes tree: said to be gone,
// nothing loaded, and the tree drops it.
TEST_F(WindowsInUse, ANoteDeletedByAnotherUserIsSaidToBeGone)
{
    const qint64 note = insert("INSERT INTO Notes(Title, Kind, Parent, Note) VALUES('Promemoria', 1, -1, 'text')");
    window->GoTo(TSectionLink::Notes);
    forceDataUpdate();
    auto* tree = notes->findChild<QTreeWidget*>(QStringLiteral("grdNotes"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(notes->RowOfId(note), nullptr);
    ASSERT_TRUE(other->remove(TSQLNotes::info(), note));
    prompter.clear();
    const QRect row = tree->visualItemRect(notes->RowOfId(note));
    ASSERT_TRUE(row.isValid());
    qvtest::mouseClick(tree->viewport(), row.center());
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
    EXPECT_EQ(notes->RowOfId(note), nullptr);
}

// The project editor opened on a deleted project, and a task's Edit Event on
// an event another user deleted: the same words, the agenda reloaded.
TEST_F(WindowsInUse, TheProjectEditorAndATasksEventEditorSayTheirItemIsGone)
{
    const qint64 project = insert("INSERT INTO Projects(Title, Status) VALUES('Villa Rosa', 0)");
    insert("INSERT INTO ProjectsUsers(IDProject, IDUser) VALUES(?, ?)", {project, anna});
    const qint64 event = insert("INSERT INTO Agenda(Title, DateFrom, DateTo, Kind) "
                                "VALUES('Sopralluogo', '2031-05-02T09:00:00', '2031-05-02T10:00:00', 0)");
    forceDataUpdate();
    window->ShowSection(1);
    QApplication::processEvents();
    auto* tree = find<QTreeView>("grdProjects");
    ASSERT_TRUE(qvtest::clickRow(tree, projects->ProjectRow(project)));
    ASSERT_TRUE(other->remove(TSQLProjects::info(), project));
    prompter.clear();
    QTest::mouseClick(find<QPushButton>("btnProjectEdit"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
    EXPECT_EQ(projects->ProjectRow(project), -1);
    EXPECT_EQ(count("SELECT count(*) FROM Projects"), 0);

    ASSERT_GE(rowOf(find<TListGridView>("grdAgenda"), event), 0);
    ASSERT_TRUE(other->remove(TSQLAgenda::info(), event));
    prompter.clear();
    qvprojects::TTaskEventRequest request;
    request.eventId = event;
    EXPECT_EQ(EditTaskEvent(*window, request), 0);
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
    EXPECT_EQ(count("SELECT count(*) FROM Agenda"), 0) << "nothing written for the gone event";
    EXPECT_EQ(rowOf(find<TListGridView>("grdAgenda"), event), -1);
}

// Why a request failed, as every window says it: a row another user deleted
// no longer exists and the page reloads, an area the user does not hold is
// the gate's refusal, and only a server that does not answer is "Unable to
// connect". The planners' drags (day, week, month) of an event deleted
// elsewhere and the notes page's Delete of a note deleted elsewhere are done
// by mouse; the requests' own answers are read last, the server stopped.
TEST_F(WindowsInUse, AFailedRequestSaysWhetherTheRowIsGoneRefusedOrTheServerUnreachable)
{
    struct DragCase {
        const char* what;
        TSectionLink link;
        const char* host;
        const char* picker;
    };
    const DragCase drags[] = {
        {"day", TSectionLink::AgendaDay, "pagAgendaToday", "AgendaOggiPicker"},
        {"week", TSectionLink::AgendaWeek, "pagAgendaWeek", "AgendaSettimanaPicker"},
        {"month", TSectionLink::AgendaMonth, "pagAgendaMonth", "AgendaMesePicker"},
    };
    const auto drag = [](QWidget* w, QPoint from, QPoint to) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(w, from + (to - from) * i / 4);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    };
    for (const DragCase& c : drags) {
        SCOPED_TRACE(c.what);
        const qint64 event = insert("INSERT INTO Agenda(Title, DateFrom, DateTo, Kind) "
                                    "VALUES('Sopralluogo', '2031-05-07T09:00:00', '2031-05-07T10:00:00', 0)");
        forceDataUpdate();
        window->GoTo(c.link);
        find<QDateEdit>(c.picker)->setDate(QDate(2031, 5, 7));
        QApplication::processEvents();
        QWidget* host = find<QWidget>(c.host);
        QPoint from, to;
        QWidget* planner = nullptr;
        if (auto* day = host->findChild<TDayPlanner*>()) {
            planner = day;
            from = day->ItemRect(event).center();
            // An hour later in the day view; a day on in the week.
            to = c.link == TSectionLink::AgendaDay
                     ? day->PointOf(QDateTime(QDate(2031, 5, 7), QTime(10, 0)))
                           - day->PointOf(QDateTime(QDate(2031, 5, 7), QTime(9, 0))) + from
                     : from + QPoint(day->PointOf(QDateTime(QDate(2031, 5, 8), QTime(9, 0))).x()
                                         - day->PointOf(QDateTime(QDate(2031, 5, 7), QTime(9, 0))).x(),
                                     0);
        } else {
            auto* month = host->findChild<TMonthPlanner*>();
            ASSERT_NE(month, nullptr);
            planner = month;
            from = month->ItemRect(event).center();
            const int cell = int(month->FirstDay().daysTo(QDate(2031, 5, 7)));
            to = from + QPoint(qRound(month->DayRect(cell + 1).center().x() - month->DayRect(cell).center().x()), 0);
        }
        ASSERT_FALSE(from.isNull());
        ASSERT_NE(from, to);
        ASSERT_TRUE(other->remove(TSQLAgenda::info(), event));
        prompter.clear();
        drag(planner, from, to);
        QApplication::processEvents();
        EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMNOLONGEREXISTS});
        EXPECT_EQ(rowOf(find<TListGridView>("grdAgenda"), event), -1) << "the agenda reloads";
        EXPECT_EQ(count("SELECT count(*) FROM Agenda WHERE ID = ?", {event}), 0) << "nothing written";
    }

    // A note chosen, then deleted by another user before this Delete.
    const qint64 note = insert("INSERT INTO Notes(Title, Kind, Parent, Note) VALUES('Promemoria', 1, -1, 'text')");
    window->GoTo(TSectionLink::Notes);
    forceDataUpdate();
    auto* tree = notes->findChild<QTreeWidget*>(QStringLiteral("grdNotes"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(notes->RowOfId(note), nullptr);
    qvtest::mouseClick(tree->viewport(), tree->visualItemRect(notes->RowOfId(note)).center());
    QApplication::processEvents();
    ASSERT_TRUE(other->remove(TSQLNotes::info(), note));
    prompter.clear();
    prompter.answerMessage(MessageButton::Yes);
    QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("btnNoteDelete")), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().last(), MSG_ITEMNOLONGEREXISTS);
    EXPECT_EQ(notes->RowOfId(note), nullptr) << "the tree reloads";

    // The requests' own answers, the server stopped last.
    orm::RestClient* mine = window->Session().DatabaseClient();
    ASSERT_NE(mine, nullptr);
    const qint64 gone = insert("INSERT INTO Contacts(PrivateLastName, FullName) VALUES('Gone', 'Gone')");
    ASSERT_TRUE(other->remove(TSQLContacts::info(), gone));
    const qint64 kept = insert("INSERT INTO Contacts(PrivateLastName, FullName) VALUES('Kept', 'Kept')");
    struct Case {
        const char* what;
        std::function<bool()> request;
        QString says;
    };
    const Case cases[] = {
        {"a read of a row deleted by another user", [&] { TSQLContacts r; return mine->retrieve(gone, r); },
         MSG_ITEMNOLONGEREXISTS},
        {"a write of it", [&] { TSQLContacts r; r.ID = gone; return mine->update(r, {"FullName"}); },
         MSG_ITEMNOLONGEREXISTS},
        {"its delete", [&] { return mine->remove(TSQLContacts::info(), gone); }, MSG_ITEMNOLONGEREXISTS},
        {"a column that is not there",
         [&] {
             QByteArray bytes;
             return mine->retrieveBlob(TSQLContacts::info(), kept, "Nowhere", &bytes);
         },
         MSG_DBNOTCONNECTION},
        {"an area the user does not hold", [&] { TSQLMovementsB r; return mine->retrieve(1, r); },
         MSG_DBNOTPERMISSION},
        {"the server gone",
         [&] {
             served->http->stop();
             TSQLContacts r;
             return mine->retrieve(kept, r);
         },
         MSG_DBNOTCONNECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.request());
        EXPECT_EQ(FailureMessage(mine).text, c.says);
    }
}

// Force Data Update shows what another instance wrote over the network and
// what the serving instance wrote, on every page; a plain refresh (the timer,
// the window back from the tray) shows what another program wrote into the
// served file itself, which the serving program's own count of writes misses.
TEST_F(WindowsInUse, RefreshesShowWhatOthersWrote)
{
    forceDataUpdate();
    for (const ListPageCase& c : kListPages) {
        SCOPED_TRACE(c.what);
        const qint64 served = insert(QString::fromLatin1(c.insert), {QStringLiteral("Served")});
        forceDataUpdate();
        EXPECT_GE(rowOf(find<TListGridView>(c.grid), served), 0);

        auto outside = orm::Database::open(this->served->db->fileName(), *this->served->model, {});
        ASSERT_TRUE(outside);
        ASSERT_TRUE(outside->execute(QString::fromLatin1(c.insert), {QStringLiteral("Outside")}));
        const auto id = outside->query(QStringLiteral("SELECT last_insert_rowid()"));
        ASSERT_TRUE(id);
        outside.reset();
        window->RefreshAllData(false);
        EXPECT_GE(rowOf(find<TListGridView>(c.grid), id->int64(0, 0)), 0);
    }
    // A write of the other instance through its own requests.
    TSQLContacts contact;
    contact.FullName = QStringLiteral("Bruno Verdi");
    contact.PrivateLastName = QStringLiteral("Verdi");
    ASSERT_GT(other->add(contact), 0);
    forceDataUpdate();
    EXPECT_GE(rowOf(find<TListGridView>("grdContacts"), contact.ID), 0);
}

// A search (an empty box included) and a reload keep the selection on the
// record chosen while it is still shown, and clear it when it is gone; Edit
// follows. The projects page follows the same rule.
TEST_F(WindowsInUse, SearchAndReloadKeepTheSelectionOnTheSameRecordOrClearIt)
{
    const qint64 bianchi = insert("INSERT INTO Contacts(PrivateLastName) VALUES('Bianchi')");
    insert("INSERT INTO Contacts(PrivateLastName) VALUES('Conti')");
    forceDataUpdate();
    window->ShowSection(2);
    QApplication::processEvents();
    auto* grid = find<TListGridView>("grdContacts");
    auto* box = find<QLineEdit>("edtContactSearch");
    auto* edit = find<QPushButton>("btnContactEdit");
    ASSERT_TRUE(qvtest::clickRow(grid, rowOf(grid, bianchi)));

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);  // an empty box
    EXPECT_EQ(shownId(grid), bianchi);
    QTest::keyClicks(box, QStringLiteral("nobody"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shownId(grid), bianchi);

    // Rows come before it: the reload finds it by its ID, not its position.
    insert("INSERT INTO Contacts(PrivateLastName) VALUES('Abate')");
    insert("INSERT INTO Contacts(PrivateLastName) VALUES('Amato')");
    window->RefreshAllData(false);
    EXPECT_EQ(shownId(grid), bianchi);
    EXPECT_TRUE(edit->isEnabled());

    ASSERT_TRUE(other->remove(TSQLContacts::info(), bianchi));
    window->RefreshAllData(false);
    EXPECT_EQ(ShownRow(*grid), -1);
    EXPECT_FALSE(edit->isEnabled());
    // Edit can no longer reach it, with a key or a click.
    int opened = 0;
    inModal = [&](QDialog&) { ++opened; };
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    inModal = nullptr;

    // The projects page: an empty search leaves the project chosen.
    prompter.clear();
    const qint64 first = insert("INSERT INTO Projects(Title, Status) VALUES('Alfa', 0)");
    const qint64 second = insert("INSERT INTO Projects(Title, Status) VALUES('Beta', 0)");
    forceDataUpdate();
    window->ShowSection(1);
    QApplication::processEvents();
    auto* tree = find<QTreeView>("grdProjects");
    ASSERT_TRUE(qvtest::clickRow(tree, projects->ProjectRow(second)));
    auto* projectBox = find<QLineEdit>("edtProjectSearch");
    projectBox->setFocus();
    QTest::keyClick(projectBox, Qt::Key_Return);
    QTest::mouseClick(find<QAbstractButton>("btnProjectSearch"), Qt::LeftButton);
    EXPECT_EQ(projects->SelectedRow(), projects->ProjectRow(second));
    EXPECT_TRUE(prompter.shownOf(What::Beep).isEmpty());
    insert("INSERT INTO Projects(Title, Status) VALUES('Aaa', 0)");
    window->RefreshAllData(false);
    EXPECT_EQ(projects->SelectedRow(), projects->ProjectRow(second));
    EXPECT_TRUE(find<QPushButton>("btnProjectEdit")->isEnabled());
    ASSERT_TRUE(other->remove(TSQLProjects::info(), second));
    window->RefreshAllData(false);
    EXPECT_EQ(projects->SelectedRow(), -1);
    EXPECT_FALSE(find<QPushButton>("btnProjectEdit")->isEnabled());
    EXPECT_GE(projects->ProjectRow(first), 0);
}

// After changing the agenda's day, an event the planner no longer shows is
// no longer selected, and Edit opens nothing.
TEST_F(WindowsInUse, AnEventNoLongerShownAfterTheDayChangedIsNotEdited)
{
    const qint64 event = insert("INSERT INTO Agenda(Title, DateFrom, DateTo, Kind) "
                                "VALUES('Sopralluogo', '2031-05-02T09:00:00', '2031-05-02T10:00:00', 0)");
    forceDataUpdate();
    window->GoTo(TSectionLink::AgendaDay);
    auto* picker = find<QDateEdit>("AgendaOggiPicker");
    picker->setDate(QDate(2031, 5, 2));
    QApplication::processEvents();
    auto* day = find<QWidget>("pagAgendaToday")->findChild<TDayPlanner*>();
    ASSERT_NE(day, nullptr);
    const QRect item = day->ItemRect(event);
    ASSERT_TRUE(item.isValid());
    QTest::mouseClick(day, Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(day->IsSelected(event));

    auto* view = day->parentWidget();
    while (view && !qobject_cast<TAgendaPlannerView*>(view))
        view = view->parentWidget();
    ASSERT_NE(view, nullptr);
    auto* planner = static_cast<TAgendaPlannerView*>(view);
    QTest::mouseClick(&planner->NextButton(), Qt::LeftButton);
    EXPECT_EQ(picker->date(), QDate(2031, 5, 3));
    EXPECT_FALSE(day->IsSelected(event));
    int opened = 0;
    inModal = [&](QDialog&) { ++opened; };
    QTest::mouseClick(&planner->EditButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    inModal = nullptr;
    // Back on its day it can be chosen again.
    QTest::mouseClick(&planner->PreviousButton(), Qt::LeftButton);
    QTest::mouseClick(day, Qt::LeftButton, {}, day->ItemRect(event).center());
    EXPECT_TRUE(day->IsSelected(event));
}

// After a reload a person ticks every row with the check boxes (one by one,
// then with the header) and presses Delete: it is on and deletes them all.
TEST_F(WindowsInUse, EveryRowTickedByMouseAfterAReloadIsDeleted)
{
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i)
        ids << insert("INSERT INTO Agenda(Title, DateFrom, DateTo, Kind) "
                      "VALUES(?, '2031-05-02T09:00:00', '2031-05-02T10:00:00', 0)",
                      {QStringLiteral("Evento %1").arg(i)});
    window->GoTo(TSectionLink::AgendaList);
    forceDataUpdate();
    auto* grid = find<TListGridView>("grdAgenda");
    auto* remove = find<QPushButton>("btnAgendaDelete");
    auto* model = static_cast<TListGridModel*>(grid->model());
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(remove->isEnabled());
    const int tick = model->columnOf(TListColumnKind::Check);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, tick);
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = grid->visualRect(cell);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_TRUE(model->isChecked(row)) << row;
    }
    EXPECT_TRUE(remove->isEnabled());

    // Ticked again by the header after another reload.
    forceDataUpdate();
    EXPECT_FALSE(remove->isEnabled()) << "a reload clears the ticks, and no row is selected";
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(tick) + header->sectionSize(tick) / 2, header->height() / 2));
    EXPECT_EQ(CheckedRowIds(*model).size(), 3);
    ASSERT_TRUE(remove->isEnabled());
    prompter.answerMessage(MessageButton::Yes);
    QTest::mouseClick(remove, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(count("SELECT count(*) FROM Agenda"), 0);
    EXPECT_EQ(model->rowCount(), 0);
}

// The project editor's OK without a change adds no row to the pick lists,
// also for a stored kind the list does not hold; a value typed adds one only
// when the list has none like it.
TEST_F(WindowsInUse, PickListsGainARowOnlyForAValueTypedThatIsNotListed)
{
    insert("INSERT INTO ListProjectsTypes(Title) VALUES('Ristrutturazione')");
    insert("INSERT INTO ListProjectsFiles(Title) VALUES('2024/07')");
    const qint64 project = insert("INSERT INTO Projects(Title, Status, Kind, Files) VALUES('Villa', 0, 'Perizia', "
                                  "'2024/07')");
    insert("INSERT INTO ProjectsUsers(IDProject, IDUser) VALUES(?, ?)", {project, anna});
    const auto lists = [this] {
        return QPair<int, int>(count("SELECT count(*) FROM ListProjectsTypes"),
                               count("SELECT count(*) FROM ListProjectsFiles"));
    };
    forceDataUpdate();
    window->ShowSection(1);
    QApplication::processEvents();
    const auto openAndOk = [&](const QString& kind) {
        ASSERT_TRUE(qvtest::clickRow(find<QTreeView>("grdProjects"), projects->ProjectRow(project)));
        inModal = [&](QDialog& editor) {
            if (!kind.isEmpty()) {
                auto* box = editor.findChild<QComboBox*>(QStringLiteral("cbbType"));
                ASSERT_NE(box, nullptr);
                box->setFocus();
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, kind);
            }
            QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        };
        QTest::mouseClick(find<QPushButton>("btnProjectEdit"), Qt::LeftButton);
        inModal = nullptr;
    };
    const auto before = lists();
    openAndOk(QString());
    EXPECT_EQ(lists(), before) << "an unchanged OK";
    EXPECT_EQ(count("SELECT count(*) FROM Projects WHERE Kind = 'Perizia'"), 1);
    openAndOk(QStringLiteral("RISTRUTTURAZIONE"));
    EXPECT_EQ(lists(), before) << "listed but for the case of A to Z";
    openAndOk(QStringLiteral("Collaudo"));
    EXPECT_EQ(lists(), qMakePair(before.first + 1, before.second));
    EXPECT_EQ(count("SELECT count(*) FROM ListProjectsTypes WHERE Title = 'Collaudo'"), 1);
}

// A local database whose loopback port another program holds opens nothing
// and says why; a copy whose destination folder cannot be made says why.
TEST_F(WindowsInUse, AFailedOpenOrCopyNamesTheSystemsReason)
{
    window->Session().CloseDatabase();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    prompter.clear();
    EXPECT_FALSE(window->Session().OpenLocalDatabase(false, holder.serverPort(), dir.file("mine.qdb"), true, true, {},
                                                     {}, false));
    EXPECT_FALSE(window->Session().IsOpen());
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(MSG_DATABASEOPENERR.section(QLatin1Char('%'), 0, 0)));
    EXPECT_TRUE(shownTexts()[0].contains(SystemReasonText(EADDRINUSE)))
        << shownTexts()[0].toStdString();

    QDir().mkpath(dir.file("source"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("source/a.txt"), "a"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("drive"), "a file where a folder should be"));
    const qvos::FolderCopyResult copied = qvos::copyFolderTree(dir.file("source"), dir.file("drive/Quorvel"));
    EXPECT_FALSE(copied.ok);
    ASSERT_EQ(copied.errors.size(), 1);
    EXPECT_TRUE(copied.errors[0].endsWith(SystemReasonText(ENOTDIR)))
        << copied.errors[0].toStdString();
}

// A click in a name cell of the users grid keeps the number and picture
// columns in sight.
TEST_F(WindowsInUse, AClickInTheUsersGridDoesNotScrollSideways)
{
    insert("INSERT INTO Users(FullName) VALUES(?)", {QString(300, QLatin1Char('W'))});
    TUsersFormContext context;
    context.client = other.get();
    TUsersForm form(std::move(context));
    form.resize(840, 640);
    form.show();
    QApplication::processEvents();
    auto* grid = form.findChild<TListGridView*>(QStringLiteral("grdUsers"));
    ASSERT_NE(grid, nullptr);
    const int name = [&] {
        const auto& columns = form.UsersGrid().columns();
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == TListColumnKind::Text)
                return c;
        return -1;
    }();
    ASSERT_GE(name, 0);
    const int row = form.UsersGrid().rowCount() - 1;
    const QRect cell = grid->visualRect(form.UsersGrid().index(row, name));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 20, cell.center().y()));
    EXPECT_EQ(ShownRow(*grid), row);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}

// The users manager beside another administrator who deletes the user this
// one clicks, saves, deletes or makes the administrator: each says the user
// no longer exists, the grid drops the row and nothing is written.
TEST_F(WindowsInUse, TheUsersManagerSaysAUserDeletedElsewhereIsGoneAndWritesNothing)
{
    std::unique_ptr<orm::RestClient> second = served->client(true);
    ASSERT_NE(second, nullptr);
    using Form = TUsersForm;
    const auto button = [](Form& form, const char* name) {
        auto* b = form.findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    struct Case {
        const char* what;
        bool shownFirst;  // shown before the other administrator deletes it
        std::function<void(Form&)> act;
    };
    const Case cases[] = {
        {"a click on its row", false, [](Form&) {}},
        {"Save of what was typed", true,
         [&](Form& form) {
             auto* first = form.findChild<QLineEdit*>(QStringLiteral("insItemFirstName"));
             ASSERT_NE(first, nullptr);
             QTest::mouseClick(first, Qt::LeftButton);
             QTest::keyClicks(first, QStringLiteral("a"));
             QTest::mouseClick(button(form, "btnSave"), Qt::LeftButton);
         }},
        {"Delete",  true,
         [&](Form& form) {
             prompter.answerMessage(MessageButton::Yes);
             QTest::mouseClick(button(form, "btnDelete"), Qt::LeftButton);
         }},
        {"Administrator", true, [&](Form& form) { QTest::mouseClick(button(form, "btnAdministrator"), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bruno = insert("INSERT INTO Users(FullName, FirstName) VALUES('Zeta Bruno', 'Bruno')");
        TUsersFormContext context;
        context.client = other.get();
        Form form(std::move(context));
        form.resize(840, 640);
        form.show();
        QApplication::processEvents();
        auto* grid = form.findChild<TListGridView*>(QStringLiteral("grdUsers"));
        ASSERT_NE(grid, nullptr);
        const auto clickRow = [&] {
            const int row = form.UsersGrid().rowOfId(bruno);
            ASSERT_GE(row, 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(form.UsersGrid().index(row, 1)).center());
            QApplication::processEvents();
        };
        if (c.shownFirst)
            clickRow();
        ASSERT_TRUE(second->remove(TSQLUsers::info(), bruno));
        const int users = count("SELECT count(*) FROM Users");
        const int accounts = count("SELECT count(*) FROM AuthUser");
        const int administrators = count("SELECT count(*) FROM Users WHERE AsAdministrator = 1");
        prompter.clear();
        if (c.shownFirst)
            c.act(form);
        else
            clickRow();
        QApplication::processEvents();
        ASSERT_FALSE(shownTexts().isEmpty());
        EXPECT_EQ(shownTexts().last(), MSG_ITEMNOLONGEREXISTS) << "after " << shownTexts().join('|').toStdString();
        EXPECT_EQ(shownTexts().count(MSG_ITEMNOLONGEREXISTS), 1);
        EXPECT_FALSE(shownTexts().contains(MSG_DBNOTCONNECTION));
        EXPECT_EQ(form.UsersGrid().rowOfId(bruno), -1) << "the grid reloads";
        EXPECT_EQ(count("SELECT count(*) FROM Users"), users) << "nothing written";
        EXPECT_EQ(count("SELECT count(*) FROM AuthUser"), accounts);
        EXPECT_EQ(count("SELECT count(*) FROM Users WHERE AsAdministrator = 1"), administrators);
    }
}

// Three failing backup ticks show one alert, which counts them; once closed,
// the next failure opens one again.
TEST_F(WindowsInUse, RepeatedBackupFailuresUpdateOneAlert)
{
    window->Session().CloseDatabase();
    ASSERT_NE(openNewDatabase(), nullptr);
    orm::Database* db = window->Session().Database();
    ASSERT_NE(db, nullptr);
    // Folders in place of the names of the next copies (the copy made at the
    // open removed first): every copy fails.
    const QDir folder = QFileInfo(db->fileName()).absoluteDir();
    for (const QString& made : folder.entryList({QStringLiteral("*.qvsnap")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(folder.filePath(made)));
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -2; s < 60; ++s)
        ASSERT_TRUE(folder.mkpath(qvbackup::BackupFileName(db->fileName(), now.addSecs(s))));
    for (int tick = 0; tick < 3; ++tick)
        window->TimerBackupTimer();
    ASSERT_EQ(window->OpenAlerts().size(), 1);
    TAlertWindow* alert = window->OpenAlerts()[0];
    EXPECT_TRUE(alert->HtmlText().startsWith(MSG_BACKUPNOTCOPY.toHtmlEscaped()));
    EXPECT_TRUE(alert->HtmlText().contains(MSG_ALERTREPEATED.arg(3).section(QLatin1Char('%'), 0, 0)))
        << alert->HtmlText().toStdString();
    EXPECT_EQ(alert->Repeats(), 3);
    QTest::mouseClick(alert->findChild<QToolButton*>(QStringLiteral("btnAlertClose")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(window->OpenAlerts().isEmpty());
    window->TimerBackupTimer();
    ASSERT_EQ(window->OpenAlerts().size(), 1);
    EXPECT_EQ(window->OpenAlerts()[0]->Repeats(), 1);
}

// Every text of the message catalogue is in both shipped language files, in
// each language's own words (the few that read the same in both aside); the
// module's failure box is among them; the B movement editor, which is never
// translated, speaks Italian whatever the language; and a password box masks
// with "*".
TEST_F(WindowsInUse, EveryCatalogueTextIsInBothLanguagesAndTheBEditorStaysItalian)
{
    const QString folder = QStringLiteral(QV_SOURCE_DIR "/resources/languages");
    qvi18n::LanguageFile english, italian;
    ASSERT_TRUE(english.load(folder + "/qvmain.en.lng"));
    ASSERT_TRUE(italian.load(folder + "/qvmain.it.lng"));
    const QStringList alike{QStringLiteral("MSG_SETTINGSCATBACKUP"), QStringLiteral("MSG_SETTINGSCATSERVER"),
                            QStringLiteral("MSG_STATUSBARDATABASE")};
    for (const MessageText& m : messageCatalogue()) {
        const QString name = QString::fromLatin1(m.name);
        const auto* en = english.entry(QStringLiteral("Constants"), name);
        const auto* it = italian.entry(QStringLiteral("Constants"), name);
        ASSERT_NE(en, nullptr) << m.name;
        ASSERT_NE(it, nullptr) << m.name;
        EXPECT_FALSE(it->value.trimmed().isEmpty()) << m.name;
        if (!alike.contains(name))
            EXPECT_NE(it->value, en->value) << m.name << " is not translated";
        // The same places to fill in both.
        for (const char* place : {"%1", "%2", "%3"})
            EXPECT_EQ(en->value.contains(QLatin1String(place)), it->value.contains(QLatin1String(place)))
                << m.name << " " << place;
    }
    EXPECT_NE(english.entry(QStringLiteral("Constants"), QStringLiteral("MSG_MODULEFAILED")), nullptr);

    // The B editor on a transfer another user deleted, in the English interface.
    const qint64 gone = insert("INSERT INTO MovementsB(aaa, bbb) VALUES(?, ?)", {anna, anna});
    ASSERT_TRUE(other->remove(TSQLMovementsB::info(), gone));
    prompter.clear();
    TMovementBForm form(TAccountingFormContext{other.get(), {}});
    form.MovementID = gone;
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(QStringLiteral("L'elemento selezionato non esiste")))
        << shownTexts()[0].toStdString();

    // Values it cannot show (a user no longer listed, fields that do not
    // decipher) are tipped in its Italian too.
    const qint64 unshown = insert("INSERT INTO MovementsB(aaa, bbb, ccc, ddd, eee) VALUES(?, 999, ?, ?, ?)",
                                  {anna, QByteArray("\x01garbage"), QByteArray("\x01garbage"),
                                   QByteArray("\x01garbage")});
    prompter.clear();
    TMovementBForm shown(TAccountingFormContext{other.get(), {}});
    shown.MovementID = unshown;
    shown.show();
    QApplication::processEvents();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
    const struct {
        const char* item;
        const char* tip;
    } tips[] = {{"insItemRecipient", "Il valore memorizzato"},
                {"insItemDate", "La data memorizzata"},
                {"insItemValue", "Il valore memorizzato"},
                {"insItemDescription", "Il valore memorizzato"}};
    for (const auto& t : tips) {
        auto* w = shown.findChild<QWidget*>(QLatin1String(t.item));
        ASSERT_NE(w, nullptr) << t.item;
        EXPECT_TRUE(w->toolTip().startsWith(QString::fromUtf8(t.tip))) << t.item << ": " << w->toolTip().toStdString();
    }

    // An amount it refuses, typed into a new transfer.
    insert("INSERT INTO Users(FullName) VALUES('Bruno')");
    prompter.clear();
    TMovementBForm fresh(TAccountingFormContext{other.get(), {}});
    fresh.resize(840, 640);
    fresh.show();
    QApplication::processEvents();
    auto* user = fresh.findChild<QComboBox*>(QStringLiteral("insItemUser"));
    auto* recipient = fresh.findChild<QComboBox*>(QStringLiteral("insItemRecipient"));
    auto* value = fresh.findChild<QLineEdit*>(QStringLiteral("insItemValue"));
    ASSERT_TRUE(user && recipient && value);
    ASSERT_GE(user->count(), 2);
    user->setCurrentIndex(0);
    recipient->setCurrentIndex(1);
    value->setFocus();
    QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(value, QStringLiteral("12,5,0"));
    QTest::mouseClick(fresh.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].contains(QStringLiteral("non \u00E8 un importo"))) << shownTexts()[0].toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM MovementsB"), 1) << "only the row put there to be shown";

    qventry::SetUpStyle();
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(QStringLiteral("rosa"));
    EXPECT_EQ(password.displayText(), QStringLiteral("****"));
}

}  // namespace
