// Every editor of the program, opened on a stored row that holds odd but
// legal values (numbers out of a control's range, unknown list items, cipher
// texts that do not decipher, persons no longer listed, texts longer than a
// line edit takes, dates with seconds and at the ends of the calendar) and
// closed with OK without a change, leaves the row and its child rows as they
// were, the modification stamp aside. A new editor joins the table below.

#include "accounting/accountingpages.h"
#include "accounting/cashflowform.h"
#include "records/documentform.h"
#include "records/passwordform.h"
#include "agenda/eventform.h"
#include "accounting/movementform.h"
#include "records/notespage.h"
#include "richedit/richedit.h"
#include "richedit/richeditorform.h"
#include "data/messages.h"
#include "data/records.h"
#include "data/textcipher.h"
#include "users/settingsfile.h"
#include "users/settingsform.h"
#include "users/settingsformlogic.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "database/propertiesform.h"
#include "users/usersform.h"
#include "contacts/contactform.h"
#include "projects/projectform.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// A text no line edit holds by default (Qt cuts at 32 767 characters).
QString LongText(const char* seed)
{
    // Starts with the seed and a few non-ASCII characters, then adds 22-character chunks until the
    // length reaches 40 000; the result is 40 000 to 40 021 characters long, past the 32 767 a
    // line edit keeps by default.
    QString t = QString::fromLatin1(seed) + QStringLiteral(" àè€ ");
    while (t.size() < 40000)
        t += QStringLiteral("0123456789 abcdefghij ");
    return t;
}

// Bytes that are no cipher text of this program.
const QByteArray kUndecipherable = QByteArray::fromHex("00ff13379a");

// Fixture giving each test a database served from a temporary file, a client to it, a scripted
// prompter and two listed users whose ids the cases use as people who still exist.
class EditorRoundTrip : public ::testing::Test {
public:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("office.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        client = served->client(false);
        anna = insert("INSERT INTO Users(FullName, FirstName) VALUES(?, ?)", {"Anna", "Anna"});
        bruno = insert("INSERT INTO Users(FullName, FirstName) VALUES(?, ?)", {"Bruno", "Bruno"});
    }

    // Runs one statement and returns the rowid SQLite gave to the connection's last insert, or 0
    // when that query fails; a failed statement is reported with its SQL, but the id returned is
    // still whatever that query answers.
    qint64 insert(const QString& sql, const QVariantList& values)
    {
        EXPECT_TRUE(db->execute(sql, values)) << db->lastError().toStdString() << " " << sql.toStdString();
        const auto id = db->query(QStringLiteral("SELECT last_insert_rowid()"));
        return id ? id->int64(0, 0) : 0;
    }

    // Every column of the rows a condition picks but the modification stamp,
    // blobs in hex.
    QString rows(const QString& table, const QString& where, const QVariantList& values)
    {
        // Reads the rows in ID order so that before and after line up; the condition is spliced
        // into the SQL while the values stay bound. Each row becomes column=value| pairs ending in
        // a newline, with RecordModified left out and blobs in hex so binary cells compare as
        // text.
        const auto t = db->query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ID").arg(table, where), values);
        if (!t)
            return QStringLiteral("(unreadable)");
        QString s;
        for (int r = 0; r < t->rowCount(); ++r) {
            for (int c = 0; c < t->columnCount(); ++c) {
                if (t->columns()[c] == QLatin1String("RecordModified"))
                    continue;
                const QVariant& v = t->value(r, c);
                s += t->columns()[c] + QLatin1Char('=')
                     + (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                             : v.toString())
                     + QLatin1Char('|');
            }
            s += QLatin1Char('\n');
        }
        return s;
    }

    // Shows an editor as exec() would, and gives it OK.
    template <class Form>
    static void showAndOk(Form& form)
    {
        // Showing and then running one round of events lets the form do what it does on showing,
        // as under exec(); the click then runs the form's own OK path. The template keyword is
        // needed because Form is a template parameter.
        form.resize(840, 640);
        form.show();
        QApplication::processEvents();
        form.template findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> client;
    // Answers the forms' messages and questions; its record of what was shown is what the test
    // checks.
    qvtest::ScriptedPrompter prompter;
    qint64 anna = 0;
    qint64 bruno = 0;
    static constexpr qint64 kGone = 999;  // a person no longer in any list
};

// One editor of the table: stores its odd row, opens it and presses OK, and
// names what must stay as it was.
struct Case {
    // The name SCOPED_TRACE shows when a check of this case fails.
    const char* editor;
    // Stores the odd row and returns its id, which must be positive; the properties and settings
    // cases return 1.
    std::function<qint64(EditorRoundTrip&)> store;
    std::function<bool(EditorRoundTrip&, qint64 id)> openAndOk;  // false: OK did not save
    // Table and condition (on ?, the row's ID) of the row and its child rows.
    QList<QPair<QString, QString>> kept;
    // What else must stay as it was (a file); not set for most.
    std::function<QString(EditorRoundTrip&)> also = {};
};

}  // namespace

