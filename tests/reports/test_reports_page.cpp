// The reports page in the main window: the grids filled from the open
// database, the invoice parameter names, the check headers and the double
// clicks that open a user's invoices or a warning's project.

#include "reports/reportspage.h"
#include "data/messages.h"
#include "data/moneysql.h"
#include "data/records.h"
#include "frame/pagehost.h"
#include "network/sessionlog.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/support/windowsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QHeaderView>
#include <QTest>

namespace {

using qvi18n::MessageButton;

// Each test opens a new database in the test window, adds the users Anna and Bruno, and sets the
// three date inspectors to 1 to 31 May. The context callbacks only record what the page asks for,
// so the tests can check those calls.
class ReportsPageTest : public windowtest::InTheWindow {
protected:
    static void SetUpTestSuite() { InstallMoneyFunction(); }

    // The program installs its pages after opening its first database.
    virtual bool installBeforeOpening() const { return true; }

    void SetUp() override
    {
        InTheWindow::SetUp();
        // Subclasses that return false call install() themselves, after the database and its rows
        // exist.
        if (installBeforeOpening())
            install();
        // Every row the tests add goes through this client.
        client = openNewDatabase();
        ASSERT_NE(client, nullptr);
        for (const char* name : {"Anna", "Bruno"}) {
            TSQLUsers u;
            u.FullName = QString::fromLatin1(name);
            // users[0] is Anna's ID and users[1] is Bruno's.
            users.append(client->add(u));
        }
        for (const char* picker : {"insItemSummaryInvoices", "insItemSummaryProjects", "insItemWarningInvoices"}) {
            // Picker names are an inspector prefix plus "From" or "To". All three are set, so the
            // invoices, projects and warnings grids cover the same period.
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "From")->setDate(QDate(2024, 5, 1));
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "To")->setDate(QDate(2024, 5, 31));
        }
    }

    void install()
    {
        TReportsPageContext context;
        // Records the user and the period as "from to" in ISO form with no zone; the double-click
        // check compares it as one string.
        context.openInvoiceList = [this](qint64 user, const QDateTime& from, const QDateTime& to) {
            opened.append({user, from.toString("yyyy-MM-ddTHH:mm:ss") + " " + to.toString("yyyy-MM-ddTHH:mm:ss")});
        };
        // Records the project ID and returns projectOnPage; when that is false, the page goes on
        // to show MSG_ITEMNOTFOUND.
        context.showProject = [this](qint64 id) {
            shownProjects.append(id);
            return projectOnPage;
        };
        // Records each status asked for and returns a 16 by 16 red picture, so the warnings grid's
        // decoration can be checked as set.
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
    // What showProject returns: true unless a test sets it false.
    bool projectOnPage = true;
};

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
    invoice.Date = "2024-05-31T16:00:00";  // later on the To day: still counted
    invoice.TotalWithdrawals = "100";
    invoice.Fee = "-5";
    const qint64 invoiceId = client->add(invoice);
    TSQLInvoicesUsers iu;
    iu.IDInvoice = qint32(invoiceId);
    iu.IDUser = qint32(users[1]);
    // Bruno is the invoice's user, so its 100 of withdrawals and -5 fee count in his invoices row.
    client->add(iu);
    // Anna's three flows: 12,50 and -3 on the invoice, 7 on none.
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
    ASSERT_EQ(projects.rowCount(), 3);
    const int anna = rowOf(projects, users[0]);
    ASSERT_GE(anna, 0);
    const int bruno = rowOf(projects, users[1]);
    EXPECT_EQ(text(projects, anna, 4), "Anna");
    // Anna's withdrawals are 12.50 + 7 = 19.50 and her deposits -3.00, so her proceeds in column
    // 11 are 16.50. Bruno has no flows and shows 0.00.
    EXPECT_EQ(text(projects, anna, 5), "19.50");
    EXPECT_EQ(text(projects, anna, 7), "-3.00");
    EXPECT_EQ(text(projects, anna, 11), "16.50");
    EXPECT_EQ(text(projects, bruno, 11), "0.00");
    EXPECT_TRUE(projects.isColumnHidden(6));
    EXPECT_TRUE(projects.isColumnHidden(9));
    // Positive amounts draw green and negative ones red; row 0's name cell has its own background
    // colour.
    EXPECT_EQ(projects.item(anna, 5)->foreground().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(projects.item(anna, 7)->foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(projects.item(0, 4)->background().color(), QColor(0xFE, 0xFC, 0xF5));

    QTableWidget& invoices = page->InvoicesGrid();
    const int brunoInvoices = rowOf(invoices, users[1]);
    ASSERT_GE(brunoInvoices, 0);
    EXPECT_EQ(text(invoices, brunoInvoices, 4), "Bruno");
    // Bruno counts one invoice, with 100.00 of withdrawals in column 6 and the -5.00 fee in column
    // 8. Anna is on no invoice and counts 0.
    EXPECT_EQ(text(invoices, brunoInvoices, 5), "1");
    EXPECT_EQ(text(invoices, brunoInvoices, 6), "100.00");
    EXPECT_EQ(text(invoices, brunoInvoices, 8), "-5.00");
    EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 5), "0");

    // 12,50 and -3 on an invoice, 7 not: only the withdrawals pair differs and is red.
    QTableWidget& warnings = page->WarningsGrid();
    // Roof runs from 2 to 20 May, inside the period, so it is the one warning row.
    ASSERT_EQ(warnings.rowCount(), 1);
    EXPECT_EQ(text(warnings, 0, 3), "Roof");
    // The status picture is asked for once, for Roof's status 3, and set as the decoration of
    // column 2.
    EXPECT_EQ(askedStatuses, QList<int>{3});
    EXPECT_FALSE(warnings.item(0, 2)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Column 4 counts Roof's one invoice, and column 9 gives its start as dd/MM/yyyy.
    EXPECT_EQ(text(warnings, 0, 4), "1");
    EXPECT_EQ(text(warnings, 0, 5), "19.50");
    EXPECT_EQ(text(warnings, 0, 6), "12.50");
    EXPECT_EQ(text(warnings, 0, 9), "02/05/2024");
    EXPECT_EQ(warnings.item(0, 5)->foreground().color(), QColor(0xFF, 0, 0));
    // The deposits agree, -3 in all and -3 on the invoice, so that cell is not red.
    EXPECT_NE(warnings.item(0, 7)->foreground().color(), QColor(0xFF, 0, 0));

    // Each check header acts on its own grid.
    projects.horizontalHeader()->sectionClicked(2);
    // The first click checks the projects rows, as row 1 shows, while the invoices grid stays
    // unchecked; the second click unchecks them again, as row 0 shows.
    EXPECT_EQ(projects.item(1, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(invoices.item(1, 2)->checkState(), Qt::Unchecked);
    projects.horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(projects.item(0, 2)->checkState(), Qt::Unchecked);

    // Double clicks: the user's invoices for the invoice period; the warning's
    // project after the question, or the message when the page lacks it.
    invoices.cellDoubleClicked(0, 0);
    EXPECT_TRUE(opened.isEmpty()) << "no row selected";
    invoices.selectRow(brunoInvoices);
    invoices.cellDoubleClicked(brunoInvoices, 4);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, users[1]);
    // The list opens for Bruno over the invoices period, with To widened to 23:59:59 on the 31st.
    EXPECT_EQ(opened[0].second, "2024-05-01T00:00:00 2024-05-31T23:59:59");

    warnings.selectRow(0);
    // The question is answered No, so no project is shown.
    prompter.answerMessage(MessageButton::No);
    warnings.cellDoubleClicked(0, 3);
    EXPECT_TRUE(shownProjects.isEmpty());
    // With projectOnPage false, showProject reports the project missing; after the Yes the page
    // shows a second message, MSG_ITEMNOTFOUND.
    projectOnPage = false;
    prompter.clear();
    prompter.answerMessage(MessageButton::Yes);
    warnings.cellDoubleClicked(0, 3);
    EXPECT_EQ(shownProjects, QList<qint64>{project});
    // Two messages after the clear: the question answered Yes, then the not-found message.
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[1].text, MSG_ITEMNOTFOUND);
}

