// Storing an invoice through the server's one-transaction service, in-process
// and over HTTP: a new invoice, a replacement, a replacement that fails and
// keeps the old one, and a flow that cannot be billed twice.

#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "invoicing/invoicereport.h"
#include "tests/support/servedclienttest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using namespace qvinvoices;

// Runs once in process and once over HTTP, as the instantiation at the end chooses. Each run
// starts with two projects, one contact and three unbilled flows of the first project, each worth
// 100.
class InvoiceSave : public qvtest::ServedClientTest {
protected:
    void SetUp() override
    {
        ServedClientTest::SetUp();
        // If the served database or client could not be set up, nothing here can run.
        if (HasFatalFailure())
            return;
        TSQLProjects p;
        p.Title = "Lavori";
        project = db->add(p);
        TSQLProjects other;
        other.Title = "Altro";
        otherProject = db->add(other);
        TSQLContacts c;
        c.FullName = "Rossi Mario";
        customer = db->add(c);
        for (int i = 0; i < 3; ++i)
            flows.push_back(addFlow(project));
    }
    void TearDown() override
    {
        // The client is released before the server it talks to.
        client.reset();
        served.reset();
    }
    // Adds an unbilled flow worth "100" to the given project and returns its id.
    qint64 addFlow(qint64 projectId)
    {
        TSQLProjectsFlows f;
        f.IDProject = qint32(projectId);
        f.Title = "Flusso";
        f.Value = "100";
        return db->add(f);
    }
    // A replace of 0 saves a new invoice; any other value names the invoice the save replaces. The
    // invoice's fields are given by column name, and userVariables[0] is stored in
    // InvoicesUsers.Variable1.
    TInvoiceSave invoice(const QString& number, std::vector<qint64> billed, qint64 replace = 0)
    {
        TInvoiceSave s;
        s.replaceId = replace;
        s.projectId = project;
        s.kind = "Fattura";
        s.invoice = {{"Number", number}, {"Date", "2026-03-01T00:00:00"}, {"Fee", "70.00"}, {"Template", "Fattura.frf"}};
        s.userId = 1;
        s.userVariables[0] = "Studio";
        s.recipients = {{customer, {"Rossi Mario", "", ""}}};
        s.flows = std::move(billed);
        return s;
    }
    // Reads the first column of the first row as a number. A failed query or an empty result gives
    // -1, which no count or id can equal.
    qint64 count(const char* sql, const QVariantList& values = {})
    {
        const auto r = db->query(QString::fromLatin1(sql), values);
        return r && r->rowCount() ? r->int64(0, 0) : -1;
    }
    // The invoice that bills the flow, or 0 when the flow is not billed.
    qint64 billedBy(qint64 flow) { return count("SELECT IDInvoice FROM ProjectsFlows WHERE ID = ?", {flow}); }

    qint64 project = 0, otherProject = 0, customer = 0;
    std::vector<qint64> flows;
};

