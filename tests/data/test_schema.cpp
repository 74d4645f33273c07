/*
 * Checks the database a new file gets: each table's stored CREATE statement against an
 * independently written list, the built-in groups, accounts and program rows, case-insensitive
 * uniqueness of logon names, login by password or digest, completion of an older file's schema,
 * and the password digest. The NewDatabase fixture opens a fresh file in a temporary folder,
 * completes its schema and adds the program rows before each of its tests. The completion test
 * opens its own file twice, so the second open meets an older layout. expectedCreate turns one
 * entry of kExpectedTables into the exact statement SQLite keeps, so column order and spacing
 * matter.
 */
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/authentication.h"
#include "platform/orm/database.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The tables as the file must hold them, written out independently of the
// record declarations: kind letters T, S, I, B, D, C, M, X as in the schema
// description, R for a reference, U for a unique RawUTF8.
const char* const kExpectedTables[] = {
    "AuthUser: U LogonName, T DisplayName, T PasswordHashHexa, R GroupRights, X Data",
    "AuthGroup: U Ident, I SessionTimeout, T AccessRights",
    "Contacts: C RecordCreated, M RecordModified, I Role, T PrivateFirstName, T PrivateLastName, T PrivateAddress, "
    "T PrivateCity, T PrivatePostalCode, T PrivateProvince, T PrivateCountry, D PrivateBirthDate, T PrivateBirthCity, "
    "T PrivateBirthCountry, T PrivateFiscalCode, T PrivateTelephone, T PrivateMobile, T PrivateFax, T PrivateEMail, "
    "T PrivateWebsite, T PrivateNetworkTwitter, T PrivateNetworkFacebook, T PrivateNetworkGoogle, "
    "T PrivateNetworkLinkedIn, T WorkCompany, T WorkJob, T WorkAddress, T WorkCity, T WorkPostalCode, T WorkProvince, "
    "T WorkCountry, T WorkVATID, T WorkTelephone, T WorkMobile, T WorkFax, T WorkEMail, T WorkWebsite, "
    "T WorkNetworkTwitter, T WorkNetworkFacebook, T WorkNetworkGoogle, T WorkNetworkLinkedIn, T Note, X Document, "
    "D DocumentExpiry, T FullName, T Variable1, T Variable2, T Variable3",
    "Projects: C RecordCreated, M RecordModified, T Title, T Kind, T Files, D DateFrom, D DateTo, I Status, T Note",
    "ProjectsCustomers: I IDProject, I IDCustomer, T Role, T Quote",
    "ProjectsUsers: I IDProject, I IDUser",
    "ProjectsTasks: I IDProject, I IDUser, I IDEvent, T Title, D Date, I Status, I Hours, T Value",
    "ProjectsFlows: I IDProject, I IDUser, I IDCustomer, I IDInvoice, T SKU, T Title, D Date, T Value",
    "ProjectsDocuments: I IDProject, I IDUser, T Title, D Date, T Filename, X Document, T Size",
    "ProjectsInvoices: I IDProject, T Title, D Date, T TotalWithdrawals, T TotalDeposits, T Fee, T VATAssessment, "
    "T Kind, T Number, T Template, I Parameter1, I Parameter2, I Parameter3, I Parameter4, I Parameter5, "
    "T ParameterValue1, T ParameterValue2, T ParameterValue3, T ParameterValue4, T ParameterValue5",
    "InvoicesCustomers: I IDInvoice, I IDCustomer, T Variable1, T Variable2, T Variable3",
    "InvoicesUsers: I IDInvoice, I IDUser, T Variable1, T Variable2, T Variable3",
    "ProjectsFlowsB: I aaa, I bbb, I ccc, X ddd, X eee, X fff",
    "CommonCashFlows: I IDUser, T SKU, T Title, D Date, T Value, T Kind",
    "Movements: I IDUserSender, I IDUserRecipient, T Title, D Date, T Value",
    "MovementsB: I aaa, I bbb, X ccc, X ddd, X eee",
    "Agenda: C RecordCreated, M RecordModified, T Title, T Place, I Priority, I Kind, T Color, T Note, D DateFrom, "
    "D DateTo, B AllDay, B Allarm, I AllarmWhen, I AllarmWhenKind, B TaskComplete",
    "AgendaUsers: I IDEvent, I IDUser",
    "AgendaAllarms: I IDEvent, I IDUser, D Date",
    "ListProjectsFiles: T Title",
    "ListProjectsTypes: T Title",
    "ListAgendaPlaces: T Title",
    "Documents: C RecordCreated, M RecordModified, I IDUser, T Title, D RevisionDate, T RevisionNumber, T Filename, "
    "X Document, T Size",
    "Password: C RecordCreated, M RecordModified, I Parent, I Kind, T Title, T Site, T Username, T Password, T Note",
    "Version: I Number, D CreationDate, I LoginOpen, I LoginTray, I ProtectionEncryption, I ProtectionOverview, "
    "S ProtectionPassword, S InvoiceParameter1, S InvoiceParameter2, S InvoiceParameter3, S InvoiceParameter4, "
    "S InvoiceParameter5",
    "Users: I AuthUserID, I Role, T FirstName, T LastName, T Address, T City, T PostalCode, T Province, T Country, "
    "D BirthDate, T BirthCity, T BirthCountry, T FiscalCode, T Telephone, T Mobile, T Fax, T EMail, T Website, "
    "T VATID, X Document, D DocumentExpiry, T FullName, T Variable1, T Variable2, T Variable3, T LoginUsername, "
    "T LoginPassword, B AccessReadProject, B AccessReadContacts, B AccessReadAgenda, B AccessReadReports, "
    "B AccessReadAccouting, B AccessReadDocuments, B AccessReadPassword, B AccessReadNotes, B AccessReadSettings, "
    "B AccessWriteProject, B AccessWriteContacts, B AccessWriteAgenda, B AccessWriteReports, "
    "B AccessWriteAccouting, B AccessWriteDocuments, B AccessWritePassword, B AccessWriteNotes, "
    "B AccessWriteSettings, B InvoiceUse, T InvoiceTemplate, I InvoiceParameter1, I InvoiceParameter2, "
    "I InvoiceParameter3, I InvoiceParameter4, I InvoiceParameter5, I AsAdministrator",
    "Notes: C RecordCreated, M RecordModified, I Parent, I Kind, T Title, T Note, T Text",
    "ListCommonCashFlows: T Title",
    "ListInvoicesTypes: T Title",
};