TEST_F(ReportsPageTest, ParameterNamesKeepTheirNumbersAcrossDatabases)
{
    // Parameter 1 is named Stamp and parameter 3 Travel; parameters 2, 4 and 5 have empty names.
    window->ApplyInvoiceParameterNames({"Stamp", "", "Travel", "", ""});
    QComboBox& filter = page->InvoicesFilter();
    // Four fixed entries plus one per named parameter give 6. A parameter entry's data is 3 + its
    // number, so Stamp holds 4 and Travel holds 6, whatever its position in the list.
    ASSERT_EQ(filter.count(), 6);
    EXPECT_EQ(filter.itemText(4), "Stamp");
    EXPECT_EQ(filter.itemData(4).toInt(), 4);
    EXPECT_EQ(filter.itemText(5), "Travel");
    EXPECT_EQ(filter.itemData(5).toInt(), 6) << "parameter 3, though the fifth entry";
    QTableWidget& invoices = page->InvoicesGrid();
    // Column 9 holds parameter 1, column 10 parameter 2 and column 11 parameter 3. A column shows
    // only when its parameter has a name, and its header is that name.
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
    // One name leaves five entries. Km is parameter 2, so its data is 5, and the Stamp and Travel
    // columns are hidden again.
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
    // Only the projects inspector's To moves, to the 3rd; the RefreshSummaries below redraws with
    // it.
    window->findChild<QDateEdit*>("insItemSummaryProjectsTo")->setDate(QDate(2024, 5, 3));
    window->RefreshSummaries();
    QChartView& view = page->ProjectsChart();
    // 1 to 3 May: two days apart, two buckets, the last running to 3 May
    // 23:59:59; the flow on the To day is in it.
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Withdrawals #3465a4 1:0 2:40\n"))
        << TReportsPage::ChartText(view).toStdString();
    // The legend under the chart names each series in full.
    auto* names = window->findChild<QLabel*>("lblSummaryProjectsChartLegend");
    ASSERT_NE(names, nullptr);
    EXPECT_FALSE(names->isHidden());
    // The chart's own legend stays hidden while the label under it shows. The tooltip lists the
    // None filter's series in drawing order.
    EXPECT_FALSE(view.chart()->legend()->isVisible());
    EXPECT_EQ(names->toolTip().toStdString(), "Withdrawals\nDeposits\nCommon cash flow\nProceeds\nTotal");
    // Each bucket's bar tells the days it covers; the last ends on To.
    EXPECT_EQ(view.chart()->property("qvBucketDays").toStringList(),
              (QStringList{"01/05/2024 - 01/05/2024", "02/05/2024 - 03/05/2024"}));

    QComboBox& filter = page->ProjectsFilter();
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
    // test emits it itself; filter 1 draws the withdrawals.
    filter.setCurrentIndex(1);
    filter.activated(1);
    EXPECT_EQ(TReportsPage::ChartText(view),
              "bars Withdrawals #3465a4 1:0 2:40\nline Total #f57900 1:0 2:40\nlegend on");
    auto* legend = window->findChild<QCheckBox*>("insItemSummaryProjectsChartLegend");
    ASSERT_NE(legend, nullptr);
    legend->setChecked(false);
    // Unchecking the legend box hides the label of names.
    EXPECT_TRUE(names->isHidden());
    // A colour that cannot be read draws white.
    auto* colour = window->findChild<QLineEdit*>("insItemSummaryProjectsColour0");
    ASSERT_NE(colour, nullptr);
    colour->setText("red");
    // setText does not emit editingFinished, so it is emitted here, as leaving the field would.
    colour->editingFinished();
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Withdrawals #ffffff"));

    // Gives the plot area room; the pointer positions are then taken from plotArea().
    view.resize(600, 400);
    view.chart()->resize(600, 400);
    const auto move = [&view](const QPointF& scene) {
        // Builds a mouse move at the viewport point of a scene position, with its global position,
        // and sends it to the viewport, where the view receives mouse events.
        QMouseEvent e(QEvent::MouseMove, view.mapFromScene(scene), view.viewport()->mapToGlobal(view.mapFromScene(scene)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    const QRectF plot = view.chart()->plotArea();
    // Just under the plot's top edge the value read is above 30 for the one bar of 40, and it has
    // at most two decimals.
    move(view.chart()->mapToScene(QPointF(plot.center().x(), plot.top() + 1)));
    const QString top = page->ProjectsValue().text();
    EXPECT_GT(top.toDouble(), 30) << top.toStdString();
    EXPECT_LE(top.section('.', 1).size(), 2) << top.toStdString();
    // Five units left of the plot area, outside it, the value shown is "0".
    move(view.chart()->mapToScene(QPointF(plot.left() - 5, plot.center().y())));
    EXPECT_EQ(page->ProjectsValue().text(), "0");

    // The colour dialog starts on the item's colour; a chosen colour is
    // written back as "#RRGGBB" and drawn, a cancelled one changes nothing.
    auto* pick = window->findChild<QToolButton*>("btnSummaryProjectsColour1");
    ASSERT_NE(pick, nullptr);
    prompter.clear();
    // The scripted colour is what the next colour dialog returns.
    prompter.answerColour(QColor(0x12, 0xAB, 0x56));
    pick->click();
    ASSERT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Colour).size(), 1);
    // The dialog is captioned with the series name and starts on the field's colour in lower case;
    // the chosen colour is written back in upper case.
    EXPECT_EQ(prompter.shown()[0].caption, "Deposits");
    EXPECT_EQ(prompter.shown()[0].path, "#cc0000");
    auto* deposits = window->findChild<QLineEdit*>("insItemSummaryProjectsColour1");
    EXPECT_EQ(deposits->text(), "#12AB56");
    filter.setCurrentIndex(2);
    // Filter 2 draws the deposits, now in the chosen colour.
    filter.activated(2);
    EXPECT_TRUE(TReportsPage::ChartText(view).startsWith("bars Deposits #12ab56")) << TReportsPage::ChartText(view).toStdString();
    // The dialog opens a second time, and the field still reads #12AB56.
    pick->click();
    EXPECT_EQ(deposits->text(), "#12AB56");
    EXPECT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Colour).size(), 2);
}

