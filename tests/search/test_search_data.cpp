// The advanced search over a real database, in-process and over HTTP: linked
// names, quotes, numbers in text columns, dates by day, the time range, the
// plain text of notes, the sections a client user may read, and a statement
// the database refuses.

#include "search/searchform.h"
#include "search/searchlogic.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "frame/databasesession.h"
#include "platform/orm/timestamp.h"
#include "tests/support/servedclienttest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <ostream>

// Runs the advanced search against a real database file, once in-process and once over HTTP, as
// the suite's parameter chooses. Each test fills tables through the fixture's helpers, builds rows
// with row() and passes them to find(). find() builds the statements with TSearchQueryBuilder,
// runs them on the client and returns the hit IDs in the order they come back, so each expected
// list checks both the rows matched and their order. The last test stands alone: it serves its own
// database and logs in a client user with limited rights. PrintTo makes gtest print QString values
// as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace qvsearch;

// Fixture over a database file served for each parameter value; db adds and edits records
// directly, while client runs the searches.
class SearchData : public qvtest::ServedClientTest {
protected:
    SearchData() : ServedClientTest("search.qdb") {}

    // Adds a contact and returns its ID. A non-positive ID fails the test with the database's last
    // error, but the ID is still returned, so the test goes on.
    qint64 contact(const QString& fullName, const QString& company = {})
    {
        TSQLContacts c;
        c.FullName = fullName;
        c.WorkCompany = company;
        const qint64 id = db->add(c);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }
    qint64 user(const QString& fullName)
    {
        TSQLUsers u;
        u.FullName = fullName;
        const qint64 id = db->add(u);
        EXPECT_GT(id, 0);
        return id;
    }
    // Adds a project, then one ProjectsCustomers row per customer and one ProjectsUsers row per
    // user, so a project can match a linked name more than once.
    qint64 project(const QString& title, const QList<qint64>& customers = {}, const QList<qint64>& users = {})
    {
        TSQLProjects p;
        p.Title = title;
        const qint64 id = db->add(p);
        EXPECT_GT(id, 0);
        for (qint64 c : customers) {
            TSQLProjectsCustomers link;
            link.IDProject = qint32(id);
            link.IDCustomer = qint32(c);
            EXPECT_GT(db->add(link), 0);
        }
        for (qint64 u : users) {
            TSQLProjectsUsers link;
            link.IDProject = qint32(id);
            link.IDUser = qint32(u);
            EXPECT_GT(db->add(link), 0);
        }
        return id;
    }
    qint64 document(const QString& title, const QString& size)
    {
        TSQLDocuments d;
        d.Title = title;
        d.Size = size;
        const qint64 id = db->add(d);
        EXPECT_GT(id, 0);
        return id;
    }
    // DateTo repeats DateFrom, so only the start time decides date conditions on the entry.
    qint64 event(const QString& title, const QString& from)
    {
        TSQLAgenda e;
        e.Title = title;
        e.DateFrom = from;
        e.DateTo = from;
        const qint64 id = db->add(e);
        EXPECT_GT(id, 0);
        return id;
    }
    // Overwrites RecordCreated with a packed stamp so the time range meets known values; the table
    // name is formatted into the statement, while the stamp and the ID are bound.
    void setCreated(const QString& table, qint64 id, qint64 stamp)
    {
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE %1 SET RecordCreated=? WHERE ID=?").arg(table), {stamp, id}));
    }

    // The IDs a search lists for its rows, with the outcome.
    QList<qint64> find(int section, const QList<TSearchRowQuery>& rows, const TTimeRange& range = {},
                       bool all = false, const std::function<bool(int)>& mayRead = {})
    {
        QList<TSearchHit> hits;
        // section is 1 to 6, or 0 for everywhere; all joins the rows with AND instead of OR, and
        // mayRead, when set, drops sections the user may not read. A failed outcome fails the
        // test, but the IDs gathered are still returned.
        const TSearchOutcome outcome =
            RunSearch(*client, TSearchQueryBuilder::Build(section, all, rows, range, mayRead), hits);
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        QList<qint64> ids;
        for (const TSearchHit& h : hits)
            ids << h.id;
        return ids;
    }

    // Builds one row from a field code; e.g. 113 gives section code 113 / 100 * 100 = 100. The
    // operator goes to both the text and the value slot, and the value is spread over text, number
    // and date, so whichever kind ValueKindOf picks for the code finds its input.
    static TSearchRowQuery row(int code, int op, const QVariant& value)
    {
        TConditionInput in;
        in.kind = ValueKindOf(code);
        in.textOperator = op;
        in.valueOperator = op;
        in.text = value.toString();
        in.number = value.toString();
        in.date = value.toDate();
        return {code / 100 * 100, TConditionBuilder::Build(WhereTemplateOf(code), in)};
    }
};

// Operator numbers as the condition builder reads them: 6 is LIKE with the value wrapped in %, and
// 0 is equality for text and the same day for dates.
constexpr int kLike = 6;
constexpr int kEqual = 0;

