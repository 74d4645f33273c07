// Two users on one database: an editor whose item another user changed or
// deleted after it was opened never saves over that change. It asks "This
// item was changed by another user after you opened it." (Reload reads the
// stored item again, Cancel keeps what was typed) or says the item is gone;
// the editor's own earlier save is no other user's change.

#include "accounting/cashflowform.h"
#include "accounting/movementform.h"
#include "agenda/eventform.h"
#include "contacts/contactform.h"
#include "data/messages.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "database/propertiesform.h"
#include "users/usersform.h"
#include "projects/projectform.h"
#include "projects/projectformlogic.h"
#include "records/documentform.h"
#include "records/passwordform.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using qvi18n::MessageButton;
using qvtest::ScriptedPrompter;

// Fixture: a database file served for several clients, with db giving direct SQL access and client
// a default client. Anna is inserted so projects and flows have a user. A change made through db
// after an editor opens stands for another user's change.
class EditorConflicts : public ::testing::Test {
public:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("office.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        client = served->client(false);
        // Anna is written with raw SQL before any editor opens, so editors load her as stored
        // data.
        anna = insert("INSERT INTO Users(FullName, FirstName) VALUES(?, ?)", {"Anna", "Anna"});
    }

    qint64 insert(const QString& sql, const QVariantList& values)
    {
        // EXPECT rather than ASSERT lets the helper return. On a failed insert it returns 0, which
        // callers catch with ASSERT_GT(id, 0).
        EXPECT_TRUE(db->execute(sql, values)) << db->lastError().toStdString() << " " << sql.toStdString();
        // last_insert_rowid reads the ID of the row this same connection just inserted. The query
        // must follow the insert with nothing written in between.
        const auto id = db->query(QStringLiteral("SELECT last_insert_rowid()"));
        return id ? id->int64(0, 0) : 0;
    }

    QString text(const QString& sql, qint64 id)
    {
        const auto t = db->query(sql, {id});
        // A missing row reads as "(none)", so a deleted row fails any comparison with a stored
        // value.
        return t && t->rowCount() > 0 ? t->text(0, 0) : QStringLiteral("(none)");
    }

    // A project with its one user (OK needs one) and one task.
    qint64 storeProject()
    {
        const qint64 id = insert("INSERT INTO Projects(Title, Note, Status) VALUES(?, ?, 0)", {"Old title", "Old note"});
        insert("INSERT INTO ProjectsUsers(IDProject, IDUser) VALUES(?, ?)", {id, anna});
        // The task's ID is kept so a test can delete that task through another client while the
        // project is loaded.
        taskId = insert("INSERT INTO ProjectsTasks(IDProject, IDUser, IDEvent, Title, Date, Status, Hours, Value) "
                        "VALUES(?, ?, -1, 'Drawings', '2026-05-02T00:00:00', 0, 2, '0.00')",
                        {id, anna});
        return id;
    }

    static void show(QWidget& w)
    {
        w.resize(840, 640);
        w.show();
        // Lets queued events run, so the shown form has finished what showing started before the
        // test types or clicks.
        QApplication::processEvents();
    }

