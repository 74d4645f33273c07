// The users manager: the users list with its in-use pictures, the invoice
// templates, the save of a user with its account (digests written only when
// typed, names another account signs in with refused, one transaction), the
// delete with its account, the transfer of the administrator role, and the
// window over them in-process and over HTTP.

#include "data/messages.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "users/usersform.h"
#include "users/usersformlogic.h"
#include "platform/i18n/languagemanager.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/support/windowsupport.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using namespace qvusers;
using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// The ten columns that name a user, as rows that name user 'id'.
struct Link {
    const char* table;
    const char* column;
};
// Movements appears twice, once per direction, so ten entries cover nine tables. Later tests pick
// entries by fixed index: entry 0 is AgendaUsers, entry 3 is Movements' recipient and entry 9 is
// ProjectsUsers.
const Link kLinks[] = {
    {"AgendaUsers", "IDUser"},     {"CommonCashFlows", "IDUser"},   {"Documents", "IDUser"},
    {"Movements", "IDUserRecipient"}, {"Movements", "IDUserSender"}, {"ProjectsTasks", "IDUser"},
    {"ProjectsDocuments", "IDUser"}, {"InvoicesUsers", "IDUser"},   {"ProjectsFlows", "IDUser"},
    {"ProjectsUsers", "IDUser"},
};

// Each test gets its own database file served by ServedDatabase. `own` is an in-process client for
// the code under test, while `db` reaches the tables directly to arrange rows and read results
// around that code.
class UsersDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file lives in the fixture's own temporary folder, so no test sees rows left by
        // another.
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("office.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        own = served->client(false);
        // The tests rely on exactly one user holding the role at the start, and keep its ID for
        // their expectations.
        const auto admin = db->query("SELECT ID FROM Users WHERE AsAdministrator = 1");
        ASSERT_EQ(admin->rowCount(), 1);
        administratorId = admin->int64(0, 0);
    }

    void TearDown() override
    {
        // The client is released before the served database it was made from.
        own.reset();
        served.reset();
    }

    // A user row, with an account when a logon name is given.
    qint64 addUser(const QString& fullName, const QString& logon = {}, const QString& password = {})
    {
        // Rows are added through `db` rather than the code under test, so a test's setup does not
        // depend on the save it checks.
        TSQLUsers u;
        u.FullName = fullName;
        u.AccessReadProject = true;
        if (!logon.isEmpty()) {
            TSQLAuthUser a;
            a.LogonName = logon;
            a.DisplayName = fullName;
            // An empty password leaves the digest empty instead of digesting the empty string,
            // which matches what a save stores for an account with no password.
            a.PasswordHashHexa = password.isEmpty() ? QString() : PasswordDigest(password);
            // 2 is the group the tests expect of an account without the administrator role; the
            // transfer test moves accounts between 2 and 1.
            a.GroupRights = 2;
            // The account is added first so its ID can go into AuthUserID; a non-positive ID marks
            // a failed insert and is reported, not asserted, so the user row is still added.
            u.AuthUserID = qint32(db->add(a));
            EXPECT_GT(u.AuthUserID, 0) << db->lastError().toStdString();
        }
        const qint64 id = db->add(u);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    void link(const Link& l, qint64 user)
    {
        // Only the user column is filled; table and column are spliced into the SQL text, so they
        // must be plain identifiers like those in kLinks.
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO %1(%2) VALUES(?)").arg(l.table, l.column), {user}))
            << db->lastError().toStdString();
    }

    QVariant cell(const QString& sql, const QVariantList& values = {})
    {
        const auto rows = db->query(sql, values);
        // A failed query or an empty result gives an invalid QVariant, so callers converting it
        // get 0 or an empty string.
        return rows && rows->rowCount() ? rows->value(0, 0) : QVariant();
    }
    QString digestOf(qint64 account)
    {
        return cell("SELECT PasswordHashHexa FROM AuthUser WHERE ID = ?", {account}).toString();
    }
    // A user without an account has no AuthUserID, which this reads as 0.
    qint64 accountOf(qint64 user) { return cell("SELECT AuthUserID FROM Users WHERE ID = ?", {user}).toLongLong(); }
    bool signsIn(const QString& logon, const QString& password, bool overHttp = false)
    {
        // A fresh client for each call, so the sign-in reflects what is stored at that moment;
        // overHttp picks the HTTP transport over the in-process one.
        orm::RestClient c(*served->model, served->transport(overHttp));
        return c.login(logon, password);
    }
    // Every row of both tables, to compare before and after.
    QString snapshot()
    {
        // Every cell is joined with '|' in ID order, so any changed, added or removed row in
        // either table changes the text.
        QString s;
        for (const char* table : {"Users", "AuthUser"}) {
            const auto rows = db->query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
            for (int r = 0; r < rows->rowCount(); ++r)
                for (int c = 0; c < rows->columnCount(); ++c)
                    s += rows->value(r, c).toString() + QLatin1Char('|');
        }
        return s;
    }

    // Declared first, so it is destroyed last, after the database file inside it is closed.
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
    qint64 administratorId = 0;
};