// Builds the statement sqlite_master holds for one spec entry: the text before the first colon is
// the table, each comma-separated item after it is a kind letter and a column name, and ID always
// comes first. For example "ProjectsUsers: I IDProject, I IDUser" gives "CREATE TABLE
// ProjectsUsers(ID INTEGER PRIMARY KEY AUTOINCREMENT, IDProject INTEGER, IDUser INTEGER)".
QString expectedCreate(const QString& spec)
{
    const QString table = spec.section(':', 0, 0);
    QStringList cols;
    // SkipEmptyParts drops an empty item a trailing comma would leave; each item keeps its leading
    // space, hence the trimming before kind and name are split.
    for (const QString& item : spec.section(':', 1).split(',', Qt::SkipEmptyParts)) {
        const QString kind = item.trimmed().section(' ', 0, 0);
        // section(' ', 1) takes everything after the first space, so the name is the rest of the
        // item.
        const QString name = item.trimmed().section(' ', 1);
        // B, R, C and M all map to INTEGER, so the SQL cannot tell them apart; only the spec's
        // letters record which they are. An unknown letter would yield an empty declaration and
        // leave a trailing space after the name.
        static const QHash<QString, QString> decl = {
            {"T", "TEXT COLLATE SYSTEMNOCASE"}, {"U", "TEXT COLLATE SYSTEMNOCASE UNIQUE"},
            {"S", "TEXT COLLATE NOCASE"}, {"I", "INTEGER"}, {"B", "INTEGER"}, {"R", "INTEGER"},
            {"C", "INTEGER"}, {"M", "INTEGER"}, {"D", "TEXT COLLATE ISO8601"}, {"X", "BLOB"}};
        cols << name + ' ' + decl.value(kind);
    }
    // SQLite keeps a CREATE statement's text as it was written, so this string must match the
    // model's generated SQL character for character, including the ", " separators.
    return QStringLiteral("CREATE TABLE %1(ID INTEGER PRIMARY KEY AUTOINCREMENT, %2)").arg(table, cols.join(", "));
}