    // The messages shown since the last clear, as texts.
    QStringList shownTexts() const
    {
        QStringList out;
        // Only Message prompts are kept. Colour or other prompts never enter the compared lists.
        for (const auto& s : prompter.shownOf(ScriptedPrompter::What::Message))
            out << s.text;
        return out;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> client;
    ScriptedPrompter prompter;
    qint64 anna = 0;
    qint64 taskId = 0;
};

std::unique_ptr<TProjectForm> OpenProject(orm::RestClient& client, qint64 id)
{
    TProjectFormContext context;
    context.client = &client;
    // Any dialog the form runs modally is answered Rejected at once, so the test never blocks on
    // it.
    context.runModal = [](QDialog&) { return int(QDialog::Rejected); };
    auto form = std::make_unique<TProjectForm>(std::move(context));
    // The ID is set before show, so the form loads that project when shown.
    form->ProjectID = id;
    EditorConflicts::show(*form);
    return form;
}

// Replaces what a person's field holds by typing into it.
void Type(QWidget* field, const QString& text)
{
    field->setFocus();
    // Ctrl+A then Delete clears the field before typing, so the field ends up holding exactly the
    // given text. The keys go through the widget, so its editing signals fire as a person's would.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// The form must have a btnOK child, or the click dereferences null.
void ClickOk(QWidget& form) { form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); }

// The case of the issue, over HTTP with two instances: B saves a title, A
// (opened before) saves a description.
TEST_F(EditorConflicts, ASecondInstancesSaveIsNeverOverwrittenOverHttp)
{
    const qint64 id = storeProject();
    // Both clients come from served with true, the HTTP clients of this test. Form A is opened
    // before B saves, so B's save is a change A has not seen.
    std::unique_ptr<orm::RestClient> a = served->client(true);
    std::unique_ptr<orm::RestClient> b = served->client(true);
    ASSERT_TRUE(a && b);
    auto formA = OpenProject(*a, id);
    auto formB = OpenProject(*b, id);
    auto* titleB = formB->findChild<QLineEdit*>(QStringLiteral("edtTitle"));
    auto* titleA = formA->findChild<QLineEdit*>(QStringLiteral("edtTitle"));
    auto* noteA = formA->findChild<QPlainTextEdit*>(QStringLiteral("memDescription"));
    ASSERT_TRUE(titleA && titleB && noteA);

    Type(titleB, "Title by B");
    ClickOk(*formB);
    ASSERT_EQ(formB->result(), QDialog::Accepted);
    ASSERT_EQ(text("SELECT Title FROM Projects WHERE ID = ?", id), "Title by B");

    // Cancel: nothing written, A keeps what it typed.
    Type(noteA, "Note by A");
    prompter.answerMessage(MessageButton::Cancel);
    ClickOk(*formA);
    // A's OK raises exactly one question, with only Reload and Cancel offered.
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, MSG_ITEMCHANGED);
    EXPECT_EQ(prompter.shown()[0].buttons, MessageButton::Reload | MessageButton::Cancel);
    EXPECT_NE(formA->result(), QDialog::Accepted);
    EXPECT_TRUE(formA->isVisible());
    EXPECT_EQ(noteA->toPlainText(), "Note by A");
    // Cancel reloads nothing: A still shows the old title, and the stored row keeps B's title and
    // the old note.
    EXPECT_EQ(titleA->text(), "Old title");
    EXPECT_EQ(text("SELECT Title FROM Projects WHERE ID = ?", id), "Title by B");
    EXPECT_EQ(text("SELECT Note FROM Projects WHERE ID = ?", id), "Old note");

    // Reload: A shows the stored project, B's title with it, and saves over
    // it only what it types afterwards.
    prompter.clear();
    prompter.answerMessage(MessageButton::Reload);
    ClickOk(*formA);
    // Reload asks the same question once more, then replaces A's fields with the stored row. What
    // A typed before, "Note by A", is gone.
    EXPECT_EQ(shownTexts(), QStringList{MSG_ITEMCHANGED});
    EXPECT_EQ(titleA->text(), "Title by B");
    EXPECT_EQ(noteA->toPlainText(), "Old note");
    prompter.clear();
    Type(noteA, "Note by A");
    // After the reload no question appears. The save keeps B's title and writes only the note A
    // typed afterwards.
    ClickOk(*formA);
    EXPECT_EQ(shownTexts(), QStringList());
    EXPECT_EQ(formA->result(), QDialog::Accepted);
    EXPECT_EQ(text("SELECT Title FROM Projects WHERE ID = ?", id), "Title by B");
    EXPECT_EQ(text("SELECT Note FROM Projects WHERE ID = ?", id), "Note by A");
}

// A task deleted by another user while the project was open: the save says
// the project was changed instead of "Unable to connect to the database!"
// every time, and writes nothing.
TEST_F(EditorConflicts, AStoredTaskDeletedMeanwhileStopsTheSaveAsAChange)
{
    const qint64 id = storeProject();
    // The draft is loaded without a form: customers and users, the project, then its cash flows.
    // MarkLoaded comes last, after all three loads succeed.
    qvprojects::TProjectDraft draft;
    draft.ProjectID = id;
    ASSERT_TRUE(draft.LoadCustomerAndUserLists(*client));
    ASSERT_TRUE(draft.LoadProject(*client));
    ASSERT_TRUE(draft.LoadProjectCashFlows(*client));
    draft.MarkLoaded();
    ASSERT_EQ(draft.tasks.size(), 1);
    draft.tasks[0].title = "Drawings, revised";
    draft.header.Note = "A's note";

    std::unique_ptr<orm::RestClient> other = served->client(false);
    // A second client deletes the one task between the load and the save.
    ASSERT_TRUE(other->remove(TSQLProjectsTasks::info(), taskId));

    EXPECT_FALSE(draft.Save(*client));
    // The save fails and its guard reports Changed. The note stays old and the task count stays 0,
    // so the deleted task is not written back.
    EXPECT_EQ(draft.guard.Stop(), TGuardStop::Changed);
    EXPECT_EQ(text("SELECT Note FROM Projects WHERE ID = ?", id), "Old note");
    EXPECT_EQ(text("SELECT count(*) FROM ProjectsTasks WHERE IDProject = ?", id), "0");
}