TEST_F(ReportsPageTest, AFailedQueryEmptiesOnlyItsGridAndLogsALine)
{
    // With the full schema, a first refresh gives the three rows.
    window->RefreshSummaries();
    ASSERT_EQ(page->ProjectsGrid().rowCount(), 3);
    // Movements are read by the projects summary alone.
    ASSERT_TRUE(window->Session().Database()->execute("DROP TABLE Movements"));
    window->RefreshSummaries();
    // The projects grid is emptied rather than left with its old rows, while the invoices grid
    // still refreshes. The failure goes as one line to the session log.
    EXPECT_EQ(page->ProjectsGrid().rowCount(), 0);
    EXPECT_EQ(page->InvoicesGrid().rowCount(), 3);
    EXPECT_TRUE(window->SessionLog().text().contains("The projects summary could not be read."))
        << window->SessionLog().text().toStdString();
}

// Every grid and chart of the page counts the same rows for a period: From's
// 00:00:00 to To's 23:59:59, the two days put in order first. The rows sit
// on the edges of 20 to 25 November 2026, with amounts that are powers of
// two so that every wrong subset shows; the expected sums are made here
// from the rows' moments, not by the program's rule.
class ReportPeriods : public ReportsPageTest {
protected:
    // date is stored as written. Each value is a distinct power of two, so a sum names its rows:
    // 30 is 2 + 4 + 8 + 16.
    struct Row {
        const char* date;
        int value;
    };
    // 1 and 32 lie one second outside each edge; 64 is a date alone on the day after To, outside
    // either way.
    static constexpr Row kRows[] = {
        {"2026-11-19T23:59:59", 1},  // the day before From, last second
        {"2026-11-20T00:00:00", 2},  // From, midnight
        {"2026-11-22T12:00:00", 4},
        {"2026-11-25T00:00:00", 8},   // To, midnight, as the editors store a day
        {"2026-11-25T23:59:59", 16},  // To, last second
        {"2026-11-26T00:00:00", 32},  // the day after To, midnight
        {"2026-11-26", 64},           // the day after To, a date alone
    };
    // Projects for the warnings: listed when they start and end inside.
    struct Project {
        const char* title;
        const char* from;
        const char* to;
    };
    // Inside and LastDay lie wholly within 20 to 25 November. StartsBefore starts one second
    // early, and EndsAfter ends at the next midnight.
    static constexpr Project kProjects[] = {
        {"Inside", "2026-11-20T00:00:00", "2026-11-25T23:59:59"},
        {"StartsBefore", "2026-11-19T23:59:59", "2026-11-25T00:00:00"},
        {"EndsAfter", "2026-11-20T00:00:00", "2026-11-26T00:00:00"},
        {"LastDay", "2026-11-25T00:00:00", "2026-11-25T23:59:59"},
    };

