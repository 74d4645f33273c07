// The invoice summary's count and the invoice list it opens, in the main
// window as a person uses them at 840 x 640: a double click on the user's
// row opens the list, which shows exactly the invoices counted, also those
// stored by other programs with a date alone or a blank before the time.

#include "data/moneysql.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "invoicing/invoicelistform.h"
#include "reports/reportspage.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowsupport.h"

#include <QDateEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace windowexact {
namespace {

class ExactValues : public windowtest::InTheWindow {
protected:
    static void SetUpTestSuite() { InstallMoneyFunction(); }
};

TEST_F(ExactValues, TheListOpenedFromTheSummarysCountShowsExactlyTheInvoicesCounted)
{
    TReportsPageContext context;
    context.openInvoiceList = [this](qint64 user, const QDateTime& from, const QDateTime& to) {
        ShowInvoiceList(*window, user, from, to, {}, {});
    };
    TReportsPage* page = InstallReportsPage(*window, std::move(context));
    ASSERT_NE(page, nullptr);
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    TSQLUsers u;
    u.FullName = "Anna";
    const qint64 anna = client->add(u);
    TSQLProjects p;
    p.Title = "Roof";
    const qint64 project = client->add(p);
    for (const char* date : {"2024-05-01", "2024-05-01 09:00:00", "2024-05-01T00:00:00", "2024-05-31T23:59:59",
                             "2024-05-31 23:00", "2024-06-01T00:00:00", "31/05/2024"}) {
        TSQLProjectsInvoices i;
        i.IDProject = qint32(project);
        i.Date = QString::fromLatin1(date);
        i.TotalWithdrawals = "10";
        const qint64 id = client->add(i);
        TSQLInvoicesUsers iu;
        iu.IDInvoice = qint32(id);
        iu.IDUser = qint32(anna);
        client->add(iu);
    }
    window->findChild<QDateEdit*>("insItemSummaryInvoicesFrom")->setDate(QDate(2024, 5, 1));
    window->findChild<QDateEdit*>("insItemSummaryInvoicesTo")->setDate(QDate(2024, 5, 31));
    window->resize(840, 640);
    window->show();
    window->ShowSection(4);
    window->lnkSummaryClick();
    QTableWidget& invoices = page->InvoicesGrid();
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("pcSummary"));
    ASSERT_NE(tabs, nullptr);
    for (QWidget* w = &invoices; w; w = w->parentWidget())
        if (tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    ASSERT_TRUE(invoices.isVisible());

    int row = -1;
    for (int r = 0; r < invoices.rowCount(); ++r)
        if (invoices.item(r, 0)->text().toLongLong() == anna)
            row = r;
    ASSERT_GE(row, 0) << invoices.rowCount() << " rows";
    // Counted as stored texts in byte order: the midnight, the last second
    // and the blank before 23:00 of the last day.
    EXPECT_EQ(invoices.item(row, 5)->text(), "3");
    int listed = -1;
    inModal = [&](QDialog& d) {
        auto* list = qobject_cast<TInvoiceListForm*>(&d);
        ASSERT_NE(list, nullptr);
        d.resize(840, 640);
        listed = list->Grid().rowCount();
    };
    ASSERT_TRUE(qvtest::doubleClickCell(&invoices, invoices.model()->index(row, 4)));
    EXPECT_EQ(listed, 3);
}

}  // namespace
}  // namespace windowexact