// One editor of the table: its stored row, the editor opened on it, its
// save, and the column another user changes.
struct Case {
    // The editor's name, used as the failure trace.
    const char* editor;
    // Stores the row and returns its ID, which must be positive.
    std::function<qint64(EditorConflicts&)> store;
    // Opens and shows an editor on that ID.
    std::function<std::unique_ptr<QWidget>(EditorConflicts&, qint64 id)> open;
    std::function<void(QWidget&)> save;
    const char* table;
    // Table and column are pasted into SQL unquoted, so they must be plain identifiers.
    const char* column;
    // When false, the delete half of the test is skipped for this case.
    bool deletable = true;
};

template <class Form>
std::unique_ptr<QWidget> OpenAccounting(EditorConflicts& t, qint64 id, qint64 Form::*rowId)
{
    // The pointer to member sets whichever ID field the form type uses, before show loads the row.
    auto form = std::make_unique<Form>(TAccountingFormContext{t.client.get(), {}});
    form.get()->*rowId = id;
    EditorConflicts::show(*form);
    return form;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"project",
                     [](EditorConflicts& t) { return t.storeProject(); },
                     [](EditorConflicts& t, qint64 id) -> std::unique_ptr<QWidget> { return OpenProject(*t.client, id); },
                     ClickOk, "Projects", "Title"});
    cases.push_back({"event",
                     [](EditorConflicts& t) {
                         return t.insert("INSERT INTO Agenda(Title, DateFrom, DateTo, AllDay, AllarmWhen, "
                                         "AllarmWhenKind) VALUES('Meeting', '2026-05-02T10:00:00', "
                                         "'2026-05-02T11:00:00', 0, 1, 2)",
                                         {});
                     },
                     [](EditorConflicts& t, qint64 id) -> std::unique_ptr<QWidget> {
                         auto form = std::make_unique<TEventForm>(TEventFormContext{t.client.get(), {}});
                         form->EventID = id;
                         EditorConflicts::show(*form);
                         return form;
                     },
                     ClickOk, "Agenda", "Title"});
    cases.push_back({"common cash flow",
                     [](EditorConflicts& t) {
                         return t.insert("INSERT INTO CommonCashFlows(IDUser, Title, Date, Value) "
                                         "VALUES(?, 'Rent', '2026-05-02T00:00:00', '10.00')",
                                         {t.anna});
                     },
                     [](EditorConflicts& t, qint64 id) {
                         return OpenAccounting<TCommonCashFlowForm>(t, id, &TCommonCashFlowForm::CashFlowID);
                     },
                     ClickOk, "CommonCashFlows", "Title"});
    cases.push_back({"movement",
                     [](EditorConflicts& t) {
                         // A movement needs a recipient other than Anna, so a second user is
                         // stored first.
                         const qint64 bruno = t.insert("INSERT INTO Users(FullName) VALUES('Bruno')", {});
                         return t.insert("INSERT INTO Movements(IDUserSender, IDUserRecipient, Title, Date, Value) "
                                         "VALUES(?, ?, 'Loan', '2026-05-02T00:00:00', '3.00')",
                                         {t.anna, bruno});
                     },
                     [](EditorConflicts& t, qint64 id) {
                         return OpenAccounting<TMovementForm>(t, id, &TMovementForm::MovementID);
                     },
                     ClickOk, "Movements", "Title"});
    // Its fields are blobs: another user's change is a new cipher text.
    cases.push_back({"B movement",
                     [](EditorConflicts& t) {
                         const qint64 bruno = t.insert("INSERT INTO Users(FullName) VALUES('Bruno')", {});
                         // The last three columns are stored as byte arrays, and ccc is the one
                         // the test overwrites.
                         return t.insert("INSERT INTO MovementsB(aaa, bbb, ccc, ddd, eee) VALUES(?, ?, ?, ?, ?)",
                                         {t.anna, bruno, QByteArray("a"), QByteArray("b"), QByteArray("c")});
                     },
                     [](EditorConflicts& t, qint64 id) {
                         return OpenAccounting<TMovementBForm>(t, id, &TMovementBForm::MovementID);
                     },
                     ClickOk, "MovementsB", "ccc"});
    cases.push_back({"document",
                     [](EditorConflicts& t) {
                         return t.insert("INSERT INTO Documents(IDUser, Title, RevisionDate, Filename, Document, Size) "
                                         "VALUES(?, 'Plan', '2026-05-02T00:00:00', 'a.txt', x'41', '1 B')",
                                         {t.anna});
                     },
                     [](EditorConflicts& t, qint64 id) {
                         return OpenAccounting<TDocumentForm>(t, id, &TDocumentForm::DocumentID);
                     },
                     ClickOk, "Documents", "Title"});
    cases.push_back({"password",
                     [](EditorConflicts& t) {
                         // The entry under test, Kind 1, sits in a folder row, Kind 0 with Parent
                         // 0. Its ID is the one returned.
                         const qint64 folder =
                             t.insert("INSERT INTO Password(Parent, Kind, Title) VALUES(0, 0, 'Folder')", {});
                         return t.insert("INSERT INTO Password(Parent, Kind, Title, Site) VALUES(?, 1, 'Bank', 'b')",
                                         {folder});
                     },
                     [](EditorConflicts& t, qint64 id) -> std::unique_ptr<QWidget> {
                         auto form = std::make_unique<TPasswordForm>(TAccountingFormContext{t.client.get(), {}});
                         form->PasswordID = id;
                         // The form's Parent is read back from the stored row, so the editor opens
                         // inside the entry's own folder.
                         form->Parent = t.db->query("SELECT Parent FROM Password WHERE ID = ?", {id})->int64(0, 0);
                         EditorConflicts::show(*form);
                         return form;
                     },
                     ClickOk, "Password", "Title"});
    cases.push_back({"contact",
                     [](EditorConflicts& t) {
                         return t.insert("INSERT INTO Contacts(FullName, PrivateLastName, Role) VALUES('Rossi', 'Rossi', 1)",
                                         {});
                     },
                     [](EditorConflicts& t, qint64 id) -> std::unique_ptr<QWidget> {
                         TContactFormContext context;
                         context.client = t.client.get();
                         auto form = std::make_unique<TContactForm>(std::move(context));
                         form->ContactID = id;
                         EditorConflicts::show(*form);
                         return form;
                     },
                     ClickOk, "Contacts", "FullName"});
    // Anna's row is reused. The manager opens on its list, and the test clicks her row and checks
    // she is the user shown before saving.
    cases.push_back({"users manager",
                     [](EditorConflicts& t) { return t.anna; },
                     [](EditorConflicts& t, qint64 id) -> std::unique_ptr<QWidget> {
                         TUsersFormContext context;
                         context.client = t.client.get();
                         context.programFolder = t.dir.path() + QLatin1Char('/');
                         auto form = std::make_unique<TUsersForm>(std::move(context));
                         EditorConflicts::show(*form);
                         EXPECT_TRUE(qvtest::clickRow(form->findChild<QTableView*>(QStringLiteral("grdUsers")),
                                                      form->UsersGrid().rowOfId(id)));
                         EXPECT_EQ(form->ShownUserId(), id);
                         return form;
                     },
                     [](QWidget& w) { static_cast<TUsersForm&>(w).btnSaveClick(); },
                     "Users", "FirstName"});
    // Version row 1 always exists. deletable is false, so only the change half runs for it.
    cases.push_back({"properties",
                     [](EditorConflicts&) { return qint64(1); },
                     [](EditorConflicts& t, qint64) -> std::unique_ptr<QWidget> {
                         auto form = std::make_unique<TPropertiesForm>(*t.client, QString());
                         EditorConflicts::show(*form);
                         return form;
                     },
                     ClickOk, "Version", "InvoiceParameter1", false});
    return cases;
}