// ---------------------------------------------------------------------------
// The list and the templates

TEST_F(UsersDatabase, AUserNamedInAnyOfTheTenColumnsIsInUse)
{
    // This user is linked nowhere, so it is the only one expected with the plain picture.
    const qint64 free = addUser("Zeta Free");
    QList<qint64> linked;
    for (const Link& l : kLinks) {
        // Each name carries its table and column, so SCOPED_TRACE shows which link was not seen.
        linked << addUser(QStringLiteral("Linked %1.%2").arg(l.table, l.column));
        link(l, linked.back());
    }
    // Linking the administrator too checks the combined picture for a user that is both
    // administrator and in use.
    link(kLinks[0], administratorId);
    const auto rows = LoadUserList(*own);
    ASSERT_TRUE(rows.has_value());
    // 12 rows: the administrator, the free user and one user for each of the ten links.
    ASSERT_EQ(rows->size(), 12);
    for (const TUserListRow& r : *rows) {
        SCOPED_TRACE(r.fullName.toStdString());
        const int expected = r.id == administratorId ? uiAdministratorInUse : r.id == free ? uiUser : uiUserInUse;
        EXPECT_EQ(r.image, expected);
    }
    // Rows come sorted by full name: "Administrator" before every "Linked …" name, and "Zeta Free"
    // last.
    EXPECT_EQ(rows->front().fullName, QStringLiteral("Administrator"));  // by full name
    EXPECT_EQ(rows->back().id, free);
}

TEST(UsersTemplates, EveryFrfFileOfTheTemplatesFolderHiddenOnesIncludedByName)
{
    qvtest::TempDir dir;
    // The templates folder does not exist yet, which gives an empty list rather than a failure.
    EXPECT_TRUE(InvoiceTemplates(dir.path()).isEmpty());
    // A folder whose name ends in .frf must not be listed as a template.
    QDir().mkpath(dir.file("templates/folder.frf"));
    for (const char* name : {"b.frf", "A.frf", ".hidden.frf", "notes.txt", "c.FRF.bak"})
        ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("templates/") + name), "x"));
    // The path is given with a trailing slash; only the three regular .frf files are returned, the
    // hidden one among them, while .txt and .FRF.bak are left out.
    EXPECT_EQ(InvoiceTemplates(dir.path() + "/"), (QStringList{".hidden.frf", "A.frf", "b.frf"}));
}

// ---------------------------------------------------------------------------
// Save

TEST_F(UsersDatabase, SaveWritesTheDigestOnlyWhenAPasswordIsTypedOverEitherTransport)
{
    // The user starts without an account, so the first step must create one.
    const qint64 id = addUser("Rossi Mario");
    struct Step {
        const char* name;
        bool overHttp;
        const char* logon;
        const char* password;
        bool signsWith;  // the last password typed signs in
    };
    // Steps run in order on the same user, each loading what the previous one saved; the logon
    // name changes case and then changes entirely.
    const Step steps[] = {
        {"a new account without a password has an empty digest", false, "mario", "", false},
        {"a typed password sets it", false, "mario", "first secret", true},
        {"a blank password keeps it", false, "Mario", "", true},
        {"over HTTP a blank password keeps it too", true, "mario.rossi", "", true},
        {"over HTTP a typed one replaces it", true, "mario.rossi", "second secret", true},
    };
    QString lastPassword;
    qint64 account = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A new client per step, over the transport the step names.
        auto client = s.overHttp ? served->client(true) : served->client(false);
        TSQLUsers user;
        TUserAccount shown;
        ASSERT_TRUE(LoadUser(*client, id, &user, &shown));
        // The shown account is 0 before the first save and then the one that save created: later
        // saves reuse it instead of adding accounts.
        EXPECT_EQ(shown.id, account);
        TUserSave save{&user, false, QString::fromLatin1(s.logon), QString::fromLatin1(s.password), shown.id};
        ASSERT_EQ(SaveUser(*client, save), TUserSaveResult::Saved);
        account = save.accountId;
        ASSERT_GT(account, 0);
        EXPECT_EQ(accountOf(id), account);
        // Only a typed password replaces lastPassword; a blank one leaves the previous digest in
        // force.
        if (*s.password)
            lastPassword = QString::fromLatin1(s.password);
        // For example, at the step "Mario" with a blank password, lastPassword is still "first
        // secret", so the digest must be that of "first secret" and "Mario" signs in with it.
        if (lastPassword.isEmpty()) {
            EXPECT_EQ(digestOf(account), QString());
            EXPECT_FALSE(signsIn(QString::fromLatin1(s.logon), QString()));
        } else {
            EXPECT_EQ(digestOf(account), PasswordDigest(lastPassword));
            EXPECT_TRUE(signsIn(QString::fromLatin1(s.logon), lastPassword));
        }
        // The logon name is stored exactly as typed, case included.
        EXPECT_EQ(cell("SELECT LogonName FROM AuthUser WHERE ID = ?", {account}).toString(), s.logon);
        // Saving keeps the account's group at 2 on every step.
        EXPECT_EQ(cell("SELECT GroupRights FROM AuthUser WHERE ID = ?", {account}).toInt(), 2);
    }
    EXPECT_EQ(cell("SELECT count(*) FROM AuthUser").toInt(), 5);  // three built in, the administrator, Mario
}

