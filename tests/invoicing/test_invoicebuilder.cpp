// The invoice builder over a served database (in-process and over HTTP): what
// it loads, the drawing on the shipped templates, the save and its questions,
// a stored invoice shown again (and what is missing from it), its
// replacement, and a flow billed meanwhile by another window.

#include "tests/invoicing/test_invoicebuilder_support.h"

namespace {

using namespace invoicetest;

class InvoiceBuilder : public InvoicingFixture {};

// Only loads the builder, with no draw or save, and checks what it offers and which user's
// defaults it selects first.
TEST_P(InvoiceBuilder, LoadsTheProjectsRecipientsUsersValuesAndTheFirstUsersDefaults)
{
    auto b = builder();
    EXPECT_EQ(b->templates, QStringList({"Fattura.frf", "Invoice.frf"}));
    ASSERT_EQ(b->recipients.size(), 1u);  // customers only; the deleted one has no row
    EXPECT_EQ(b->recipients[0].name, "Rossi Mario");
    ASSERT_EQ(b->users.size(), 2u);
    EXPECT_EQ(b->users[0].name, "Bianchi Studio");
    EXPECT_EQ(b->users[1].name, "Neri Carlo");
    // Index 0 of users, so Bianchi is selected first, and the defaults checked below are
    // Bianchi's.
    EXPECT_EQ(b->entries.user, 0);
    EXPECT_EQ(b->entries.custom, "Ristrutturazione");
    // Only the first four parameter names are compared, and the fourth is expected to be empty.
    EXPECT_EQ(b->parameterNames.mid(0, 4), QStringList({"Cassa", "IVA", "Ritenuta", ""}));
    // Bianchi's defaults: parameters and template.
    EXPECT_EQ(b->entries.parameters[0], 4);
    EXPECT_EQ(b->entries.parameters[2], 20);
    EXPECT_EQ(b->templates.value(b->entries.templ), "Invoice.frf");
    // Right after loading nothing has been drawn yet, so an update is pending and no prompt has
    // been shown.
    EXPECT_TRUE(b->NeedsUpdate);
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_P(InvoiceBuilder, TheValuesGridFollowsItsFilters)
{
    struct Case {
        const char* name;
        bool onlyCustomer, justPrior;
        int user;
        std::vector<qint64> expected;
    };
    const Case cases[] = {
        {"own flows before the date", true, true, 0, {deposit, fee}},
        {"the second user gets only theirs", true, true, 1, {other}},
        {"every user's", false, true, 0, {deposit, fee, other}},
        {"every date", true, false, 0, {deposit, fee, later}},
    };
    auto b = builder();
    // Each case sets all three filters before LoadValues, so no case depends on what the one
    // before it left behind.
    for (const Case& c : cases) {
        b->entries.onlyCustomer = c.onlyCustomer;
        b->entries.justPrior = c.justPrior;
        b->entries.user = c.user;
        ASSERT_TRUE(b->LoadValues());
        EXPECT_EQ(ids(b->entries.rows), c.expected) << c.name;
    }
    // The rows as the grid shows them.
    b->entries.justPrior = true;
    b->entries.user = 0;
    b->LoadValues();
    const TFlowItem& f = b->entries.rows[1];
    // Sign 2 marks a withdrawal (the fee) and 1 a deposit.
    EXPECT_EQ(f.sign, 2);
    EXPECT_EQ(b->entries.rows[0].sign, 1);
    EXPECT_EQ(f.description, "Progetto è così");
    EXPECT_EQ(f.user, "Bianchi Studio");
    EXPECT_EQ(f.customer, "Rossi Mario");
    // The grid shows dates as day/month/year and the value as stored ("100"), not formatted to
    // cents as the drawn lines are.
    EXPECT_EQ(f.date, "02/03/2026");
    EXPECT_EQ(f.value, "100");
}

TEST_P(InvoiceBuilder, AUsersDefaultsReplaceParametersTemplateAndLastNumbers)
{
    // storeInvoice stores an invoice numbered 7, so both the global and Bianchi's last number read
    // "7".
    const qint64 first = storeInvoice();
    ASSERT_GT(first, 0);
    auto b = builder();
    EXPECT_EQ(b->lastGlobal, "7");
    EXPECT_EQ(b->lastUser, "7");
    // Both are changed first, so the effect of ApplyUserDefaults can be seen: parameter 0 returns
    // to 4, while the template index 1 set here stays.
    b->entries.parameters[0] = 9;
    b->entries.templ = 1;
    b->ApplyUserDefaults(1);  // Neri: no template of his own, no invoice yet
    EXPECT_EQ(b->entries.parameters[0], 4);
    EXPECT_EQ(b->entries.templ, 1);
    EXPECT_EQ(b->lastGlobal, "7");
    // Neri has no invoice yet, so his last number is empty while the global one stays "7".
    EXPECT_EQ(b->lastUser, "");
    // A user's template that is not in the folder selects the first.
    ASSERT_TRUE(db->execute("UPDATE Users SET InvoiceTemplate = 'Gone.frf' WHERE ID = ?", {neri}));
    b->ApplyUserDefaults(1);
    EXPECT_EQ(b->entries.templ, 0);
}

TEST_P(InvoiceBuilder, DrawsTheTicketLinesWithTheTagsFilledAndStoresTheDrawing)
{
    auto b = builder();
    b->entries.templ = 0;  // Fattura.frf
    b->entries.number = "12/A";
    b->entries.kind = "Parcella";
    b->entries.recipients[0] = true;
    tick(*b, {deposit, fee});
    ASSERT_TRUE(b->Draw());
    EXPECT_FALSE(b->NeedsUpdate);
    EXPECT_TRUE(b->canOutput);
    const TInvoiceRecords& r = b->Records();
    EXPECT_EQ(r.invoice.TotalDeposits, "30.00");
    EXPECT_EQ(r.invoice.TotalWithdrawals, "100.00");
    EXPECT_EQ(r.invoice.Date, "10/03/2026");
    ASSERT_EQ(r.customers.size(), 1u);
    EXPECT_EQ(r.customers[0].Variable1, "Rossi Mario\r\nBologna");
    EXPECT_EQ(r.user.Variable1, "Bianchi Studio");
    ASSERT_EQ(r.withdrawals.size(), 1u);
    EXPECT_EQ(r.withdrawals[0].Description, "Progetto è così");
    const auto& named = b->Document()->named;
    // The expected figures fit this arithmetic: fee 70.00 = 100.00 − 30.00; 2.80 = 4% of 70.00;
    // 72.80 = 70.00 + 2.80; 16.02 = 22% of 72.80 (16.016, rounded); 14.00 = 20% of 70.00.
    EXPECT_EQ(named.value("EditFee"), "70.00");
    EXPECT_EQ(named.value("EditVATAssessment"), "72.80");
    EXPECT_TRUE(b->Document()->describe().contains("Rossi Mario"));

    ASSERT_EQ(b->Save("billed"), Outcome::Saved);
    EXPECT_EQ(b->InvoiceID, 0);
    const qint64 id = count("SELECT MAX(ID) FROM ProjectsInvoices");
    // The stored date is ISO text, though it is shown as 10/03/2026, and the kind typed in is
    // added to ListInvoicesTypes.
    EXPECT_EQ(text("SELECT Fee || '|' || VATAssessment || '|' || ParameterValue1 || '|' || ParameterValue2 || '|' || "
                   "ParameterValue3 || '|' || ParameterValue4 || '|' || TotalWithdrawals || '|' || TotalDeposits || '|' "
                   "|| Template || '|' || Number || '|' || Date || '|' || Parameter2 FROM ProjectsInvoices WHERE ID = ?",
                   {id}),
              "70.00|72.80|2.80|16.02|14.00|0|100.00|30.00|Fattura.frf|12/A|2026-03-10T00:00:00|22");
    EXPECT_EQ(text("SELECT Variable1 FROM InvoicesCustomers WHERE IDInvoice = ?", {id}), "Rossi Mario\r\nBologna");
    EXPECT_EQ(count("SELECT IDUser FROM InvoicesUsers WHERE IDInvoice = ?", {id}), bianchi);
    EXPECT_EQ(text("SELECT Title FROM ListInvoicesTypes"), "Parcella");
    EXPECT_EQ(billedBy(deposit), id);
    EXPECT_EQ(billedBy(fee), id);
    // A flow that was not ticked keeps IDInvoice 0.
    EXPECT_EQ(billedBy(other), 0);
}

TEST_P(InvoiceBuilder, DrawingStopsWithAMessageAndNothingToPrint)
{
    QFile bad(dir.file("program/templates/Rotto.frf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Its third line names an object the template reader does not know, and the expected message
    // cites that file and line.
    bad.write("QVREPORT 1\nband title height=10\ncircle box=0,0,1,1\n");
    bad.close();
    struct Case {
        const char* name;
        QString templ;
        int user;
        QString message;
    };
    const Case cases[] = {
        {"no template", QString(), 0, "Cannot draw the bill. Select a template!"},
        {"no user", "Fattura.frf", -1, "Cannot draw the bill. Select an user!"},
        {"a template with a fault", "Rotto.frf", 0, "Rotto.frf:3: unknown object \"circle\""},
    };
    auto b = builder();
    tick(*b, {fee});
    for (const Case& c : cases) {
        // Cleared on every case, so each failed draw must show exactly one message.
        prompter.clear();
        // indexOf gives -1 for a name the list lacks (the null QString), which leaves no template
        // selected.
        b->entries.templ = int(b->templates.indexOf(c.templ));
        b->entries.user = c.user;
        EXPECT_FALSE(b->Draw()) << c.name;
        EXPECT_FALSE(b->canOutput) << c.name;
        EXPECT_EQ(b->Document(), nullptr) << c.name;
        ASSERT_EQ(prompter.shown().size(), 1) << c.name;
        EXPECT_EQ(prompter.shown()[0].text, c.message) << c.name;
    }
    // A negative balance draws but allows no output.
    b->entries.templ = 0;
    // A deposit alone leaves a negative balance: Draw succeeds, but canOutput stays false, and
    // Save returns NotStored and writes no row.
    tick(*b, {deposit});
    EXPECT_TRUE(b->Draw());
    EXPECT_FALSE(b->canOutput);
    EXPECT_EQ(b->Save("billed"), Outcome::NotStored);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
    // Only plain names the folder lists are templates.
    EXPECT_TRUE(TemplatePath(dir.file("program"), "../office.qdb").isEmpty());
    EXPECT_TRUE(TemplatePath(dir.file("program"), "Gone.frf").isEmpty());
    EXPECT_FALSE(TemplatePath(dir.file("program"), "Fattura.frf").isEmpty());
}

TEST_P(InvoiceBuilder, TheUpdateQuestionComesFirstAndNoStoresTheLastDrawing)
{
    auto b = builder();
    tick(*b, {fee});
    // Yes draws and stores nothing; the next save stores.
    prompter.answerMessage(MessageButton::Yes);
    EXPECT_EQ(b->Save("billed"), Outcome::Drawn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, "The invoice has not been updated since the last change.\nUpdating now the invoice?");
    EXPECT_FALSE(b->NeedsUpdate);
    // Ticks changed after the drawing, then No: the drawing is stored.
    tick(*b, {fee, deposit});
    // The ticks changed, but answering No stores the drawing already made, with the fee only: the
    // deposit stays unbilled and TotalDeposits is "0.00".
    prompter.answerMessage(MessageButton::No);
    ASSERT_EQ(b->Save("billed"), Outcome::Saved);
    const qint64 id = count("SELECT MAX(ID) FROM ProjectsInvoices");
    EXPECT_EQ(billedBy(fee), id);
    EXPECT_EQ(billedBy(deposit), 0);
    EXPECT_EQ(text("SELECT TotalDeposits FROM ProjectsInvoices WHERE ID = ?", {id}), "0.00");
}

TEST_P(InvoiceBuilder, AFlowBilledMeanwhileByAnotherWindowIsBilledOnce)
{
    auto first = builder();
    auto second = builder();
    tick(*first, {fee});
    tick(*second, {fee, deposit});
    ASSERT_TRUE(first->Draw());
    ASSERT_TRUE(second->Draw());
    ASSERT_EQ(first->Save("billed"), Outcome::Saved);
    prompter.clear();
    // The text passed to Save is the message shown when a ticked flow turns out already billed;
    // here it comes from first's save of fee.
    EXPECT_EQ(second->Save("billed meanwhile"), Outcome::BilledElsewhere);
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, "billed meanwhile");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 1);
    // The whole save of the second window is refused, so its deposit is not billed either.
    EXPECT_EQ(billedBy(deposit), 0);
    // The values are loaded again: the billed flow is no longer offered, and
    // the invoice must be drawn again before it is stored.
    EXPECT_EQ(ids(second->entries.rows), std::vector<qint64>{deposit});
    EXPECT_TRUE(second->NeedsUpdate);
    EXPECT_EQ(second->InvoiceID, -1);
}

TEST_P(InvoiceBuilder, AStoredInvoiceIsShownAsStored)
{
    const qint64 id = storeInvoice();
    // Later changes of the rows do not change the stored invoice.
    ASSERT_TRUE(db->execute("UPDATE Contacts SET Variable1 = 'changed' WHERE ID = ?", {rossi}));
    auto b = builder(id);
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_TRUE(b->showingStored);
    EXPECT_FALSE(b->warningPanel);
    EXPECT_TRUE(b->canOutput);
    ASSERT_NE(b->Document(), nullptr);
    const TInvoiceRecords& r = b->Records();
    EXPECT_EQ(r.invoice.Number, "7");
    EXPECT_EQ(r.invoice.TotalDeposits, "30.00");
    ASSERT_EQ(r.customers.size(), 1u);
    EXPECT_EQ(r.customers[0].Variable1, "Rossi Mario\r\nBologna");
    EXPECT_EQ(r.deposits.size(), 1u);
    EXPECT_EQ(r.withdrawals.size(), 1u);
    // The editing fields are filled from the stored invoice: its number, its recipient ticked, and
    // the project title not used.
    EXPECT_EQ(b->entries.number, "7");
    EXPECT_FALSE(b->entries.useProjectTitle);
    EXPECT_TRUE(b->entries.recipients[0]);
    // Its flows are offered ticked beside the unbilled ones.
    for (const TFlowItem& f : b->entries.rows)
        EXPECT_EQ(f.ticked, f.id == deposit || f.id == fee) << f.id;
}

TEST_P(InvoiceBuilder, WhatAStoredInvoiceMissesIsWarnedAbout)
{
    const qint64 id = storeInvoice();
    struct Case {
        const char* name;
        const char* change;
        const char* undo;
        qint64 invoice;
        QString warning;
        bool panel;
    };
    // What can be shown is still drawn: a missing template is replaced by the
    // first one, so the invoice can be seen, printed and exported.
    const Case cases[] = {
        {"the template", "UPDATE ProjectsInvoices SET Template = '../Gone.frf'",
         "UPDATE ProjectsInvoices SET Template = 'Invoice.frf'", id,
         "Cannot find the template used for the invoice: \"../Gone.frf\".", true},
        {"the user", "UPDATE InvoicesUsers SET IDUser = 999",
         "SELECT 1", id, "Cannot find the user used for the invoice!", true},
        {"the invoice", "SELECT 1", "SELECT 1", id + 100, "Invoice information not found!", false},
    };
    // Each case breaks one piece and undoes it after the check. The second case cannot restore the
    // user row, but the third looks up an ID that does not exist, so the missing user does not
    // reach it.
    for (const Case& c : cases) {
        prompter.clear();
        // "SELECT 1" serves as a statement that changes nothing, for cases with nothing to change
        // or undo.
        ASSERT_TRUE(db->execute(QString::fromLatin1(c.change)));
        auto b = builder(c.invoice);
        ASSERT_EQ(prompter.shown().size(), 1) << c.name;
        EXPECT_EQ(prompter.shown()[0].text, c.warning) << c.name;
        // The panel appears only when the invoice was found but a piece of it is missing; a
        // missing invoice gets the message and no drawing.
        EXPECT_EQ(b->warningPanel, c.panel) << c.name;
        const bool found = c.invoice == id;
        EXPECT_EQ(b->Document() != nullptr, found) << c.name;
        EXPECT_EQ(b->canOutput, found) << c.name;
        if (found)
            EXPECT_TRUE(b->Document()->describe().contains("Acconto")) << c.name;
        ASSERT_TRUE(db->execute(QString::fromLatin1(c.undo)));
    }
}

TEST_P(InvoiceBuilder, AmountsAreReadByTheOneReaderAndNoTickedRowIsDropped)
{
    // Each amount text goes through the same reader as the grid: "1e3" reads as 1000, while the
    // 20-digit value, the one written with a decimal comma and the letters are refused with the
    // messages below.
    const qint64 thousand = addFlow(bianchi, rossi, "2026-03-05T00:00:00", "1e3", "Perizia");
    const qint64 huge = addFlow(bianchi, rossi, "2026-03-06T00:00:00", "12345678901234567890", "Enorme");
    const qint64 grouped = addFlow(bianchi, rossi, "2026-03-07T00:00:00", "1.234,56", "Migliaia");
    const qint64 letters = addFlow(bianchi, rossi, "2026-03-08T00:00:00", "abc", "Lettere");
    auto b = builder();
    struct Row {
        qint64 id;
        int sign;
        const char* problem;
    };
    const Row rows[] = {
        {thousand, 2, ""},
        {huge, 0, "The amount \"12345678901234567890\" is too large to bill."},
        {grouped, 0, "The amount \"1.234,56\" is not an amount."},
        {letters, 0, "The amount \"abc\" is not an amount."},
    };
    for (const Row& r : rows) {
        const auto it = std::find_if(b->entries.rows.begin(), b->entries.rows.end(),
                                     [&r](const TFlowItem& f) { return f.id == r.id; });
        ASSERT_NE(it, b->entries.rows.end()) << r.id;
        // Sign 0 marks a row that cannot be billed, and its problem text is what the refusal
        // shows.
        EXPECT_EQ(it->sign, r.sign) << it->value.toStdString();
        EXPECT_EQ(it->problem, r.problem) << it->value.toStdString();
    }

    // Ticked beside a row that cannot be billed, nothing is drawn and the
    // message names the row.
    tick(*b, {fee, thousand, letters});
    // A single row that cannot be billed blocks the whole draw; the message names only that row
    // (Lettere), not the good rows ticked beside it.
    EXPECT_FALSE(b->Draw());
    EXPECT_EQ(b->Document(), nullptr);
    EXPECT_FALSE(b->canOutput);
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, "These ticked rows cannot be billed:\n"
                                        "\"Lettere\" of 08/03/2026, amount \"abc\": not an amount\n"
                                        "Untick them or correct their amounts.");
    // "1e3" is billed and printed as the reader reads it.
    prompter.clear();
    tick(*b, {fee, thousand});
    ASSERT_TRUE(b->Draw());
    EXPECT_TRUE(prompter.shown().isEmpty());
    // 1100.00 = 100 (fee) + 1000 (the "1e3" flow), printed with cents.
    EXPECT_EQ(b->Records().invoice.TotalWithdrawals, "1100.00");
    EXPECT_TRUE(b->Document()->describe().contains("\"1000.00\""));
    ASSERT_EQ(b->Save("billed"), Outcome::Saved);
    const qint64 id = count("SELECT MAX(ID) FROM ProjectsInvoices");
    EXPECT_EQ(billedBy(thousand), id);
    EXPECT_EQ(billedBy(letters), 0);
    EXPECT_EQ(text("SELECT TotalWithdrawals FROM ProjectsInvoices WHERE ID = ?", {id}), "1100.00");
}

TEST_P(InvoiceBuilder, AnEditedInvoiceReplacesTheStoredOneOrLeavesItWhole)
{
    const qint64 id = storeInvoice();
    // A replacement that would bill a flow billed meanwhile keeps the old.
    {
        auto b = builder(id);
        b->BeginEdit();
        // Dropping the date filter makes the later flow available to tick.
        b->entries.justPrior = false;
        ASSERT_TRUE(b->LoadValues());
        tick(*b, {fee, later});
        ASSERT_TRUE(b->Draw());
        // Marks the flow billed by another invoice directly in the database, between the draw and
        // the save, as another window would.
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = 999 WHERE ID = ?", {later}));
        EXPECT_EQ(b->Save("billed"), Outcome::BilledElsewhere);
        // The refused replacement leaves the old invoice, its recipient and its billed flows as
        // they were.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices WHERE ID = ?", {id}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesCustomers WHERE IDInvoice = ?", {id}), 1);
        EXPECT_EQ(billedBy(deposit), id);
        // Releases the flow again so the second replacement is not affected by it.
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = 0 WHERE ID = ?", {later}));
    }
    auto b = builder(id);
    b->BeginEdit();
    // Once editing begins nothing can be output until the invoice is drawn again.
    EXPECT_FALSE(b->canOutput);
    tick(*b, {fee});
    b->entries.number = "7 bis";
    ASSERT_TRUE(b->Draw());
    ASSERT_EQ(b->Save("billed"), Outcome::Saved);
    EXPECT_EQ(b->InvoiceID, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 1);
    // The only invoice left is the replacement, under a new ID. The old one's user links are gone,
    // and the deposit, no longer ticked, is released.
    const qint64 replacement = count("SELECT ID FROM ProjectsInvoices");
    EXPECT_NE(replacement, id);
    EXPECT_EQ(text("SELECT Number FROM ProjectsInvoices"), "7 bis");
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvoicesUsers WHERE IDInvoice = ?", {id}), 0);
    EXPECT_EQ(billedBy(fee), replacement);
    EXPECT_EQ(billedBy(deposit), 0);
}

TEST(InvoiceExport, AppendsTheExtensionUnlessTheNameHasIt)
{
    // The extension is only added when the name does not already end in it, compared without
    // regard to case: "x.pdf.txt" ends in ".txt", so it gains ".pdf".
    const struct {
        const char* chosen;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/tmp/x", ".pdf", "/tmp/x.pdf"},
        {"/tmp/x.PDF", ".pdf", "/tmp/x.PDF"},
        {"/tmp/x.pdf.txt", ".pdf", "/tmp/x.pdf.txt.pdf"},
        {"/tmp/x.rtf", ".rtf", "/tmp/x.rtf"},
        {"/tmp/x.pdf", ".rtf", "/tmp/x.pdf.rtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFileName(c.chosen, c.extension), c.expected) << c.chosen;
}

// The bool parameter picks the transport; the name generator labels the instances Http for true
// and InProcess for false.
INSTANTIATE_TEST_SUITE_P(Via, InvoiceBuilder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
