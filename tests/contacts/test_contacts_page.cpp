// The contacts page: what its grid shows, when it is rebuilt, the delete
// with its messages, the search, the tick header, the map link, and the
// commands that open the editor through the permission gate.

#include "tests/contacts/test_contacts_support.h"

#include "bench/officedata.h"
#include "platform/orm/statement.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QUrlQuery>

#include <sqlite3.h>

namespace contactstest {
namespace {

using namespace qvcontacts;

// Extends the database fixture with a fixed cast of contacts, kept in ids by last name, and a
// scripted prompter that records the messages, beeps and URLs the page shows and gives the answers
// queued on it.
class ContactsPageTest : public ContactsDatabase {
protected:
    // One contact of each role, in use through each table, with and without
    // private values, and two contacts that share their three names.
    void addCast()
    {
        // Role 0 with only work values filled, so its row shows what the page falls back to when
        // the private ones are empty.
        ids.insert("Bianchi", addContact("Bianchi", "Anna", {}, 0, [](TSQLContacts& c) {
            c.WorkCity = "Roma";
            c.WorkEMail = "anna@work.it";
            c.WorkMobile = "333 111";
            c.WorkTelephone = "06 111";
        }));
        // Role 1 with both private and work values filled; the row must show the private ones.
        ids.insert("Rossi", addContact("Rossi", "Mario", {}, 1, [](TSQLContacts& c) {
            c.PrivateCity = "Milano";
            c.PrivateEMail = "mario@home.it";
            c.PrivateMobile = "320";
            c.PrivateTelephone = "02";
            c.WorkCity = "Torino";
            c.WorkEMail = "mario@work.it";
            c.WorkMobile = "321";
            c.WorkTelephone = "011";
        }));
        // Roles 2 to 5, one contact each, so each item of the role filter lists exactly one of
        // them; Blu alone also has a company.
        ids.insert("Verdi", addContact("Verdi", "Luca", {}, 2));
        ids.insert("Neri", addContact("Neri", "Paolo", {}, 3));
        ids.insert("Gialli", addContact("Gialli", "Sara", {}, 4));
        ids.insert("Blu", addContact("Blu", "Ente", "Comune", 5));
        // Two contacts with the same last name, first name and company; the grid shows them as one
        // row, so the cast gives seven rows, not eight.
        ids.insert("Esposito", addContact("Esposito", "Gino", "ACME", 1));
        ids.insert("Esposito2", addContact("Esposito", "Gino", "ACME", 1));
        // Each of these calls names a contact in another table, which marks it as in use: Verdi,
        // Neri, Gialli and Esposito2 are locked against delete, while Bianchi, Rossi and Blu stay
        // free.
        nameInProject(ids["Verdi"]);
        nameInInvoice(ids["Neri"]);
        nameInFlow(ids["Gialli"]);
        nameInProject(ids["Esposito2"]);
    }