// Every editor: another user's change stops the save (Cancel keeps the
// editor, Reload takes the stored row, after which the save goes through and
// leaves the other user's value); a row deleted meanwhile is said to be so.
TEST_F(EditorConflicts, EveryEditorAsksBeforeSavingOverAnotherUsersChange)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.editor);
        const qint64 id = c.store(*this);
        ASSERT_GT(id, 0);
        std::unique_ptr<QWidget> form = c.open(*this, id);
        // CAST to TEXT lets blob and text columns both compare against the string "theirs".
        const QString read = QStringLiteral("SELECT CAST(%1 AS TEXT) FROM %2 WHERE ID = ?").arg(c.column, c.table);
        const QVariant theirs = QString::fromLatin1(c.table) == "MovementsB" ? QVariant(QByteArray("theirs"))
                                                                             : QVariant(QStringLiteral("theirs"));
        // This update runs after the editor loaded the row, so the editor's save must meet another
        // user's change.
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(c.table, c.column),
                                {theirs, id}));

        // The hidden movements' editor is never translated: its words are Italian.
        const bool italian = QString::fromLatin1(c.table) == "MovementsB";
        const QString changed =
            italian ? QStringLiteral("Questo elemento \u00E8 stato modificato da un altro utente dopo che lo hai aperto.")
                    : MSG_ITEMCHANGED;
        const QString deleted =
            italian ? QStringLiteral("Questo elemento \u00E8 stato eliminato da un altro utente dopo che lo hai aperto.\n"
                                     "Ci\u00F2 che hai scritto \u00E8 ancora nella finestra; non pu\u00F2 essere salvato.")
                    : MSG_ITEMDELETED;
        prompter.clear();
        prompter.answerMessage(MessageButton::Cancel);
        c.save(*form);
        // Cancel shows the one changed message and leaves the form open, with the stored value
        // untouched.
        EXPECT_EQ(shownTexts(), QStringList{changed});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(text(read, id), "theirs");

        prompter.clear();
        prompter.answerMessage(MessageButton::Reload);
        c.save(*form);
        EXPECT_EQ(shownTexts(), QStringList{changed});
        prompter.clear();
        // Reload took the stored row, so this save with no scripted answer must show MSG_ITEMSAVED
        // or nothing, and leaves "theirs" stored.
        c.save(*form);
        for (const QString& shown : shownTexts())
            EXPECT_EQ(shown, MSG_ITEMSAVED);
        EXPECT_EQ(text(read, id), "theirs");

        if (!c.deletable)
            continue;
        // A fresh editor loads the row before it is deleted, so the deletion happens after the
        // editor opened it.
        form = c.open(*this, id);
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.table), {id}));
        prompter.clear();
        c.save(*form);
        // The users manager lists its users: one gone is said to be, and dropped.
        const bool manager = QString::fromLatin1(c.table) == "Users";
        EXPECT_EQ(shownTexts(), QStringList{manager ? MSG_ITEMNOLONGEREXISTS : deleted});
        EXPECT_TRUE(form->isVisible());
        // The row count stays 0, so the save did not insert the deleted row again.
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(c.table), id), "0");
    }
}