TEST_F(UsersDatabase, SaveRefusesNamesOthersSignInWithAndEmptyNamesAndAFailedStepChangesNothing)
{
    // Anna has an account and a password; Luca has an account without one.
    const qint64 id = addUser("Bianchi Anna", "anna", "anna secret");
    addUser("Verdi Luca", "luca");
    struct Case {
        const char* name;
        const char* logon;
        const char* password;
        TUserSaveResult expected;
    };
    // Names are compared without regard to case, and a name of blanks counts as empty.
    const Case cases[] = {
        {"a built-in account's name in other letters", "ADMIN", "", TUserSaveResult::LogonNameInUse},
        {"another user's name", "Luca", "x", TUserSaveResult::LogonNameInUse},
        {"the administrator's", "administrator", "", TUserSaveResult::LogonNameInUse},
        {"no name while an account exists", "", "", TUserSaveResult::LogonNameEmpty},
        {"blanks for a name", "  ", "", TUserSaveResult::LogonNameEmpty},
    };
    // One snapshot before all cases: each refused save must leave both tables unchanged, the
    // changed full name included.
    const QString before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSQLUsers user;
        TUserAccount shown;
        ASSERT_TRUE(LoadUser(*own, id, &user, &shown));
        // The changed full name shows that a refused save does not write the user row either.
        user.FullName = "Changed";
        TUserSave save{&user, false, QString::fromLatin1(c.logon), QString::fromLatin1(c.password), shown.id};
        EXPECT_EQ(SaveUser(*own, save), c.expected);
        EXPECT_EQ(snapshot(), before);
    }

    // No name and no account: the row is saved, and no account made.
    const qint64 plain = addUser("Neri Sara");
    {
        TSQLUsers user;
        TUserAccount shown;
        ASSERT_TRUE(LoadUser(*own, plain, &user, &shown));
        TUserSave save{&user, false, QString(), QString(), 0};
        EXPECT_EQ(SaveUser(*own, save), TUserSaveResult::Saved);
        EXPECT_EQ(save.accountId, 0);
        EXPECT_EQ(accountOf(plain), 0);
        // ... but a password with no name is refused.
        save.password = "secret";
        EXPECT_EQ(SaveUser(*own, save), TUserSaveResult::LogonNameEmpty);
    }

    // The row's write fails after the account's: neither stays.
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE UPDATE ON Users BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString beforeFailure = snapshot();
    // Both users are tried: for Anna the account is changed, for Sara one is created; either way
    // the snapshot proves the account step was undone.
    for (const qint64 who : {id, plain}) {
        TSQLUsers user;
        TUserAccount shown;
        ASSERT_TRUE(LoadUser(*own, who, &user, &shown));
        TUserSave save{&user, true, QStringLiteral("new name %1").arg(who), QStringLiteral("new secret"), shown.id};
        EXPECT_EQ(SaveUser(*own, save), TUserSaveResult::Failed);
        // On failure the save's account ID goes back to the one shown, which is 0 again for Sara.
        EXPECT_EQ(save.accountId, shown.id);
        EXPECT_EQ(snapshot(), beforeFailure);
    }
    // Anna's old password still works, so the failed "new secret" was not kept.
    EXPECT_TRUE(signsIn("anna", "anna secret"));
}

// ---------------------------------------------------------------------------
// Delete