    // Filled by addCast; the second Esposito is keyed as Esposito2. DeleteCaseTable clears it
    // before each refill.
    QHash<QString, qint64> ids;
    qvtest::ScriptedPrompter prompter;
};

// The expected pictures follow role times two, plus one when the contact is in use: Neri, role 3
// and named in an invoice, gives 7; Bianchi, role 0 and free, gives 0.
TEST_F(ContactsPageTest, EachRoleAgainstTheFilterWithThePictureOfItsRoleAndUse)
{
    addCast();
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    struct Case {
        int item;
        QStringList names;
        QList<int> pictures;
    };
    // Item 0 lists every role; item n from 1 on lists the contacts of role n-1, e.g. item 2 gives
    // the two role-1 rows, Esposito and Rossi.
    const Case cases[] = {
        {0,
         {"Bianchi", "Blu", "Esposito", "Gialli", "Neri", "Rossi", "Verdi"},
         {0, 10, 3, 9, 7, 2, 5}},
        {1, {"Bianchi"}, {0}},
        {2, {"Esposito", "Rossi"}, {3, 2}},
        {3, {"Verdi"}, {5}},
        {4, {"Neri"}, {7}},
        {5, {"Gialli"}, {9}},
        {6, {"Blu"}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // No LoadContacts call follows, so the rows checked here come only from the reload the
        // filter change starts.
        h.role.setCurrentIndex(c.item);  // the filter reloads the page with force
        EXPECT_EQ(h.lastNames(), c.names);
        // One picture per grid row, in row order, to compare with the case's list.
        QList<int> pictures;
        for (int r = 0; r < h.grid().rowCount(); ++r)
            pictures << h.grid().picture(r);
        EXPECT_EQ(pictures, c.pictures);
    }
    // The filter asks no permission.
    EXPECT_TRUE(h.gateCodes.isEmpty());
}

// Bianchi has only work values, so its row shows them; Rossi has both, and its row shows only the
// private ones.
TEST_F(ContactsPageTest, RowsShowWorkValuesForEmptyPrivateOnes)
{
    addCast();
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    struct Case {
        const char* name;
        QStringList texts;  // city, e-mail, mobile, telephone
    };
    const Case cases[] = {
        {"Bianchi", {"Roma", "anna@work.it", "333 111", "06 111"}},
        {"Rossi", {"Milano", "mario@home.it", "320", "02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row must exist before its cells are read, or the reads would hit a missing row.
        const int row = h.rowOf(QString::fromLatin1(c.name));
        ASSERT_GE(row, 0);
        QStringList texts;
        for (int col : {clmContactCity, clmContactEMail, clmContactMobile, clmContactTelephone})
            texts << h.grid().text(row, col);
        EXPECT_EQ(texts, c.texts);
        // The contact's ID is both the display value of the ID column and the row-ID role of the
        // last-name column, so either one maps a row back to its contact.
        EXPECT_EQ(h.grid().data(h.grid().index(row, clmContactID), Qt::DisplayRole).toLongLong(), ids[c.name]);
        EXPECT_EQ(h.grid().data(h.grid().index(row, clmContactLastName), kListRowIdRole).toLongLong(), ids[c.name]);
        EXPECT_TRUE(h.grid().text(row, clmContactNote).isEmpty());
    }
    // Two contacts equal in last name, first name and company are one row,
    // locked because one of them is in use.
    EXPECT_EQ(h.lastNames().count("Esposito"), 1);
    // The merged Esposito row is locked because Esposito2 is in a project, and its row ID may
    // belong to either of the two contacts.
    const int esposito = h.rowOf("Esposito");
    EXPECT_TRUE(IsLockedPicture(h.grid().picture(esposito)));
    EXPECT_TRUE(h.grid().rowId(esposito) == ids["Esposito"] || h.grid().rowId(esposito) == ids["Esposito2"]);
}

// Each step re-ticks row 1 and re-selects row 2, then reloads; a reload without force must leave
// the grid alone unless something was written since the last load.
TEST_F(ContactsPageTest, ReloadRebuildsOnChangeOrForceAndKeepsTheSelection)
{
    addCast();
    PageHarness h(own.get());
    // A second client over HTTP, so the added contact comes from a write the page did not make
    // itself.
    auto other = httpClient();
    auto* edit = h.control<QPushButton>("btnContactEdit");
    auto* remove = h.control<QPushButton>("btnContactDelete");
    h.page->LoadContacts(false);
    ASSERT_EQ(h.grid().rowCount(), 7);
    // Edit stays off until a row has been clicked.
    EXPECT_FALSE(edit->isEnabled());

    // Ticks a row, selects another and emits the view's click, which is what turns Edit and Delete
    // on.
    const auto userPicks = [&](int tick, int select) {
        h.grid().setChecked(tick, true);
        h.list().selectRow(select);
        Q_EMIT h.list().view()->clicked(h.grid().index(select, clmContactLastName));
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_TRUE(remove->isEnabled());
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        bool force;
        bool rebuilt;
        int rows;
        int selected;
    };
    // The added Zeta sorts after Verdi, so the selected row 2 still holds the same contact
    // (Esposito) after the rebuild; deleting every contact but Bianchi leaves one row and no
    // selection.
    const Step steps[] = {
        {"no write since", {}, false, false, 7, 2},
        {"a write by another instance", [&] {
             TSQLContacts c;
             c.PrivateLastName = "Zeta";
             ASSERT_GT(other->add(c), 0);
         }, false, true, 8, 2},
        {"forced without a write", {}, true, true, 8, 2},
        {"the selected contact no longer exists", [&] {
             ASSERT_TRUE(db->execute("DELETE FROM Contacts WHERE PrivateLastName <> 'Bianchi'"));
         }, false, true, 1, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Before each step the pick is made again, since a rebuild drops it; once the grid holds
        // fewer than three rows it is skipped.
        if (h.grid().rowCount() > 2)
            userPicks(1, 2);
        if (s.before)
            s.before();
        h.page->LoadContacts(s.force);
        EXPECT_EQ(h.grid().rowCount(), s.rows);
        EXPECT_EQ(h.list().selectedRow(), s.selected);
        // A rebuild loses the ticks; Edit and Delete follow the contact
        // still selected, and Delete the ticks.
        EXPECT_EQ(h.grid().isChecked(1), !s.rebuilt);
        EXPECT_EQ(edit->isEnabled(), s.selected >= 0);
        // Delete stays on while a contact is still selected, or when the ticks survived.
        EXPECT_EQ(remove->isEnabled(), s.selected >= 0 || !s.rebuilt);
    }
    // A click on a row switches them on again.
    h.list().selectRow(0);
    // After the selection was lost, a click on a row must switch Edit on again.
    Q_EMIT h.list().view()->clicked(h.grid().index(0, clmContactLastName));
    EXPECT_TRUE(edit->isEnabled());
}

// The grid reads its texts from the query's columns when it shows them:
// every reader (texts, cells, what is shown, the pictures, the search, a
// sort by a text or a picture column, the width of the figure columns) gets
// what the query's own values give, in process and over HTTP, on a slice of
// the office's contacts and on rows that are hard to read (a leading
// byte-order mark, accents, bytes that are not UTF-8, empty and missing
// values).
TEST_F(ContactsPageTest, GridReadsAsTheQueryGivesOnOfficeData)
{
    // A generated office of 400 contacts, with a few projects and invoices so that some contacts
    // are in use and get locked pictures.
    qvbench::OfficeSizes sizes = qvbench::OfficeSizes::few();
    sizes.contacts = 400;
    sizes.projects = 20;  // some contacts in use
    sizes.invoices = 10;
    qvbench::FillOffice(*db, sizes);
    // Their mobiles: long figures of a few lengths, wider than the column.
    const char* hard[][4] = {{"\xEF\xBB\xBF" "Zeta", "marked", "2", "333 1234567 8901 2345 67"},
                             {"caff\xC3\xA8", "\xC3\x88lla", "3", "333 1234567 8901 234"},
                             {"bad \xC3\x28", "bytes", "4", "333 1234567 8901 2345"},
                             {"", "", "0", "333 1234567 8901 234"}};
    for (const auto& h : hard) {
        // Each hard row starts as a plain contact and then has its columns overwritten through raw
        // SQL.
        const qint64 id = addContact("x", "y", {}, 1);
        // CAST(? AS TEXT) stores the bound bytes as text, so bytes that are not valid UTF-8 reach
        // the column as they are; the cities are set to NULL to give missing values.
        ASSERT_TRUE(db->execute("UPDATE Contacts SET PrivateLastName = CAST(? AS TEXT), "
                                "PrivateFirstName = CAST(? AS TEXT), WorkCity = NULL, PrivateCity = NULL, "
                                "Role = ?, PrivateMobile = ? WHERE ID = ?",
                                {QByteArray(h[0]), QByteArray(h[1]), QByteArray(h[2]).toInt(),
                                 QString::fromLatin1(h[3]), id}))
            << db->lastError().toStdString();
    }

    struct Row {
        qint64 id;
        int picture;
        QStringList texts;  // last name, name, company, city, e-mail, mobile, telephone
    };
    // The expected rows come straight from ContactsQuerySql run on the raw handle, so the grid is
    // measured against the query's own values and not against the ORM.
    std::vector<Row> expected;
    {
        // Holds the database's recursive lock while the raw statement steps, so no other user of
        // the handle runs in between.
        std::lock_guard<std::recursive_mutex> lock(db->lock());
        orm::Statement st(db->handle(), ContactsQuerySql());
        ASSERT_TRUE(st.ok());
        while (st.step() == SQLITE_ROW) {
            // Column 0 is the row ID; the picture is column 8 doubled, plus 1 when column 9 is not
            // zero: 3 and a nonzero value give 7.
            Row row{st.int64(0), int(st.int64(8) * 2 + (st.int64(9) != 0 ? 1 : 0)), {}};
            // Columns 1 to 7 hold the seven texts, in the order of the columns array below.
            for (int c = 1; c <= 7; ++c)
                row.texts << st.text(c);
            expected.push_back(row);
        }
    }
    // Makes sure the generated office actually reached the query at scale before the grid is
    // compared with it.
    ASSERT_GT(expected.size(), size_t(300));
    const int columns[] = {clmContactLastName, clmContactName,   clmContactCompany,  clmContactCity,
                           clmContactEMail,    clmContactMobile, clmContactTelephone};
    // Compares every reader of the grid with the query rows, row by row: row ID, picture, ID cell,
    // empty note, and for each text column text, cellText, display and tooltip.
    const auto same = [&](const TListGridModel& grid, const std::vector<Row>& rows) {
        ASSERT_EQ(grid.rowCount(), int(rows.size()));
        for (int r = 0; r < grid.rowCount(); ++r) {
            const Row& want = rows[size_t(r)];
            ASSERT_EQ(grid.rowId(r), want.id) << r;
            ASSERT_EQ(grid.picture(r), want.picture) << r;
            ASSERT_EQ(grid.cellText(r, clmContactID), QString::number(want.id)) << r;
            ASSERT_EQ(grid.text(r, clmContactNote), QString()) << r;
            for (int k = 0; k < 7; ++k) {
                ASSERT_EQ(grid.text(r, columns[k]), want.texts[k]) << r << ' ' << columns[k];
                ASSERT_EQ(grid.cellText(r, columns[k]), want.texts[k]) << r << ' ' << columns[k];
                ASSERT_EQ(grid.index(r, columns[k]).data(Qt::DisplayRole).toString(), want.texts[k]) << r;
                ASSERT_EQ(grid.index(r, columns[k]).data(Qt::ToolTipRole).toString(), want.texts[k]) << r;
            }
        }
    };

    auto http = httpClient();
    ASSERT_NE(http, nullptr);
    // The same checks run once in process and once through the HTTP client, so both paths must
    // give the same rows.
    for (orm::RestClient* client : {own.get(), http.get()}) {
        SCOPED_TRACE(client == own.get() ? "in process" : "over HTTP");
        PageHarness page(client);
        // The page is sized and shown so that the view lays out and sizes its columns before the
        // widths are checked.
        page.page->resize(840, 640);
        page.page->show();
        page.page->LoadContacts(false);
        same(page.grid(), expected);
        // The phone columns hold figures of a few forms in turns: each is as
        // wide as its widest text measured text by text.
        const QTableView* view = page.list().view();
        const QFontMetrics metrics(view->font());
        // The margin added to each measured text is twice the style's focus-frame margin plus one,
        // plus one: a margin of 1 gives 5 pixels.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
        for (const int c : {int(clmContactMobile), int(clmContactTelephone)}) {
            // Starts from the header's own size hint, so a column is never narrower than its
            // title.
            int widest = view->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < page.grid().rowCount(); ++r)
                widest = std::max(widest, metrics.horizontalAdvance(page.grid().text(r, c)) + margins);
            // A phone column's width is the larger of its configured width and its widest measured
            // text.
            EXPECT_EQ(view->columnWidth(c), std::max(ContactsColumns()[c].width, widest)) << c;
        }
        // The search text differs from the stored first name only in letter case, on a non-ASCII
        // letter, so the search must fold case beyond ASCII.
        EXPECT_TRUE(page.list().search(QStringLiteral("\u00E8LLA")));
        EXPECT_EQ(page.grid().text(page.list().selectedRow(), clmContactName), QStringLiteral("\u00C8lla"));

        // Sorts keep equal rows in their order, as the strings did.
        std::vector<Row> byName = expected;
        // Descending by last name without regard to case; stable_sort keeps tied rows in query
        // order, and the grid must do the same.
        std::stable_sort(byName.begin(), byName.end(), [](const Row& a, const Row& b) {
            return QString::compare(b.texts[0], a.texts[0], Qt::CaseInsensitive) < 0;
        });
        page.grid().sort(clmContactLastName, Qt::DescendingOrder);
        same(page.grid(), byName);
        // A second stable sort, by picture, on top of the descending order, so rows with equal
        // pictures must stay in last-name descending order in the grid too.
        std::stable_sort(byName.begin(), byName.end(), [](const Row& a, const Row& b) { return a.picture < b.picture; });
        page.grid().sort(clmContactImage, Qt::AscendingOrder);
        same(page.grid(), byName);
    }
}

TEST_F(ContactsPageTest, EvenRowsAreCreamAndTheTickHeaderTicksOrClearsAll)
{
    // The grid is loaded empty first, so a click on the tick header has no rows to work on.
    PageHarness h(own.get());
    QHeaderView* header = h.list().view()->horizontalHeader();
    h.page->LoadContacts(false);
    Q_EMIT header->sectionClicked(clmContactCheck);  // an empty grid: nothing to do
    EXPECT_EQ(h.grid().rowCount(), 0);

    addCast();
    // Forced, so that the rows added after the first load show up.
    h.page->LoadContacts(true);
    ASSERT_EQ(h.grid().rowCount(), 7);
    // Even rows get a cream background and odd rows none: row 0 is cream and row 1 has no
    // background value.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(h.grid().data(h.grid().index(r, clmContactCity), Qt::BackgroundRole),
                  r % 2 == 0 ? QVariant(QColor(0xFE, 0xFC, 0xF5)) : QVariant())
            << r;
    const auto ticks = [&] {
        QList<bool> t;
        for (int r = 0; r < h.grid().rowCount(); ++r)
            t << h.grid().isChecked(r);
        return t;
    };
    const QList<bool> all(7, true), none(7, false);
    // Row 0 decides what the header does: unticked, every row is ticked; ticked, every row is
    // cleared.
    Q_EMIT header->sectionClicked(clmContactCheck);
    EXPECT_EQ(ticks(), all);
    Q_EMIT header->sectionClicked(clmContactCheck);  // row 0 ticked: clears all
    EXPECT_EQ(ticks(), none);
    // Only row 3 is ticked; row 0 is not, so the next header click ticks all of them.
    h.grid().setChecked(3, true);
    Q_EMIT header->sectionClicked(clmContactCheck);  // row 0 not ticked: ticks all
    EXPECT_EQ(ticks(), all);

    // The grid's own sorting of a sortable column; the number column
    // renumbers; the mobile column does not sort.
    Q_EMIT header->sectionClicked(clmContactLastName);
    EXPECT_EQ(h.lastNames().first(), "Bianchi");
    Q_EMIT header->sectionClicked(clmContactLastName);
    EXPECT_EQ(h.lastNames().first(), "Verdi");
    EXPECT_EQ(h.grid().data(h.grid().index(0, clmContactNumber), Qt::DisplayRole).toInt(), 1);
    const QStringList before = h.lastNames();
    // The mobile column is not sortable, so a click on its header leaves the row order as it was.
    Q_EMIT header->sectionClicked(clmContactMobile);
    EXPECT_EQ(h.lastNames(), before);
}

// The delete in every outcome: IDs deleted, messages in order, reloads.
TEST_F(ContactsPageTest, DeleteCaseTable)
{
    // One delete per case, with the ticked rows, the answer to the confirmation, the gate's
    // answer, and what must be deleted, shown and reloaded.
    struct Case {
        const char* what;
        QStringList ticked;
        MessageButton answer;
        bool granted;
        const char* namedMeanwhile;  // a contact another instance names after the load
        QStringList deleted;
        QStringList messages;
        int projectReloads;
    };
    // The confirmation, the blocked-items notice and the nothing-selected notice, in the order the
    // page shows them.
    const QString confirm = MSG_DELETEITEMS, blocked = MSG_BLOCKEDITEMSDEL, none = MSG_NOSELETEDITEMS;
    // Verdi, Neri and Gialli are in use, so a ticked one is kept and the blocked notice follows
    // the confirmation; Blu in the last case was free at load, so it is named as in use only by a
    // write made after the load.
    const Case cases[] = {
        {"locked and free rows", {"Bianchi", "Verdi", "Blu", "Neri"}, MessageButton::Yes, true, nullptr,
         {"Bianchi", "Blu"}, {confirm, blocked}, 1},
        {"only locked rows", {"Verdi", "Neri", "Gialli"}, MessageButton::Yes, true, nullptr, {}, {confirm, blocked}, 1},
        {"answer No", {"Bianchi", "Verdi"}, MessageButton::No, true, nullptr, {}, {confirm}, 0},
        {"nothing ticked", {}, MessageButton::Yes, true, nullptr, {}, {none}, 0},
        {"no permission", {"Bianchi"}, MessageButton::Yes, false, nullptr, {}, {}, 0},
        {"free rows only", {"Rossi", "Bianchi"}, MessageButton::Yes, true, nullptr, {"Rossi", "Bianchi"}, {confirm}, 1},
        {"a ticked contact named meanwhile", {"Rossi", "Blu"}, MessageButton::Yes, true, "Blu", {"Rossi"},
         {confirm, blocked}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every table the cast touches is emptied so each case starts from the same eight contacts
        // and four uses.
        for (const char* table : {"Contacts", "Projects", "ProjectsCustomers", "InvoicesCustomers", "ProjectsFlows"})
            ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        // Cleared first so the new IDs from addCast replace those of the previous case.
        ids.clear();
        addCast();
        PageHarness h(own.get());
        h.page->LoadContacts(false);
        for (const QString& name : c.ticked)
            h.grid().setChecked(h.rowOf(name), true);
        // Another instance names the contact as an invoice customer after the page loaded, so its
        // grid picture still shows it free.
        if (c.namedMeanwhile) {
            auto other = httpClient();
            TSQLInvoicesCustomers ic;
            ic.IDCustomer = qint32(ids[c.namedMeanwhile]);
            ASSERT_GT(other->add(ic), 0);
        }
        // The harness answers the permission gate with this value.
        h.granted = c.granted;
        // Old messages are dropped before the case's answer is queued, so only this delete's
        // messages are counted.
        prompter.clear();
        prompter.answerMessage(c.answer);
        const qint64 before = count("Contacts");
        h.page->btnContactDeleteClick();

        // Code 31 is asked once in every case, including when nothing is ticked.
        EXPECT_EQ(h.gateCodes, QList<int>{31});
        EXPECT_EQ(messageTexts(prompter), c.messages);
        // Every message the delete shows carries the same caption.
        for (const auto& m : prompter.shownOf(What::Message))
            EXPECT_EQ(m.caption, "Quorvel");
        // The contact count drops by exactly the number of contacts meant to be deleted.
        EXPECT_EQ(count("Contacts"), before - c.deleted.size());
        for (const QString& name : c.deleted)
            EXPECT_FALSE(exists(ids[name])) << name.toStdString();
        // A ticked contact that is not meant to be deleted must still be stored.
        for (const QString& name : c.ticked)
            if (!c.deleted.contains(name))
                EXPECT_TRUE(exists(ids[name])) << name.toStdString();
        // The page reloads once after a confirmed delete, whether or not anything was deleted, and
        // never after No, with nothing ticked or without permission.
        EXPECT_EQ(h.projectReloads, c.projectReloads);
        // The page was reloaded: the deleted rows are gone from the grid.
        if (c.projectReloads)
            EXPECT_EQ(h.grid().rowCount(), 7 - c.deleted.size());
        // Nothing but Contacts rows is ever deleted.
        EXPECT_EQ(count("ProjectsCustomers"), 2);
    }
}

// A trigger makes the database refuse every delete of a contact, so the delete fails after the
// user answers Yes.
TEST_F(ContactsPageTest, AFailedDeleteSaysSoAndReloadsAllTheSame)
{
    addCast();
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    h.grid().setChecked(h.rowOf("Bianchi"), true);
    // The file refuses every delete of a contact.
    ASSERT_TRUE(db->execute("CREATE TRIGGER keep_contacts BEFORE DELETE ON Contacts BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnContactDeleteClick();
    // The confirmation comes first, then the cannot-delete message, shown as an error.
    EXPECT_EQ(messageTexts(prompter), (QStringList{MSG_DELETEITEMS, MSG_CANNOTITEMSDEL}));
    EXPECT_EQ(prompter.shownOf(What::Message).last().kind, MessageKind::Error);
    EXPECT_TRUE(exists(ids["Bianchi"]));
    // The page reloads even after the failed delete.
    EXPECT_EQ(h.projectReloads, 1);
}

// The search of the list pages over a small grid of texts: names in
// column 0, cities in column 1.
TEST(ListSearch, CaseTable)
{
    // Five rows, names in column 0 and cities in column 1; only row 3 starts with a lower-case
    // letter.
    const QList<QStringList> cells = {
        {"Alfa", "Roma"}, {"Beta", "Milano"}, {"Gamma", "Pisa"}, {"alfredo", "Bari"}, {"Delta", "Como"}};
    const auto cell = [&](int row, int column) { return cells[row][column]; };
    struct Case {
        const char* what;
        int selected;
        const char* text;
        int row;
        bool found;
    };
    // Each column is searched in turn, from the row after the selection (after row 0 when nothing
    // is selected) to the end, then from the top back to the selection; the first column with a
    // hit ends the search, e.g. "a" from row 4 finds nothing below and stops on row 0.
    const Case cases[] = {
        {"below the selection", 0, "gam", 2, true},
        {"no selection starts after row 0", -1, "beta", 1, true},
        {"no selection, hit only in row 0: found by going on from the top", -1, "alfa", 0, true},
        {"next hit below, without regard to case", 0, "ALF", 3, true},
        {"a hit only above the selection ends the search there", 3, "alf", 0, true},
        {"the selected row itself, reached from the top", 1, "bet", 1, true},
        {"the first column with a hit ends it, above or below", 4, "a", 0, true},
        {"a later column when the first has none", 3, "mil", 1, true},
        {"no hit anywhere", 2, "zzz", 2, false},
        {"an empty text finds nothing and moves nothing", 2, "", 2, false},
        {"an empty text with no selection", -1, "", -1, false},
    };
    // On no hit, or an empty text, found is false and row keeps the selection it was given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TListSearchResult r
            = ListSearch(int(cells.size()), c.selected, QString::fromLatin1(c.text), {0, 1}, cell);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.found, c.found);
    }
    // An empty grid gives row -1.
    EXPECT_EQ(ListSearch(0, -1, "x", {0}, cell).row, -1);
}

// Typed into the page's box: a hit found by going on from the top ends the
// search without a beep; only a text that no column holds beeps; an empty
// box does nothing.
TEST_F(ContactsPageTest, SearchFromTheBoxWrapsToTheTopAndBeepsOnlyWhenNothingHasIt)
{
    // The three rows sort by last name, so Alfa is row 0, Beta row 1 and Gamma row 2.
    addContact("Alfa", "Zoe", "Mare");  // row 0
    addContact("Beta", "Ugo", "Lago");  // row 1
    addContact("Gamma", "Ivo", "Lago"); // row 2
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    auto* box = h.control<QLineEdit>("edtContactSearch");
    struct Case {
        const char* what;
        int selected;
        const char* text;
        int row;
        bool beep;
    };
    // Each hit reached by going on from the top is still found without a beep; only the text that
    // no column holds beeps, and then the selection stays.
    const Case cases[] = {
        {"last name above only: selected, no beep", 2, "alfa", 0, false},
        {"a hit above in the first column ends it before the next column", 2, "a", 0, false},
        {"company only above: wraps to it", 2, "mare", 0, false},
        {"first name below", 0, "ivo", 2, false},
        {"no column has it: beep, the selection stays", 1, "zzz", 1, true},
        {"an empty box: nothing moves, no beep", 1, "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.list().selectRow(c.selected);
        prompter.clear();
        box->setText(QString::fromLatin1(c.text));
        // Return in the box starts the search with the box's text.
        Q_EMIT box->returnPressed();
        EXPECT_EQ(h.list().selectedRow(), c.row);
        EXPECT_EQ(prompter.shownOf(What::Beep).size(), c.beep ? 1 : 0);
    }
    // The clear button only empties the box.
    h.list().selectRow(1);
    h.control<QAbstractButton>("btnContactSearchClear")->click();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(h.list().selectedRow(), 1);
}

TEST_F(ContactsPageTest, MapLinkOpensTheAddressEncodedOverHttps)
{
    // The street holds an ampersand and a hash, so the map URL must percent-encode both to keep
    // them inside the q value.
    const QString street = "Via Roma 1 & C. #3";
    const QUrl url = ContactMapUrl(street + ", Milano, 20100, MI, Italia");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/maps");
    // Spaces become %20, the ampersand %26, the hash %23 and each comma %2C in the encoded URL.
    EXPECT_EQ(url.toEncoded(), QByteArray("https://maps.google.com/maps?f=q&hl=it&q="
                                          "Via%20Roma%201%20%26%20C.%20%233%2C%20Milano%2C%2020100%2C%20MI%2C%20Italia"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), street + ", Milano, 20100, MI, Italia");
    EXPECT_EQ(query.queryItemValue("f"), "q");
    EXPECT_EQ(query.queryItemValue("hl"), "it");

    // Alfa has no company and is mapped by its private address; Beta, with a company, is mapped by
    // its work address though a private one is set.
    const qint64 home = addContact("Alfa", "Anna", {}, 1, [&](TSQLContacts& c) {
        c.PrivateAddress = street;
        c.PrivateCity = "Milano";
        c.PrivateCountry = "Italia";
        c.WorkAddress = "ignored";
    });
    addContact("Beta", "Bea", "Società ÈÀ", 1, [&](TSQLContacts& c) {
        c.PrivateAddress = "ignored";
        c.WorkAddress = "Corso Como 2";
        c.WorkCity = "Torino";
        c.WorkPostalCode = "10100";
        c.WorkProvince = "TO";
        c.WorkCountry = "Italia";
    });
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    // With no row selected, the map link opens nothing.
    h.map.click();  // no selection: nothing
    EXPECT_TRUE(prompter.shownOf(What::Url).isEmpty());
    struct Case {
        int row;
        QString address;
    };
    // Each address joins address, city, postal code, province and country with ", ", so Alfa's
    // missing postal code and province leave empty slots.
    const Case cases[] = {
        {0, street + ", Milano, , , Italia"},
        {1, "Corso Como 2, Torino, 10100, TO, Italia"},
    };
    for (const Case& c : cases) {
        prompter.clear();
        h.list().selectRow(c.row);
        h.map.click();
        ASSERT_EQ(prompter.shownOf(What::Url).size(), 1);
        EXPECT_EQ(QUrlQuery(QUrl(prompter.shownOf(What::Url)[0].text)).queryItemValue("q", QUrl::FullyDecoded),
                  c.address);
    }
    // A contact gone since the load: the separators alone.
    ASSERT_TRUE(db->remove(TSQLContacts::info(), home));
    prompter.clear();
    h.list().selectRow(0);
    h.map.click();
    ASSERT_EQ(prompter.shownOf(What::Url).size(), 1);
    EXPECT_EQ(QUrlQuery(QUrl(prompter.shownOf(What::Url)[0].text)).queryItemValue("q", QUrl::FullyDecoded),
              ", , , , ");
    // Neither the map link nor the URL asks the permission gate.
    EXPECT_TRUE(h.gateCodes.isEmpty());
}

TEST_F(ContactsPageTest, AddAndEditOpenTheEditorThroughTheWriteGate)
{
    const qint64 rossi = addContact("Rossi", "Mario");
    addContact("Verdi", "Luca");
    PageHarness h(own.get());
    h.page->LoadContacts(false);
    h.page->resize(840, 640);
    h.page->show();
    // Filled from the editor the page opens, so each case can check which contact and which grid
    // row it was opened for.
    qint64 opened = 0;
    int openedRow = 0;
    h.whileModal = [&](QDialog& d) {
        auto& form = static_cast<TContactForm&>(d);
        opened = form.ContactID;
        openedRow = form.GridRow;
    };
    struct Case {
        const char* what;
        bool granted;
        int selected;
        bool add;
        int modals;
        qint64 id;
        int row;
    };
    // Add opens the editor with ID -1 and row -1; a refused gate or a missing selection opens
    // nothing, though the gate is still asked each time.
    const Case cases[] = {
        {"add", true, -1, true, 1, -1, -1},
        {"add refused", false, -1, true, 0, 0, 0},
        {"edit the row clicked", true, 0, false, 1, rossi, 0},
        {"edit without a selection", true, -1, false, 0, 0, 0},
        {"edit refused", false, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.granted = c.granted;
        h.gateCodes.clear();
        h.modals = 0;
        opened = 0;
        openedRow = 0;
        // The other row is clicked first, so the selection really moves onto the row under test.
        if (c.selected >= 0) {
            // From the other row, as a person moves between rows.
            ASSERT_TRUE(qvtest::clickRow(h.list().view(), 1 - c.selected));
            ASSERT_TRUE(qvtest::clickRow(h.list().view(), c.selected));
        } else {
            // With no selection, Edit must open nothing.
            h.list().clearSelection();
        }
        if (c.add)
            h.control<QAbstractButton>("btnContactAdd")->click();
        else
            h.page->btnContactEditClick();
        // Add and Edit each ask the gate for code 31 exactly once, whatever the outcome.
        EXPECT_EQ(h.gateCodes, QList<int>{31});
        EXPECT_EQ(h.modals, c.modals);
        EXPECT_EQ(opened, c.id);
        EXPECT_EQ(openedRow, c.row);
    }
    // A double click on a selected row edits it.
    h.granted = true;
    h.modals = 0;
    // A double click on the selected row opens the editor as Edit does.
    h.list().selectRow(1);
    Q_EMIT h.list().view()->doubleClicked(h.grid().index(1, clmContactName));
    EXPECT_EQ(h.modals, 1);
}

TEST_F(ContactsPageTest, TheRoleFilterWithNoDatabaseDoesNothing)
{
    addContact("Rossi", "Mario");
    // A harness with no client: the role filter cannot load anything and must leave the grid and
    // the cache empty.
    PageHarness h(nullptr);
    h.role.setCurrentIndex(2);
    EXPECT_EQ(h.grid().rowCount(), 0);
    EXPECT_FALSE(h.cache.IsFilled(TPageQueryCache::Contacts));
    // Once a client is given, the next filter change loads the single contact and fills the cache.
    h.clientNow = own.get();
    h.role.setCurrentIndex(0);
    EXPECT_EQ(h.grid().rowCount(), 1);
    EXPECT_TRUE(h.cache.IsFilled(TPageQueryCache::Contacts));
}

}  // namespace
}  // namespace contactstest
