// The agenda page: which events the loader shows under each filter, what
// the grid and the overview show, the reload that keeps the selected event,
// the delete with its failures, the search, and commands that keep their
// event while a dialog runs.

#include "tests/agenda/test_agenda_support.h"

#include "bench/officedata.h"
#include "data/colors.h"
#include "platform/orm/statement.h"
#include "platform/orm/utf8text.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace agendatest {
namespace {

using namespace qvagenda;

// Tests the agenda page against a test database through PageHarness, over both an in-process
// client and an HTTP client. Checks are made on the loaded store, the grid model, the overview
// table and the prompts shown. The fixture's addCast places events around one fixed instant, so
// that each filter keeps or drops a known set, and it keeps their IDs in fields that the cases
// compare against. Several tests add an event after a load and then reload, to check that
// selection, edits and the overview card follow the event's ID rather than its row. Tests without
// the fixture check the event helpers on their own: alarm lead, date text, duration text and
// colour parsing.
class AgendaPageTest : public AgendaDatabase {
protected:
    // One event for each thing the filters look at, around the clock's now.
    void addCast()
    {
        // This is the fixed instant the filters compare against. The loader test sets the same
        // value as filter.now, so the two must change together.
        const QDateTime now = at(2026, 6, 10, 12, 0, 0);
        // These two sit one second either side of seven days before now. The recent case keeps
        // edgeIn and drops edgeOut, so the cutoff lies between them.
        edgeOut = addEvent("edge out", now.addDays(-7).addSecs(-1));
        edgeIn = addEvent("edge in", now.addDays(-7).addSecs(1));
        // Linked to userB before userA, yet the loader test expects Alfa Anna before Beta Bruno,
        // so the Users text does not follow link order.
        pub = addEvent("public", now.addDays(1), {}, {userB, userA});
        task = addEvent("task", now.addDays(2));
        // The task link is what makes the no-tasks filter drop this event and what gives it IsTask
        // true.
        linkTask(task);
        // Kind 1 makes it private: in client mode it is kept for userA only, and likewise privB
        // for userB only.
        privA = addEvent("private of A", now.addDays(3), [](TSQLAgenda& e) { e.Kind = 1; }, {userA});
        privB = addEvent("private of B", now.addDays(4), [](TSQLAgenda& e) { e.Kind = 1; }, {userB});
        // With its alarm on and a confirmation by userA alone, Confirmed must be true in userA's
        // view and false in userB's.
        confA = addEvent("confirmed by A", now.addDays(5), [](TSQLAgenda& e) { e.Allarm = true; });
        confirm(confA, userA);
    }
    // These are zero until addCast runs. The Case table holds pointers to them so that its
    // expected lists can be written before the IDs exist.
    qint64 edgeOut = 0, edgeIn = 0, pub = 0, task = 0, privA = 0, privB = 0, confA = 0;
};

TEST_F(AgendaPageTest, LoaderShowsEachFiltersEventsInStartOrder)
{
    addCast();
    // Link rows without an event, as older files hold them, link no event
    // and hide none.
    for (const char* table : {"ProjectsTasks", "AgendaUsers", "AgendaAllarms"})
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO %1 (IDEvent, IDUser) VALUES (NULL, ?)").arg(table), {userB}))
            << db->lastError().toStdString();
    // client(true) gives an HTTP client on the same database; every case must give the same list
    // through both clients.
    const auto http = served->client(true);
    // Each case holds a trace name, the three filter switches, the user whose view is loaded, and
    // the expected IDs in start order.
    struct Case {
        const char* name;
        bool old, tasks, client;
        qint64* user;
        QList<qint64*> expected;
    } cases[] = {
        {"recent", false, true, false, &userA, {&edgeIn, &pub, &task, &privA, &privB, &confA}},
        {"old events", true, true, false, &userA, {&edgeOut, &edgeIn, &pub, &task, &privA, &privB, &confA}},
        {"no task events", false, false, false, &userA, {&edgeIn, &pub, &privA, &privB, &confA}},
        {"client A", false, true, true, &userA, {&edgeIn, &pub, &task, &privA, &confA}},
        {"client B, old, no tasks", true, false, true, &userB, {&edgeOut, &edgeIn, &pub, &privB, &confA}},
    };
    for (orm::RestClient* client : {own.get(), http.get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (client == http.get() ? " over HTTP" : " in-process"));
            TAgendaFilter f;
            f.showOld = c.old;
            f.showTasks = c.tasks;
            f.clientMode = c.client;
            f.userId = *c.user;
            f.now = at(2026, 6, 10, 12, 0, 0);
            // The loader gives an empty optional on failure; has_value rules that out before the
            // lists are compared.
            const auto events = LoadAgendaEvents(*client, f);
            ASSERT_TRUE(events.has_value());
            QList<qint64> ids, expected;
            for (const TAgendaEvent& e : *events) {
                ids << e.ID;
                if (e.ID == pub)
                    EXPECT_EQ(e.Users, QStringLiteral("Alfa Anna\r\nBeta Bruno"));
                if (e.ID == confA)
                    EXPECT_EQ(e.Confirmed, *c.user == userA);
                // Only the event linked in ProjectsTasks is a task. The NULL-event link rows added
                // above must not mark any other event.
                EXPECT_EQ(e.IsTask, e.ID == task);
            }
            for (qint64* id : c.expected)
                expected << *id;
            // Comparing lists checks order as well as membership, so the loader must return events
            // sorted by start.
            EXPECT_EQ(ids, expected);
        }
    }
}

