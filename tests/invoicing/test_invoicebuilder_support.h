/*
 * Builds, for each test, a served database holding one project with its users, contacts and flows,
 * and copies the two shipped templates into program/templates under the test folder. SetUp runs
 * after ServedClientTest::SetUp and creates the project first, because addUser, addContact and
 * addFlow link each new record to its id through db. builder() makes a TInvoiceBuilder over the
 * client and the program folder and loads it at kToday. tick() and storeInvoice() then drive that
 * builder, and count, text and billedBy read the results back with SQL.
 */
#pragma once

// A project ready for invoicing in a served database (in-process or over
// HTTP), with the shipped templates in a program folder of its own: two
// users who may issue invoices and one who may not, a customer and a
// supplier, and flows of both users around the invoice date.

#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "invoicing/invoicingformlogic.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/servedclienttest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace invoicetest {

using namespace qvinvoices;
using qvi18n::MessageButton;
using Outcome = TInvoiceBuilder::TSaveOutcome;

// The invoice date every builder is loaded with: the flow dated 2026-03-11 falls after it, and all
// the other flows fall before it.
inline const QDate kToday(2026, 3, 10);

class InvoicingFixture : public qvtest::ServedClientTest {
protected:
    void SetUp() override
    {
        ServedClientTest::SetUp();
        // A failed base setup leaves db unusable, so stop before writing to it.
        if (HasFatalFailure())
            return;
        // The builder is given dir's program folder, and the shipped templates are placed in its
        // templates subfolder.
        ASSERT_TRUE(QDir().mkpath(dir.file("program/templates")));
        for (const char* name : {"Fattura.frf", "Invoice.frf"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/templates/") + name,
                                    dir.file(QStringLiteral("program/templates/") + name)));

        TSQLProjects p;
        p.Title = "Ristrutturazione";
        // The project must exist before the helpers below run, since they link every user, contact
        // and flow to this id.
        project = db->add(p);
        // Bianchi has Invoice.frf as invoice template, while Neri has an empty one.
        bianchi = addUser("Bianchi Studio", true, "Invoice.frf");
        neri = addUser("Neri Carlo", true, "");
        addUser("Viola Ada", false, "");  // may not issue invoices
        rossi = addContact("Rossi Mario", 1, "[FullName][/n][PrivateCity]");
        addContact("Ferri Srl", 2, "");  // a supplier, never a recipient
        gone = addContact("Gialli Ugo", 1, "");
        // Flow values are decimal text and the deposit is negative; the ISO date text also gives
        // addFlow the SKU.
        deposit = addFlow(bianchi, rossi, "2026-03-01T00:00:00", "-30", "Acconto");
        fee = addFlow(bianchi, rossi, "2026-03-02T00:00:00", "100", "Progetto è così");
        other = addFlow(neri, rossi, "2026-03-03T00:00:00", "50", "Sopralluogo");
        later = addFlow(bianchi, rossi, "2026-03-11T00:00:00", "20", "Dopo la fattura");
        orphan = addFlow(bianchi, gone, "2026-03-04T00:00:00", "40", "Cliente eliminato");
        // Only the Contacts row is deleted after its flow was added, so orphan and the
        // ProjectsCustomers link still refer to a customer ID that has no contact.
        ASSERT_TRUE(db->execute("DELETE FROM Contacts WHERE ID = ?", {gone}));
        TSQLVersion version;
        // Record 1 of the version table holds the names of the three invoice parameters.
        ASSERT_TRUE(db->retrieve(1, version));
        version.InvoiceParameter1 = "Cassa";
        version.InvoiceParameter2 = "IVA";
        version.InvoiceParameter3 = "Ritenuta";
        ASSERT_TRUE(db->update(version));
    }
    void TearDown() override
    {
        // The client is released first, then the served database it talks to.
        client.reset();
        served.reset();
    }