// The editor's own earlier save is no other user's change: the users
// manager stays open after its Save, and saves again.
TEST_F(EditorConflicts, AnEditorsOwnEarlierSaveIsNoConflict)
{
    TUsersFormContext context;
    context.client = client.get();
    context.programFolder = dir.path() + QLatin1Char('/');
    TUsersForm form(std::move(context));
    show(form);
    // One form saves twice on the same user. The second save must not take the first for another
    // user's change.
    ASSERT_TRUE(qvtest::clickRow(form.findChild<QTableView*>(QStringLiteral("grdUsers")), form.UsersGrid().rowOfId(anna)));
    auto* first = form.findChild<QLineEdit*>(QStringLiteral("insItemFirstName"));
    ASSERT_NE(first, nullptr);
    Type(first, "Annalisa");
    EXPECT_TRUE(form.btnSaveClick());
    Type(first, "Annamaria");
    EXPECT_TRUE(form.btnSaveClick());
    // Both saves report MSG_ITEMSAVED, and the second name is the one stored.
    EXPECT_EQ(shownTexts(), QStringList({MSG_ITEMSAVED, MSG_ITEMSAVED}));
    EXPECT_EQ(text("SELECT FirstName FROM Users WHERE ID = ?", anna), "Annamaria");
}

}  // namespace