TEST(AgendaEvent, LeadOfEachUnitAndNoneForAnUnknownOne)
{
    const struct {
        int kind, when;
        qint64 minutes;
    } cases[] = {{0, 30, 30}, {1, 2, 120}, {2, 2, 2880}, {5, 3, 0}, {-1, 3, 0}};
    for (const auto& c : cases) {
        TAgendaEvent e;
        e.AllarmWhenKind = c.kind;
        e.AllarmWhen = c.when;
        EXPECT_EQ(e.LeadMinutes(), c.minutes) << c.kind;
    }
}

TEST(AgendaEvent, DateTextsInTheGridsForm)
{
    // The text is day/month/year with a four-digit, zero-padded year, so year 999 reads 0999. An
    // invalid QDateTime gives an empty text.
    const struct {
        QDateTime value;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7), Qt::UTC), "04/03/2026 09:05:07"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC), "31/12/1999 23:59:59"},
        {QDateTime(QDate(2026, 10, 25), QTime(0, 0), Qt::UTC), "25/10/2026 00:00:00"},
        {QDateTime(QDate(1000, 1, 1), QTime(12, 0), Qt::UTC), "01/01/1000 12:00:00"},
        {QDateTime(QDate(9999, 12, 31), QTime(0, 0, 1), Qt::UTC), "31/12/9999 00:00:01"},
        {QDateTime(QDate(999, 5, 6), QTime(1, 2, 3), Qt::UTC), "06/05/0999 01:02:03"},
        {QDateTime(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgendaDateText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(AgendaEvent, EachRowsDurationIsItsOwnSpan)
{
    // Rows of equal spans share a text, but a span of a year or more reads
    // by the years it crosses.
    const struct {
        // A 366-day span across 29 February 2024 and a 365-day span both read "1 anno". A span
        // that ends before it starts reads empty.
        QDateTime from, to;
        const char* text;
    } cases[] = {
        {at(2026, 1, 1, 9, 0, 0), at(2026, 1, 1, 10, 30, 0), "1 ora 30 minuti "},
        {at(2026, 7, 1, 9, 0, 0), at(2026, 7, 1, 10, 30, 0), "1 ora 30 minuti "},
        {at(2023, 3, 1), at(2024, 3, 1), "1 anno "},
        {at(2021, 3, 1), at(2022, 3, 2), "1 anno 1 giorno "},
        {at(2025, 3, 1), at(2026, 3, 1), "1 anno "},
        {at(2026, 8, 1, 12, 0, 0), at(2026, 8, 1, 11, 0, 0), ""},
    };
    // Each event's ID is its 1-based position in the cases table, so every grid row can be matched
    // back to its case whatever order BuildAgendaRows gives.
    std::vector<TAgendaEvent> events;
    for (const auto& c : cases) {
        TAgendaEvent e;
        e.ID = qint64(events.size()) + 1;
        e.DateFrom = c.from;
        e.DateTo = c.to;
        events.push_back(e);
    }
    TAgendaStore store;
    // The store is filled directly, without a database, so only the row building and the duration
    // text are under test.
    store.assign(events);
    TListGridModel grid(AgendaColumns());
    grid.setRows(BuildAgendaRows(store));
    for (int row = 0; row < grid.rowCount(); ++row) {
        const auto& c = cases[grid.rowId(row) - 1];
        EXPECT_EQ(grid.text(row, clmAgendaDuration), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST_F(AgendaPageTest, GridShowsEachColumnWithTheEventsColourAndBadValuesSafely)
{
    // Quotes, a pipe, a comma and non-ASCII letters must reach the title column unchanged.
    const QString awkward = QStringLiteral("\"Quoted\" | pipe, città ÄÖ 日本");
    // Priority 0, alarm on and Kind 1 give the picture indices 0, 1, 1 in the three image columns
    // checked below.
    const qint64 full = addEvent(awkward, at(2026, 6, 11, 9, 30, 0), [&](TSQLAgenda& e) {
        e.Place = QStringLiteral("Roma\r\nsala 2");
        e.Priority = 0;
        e.Allarm = true;
        e.Kind = 1;
        e.Color = QStringLiteral("#FF8000");
        // The event ends 2 h 15 after its 09:30 start, which gives the duration text "2 ore 15
        // minuti ".
        e.DateTo = QStringLiteral("2026-06-11T11:45:00");
    }, {userA});
    // The stored start, end and colour are texts that do not parse, so the grid must show marked
    // dates, no duration and a white row.
    const qint64 bad = addEvent("bad", at(2026, 6, 12), [](TSQLAgenda& e) {
        e.DateFrom = QStringLiteral("not a date");
        e.DateTo = QStringLiteral("31/02/2026");
        e.Color = QStringLiteral("orange");
    });
    const qint64 reversed = addEvent("reversed", at(2026, 6, 13, 12, 0, 0), [](TSQLAgenda& e) {
        e.DateTo = QStringLiteral("2026-06-13T10:00:00");
    });
    PageHarness h(own.get());
    h.showAll.setChecked(true);  // loads, forced
    // The order follows the stored start, not the day passed to addEvent: bad's start was replaced
    // by an unreadable text and it sorts first.
    ASSERT_EQ(h.ids(), (QList<qint64>{bad, full, reversed}));
    // An event that ends before it starts has no duration to show.
    EXPECT_EQ(h.grid().text(2, clmAgendaDuration), QString());

    const TListGridModel& g = h.grid();
    EXPECT_EQ(g.text(1, clmAgendaTitle), awkward);
    EXPECT_EQ(g.text(1, clmAgendaUsers), QStringLiteral("Alfa Anna"));
    EXPECT_EQ(g.text(1, clmAgendaPlace), QStringLiteral("Roma\r\nsala 2"));
    EXPECT_EQ(g.text(1, clmAgendaFrom), QStringLiteral("11/06/2026 09:30:00"));
    EXPECT_EQ(g.text(1, clmAgendaTo), QStringLiteral("11/06/2026 11:45:00"));
    EXPECT_EQ(g.text(1, clmAgendaDuration), QStringLiteral("2 ore 15 minuti "));
    EXPECT_EQ((QList<int>{g.picture(1, clmAgendaImage1), g.picture(1, clmAgendaImage2), g.picture(1, clmAgendaImage3)}),
              (QList<int>{0, 1, 1}));
    // The stored "#FF8000" is read as red 0xFF, green 0x80, blue 0x00.
    EXPECT_EQ(g.rowColour(1), QColor(0xFF, 0x80, 0x00));
    // Unreadable dates are listed as stored, marked; an unreadable colour is white.
    EXPECT_EQ(g.text(0, clmAgendaFrom), UnreadableDateText(QStringLiteral("not a date")));
    EXPECT_EQ(g.text(0, clmAgendaTo), UnreadableDateText(QStringLiteral("31/02/2026")));
    EXPECT_EQ(g.text(0, clmAgendaDuration), QString());
    EXPECT_EQ(g.rowColour(0), QColor(Qt::white));
    // Two lines of place make the row taller than a one-line row.
    EXPECT_GT(h.page->List().view()->rowHeight(1), h.page->List().view()->rowHeight(0));
}

// Every reader of the store and the grid (the planners, the alarms, the
// overview, the search) gets what the query's own values give when read as
// strings, in process and over HTTP, on a slice of the office's data and on
// rows that are hard to read: a leading byte-order mark, accents, bytes that
// are not UTF-8, a day that does not exist, dates in the other forms the
// collation reads, empty and missing values, and colours cut short or
// holding other characters.
TEST_F(AgendaPageTest, StoreAndGridReadAsTheQueryGivesOnOfficeData)
{
    // A small office fill raised to 1200 events gives bulk rows alongside the hard rows added
    // below.
    qvbench::OfficeSizes sizes = qvbench::OfficeSizes::few();
    sizes.events = 1200;
    qvbench::FillOffice(*db, sizes);
    const struct {
        const char* title;
        const char* from;  // null: NULL
        const char* to;
        const char* colour;
    } hard[] = {
        {"\xEF\xBB\xBFmarked", "2026-02-28T10:00:00", "2026-02-28T11:30:00", "#12"},
        {"caff\xC3\xA8", "2026-02-30T10:00:00", "2026-03-01T10:00:00", "#\xC3\xA9" "12345"},
        {"bad \xC3\x28 bytes", "2026-02-28 11:00", "2026-02-28T11:00:00\xC3\x28", "#abcdef"},
        {"", "garbage", "", "orange"},
        {"tail", "", "T10:30:00", ""},
        {"leap", "2024-02-29T23:59:59", "2025-03-01T00:00:00Z", "#FFF"},
        {"none", nullptr, nullptr, nullptr},
        {"short colour", "20260301", "2026-03-01T09:00", "#"},
        {"colour with more", "\xEF\xBB\xBF" "2026-03-01T09:00:00", "2026-03-02T09:00:00", "#0A0B0C\xC3\xA8"},
    };
    // A null pointer binds SQL NULL. Other texts bind as raw bytes, and CAST AS TEXT in the UPDATE
    // stores those same bytes as a text value.
    const auto bytesOrNull = [](const char* text) { return text ? QVariant(QByteArray(text)) : QVariant(); };
    for (const auto& h : hard) {
        // Each hard row starts as an ordinary event linked to both users; the UPDATE then
        // overwrites its texts in place.
        const qint64 id = addEvent(QStringLiteral("x"), at(2026, 1, 1), {}, {userB, userA});
        ASSERT_TRUE(db->execute("UPDATE Agenda SET Title = CAST(? AS TEXT), DateFrom = CAST(? AS TEXT), "
                                "DateTo = CAST(? AS TEXT), Color = CAST(? AS TEXT) WHERE ID = ?",
                                {QByteArray(h.title), bytesOrNull(h.from), bytesOrNull(h.to), bytesOrNull(h.colour), id}))
            << db->lastError().toStdString();
    }

    // What the query gives, read the way the events were read into strings.
    TAgendaFilter filter;
    // showOld drops no event by age, which matches the page once showAll is checked.
    filter.showOld = true;
    filter.now = at(2026, 6, 10, 12, 0, 0);
    QVariantList values;
    // AgendaEventsSql fills values with the parameters bound below, in the order the SQL expects
    // them.
    const QString sql = AgendaEventsSql(filter, values);
    std::vector<TAgendaEvent> expected;
    {
        // The statement runs on the raw handle, so the database's recursive lock is held for the
        // whole life of the statement.
        std::lock_guard<std::recursive_mutex> lock(db->lock());
        orm::Statement st(db->handle(), sql);
        ASSERT_TRUE(st.ok());
        ASSERT_TRUE(st.bindAll(values));
        while (st.step() == SQLITE_ROW) {
            TAgendaEvent e;
            // The column indexes follow the query's select list: ID at 0 through the
            // comma-separated user IDs at 15.
            e.ID = st.int64(0);
            e.Title = st.text(1);
            e.Place = st.text(2);
            e.Priority = int(st.int64(3));
            e.Kind = int(st.int64(4));
            e.Allarm = st.int64(5) == 1;
            e.DateFromText = st.text(6);
            e.DateToText = st.text(7);
            e.DateFrom = orm::fromIsoText(e.DateFromText);
            e.DateTo = orm::fromIsoText(e.DateToText);
            e.Color = HtmlToColor(st.text(8));
            e.AllDay = st.int64(9) != 0;
            e.AllarmWhenKind = int(st.int64(10));
            e.AllarmWhen = int(st.int64(11));
            e.Confirmed = st.int64(12) != 0;
            e.IsTask = st.int64(13) != 0;
            e.Users = st.text(14);
            // SkipEmptyParts turns an empty or NULL ID list into no IDs rather than a single 0.
            for (const QString& id : st.text(15).split(QLatin1Char(','), Qt::SkipEmptyParts))
                e.UserIDs << id.toLongLong();
            expected.push_back(e);
        }
    }
    // This gives the order the store is expected to keep. stable_sort keeps query order among
    // events that AgendaEventBefore ranks equal.
    std::stable_sort(expected.begin(), expected.end(), AgendaEventBefore);
    // Every bulk event and every hard row must come back once.
    ASSERT_EQ(expected.size(), size_t(sizes.events) + std::size(hard));

    auto http = served->client(true);
    ASSERT_NE(http, nullptr);
    for (orm::RestClient* client : {own.get(), http.get()}) {
        SCOPED_TRACE(client == own.get() ? "in process" : "over HTTP");
        PageHarness h(client);
        // The page is sized and shown so the view lays out the row heights and column widths
        // checked below.
        h.page->resize(840, 640);
        h.page->show();
        h.showAll.setChecked(true);  // loads, forced
        const TAgendaStore& store = h.page->Store();
        const TListGridModel& grid = h.grid();
        ASSERT_EQ(store.size(), int(expected.size()));
        ASSERT_EQ(grid.rowCount(), int(expected.size()));
        // Row r of the store, of the grid and of the expected list must all be the same event.
        for (int r = 0; r < store.size(); ++r) {
            const TAgendaEvent& want = expected[size_t(r)];
            const TAgendaEvent& got = store.at(r);
            SCOPED_TRACE(r);
            ASSERT_EQ(got.ID, want.ID);
            EXPECT_EQ(got.Title, want.Title);
            EXPECT_EQ(got.Place, want.Place);
            EXPECT_EQ(got.Users, want.Users);
            EXPECT_EQ(got.UserIDs, want.UserIDs);
            EXPECT_EQ(got.DateFrom, want.DateFrom);
            EXPECT_EQ(got.DateTo, want.DateTo);
            EXPECT_EQ(got.Color, want.Color);
            EXPECT_EQ((QList<int>{got.Priority, got.Kind, got.AllarmWhenKind, got.AllarmWhen}),
                      (QList<int>{want.Priority, want.Kind, want.AllarmWhenKind, want.AllarmWhen}));
            EXPECT_EQ((QList<bool>{got.Allarm, got.AllDay, got.Confirmed, got.IsTask}),
                      (QList<bool>{want.Allarm, want.AllDay, want.Confirmed, want.IsTask}));
            // What the grid and the overview show of the dates.
            const QString from = ShownDateTimeText(want.DateFrom, want.DateFromText);
            const QString to = ShownDateTimeText(want.DateTo, want.DateToText);
            EXPECT_EQ(ShownDateTimeText(got.DateFrom, got.DateFromText), from);
            EXPECT_EQ(OverviewDateText(got), OverviewDateText(want));
            // The six texts are in the same order as the columns array below.
            const QStringList texts = {want.Title, want.Users, want.Place, from, to, AgendaDurationText(want)};
            const int columns[] = {clmAgendaTitle, clmAgendaUsers, clmAgendaPlace, clmAgendaFrom, clmAgendaTo,
                                   clmAgendaDuration};
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(grid.text(r, columns[k]), texts[k]) << columns[k];
                EXPECT_EQ(grid.cellText(r, columns[k]), texts[k]) << columns[k];
                // text, cellText, the DisplayRole data and textLength are four ways of reading the
                // same cell, and all four must agree.
                EXPECT_EQ(grid.index(r, columns[k]).data(Qt::DisplayRole).toString(), texts[k]) << columns[k];
                EXPECT_EQ(grid.textLength(r, columns[k]), texts[k].size()) << columns[k];
            }
            // A readable or empty stored date uses its shown text as the tooltip; an unreadable
            // one uses UnreadableDateTip of the stored text.
            const auto tip = [](const QDateTime& value, const QString& stored, const QString& shown) {
                return value.isValid() || stored.isEmpty() ? shown : UnreadableDateTip(stored);
            };
            EXPECT_EQ(grid.index(r, clmAgendaFrom).data(Qt::ToolTipRole).toString(),
                      tip(want.DateFrom, want.DateFromText, from));
            EXPECT_EQ(grid.index(r, clmAgendaTo).data(Qt::ToolTipRole).toString(),
                      tip(want.DateTo, want.DateToText, to));
            EXPECT_EQ(grid.rowColour(r), want.Color);
            // The three picture columns hold the priority, the alarm as 0 or 1, and the kind.
            EXPECT_EQ((QList<int>{grid.picture(r, clmAgendaImage1), grid.picture(r, clmAgendaImage2),
                                  grid.picture(r, clmAgendaImage3)}),
                      (QList<int>{want.Priority, want.Allarm ? 1 : 0, want.Kind}));
        }
        // The date columns, fitted by the form of their texts, show the
        // longest unreadable date whole.
        const QFontMetrics metrics(h.page->List().view()->font());
        for (const int column : {clmAgendaFrom, clmAgendaTo}) {
            int widest = 0;
            for (int r = 0; r < grid.rowCount(); ++r)
                widest = std::max(widest, metrics.horizontalAdvance(grid.text(r, column)));
            EXPECT_GE(h.page->List().view()->columnWidth(column), widest) << column;
        }
        // A click on a row, then the search typed into its box finds the
        // accented title past it.
        const int caffe = int(std::find_if(expected.begin(), expected.end(),
                                           [](const TAgendaEvent& e) { return e.Title == QStringLiteral("caff\u00E8"); })
                              - expected.begin());
        // The clicked row is the one after the accented title, so the only match lies above the
        // selection and the search has to go on from the top.
        ASSERT_TRUE(qvtest::clickRow(h.page->List().view(), caffe + 1));
        EXPECT_EQ(h.page->List().selectedId(), expected[size_t(caffe) + 1].ID);
        auto* box = h.page->findChild<QLineEdit*>(QStringLiteral("edtAgendaSearch"));
        ASSERT_NE(box, nullptr);
        // The text is typed in upper case with an accented capital, so it only finds the
        // lower-case stored title if the search ignores case beyond ASCII.
        QTest::keyClicks(box, QStringLiteral("CAFF\u00C8"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(h.page->List().selectedId(), expected[size_t(caffe)].ID);
    }
}

// The colour read from a stored text's bytes is the one its text gives.
TEST(AgendaEvent, ColourFromTheBytesAsFromTheText)
{
    // Wrong lengths, non-hex digits, extra bytes before or after the colour, and a missing '#'
    // each check that the byte reader and HtmlToColor agree.
    for (const char* stored : {"#FF8000", "#ff8000", "#12", "#1234", "#12345", "#", "", "orange", "FF8000",
                               "#GG0000", "#0A0B0C\xC3\xA8", "#\xC3\xA9" "12345", "#AB\xC3\xA9", "#ABCD\xC3\xA9",
                               "\xEF\xBB\xBF#FFFFFF", "#12 45", "#1234567890"}) {
        SCOPED_TRACE(stored);
        // utf8Text is given the same bytes with an explicit length, so both sides read exactly
        // what would be stored.
        EXPECT_EQ(AgendaColourOf(QByteArrayView(stored)), HtmlToColor(orm::utf8Text(stored, qsizetype(strlen(stored)))));
    }
}

TEST_F(AgendaPageTest, ReloadKeepsTheSelectedEventAndFiltersReloadForced)
{
    addCast();
    PageHarness h(own.get());
    // This is a non-forced load; later non-forced loads rebuild only when the data has changed.
    h.page->LoadAgenda(false);
    h.page->List().selectRow(h.rowOf(privA));
    // An earlier event moves the selected one down a row.
    addEvent("earlier", at(2026, 6, 10, 13, 0, 0));
    h.page->LoadAgenda(false);
    EXPECT_EQ(h.page->List().selectedId(), privA);
    // The selection follows the ID, so its row is now privA's new position, one lower than before.
    EXPECT_EQ(h.page->List().selectedRow(), h.rowOf(privA));

    const int loads = h.loads;
    h.page->LoadAgenda(false);  // nothing changed: nothing rebuilt
    EXPECT_EQ(h.loads, loads);
    // Unticking a filter box reloads forced, counted once in loads, and the task event leaves the
    // grid.
    h.showTask.setChecked(false);
    EXPECT_EQ(h.loads, loads + 1);
    EXPECT_EQ(h.rowOf(task), -1);
    // showAll brings back edgeOut, the earliest event of the cast, at the top.
    h.showAll.setChecked(true);
    EXPECT_EQ(h.ids().first(), edgeOut);
}

TEST_F(AgendaPageTest, DeleteTakesTickedEventsWholeOrNothing)
{
    addCast();
    confirm(pub, userB);
    PageHarness h(own.get());
    h.page->LoadAgenda(true);
    // The prompter records every message shown and replies with the answer set by answerMessage.
    qvtest::ScriptedPrompter prompter;

    // Nothing ticked: the warning, no reload.
    const int loads = h.loads;
    // No row is ticked here, so the page must warn and must not reload.
    h.page->btnAgendaDeleteClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_NOSELETEDITEMS);
    EXPECT_EQ(h.loads, loads);

    // No deletes nothing, yet the page reloads: an event written meanwhile shows.
    h.grid().setChecked(h.rowOf(pub), true);
    // This event is added after the load and before the declined delete; finding it afterwards
    // shows that the page reloaded.
    const qint64 meanwhile = addEvent("meanwhile", at(2026, 6, 11, 9, 0, 0));
    prompter.answerMessage(MessageButton::No);
    h.page->btnAgendaDeleteClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_DELETEITEMS);
    EXPECT_NE(h.rowOf(meanwhile), -1);
    EXPECT_NE(h.rowOf(pub), -1);

    // A delete that fails on its last table leaves everything where it was.
    ASSERT_TRUE(db->execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON AgendaAllarms BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The ticks are set afresh before this attempt, after the earlier reload.
    h.grid().setChecked(h.rowOf(pub), true);
    h.grid().setChecked(h.rowOf(confA), true);
    const QList<qint64> before = h.ids();
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnAgendaDeleteClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_CANNOTITEMSDEL);
    EXPECT_EQ(h.ids(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Agenda WHERE ID IN (?, ?)", {pub, confA}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AgendaUsers WHERE IDEvent = ?", {pub}), 2);

    // With the trigger gone, the same two ticked events are deleted again, and this time it must
    // succeed.
    ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER refuse")));
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnAgendaDeleteClick();
    EXPECT_EQ(h.rowOf(pub), -1);
    EXPECT_EQ(h.rowOf(confA), -1);
    EXPECT_NE(h.rowOf(privA), -1);
    // No table keeps any row of either deleted event.
    for (const char* table : {"Agenda WHERE ID", "AgendaUsers WHERE IDEvent", "AgendaAllarms WHERE IDEvent"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 IN (?, ?)").arg(QLatin1String(table)), {pub, confA}),
                  0)
            << table;
    // privA was not ticked, so its link row stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM AgendaUsers WHERE IDEvent = ?", {privA}), 1);
    // The delete passes the gate with code 41.
    EXPECT_EQ(h.gateCodes.last(), 41);
}

TEST_F(AgendaPageTest, SearchGoesThroughTitleUsersAndPlace)
{
    const qint64 a = addEvent("Meeting", at(2026, 6, 11), {}, {userB});
    const qint64 b = addEvent("Call", at(2026, 6, 12), [](TSQLAgenda& e) { e.Place = QStringLiteral("Roma"); });
    PageHarness h(own.get());
    h.page->LoadAgenda(true);
    qvtest::ScriptedPrompter prompter;
    // The match is on the Place text "Roma", found regardless of case.
    EXPECT_TRUE(h.page->List().search(QStringLiteral("ROMA")));
    EXPECT_EQ(h.page->List().selectedId(), b);
    // Found only above the selection: the search goes on from the top.
    EXPECT_TRUE(h.page->List().search(QStringLiteral("bruno")));
    // "bruno" appears only in a's Users text, through userB, never in a title or place.
    EXPECT_EQ(h.page->List().selectedId(), a);
    EXPECT_FALSE(h.page->List().search(QStringLiteral("nowhere")));
    // A search that finds nothing returns false and leaves the selection where it was.
    EXPECT_EQ(h.page->List().selectedId(), a);
}

TEST_F(AgendaPageTest, OverviewShowsTheNextEventsByStartValue)
{
    // past is never listed; soon is always the first entry.
    addEvent("past", at(2026, 6, 10, 11, 0, 0));
    const qint64 soon = addEvent("soon", at(2026, 6, 10, 12, 0, 0));
    const qint64 later = addEvent("later", at(2026, 6, 20, 8, 0, 0));
    const qint64 latest = addEvent("latest", at(2027, 1, 2, 8, 0, 0));
    PageHarness h(own.get());
    h.page->LoadAgenda(true);
    const struct {
        const char* items;
        QList<qint64> expected;
    } cases[] = {
        {"3", {soon, later, latest}}, {"2", {soon, later}}, {"many", {soon, later, latest}}, {"-1", {}}, {"0", {}}};
    for (const auto& c : cases) {
        h.overviewItems = QString::fromLatin1(c.items);
        h.page->TimerAggiornaBachecaTimer();
        EXPECT_EQ(h.overviewIds(), c.expected) << c.items;
        EXPECT_EQ(h.label.text(), c.expected.isEmpty() ? MSG_EVENTSNO : MSG_EVENTSLAST) << c.items;
    }
    h.overviewItems = QStringLiteral("1");
    h.page->TimerAggiornaBachecaTimer();
    // Column 6 holds the start text followed by a duration text in parentheses.
    EXPECT_EQ(h.overview.item(0, 6)->text(), QStringLiteral("10/06/2026 12:00:00 (1 ora )"));
    // Time passes: the card moves on without a reload.
    h.now = at(2026, 6, 15);
    h.page->TimerAggiornaBachecaTimer();
    // With now at 15 June, soon drops out and the one-item card shows later.
    EXPECT_EQ(h.overviewIds(), (QList<qint64>{later}));
}

TEST_F(AgendaPageTest, EditKeepsTheChosenEventAndStoreEqualsAReload)
{
    addCast();
    PageHarness h(own.get());
    h.page->LoadAgenda(true);
    h.page->resize(840, 640);
    h.page->show();
    // Another row is clicked first so that the click on privA is a real change of selection; row 1
    // is used when privA is row 0.
    ASSERT_TRUE(qvtest::clickRow(h.page->List().view(), h.rowOf(privA) == 0 ? 1 : 0));
    ASSERT_TRUE(qvtest::clickRow(h.page->List().view(), h.rowOf(privA)));
    // While the gate asks (a login window), a timer reloads the page and an
    // earlier event moves every row below it.
    addEvent("inserted while asking", at(2026, 6, 10, 12, 10, 0));
    // whileAsking runs while the gate waits. The non-forced load there moves privA one row down,
    // so the edit must follow the ID and not the row that was clicked.
    h.whileAsking = [&] { h.page->LoadAgenda(false); };
    // The editor callback rewrites the event's title and start in the database and returns the ID
    // it edited, which the page then reloads and selects.
    h.editor = [&](qint64 id, int) {
        TSQLAgenda e;
        EXPECT_TRUE(db->retrieve(id, e));
        e.Title = QStringLiteral("moved");
        e.DateFrom = QStringLiteral("2026-06-10T12:05:00");
        EXPECT_TRUE(db->update(e));
        return id;
    };
    h.page->btnAgendaEditClick();
    ASSERT_EQ(h.edits.size(), 1);
    EXPECT_EQ(h.edits[0].first, privA);
    EXPECT_EQ(h.page->List().selectedId(), privA);
    EXPECT_EQ(h.grid().text(h.rowOf(privA), clmAgendaTitle), QStringLiteral("moved"));

    // The snapshot lists the ID, title, start text and users of each stored event, in store order,
    // so the store after saving can be compared with a forced reload.
    const auto snapshot = [&] {
        QStringList s;
        for (const TAgendaEvent& e : h.page->Store().events())
            s << QStringLiteral("%1 %2 %3 %4").arg(e.ID).arg(e.Title, AgendaDateText(e.DateFrom), e.Users);
        return s;
    };
    const QStringList afterSave = snapshot();
    h.whileAsking = {};
    h.page->LoadAgenda(true);
    EXPECT_EQ(snapshot(), afterSave);
    EXPECT_EQ(h.ids().indexOf(privA), 1);  // after the edge event, now before the one inserted
}

TEST_F(AgendaPageTest, OverviewDoubleClickEditsItsOwnEventByID)
{
    const qint64 first = addEvent("first", at(2026, 6, 11, 9, 0, 0));
    const qint64 second = addEvent("second", at(2026, 6, 12, 9, 0, 0));
    PageHarness h(own.get());
    h.page->LoadAgenda(true);
    // This selects row 1 of the overview, which holds second at this point.
    h.overview.setCurrentCell(1, 4);
    // An earlier event arrives with a reload; the card keeps its event.
    addEvent("earlier", at(2026, 6, 10, 18, 0, 0));
    // The reload puts earlier in row 0, so a card that followed rows would now hand over first.
    h.page->LoadAgenda(false);
    h.page->grdAgendaOverviewDblClick();
    ASSERT_EQ(h.edits.size(), 1);
    EXPECT_EQ(h.edits[0].first, second);
    EXPECT_EQ(h.page->List().selectedId(), second);
    // This confirms the two IDs differ, so the check on second above could not pass by accident.
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace agendatest