TEST_F(UsersDatabase, DeleteTakesOnlyAFreeUserWithItsAccountTestedInsideTheDelete)
{
    struct Case {
        const char* name;
        bool linked;
        bool administrator;
        TUserDeleteResult expected;
        bool deletedElsewhere = false;
    };
    const Case cases[] = {
        {"free", false, false, TUserDeleteResult::Deleted},
        {"named in a project", true, false, TUserDeleteResult::InUse},
        {"an administrator", false, true, TUserDeleteResult::Administrator},
        {"deleted by another administrator first", false, false, TUserDeleteResult::Gone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's index in the array gives it its own logon, user0 to user3.
        const QString logon = QStringLiteral("user%1").arg(int(&c - cases));
        const qint64 id = addUser(QString::fromLatin1(c.name), logon, "pw");
        const qint64 account = accountOf(id);
        // What the grid showed was read before this: the test runs in the delete itself.
        if (c.linked)
            link(kLinks[9], id);
        // The role is given after the user is added, as happens when it was transferred since the
        // grid was filled.
        if (c.administrator)
            ASSERT_TRUE(db->execute("UPDATE Users SET AsAdministrator = 1 WHERE ID = ?", {id}));
        // Only the user row is removed, leaving its account in place.
        if (c.deletedElsewhere)
            ASSERT_TRUE(db->execute("DELETE FROM Users WHERE ID = ?", {id}));
        // HTTP is tried first, then in-process. The loop stops after a delete, since the second
        // try would find the user gone; refused cases must give the same answer over both.
        for (bool overHttp : {true, false}) {
            auto client = served->client(overHttp);
            const TUserDeleteResult result = DeleteUser(*client, id);
            EXPECT_EQ(result, c.expected);
            if (result == TUserDeleteResult::Deleted)
                break;
        }
        const bool gone = c.expected == TUserDeleteResult::Deleted;
        if (c.deletedElsewhere) {
            // Its account is another administrator's to remove: nothing written here.
            EXPECT_EQ(cell("SELECT count(*) FROM AuthUser WHERE ID = ?", {account}).toInt(), 1);
            continue;
        }
        // A deleted user loses both rows and can no longer sign in; a refused one keeps both and
        // still signs in.
        EXPECT_EQ(cell("SELECT count(*) FROM Users WHERE ID = ?", {id}).toInt(), gone ? 0 : 1);
        EXPECT_EQ(cell("SELECT count(*) FROM AuthUser WHERE ID = ?", {account}).toInt(), gone ? 0 : 1);
        EXPECT_EQ(signsIn(logon, "pw"), !gone);
    }
}

// ---------------------------------------------------------------------------
// Select as administrator

TEST_F(UsersDatabase, TheAdministratorRoleMovesWithTheAccountGroupsInOneStep)
{
    const qint64 b = addUser("Bruno", "bruno", "pw");
    const qint64 plain = addUser("Plain");
    // Plain has no account, so the role cannot pass to it, and the administrator keeps it.
    EXPECT_EQ(SelectAdministrator(*own, plain), TAdministratorResult::NoAccount);
    EXPECT_EQ(cell("SELECT AsAdministrator FROM Users WHERE ID = ?", {administratorId}).toInt(), 1);

    auto http = served->client(true);
    ASSERT_EQ(SelectAdministrator(*http, b), TAdministratorResult::Done);
    // After the transfer exactly one user holds the role, and it is Bruno.
    const auto admins = db->query("SELECT ID FROM Users WHERE AsAdministrator = 1");
    ASSERT_EQ(admins->rowCount(), 1);
    EXPECT_EQ(admins->int64(0, 0), b);
    TSQLUsers old;
    ASSERT_TRUE(db->retrieve(administratorId, old));
    // The former administrator loses its write rights and invoice use.
    EXPECT_FALSE(old.AccessWriteProject || old.AccessWriteSettings || old.AccessWriteReports || old.InvoiceUse);
    TSQLUsers now;
    ASSERT_TRUE(db->retrieve(b, now));
    EXPECT_TRUE(now.AccessReadProject && now.AccessWriteProject && now.AccessReadReports && now.AccessWriteReports
                && now.InvoiceUse && now.AccessWriteSettings);
    // Groups move with the role: 2 for the former administrator's account and 1 for the new one.
    EXPECT_EQ(cell("SELECT GroupRights FROM AuthUser WHERE ID = ?", {old.AuthUserID}).toInt(), 2);
    EXPECT_EQ(cell("SELECT GroupRights FROM AuthUser WHERE ID = ?", {now.AuthUserID}).toInt(), 1);
    EXPECT_EQ(cell("SELECT GroupRights FROM AuthUser WHERE LogonName = 'Admin'").toInt(), 1);  // built in: untouched

    // A failed step rolls every step back.
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE UPDATE OF GroupRights ON AuthUser WHEN NEW.GroupRights = 1 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString before = snapshot();
    // The snapshot proves that every step before the failing one was rolled back.
    EXPECT_EQ(SelectAdministrator(*own, administratorId), TAdministratorResult::Failed);
    EXPECT_EQ(snapshot(), before);
}

// ---------------------------------------------------------------------------
// The window

class UsersWindow : public UsersDatabase {
protected:
    void SetUp() override
    {
        UsersDatabase::SetUp();
        // English texts are loaded, so the shown messages can be compared with the message
        // constants.
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        // Two templates in the program folder, so the template box offers exactly a.frf and b.frf.
        QDir().mkpath(dir.file("program/templates"));
        for (const char* name : {"a.frf", "b.frf"})
            ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("program/templates/") + name), "x"));
    }

    std::unique_ptr<TUsersForm> open(orm::RestClient* client = nullptr)
    {
        TUsersFormContext context;
        context.client = client ? client : own.get();
        context.programFolder = dir.file("program") + "/";
        // Only key User3 has a stored value; the add test expects it in Variable3 and the defaults
        // elsewhere.
        context.readVariable = [](const QString& key, const QString& fallback) {
            return key == "User3" ? QStringLiteral("from the settings") : fallback;
        };
        // Printing goes to a PDF in the temporary folder and is accepted without a dialog, so the
        // print test can read the result.
        context.askPrinter = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(dir.file("document.pdf"));
            return true;
        };
        auto form = std::make_unique<TUsersForm>(std::move(context));
        // The window is shown, so clicks, key presses and focus reach its controls.
        form->show();
        return form;
    }

    template <class T>
    static T* control(TUsersForm& form, const char* name)
    {
        // Controls are found by object name; a missing one is recorded as a failure with its name.
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Rows are found by user ID, since their order depends on the sort by full name.
    static void select(TUsersForm& form, qint64 id) { form.UsersList().selectRow(form.UsersGrid().rowOfId(id)); }
    static int imageOf(TUsersForm& form, qint64 id) { return form.UsersGrid().picture(form.UsersGrid().rowOfId(id)); }

    // Every test's prompts go to this prompter, which gives scripted answers and records each
    // message shown.
    qvtest::ScriptedPrompter prompter;
};