// Fixture for a freshly created file: each test starts from a completed schema plus the program's
// own rows, so tests can count and change rows without setting them up.
class NewDatabase : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, and each ASSERT prints the error text its step
    // filled in, so a broken step is named rather than hidden behind later failures.
    void SetUp() override
    {
        QString error;
        // The model already exists here because default member initializers run before SetUp.
        db = orm::Database::open(dir.file("new.qdb"), *model, {}, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->completeSchema(&error)) << error.toStdString();
        ASSERT_TRUE(AddProgramRowsToNewDatabase(*db, &error)) << error.toStdString();
    }

    // Concatenates the table name into the SQL, so it is only for the fixed names the tests pass;
    // the count is read from row 0, column 0.
    qint64 count(const QString& table) { return db->query("SELECT count(*) FROM " + table)->int64(0, 0); }

    // Members are destroyed in reverse order, so the database closes before the model goes and
    // before the temporary folder holding its file is removed.
    qvtest::TempDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
};

}  // namespace

TEST_F(NewDatabase, HoldsEveryTableExactlyAsDeclaredInModelOrder)
{
    // Both the model and the expected list must hold 29 tables, and index i of one must name the
    // same table as index i of the other, which checks the model's table order too.
    ASSERT_EQ(model->tableCount(), 29);
    ASSERT_EQ(int(std::size(kExpectedTables)), 29);
    for (int i = 0; i < 29; ++i) {
        const QString spec = QString::fromLatin1(kExpectedTables[i]);
        const QString table = spec.section(':', 0, 0);
        EXPECT_EQ(model->table(i).name(), table) << "table index " << i;
        // Reads back the exact statement SQLite stored for the table, with the name bound as a
        // parameter.
        const auto rows = db->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {table});
        ASSERT_TRUE(rows && rows->rowCount() == 1) << table.toStdString();
        EXPECT_EQ(rows->text(0, 0), expectedCreate(spec)) << table.toStdString();
    }
    // fieldCount leaves out ID: the Contacts entry above lists 47 columns and the Users entry 53.
    EXPECT_EQ(model->table(model->tableIndex("Contacts")).fieldCount(), 47);
    EXPECT_EQ(model->table(model->tableIndex("Users")).fieldCount(), 53);
    EXPECT_EQ(model->root(), QStringLiteral("root"));
    EXPECT_EQ(db->query("PRAGMA page_size")->int64(0, 0), 1024);
    // AUTOINCREMENT makes SQLite add its own sqlite_sequence table, which is no part of the model
    // and so is left out of the count.
    EXPECT_EQ(db->query("SELECT count(*) FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence'")->int64(0, 0), 29);

    // The archive model is built separately; only its table names and their order are checked.
    const auto archive = CreateArchiveModel();
    ASSERT_EQ(archive->tableCount(), 2);
    EXPECT_EQ(archive->table(0).name(), QStringLiteral("Comuni"));
    EXPECT_EQ(archive->table(1).name(), QStringLiteral("Paesi_Esteri"));
}

