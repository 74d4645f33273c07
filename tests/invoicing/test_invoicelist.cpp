// The invoice list: the loader over a served database (in-process and over
// HTTP), the window with its columns, colours and buttons.

#include "data/dates.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "invoicing/invoicelistform.h"
#include "invoicing/invoicelistlogic.h"
#include "tests/support/windowsupport.h"
#include "tests/support/servedclienttest.h"
#include "tests/support/testsupport.h"

#include <QPushButton>
#include <QTableView>

namespace {

using namespace qvinvoices;

// Each test runs once with the database served in process and once over HTTP, selected by the bool
// parameter; SetUp adds one project and two contacts with role 1.
class InvoiceList : public qvtest::ServedClientTest {
protected:
    void SetUp() override
    {
        ServedClientTest::SetUp();
        if (HasFatalFailure())
            return;
        project = addProject("Ristrutturazione");
        rossi = addContact("Rossi Mario");
        verdi = addContact("Verdi Anna");
    }
    void TearDown() override
    {
        client.reset();
        served.reset();
    }

    qint64 addProject(const QString& title)
    {
        TSQLProjects p;
        p.Title = title;
        return db->add(p);
    }
    qint64 addContact(const QString& name)
    {
        TSQLContacts c;
        c.FullName = name;
        c.Role = 1;
        return db->add(c);
    }
    // Stores an invoice with withdrawals "100", deposits "30,5" written with a decimal comma and
    // ParameterValue2 "16.016"; its number is "N" plus the date's first ten characters. One user
    // is linked, then the recipients in the order given.
    qint64 addInvoice(qint64 projectId, qint64 userId, const QString& date, const QString& fee,
                      const QList<qint64>& recipients = {})
    {
        TSQLProjectsInvoices i;
        i.IDProject = qint32(projectId);
        i.Date = date;
        i.Number = "N" + date.left(10);
        i.Kind = "Fattura";
        i.Fee = fee;
        i.TotalWithdrawals = "100";
        i.TotalDeposits = "30,5";
        i.ParameterValue2 = "16.016";
        const qint64 id = db->add(i);
        TSQLInvoicesUsers u;
        u.IDInvoice = qint32(id);
        u.IDUser = qint32(userId);
        db->add(u);
        for (qint64 r : recipients) {
            TSQLInvoicesCustomers c;
            c.IDInvoice = qint32(id);
            c.IDCustomer = qint32(r);
            db->add(c);
        }
        return id;
    }
    // Parses ISO text; text that cannot be read gives an invalid QDateTime.
    static QDateTime at(const char* text) { return QDateTime::fromString(text, Qt::ISODate); }