TEST_F(UsersWindow, EveryItemRoundTripsInItsOwnColumnAndTheFirstUserShowsItsOwnTemplate)
{
    TSQLUsers first;
    // "Aaron" sorts before "Administrator", so this user is the one shown when the window opens.
    first.FullName = "Aaron";
    first.InvoiceTemplate = "b.frf";
    ASSERT_GT(db->add(first), 0);
    TSQLUsers gone;
    gone.FullName = "Zed";
    gone.InvoiceTemplate = "gone.frf";
    // Zed's template is missing from the folder.
    const qint64 zed = db->add(gone);

    auto form = open();
    EXPECT_EQ(form->ShownUserId(), first.ID);
    EXPECT_EQ(control<QComboBox>(*form, "insItemInvoiceTemplate")->currentText(), QStringLiteral("b.frf"));
    // Only the two files found are offered; a stored name is not added to the list.
    EXPECT_EQ(control<QComboBox>(*form, "insItemInvoiceTemplate")->count(), 2);
    select(*form, zed);
    // A stored template that is not in the folder selects nothing, leaving the index at -1.
    EXPECT_EQ(control<QComboBox>(*form, "insItemInvoiceTemplate")->currentIndex(), -1);

    // Each item gets a text of its own with letters outside ASCII.
    const orm::TableInfo& table = TSQLUsers::info();
    // Dates get day index % 27 + 1, so every date differs and stays valid in May; the item at
    // index 30, for example, gets day 4.
    for (const TUserItem& item : UserItems()) {
        const QString control = QString::fromLatin1(item.control);
        if (item.kind == TUserItemKind::Date)
            form->SetItemDate(control, QDate(1990, 5, int(&item - UserItems().data()) % 27 + 1));
        else if (auto* line = form->findChild<QLineEdit*>(control))
            line->setText(QStringLiteral("%1 àèìòù €").arg(item.column));
        else
            form->findChild<QComboBox*>(control)->setCurrentText(QStringLiteral("%1 Città").arg(item.column));
    }
    // Index 1 of the invoice-use box turns the use on, as the stored InvoiceUse shows below.
    control<QComboBox>(*form, "insItemInvoiceUse")->setCurrentIndex(1);
    // Index 0 is a.frf, replacing Zed's missing template.
    control<QComboBox>(*form, "insItemInvoiceTemplate")->setCurrentIndex(0);
    control<QSpinBox>(*form, "insItemInvoiceParameter5")->setValue(-7);
    control<QTableWidget>(*form, "grdActions")->item(4, 2)->setCheckState(Qt::Checked);  // accounting, write
    ASSERT_TRUE(form->btnSaveClick());
    // The last message shown is the one for a saved item.
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_ITEMSAVED);

    TSQLUsers stored;
    ASSERT_TRUE(db->retrieve(zed, stored));
    for (const TUserItem& item : UserItems()) {
        SCOPED_TRACE(item.column);
        // Each item is read back from the stored row by its column name.
        const QString value = stored.value(table.fieldIndex(QString::fromLatin1(item.column))).toString();
        if (item.kind == TUserItemKind::Date)
            EXPECT_EQ(value, QStringLiteral("1990-05-%1T00:00:00").arg(int(&item - UserItems().data()) % 27 + 1, 2, 10, QLatin1Char('0')));
        else if (item.kind == TUserItemKind::Country)
            EXPECT_EQ(value, QStringLiteral("%1 Città").arg(item.column));
        else
            EXPECT_EQ(value, QStringLiteral("%1 àèìòù €").arg(item.column));
    }
    EXPECT_TRUE(stored.InvoiceUse);
    EXPECT_EQ(stored.InvoiceTemplate, QStringLiteral("a.frf"));
    EXPECT_EQ(stored.InvoiceParameter5, -7);
    // Only the write box was checked, so only the write right is stored.
    EXPECT_TRUE(stored.AccessWriteAccouting);
    EXPECT_FALSE(stored.AccessReadAccouting);
    // The grid shows "Last First"; the full name is stored as typed.
    EXPECT_EQ(form->UsersGrid().text(form->UsersGrid().rowOfId(zed), 3), QStringLiteral("LastName àèìòù € FirstName àèìòù €"));
    EXPECT_EQ(stored.FullName, QStringLiteral("FullName àèìòù €"));

    // And back into the same items.
    auto again = open();
    select(*again, zed);
    for (const TUserItem& item : UserItems()) {
        SCOPED_TRACE(item.column);
        const QString control = QString::fromLatin1(item.control);
        // The loop checks the line edits only; one country box and the template box are checked
        // after it.
        if (item.kind == TUserItemKind::Line)
            EXPECT_EQ(again->findChild<QLineEdit*>(control)->text(), QStringLiteral("%1 àèìòù €").arg(item.column));
    }
    EXPECT_EQ(control<QComboBox>(*again, "insItemBirthCountry")->currentText(), QStringLiteral("BirthCountry Città"));
    EXPECT_EQ(control<QComboBox>(*again, "insItemInvoiceTemplate")->currentText(), QStringLiteral("a.frf"));
    EXPECT_EQ(control<QTableWidget>(*again, "grdActions")->item(4, 2)->checkState(), Qt::Checked);
}