TEST_P(InvoiceSave, ANewInvoiceStoresItsRowsAndBillsItsFlows)
{
    qint64 id = 0;
    ASSERT_EQ(SaveInvoice(*client, invoice("1", {flows[0], flows[1]}), &id), TInvoiceSaveResult::Saved);
    EXPECT_GT(id, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices WHERE ID = ? AND IDProject = ? AND Fee = '70.00'",
                    {id, project}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesUsers WHERE IDInvoice = ? AND IDUser = 1 AND Variable1 = 'Studio'",
                    {id}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesCustomers WHERE IDInvoice = ? AND IDCustomer = ?", {id, customer}), 1);
    EXPECT_EQ(billedBy(flows[0]), id);
    EXPECT_EQ(billedBy(flows[1]), id);
    // Only the flows listed in the save are billed; the third stays unbilled.
    EXPECT_EQ(billedBy(flows[2]), 0);
    // The kind is added once, whatever the case of A to Z.
    auto again = invoice("2", {flows[2]});
    again.kind = "FATTURA";
    ASSERT_EQ(SaveInvoice(*client, again, &id), TInvoiceSaveResult::Saved);
    // The second save names the same kind in capitals, and the kinds table still holds a single
    // row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListInvoicesTypes"), 1);
}

TEST_P(InvoiceSave, AReplacementTakesTheOldInvoicesPlace)
{
    qint64 old = 0, replacement = 0;
    ASSERT_EQ(SaveInvoice(*client, invoice("1", {flows[0], flows[1]}), &old), TInvoiceSaveResult::Saved);
    ASSERT_EQ(SaveInvoice(*client, invoice("1 bis", {flows[1], flows[2]}, old), &replacement),
              TInvoiceSaveResult::Saved);
    // The replacement takes the old invoice's place, so there is still one invoice in all. The old
    // invoice's user and customer rows go with it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesUsers WHERE IDInvoice = ?", {old}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesCustomers WHERE IDInvoice = ?", {old}), 0);
    // A flow the old invoice billed but the replacement does not is released to 0; a shared flow
    // moves to the replacement.
    EXPECT_EQ(billedBy(flows[0]), 0);
    EXPECT_EQ(billedBy(flows[1]), replacement);
    EXPECT_EQ(billedBy(flows[2]), replacement);
}

TEST_P(InvoiceSave, AFlowBilledElsewhereRefusesTheSaveAndKeepsEverything)
{
    qint64 first = 0, second = 0, id = 0;
    ASSERT_EQ(SaveInvoice(*client, invoice("1", {flows[0]}), &first), TInvoiceSaveResult::Saved);
    ASSERT_EQ(SaveInvoice(*client, invoice("2", {flows[1]}), &second), TInvoiceSaveResult::Saved);
    // The number of invoices after the two saves that succeed; every refused save below must leave
    // it unchanged.
    const qint64 invoices = count("SELECT COUNT(*) FROM ProjectsInvoices");

    // The same flow twice (billed meanwhile by another window).
    EXPECT_EQ(SaveInvoice(*client, invoice("3", {flows[0]}), &id), TInvoiceSaveResult::BilledElsewhere);
    // A replacement of the first invoice that would take the second's flow:
    // the first stays as it was, flows included.
    EXPECT_EQ(SaveInvoice(*client, invoice("1 bis", {flows[1]}, first), &id), TInvoiceSaveResult::BilledElsewhere);
    // A flow of another project is never billed by this one.
    EXPECT_EQ(SaveInvoice(*client, invoice("4", {addFlow(otherProject)}), &id), TInvoiceSaveResult::BilledElsewhere);
    // The invoice to replace is gone.
    EXPECT_EQ(SaveInvoice(*client, invoice("5", {flows[2]}, 9999), &id), TInvoiceSaveResult::Failed);

    // Every refused save leaves the tables as they were: no invoice added or removed, the first
    // invoice's rows intact, and each flow billed as before.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), invoices);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesUsers WHERE IDInvoice = ?", {first}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesCustomers WHERE IDInvoice = ?", {first}), 1);
    EXPECT_EQ(billedBy(flows[0]), first);
    EXPECT_EQ(billedBy(flows[1]), second);
    EXPECT_EQ(billedBy(flows[2]), 0);
}

TEST_P(InvoiceSave, ABodyThatIsNoInvoiceIsRefused)
{
    // postService returns the HTTP status. A body without the invoice's fields, or one that is not
    // JSON, gets 400 and stores nothing.
    EXPECT_EQ(client->postService("ServiceInvoiceSave", "{\"project\":1}"), 400);
    EXPECT_EQ(client->postService("ServiceInvoiceSave", "not json"), 400);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
}

TEST_P(InvoiceSave, AnotherProjectsInvoiceOrAColumnThatDoesNotFitIsRefusedAndNothingChanges)
{
    qint64 mine = 0, theirs = 0;
    const qint64 theirFlow = addFlow(otherProject);
    ASSERT_EQ(SaveInvoice(*client, invoice("1", {flows[0]}), &mine), TInvoiceSaveResult::Saved);
    TInvoiceSave other = invoice("9", {theirFlow});
    other.projectId = otherProject;
    ASSERT_EQ(SaveInvoice(*client, other, &theirs), TInvoiceSaveResult::Saved);
    const qint64 invoices = count("SELECT COUNT(*) FROM ProjectsInvoices");

    // Builds a valid new invoice billing flows[1], then adds or overwrites one column in its
    // fields.
    const auto with = [this](const char* column, const QVariant& value) {
        TInvoiceSave s = invoice("2", {flows[1]});
        s.invoice.insert(QString::fromLatin1(column), value);
        return s;
    };
    // 409 answers a save that would replace another project's invoice; 400 answers fields the
    // invoices table cannot take. An ID is refused however its name is written: "ID" or "id".
    const struct {
        const char* name;
        TInvoiceSave save;
        int status;
    } cases[] = {
        {"replacing another project's invoice", invoice("2", {flows[1]}, theirs), 409},
        {"a fraction in an integer column", with("Parameter1", 1.5), 400},
        {"a text in an integer column", with("Parameter2", QStringLiteral("many")), 400},
        {"a column invoices do not have", with("NoSuchColumn", QStringLiteral("x")), 400},
        // The database gives the new invoice its ID, as to any record added.
        {"an ID of its own", with("ID", 777), 400},
        {"an ID of another invoice", with("id", mine), 400},
    };
    // The saves are serialised by InvoiceSaveToJson and posted directly, so the test checks the
    // service's status code rather than SaveInvoice's result.
    for (const auto& c : cases)
        EXPECT_EQ(client->postService(QStringLiteral("ServiceInvoiceSave"), InvoiceSaveToJson(c.save)), c.status)
            << c.name;

    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), invoices);
    EXPECT_EQ(billedBy(theirFlow), theirs);
    EXPECT_EQ(billedBy(flows[0]), mine);
    // Every refused case tried to bill flows[1], and it is still unbilled.
    EXPECT_EQ(billedBy(flows[1]), 0);
}

// The parameter chooses the transport: false runs the service in process, true runs it over HTTP.
// It also names each instance.
INSTANTIATE_TEST_SUITE_P(Via, InvoiceSave, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