TEST_P(SearchData, LinkedNamesFindEachProjectOnce)
{
    const qint64 ferrariA = contact("Ferrari Auto");
    const qint64 ferrariB = contact("Ferrari Bus");
    const qint64 other = contact("Rossi");
    const qint64 anna = user("Anna Neri");
    const qint64 noUsers = project("Bridge", {ferrariA});
    // Tower links two Ferrari customers yet must be listed once, because a linked name is an IN
    // subquery on the project's own ID, not a join.
    const qint64 twoMatches = project("Tower", {ferrariA, ferrariB}, {anna});
    project("Road", {other}, {anna});
    const qint64 alone = project("Ferrari museum");

    EXPECT_EQ(find(1, {row(113, kLike, "Ferrari")}), (QList<qint64>{noUsers, twoMatches}));
    // Code 101 also reaches the project's own title, so Ferrari museum matches with no links at
    // all.
    EXPECT_EQ(find(1, {row(101, kLike, "Ferrari")}), (QList<qint64>{noUsers, twoMatches, alone}))
        << "own columns or linked names, with or without links";
    // Anna is linked to Tower and Road, so two projects match.
    EXPECT_EQ(find(1, {row(114, kLike, "Neri")}).size(), 2);
    // With all set the two rows are ANDed: only Tower has both a Ferrari customer and Neri.
    EXPECT_EQ(find(1, {row(113, kLike, "Ferrari"), row(114, kLike, "Neri")}, {}, true),
              QList<qint64>{twoMatches});
}

TEST_P(SearchData, ValuesAreSearchedAsTyped)
{
    const qint64 quoted = contact("Q", "a\"b");
    contact("R", "ab");
    const qint64 apostrophe = contact("S", "l'atelier; DROP TABLE Contacts");
    const QString longText(10000, QChar(u'\u00e8'));
    const qint64 longOne = contact("T", longText);

    EXPECT_EQ(find(2, {row(230, kEqual, "a\"b")}), QList<qint64>{quoted});
    EXPECT_EQ(find(2, {row(230, kLike, "'atelier; DROP")}), QList<qint64>{apostrophe});
    EXPECT_EQ(find(2, {row(230, kEqual, longText)}), QList<qint64>{longOne});
    // LIKE '%a_b%' lets _ stand for the quote in a"b, while ab has no character between a and b.
    EXPECT_EQ(find(2, {row(230, kLike, "a_b")}), QList<qint64>{quoted}) << "_ keeps its LIKE meaning";
    // Contacts still holds its four rows after the apostrophe and DROP text were searched, because
    // the value is bound rather than written into the statement.
    EXPECT_EQ(db->query("SELECT count(*) FROM Contacts")->int64(0, 0), 4);
}

TEST_P(SearchData, NumbersInTextColumnsCompareAsNumbers)
{
    const qint64 small = document("small", "999KB");
    const qint64 large = document("large", "1000KB");
    document("unknown", "KB");
    const qint64 decimal = document("decimal", " 2.5MB");
    constexpr int kGreater = 1, kLess = 3;
    // 999KB reads as 999 and 1000KB as 1000, so only the first is below 1000; ' 2.5MB' is trimmed
    // before its 2.5 is read.
    EXPECT_EQ(find(4, {row(414, kLess, "1000")}), (QList<qint64>{small, decimal}));
    EXPECT_EQ(find(4, {row(414, kGreater, "1")}), (QList<qint64>{small, large, decimal}))
        << "a text without a leading number matches nothing";
    EXPECT_EQ(find(4, {row(414, kEqual, "2.5")}), QList<qint64>{decimal});
}

TEST_P(SearchData, DatesCompareByDayAndTheRangeTakesTheWholeToDay)
{
    const qint64 morning = event("morning", "2026-03-04T10:00:00");
    const qint64 next = event("next", "2026-03-05T00:00:00");
    const qint64 before = event("before", "2026-03-03T23:59:59");
    const QDate day(2026, 3, 4);
    // Equal covers 00:00:00 to 23:59:59 of 4 March, so only the 10:00 entry matches; next, at
    // midnight of the 5th, is already outside.
    EXPECT_EQ(find(3, {row(313, kEqual, day)}), QList<qint64>{morning});
    EXPECT_EQ(find(3, {row(313, 4, day)}), (QList<qint64>{morning, before})) << "<= up to the day's end";
    EXPECT_EQ(find(3, {row(313, 1, day)}), QList<qint64>{next}) << "> after the day";

    // Created stamps: only morning's falls on 4 March; next and before sit one second on either
    // side of that day.
    setCreated("Agenda", morning, orm::packTimeLog(2026, 3, 4, 23, 30, 0));
    setCreated("Agenda", next, orm::packTimeLog(2026, 3, 5, 0, 0, 0));
    setCreated("Agenda", before, orm::packTimeLog(2026, 3, 3, 23, 59, 59));
    TTimeRange range;
    range.on = true;
    range.from = day;
    range.to = day;
    // The range binds to both conditions, not only to the last one.
    EXPECT_EQ(find(3, {row(310, kLike, "n"), row(310, kLike, "e")}, range), QList<qint64>{morning});
    // Swapped dates make the range 3 to 5 March as whole days, and an empty LIKE value becomes %%,
    // which matches every title, so all three entries are found.
    range.from = QDate(2026, 3, 5);
    range.to = QDate(2026, 3, 3);
    EXPECT_EQ(find(3, {row(310, kLike, "")}, range).size(), 3) << "From after To runs from the earlier date";
}

