// The invoice builder's window offscreen: its controls after loading, the
// buttons a drawing allows, the zoom, printing to a PDF printer, the export
// with its file names and an unwritable folder, the close question, a stored
// invoice shown and edited, and both shipped languages.

#include "frame/itemcontrols.h"
#include "platform/report/preview.h"
#include "invoicing/invoicingform.h"
#include "tests/invoicing/test_invoicebuilder_support.h"
#include "tests/support/windowsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QStyleOptionViewItem>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace invoicetest;

// Each run opens the window on the fixture's project with English texts and a fixed today.
// Printing goes through a hook: no dialog opens, and the test either cancels or sends the output
// to a PDF file.
class InvoicingWindow : public InvoicingFixture {
protected:
    void SetUp() override
    {
        InvoicingFixture::SetUp();
        // The language files come from the source tree; "en" must load, or every expected English
        // text below would fail.
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        context.client = client.get();
        context.programFolder = dir.file("program");
        context.today = [] { return kToday; };
        // Records the document name the window gives the printer before deciding, so even a
        // cancelled print shows it. An empty printTo cancels; otherwise the output is a PDF
        // written to printTo.
        context.choosePrinter = [this](QPrinter& printer, QWidget*) {
            printerName = printer.docName();
            if (printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            return true;
        };
    }
    void TearDown() override
    {
        // The language manager outlives the window, and one test switches it to Italian, so
        // English is restored for the next test.
        qvi18n::languageManager().setLanguage("en");
        InvoicingFixture::TearDown();
    }
    // An InvoiceID of -1 opens a new invoice, and any other value opens a stored one. The checks
    // right after open() expect the loaded controls, so both IDs are set before show().
    std::unique_ptr<TInvoicingForm> open(qint64 invoiceId = -1)
    {
        auto form = std::make_unique<TInvoicingForm>(context);
        form->ProjectID = project;
        form->InvoiceID = invoiceId;
        form->show();
        return form;
    }
    template <class T>
    static T* find(TInvoicingForm& form, const char* name)
    {
        // A missing child records a failure naming it; the caller still gets the null pointer.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QPushButton* button(TInvoicingForm& form, const char* name) { return find<QPushButton>(form, name); }
    // Ticks the grid rows of these flows (and clears the others), as a click would.
    static void tick(TInvoicingForm& form, std::initializer_list<qint64> flows)
    {
        QTableWidget& grid = form.ValuesGrid();
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Column 0 holds the flow's id in Qt::UserRole, and column 1 holds the row's check
            // box.
            const qint64 id = grid.item(r, 0)->data(Qt::UserRole).toLongLong();
            const bool on = std::find(flows.begin(), flows.end(), id) != flows.end();
            grid.item(r, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    // A new invoice of the deposit and the fee, drawn.
    std::unique_ptr<TInvoicingForm> drawn()
    {
        // Ticks the fixture's deposit and fee and draws them: a deposit below the fee, which may
        // be printed.
        auto form = open();
        tick(*form, {deposit, fee});
        form->btnUpdateClick();
        EXPECT_NE(form->Preview().document(), nullptr);
        return form;
    }

    TInvoicingFormContext context;
    // Empty means the print hook cancels; otherwise it is the PDF file the print is written to.
    QString printTo;
    QString printerName;
};

TEST_P(InvoicingWindow, ShowsWhatItLoadedAndTheButtonsTheDrawingAllows)
{
    auto form = open();
    EXPECT_EQ(find<QComboBox>(*form, "insItemUser")->currentText(), "Bianchi Studio");
    EXPECT_EQ(find<QComboBox>(*form, "insItemTemplate")->currentText(), "Invoice.frf");
    // Before any drawing, the controls show the user, the template, the one customer and the
    // parameter labels as loaded. The grid holds the project's two flows, and the zoom starts at
    // "Fit to page".
    ASSERT_EQ(form->RecipientBoxes().size(), 1);
    EXPECT_EQ(form->RecipientBoxes()[0]->text(), "Rossi Mario");
    EXPECT_EQ(find<QLabel>(*form, "lblItemParameter1")->text(), "Cassa");
    EXPECT_FALSE(find<QLabel>(*form, "lblItemParameter4")->isVisible());
    EXPECT_EQ(form->ValuesGrid().rowCount(), 2);
    EXPECT_EQ(find<QComboBox>(*form, "cbZoomSet")->currentText(), "Fit to page");
    // With nothing drawn yet, nothing can be printed, saved or exported. Edit appears only for a
    // stored invoice.
    for (const char* name : {"btnPrint", "btnSave", "btnExport"})
        EXPECT_FALSE(button(*form, name)->isEnabled()) << name;
    EXPECT_FALSE(button(*form, "btnEdit")->isVisible());
    EXPECT_FALSE(find<QWidget>(*form, "pnlWarning")->isVisible());

    struct Case {
        const char* name;
        std::vector<qint64> ticked;
        bool allowed;
    };
    // Ticking nothing is allowed, and so is a deposit below the fee. A deposit alone has more
    // deposits than withdrawals, so its drawing is refused.
    const Case cases[] = {
        {"nothing ticked", {}, true},
        {"a deposit below the fee", {deposit, fee}, true},
        {"a deposit alone", {deposit}, false},
    };
    for (const Case& c : cases) {
        QTableWidget& grid = form->ValuesGrid();
        for (int r = 0; r < grid.rowCount(); ++r) {
            const qint64 id = grid.item(r, 0)->data(Qt::UserRole).toLongLong();
            const bool on = std::find(c.ticked.begin(), c.ticked.end(), id) != c.ticked.end();
            grid.item(r, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
        // Forces each case to be drawn, even where its ticks leave the grid as it already was.
        form->Builder().NeedsUpdate = true;
        form->btnUpdateClick();
        // A refused drawing still shows a document in the preview; only the three buttons are
        // disabled.
        EXPECT_NE(form->Preview().document(), nullptr) << c.name;
        for (const char* name : {"btnPrint", "btnSave", "btnExport"})
            EXPECT_EQ(button(*form, name)->isEnabled(), c.allowed) << c.name << " " << name;
    }
    // No message is shown for any case, not even the refused one.
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// A row whose amount cannot be billed shows the stop sign and why, and a
// click on its check box ticks nothing; a billable row's click ticks it.
TEST_P(InvoicingWindow, ARowThatCannotBeBilledCannotBeTickedAndSaysWhy)
{
    const qint64 letters = addFlow(bianchi, rossi, "2026-03-08T00:00:00", "abc", "Lettere");
    auto form = open();
    // A size and the values tab make the grid visible, so that visualItemRect gives real places to
    // click.
    form->resize(840, 640);
    auto* pages = find<QTabWidget>(*form, "pcInvoice");
    pages->setCurrentWidget(find<QWidget>(*form, "tsValues"));
    QTableWidget& grid = form->ValuesGrid();
    const auto rowOf = [&grid](qint64 id) {
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                return r;
        return -1;
    };
    // Clicks the centre of the check indicator as the style places it. A click elsewhere in the
    // cell would not toggle it. Returns the check state after the click.
    const auto click = [&grid](int row) {
        QTableWidgetItem* item = grid.item(row, 1);
        grid.scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(&grid);
        option.rect = grid.visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        return item->checkState();
    };
    const int blocked = rowOf(letters);
    ASSERT_GE(blocked, 0);
    // The amount cell's tooltip carries the same reason text UnbilledReason gives for "abc".
    EXPECT_EQ(grid.item(blocked, 2)->toolTip(), "The amount \"abc\" is not an amount.");
    EXPECT_EQ(click(blocked), Qt::Unchecked);
    EXPECT_EQ(click(rowOf(fee)), Qt::Checked);
}

// A Value cell takes every keystroke and keeps the text as typed. The
// drawing and the save bill an amount as typed and refuse any other text
// (thousand separators, an exponent, more decimals or digits than an amount
// keeps) with a message naming the cell, which they show: nothing is drawn
// or stored, and what was typed stays.
TEST_P(InvoicingWindow, AValueCellIsBilledAsTypedOrRefused)
{
    struct Case {
        const char* typed;
        // The withdrawals total expected once the typed amount is stored; null means the text is
        // refused.
        const char* withdrawals;  // null: refused
        // Which refusal is expected: no amount at all, too many decimals, or too many digits.
        // "1.234" is read as a number with three decimals, not as a thousand with a separator.
        AmountFault fault;
    };
    const Case cases[] = {
        {"1.234,5", nullptr, AmountFault::NoAmount},
        {"1e3", nullptr, AmountFault::NoAmount},
        {"", nullptr, AmountFault::NoAmount},
        {"1.234", nullptr, AmountFault::Decimals},
        {"12345678901234567890", nullptr, AmountFault::Digits},
        {"1234,5", "1234.50", AmountFault::None},
        {"99.990", "99.99", AmountFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        // A case that is accepted stores an invoice and bills the fee, so each case first removes
        // every invoice and unbills every flow.
        ASSERT_TRUE(db->execute("DELETE FROM ProjectsInvoices"));
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = 0"));
        // Drawn with the stored amounts first: the save that follows the
        // typing must not store that drawing either.
        auto form = drawn();
        form->resize(840, 640);
        find<QTabWidget>(*form, "pcInvoice")->setCurrentWidget(find<QWidget>(*form, "tsValues"));
        QTableWidget& grid = form->ValuesGrid();
        int row = -1;
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 0)->data(Qt::UserRole).toLongLong() == fee)
                row = r;
        ASSERT_GE(row, 0);
        // Column 8 is the Value cell.
        QTableWidgetItem* value = grid.item(row, 8);
        grid.scrollToItem(value);
        // F2 opens the cell's editor on the row selected by the click.
        qvtest::mouseClick(grid.viewport(), grid.visualItemRect(value).center());
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selects everything, deletes it, and types the case's text, so the cell holds exactly
        // what was typed.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, c.typed);
        EXPECT_EQ(editor->text(), c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The events queued when the editor closes are handled before the cell's text is read.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(value->text(), c.typed);

        if (c.withdrawals) {
            // The typed value makes the drawing out of date, so the save first asks whether to
            // update; the answer is Yes. After the two clicks, the stored total is the typed
            // amount written to cents: "1234,5" gives 1234.50 and "99.990" gives 99.99.
            prompter.answerMessage(MessageButton::Yes);  // update now
            form->btnSaveClick();
            form->btnSaveClick();
            ASSERT_TRUE(form->Stored());
            EXPECT_EQ(text("SELECT TotalWithdrawals FROM ProjectsInvoices"), c.withdrawals);
            EXPECT_EQ(prompter.shown().size(), 1);  // the question alone
            continue;
        }
        // The expected message names the cell by the flow's description and date, and gives the
        // text that was refused.
        const QString refused = qvitems::AmountRefusedText(
            QStringLiteral("Value of \"Progetto è così\" of 02/03/2026"), c.typed, c.fault);
        // Moves the current cell away, so the check below shows the refusal itself returning the
        // focus to the refused cell.
        grid.setCurrentCell(0, 4);
        // The save is refused and nothing is stored. The update that follows is refused too,
        // empties the preview and disables saving.
        form->btnSaveClick();
        EXPECT_FALSE(form->Stored());
        EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
        form->btnUpdateClick();
        EXPECT_EQ(form->Preview().document(), nullptr);
        EXPECT_FALSE(button(*form, "btnSave")->isEnabled());
        // One message for each refusal, the save's and the update's, and both carry the same text.
        ASSERT_EQ(prompter.shown().size(), 2);
        for (const auto& shown : prompter.shown())
            EXPECT_EQ(shown.text, refused);
        EXPECT_EQ(grid.currentRow(), row);
        EXPECT_EQ(grid.currentColumn(), 8);
        EXPECT_EQ(value->text(), c.typed);
    }
}

// A message box lets the preview paint: it never holds a document the
// drawing already let go of.
TEST_P(InvoicingWindow, AFailedDrawingLeavesThePreviewNothingStaleToPaint)
{
    QFile bad(dir.file("program/templates/Rotto.frf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The template's third line divides by zero, so it loads but fails while drawing, and the
    // message names the file and that line.
    bad.write("QVREPORT 1\nband title height=10\ntext box=0,0,10,5 text=\"[1/0]\"\n");
    bad.close();
    auto form = drawn();
    // Each time a message is shown, records whether the preview holds a document other than the
    // one the builder currently has.
    class Watching : public qvtest::ScriptedPrompter {
    public:
        TInvoicingForm* form = nullptr;
        bool stale = false;
        qvi18n::MessageButton message(const qvi18n::MessageRequest& request) override
        {
            const qvreport::ReportDocument* shown = form->Preview().document();
            // A null document in the preview counts as fine; only a document that differs from the
            // builder's counts as stale.
            stale = stale || (shown && shown != form->Builder().Document());
            return ScriptedPrompter::message(request);
        }
    } watching;
    watching.form = form.get();
    find<QComboBox>(*form, "insItemTemplate")->setCurrentText("Rotto.frf");
    form->btnUpdateClick();
    ASSERT_EQ(watching.shown().size(), 1);
    EXPECT_TRUE(watching.shown()[0].text.startsWith("Rotto.frf:3:")) << watching.shown()[0].text.toStdString();
    EXPECT_FALSE(watching.stale);
    EXPECT_EQ(form->Preview().document(), nullptr);
    EXPECT_FALSE(button(*form, "btnPrint")->isEnabled());
}

TEST_P(InvoicingWindow, ZoomListAndButtonsSetThePreview)
{
    auto form = drawn();
    QComboBox* zoom = find<QComboBox>(*form, "cbZoomSet");
    // A drawing starts fitted to the page. Choosing a fixed zoom (index 2, 150%) turns the fitting
    // off.
    EXPECT_EQ(form->Preview().fit(), qvreport::ReportPreview::Fit::Page);
    form->cbZoomSetChange(2);
    EXPECT_EQ(form->Preview().zoom(), 150);
    EXPECT_EQ(form->Preview().fit(), qvreport::ReportPreview::Fit::None);
    form->btnZoomUpClick();
    EXPECT_EQ(form->Preview().zoom(), 200);
    // 150 goes up to 200, shown as "%200"; two steps down go through 150 to 100.
    EXPECT_EQ(zoom->currentText(), "%200");
    form->btnZoomDownClick();
    form->btnZoomDownClick();
    EXPECT_EQ(zoom->currentText(), "%100");
    // Index 4 fits the preview to the page's width.
    form->cbZoomSetChange(4);
    EXPECT_EQ(form->Preview().fit(), qvreport::ReportPreview::Fit::Width);
}

TEST_P(InvoicingWindow, PrintsToTheChosenPrinterUnderTheInvoicesTitle)
{
    auto form = drawn();
    // The cancelled print still gives the invoice's title as the document name, and it does not
    // count as printed.
    form->btnPrintClick();  // cancelled
    EXPECT_EQ(printerName, "Quorvel - Fattura");
    EXPECT_FALSE(form->Builder().PrintedUnsaved);

    printTo = dir.file("printed.pdf");
    form->btnPrintClick();
    // A print that was written makes the invoice count as printed but not saved.
    EXPECT_TRUE(form->Builder().PrintedUnsaved);
    QProcess info;
    // The PDF is checked with the pdfinfo and pdftotext tools: its title must be the document
    // name, and its text must hold the project's accented name and the 70.00 fee.
    info.start("pdfinfo", {printTo});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Title:\\s+Quorvel - Fattura")));
    QProcess text;
    text.start("pdftotext", {printTo, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Progetto è così")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("70.00")) << printed.toStdString();
}

TEST_P(InvoicingWindow, ExportsWithTheExtensionAndSaysWhenItCannot)
{
    auto form = drawn();
    const struct {
        const char* chosen;
        bool pdf;
        const char* written;
    } cases[] = {
        {"fattura", true, "fattura.pdf"},
        {"fattura2.PDF", true, "fattura2.PDF"},
        {"fattura", false, "fattura.rtf"},
    };
    for (const auto& c : cases) {
        prompter.answerFile(dir.file(c.chosen));
        c.pdf ? form->mnuExportPDFClick() : form->mnuExportRTFClick();
        EXPECT_TRUE(QFile::exists(dir.file(c.written))) << c.written;
    }
    const auto dialogs = prompter.shownOf(qvtest::ScriptedPrompter::What::SaveFile);
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].caption, "Esporta fattura");
    EXPECT_EQ(dialogs[0].filter, "Documento PDF (*.pdf)");
    EXPECT_EQ(dialogs[2].filter, "Documento RTF (*.rtf)");
    EXPECT_TRUE(prompter.shownOf(qvtest::ScriptedPrompter::What::Message).isEmpty());
    // An export, like a print, marks the invoice as printed but not saved.
    EXPECT_TRUE(form->Builder().PrintedUnsaved);

    // A folder that cannot be written: a message, and nothing counts as exported.
    form->Builder().PrintedUnsaved = false;
    prompter.answerFile(dir.file("missing/folder/fattura"));
    form->mnuExportPDFClick();
    EXPECT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Message).size(), 1);
    EXPECT_FALSE(form->Builder().PrintedUnsaved);
    // Cancelled: nothing at all.
    form->mnuExportRTFClick();
    EXPECT_EQ(prompter.shownOf(qvtest::ScriptedPrompter::What::Message).size(), 1);
}

TEST_P(InvoicingWindow, ExportAsksToUpdateAChangedNewInvoiceFirst)
{
    auto form = drawn();
    tick(*form, {fee});
    // Unticking the deposit makes the drawing out of date. The Yes answers the export's question,
    // and the invoice is drawn again with only the fee.
    ASSERT_TRUE(form->Builder().NeedsUpdate);
    prompter.answerMessage(MessageButton::Yes);
    form->btnExportClick();
    EXPECT_FALSE(form->Builder().NeedsUpdate);
    EXPECT_EQ(form->Builder().Records().deposits.size(), 0u);
    EXPECT_FALSE(form->ExportMenu().isVisible());
}

TEST_P(InvoicingWindow, ClosingAPrintedNewInvoiceAsksToSaveIt)
{
    printTo = dir.file("printed.pdf");
    {
        // No closes without a save.
        auto form = drawn();
        form->btnPrintClick();
        // No to saving lets the window close, and nothing is stored.
        prompter.answerMessage(MessageButton::No);
        form->btnCancelClick();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->Stored());
        EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
    }
    auto form = drawn();
    form->btnPrintClick();
    // A change after printing means the invoice must be drawn again before it can be saved.
    tick(*form, {fee});  // changed after printing
    // Yes, then Yes to update: drawn, nothing stored, the window stays open.
    prompter.clear();
    prompter.answerMessage(MessageButton::Yes);
    prompter.answerMessage(MessageButton::Yes);
    form->btnCancelClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[0].text,
              "The invoice was printed but not saved or exported.\nDo you want to save it before close the window?");
    // Yes again: stored, and the window closes.
    prompter.answerMessage(MessageButton::Yes);
    form->btnCancelClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Stored());
    EXPECT_EQ(form->InvoiceID, 0);
    EXPECT_EQ(billedBy(fee), count("SELECT MAX(ID) FROM ProjectsInvoices"));
    EXPECT_EQ(billedBy(deposit), 0);
}

TEST_P(InvoicingWindow, AfterASaveOnlyThePreviewWithPrintExportAndCloseRemain)
{
    auto form = drawn();
    form->btnSaveClick();
    ASSERT_TRUE(form->Stored());
    // Once stored, the window is read-only: the left panel and the save, update and edit buttons
    // are hidden, and only print, export and close remain.
    EXPECT_FALSE(find<QWidget>(*form, "pnlLeft")->isVisible());
    for (const char* name : {"btnSave", "btnUpdate", "btnSaveAfterEdit", "btnEdit"})
        EXPECT_FALSE(button(*form, name)->isVisible()) << name;
    for (const char* name : {"btnPrint", "btnExport", "btnCancel"})
        EXPECT_TRUE(button(*form, name)->isEnabled()) << name;
    // Printed after the save: closing asks nothing.
    printTo = dir.file("printed.pdf");
    // The invoice is already stored, so closing after this print asks nothing.
    form->btnPrintClick();
    form->btnCancelClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(prompter.shownOf(qvtest::ScriptedPrompter::What::Message).isEmpty());
}

TEST_P(InvoicingWindow, AStoredInvoiceIsShownAloneUntilEdited)
{
    const qint64 id = storeInvoice();
    // Moving the stored invoice to a user that does not exist makes the window show one message
    // when it opens.
    ASSERT_TRUE(db->execute("UPDATE InvoicesUsers SET IDUser = 999"));
    auto form = open(id);
    EXPECT_EQ(prompter.shown().size(), 1);
    // A stored invoice opens with the warning panel and a drawn preview that can be printed, but
    // no editing panel.
    EXPECT_TRUE(find<QWidget>(*form, "pnlWarning")->isVisible());
    EXPECT_FALSE(find<QWidget>(*form, "pnlLeft")->isVisible());
    EXPECT_NE(form->Preview().document(), nullptr);
    EXPECT_TRUE(button(*form, "btnPrint")->isEnabled());
    EXPECT_TRUE(button(*form, "btnEdit")->isVisible());
    EXPECT_FALSE(button(*form, "btnSave")->isVisible());

    // Editing hides the warning and shows the left panel. Print and the save after editing stay
    // disabled until the invoice is drawn again.
    form->btnEditClick();
    EXPECT_FALSE(find<QWidget>(*form, "pnlWarning")->isVisible());
    EXPECT_TRUE(find<QWidget>(*form, "pnlLeft")->isVisible());
    EXPECT_FALSE(button(*form, "btnEdit")->isVisible());
    EXPECT_FALSE(button(*form, "btnPrint")->isEnabled());
    QPushButton* save = button(*form, "btnSaveAfterEdit");
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    // The user is gone from the stored invoice: choose one, draw, replace.
    find<QComboBox>(*form, "insItemUser")->setCurrentIndex(0);
    form->btnUpdateClick();
    EXPECT_TRUE(save->isEnabled());
    form->btnSaveAfterEditClick();
    EXPECT_TRUE(form->Stored());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices WHERE ID = ?", {id}), 0);
}

// A stored parameter outside its box's range (a stored invoice's, a user's
// default) is shown as stored, not clamped, and the next invoice stores it.
TEST_P(InvoicingWindow, AParameterItsBoxCannotShowIsStoredAsItWas)
{
    struct Case {
        const char* name;
        bool edited;  // a stored invoice edited, else a new one of the user's defaults
    };
    // Each case starts from no invoices and no billed flows, so that only one invoice is stored at
    // the end.
    for (const Case c : {Case{"stored invoice", true}, Case{"user's defaults", false}}) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        ASSERT_TRUE(db->execute("DELETE FROM ProjectsInvoices"));
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = 0"));
        qint64 id = -1;
        if (c.edited) {
            id = storeInvoice();
            // 150 and -3 lie outside 0 to 100, and 1234567 lies outside 0 to 999999: none of them
            // fits its spin box.
            ASSERT_TRUE(db->execute("UPDATE ProjectsInvoices SET Parameter1 = 150, Parameter3 = -3, "
                                    "Parameter4 = 1234567 WHERE ID = ?",
                                    {id}));
        } else {
            ASSERT_TRUE(db->execute("UPDATE Users SET InvoiceParameter1 = 150, InvoiceParameter3 = -3, "
                                    "InvoiceParameter4 = 1234567 WHERE ID = ?",
                                    {bianchi}));
        }
        auto form = open(id);
        auto* first = find<QSpinBox>(*form, "insItemParameter1");
        // The box shows 150 as stored, and its tooltip is not the plain range text its neighbours
        // show.
        EXPECT_EQ(first->text(), "150");
        EXPECT_NE(first->toolTip(), "Whole numbers, from 0 to 100.");
        EXPECT_EQ(find<QSpinBox>(*form, "insItemParameter2")->toolTip(), "Whole numbers, from 0 to 100.");
        EXPECT_EQ(find<QSpinBox>(*form, "insItemParameter5")->toolTip(), "Whole numbers, from 0 to 999999.");
        if (c.edited)
            form->btnEditClick();
        tick(*form, {deposit, fee});
        form->btnUpdateClick();
        c.edited ? form->btnSaveAfterEditClick() : form->btnSaveClick();
        ASSERT_TRUE(form->Stored());
        // The stored row keeps each value unclamped; Parameter2, left untouched, keeps 22.
        EXPECT_EQ(text("SELECT Parameter1 || '|' || Parameter2 || '|' || Parameter3 || '|' || Parameter4 "
                       "FROM ProjectsInvoices"),
                  "150|22|-3|1234567");
    }
}

TEST_P(InvoicingWindow, EveryShippedLanguageTranslatesIt)
{
    TInvoicingForm form(context);
    // Every text designed into the window must match the shipped English language file.
    windowtest::ExpectTextsAsInTheEnglishFile("InvoicingForm", windowtest::DesignedTexts(form));
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // Switching to Italian and announcing the change retranslates the open window: its title, a
    // menu action and a grid header. No message is shown.
    qvi18n::notifyLanguageChanged();
    EXPECT_EQ(form.windowTitle(), "Fatturazione");
    EXPECT_EQ(form.findChild<QAction*>("mnuExportPDF")->text(), "Esporta come PDF");
    EXPECT_EQ(form.ValuesGrid().horizontalHeaderItem(4)->text(), "Descrizione");
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// Each window test runs with the service in process and over HTTP.
INSTANTIATE_TEST_SUITE_P(Via, InvoicingWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