TEST_F(UsersWindow, AClickLoadsTheUserClickedAndSaveWritesThatUserOnly)
{
    TSQLUsers rinaldi;
    rinaldi.FirstName = "Paolo";
    rinaldi.LastName = "Rinaldi";
    rinaldi.FullName = "Rinaldi Paolo";
    rinaldi.InvoiceTemplate = "b.frf";
    ASSERT_GT(db->add(rinaldi), 0);
    // The columns a save could change, joined into one text so a single comparison covers them
    // all.
    const auto row = [this](qint64 id) {
        return cell("SELECT FirstName || '|' || LastName || '|' || FullName || '|' || AuthUserID || '|' || "
                    "AsAdministrator || '|' || InvoiceTemplate FROM Users WHERE ID = ?",
                    {id})
            .toString();
    };
    const QString rinaldiBefore = row(rinaldi.ID);
    const QString administratorBefore = row(administratorId);

    auto form = open();
    // A size large enough for the rows to be visible and clickable.
    form->resize(840, 640);
    QTableView* grid = control<QTableView>(*form, "grdUsers");
    ASSERT_EQ(form->ShownUserId(), administratorId);  // the first row, by full name
    // The clicks alternate and end on Rinaldi, so a stale load would show the administrator's
    // data.
    for (const qint64 id : {rinaldi.ID, administratorId, rinaldi.ID}) {
        ASSERT_TRUE(qvtest::clickRow(grid, form->UsersGrid().rowOfId(id)));
        EXPECT_EQ(form->ShownUserId(), id);
    }
    EXPECT_EQ(control<QLineEdit>(*form, "insItemFirstName")->text(), QStringLiteral("Paolo"));
    EXPECT_EQ(control<QComboBox>(*form, "insItemInvoiceTemplate")->currentText(), QStringLiteral("b.frf"));
    // A save with nothing edited must write Rinaldi's row as it was and leave the administrator's
    // untouched.
    ASSERT_TRUE(form->btnSaveClick());
    EXPECT_EQ(row(rinaldi.ID), rinaldiBefore);
    EXPECT_EQ(row(administratorId), administratorBefore);

    // The arrow keys move the same way.
    grid->setFocus();
    // The administrator sorts first, so Up from Rinaldi selects it and loads its fields.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(form->ShownUserId(), administratorId);
    EXPECT_EQ(control<QLineEdit>(*form, "insItemFullName")->text(), cell("SELECT FullName FROM Users WHERE ID = ?", {administratorId}).toString());
}

