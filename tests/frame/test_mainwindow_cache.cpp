// The page query cache: when a page is rebuilt, with the rows coming from the
// program's own server in-process, other instances writing over HTTP and
// another program writing into the served file itself.

#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tests TPageQueryCache against one database file served by a qvtest::ServedDatabase. `own` and
// `other` are two RestClient connections to it; the steps use `other` as the instance writing over
// HTTP. Each Load names a slot, a client, the SQL and its parameters, and a force flag. It returns
// whether the read succeeded (ok) and whether the slot's table was built anew (rebuild). Table,
// Sql and IsFilled then show what the slot holds. SetUp must succeed before either client exists,
// because every helper goes through `served`.
const QString kContactsSql = QStringLiteral("SELECT ID, FullName FROM Contacts ORDER BY ID");

class PageCacheTest : public ::testing::Test {
public:
    // The ASSERT ends SetUp early when serving failed, so the clients are never created from a
    // broken server.
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("cache.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        own = served->client(false);
        other = served->client(true);
    }

    // add returns the new row's ID, which must be positive; on failure the client's lastError is
    // printed.
    static void addContact(orm::RestClient& c, const QString& name)
    {
        TSQLContacts contact;
        contact.FullName = name;
        ASSERT_GT(c.add(contact), 0) << c.lastError().toStdString();
    }

    // Another program's connection to the served file, past the server.
    void addContactOutside(const QString& name)
    {
        // The row is written through a separate orm::Database opened on the served file, not
        // through either RestClient.
        auto outside = orm::Database::open(served->db->fileName(), *served->model, {});
        ASSERT_TRUE(outside);
        ASSERT_TRUE(outside->execute(QStringLiteral("INSERT INTO Contacts(FullName) VALUES(?)"), {name}));
    }

    // Always the Contacts slot, the `own` client, kContactsSql and no parameters; only force
    // varies.
    TPageQueryCache::LoadResult load(bool force = false)
    {
        return cache.Load(TPageQueryCache::Contacts, *own, kContactsSql, {}, force);
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    std::unique_ptr<orm::RestClient> own;
    std::unique_ptr<orm::RestClient> other;
    // gtest builds a new fixture for each test, so the cache and the database carry over between
    // steps of one test but never between tests.
    TPageQueryCache cache;
};

// Each step runs after the ones before it, on one cache and one database.
TEST_F(PageCacheTest, RebuildsThePageOnlyWhenItsRowsChangedOrWhenForced)
{
    // `before` runs ahead of the load and may be empty; `force` goes to Load; `rebuild` and `rows`
    // are what the load must report.
    struct Step {
        const char* what;
        std::function<void(PageCacheTest&)> before;
        bool force;
        bool rebuild;
        int rows;
    };
    // Row counts traced: 0, then 1 and 2 after the two contacts, still 2 after the note, since
    // Notes is not the page's table. They reach 3 and 4 after the outside inserts. After FreeAll
    // the slot is empty, so the next plain load rebuilds with the same 4 rows.
    const Step steps[] = {
        {"first load", {}, false, true, 0},
        {"no write since", {}, false, false, 0},
        {"a write of this instance", [](PageCacheTest& t) { addContact(*t.own, QStringLiteral("Anna Bianchi")); },
         false, true, 1},
        {"no write since", {}, false, false, 1},
        {"a write of another instance over HTTP",
         [](PageCacheTest& t) { addContact(*t.other, QStringLiteral("Carlo Rossi")); }, false, true, 2},
        {"the counter moved, the page's rows did not",
         [](PageCacheTest& t) {
             TSQLNotes note;
             note.Title = QStringLiteral("unrelated");
             ASSERT_GT(t.other->add(note), 0);
         },
         false, false, 2},
        {"a write of another program into the file itself",
         [](PageCacheTest& t) { t.addContactOutside(QStringLiteral("Dario Neri")); }, false, true, 3},
        {"no write since", {}, false, false, 3},
        {"forced, nothing changed", {}, true, true, 3},
        {"forced after another write: the rows are read again",
         [](PageCacheTest& t) { t.addContactOutside(QStringLiteral("Elena Gallo")); }, true, true, 4},
        {"the database closed: every slot freed", [](PageCacheTest& t) { t.cache.FreeAll(); }, false, true, 4},
    };
    for (const Step& s : steps) {
        // Several steps share a label such as "no write since", so a failure's trace names the
        // step kind, not its position.
        SCOPED_TRACE(s.what);
        if (s.before)
            s.before(*this);
        const auto r = load(s.force);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rebuild, s.rebuild);
        // ASSERT rather than EXPECT, so a missing table stops the step before rowCount
        // dereferences it.
        ASSERT_NE(cache.Table(TPageQueryCache::Contacts), nullptr);
        EXPECT_EQ(cache.Table(TPageQueryCache::Contacts)->rowCount(), s.rows);
    }
    // Rows are ordered by ID, so row 1 is the second contact added. Column 1 is FullName, which
    // gives "Carlo Rossi".
    EXPECT_EQ(cache.Table(TPageQueryCache::Contacts)->text(1, 1), QStringLiteral("Carlo Rossi"));
}