    // A 10-character text is a date alone and is taken as that day's midnight; longer texts parse
    // as ISO date and time, in local time.
    static QDateTime moment(const char* stored)
    {
        const QString s = QString::fromLatin1(stored);
        return s.size() == 10 ? QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0))
                              : QDateTime::fromString(s, Qt::ISODate);
    }
    // Inclusive at both ends: from the earlier day's 00:00:00 to the later day's 23:59:59,
    // whichever of a and b comes first.
    static bool inside(const char* stored, const QDate& a, const QDate& b)
    {
        const QDateTime m = moment(stored);
        return m >= QDateTime(std::min(a, b), QTime(0, 0)) && m <= QDateTime(std::max(a, b), QTime(23, 59, 59));
    }

    void SetUp() override
    {
        ReportsPageTest::SetUp();
        TSQLProjects p;
        for (const Project& pr : kProjects) {
            p.ID = 0;
            p.Title = QString::fromLatin1(pr.title);
            p.DateFrom = QString::fromLatin1(pr.from);
            p.DateTo = QString::fromLatin1(pr.to);
            client->add(p);
        }
        // Each row is stored twice, as Anna's flow in project 1 and as an invoice of the same date
        // and withdrawals linked to her. The projects and invoices sides therefore read the same
        // moments.
        for (const Row& row : kRows) {
            TSQLProjectsFlows f;
            f.IDUser = qint32(users[0]);
            f.IDProject = 1;
            f.Value = QString::number(row.value);
            f.Date = QString::fromLatin1(row.date);
            ASSERT_GT(client->add(f), 0);
            TSQLProjectsInvoices invoice;
            invoice.IDProject = 1;
            invoice.Date = QString::fromLatin1(row.date);
            invoice.TotalWithdrawals = QString::number(row.value);
            const qint64 id = client->add(invoice);
            TSQLInvoicesUsers iu;
            iu.IDInvoice = qint32(id);
            iu.IDUser = qint32(users[0]);
            ASSERT_GT(client->add(iu), 0);
        }
        // The charts show one kind: the projects chart the withdrawals alone.
        page->ProjectsFilter().setCurrentIndex(1);
    }

    // Sets all three inspectors; the grids and charts are read right after, with no
    // RefreshSummaries call.
    void setPeriod(const QDate& from, const QDate& to)
    {
        for (const char* picker : {"insItemSummaryInvoices", "insItemSummaryProjects", "insItemWarningInvoices"}) {
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "From")->setDate(from);
            window->findChild<QDateEdit*>(QString::fromLatin1(picker) + "To")->setDate(to);
        }
    }

    // The bars the chart must show for the period: the whole days between
    // the two days in up to ten buckets (one for a single day), each row in
    // the bucket of its day, the last bucket taking the rest.
    static QString expectedBars(const QDate& a, const QDate& b)
    {
        // For 20 to 25 November there are 5 days, so count is 5 and length 1. Rows 2, 4, 8 and 16
        // go to buckets 0, 2, 5 and 5, and the last two are clamped to 4, giving "1:2 2:0 3:4 4:0
        // 5:24".
        const QDate first = std::min(a, b);
        const qint64 days = first.daysTo(std::max(a, b));
        const qint64 count = std::clamp<qint64>(days, 1, 10);
        // Under ten days each bucket is one day. From ten days up it is days / 10 days; for 5 to
        // 25 November that is 2, and the 25th's rows reach index 10, clamped to 9.
        const qint64 length = days < 10 ? 1 : days / 10;
        QList<int> sums(count, 0);
        for (const Row& row : kRows)
            if (inside(row.date, a, b))
                sums[std::min(first.daysTo(moment(row.date).date()) / length, count - 1)] += row.value;
        QStringList points;
        for (int i = 0; i < count; ++i)
            points << QStringLiteral("%1:%2").arg(i + 1).arg(sums[i]);
        return "bars Withdrawals #3465a4 " + points.join(' ');
    }
};