namespace {

// Opens a row in an editor that takes the accounting editors' context,
// presses OK and answers whether the editor closed saved.
template <class Form, class Context>
bool OkOnRow(EditorRoundTrip& t, qint64 id, qint64 Form::*rowId)
{
    // Builds the context from the test's client and a default second member and hands it to the
    // overload below, for forms whose context needs no more than that.
    return OkOnRow<Form>(t, id, rowId, Context{t.client.get(), {}});
}

template <class Form, class Context>
bool OkOnRow(EditorRoundTrip&, qint64 id, qint64 Form::*rowId, Context context)
{
    // The row id is set through the member pointer after construction and before the form is
    // shown, so it is in place when the form loads; an Accepted result is what counts as a save.
    Form form(std::move(context));
    form.*rowId = id;
    EditorRoundTrip::showAndOk(form);
    return form.result() == QDialog::Accepted;
}

std::vector<Case> Cases()
{
    // Each entry stores one odd row, opens it, presses OK, and names the tables whose rows must
    // come back unchanged.
    std::vector<Case> cases;
    cases.push_back({"event",
                     [](EditorRoundTrip& t) {
                         // A 40 000-character title and place, numeric choices 9 and 7, a colour
                         // that is no colour, a CRLF note, and dates with seconds on 1899-12-30
                         // and 9999-12-31.
                         const qint64 id = t.insert(
                             "INSERT INTO Agenda(Title, Place, Priority, Kind, Color, Note, DateFrom, DateTo, AllDay, "
                             "Allarm, AllarmWhen, AllarmWhenKind, TaskComplete) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             {LongText("title"), LongText("place"), 9, 7, "not a colour", "a\r\nb",
                              "1899-12-30T10:15:37", "9999-12-31T23:59:59", 0, 1, 500, 7, 0});
                         // Two attendees, one of them the gone person; AgendaUsers is compared
                         // too, so the editor must not drop the attendee it cannot list.
                         t.insert("INSERT INTO AgendaUsers(IDEvent, IDUser) VALUES(?, ?)", {id, t.anna});
                         t.insert("INSERT INTO AgendaUsers(IDEvent, IDUser) VALUES(?, ?)", {id, EditorRoundTrip::kGone});
                         return id;
                     },
                     [](EditorRoundTrip& t, qint64 id) { return OkOnRow<TEventForm, TEventFormContext>(t, id, &TEventForm::EventID); },
                     {{"Agenda", "ID = ?"}, {"AgendaUsers", "IDEvent = ?"}}});
    cases.push_back({"movement",
                     [](EditorRoundTrip& t) {
                         // The sender is the gone person and the value is the text "10".
                         return t.insert("INSERT INTO Movements(Title, IDUserSender, IDUserRecipient, Date, Value) "
                                         "VALUES(?,?,?,?,?)",
                                         {LongText("movement"), EditorRoundTrip::kGone, t.anna, "2026-03-04T10:30:15", "10"});
                     },
                     [](EditorRoundTrip& t, qint64 id) { return OkOnRow<TMovementForm, TAccountingFormContext>(t, id, &TMovementForm::MovementID); },
                     {{"Movements", "ID = ?"}}});
    cases.push_back({"B movement",
                     [](EditorRoundTrip& t) {
                         // aaa and bbb take user ids, one of them gone, and the other three
                         // columns bytes that do not decipher; the compared row shows them in hex.
                         return t.insert("INSERT INTO MovementsB(aaa, bbb, ccc, ddd, eee) VALUES(?,?,?,?,?)",
                                         {t.anna, EditorRoundTrip::kGone, kUndecipherable, kUndecipherable, kUndecipherable});
                     },
                     [](EditorRoundTrip& t, qint64 id) { return OkOnRow<TMovementBForm, TAccountingFormContext>(t, id, &TMovementBForm::MovementID); },
                     {{"MovementsB", "ID = ?"}}});
    // Both persons listed: only the undecipherable fields are odd.
    cases.push_back({"B movement whose fields do not decipher",
                     [](EditorRoundTrip& t) {
                         return t.insert("INSERT INTO MovementsB(aaa, bbb, ccc, ddd, eee) VALUES(?,?,?,?,?)",
                                         {t.anna, t.bruno, kUndecipherable, kUndecipherable, kUndecipherable});
                     },
                     [](EditorRoundTrip& t, qint64 id) { return OkOnRow<TMovementBForm, TAccountingFormContext>(t, id, &TMovementBForm::MovementID); },
                     {{"MovementsB", "ID = ?"}}});
    cases.push_back({"common cash flow",
                     [](EditorRoundTrip& t) {
                         // SKU and title past a line edit's length, a kind no list holds, the gone
                         // person, the last day of the calendar, and a value with a decimal comma.
                         return t.insert("INSERT INTO CommonCashFlows(SKU, Title, Kind, IDUser, Date, Value) "
                                         "VALUES(?,?,?,?,?,?)",
                                         {LongText("sku"), LongText("flow"), "an odd kind", EditorRoundTrip::kGone,
                                          "9999-12-31T23:59:59", "1,5"});
                     },
                     [](EditorRoundTrip& t, qint64 id) { return OkOnRow<TCommonCashFlowForm, TAccountingFormContext>(t, id, &TCommonCashFlowForm::CashFlowID); },
                     {{"CommonCashFlows", "ID = ?"}}});
    // A project whose flows name a contact who is no longer a customer (its
    // role changed), with every kind of child row.
    cases.push_back({"project with its tasks and flows",
                     [](EditorRoundTrip& t) {
                         // Role 1 at first, so the customer row and the flows below can name this
                         // contact; the UPDATE at the end moves it to role 2 before the editor
                         // opens.
                         const qint64 rossi = t.insert(
                             "INSERT INTO Contacts(FullName, PrivateLastName, PrivateFirstName, Role) VALUES(?,?,?,?)",
                             {"Rossi Mario", "Rossi", "Mario", 1});
                         const qint64 id = t.insert(
                             "INSERT INTO Projects(Title, Kind, Files, DateFrom, DateTo, Status, Note) "
                             "VALUES(?,?,?,?,?,?,?)",
                             {LongText("project"), "odd kind", "F-9", "1899-12-30T08:00:07", "9999-12-31T23:59:59",
                              9, LongText("note")});
                         t.insert("INSERT INTO ProjectsCustomers(IDProject, IDCustomer, Role, Quote) VALUES(?,?,?,?)",
                                  {id, rossi, "Buyer", "1500,5"});
                         t.insert("INSERT INTO ProjectsUsers(IDProject, IDUser) VALUES(?,?)", {id, t.anna});
                         t.insert("INSERT INTO ProjectsTasks(IDProject, IDUser, IDEvent, Title, Date, Status, Hours, "
                                  "Value) VALUES(?,?,?,?,?,?,?,?)",
                                  {id, t.anna, -1, "Drawings", "2024-05-02T10:11:12", 2, 99999, "12,5"});
                         t.insert("INSERT INTO ProjectsFlows(IDProject, IDUser, IDCustomer, IDInvoice, SKU, Title, "
                                  "Date, Value) VALUES(?,?,?,?,?,?,?,?)",
                                  {id, t.anna, rossi, 0, "S-1", "Fee", "2024-05-03T09:00:01", "1,5"});
                         // Amounts a cell would refuse if typed: shown as stored, kept.
                         for (const char* value : {"1.234", "12345678901234567890123", "1e3"})
                             t.insert("INSERT INTO ProjectsFlows(IDProject, IDUser, IDCustomer, IDInvoice, Title, "
                                      "Date, Value) VALUES(?,?,?,?,?,?,?)",
                                      {id, t.anna, rossi, 0, "Odd", "2024-05-04T09:00:01", value});
                         // Two ProjectsFlowsB rows keyed by the project in aaa: one enciphered
                         // with the program's own function, one whose fields do not decipher.
                         t.insert("INSERT INTO ProjectsFlowsB(aaa, bbb, ccc, ddd, eee, fff) VALUES(?,?,?,?,?,?)",
                                  {id, t.anna, rossi, EncipherTextField("Cash"), EncipherTextField("1/5/2024"),
                                   EncipherTextField("40")});
                         t.insert("INSERT INTO ProjectsFlowsB(aaa, bbb, ccc, ddd, eee, fff) VALUES(?,?,?,?,?,?)",
                                  {id, t.anna, rossi, kUndecipherable, kUndecipherable, kUndecipherable});
                         // Rossi becomes a supplier: no longer among the customers.
                         EXPECT_TRUE(t.db->execute("UPDATE Contacts SET Role = 2 WHERE ID = ?", {rossi}));
                         return id;
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         TProjectFormContext context;
                         context.client = t.client.get();
                         // hiddenMode always answers true, and runModal answers Rejected for any
                         // dialog without showing it, so no nested dialog waits for input.
                         context.hiddenMode = [] { return true; };
                         context.runModal = [](QDialog&) { return int(QDialog::Rejected); };
                         return OkOnRow<TProjectForm>(t, id, &TProjectForm::ProjectID, std::move(context));
                     },
                     {{"Projects", "ID = ?"},
                      {"ProjectsCustomers", "IDProject = ?"},
                      {"ProjectsUsers", "IDProject = ?"},
                      {"ProjectsTasks", "IDProject = ?"},
                      {"ProjectsFlows", "IDProject = ?"},
                      {"ProjectsFlowsB", "aaa = ?"}}});
    cases.push_back({"document",
                     [](EditorRoundTrip& t) {
                         // Owner gone, a 40 000-character title, a revision date on 1899-12-30
                         // with seconds, and a small blob that the compared row shows in hex.
                         return t.insert("INSERT INTO Documents(IDUser, Title, RevisionDate, RevisionNumber, Filename, "
                                         "Document, Size) VALUES(?,?,?,?,?,?,?)",
                                         {EditorRoundTrip::kGone, LongText("document"), "1899-12-30T11:12:13", "R-1",
                                          "a.txt", QByteArray("bytes"), "5 B"});
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         return OkOnRow<TDocumentForm, TAccountingFormContext>(t, id, &TDocumentForm::DocumentID);
                     },
                     {{"Documents", "ID = ?"}}});
    cases.push_back({"password",
                     [](EditorRoundTrip& t) {
                         // A folder row first, so the entry has a real parent; the entry's
                         // Password is text that is not base64 and holds a non-ASCII letter.
                         const qint64 folder =
                             t.insert("INSERT INTO Password(Parent, Kind, Title) VALUES(?,?,?)", {0, 0, "Folder"});
                         return t.insert("INSERT INTO Password(Parent, Kind, Title, Site, Username, Password, Note) "
                                         "VALUES(?,?,?,?,?,?,?)",
                                         {folder, 1, LongText("entry"), LongText("site"), "me", "not base64 \u00e8",
                                          "a\r\nb"});
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         TPasswordForm form(TAccountingFormContext{t.client.get(), {}});
                         form.PasswordID = id;
                         // The form gets the parent as well as the id; it is read back from the
                         // stored row so the two agree.
                         form.Parent = t.db->query("SELECT Parent FROM Password WHERE ID = ?", {id})->int64(0, 0);
                         EditorRoundTrip::showAndOk(form);
                         return form.result() == QDialog::Accepted;
                     },
                     {{"Password", "ID = ?"}}});
    // A user whose template file is gone, born in a country the list lacks,
    // with values the window does not show and a blob that is no picture.
    cases.push_back({"users manager",
                     [](EditorRoundTrip& t) {
                         // A login account first; its id links the Users row, and the AuthUser row
                         // is compared through that link with a subquery on the user's id.
                         const qint64 account = t.insert(
                             "INSERT INTO AuthUser(LogonName, DisplayName, GroupRights, PasswordHashHexa) "
                             "VALUES(?,?,?,?)",
                             {"odd", "Odd User", 2, "ab"});
                         // Role 5, a birth date on 1899-12-30, a country the list lacks, an
                         // invoice template absent from the program folder, a negative parameter,
                         // login fields, a long website, and a Document that is no picture.
                         TSQLUsers u;
                         u.AuthUserID = qint32(account);
                         u.Role = 5;
                         u.FirstName = LongText("first");
                         u.LastName = "Odd";
                         u.FullName = "Odd User";
                         u.BirthDate = "1899-12-30T10:11:12";
                         u.BirthCountry = "Atlantis";
                         u.InvoiceTemplate = "gone.frf";
                         u.InvoiceParameter1 = -7;
                         u.LoginUsername = "legacy";
                         u.LoginPassword = "secret";
                         u.Website = LongText("site");
                         u.AccessReadNotes = true;
                         u.Document = "no picture";
                         return t.db->add(u);
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         TUsersFormContext context;
                         context.client = t.client.get();
                         // The program folder is the temporary directory, in which no gone.frf is
                         // ever written.
                         context.programFolder = t.dir.path() + QLatin1Char('/');
                         TUsersForm form(std::move(context));
                         form.resize(840, 640);
                         form.show();
                         // Selects the user's row in the grid by its id; a missing row or a form
                         // showing another user counts as not saved. Saving goes through the save
                         // button's handler, whose answer is returned.
                         if (!qvtest::clickRow(form.findChild<QTableView*>(QStringLiteral("grdUsers")),
                                               form.UsersGrid().rowOfId(id))
                             || form.ShownUserId() != id)
                             return false;
                         return form.btnSaveClick();
                     },
                     {{"Users", "ID = ?"}, {"AuthUser", "ID = (SELECT AuthUserID FROM Users WHERE ID = ?)"}}});
    cases.push_back({"contact",
                     [](EditorRoundTrip& t) {
                         TSQLContacts c;
                         // Role 7, a 40 000-character full name, a birth date on 1899-12-30, an
                         // unlisted country in both places, a CRLF note and a Document that is no
                         // picture.
                         c.Role = 7;
                         c.FullName = LongText("contact");
                         c.PrivateLastName = "Rossi";
                         c.PrivateBirthDate = "1899-12-30T10:11:12";
                         c.PrivateBirthCountry = "Atlantis";
                         c.WorkCountry = "Atlantis";
                         c.Note = "a\r\nb";
                         c.Document = "no picture";
                         return t.db->add(c);
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         TContactFormContext context;
                         context.client = t.client.get();
                         return OkOnRow<TContactForm>(t, id, &TContactForm::ContactID, std::move(context));
                     },
                     {{"Contacts", "ID = ?"}}});
    // The database's properties: choices it has no item for, long names.
    cases.push_back({"properties",
                     [](EditorRoundTrip& t) {
                         // Sets the values of row 1 of Version; 1 is returned as the id the kept
                         // condition binds.
                         EXPECT_TRUE(t.db->execute(
                             "UPDATE Version SET LoginOpen = 7, LoginTray = -2, ProtectionOverview = 9, "
                             "InvoiceParameter1 = ?, CreationDate = ? WHERE ID = 1",
                             {LongText("parameter"), "1899-12-30T10:11:12"}));
                         return qint64(1);
                     },
                     [](EditorRoundTrip& t, qint64) {
                         // Built with the client and an empty string; OK is pressed with nothing
                         // changed.
                         TPropertiesForm form(*t.client, QString());
                         EditorRoundTrip::showAndOk(form);
                         return form.result() == QDialog::Accepted;
                     },
                     {{"Version", "ID = ?"}}});
    // A note the editor shows only in part (destinations it does not know, a
    // picture kind it cannot draw), 40 000 characters long, whose stored
    // plain text is not the one the editor would write: opened with a click,
    // typed into and taken back key by key, then left by a click on another
    // row, the save question answered Yes.
    cases.push_back({"note",
                     [](EditorRoundTrip& t) {
                         // The body repeats a 30-character chunk holding an RTF Unicode escape
                         // with a ? fallback until it reaches 40 020 characters.
                         QString body;
                         while (body.size() < 40000)
                             body += QStringLiteral("0123456789 abcdefghij \\u8364? ");
                         // The header names an unknown font and generator and an ignorable
                         // destination, and the picture is a metafile with a few hex digits.
                         const QString rtf = QStringLiteral(
                                                 "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Odd Font;}}"
                                                 "{\\*\\generator Odd 1.0;}{\\*\\oddstuff kept}\\f0\\fs20 ")
                                             + body
                                             + QStringLiteral("\\par{\\pict\\wmetafile8\\picw10\\pich10 "
                                                              "0100090000}\\par}");
                         // RecordCreated is set explicitly and Text is a LongText that is not the
                         // body, so a save that rewrote the plain text from the editor would
                         // change the row.
                         return t.insert("INSERT INTO Notes(RecordCreated, Parent, Kind, Title, Note, Text) "
                                         "VALUES(?,?,?,?,?,?)",
                                         {Q_INT64_C(135768872960), -1, 1, "Odd note", rtf, LongText("text")});
                     },
                     [](EditorRoundTrip& t, qint64 id) {
                         TPageQueryCache cache;
                         TAccountingPageContext context;
                         // The page's context answers the test's client and uses a cache of its
                         // own.
                         context.client = [&t] { return t.client.get(); };
                         context.cache = &cache;
                         TNotesPage page(std::move(context));
                         page.resize(840, 640);
                         page.show();
                         // Loads the tree before any click, so the rows exist.
                         page.LoadNotes(true);
                         auto* tree = page.findChild<QTreeWidget*>(QStringLiteral("grdNotes"));
                         // Clicks the tree row the page maps to an id; it answers false when the
                         // tree, the row or the click is missing.
                         const auto click = [&](qint64 row) {
                             return tree && page.RowOfId(row)
                                    && qvtest::clickIndex(tree, tree->indexFromItem(page.RowOfId(row)));
                         };
                         // The row with id -1 is clicked first, then the note, which must then be
                         // the loaded one.
                         if (!click(-1) || !click(id) || page.LoadedNoteId() != id)
                             return false;
                         TRichEditorForm& editor = *page.NoteEditor();
                         editor.rtfEditor->setFocus();
                         // Typing x and deleting it marks the note as edited while its text is as
                         // before.
                         QTest::keyClick(editor.rtfEditor, Qt::Key_X);
                         QTest::keyClick(editor.rtfEditor, Qt::Key_Backspace);
                         // The answer is set before the click that leaves the note, because the
                         // question is asked during that click.
                         t.prompter.answerMessage(qvi18n::MessageButton::Yes);
                         // Leaving counts only if the page then has the row with id -1 loaded.
                         return click(-1) && page.LoadedNoteId() == -1;
                     },
                     {{"Notes", "ID = ?"}}});
    // The settings file: a text longer than a line edit takes, a number out
    // of its box's range.
    cases.push_back({"settings",
                     [](EditorRoundTrip& t) {
                         // The file is written with CRLF line ends and holds only these two keys;
                         // 1 is returned only so the id check passes, since the kept list is
                         // empty.
                         EXPECT_TRUE(qvtest::writeFile(t.dir.file("quorvel.ini"),
                                                       "[Variables]\r\nUser3=" + LongText("variable").toUtf8()
                                                           + "\r\n[Refresh]\r\nInterval=5\r\n"));
                         return qint64(1);
                     },
                     [](EditorRoundTrip& t, qint64) {
                         TSettingsFormContext context;
                         // The settings path and the program folder both point into the temporary
                         // directory.
                         context.settingsPath = t.dir.file("quorvel.ini");
                         context.programFolder = t.dir.path() + QLatin1Char('/');
                         TSettingsForm form(std::move(context));
                         EditorRoundTrip::showAndOk(form);
                         return form.result() == QDialog::Accepted;
                     },
                     {},
                     [](EditorRoundTrip& t) {
                         // The values read back from the file, one per line, stand for the file in
                         // the before and after lists.
                         return qvsettings::ReadSettingValues(TSettingsFile(t.dir.file("quorvel.ini"))).join('\n');
                     }});
    return cases;
}

}  // namespace