TEST_F(PageCacheTest, SlotsAreApartAndAnotherQueryFillsTheSlotAnew)
{
    // On a fresh cache only the loaded slot is filled; Projects and Notes stay untouched.
    ASSERT_TRUE(load().rebuild);
    EXPECT_TRUE(cache.IsFilled(TPageQueryCache::Contacts));
    EXPECT_FALSE(cache.IsFilled(TPageQueryCache::Projects));
    EXPECT_EQ(cache.Table(TPageQueryCache::Notes), nullptr);

    // The page asks for other rows (a filter changed): they are fetched, not
    // taken for the old ones.
    addContact(*own, QStringLiteral("Anna Bianchi"));
    // This reload leaves the slot holding kContactsSql with Anna's row, so the next load differs
    // only in its SQL.
    ASSERT_TRUE(load().ok);
    const QString filtered = QStringLiteral("SELECT ID, FullName FROM Contacts WHERE FullName LIKE ?");
    // Without force, a changed SQL alone causes the rebuild. "Z%" matches no name, so the slot
    // ends with 0 rows and the new SQL.
    const auto r = cache.Load(TPageQueryCache::Contacts, *own, filtered, {QStringLiteral("Z%")}, false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.rebuild);
    EXPECT_EQ(cache.Sql(TPageQueryCache::Contacts), filtered);
    EXPECT_EQ(cache.Table(TPageQueryCache::Contacts)->rowCount(), 0);

    // Free empties only the named slot.
    cache.Free(TPageQueryCache::Contacts);
    EXPECT_FALSE(cache.IsFilled(TPageQueryCache::Contacts));
}

TEST_F(PageCacheTest, AServerThatIsGoneKeepsThePageAsItWas)
{
    // A cache of its own over `other`, so stopping HTTP cuts only its reads.
    TPageQueryCache remote;
    ASSERT_TRUE(remote.Load(TPageQueryCache::Contacts, *other, kContactsSql, {}, false).rebuild);
    addContact(*own, QStringLiteral("Anna Bianchi"));
    // The write comes before the stop, so the rows did change, yet the failed load keeps the old
    // 0-row table with rebuild false.
    served->http->stop();
    const auto r = remote.Load(TPageQueryCache::Contacts, *other, kContactsSql, {}, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.rebuild);
    ASSERT_TRUE(remote.IsFilled(TPageQueryCache::Contacts));
    EXPECT_EQ(remote.Table(TPageQueryCache::Contacts)->rowCount(), 0);

    // A page never loaded stays empty.
    const auto first = remote.Load(TPageQueryCache::Notes, *other, QStringLiteral("SELECT ID FROM Notes"), {}, false);
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(remote.IsFilled(TPageQueryCache::Notes));
}

}  // namespace
