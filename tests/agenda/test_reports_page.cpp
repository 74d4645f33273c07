// The reports page in the main window: the grids filled from the open
// database, the invoice parameter names, the check headers and the double
// clicks that open a user's invoices or a warning's project.

#include "agenda/reportspage.h"
#include "data/messages.h"
#include "data/moneysql.h"
#include "data/records.h"
#include "frame/sessionlog.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/projects/test_window_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QHeaderView>

namespace {

using qvi18n::MessageButton;

// Fixture for the reports page: a main window whose page records what it asks of the window, in
// the lists below, over a new database holding the administrator plus Anna and Bruno. That is why
// each summary grid starts with three rows.
class ReportsPageTest : public windowtest::InTheWindow {
protected:
    // gtest runs SetUpTestSuite once, before the suite's first test, so the money function is
    // installed once for every test here.
    static void SetUpTestSuite() { InstallMoneyFunction(); }

    // The program installs its pages after opening its first database.
    virtual bool installBeforeOpening() const { return true; }

    void SetUp() override
    {
        InTheWindow::SetUp();
        // By default the page is installed before the database opens.
        // ReportsPageInstalledAfterOpening overrides installBeforeOpening and calls install
        // itself, after adding its own data.
        if (installBeforeOpening())
            install();
        client = openNewDatabase();
        ASSERT_NE(client, nullptr);
        for (const char* name : {"Anna", "Bruno"}) {
            TSQLUsers u;
            u.FullName = QString::fromLatin1(name);
            users.append(client->add(u));
        }
        // Each period's date pickers are found by object name, the prefix plus "From" or "To". All
        // three periods are set to May 2024, so every record dated in May falls inside them.
        for (const char* picker : {"insItemSummaryInvoices", "insItemSummaryProjects", "insItemWarningInvoices"}) {
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "From")->setDate(QDate(2024, 5, 1));
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "To")->setDate(QDate(2024, 5, 31));
        }
    }

    void install()
    {
        TReportsPageContext context;
        // The user and both ends of the period go into one "from to" string in ISO form. That lets
        // a test compare the whole period at once, e.g. "2024-05-01T00:00:00 2024-05-31T23:59:59".
        context.openInvoiceList = [this](qint64 user, const QDateTime& from, const QDateTime& to) {
            opened.append({user, from.toString(Qt::ISODate) + " " + to.toString(Qt::ISODate)});
        };
        // Records each project the page asks to show. It answers with projectOnPage, which a test
        // sets to false to make the page report that the project is not on the projects page.
        context.showProject = [this](qint64 id) {
            shownProjects.append(id);
            return projectOnPage;
        };
        // Records each status whose picture the page asks for. It returns a non-null pixmap, so a
        // test can check that the warnings grid put the picture on its row.
        context.statusPicture = [this](int status) {
            askedStatuses.append(status);
            QPixmap picture(16, 16);
            picture.fill(Qt::red);
            return picture;
        };
        page = InstallReportsPage(*window, std::move(context));
    }

    QString text(QTableWidget& grid, int row, int column) const
    {
        return grid.item(row, column) ? grid.item(row, column)->text() : QStringLiteral("<none>");
    }

    // The row of an ID in column 0 (the new database has its administrator too).
    static int rowOf(QTableWidget& grid, qint64 id)
    {
        // The search is linear over column 0 and returns -1 when no row holds the ID. Callers that
        // go on to use the row assert that it is not negative first.
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 0) && grid.item(r, 0)->text() == QString::number(id))
                return r;
        return -1;
    }

    TReportsPage* page = nullptr;
    orm::RestClient* client = nullptr;
    QList<qint64> users;
    QList<QPair<qint64, QString>> opened;
    QList<qint64> shownProjects;
    QList<int> askedStatuses;
    bool projectOnPage = true;
};

