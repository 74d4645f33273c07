// The password vault's data: the stored form of a password, the tree rows
// under the root, and the folder and entry writes, checked, in one
// transaction where they have several steps; in-process and over HTTP.

#include "records/passwordslogic.h"
#include "tests/accounting/test_accounting_support.h"

namespace accountingtest {
namespace {

using namespace qvpasswords;

// Each case encodes a plain text, expects the exact stored text, and reads it back to the same
// string, so characters from the code page and beyond it survive the round trip; an empty text
// stores as empty.
TEST(PasswordStorage, Base64OfTheCodePageBytesReadBackStrictly)
{
    struct Case {
        const char* name;
        QString plain;
        QString stored;
        QString back;
    };
    const Case cases[] = {
        {"ascii", "secret", "c2VjcmV0", "secret"},
        {"windows1252", QStringLiteral("caf\u00E9 \u20AC \u017E"), "Y2Fm6SCAIJ4=", QStringLiteral("caf\u00E9 \u20AC \u017E")},
        {"beyondTheCodePageInUtf8", QStringLiteral("a\U0001F600\u4E2D"), "YfCfmIDkuK0=",
         QStringLiteral("a\U0001F600\u4E2D")},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = EncodePassword(c.plain);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(DecodePassword(stored), c.back);
    }
    // Each malformed text (bad length, misplaced or surplus padding, a foreign character, a
    // trailing newline, two padded groups joined) must read back as a null QString rather than as
    // partial text.
    for (const char* invalid : {"abc", "c2VjcmV0=", "c2Vj*mV0", "c2=jcmV0", "=c2V", "c2VjcmV0\n", "YQ==YQ=="})
        EXPECT_EQ(DecodePassword(QString::fromLatin1(invalid)), QString()) << invalid;
    // A single padded group is still read, so padding is accepted only at the very end.
    EXPECT_EQ(DecodePassword(QStringLiteral("YQ==")), "a");
}

// The parameter picks the client: true goes over HTTP, false stays in process. Rows are written
// straight through db, so a test can build states the logic functions never write: orphans,
// self-parents, unreadable passwords.
class PasswordVault : public AccountingDatabase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        client = GetParam() ? served->client(true) : served->client(false);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        // The client is released before the base fixture's teardown runs.
        client.reset();
        AccountingDatabase::TearDown();
    }
    // Parent is narrowed to qint32. A failed insert is reported but its id is still returned, so
    // callers see a value of zero or below.
    qint64 row(qint64 parent, int kind, const QString& title, const QString& password = {})
    {
        TSQLPassword p;
        p.Parent = qint32(parent);
        p.Kind = kind;
        p.Title = title;
        p.Password = password;
        const qint64 id = db->add(p);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }
    void setParent(qint64 id, qint64 parent)
    {
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Password SET Parent=%1 WHERE ID=%2").arg(parent).arg(id)));
    }
    // Renders each tree row as one space per ancestor, then the letter slot and the title slot; an
    // entry two levels down shows as "  E:late".
    QStringList shown()
    {
        const auto table = client->query(PasswordsSql());
        EXPECT_TRUE(table.has_value());
        QStringList out;
        const TTreeRows rows = BuildVaultRows(*table);
        for (int i = 0; i < rows.size(); ++i) {
            int depth = 0;
            for (int p = rows.parent(i); p >= 0; p = rows.parent(p))
                ++depth;
            out << QStringLiteral("%1%2:%3").arg(QString(depth, QLatin1Char(' ')), rows.text(i, slotLetter),
                                                 rows.text(i, slotTitle));
        }
        return out;
    }
    TSQLPassword stored(qint64 id)
    {
        TSQLPassword p;
        EXPECT_TRUE(db->retrieve(id, p));
        return p;
    }

    std::unique_ptr<orm::RestClient> client;
};

TEST_P(PasswordVault, TheTreeShowsFoldersAndEntriesUnderTheRoot)
{
    // An empty table still yields the root row.
    EXPECT_EQ(shown(), QStringList({"N:Root"}));
    const qint64 late = row(-1, kEntry, "late", EncodePassword("pw"));
    const qint64 web = row(-1, kFolder, "Web");
    // The entry is written first and moved under its folder afterwards, so its ID is lower than
    // its folder's.
    setParent(late, web);  // the child comes before its folder
    row(999, kEntry, "orphan");
    const qint64 self = row(-1, kFolder, "self");
    setParent(self, self);
    row(-1, kEntry, "bad", "abc");
    // The orphan under 999 and the self-parented folder are left out; "bad" stays, though its
    // stored password is unreadable.
    EXPECT_EQ(shown(), QStringList({"N:Root", " N:Web", "  E:late", " E:bad"}));
    const auto table = client->query(PasswordsSql());
    const TTreeRows rows = BuildVaultRows(*table);
    // Row 2 is "late" in shown order and its password comes back decoded; row 3 is "bad", whose
    // password shows as empty.
    EXPECT_EQ(rows.text(2, slotPassword), "pw");
    EXPECT_EQ(rows.picture(2), imgEntry);
    EXPECT_TRUE(rows.isEntry(2));
    EXPECT_FALSE(rows.isEntry(1));
    EXPECT_EQ(rows.text(3, slotPassword), "");
}