TEST_F(UsersWindow, AddSaveTransferAndDeleteThroughTheWindowOverHttp)
{
    const qint64 busy = addUser("Busy", "busy", "pw");
    // Busy is named as a movement's recipient, so it is in use from the start.
    link(kLinks[3], busy);
    auto http = served->client(true);
    auto form = open(http.get());
    EXPECT_EQ(imageOf(*form, busy), uiUserInUse);
    // The administrator is linked nowhere yet, so it shows the administrator picture without the
    // in-use mark.
    EXPECT_EQ(imageOf(*form, administratorId), uiAdministrator);

    form->btnAddClick();
    // Add writes the new row at once, so it already has an ID.
    const qint64 added = form->ShownUserId();
    ASSERT_GT(added, 0);
    EXPECT_EQ(control<QLineEdit>(*form, "insItemFullName")->text(), QStringLiteral("New User"));
    // Variable3 comes from the settings reader; Variable1 gets the default text instead.
    EXPECT_EQ(control<QLineEdit>(*form, "insItemVariable3")->text(), QStringLiteral("from the settings"));
    EXPECT_EQ(control<QLineEdit>(*form, "insItemVariable1")->text(), QStringLiteral("[FirstName] [LastName]"));
    EXPECT_EQ(control<QTabWidget>(*form, "pcUser")->currentWidget()->objectName(), QStringLiteral("pagGeneral"));

    // Without an account it cannot take the role.
    form->btnAdministratorClick();
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_ADMINNOACCOUNT);
    // "Busy" differs from Busy's own logon only in case, which still counts as in use.
    control<QLineEdit>(*form, "edtUsername")->setText("Busy");
    EXPECT_FALSE(form->btnSaveClick());
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_USERNAMEINUSE);
    // A refused name stays in the box as typed for the user to correct.
    EXPECT_EQ(control<QLineEdit>(*form, "edtUsername")->text(), QStringLiteral("Busy"));  // kept as typed
    control<QLineEdit>(*form, "edtUsername")->setText("newcomer");
    control<QLineEdit>(*form, "edtPassword")->setText("its secret");
    ASSERT_TRUE(form->btnSaveClick());
    EXPECT_TRUE(signsIn("newcomer", "its secret", true));

    form->btnAdministratorClick();
    // With an account in place, the transfer succeeds and the pictures of both users swap.
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_ADMINNEW);
    EXPECT_EQ(imageOf(*form, added), uiAdministrator);
    EXPECT_EQ(imageOf(*form, administratorId), uiUser);
    // The first right of the actions grid is now checked for the new administrator.
    EXPECT_EQ(control<QTableWidget>(*form, "grdActions")->item(0, 2)->checkState(), Qt::Checked);
    // The role went with the transfer: over the network the former
    // administrator changes no user any more; the new one does, and saving
    // keeps its group and its password.
    EXPECT_FALSE(form->btnSaveClick());
    // A client signed in as the new administrator replaces the one signed in as the former.
    http = served->client(true, "newcomer", "its secret");
    form = open(http.get());
    select(*form, added);
    // The password box is blank, so saving keeps the existing digest and the group 1 set by the
    // transfer.
    ASSERT_TRUE(form->btnSaveClick());
    EXPECT_EQ(cell("SELECT GroupRights FROM AuthUser WHERE LogonName = 'newcomer'").toInt(), 1);
    EXPECT_TRUE(signsIn("newcomer", "its secret", true));

    // Delete: the administrator and the user in use are refused before the question.
    prompter.clear();
    select(*form, added);
    form->btnDeleteClick();
    select(*form, busy);
    form->btnDeleteClick();
    const auto boxes = prompter.shownOf(What::Message);
    // Two messages and no question: both refusals come before the delete is asked for.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, MSG_ADMINDEL);
    EXPECT_EQ(boxes[1].text, MSG_BLOCKEDITEMSDEL);

    // A free user named elsewhere after the grid was filled stays, shown as it is now.
    select(*form, administratorId);
    // The link is added after the grid was filled, so the grid still shows the user as free.
    link(kLinks[0], administratorId);
    // Yes is queued for the question, which this time is asked.
    prompter.answerMessage(MessageButton::Yes);
    form->btnDeleteClick();
    // The check made inside the delete refuses it, and the user's picture is refreshed to in use.
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_BLOCKEDITEMSDEL);
    EXPECT_EQ(imageOf(*form, administratorId), uiUserInUse);
    EXPECT_EQ(cell("SELECT count(*) FROM Users WHERE ID = ?", {administratorId}).toInt(), 1);

    // Free again: the window opened anew shows it so, and it goes with its account.
    ASSERT_TRUE(db->execute("DELETE FROM AgendaUsers"));
    form = open(http.get());
    select(*form, administratorId);
    prompter.answerMessage(MessageButton::Yes);
    form->btnDeleteClick();
    EXPECT_EQ(form->UsersGrid().rowOfId(administratorId), -1);
    // After the delete the first remaining row is the one shown.
    EXPECT_EQ(form->ShownUserId(), form->UsersGrid().rowId(0));
    // The former administrator's account went with it, so its served password no longer signs in.
    EXPECT_FALSE(signsIn("administrator", QString::fromLatin1(qvtest::kServedPassword), true));
}