TEST_F(ReportPeriods, GridsAndChartsCountTheSameRowsForEveryPeriod)
{
    struct Case {
        const char* name;
        QDate from, to;
    };
    const Case cases[] = {
        {"in order", QDate(2026, 11, 20), QDate(2026, 11, 25)},
        {"From after To", QDate(2026, 11, 25), QDate(2026, 11, 20)},
        {"From = To, the To day", QDate(2026, 11, 25), QDate(2026, 11, 25)},
        {"From = To, the From day", QDate(2026, 11, 20), QDate(2026, 11, 20)},
        {"the day before and From", QDate(2026, 11, 19), QDate(2026, 11, 20)},
        {"ten days and more", QDate(2026, 11, 5), QDate(2026, 11, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPeriod(c.from, c.to);
        // The expected total and count come from inside(), the one rule applied to every grid and
        // chart.
        int total = 0, count = 0;
        for (const Row& row : kRows)
            if (inside(row.date, c.from, c.to)) {
                total += row.value;
                ++count;
            }
        // All amounts are whole, so the money text is the total with ".00".
        const QString money = QString::number(total) + ".00";
        QTableWidget& projects = page->ProjectsGrid();
        EXPECT_EQ(text(projects, rowOf(projects, users[0]), 5), money);
        QTableWidget& invoices = page->InvoicesGrid();
        EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 5), QString::number(count));
        EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 6), money);
        const QString bars = expectedBars(c.from, c.to);
        // Only the first line of each chart is compared; the invoices chart must also open with
        // the same withdrawals bars.
        EXPECT_EQ(TReportsPage::ChartText(page->ProjectsChart()).section('\n', 0, 0), bars);
        EXPECT_EQ(TReportsPage::ChartText(page->InvoicesChart()).section('\n', 0, 0), bars);
        QStringList listed, expected;
        for (int r = 0; r < page->WarningsGrid().rowCount(); ++r)
            listed << text(page->WarningsGrid(), r, 3);
        // A project is expected when both its start and its end are inside. The comparison keeps
        // order, so the grid must list the projects in the order kProjects adds them.
        for (const Project& pr : kProjects)
            if (inside(pr.from, c.from, c.to) && inside(pr.to, c.from, c.to))
                expected << QString::fromLatin1(pr.title);
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(ReportPeriods, AFromTypedAfterToCountsBothEdgeDays)
{
    // Shown and activated so the date editor can take keyboard focus and the typed keys.
    window->resize(840, 640);
    window->show();
    window->activateWindow();
    window->mnuGoToSummaryClick();
    // In order, the four inside rows give 2 + 4 + 8 + 16 = 30.00.
    setPeriod(QDate(2026, 11, 20), QDate(2026, 11, 25));
    QTableWidget& invoices = page->InvoicesGrid();
    const QString ordered = text(invoices, rowOf(invoices, users[0]), 6);
    ASSERT_EQ(ordered, "30.00");
    // The person types the later day into From: the two days swap places,
    // and both edge days stay whole.
    auto* from = window->findChild<QDateEdit*>("insItemSummaryInvoicesFrom");
    auto* to = window->findChild<QDateEdit*>("insItemSummaryInvoicesTo");
    // To moves to the 20th first, so the day typed into From next puts From after To.
    to->setDate(QDate(2026, 11, 20));
    ASSERT_TRUE(from->isVisible());
    from->setFocus();
    from->setSelectedSection(QDateTimeEdit::DaySection);
    // Types into the selected day section and presses Enter, so From becomes the 25th through the
    // editor as a person would make it.
    QTest::keyClicks(from, "25");
    QTest::keyClick(from, Qt::Key_Enter);
    ASSERT_EQ(from->date(), QDate(2026, 11, 25)) << from->text().toStdString();
    EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 6), ordered);
    // Four invoices still count, and the chart bars are those of the ordered period as traced in
    // expectedBars.
    EXPECT_EQ(text(invoices, rowOf(invoices, users[0]), 5), "4");
    EXPECT_TRUE(TReportsPage::ChartText(page->InvoicesChart()).startsWith("bars Withdrawals #3465a4 1:2 2:0 3:4 4:0 5:24\n"))
        << TReportsPage::ChartText(page->InvoicesChart()).toStdString();
}