TEST_P(PasswordVault, FolderRenameAndAddStoreTheTextExactly)
{
    const qint64 id = AddFolder(*client, -1, "Banks");
    ASSERT_GT(id, 0);
    // A title with a pipe, double and single quotes, then an empty title: each must be stored
    // unchanged, with the kind still folder.
    for (const QString& title : {QStringLiteral("a|b \"quoted\" 'x'"), QString()}) {
        ASSERT_TRUE(RenameFolder(*client, id, title));
        EXPECT_EQ(stored(id).Title, title);
        EXPECT_EQ(stored(id).Kind, kFolder);
    }
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Password")));
    // Renaming a row that is gone returns false and creates nothing.
    EXPECT_FALSE(RenameFolder(*client, id, "gone"));
    EXPECT_EQ(count("Password"), 0);
    refuse("INSERT", "Password");
    // With inserts refused, AddFolder returns 0 instead of an ID.
    EXPECT_EQ(AddFolder(*client, -1, "refused"), 0);
    EXPECT_EQ(count("Password"), 0);
}

TEST_P(PasswordVault, AFolderGoesWithItsSubtreeACycleEnds)
{
    const qint64 a = row(-1, kFolder, "a");
    const qint64 b = row(a, kFolder, "b");
    const qint64 c = row(b, kFolder, "c");
    row(c, kEntry, "d");
    row(b, kEntry, "e");
    const qint64 keep = row(-1, kFolder, "keep");
    row(keep, kEntry, "kept");
    // A cycle hanging below a folder: x -> y -> x, with x also under "a"'s sibling.
    const qint64 x = row(-1, kFolder, "x");
    const qint64 y = row(x, kFolder, "y");
    ASSERT_TRUE(DeleteFolder(*client, a));
    // Deleting a takes b, c, d and e with it, leaving keep, kept, x and y.
    EXPECT_EQ(count("Password"), 4);
    // Making x the child of y closes a two-folder cycle; the delete must still end and remove
    // both.
    setParent(x, y);
    ASSERT_TRUE(DeleteFolder(*client, x));
    EXPECT_EQ(count("Password"), 2);
    EXPECT_EQ(shown(), QStringList({"N:Root", " N:keep", "  E:kept"}));
    // A refused delete keeps every row.
    refuse("DELETE", "Password");
    EXPECT_FALSE(DeleteFolder(*client, keep));
    EXPECT_EQ(count("Password"), 2);
}

TEST_P(PasswordVault, AnEditKeepsTheFolderAndAnUntouchedPassword)
{
    const qint64 folder = row(-1, kFolder, "Web");
    TSQLPassword entry;
    entry.Parent = qint32(folder);
    entry.Title = "Mail";
    entry.Site = "mail.example";
    entry.Username = "anna";
    entry.Password = EncodePassword(QStringLiteral("\u20AC\u017E"));
    entry.Note = "first";
    // An ID of -1 adds a new entry; a later call with its ID edits it.
    const qint64 id = SaveEntry(*client, entry, -1, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(DecodePassword(stored(id).Password), QStringLiteral("\u20AC\u017E"));
    EXPECT_EQ(stored(id).Kind, kEntry);

    TSQLPassword edit;
    edit.Parent = -1;  // never written by an edit
    edit.Title = "Mail 2";
    edit.Password = "ignored";
    // With the last argument true, the stored password is kept and the "ignored" text is not
    // written; the Parent of -1 is not written either.
    ASSERT_EQ(SaveEntry(*client, edit, id, true), id);
    EXPECT_EQ(stored(id).Parent, folder);
    EXPECT_EQ(stored(id).Title, "Mail 2");
    EXPECT_EQ(DecodePassword(stored(id).Password), QStringLiteral("\u20AC\u017E"));

    edit.Password = EncodePassword("new");
    // With false, the new password replaces the stored one.
    ASSERT_EQ(SaveEntry(*client, edit, id, false), id);
    EXPECT_EQ(DecodePassword(stored(id).Password), "new");

    ASSERT_TRUE(DeleteEntry(*client, id));
    // Saving over a deleted ID returns 0 and does not recreate the row; only the folder remains.
    EXPECT_EQ(SaveEntry(*client, edit, id, false), 0);  // deleted elsewhere: not written again
    EXPECT_EQ(count("Password"), 1);
}

INSTANTIATE_TEST_SUITE_P(Via, PasswordVault, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
}  // namespace accountingtest
