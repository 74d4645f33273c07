// From the example database to a stored and exported invoice, the way a new
// user goes: the projects page's "Make an Invoice" on the first project opens
// the invoice builder, whose lines are ticked, drawn, zoomed, stored and
// exported to PDF; the stored invoice bills exactly the ticked flows.

#include "reports/reportspage.h"
#include "data/moneysql.h"
#include "platform/orm/resulttable.h"
#include "platform/report/preview.h"
#include "invoicing/invoicingform.h"
#include "projects/projectsgrid.h"
#include "projects/projectspage.h"
#include "tests/support/windowsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>

namespace {

// Opens a writable copy of the shipped example database, with the shipped templates copied beside
// it in the test folder, and wires the projects page's invoice builder to the real invoicing form.
class InvoiceFromTheExample : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        InstallMoneyFunction();  // as the program does before opening a database
        // The templates go to dir/templates, and the database copy goes into dir as well.
        QDir().mkpath(dir.file("templates"));
        for (const char* name : {"Fattura.frf", "Invoice.frf"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/templates/") + QString::fromLatin1(name),
                                    dir.file(QStringLiteral("templates/") + QString::fromLatin1(name))));
        example = dir.file("example.qdb");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/example.qdb"), example));
        // A copied file keeps the source's permissions, which may be read-only, so owner read and
        // write are set before the database is opened.
        QFile::setPermissions(example, QFile::ReadOwner | QFile::WriteOwner);
        page = InstallProjectsPage(*window);
        ASSERT_NE(page, nullptr);
        reports = InstallReportsPage(*window, {});
        // The page calls this with a project and an invoice id; the form it shows is a dialog,
        // which the test's inModal hook then drives.
        page->SetInvoiceBuilder([this](qint64 projectId, qint64 invoiceId) {
            ShowInvoicingForm(*window, projectId, invoiceId, nullptr);
        });
    }

    QString example;
    TProjectsPage* page = nullptr;
    TReportsPage* reports = nullptr;
};