    // Adds a user linked to the project; invoicing sets InvoiceUse, and every user gets parameter
    // values 4, 22 and 20 for the three parameters named in SetUp.
    qint64 addUser(const QString& name, bool invoicing, const QString& templ)
    {
        TSQLUsers u;
        u.FullName = name;
        u.Variable1 = "[FullName]";
        u.InvoiceUse = invoicing;
        u.InvoiceTemplate = templ;
        u.InvoiceParameter1 = 4;
        u.InvoiceParameter2 = 22;
        u.InvoiceParameter3 = 20;
        const qint64 id = db->add(u);
        TSQLProjectsUsers pu;
        // The link tables take 32-bit ids, so the 64-bit ids are narrowed.
        pu.IDProject = qint32(project);
        pu.IDUser = qint32(id);
        db->add(pu);
        return id;
    }
    // Adds a contact in Bologna with the given role and Variable1 and links it to the project as a
    // customer, whatever its role.
    qint64 addContact(const QString& name, int role, const QString& variable)
    {
        TSQLContacts c;
        c.FullName = name;
        c.Role = role;
        c.PrivateCity = "Bologna";
        c.Variable1 = variable;
        const qint64 id = db->add(c);
        TSQLProjectsCustomers pc;
        pc.IDProject = qint32(project);
        pc.IDCustomer = qint32(id);
        db->add(pc);
        return id;
    }
    qint64 addFlow(qint64 user, qint64 customer, const QString& date, const QString& value, const QString& title)
    {
        TSQLProjectsFlows f;
        f.IDProject = qint32(project);
        f.IDUser = qint32(user);
        f.IDCustomer = qint32(customer);
        f.Date = date;
        f.Value = value;
        f.Title = title;
        // The SKU is "S" plus the day of month, characters 8 and 9 of the ISO date:
        // "2026-03-02T00:00:00" gives "S02".
        f.SKU = "S" + date.mid(8, 2);
        return db->add(f);
    }
    // An invoiceId of -1 asks for a new invoice; a failing Load is reported through EXPECT, and
    // the builder is still returned.
    std::unique_ptr<TInvoiceBuilder> builder(qint64 invoiceId = -1)
    {
        auto b = std::make_unique<TInvoiceBuilder>(client.get(), dir.file("program"), project, invoiceId);
        EXPECT_TRUE(b->Load(kToday));
        return b;
    }
    static std::vector<qint64> ids(const std::vector<TFlowItem>& rows)
    {
        std::vector<qint64> out;
        for (const TFlowItem& r : rows)
            out.push_back(r.id);
        return out;
    }
    // Ticks exactly the listed flows, unticking every other row, and marks the builder as needing
    // an update.
    static void tick(TInvoiceBuilder& b, std::initializer_list<qint64> flows)
    {
        for (TFlowItem& r : b.entries.rows)
            r.ticked = std::find(flows.begin(), flows.end(), r.id) != flows.end();
        b.NeedsUpdate = true;
    }
    // A new invoice by Bianchi of the deposit and the fee, to Rossi, stored.
    qint64 storeInvoice()
    {
        auto b = builder();
        // Number, kind and the first recipient are set by hand before drawing, since Save is
        // expected to succeed.
        b->entries.number = "7";
        b->entries.kind = "Fattura";
        b->entries.recipients[0] = true;
        tick(*b, {deposit, fee});
        EXPECT_TRUE(b->Draw());
        EXPECT_EQ(b->Save("billed"), Outcome::Saved);
        // The stored invoice is taken to be the one with the highest ID.
        return count("SELECT MAX(ID) FROM ProjectsInvoices");
    }
    // Returns the first column of the first row as an integer, or -1 when the query fails or finds
    // no row.
    qint64 count(const char* sql, const QVariantList& values = {})
    {
        const auto r = db->query(QString::fromLatin1(sql), values);
        return r && r->rowCount() ? r->int64(0, 0) : -1;
    }
    QString text(const char* sql, const QVariantList& values = {})
    {
        const auto r = db->query(QString::fromLatin1(sql), values);
        return r && r->rowCount() ? r->text(0, 0) : QStringLiteral("<none>");
    }
    // The invoice id stored on a flow, or -1 if no flow row has that ID.
    qint64 billedBy(qint64 flow) { return count("SELECT IDInvoice FROM ProjectsFlows WHERE ID = ?", {flow}); }

    qvtest::ScriptedPrompter prompter;
    // Record ids filled in by SetUp, zero until it runs.
    qint64 project = 0, bianchi = 0, neri = 0, rossi = 0, gone = 0;
    qint64 deposit = 0, fee = 0, other = 0, later = 0, orphan = 0;
};

}  // namespace invoicetest