    qint64 project = 0, rossi = 0, verdi = 0;
};

TEST_P(InvoiceList, ListsTheUsersInvoicesInTheRangeBothEndsIncluded)
{
    // Verdi is linked before Rossi, and the loaded clients keep that order.
    const qint64 first = addInvoice(project, 7, "2026-03-01T00:00:00", "12", {verdi, rossi});
    addInvoice(project, 7, "2026-03-31T00:00:00", "12,5");
    addInvoice(project, 7, "2026-04-01T00:00:00", "1");  // the day after the range
    addInvoice(project, 8, "2026-03-10T00:00:00", "1");  // another user's
    // An invoice of a project deleted afterwards, with a time of day inside the range.
    const qint64 gone = addProject("Gone");
    addInvoice(gone, 7, "2026-03-15T10:00:00", "12.345", {rossi});
    ASSERT_TRUE(db->remove(TSQLProjects::info(), gone));

    // For user 7 and the range 1 to 31 March at midnight, the invoices of 1 March, 31 March and
    // the deleted project's 15 March one qualify; the April invoice and user 8's are left out.
    const auto rows = LoadInvoiceRows(*client, 7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    // The rows come in date order: first, then the deleted project's 15 March invoice, then 31
    // March.
    const auto& a = (*rows)[0];
    EXPECT_EQ(a.id, first);
    EXPECT_EQ(a.project, "Ristrutturazione");
    EXPECT_EQ(a.projectId, project);
    EXPECT_EQ(a.clients, "Verdi Anna\r\nRossi Mario");
    EXPECT_EQ(a.date, "01/03/2026");
    EXPECT_EQ(a.kind, "Fattura");
    // Amounts are cut to two decimals, not rounded, as 16.016 gives 16.01 and 12.345 gives 12.34.
    // A decimal comma is read, so "12,5" gives 12.50 and "30,5" gives 30.50, and an unset
    // parameter shows 0.00.
    const std::pair<QString, const char*> texts[] = {
        {a.fee, "12.00"},           {(*rows)[1].fee, "12.34"},  {(*rows)[2].fee, "12.50"},
        {a.withdrawals, "100.00"},  {a.deposits, "30.50"},      {a.parameters[1], "16.01"},
        {a.parameters[0], "0.00"},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(text, expected);
    // The invoice of a deleted project stays, with no title.
    EXPECT_EQ((*rows)[1].project, "");
    EXPECT_EQ((*rows)[1].projectId, gone);
    EXPECT_EQ((*rows)[1].clients, "Rossi Mario");
}

// Names the two runs of every test InProcess and Http after the parameter.
INSTANTIATE_TEST_SUITE_P(Via, InvoiceList, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

// ---------------------------------------------------------------------------
// The window

class InvoiceListWindow : public InvoiceList {
protected:
    void SetUp() override
    {
        InvoiceList::SetUp();
        // Texts are checked in English, so the language folder is set and English chosen; TearDown
        // restores English after a test switches to another language.
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        context.client = client.get();
        // Records every access code asked for and answers with granted, which a test can turn off.
        context.checkAccess = [this](int code) {
            asked << code;
            return granted;
        };
        // The open callbacks append their arguments to opened, so the order and content of the
        // calls can be checked.
        context.openInvoice = [this](qint64 projectId, qint64 invoiceId) { opened << projectId << invoiceId; };
        context.openProject = [this](qint64 projectId) { opened << projectId; };
    }
    void TearDown() override
    {
        qvi18n::languageManager().setLanguage("en");
        InvoiceList::TearDown();
    }
    QTableView* grid(TInvoiceListForm& form) { return form.findChild<QTableView*>("grdInvoicesList"); }

    qvtest::ScriptedPrompter prompter;
    TInvoiceListContext context;
    QList<int> asked;
    QList<qint64> opened;
    bool granted = true;
};

TEST_P(InvoiceListWindow, ShowsTheRowsWithTheirColumnsAndColours)
{
    // Only the first two parameters get names; the third has an empty name, so its column is
    // expected to be hidden.
    TSQLVersion version;
    ASSERT_TRUE(db->retrieve(1, version));
    version.InvoiceParameter1 = "Cassa";
    version.InvoiceParameter2 = "IVA";
    version.InvoiceParameter3 = "";
    ASSERT_TRUE(db->update(version));
    // A fee of "0" on the first row and "5" on the second, to compare colouring of zero and
    // positive amounts.
    addInvoice(project, 7, "2026-03-02T00:00:00", "0", {rossi});
    const qint64 second = addInvoice(project, 7, "2026-03-03T00:00:00", "5", {rossi, verdi});

    TInvoiceListForm form(context);
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T23:59:59"));
    EXPECT_EQ(form.windowTitle(), "Invoices List");
    TListGridModel& m = form.Grid();
    ASSERT_EQ(m.rowCount(), 2);
    // The model has 16 columns, counting the hidden ID and project ID columns.
    EXPECT_EQ(m.columnCount(), 16);
    // Loading selects the first row.
    EXPECT_EQ(form.List().selectedRow(), 0);
    EXPECT_EQ(m.headerData(clmInvoicesListParameter1, Qt::Horizontal, Qt::DisplayRole).toString(), "Cassa");
    EXPECT_EQ(m.headerData(clmInvoicesListParameter1 + 1, Qt::Horizontal, Qt::DisplayRole).toString(), "IVA");
    EXPECT_FALSE(grid(form)->isColumnHidden(clmInvoicesListParameter1));
    EXPECT_TRUE(grid(form)->isColumnHidden(clmInvoicesListParameter1 + 2));  // no name
    EXPECT_TRUE(grid(form)->isColumnHidden(clmInvoicesListID));
    EXPECT_TRUE(grid(form)->isColumnHidden(clmInvoicesListIDProject));
    EXPECT_EQ(m.rowId(1), second);
    EXPECT_EQ(form.ProjectIdOfRow(1), project);
    EXPECT_EQ(m.text(1, clmInvoicesListClients), "Rossi Mario\r\nVerdi Anna");
    // The second row lists two clients on separate lines, so it is drawn taller.
    EXPECT_GT(grid(form)->rowHeight(1), grid(form)->rowHeight(0));

    const auto colour = [&](int row, int column) {
        return m.data(m.index(row, column), Qt::ForegroundRole).value<QColor>();
    };
    // On the second row, fee and withdrawals are expected green, while deposits and the second
    // parameter are expected red.
    EXPECT_EQ(colour(1, clmInvoicesListFee), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(colour(1, clmInvoicesListWithdrawals), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(colour(1, clmInvoicesListDeposits), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(colour(1, clmInvoicesListParameter1 + 1), QColor(0xFF, 0x00, 0x00));
    EXPECT_FALSE(colour(0, clmInvoicesListFee).isValid());  // 0.00 keeps the grid's colour
    EXPECT_FALSE(colour(1, clmInvoicesListKind).isValid());
    // Amounts are right aligned and vertically centred.
    EXPECT_EQ(m.data(m.index(1, clmInvoicesListFee), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// A stored date that is no date (an hour 25 still falls in the period as
// text) is shown as stored, marked, with a tooltip; the readable one as a day.
TEST_P(InvoiceListWindow, AnUnreadableDateIsShownAsStoredWithATip)
{
    const QString unreadable = QStringLiteral("2026-03-15T25:00:00");
    addInvoice(project, 7, "2026-03-02T00:00:00", "1");
    const qint64 odd = addInvoice(project, 7, unreadable, "2");
    TInvoiceListForm form(context);
    form.resize(840, 640);
    form.show();
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T23:59:59"));
    TListGridModel& m = form.Grid();
    ASSERT_EQ(m.rowCount(), 2);
    // Row order is not assumed, so the unreadable row is found by its id.
    const int r = m.rowId(0) == odd ? 0 : 1;
    EXPECT_EQ(m.rowId(r), odd);
    EXPECT_EQ(m.text(1 - r, clmInvoicesListDate), "02/03/2026");
    EXPECT_EQ(m.data(m.index(1 - r, clmInvoicesListDate), Qt::ToolTipRole).toString(), "02/03/2026");
    // The unreadable row is compared with UnreadableDateText and UnreadableDateTip of the stored
    // text, not with fixed strings.
    EXPECT_EQ(m.text(r, clmInvoicesListDate), UnreadableDateText(unreadable));
    EXPECT_EQ(m.data(m.index(r, clmInvoicesListDate), Qt::ToolTipRole).toString(), UnreadableDateTip(unreadable));
}

TEST_P(InvoiceListWindow, ButtonsAskTheGateOpenAndReloadWithTheListsOwnArguments)
{
    const qint64 id = addInvoice(project, 7, "2026-03-02T00:00:00", "1");
    TInvoiceListForm form(context);
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    ASSERT_EQ(form.Grid().rowCount(), 1);

    // What the opened window stored shows after it closes.
    context.openInvoice = nullptr;
    // Added after the first load; it shows only if the show button reloads with the user and range
    // the list was loaded with.
    addInvoice(project, 7, "2026-03-05T00:00:00", "2");
    form.findChild<QPushButton*>("btnInvoiceShow")->click();
    EXPECT_EQ(form.Grid().rowCount(), 2);

    TInvoiceListForm shown(context);
    shown.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    shown.btnInvoiceShowClick();
    shown.btnProjectShowClick();
    EXPECT_EQ(opened, (QList<qint64>{project, id, project}));
    // Every button click first asks the access check for code 11: three clicks give three asks.
    EXPECT_EQ(asked, (QList<int>{11, 11, 11}));

    // With access refused, neither button opens anything.
    granted = false;
    opened.clear();
    shown.btnInvoiceShowClick();
    shown.btnProjectShowClick();
    EXPECT_TRUE(opened.isEmpty());
}

// A person's click picks the row both buttons act on, also when it moves
// away from the row selected first.
TEST_P(InvoiceListWindow, TheButtonsActOnTheRowClicked)
{
    // The second invoice belongs to another project, so the project button's output tells which
    // row was used.
    const qint64 other = addProject("Ampliamento");
    addInvoice(project, 7, "2026-03-02T00:00:00", "1");
    const qint64 second = addInvoice(other, 7, "2026-03-03T00:00:00", "2");
    TInvoiceListForm form(context);
    form.resize(840, 640);
    form.show();
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    ASSERT_EQ(form.Grid().rowCount(), 2);
    // Row order is not assumed, so the row of the second invoice is found by its id.
    const int rowOfSecond = form.Grid().rowId(0) == second ? 0 : 1;
    ASSERT_TRUE(qvtest::clickRow(grid(form), rowOfSecond));
    form.findChild<QPushButton*>("btnInvoiceShow")->click();
    ASSERT_TRUE(qvtest::clickRow(grid(form), 1 - rowOfSecond));
    form.findChild<QPushButton*>("btnProjectShow")->click();
    ASSERT_TRUE(qvtest::clickRow(grid(form), rowOfSecond));
    form.findChild<QPushButton*>("btnProjectShow")->click();
    // The invoice button on the second row gives other and second; the project button then gives
    // project for the first row and other for the second.
    EXPECT_EQ(opened, (QList<qint64>{other, second, project, other}));
}

TEST_P(InvoiceListWindow, AFailedQuerySaysSoAndLeavesTheListEmpty)
{
    addInvoice(project, 7, "2026-03-02T00:00:00", "1");
    TInvoiceListForm form(context);
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    ASSERT_EQ(form.Grid().rowCount(), 1);
    // Dropping a table the loader reads makes the next load fail.
    ASSERT_TRUE(db->execute("DROP TABLE InvoicesCustomers"));
    form.LoadInvoices(7, at("2026-03-01T00:00:00"), at("2026-03-31T00:00:00"));
    // The failed load empties the grid instead of keeping the earlier row, and exactly one message
    // is shown.
    EXPECT_EQ(form.Grid().rowCount(), 0);
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, "Unable to connect to the database!");
}

TEST_P(InvoiceListWindow, EveryShippedLanguageTranslatesIt)
{
    TInvoiceListForm form(context);
    // Every text designed into the form must match the English language file.
    windowtest::ExpectTextsAsInTheEnglishFile("InvoiceListForm", windowtest::DesignedTexts(form));
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // The form is expected to retranslate its title and headers once the language change is
    // notified.
    qvi18n::notifyLanguageChanged();
    EXPECT_EQ(form.windowTitle(), "Elenco fatture");
    EXPECT_EQ(form.Grid().headerData(clmInvoicesListProject, Qt::Horizontal, Qt::DisplayRole).toString(), "Progetto");
    EXPECT_TRUE(prompter.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Via, InvoiceListWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