TEST_F(EditorRoundTrip, AnUnchangedOkWritesBackExactlyWhatWasStored)
{
    // All cases run in one test on one database, so rows of earlier cases stay; each kept
    // condition picks rows only by this case's id.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.editor);
        const qint64 id = c.store(*this);
        // A failed store ends the whole test, not only this case, since the ASSERT returns from
        // the test body.
        ASSERT_GT(id, 0);
        QStringList before;
        for (const auto& [table, where] : c.kept)
            before << rows(table, where, {id});
        if (c.also)
            before << c.also(*this);
        // Clearing the prompter makes shown() list only what this editor said.
        prompter.clear();
        // EXPECT rather than ASSERT: a form that did not save is reported, and its rows are still
        // compared.
        EXPECT_TRUE(c.openAndOk(*this, id));
        // "Item saved." is all an editor may say.
        for (const auto& shown : prompter.shown())
            if (shown.text != MSG_ITEMSAVED)
                ADD_FAILURE() << "shown: " << shown.text.toStdString();
        QStringList after;
        for (const auto& [table, where] : c.kept)
            after << rows(table, where, {id});
        if (c.also)
            after << c.also(*this);
        // Entries line up by position: the first kept.size() are table rows and any last one is
        // the file; the failure names that table or the file.
        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i].toStdString(), before[i].toStdString())
                << (i < c.kept.size() ? c.kept[i].first.toStdString() : "the file");
    }
}