TEST_F(ReportsPageTest, ASumTooLargeToHoldShowsAnErrorNotInf)
{
    // Anna's withdrawals are 1e308 + 1e308 + 5. The first sum already passes the largest double,
    // near 1.8e308, and becomes infinite, while -1e308 stays finite as her only deposit.
    for (const char* value : {"1e308", "1e308", "-1e308", "5"}) {
        TSQLProjectsFlows f;
        f.IDUser = qint32(users[0]);
        f.IDProject = 1;
        f.Value = QString::fromLatin1(value);
        f.Date = "2024-05-03T09:00:00";
        client->add(f);
    }
    TSQLCommonCashFlows c;
    c.IDUser = qint32(users[0]);
    c.Value = "3";
    c.Date = "2024-05-03T09:00:00";
    // A common cash flow of 3 gives a finite column beside the overflowed ones.
    client->add(c);
    window->RefreshSummaries();
    QTableWidget& projects = page->ProjectsGrid();
    const int anna = rowOf(projects, users[0]);
    // The withdrawals overflow, and with them the proceeds; the deposits and
    // the common cash flows are still shown.
    EXPECT_EQ(text(projects, anna, 5), "");
    // The cell is left empty and carries a tooltip instead of the text "inf".
    EXPECT_FALSE(projects.item(anna, 5)->toolTip().isEmpty());
    EXPECT_TRUE(text(projects, anna, 7).startsWith("-1000000000000000")) << text(projects, anna, 7).toStdString();
    EXPECT_EQ(text(projects, anna, 10), "3.00");
    // The proceeds take in the infinite withdrawals, so their cell is empty too.
    EXPECT_EQ(text(projects, anna, 11), "");
    EXPECT_FALSE(TReportsPage::ChartText(page->ProjectsChart()).contains("inf"));
    EXPECT_TRUE(window->SessionLog().text().contains("The projects chart leaves out Withdrawals, bucket"))
        << window->SessionLog().text().toStdString();
}