// One project with three flows by Anna and one invoice assigned to Bruno, all in May. The test
// reads the projects, invoices and warnings grids, then works their check header and their double
// clicks.
TEST_F(ReportsPageTest, GridsShowTheSumsOfThePeriodPerUser)
{
    TSQLProjects p;
    p.Title = "Roof";
    p.Status = 3;
    p.DateFrom = "2024-05-02T00:00:00";
    p.DateTo = "2024-05-20T00:00:00";
    const qint64 project = client->add(p);
    TSQLProjectsInvoices invoice;
    invoice.IDProject = qint32(project);
    // The invoice time is 16:00 on 31 May, the To day. It is counted, so the To date covers the
    // whole day, not just its midnight.
    invoice.Date = "2024-05-31T16:00:00";  // later on the To day: still counted
    invoice.TotalWithdrawals = "100";
    invoice.Fee = "-5";
    const qint64 invoiceId = client->add(invoice);
    TSQLInvoicesUsers iu;
    iu.IDInvoice = qint32(invoiceId);
    iu.IDUser = qint32(users[1]);
    client->add(iu);
    // The three flows are 12,50 and -3, both on the invoice, and 7 on no invoice (ID 0). The comma
    // in 12,50 is read as a decimal separator, as 19.50 = 12.50 + 7 below shows.
    for (const auto& [value, inv] : {std::pair{"12,50", invoiceId}, std::pair{"7", qint64(0)},
                                     std::pair{"-3", invoiceId}}) {
        TSQLProjectsFlows f;
        f.IDUser = qint32(users[0]);
        f.IDProject = qint32(project);
        f.IDInvoice = qint32(inv);
        f.Value = QString::fromLatin1(value);
        f.Date = "2024-05-10T09:00:00";
        client->add(f);
    }
    window->RefreshSummaries();

    QTableWidget& projects = page->ProjectsGrid();
    // Three rows: the administrator, Anna and Bruno. Bruno has no flows, yet he still gets a row,
    // with a total of 0.00.
    ASSERT_EQ(projects.rowCount(), 3);
    const int anna = rowOf(projects, users[0]);
    ASSERT_GE(anna, 0);
    const int bruno = rowOf(projects, users[1]);
    EXPECT_EQ(text(projects, anna, 4), "Anna");
    // Column 5 sums the positive flows, 12.50 + 7 = 19.50. Column 7 holds the negative one, -3.00.
    // Column 11 is the total, 19.50 - 3.00 = 16.50.
    EXPECT_EQ(text(projects, anna, 5), "19.50");
    EXPECT_EQ(text(projects, anna, 7), "-3.00");
    EXPECT_EQ(text(projects, anna, 11), "16.50");
    EXPECT_EQ(text(projects, bruno, 11), "0.00");
    EXPECT_TRUE(projects.isColumnHidden(6));
    EXPECT_TRUE(projects.isColumnHidden(9));
    EXPECT_EQ(projects.item(anna, 5)->foreground().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(projects.item(anna, 7)->foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(projects.item(0, 4)->background().color(), QColor(0xFE, 0xFC, 0xF5));

    QTableWidget& invoices = page->InvoicesGrid();
    const int brunoInvoices = rowOf(invoices, users[1]);
    ASSERT_GE(brunoInvoices, 0);
    EXPECT_EQ(text(invoices, brunoInvoices, 4), "Bruno");
    // Column 5 counts the user's invoices: Bruno's one, Anna's none. Columns 6 and 8 take the
    // invoice's TotalWithdrawals, 100, and its Fee, -5.
    EXPECT_EQ(text(invoices, brunoInvoices, 5), "1");
    EXPECT_EQ(text(invoices, brunoInvoices, 6), "100.00");
    EXPECT_EQ(text(invoices, brunoInvoices, 8), "-5.00");
    EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 5), "0");

    // 12,50 and -3 on an invoice, 7 not: only the withdrawals pair differs and is red.
    QTableWidget& warnings = page->WarningsGrid();
    // Only the Roof project gets a warning row. The page asked for the picture of status 3, the
    // project's Status, exactly once.
    ASSERT_EQ(warnings.rowCount(), 1);
    EXPECT_EQ(text(warnings, 0, 3), "Roof");
    EXPECT_EQ(askedStatuses, QList<int>{3});
    EXPECT_FALSE(warnings.item(0, 2)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(text(warnings, 0, 4), "1");
    // Column 5 holds all the project's withdrawals, 19.50, and column 6 only those on an invoice,
    // 12.50. The pair differs, so column 5 is coloured, while column 7 is not. Column 9 shows
    // DateFrom as day/month/year.
    EXPECT_EQ(text(warnings, 0, 5), "19.50");
    EXPECT_EQ(text(warnings, 0, 6), "12.50");
    EXPECT_EQ(text(warnings, 0, 9), "02/05/2024");
    EXPECT_EQ(warnings.item(0, 5)->foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_NE(warnings.item(0, 7)->foreground().color(), QColor(0xFF, 0, 0));

    // Each check header acts on its own grid.
    projects.horizontalHeader()->sectionClicked(2);
    // The first click on header section 2 checks row 1 of the projects grid but leaves the
    // invoices grid unchecked. The second click unchecks the rows again.
    EXPECT_EQ(projects.item(1, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(invoices.item(1, 2)->checkState(), Qt::Unchecked);
    projects.horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(projects.item(0, 2)->checkState(), Qt::Unchecked);

    // Double clicks: the user's invoices for the invoice period; the warning's
    // project after the question, or the message when the page lacks it.
    invoices.cellDoubleClicked(0, 0);
    // A double click with no row selected opens nothing.
    EXPECT_TRUE(opened.isEmpty()) << "no row selected";
    invoices.selectRow(brunoInvoices);
    invoices.cellDoubleClicked(brunoInvoices, 4);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, users[1]);
    // The period passed runs from the start of the From day to 23:59:59 of the To day.
    EXPECT_EQ(opened[0].second, "2024-05-01T00:00:00 2024-05-31T23:59:59");

    warnings.selectRow(0);
    // Answering No to the question means showProject is never called.
    prompter.answerMessage(MessageButton::No);
    warnings.cellDoubleClicked(0, 3);
    EXPECT_TRUE(shownProjects.isEmpty());
    projectOnPage = false;
    prompter.clear();
    // With projectOnPage false and the answer Yes, the project is asked for once. Its false answer
    // makes the page show MSG_ITEMNOTFOUND after the question, hence two messages.
    prompter.answerMessage(MessageButton::Yes);
    warnings.cellDoubleClicked(0, 3);
    EXPECT_EQ(shownProjects, QList<qint64>{project});
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[1].text, MSG_ITEMNOTFOUND);
}

TEST_F(ReportsPageTest, ParameterNamesKeepTheirNumbersAcrossDatabases)
{
    window->ApplyInvoiceParameterNames({"Stamp", "", "Travel", "", ""});
    QComboBox& filter = page->InvoicesFilter();
    // Six entries: four fixed ones plus the two named parameters. Each entry's data is its
    // parameter number plus 3, so parameter 1 gives 4 and parameter 3 gives 6.
    ASSERT_EQ(filter.count(), 6);
    EXPECT_EQ(filter.itemText(4), "Stamp");
    EXPECT_EQ(filter.itemData(4).toInt(), 4);
    EXPECT_EQ(filter.itemText(5), "Travel");
    EXPECT_EQ(filter.itemData(5).toInt(), 6) << "parameter 3, though the fifth entry";
    QTableWidget& invoices = page->InvoicesGrid();
    // The grid column of parameter n is 8 + n. Columns 9 and 11 show, for parameters 1 and 3,
    // while column 10, for the unnamed parameter 2, stays hidden.
    EXPECT_FALSE(invoices.isColumnHidden(9));
    EXPECT_TRUE(invoices.isColumnHidden(10));
    EXPECT_FALSE(invoices.isColumnHidden(11));
    EXPECT_EQ(invoices.horizontalHeaderItem(11)->text(), "Travel");
    // The colour items follow: parameter 2 has none, parameter 3 its name.
    EXPECT_TRUE(window->findChild<QWidget*>("wgtSummaryInvoicesColour4")->isHidden());
    EXPECT_FALSE(window->findChild<QWidget*>("wgtSummaryInvoicesColour5")->isHidden());
    EXPECT_EQ(window->findChild<QLabel*>("lblSummaryInvoicesColour5")->text(), "Travel");

    // A second database keeps only its own names.
    window->ApplyInvoiceParameterNames({"", "Km", "", "", ""});
    // The second list names only parameter 2. The filter drops the earlier names (4 + 1 = 5
    // entries, Km with data 2 + 3 = 5), and columns 9 and 11 hide again.
    ASSERT_EQ(filter.count(), 5);
    EXPECT_EQ(filter.itemText(4), "Km");
    EXPECT_EQ(filter.itemData(4).toInt(), 5);
    EXPECT_TRUE(invoices.isColumnHidden(9));
    EXPECT_TRUE(invoices.isColumnHidden(11));
}

TEST_F(ReportsPageTest, ChartsFollowTheInspectorsAndThePointer)
{
    TSQLProjectsFlows f;
    f.IDUser = qint32(users[0]);
    f.IDProject = 1;
    f.Value = "40";
    f.Date = "2024-05-03T09:00:00";
    client->add(f);
    // Narrowing the To date to 3 May gives the chart three one-day buckets, 1 to 3 May, with the
    // single 40 flow on the 3rd.
    window->findChild<QDateEdit*>("insItemSummaryProjectsTo")->setDate(QDate(2024, 5, 3));
    window->RefreshSummaries();
    QChartView& view = page->ProjectsChart();
    // 1 to 3 May, both whole: three one-day buckets; the flow on the To day is in the last.
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Withdrawals #3465a4 1:0 2:0 3:40\n"))
        << TReportsPage::ChartText(view).toStdString();
    EXPECT_TRUE(view.chart()->legend()->isVisible());
    EXPECT_EQ(view.chart()->legend()->alignment(), Qt::AlignRight);

    QComboBox& filter = page->ProjectsFilter();
    filter.setCurrentIndex(1);
    // Calling setCurrentIndex does not emit activated, so the signal is emitted here as a person's
    // choice would emit it. Filter entry 1 adds the Total line beside the bars.
    filter.activated(1);
    EXPECT_EQ(TReportsPage::ChartText(view),
              "bars Withdrawals #3465a4 1:0 2:0 3:40\nline Total #f57900 1:0 2:0 3:40\nlegend on");
    auto* legend = window->findChild<QCheckBox*>("insItemSummaryProjectsChartLegend");
    ASSERT_NE(legend, nullptr);
    legend->setChecked(false);
    EXPECT_FALSE(view.chart()->legend()->isVisible());
    // A colour that cannot be read draws white.
    auto* colour = window->findChild<QLineEdit*>("insItemSummaryProjectsColour0");
    ASSERT_NE(colour, nullptr);
    colour->setText("red");
    // setText does not emit editingFinished, so it is emitted by hand for the page to read the new
    // colour text.
    colour->editingFinished();
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Withdrawals #ffffff"));

    // Both the view and the chart are given a size, so the plot area has real extent and mapped
    // pointer positions fall inside or outside it as intended.
    view.resize(600, 400);
    view.chart()->resize(600, 400);
    const auto move = [&view](const QPointF& scene) {
        QMouseEvent e(QEvent::MouseMove, view.mapFromScene(scene), view.viewport()->mapToGlobal(view.mapFromScene(scene)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    const QRectF plot = view.chart()->plotArea();
    // The pointer one pixel below the plot's top reads a value above 30, near the top of the axis,
    // which spans the 40 bar. The value has at most two decimals. A pointer left of the plot reads
    // "0".
    move(view.chart()->mapToScene(QPointF(plot.center().x(), plot.top() + 1)));
    const QString top = page->ProjectsValue().text();
    EXPECT_GT(top.toDouble(), 30) << top.toStdString();
    EXPECT_LE(top.section('.', 1).size(), 2) << top.toStdString();
    move(view.chart()->mapToScene(QPointF(plot.left() - 5, plot.center().y())));
    EXPECT_EQ(page->ProjectsValue().text(), "0");

    // The colour dialog starts on the item's colour; a chosen colour is
    // written back as "#RRGGBB" and drawn, a cancelled one changes nothing.
    auto* pick = window->findChild<QToolButton*>("btnSummaryProjectsColour1");
    ASSERT_NE(pick, nullptr);
    prompter.clear();
    // The scripted colour answers the dialog. It is written back in uppercase "#RRGGBB", while the
    // chart text shows it in lowercase.
    prompter.answerColour(QColor(0x12, 0xAB, 0x56));
    pick->click();
    ASSERT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Colour).size(), 1);
    // The dialog's caption is the series name, and its starting colour, the item's current
    // "#cc0000", arrives in the prompt's path field.
    EXPECT_EQ(prompter.shown()[0].caption, "Deposits");
    EXPECT_EQ(prompter.shown()[0].path, "#cc0000");
    auto* deposits = window->findChild<QLineEdit*>("insItemSummaryProjectsColour1");
    EXPECT_EQ(deposits->text(), "#12AB56");
    filter.setCurrentIndex(2);
    filter.activated(2);
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Deposits #12ab56")) << TReportsPage::ChartText(view).toStdString();
    // This time no colour is scripted, so the dialog is cancelled. It is shown a second time, but
    // the text keeps the earlier colour.
    pick->click();
    EXPECT_EQ(deposits->text(), "#12AB56");
    EXPECT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Colour).size(), 2);
}

TEST_F(ReportsPageTest, AFailedQueryEmptiesOnlyItsGridAndLogsALine)
{
    // A first refresh fills the grids, so the later empty projects grid comes from the failed
    // read, not from a page that never loaded.
    window->RefreshSummaries();
    ASSERT_EQ(page->ProjectsGrid().rowCount(), 3);
    // Movements are read by the projects summary alone.
    ASSERT_TRUE(window->Session().Database()->execute("DROP TABLE Movements"));
    window->RefreshSummaries();
    // Only the projects summary reads Movements. Its grid empties, the invoices grid keeps its
    // three rows, and the session log gets the line.
    EXPECT_EQ(page->ProjectsGrid().rowCount(), 0);
    EXPECT_EQ(page->InvoicesGrid().rowCount(), 3);
    EXPECT_TRUE(window->SessionLog().text().contains("The projects summary could not be read."))
        << window->SessionLog().text().toStdString();
}

class ReportsPageInstalledAfterOpening : public ReportsPageTest {
protected:
    // Installing after the database opens checks that the page reads the open database at once,
    // without a RefreshSummaries call.
    bool installBeforeOpening() const override { return false; }
};

TEST_F(ReportsPageInstalledAfterOpening, ShowsTheOpenDatabasesSumsAndParameterNames)
{
    TSQLVersion version;
    // Version row 1 holds the invoice parameter names. Naming parameter 2 "Km" there, before
    // install, should show column 10 and one extra filter entry (4 + 1 = 5).
    ASSERT_TRUE(client->retrieve(1, version));
    version.InvoiceParameter2 = "Km";
    ASSERT_TRUE(client->update(version));
    TSQLProjectsFlows f;
    f.IDUser = qint32(users[1]);
    f.IDProject = 1;
    f.Value = "40";
    f.Date = "2024-05-03T09:00:00";
    client->add(f);

    // The flow of 40 by Bruno is added before install. The projects grid showing 40.00 right after
    // install proves the page summed the data already stored.
    install();
    QTableWidget& projects = page->ProjectsGrid();
    ASSERT_EQ(projects.rowCount(), 3);
    EXPECT_EQ(text(projects, rowOf(projects, users[1]), 5), "40.00");
    QTableWidget& invoices = page->InvoicesGrid();
    EXPECT_EQ(invoices.rowCount(), 3);
    EXPECT_FALSE(invoices.isColumnHidden(10));
    EXPECT_EQ(invoices.horizontalHeaderItem(10)->text(), "Km");
    EXPECT_EQ(page->InvoicesFilter().count(), 5);
    EXPECT_TRUE(TReportsPage::ChartText(page->ProjectsChart()).contains("Withdrawals"));
}

}  // namespace