TEST_F(InvoiceFromTheExample, MakeAnInvoiceBillsTheTickedFlowsAndExportsThem)
{
    ASSERT_TRUE(window->Session().OpenLocalDatabase(false, 0, example, false, false, {}, {}, false));
    orm::RestClient* client = window->Session().DatabaseClient();
    ASSERT_NE(client, nullptr);
    // The data is refreshed so that the projects grid is filled before its first row is read.
    window->RefreshAllData(true);
    const TProjectsFlatRows rows = page->Grid().flat();
    ASSERT_GT(rows.rowCount(), 0);
    // The first grid row's id is the project the new invoice must belong to.
    const qint64 project = rows.rowId(0);
    page->SelectRow(0);

    const QString pdf = dir.file("fattura");
    // The file prompt is answered with a path without extension, and the exported file is later
    // read as that path plus ".pdf".
    prompter.answerFile(pdf);
    int builders = 0;
    // Runs while mnuProjectInvoiceClick is still inside the modal form, so the whole form is
    // driven from here.
    inModal = [&](QDialog& dialog) {
        auto* form = qobject_cast<TInvoicingForm*>(&dialog);
        if (!form)
            return;  // the window's own dialogs on a real display
        ++builders;
        EXPECT_EQ(form->ProjectID, project);
        EXPECT_EQ(form->InvoiceID, -1);
        // For the example's first project, the form is expected to preselect its invoicing user
        // and the Fattura template.
        EXPECT_EQ(form->findChild<QComboBox*>("insItemUser")->currentText(), "Rinaldi Paolo");
        EXPECT_EQ(form->findChild<QComboBox*>("insItemTemplate")->currentText(), "Fattura.frf");
        ASSERT_EQ(form->RecipientBoxes().size(), 1);
        form->RecipientBoxes()[0]->setChecked(true);
        form->findChild<QLineEdit*>("insItemNumber")->setText("1/2026");
        form->findChild<QComboBox*>("insItemType")->setCurrentText("Fattura");
        QTableWidget& grid = form->ValuesGrid();
        // The example gives this project four flows; column 1 of each row is its tick box, and
        // every one is checked.
        ASSERT_EQ(grid.rowCount(), 4);
        for (int r = 0; r < grid.rowCount(); ++r)
            grid.item(r, 1)->setCheckState(Qt::Checked);
        // The update draws the preview from the ticked rows, and the document must exist before
        // zooming.
        form->btnUpdateClick();
        ASSERT_NE(form->Preview().document(), nullptr);
        auto* zoom = form->findChild<QComboBox*>("cbZoomSet");
        // Zoom index 2 is expected to mean 150 percent; the change handler is called by hand after
        // the index is set.
        zoom->setCurrentIndex(2);
        form->cbZoomSetChange(zoom->currentIndex());
        EXPECT_EQ(form->Preview().zoom(), 150);
        form->btnSaveClick();
        EXPECT_TRUE(form->Stored());
        form->mnuExportPDFClick();
        // With the invoice stored, closing is allowed.
        EXPECT_TRUE(form->FormCloseQuery());
    };
    // The invoice summary counts the user's invoices of today's month.
    const auto summaryCount = [this] {
        // Column 4 holds the user and column 5 the count; a missing user gives "<no row>", whose
        // toInt is 0, so the count expected afterwards is "1".
        QTableWidget& grid = reports->InvoicesGrid();
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 4) && grid.item(r, 4)->text() == "Rinaldi Paolo")
                return grid.item(r, 5)->text();
        return QStringLiteral("<no row>");
    };
    const QString before = summaryCount();
    page->mnuProjectInvoiceClick();
    EXPECT_EQ(builders, 1);
    // The saved invoice is counted at once, with no date touched.
    EXPECT_EQ(summaryCount(), QString::number(before.toInt() + 1)) << before.toStdString();
    // Any message shown during the run fails the test and is listed in the failure text.
    QStringList messages;
    for (const auto& shown : prompter.shownOf(qvtest::ScriptedPrompter::What::Message))
        messages << shown.text;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Four flows of the invoicing user: 1800 + 950 + 84.50 worked, 600 received.
    const auto invoice = client->query(
        QStringLiteral("SELECT ID, TotalWithdrawals, TotalDeposits, Fee, VATAssessment, ParameterValue1, "
                       "ParameterValue2, ParameterValue3, Template, Number, Kind FROM ProjectsInvoices WHERE IDProject = ?"),
        {project});
    ASSERT_TRUE(invoice && invoice->rowCount() == 1);
    EXPECT_EQ(invoice->text(0, 1), "2834.50");
    EXPECT_EQ(invoice->text(0, 2), "600.00");
    // The figures agree with fee = 2834.50 − 600 = 2234.50, 4% of the fee (89.38) added to it to
    // give 2323.88, 22% of 2323.88 giving 511.25, and 20% of the fee giving 446.90.
    EXPECT_EQ(invoice->text(0, 3), "2234.50");
    EXPECT_EQ(invoice->text(0, 4), "2323.88");
    EXPECT_EQ(invoice->text(0, 5), "89.38");
    EXPECT_EQ(invoice->text(0, 6), "511.25");
    EXPECT_EQ(invoice->text(0, 7), "446.90");
    EXPECT_EQ(invoice->text(0, 8), "Fattura.frf");
    EXPECT_EQ(invoice->text(0, 9), "1/2026");
    EXPECT_EQ(invoice->text(0, 10), "Fattura");
    // Every ticked flow must now carry the new invoice's ID.
    const auto billed = client->query(
        QStringLiteral("SELECT count(*) FROM ProjectsFlows WHERE IDProject = ? AND IDInvoice = ?"),
        {project, invoice->int64(0, 0)});
    ASSERT_TRUE(billed);
    EXPECT_EQ(billed->int64(0, 0), 4);

    QProcess text;
    // With "-" as its output, pdftotext writes the text to standard output; up to a minute is
    // allowed.
    text.start(QStringLiteral("pdftotext"), {pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString drawn = QString::fromUtf8(text.readAllStandardOutput());
    // 2388.23 equals 2323.88 + 511.25 − 446.90, the assessment plus the second parameter less the
    // third.
    for (const char* expected : {"Rinaldi Paolo", "Ferrari Giulia", "Rilievo e progetto esecutivo", "2388.23"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(expected))) << expected << "\n" << drawn.toStdString();
}

}  // namespace