TEST_F(NewDatabase, HasTheBuiltInAndProgramRows)
{
    // ORDER BY ID makes row i line up with entry i of the arrays below.
    const auto groups = db->query("SELECT ID, Ident, SessionTimeout FROM AuthGroup ORDER BY ID");
    ASSERT_EQ(groups->rowCount(), 4);
    const char* idents[] = {"Admin", "Supervisor", "User", "Guest"};
    const int timeouts[] = {1440, 1440, 1440, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups->text(i, 1), QLatin1String(idents[i]));
        EXPECT_EQ(groups->int64(i, 2), timeouts[i]);
    }
    const auto users = db->query("SELECT ID, LogonName, DisplayName, PasswordHashHexa, GroupRights FROM AuthUser ORDER BY ID");
    ASSERT_EQ(users->rowCount(), 4);
    const QString builtIn = PasswordDigest("pirofen");
    const char* names[] = {"Admin", "Supervisor", "User", "administrator"};
    // GroupRights holds an AuthGroup ID: the first three accounts sit in groups 1 to 3, matching
    // the group rows above, and the fourth shares group 1 with the first.
    const int groupsOf[] = {1, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(users->text(i, 1), QLatin1String(names[i]));
        EXPECT_EQ(users->int64(i, 4), groupsOf[i]);
        // PasswordHashHexa stores the digest, not the password; the first three accounts share one
        // digest and the fourth has the digest of its own password.
        EXPECT_EQ(users->text(i, 3), i < 3 ? builtIn : PasswordDigest("torvimes"));
    }
    EXPECT_EQ(users->text(3, 2), QStringLiteral("Administrator"));

    TSQLVersion v;
    ASSERT_TRUE(db->retrieve(1, v));
    EXPECT_EQ(v.Number, 2);
    // 19 characters is the length of an ISO 8601 date and time to the second, with no fraction or
    // zone.
    EXPECT_EQ(v.CreationDate.size(), 19);
    EXPECT_EQ(v.LoginOpen, 0);
    EXPECT_EQ(v.LoginTray, 0);
    EXPECT_EQ(count("Version"), 1);

    TSQLUsers u;
    // The administrator's profile row is found through the AuthUser ID read in row 3 above, not
    // through a fixed number.
    ASSERT_TRUE(db->retrieveWhere(u, "AuthUserID=?", {users->int64(3, 0)}));
    EXPECT_EQ(u.AsAdministrator, 1);
    EXPECT_EQ(u.FullName, QStringLiteral("Administrator"));
    EXPECT_EQ(u.FirstName, QStringLiteral("Firstname"));
    EXPECT_EQ(u.LastName, QStringLiteral("Lastname"));
    // Being an administrator does not switch on these access and invoice flags.
    EXPECT_FALSE(u.AccessReadProject || u.AccessWriteSettings || u.InvoiceUse);
    EXPECT_EQ(count("Users"), 1);
}

TEST_F(NewDatabase, LogonNamesClashWithoutRegardToCase)
{
    // LogonName is declared TEXT COLLATE SYSTEMNOCASE UNIQUE, so a name differing only in case
    // from an existing one is refused: the first two clash with Admin, the third with
    // administrator; add reports the refusal as ID 0.
    for (const char* name : {"ADMIN", "admin", "Administrator"}) {
        TSQLAuthUser clash;
        clash.LogonName = QString::fromLatin1(name);
        EXPECT_EQ(db->add(clash), 0) << name;
    }
    TSQLAuthGroup group;
    // Ident has the same collation and uniqueness, so this clashes with the built-in Guest group.
    group.Ident = QStringLiteral("guest");
    EXPECT_EQ(db->add(group), 0);
    // The refused adds left no rows behind.
    EXPECT_EQ(count("AuthUser"), 4);
}

TEST_F(NewDatabase, LoginAcceptsThePasswordOrItsDigestOnly)
{
    struct Case { const char* name; QString secret; bool ok; };
    // Each case gives a logon name, the secret offered and whether an account should be found: the
    // name matches without regard to case, the secret must be the password exactly or its stored
    // digest, and an empty secret or an unknown name fails.
    const Case cases[] = {
        {"administrator", "torvimes", true},
        {"ADMINISTRATOR", "torvimes", true},
        {"administrator", PasswordDigest("torvimes"), true},
        {"administrator", "Torvimes", false},
        {"administrator", "", false},
        {"Admin", "pirofen", true},
        {"Admin", "kelvaut", false},
        {"nobody", "torvimes", false},
    };
    for (const Case& c : cases) {
        const auto account = orm::checkLogin(*db, QString::fromLatin1(c.name), c.secret);
        EXPECT_EQ(account.has_value(), c.ok) << c.name << " / " << c.secret.toStdString();
    }
    // The account carries its group's settings: group 1 and the 1440-minute timeout the groups
    // test reads from AuthGroup.
    const auto admin = orm::checkLogin(*db, "administrator", "torvimes");
    EXPECT_EQ(admin->groupId, 1);
    EXPECT_EQ(admin->sessionTimeoutMinutes, 1440);
    EXPECT_TRUE(admin->rights.services);
}