TEST_P(SearchData, NotesAreSearchedInTheirPlainText)
{
    TSQLNotes n;
    n.Kind = 1;
    n.Parent = -1;
    n.Title = "Trip";
    n.Note = "{\\rtf1\\ansi la citt\\'e0 di Roma}";
    // Note holds the RTF markup and Text its plain text; the search must read Text.
    n.Text = QString::fromUtf8("la citt\u00e0 di Roma");
    const qint64 id = db->add(n);
    ASSERT_GT(id, 0);
    EXPECT_EQ(find(6, {row(611, kLike, QString::fromUtf8("citt\u00e0"))}), QList<qint64>{id});
    // The all-fields code still matches with the ASCII letters in capitals, while the accented
    // letter is given in the case it is stored in.
    EXPECT_EQ(find(6, {row(601, kLike, QString::fromUtf8("CITT\u00e0 DI"))}), QList<qint64>{id});
    EXPECT_TRUE(find(6, {row(601, kLike, "rtf1")}).isEmpty()) << "the markup is not searched";
}

TEST_P(SearchData, ARefusedStatementReportsTheClientsError)
{
    // Dropping Notes makes the section 6 statement fail in the database; the outcome must report
    // this as an error, not as an empty successful search.
    ASSERT_TRUE(db->execute("DROP TABLE Notes"));
    QList<TSearchHit> hits;
    const TSearchOutcome outcome =
        RunSearch(*client, TSearchQueryBuilder::Build(6, false, {row(610, kLike, "x")}, {}), hits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(hits.isEmpty());
}

// Runs every SearchData test twice: parameter false is named InProcess and true is named Http.
INSTANTIATE_TEST_SUITE_P(, SearchData, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

// A client user without the passwords right: over HTTP, the vault is never
// searched and the other sections are.
TEST(SearchRights, AClientUserWithoutThePasswordsRight)
{
    qvtest::TempDir dir;
    qvtest::ServedDatabase served(dir.file("rights.qdb"));
    ASSERT_TRUE(served.ok()) << served.error.toStdString();
    orm::Database& db = *served.db;
    TSQLAuthUser account;
    account.LogonName = "clerk";
    account.DisplayName = "clerk";
    account.PasswordHashHexa = PasswordDigest("clerk secret");
    account.GroupRights = 3;
    ASSERT_GT(db.add(account), 0);
    // The server holds the clerk to the same areas.
    ASSERT_GT(db.addValues(TSQLUsers::info(), {{"AuthUserID", account.ID}, {"AccessReadNotes", 1},
                                               {"AccessReadDocuments", 1}}), 0);
    // A vault entry and a note both carry bank in their titles, so a search for bank could hit
    // either section.
    TSQLPassword secret;
    secret.Kind = 1;
    secret.Parent = -1;
    secret.Title = "bank";
    ASSERT_GT(db.add(secret), 0);
    TSQLNotes note;
    note.Kind = 1;
    note.Parent = -1;
    note.Title = "bank visit";
    const qint64 noteId = db.add(note);
    ASSERT_GT(noteId, 0);
    auto clerk = served.client(true, "clerk", "clerk secret");
    ASSERT_NE(clerk, nullptr);

    // A local user with the same rights as the clerk, notes and documents only: for a client,
    // section 5 is unreadable, while a local file makes every section readable.
    TUserData user;
    user.LoggedIn = true;
    user.Rights[urReadNotes] = true;
    user.Rights[urReadDocuments] = true;
    EXPECT_FALSE(SearchSectionReadable(cmClient, user, 5));
    EXPECT_TRUE(SearchSectionReadable(cmClient, user, 6));
    EXPECT_TRUE(SearchSectionReadable(cmLocal, user, 5)) << "a local file grants every section";
    // mayRead drops section 5 when the statements are built, so the password row never becomes a
    // statement.
    const auto mayRead = [&user](int k) { return SearchSectionReadable(cmClient, user, k); };

    TConditionInput bank;
    bank.textOperator = 6;
    bank.text = "bank";
    // Rows for sections 500 and 600, searched with section 0, which means everywhere, one
    // statement per readable row.
    const QList<TSearchRowQuery> rows = {{500, TConditionBuilder::Build(WhereTemplateOf(510), bank)},
                                         {600, TConditionBuilder::Build(WhereTemplateOf(610), bank)}};
    QList<TSearchHit> hits;
    ASSERT_TRUE(RunSearch(*clerk, TSearchQueryBuilder::Build(0, false, rows, {}, mayRead), hits).ok);
    // Only the note comes back: one hit, in section 6, with the note's ID.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].section, 6);
    EXPECT_EQ(hits[0].id, noteId);
}

}  // namespace