TEST_F(UsersWindow, ThePictureLoadsPrintsOnOnePageAndIsStoredOrRemoved)
{
    auto form = open();
    // A plain picture whose size is checked after a failed load.
    QImage picture(140, 70, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x60, 0xA0));
    ASSERT_TRUE(picture.save(dir.file("card.png")));
    ASSERT_TRUE(qvtest::writeFile(dir.file("not a picture.png"), "text"));
    // The next file dialog is answered with this file.
    prompter.answerFile(dir.file("card.png"));
    form->btnDocumentLoadClick();
    prompter.answerFile(dir.file("not a picture.png"));
    // A file that is not an image shows a message and keeps the picture already loaded.
    form->btnDocumentLoadClick();
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_TEXTEDITORNOIMAGE);
    EXPECT_EQ(form->DocumentPicture().size(), QSize(140, 70));  // kept

    form->btnDocumentPrintClick();
    const QByteArray pdf = qvtest::readFile(dir.file("document.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Counts page objects, leaving out the "/Pages" tree, so the picture must print on a single
    // page.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), 1);

    // The picture is stored in the shown user's Document column; that user is the administrator,
    // the first row.
    ASSERT_TRUE(form->btnSaveClick());
    EXPECT_FALSE(cell("SELECT Document FROM Users WHERE ID = ?", {administratorId}).toByteArray().isEmpty());
    // Removing the picture and saving leaves the column empty.
    form->btnDocumentRemoveClick();
    ASSERT_TRUE(form->btnSaveClick());
    EXPECT_TRUE(cell("SELECT Document FROM Users WHERE ID = ?", {administratorId}).toByteArray().isEmpty());
}

TEST_F(UsersWindow, TheWindowTranslatesInEveryShippedLanguageAndTheDatabaseNamesTheParameters)
{
    // The second invoice parameter is named by the database, not by the language files.
    ASSERT_TRUE(db->execute("UPDATE Version SET InvoiceParameter2 = 'Cassa' WHERE ID = 1"));
    auto form = open();
    const auto texts = windowtest::DesignedTexts(*form);
    // The number of designed texts the window is expected to carry.
    EXPECT_EQ(texts.size(), 65);
    // The parameter named by the database and the templates found are not designed texts.
    QList<QPair<QString, QString>> designed;
    for (const auto& t : texts)
        if (t.first != "lblInvoiceParameter2.Caption" && t.first != "insItemInvoiceTemplate.Items")
            designed << t;
    windowtest::ExpectTextsAsInTheEnglishFile("UsersForm", designed);
    // Italian first, then back to English, so the window is left in English.
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(code));
        qvi18n::notifyLanguageChanged();
        // The database's name stays in every language, while the other labels follow the language
        // chosen.
        EXPECT_EQ(control<QLabel>(*form, "lblInvoiceParameter2")->text(), QStringLiteral("Cassa"));
        EXPECT_EQ(control<QLabel>(*form, "lblInvoiceParameter1")->text(),
                  QString(code) == "it" ? QStringLiteral("Parametro 1") : QStringLiteral("Parameter 1"));
        // Column 3 of the users grid carries the translated name header.
        EXPECT_EQ(form->UsersGrid().headerData(3, Qt::Horizontal, Qt::DisplayRole),
                  QString(code) == "it" ? "Nome" : "Name");
    }
    // Switching languages shows no message.
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

}  // namespace