// Completion adds what the file lacks, touches nothing it has, and a second
// open finds nothing to do.
TEST(SchemaCompletion, AddsMissingTablesAndColumnsAndKeepsRows)
{
    // Both opens use this one path, so the second open meets the file the first one altered.
    qvtest::TempDir dir;
    const QString path = dir.file("old.qdb");
    const auto model = CreateDatabaseModel();
    {
        // The block's end destroys this handle, so the file is closed before it is opened again
        // below.
        auto db = orm::Database::open(path, *model, {});
        ASSERT_TRUE(db->completeSchema());
        ASSERT_TRUE(AddProgramRowsToNewDatabase(*db));
        // An older file: no Notes table, no Contacts.Variable3, an old format number.
        ASSERT_TRUE(db->execute("DROP TABLE Notes"));
        // Contacts keeps a row added below, so completion has to add the column to the existing
        // table rather than build it anew.
        ASSERT_TRUE(db->execute("ALTER TABLE Contacts DROP COLUMN Variable3"));
        // The check after completion still expects 1, so completion must not rewrite the format
        // number.
        ASSERT_TRUE(db->execute("UPDATE Version SET Number=1"));
        // A table the model does not know, which completion must leave in place.
        ASSERT_TRUE(db->execute("CREATE TABLE Extra(ID INTEGER PRIMARY KEY, X TEXT)"));
        // The old file's own rows, written as its program wrote them.
        ASSERT_TRUE(db->execute("INSERT INTO Contacts(FullName, RecordCreated) VALUES(?, ?)",
                                {QStringLiteral("Rossi Mario"), 12345}));
    }
    // Captures the rows that must survive as JSON text, one string per query, so the states before
    // and after compare as whole lists.
    auto snapshot = [&](orm::Database& db) {
        QStringList out;
        for (const char* q : {"SELECT ID, FullName, RecordCreated, RecordModified FROM Contacts",
                              "SELECT ID, Number, CreationDate FROM Version", "SELECT * FROM AuthUser",
                              "SELECT * FROM AuthGroup", "SELECT * FROM Users"})
            out << QString::fromUtf8(db.query(q)->toJson());
        return out;
    };
    auto db = orm::Database::open(path, *model, {});
    const QStringList before = snapshot(*db);
    bool changed = false;
    // nullptr skips the error text; changed reports whether anything was added.
    ASSERT_TRUE(db->completeSchema(nullptr, &changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(db->hasTable("Notes"));
    EXPECT_TRUE(db->hasTable("Extra"));
    EXPECT_EQ(db->query("SELECT count(*) FROM Notes")->int64(0, 0), 0);
    // The new column is NULL in the existing row and reads back as a null QString.
    EXPECT_EQ(db->query("SELECT Variable3 FROM Contacts")->text(0, 0), QString());
    EXPECT_EQ(db->query("SELECT Number FROM Version")->int64(0, 0), 1);
    EXPECT_EQ(snapshot(*db), before);
    EXPECT_EQ(db->query("SELECT count(*) FROM AuthGroup")->int64(0, 0), 4) << "no second set of built-in groups";

    // ORDER BY name fixes the row order, so the two schema dumps compare as plain text.
    const QString schema = QString::fromUtf8(db->query("SELECT sql FROM sqlite_master ORDER BY name")->toJson());
    // Completing a file that already holds everything must report no change and leave every stored
    // statement as it was.
    ASSERT_TRUE(db->completeSchema(nullptr, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(QString::fromUtf8(db->query("SELECT sql FROM sqlite_master ORDER BY name")->toJson()), schema);
}

TEST(PasswordDigest, IsSha256OfThePrefixedPassword)
{
    // Pins Sha256Hex to a fixed digest of a short input, so the checks built on it below test the
    // digest and not the hashing.
    EXPECT_EQ(Sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // An empty password digests the prefix alone, which shows the digest is SHA-256 over the
    // prefix followed by the password's bytes.
    EXPECT_EQ(PasswordDigest(QString()), Sha256Hex("vusk"));
    // Only the two ends of the built-in password's digest are pinned; any change of prefix or
    // encoding alters them.
    EXPECT_EQ(PasswordDigest("pirofen").left(8), QStringLiteral("658cf1fd"));
    EXPECT_EQ(PasswordDigest("pirofen").right(8), QStringLiteral("6fbdcefb"));
    // The password's bytes: è and € become single bytes (0xE8 and 0x80, their Windows-1252 codes),
    // while a character with no such code, like 東, is taken as UTF-8.
    EXPECT_EQ(PasswordDigest("è"), Sha256Hex(QByteArray("vusk\xe8")));
    EXPECT_EQ(PasswordDigest("€"), Sha256Hex(QByteArray("vusk\x80")));
    EXPECT_EQ(PasswordDigest("東"), Sha256Hex(QByteArray("vusk") + QString("東").toUtf8()));
}