class ReportsPageInstalledAfterOpening : public ReportsPageTest {
protected:
    // install() is left to the test, so the page is installed onto a database that already holds
    // rows and names.
    bool installBeforeOpening() const override { return false; }
};

TEST_F(ReportsPageInstalledAfterOpening, ShowsTheOpenDatabasesSumsAndParameterNames)
{
    TSQLVersion version;
    // Row 1 of the version table holds the invoice parameter names; InvoiceParameter2 is set to Km
    // before the page exists.
    ASSERT_TRUE(client->retrieve(1, version));
    version.InvoiceParameter2 = "Km";
    ASSERT_TRUE(client->update(version));
    TSQLProjectsFlows f;
    f.IDUser = qint32(users[1]);
    f.IDProject = 1;
    f.Value = "40";
    f.Date = "2024-05-03T09:00:00";
    client->add(f);

    // Installing reads the open database at once. With no RefreshSummaries call the grid shows
    // Bruno's 40.00, and Km appears as column 10 and as the fifth filter entry.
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

namespace {

// At the program's start the summaries fill after the window is usable; a
// chart shown before that shows the empty chart, titled and with its two
// axes, until the sums come.
class ReportsPageAtStart : public ReportsPageTest {
protected:
    // The page is installed after the database is opened, as at the program's start.
    bool installBeforeOpening() const override { return false; }
};

TEST_F(ReportsPageAtStart, AChartShownBeforeTheSumsShowsTheEmptyChartThenTheSums)
{
    // Called before install, so the page's summaries fill only after the window has painted.
    FillPagesAfterPainting(*window);
    install();
    window->ShowSection(4);
    window->lnkSummaryClick();
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("pcSummary"));
    ASSERT_NE(tabs, nullptr);
    for (QChartView* view : {&page->InvoicesChart(), &page->ProjectsChart()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        // Each chart's tab is made current, so its view is visible before the sums exist.
        tabs->setCurrentWidget(view->parentWidget());
        ASSERT_TRUE(view->isVisible());
        ASSERT_NE(view->chart(), nullptr);
        // Before any sums the chart is the empty one, titled "Chart" with its two axes.
        EXPECT_EQ(view->chart()->title(), "Chart");
        EXPECT_EQ(view->chart()->axes().size(), 2);
    }
    EXPECT_EQ(page->ProjectsGrid().rowCount(), 0) << "the sums come after the window is usable";
    // Runs the event loop in 20 ms slices, at most 50 times, until the projects grid fills.
    for (int i = 0; i < 50 && page->ProjectsGrid().rowCount() == 0; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page->ProjectsGrid().rowCount(), 3);
}

}  // namespace
