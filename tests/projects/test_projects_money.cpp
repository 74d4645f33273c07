// The project editor's money and files: cash flows with their billed rows,
// the enciphered B flows of the hidden mode, documents with their files,
// the removal of stored invoices and the statistics, all written by OK's
// one transaction.

#include "data/codepage.h"
#include "data/textcipher.h"
#include "tests/projects/test_projects_support.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>

namespace projectstest {
namespace {

using namespace qvprojects;

// Column indexes of the cash flow, B flow, document and invoice grids; they must match the form's
// column order, since every item(row, column) call below relies on them.
enum { fcID, fcNumber, fcImage, fcSKU, fcTitle, fcUser, fcCustomer, fcDate, fcValue, fcInvoice };
enum { bcID, bcNumber, bcImage, bcTitle, bcUser, bcCustomer, bcDate, bcValue };
enum { dcID, dcNumber, dcImage, dcTitle, dcUser, dcDate, dcFilename, dcFileFlag, dcSize };
enum { icID, icNumber, icTitle, icUser, icCustomer, icDate, icValue, icOutgoings };

// Every test starts from project "Bridge" linked to rossi and anna; bianchi stays 0 until a test
// adds that contact itself.
class ProjectMoneyTest : public ProjectsDatabase {
protected:
    // A project of one customer and one user.
    void SetUp() override
    {
        ProjectsDatabase::SetUp();
        rossi = addContact("Rossi", "Mario");
        anna = addUser("Anna User");
        project = addProjectRow("Bridge", 1, "2024-05-01T00:00:00", "2024-07-01T00:00:00");
        linkCustomer(project, rossi);
        linkUser(project, anna);
    }

    // A customer of -2 stands for rossi, so any other id, including one whose contact was deleted,
    // is stored as given; the title is "Flow " followed by the value.
    qint64 addFlow(const QString& value, qint64 invoice = 0, const QString& date = "2024-05-10T00:00:00",
                   qint64 customer = -2)
    {
        TSQLProjectsFlows f;
        f.IDProject = qint32(project);
        f.IDUser = qint32(anna);
        f.IDCustomer = qint32(customer == -2 ? rossi : customer);
        f.IDInvoice = qint32(invoice);
        f.Title = "Flow " + value;
        f.Date = date;
        f.Value = value;
        return db->add(f);
    }

    // Title, date and value go into ddd, eee and fff exactly as the bytes passed, so the caller
    // decides whether they are enciphered; aaa, bbb and ccc take project, user and customer.
    qint64 addFlowB(const QByteArray& title, const QByteArray& date, const QByteArray& value, qint64 customer = -2)
    {
        TSQLProjectsFlowsB f;
        f.aaa = qint32(project);
        f.bbb = qint32(anna);
        f.ccc = qint32(customer == -2 ? rossi : customer);
        f.ddd = title;
        f.eee = date;
        f.fff = value;
        return db->add(f, true);
    }

    // Stores fixed totals of 100.00 and -30.00, one user link and a customer link for each of
    // rossi and bianchi; if bianchi is still 0 the second link points at id 0.
    qint64 addInvoice(const QString& title, const QString& date = "2024-05-20T00:00:00")
    {
        TSQLProjectsInvoices i;
        i.IDProject = qint32(project);
        i.Title = title;
        i.Date = date;
        i.TotalWithdrawals = "100.00";
        i.TotalDeposits = "-30.00";
        const qint64 id = db->add(i);
        TSQLInvoicesUsers u;
        u.IDInvoice = qint32(id);
        u.IDUser = qint32(anna);
        db->add(u);
        for (qint64 c : {rossi, bianchi}) {
            TSQLInvoicesCustomers ic;
            ic.IDInvoice = qint32(id);
            ic.IDCustomer = qint32(c);
            db->add(ic);
        }
        return id;
    }

    // Every column of the B flows as stored, blobs byte for byte.
    std::vector<QVariantList> storedFlowsB()
    {
        const auto table = db->query("SELECT ID, aaa, bbb, ccc, ddd, eee, fff FROM ProjectsFlowsB ORDER BY ID");
        std::vector<QVariantList> rows;
        for (int r = 0; r < table->rowCount(); ++r)
            rows.push_back(table->row(r));
        return rows;
    }

    QString stored(const char* sql, const QVariantList& values = {})
    {
        return db->query(QString::fromLatin1(sql), values)->text(0, 0);
    }

    // EXPECT rather than ASSERT: a failed decipher is recorded and returns empty text, and the
    // test goes on.
    static QString deciphered(const QVariant& blob)
    {
        QString text;
        EXPECT_TRUE(DecipherTextField(blob, &text));
        return text;
    }

    qint64 rossi = 0, bianchi = 0, anna = 0, project = 0;
    qvtest::ScriptedPrompter prompter;
    qvtest::TempDir files;
};

TEST_F(ProjectMoneyTest, CashFlowPicturesBilledRowsAndEdits)
{
    const qint64 invoice = addInvoice("Invoice 1");
    struct Case {
        const char* value;
        qint64 invoice;
        int picture;
        const char* shown;
    };
    // Pictures: 1 negative, 2 positive, 0 zero, empty or not an amount; a billed row adds 2 (3 and
    // 4). "12,50" is shown as "12.50", while "abc" and "1.234" are shown as stored.
    const Case cases[] = {{"-150", 0, 1, "-150.00"}, {"-150", invoice, 3, "-150.00"}, {"10", invoice, 4, "10.00"},
                          {"10", 0, 2, "10.00"},     {"0", 0, 0, "0.00"},             {"", 0, 0, "0.00"},
                          {"12,50", 0, 2, "12.50"},  {"abc", 0, 0, "abc"},     {"1.234", 0, 2, "1.234"}};
    // Each flow gets its own day, 10 to 18 May, and row r is checked against case r.
    for (int i = 0; i < int(std::size(cases)); ++i)
        addFlow(cases[i].value, cases[i].invoice, QStringLiteral("2024-05-%1T00:00:00").arg(10 + i));
    FormHarness h(own.get(), project);
    QTableWidget& g = h.form->CashFlowsGrid();
    ASSERT_EQ(g.rowCount(), int(std::size(cases)));
    for (int r = 0; r < g.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const bool billed = cases[r].invoice > 0;
        EXPECT_EQ(g.item(r, fcImage)->data(Qt::UserRole).toInt(), cases[r].picture);
        EXPECT_EQ(g.item(r, fcValue)->text(), cases[r].shown);
        EXPECT_EQ(g.item(r, fcCustomer)->text(), "Rossi Mario");
        // Billed rows refuse every edit and are grey.
        EXPECT_EQ(bool(g.item(r, fcTitle)->flags() & Qt::ItemIsEditable), !billed);
        EXPECT_EQ(g.item(r, fcTitle)->foreground().color() == QColor(0x80, 0x80, 0x80), billed);
        EXPECT_EQ(h.form->grdCashFlowsEdit(r, fcTitle, "Changed"), !billed);
    }
    // Delete follows the billed state of the selected flow.
    h.form->CashFlowsGrid().setCurrentCell(1, fcTitle);
    EXPECT_FALSE(h.control<QPushButton>("btnCashFlowDelete")->isEnabled());
    h.form->CashFlowsGrid().setCurrentCell(3, fcTitle);
    EXPECT_TRUE(h.control<QPushButton>("btnCashFlowDelete")->isEnabled());

    // An edit keeps the text as typed and changes the picture by the sign,
    // without the billed offset; a text that is no amount shows none (OK
    // refuses it).
    EXPECT_TRUE(h.form->grdCashFlowsEdit(3, fcValue, "-10"));
    EXPECT_EQ(h.draft().flows[3].value, "-10");
    EXPECT_EQ(h.draft().flows[3].picture, 1);
    EXPECT_TRUE(h.form->grdCashFlowsEdit(4, fcValue, "7,5"));
    EXPECT_EQ(h.draft().flows[4].value, "7,5");
    EXPECT_EQ(h.draft().flows[4].picture, 2);
    // With a dot and a comma, "1.234,5" counts as no amount, so it gets picture 0; its text is
    // still kept for OK to refuse.
    EXPECT_TRUE(h.form->grdCashFlowsEdit(4, fcValue, "1.234,5"));
    EXPECT_EQ(h.draft().flows[4].value, "1.234,5");
    EXPECT_EQ(h.draft().flows[4].picture, 0);

    // A double click on a billed flow shows its invoice.
    h.form->grdCashFlowsCellDblClick(1);
    EXPECT_EQ(h.control<QTabWidget>("pcProject")->currentWidget()->objectName(), "pagInvoices");
    EXPECT_EQ(h.form->InvoicesGrid().currentRow(), 0);
}

// An amount cell takes every keystroke and keeps the text as typed; OK
// stores an amount with "." and two decimals and refuses any other text
// (thousand separators, more decimals or digits than an amount keeps) with
// a message naming the column, shows the cell and writes nothing.
TEST_F(ProjectMoneyTest, AnAmountCellIsStoredAsTypedOrRefusedAtOk)
{
    // Column of the task grid that holds the quote; only this test needs it.
    enum { tcQuote = 8 };
    const qint64 flow = addFlow("10");
    const qint64 task = addTask(project, anna, "Drawings");
    struct Case {
        const char* typed;
        bool task;  // the task's quote, else the flow's value
        const char* stored;  // null: refused
        AmountFault fault;
    };
    // "99999999999999.9" (14 whole digits) is padded to two decimals; the 20-digit text fails on
    // digits, "1.234" on its three decimals, and "1.234,5" is no amount at all.
    const Case cases[] = {
        {"1.234,5", false, nullptr, AmountFault::NoAmount},
        {"-1,5", false, "-1.50", AmountFault::None},
        {"99999999999999.9", false, "99999999999999.90", AmountFault::None},
        {"1.234", false, nullptr, AmountFault::Decimals},
        {"12345678901234567890", false, nullptr, AmountFault::Digits},
        {"1.234,5", true, nullptr, AmountFault::NoAmount},
        {"250", true, "250.00", AmountFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.task ? " as a quote" : " as a value"));
        // Both stored values are reset on every pass, since an accepted case writes them and a
        // refused one expects "10" or "0".
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET Value = '10' WHERE ID = ?", {flow}));
        ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Value = '0' WHERE ID = ?", {task}));
        prompter.clear();
        FormHarness h(own.get(), project);
        // The window is resized so the grid has room; scrollToItem then brings the cell into view
        // before the click at its centre.
        h.form->resize(840, 640);
        QTableWidget& g = c.task ? h.form->TasksGrid() : h.form->CashFlowsGrid();
        const int column = c.task ? int(tcQuote) : int(fcValue);
        h.control<QTabWidget>("pcProject")->setCurrentWidget(h.control<QWidget>(c.task ? "pagTasks" : "pagCashFlows"));
        // A click on the cell, F2, and the text typed over the one shown.
        g.scrollToItem(g.item(0, column));
        qvtest::mouseClick(g.viewport(), g.visualItemRect(g.item(0, column)).center());
        QTest::keyClick(&g, Qt::Key_F2);
        auto* editor = g.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Ctrl+A selects the text shown, so the typed text replaces it instead of being appended.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, c.typed);
        EXPECT_EQ(editor->text(), c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits from a queued call, which queues the grid's
        // redraw in its turn.
        QApplication::processEvents();
        QApplication::processEvents();
        // Before OK the draft holds the text exactly as typed, refused or not.
        EXPECT_EQ(c.task ? h.draft().tasks[0].quote : h.draft().flows[0].value, c.typed);

        const bool saved = h.form->btnOKClick();
        const QString storedNow = c.task ? stored("SELECT Value FROM ProjectsTasks WHERE ID = ?", {task})
                                         : stored("SELECT Value FROM ProjectsFlows WHERE ID = ?", {flow});
        if (c.stored) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(storedNow, c.stored);
            EXPECT_TRUE(messageTexts(prompter).isEmpty());
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(storedNow, c.task ? "0" : "10");
        EXPECT_EQ(messageTexts(prompter),
                  QStringList{qvitems::AmountRefusedText(c.task ? "Quote" : "Value", c.typed, c.fault)});
        // A refused save makes the offending cell current and visible and leaves its text as
        // typed.
        EXPECT_EQ(g.currentRow(), 0);
        EXPECT_EQ(g.currentColumn(), column);
        EXPECT_EQ(g.item(0, column)->text(), c.typed);
        EXPECT_TRUE(g.isVisible());
    }
}

TEST_F(ProjectMoneyTest, CashFlowsAreSavedAsTheGridStandsAndRemovedOnesDeleted)
{
    const qint64 kept = addFlow("10");
    const qint64 removed = addFlow("-20");
    // A flow whose customer is gone is listed with an empty cell and kept.
    const qint64 gone = addContact("Gone", "Person");
    const qint64 orphan = addFlow("5", 0, "2024-05-12T00:00:00", gone);
    ASSERT_TRUE(db->execute("DELETE FROM Contacts WHERE ID = ?", {gone}));
    FormHarness h(own.get(), project);
    ASSERT_EQ(h.form->CashFlowsGrid().rowCount(), 3);
    EXPECT_EQ(FormHarness::gridColumn(h.form->CashFlowsGrid(), fcCustomer),
              (QStringList{"Rossi Mario", "Rossi Mario", ""}));

    // Row 1 is the -20 flow; the Yes answer confirms its removal.
    h.form->CashFlowsGrid().selectRow(1);
    prompter.answerMessage(MessageButton::Yes);
    h.form->btnCashFlowDeleteClick();
    h.form->btnCashFlowAddClick();
    const int added = h.form->CashFlowsGrid().rowCount() - 1;
    // A new flow takes the project's only user and customer, and it shows no invoice.
    EXPECT_EQ(h.draft().flows[added].userId, anna);
    EXPECT_EQ(h.draft().flows[added].customerId, rossi);
    EXPECT_EQ(h.form->CashFlowsGrid().item(added, fcDate)->text(), "01/06/2024");
    EXPECT_EQ(h.form->CashFlowsGrid().item(added, fcInvoice)->text(), "");
    h.form->grdCashFlowsEdit(added, fcTitle, "Fee");
    h.form->grdCashFlowsEdit(added, fcSKU, "S-1");
    h.form->grdCashFlowsEdit(added, fcValue, "-250");

    // Meanwhile the stored flow is billed elsewhere: only saved rows follow.
    ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = 9 WHERE ID = ?", {kept}));
    // Only saved rows read their invoice link again: the stored row gets 9 and the new one keeps
    // -1.
    h.form->RefreshFlowInvoiceLinks();
    EXPECT_EQ(h.draft().flows[0].invoiceId, 9);
    EXPECT_EQ(h.draft().flows[0].picture, 2);  // pictures change only with a load
    EXPECT_EQ(h.draft().flows[added].invoiceId, -1);

    ASSERT_TRUE(h.form->btnOKClick());
    EXPECT_EQ(countWhere("ProjectsFlows", QStringLiteral("ID = %1").arg(removed)), 0);
    EXPECT_EQ(countWhere("ProjectsFlows", QStringLiteral("ID = %1 AND IDInvoice = 9").arg(kept)), 1);
    // Left as loaded: its customer stays the one stored, though no longer listed.
    EXPECT_EQ(countWhere("ProjectsFlows", QStringLiteral("ID = %1 AND IDCustomer = %2").arg(orphan).arg(gone)), 1);
    const auto fee = db->query("SELECT SKU, Value, IDInvoice, IDUser, IDCustomer, Date FROM ProjectsFlows "
                               "WHERE Title = 'Fee'");
    ASSERT_EQ(fee->rowCount(), 1);
    // The new row is stored with "-250.00", IDInvoice 0 in place of the draft's -1, and its date
    // in ISO form.
    EXPECT_EQ(fee->row(0), (QVariantList{"S-1", "-250.00", 0, anna, rossi, "2024-06-01T00:00:00"}));

    // Cancel keeps what is stored.
    FormHarness again(own.get(), project);
    again.form->CashFlowsGrid().selectRow(2);
    prompter.answerMessage(MessageButton::Yes);
    again.form->btnCashFlowDeleteClick();
    again.form->btnCancelClick();
    // After Cancel all three stored flows remain: kept, orphan and Fee.
    EXPECT_EQ(count("ProjectsFlows"), 3);
}

TEST_F(ProjectMoneyTest, HiddenFlowsRoundTripEncipheredInTheCodePage)
{
    FormHarness h(own.get(), project, true);
    auto* tabs = h.control<QTabWidget>("pcProject");
    // Opened with true, the form shows the B flow tab, which the next test finds hidden without
    // it.
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(h.control("tbsFlussiB"))));
    EXPECT_EQ(h.form->FlowsBGrid().horizontalHeaderItem(bcTitle)->text(), "Descrizione");
    const QString texts[] = {QString::fromUtf8("Caffè 5 €"), QString::fromUtf8("Καφές")};
    for (const QString& title : texts) {
        h.form->btnFlussiBAggiungiClick();
        const int row = h.form->FlowsBGrid().rowCount() - 1;
        h.form->grdFlussiBEdit(row, bcTitle, title);
        // The date is entered as a QDate and comes back as "04/03/2024" both when deciphered and
        // when shown.
        h.form->grdFlussiBEdit(row, bcDate, QDate(2024, 3, 4));
        h.form->grdFlussiBEdit(row, bcValue, "-12,5");
    }
    // "-12,5" is negative, so picture 1; it is stored as "-12.50".
    EXPECT_EQ(h.draft().flowsB[0].picture, 1);
    ASSERT_TRUE(h.form->btnOKClick());

    const auto rows = storedFlowsB();
    ASSERT_EQ(rows.size(), 2);
    // Windows-1252 where every character fits, else UTF-8, inside the cipher.
    for (int i = 0; i < 2; ++i) {
        QByteArray bytes = rows[i][4].toByteArray();
        // Deciphering in place leaves the raw bytes, which match the code page form of the title;
        // the text is converted to bytes before it is enciphered.
        ASSERT_TRUE(CryptText(bytes, false));
        EXPECT_EQ(bytes, toCodePageBytes(texts[i]));
        EXPECT_EQ(deciphered(rows[i][5]), "04/03/2024");
        EXPECT_EQ(deciphered(rows[i][6]), "-12.50");
        EXPECT_EQ(rows[i][2].toLongLong(), anna);
        EXPECT_EQ(rows[i][3].toLongLong(), rossi);
    }
    // All 9 characters of "Caffè 5 €" fit the code page at one byte each; in UTF-8 they would take
    // 12.
    EXPECT_EQ(toCodePageBytes(texts[0]).size(), 9);

    FormHarness again(own.get(), project, true);
    EXPECT_EQ(FormHarness::gridColumn(again.form->FlowsBGrid(), bcTitle), (QStringList{texts[0], texts[1]}));
    EXPECT_EQ(FormHarness::gridColumn(again.form->FlowsBGrid(), bcDate), (QStringList{"04/03/2024", "04/03/2024"}));
    EXPECT_EQ(FormHarness::gridColumn(again.form->FlowsBGrid(), bcValue), (QStringList{"-12.50", "-12.50"}));
    EXPECT_EQ(FormHarness::gridColumn(again.form->FlowsBGrid(), bcCustomer),
              (QStringList{"Rossi Mario", "Rossi Mario"}));
}

TEST_F(ProjectMoneyTest, HiddenFlowsStayUntouchedOutsideTheHiddenModeAndWhenDamaged)
{
    const qint64 good = addFlowB(EncipherTextField("Cash"), EncipherTextField("01/05/2024"), EncipherTextField("40"));
    // Enciphered with another key, and a plain amount: neither deciphers.
    QByteArray foreign = EncipherTextField("Other");
    // One byte of the enciphered title is altered, so this row is expected to show an empty title.
    foreign[3] = char(foreign[3] ^ 0x5A);
    const qint64 damaged = addFlowB(foreign, EncipherTextField("02/05/2024"), QByteArray("17.00"));
    // Its customer is gone: listed with an empty cell, and kept.
    const qint64 gone = addContact("Gone", "Person");
    const qint64 orphan =
        addFlowB(EncipherTextField("Orphan"), EncipherTextField("03/05/2024"), EncipherTextField("5"), gone);
    ASSERT_TRUE(db->execute("DELETE FROM Contacts WHERE ID = ?", {gone}));
    const auto before = storedFlowsB();

    {
        // The block closes this form before the one in hidden mode opens.
        FormHarness off(own.get(), project);
        auto* tabs = off.control<QTabWidget>("pcProject");
        EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(off.control("tbsFlussiB"))));
        EXPECT_TRUE(off.draft().flowsB.isEmpty());
        // The stored B flow still locks its customer.
        EXPECT_TRUE(off.draft().CustomerLocked(0));
        ASSERT_TRUE(off.form->btnOKClick());
        // OK outside the hidden mode leaves every B row it never loaded exactly as stored.
        EXPECT_EQ(storedFlowsB(), before);
    }

    FormHarness on(own.get(), project, true);
    QTableWidget& g = on.form->FlowsBGrid();
    ASSERT_EQ(g.rowCount(), 3);
    // The row that fails to decipher shows empty title and value, and the orphan shows an empty
    // customer.
    EXPECT_EQ(FormHarness::gridColumn(g, bcTitle), (QStringList{"Cash", "", "Orphan"}));
    EXPECT_EQ(FormHarness::gridColumn(g, bcValue), (QStringList{"40.00", "", "5.00"}));
    EXPECT_EQ(FormHarness::gridColumn(g, bcCustomer), (QStringList{"Rossi Mario", "Rossi Mario", ""}));
    EXPECT_FALSE(g.item(1, bcTitle)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(on.form->grdFlussiBEdit(1, bcValue, "99"));
    // A row that fails to decipher gets the lighter background (EB) and refuses edits; a good row
    // gets D9.
    EXPECT_EQ(g.item(1, bcTitle)->background().color(), QColor(0xEB, 0xEB, 0xEB));
    EXPECT_EQ(g.item(0, bcTitle)->background().color(), QColor(0xD9, 0xD9, 0xD9));
    on.form->grdFlussiBEdit(0, bcValue, "41");
    ASSERT_TRUE(on.form->btnOKClick());
    const auto after = storedFlowsB();
    ASSERT_EQ(after.size(), 3);
    // Only row 0 was edited, so only its value changes, to "41.00"; the damaged and orphan rows
    // are written back unchanged.
    EXPECT_EQ(after[1], before[1]);  // the damaged row, byte for byte
    EXPECT_EQ(deciphered(after[0][6]), "41.00");
    EXPECT_EQ(after[2], before[2]);  // left as loaded, its customer no longer listed
    Q_UNUSED(good);
    Q_UNUSED(orphan);
    Q_UNUSED(damaged);
}

TEST_F(ProjectMoneyTest, ARefusedFieldOfAHiddenFlowRollsBackTheWholeSave)
{
    const qint64 flow = addFlowB(EncipherTextField("Cash"), EncipherTextField("01/05/2024"), EncipherTextField("40"));
    const auto before = storedFlowsB();
    FormHarness h(own.get(), project, true);
    // Edits reach Projects, ProjectsFlows and an existing B flow, and a new B row is added, so the
    // rollback covers every table.
    h.control<QLineEdit>("edtTitle")->setText("Renamed");
    h.form->btnCashFlowAddClick();
    h.form->grdFlussiBEdit(0, bcTitle, "Changed");
    h.form->btnFlussiBAggiungiClick();
    // From here any UPDATE that sets eee aborts; saving the edited B row hits it, and the checks
    // below show every other write of the same save undone.
    ASSERT_TRUE(db->execute("CREATE TRIGGER no_eee BEFORE UPDATE OF eee ON ProjectsFlowsB "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(h.form->btnOKClick());
    // The failure shows MSG_DBNOTCONNECTION and leaves the form open.
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DBNOTCONNECTION});
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(storedFlowsB(), before);
    EXPECT_EQ(count("ProjectsFlows"), 0);
    EXPECT_EQ(stored("SELECT Title FROM Projects WHERE ID = ?", {project}), "Bridge");
    Q_UNUSED(flow);
}

TEST_F(ProjectMoneyTest, DocumentsKeepTheirFileUnlessANewOneIsChosen)
{
    const QString path = files.file("report.pdf");
    // 1500 bytes are about 1.46 KB, shown as "2KB" after rounding up.
    const QByteArray content = QByteArray(1500, 'x');
    ASSERT_TRUE(qvtest::writeFile(path, content));
    FormHarness h(own.get(), project);
    h.control<QTabWidget>("pcProject")->setCurrentWidget(h.control("pagDocuments"));

    // Title rule: a row without a title takes the file's name, one with a title keeps it.
    h.form->btnDocumentAddClick();
    h.form->btnDocumentAddClick();
    h.form->grdDocumentsEdit(1, dcTitle, "Contract");
    for (int row : {0, 1}) {
        h.form->DocumentsGrid().selectRow(row);
        prompter.answerFile(path);
        h.form->clmDocumentFilenameButtonClick();
    }
    EXPECT_EQ(prompter.shownOf(What::OpenFile).value(0).caption, "Load document");
    EXPECT_EQ(FormHarness::gridColumn(h.form->DocumentsGrid(), dcTitle), (QStringList{"report.pdf", "Contract"}));
    EXPECT_EQ(FormHarness::gridColumn(h.form->DocumentsGrid(), dcSize), (QStringList{"2KB", "2KB"}));
    // Flag "1" marks a row whose file was chosen in this session and is read at OK.
    EXPECT_EQ(FormHarness::gridColumn(h.form->DocumentsGrid(), dcFileFlag), (QStringList{"1", "1"}));
    ASSERT_TRUE(h.form->btnOKClick());
    const auto rows = db->query("SELECT ID, Title, Filename, Size FROM ProjectsDocuments ORDER BY ID");
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->text(0, 2), "report.pdf");
    EXPECT_EQ(rows->text(0, 3), "2KB");
    const qint64 first = rows->int64(0, 0);

    // Saved again without choosing a file: name, size and content stay.
    ASSERT_TRUE(QFile::remove(path));
    FormHarness again(own.get(), project);
    ASSERT_EQ(again.form->DocumentsGrid().rowCount(), 2);
    // A stored document is shown with picture 9.
    EXPECT_EQ(again.form->DocumentsGrid().item(0, dcImage)->data(Qt::UserRole).toInt(), 9);
    again.form->grdDocumentsEdit(0, dcTitle, "Report");
    ASSERT_TRUE(again.form->btnOKClick());
    QByteArray blob;
    ASSERT_TRUE(db->retrieveBlob(TSQLProjectsDocuments::info(), first, "Document", &blob));
    EXPECT_EQ(blob, content);
    EXPECT_EQ(stored("SELECT Filename || '|' || Size || '|' || Title FROM ProjectsDocuments WHERE ID = ?", {first}),
              "report.pdf|2KB|Report");
}

TEST_F(ProjectMoneyTest, AnUnreadableChosenFileRollsBackAndIsNamed)
{
    const QString path = files.file("notes.txt");
    ASSERT_TRUE(qvtest::writeFile(path, "notes"));
    FormHarness h(own.get(), project);
    h.control<QLineEdit>("edtTitle")->setText("Renamed");
    h.form->btnCashFlowAddClick();
    h.form->btnDocumentAddClick();
    h.form->DocumentsGrid().selectRow(0);
    prompter.answerFile(path);
    h.form->clmDocumentFilenameButtonClick();
    // The file is deleted after it was chosen, so reading it at OK fails.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(h.form->btnOKClick());
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
    // The message names the file by its native path.
    EXPECT_TRUE(prompter.shownOf(What::Message)[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(h.form->isVisible());
    for (const char* table : {"ProjectsDocuments", "ProjectsFlows"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(stored("SELECT Title FROM Projects WHERE ID = ?", {project}), "Bridge");
}

TEST_F(ProjectMoneyTest, ExportWritesOnlyTheLastPartOfTheStoredName)
{
    struct Case {
        const char* stored;
        const char* written;  // nothing when empty
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"}, {"..\\..\\x.txt", "x.txt"}, {"../x", "x"}, {"", ""}, {"a/..", ""}};
    const QString folder = files.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        TSQLProjectsDocuments d;
        d.IDProject = qint32(project);
        d.IDUser = qint32(anna);
        d.Title = c.stored;
        d.Filename = c.stored;
        d.Document = QByteArray("content of ") + c.stored;
        ASSERT_GT(db->add(d, true), 0);
    }
    FormHarness h(own.get(), project);
    ASSERT_EQ(h.form->DocumentsGrid().rowCount(), int(std::size(cases)));
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(cases[r].stored);
        h.form->DocumentsGrid().selectRow(r);
        prompter.answerFolder(folder);
        h.form->btnDocumentExportClick();
        if (*cases[r].written) {
            QFile out(QDir(folder).filePath(cases[r].written));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ(out.readAll(), QByteArray("content of ") + cases[r].stored);
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"report.pdf", "x", "x.txt"}));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(prompter.shownOf(What::Folder).value(0).caption, "Selezionare una cartella");
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());

    // A folder that cannot be written gets a message; an unsaved row does nothing.
    prompter.clear();
    h.form->DocumentsGrid().selectRow(0);
    // The chosen folder does not exist, so writing fails and one message is shown.
    prompter.answerFolder(files.file("missing"));
    h.form->btnDocumentExportClick();
    EXPECT_EQ(prompter.shownOf(What::Message).size(), 1);
    h.form->btnDocumentAddClick();
    h.form->DocumentsGrid().selectRow(h.form->DocumentsGrid().rowCount() - 1);
    prompter.clear();
    // The selected row was never saved, so export shows no dialog or message at all.
    h.form->btnDocumentExportClick();
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_F(ProjectMoneyTest, ARemovedInvoiceIsDeletedAtOkLikeTheBuilderDeletesIt)
{
    // bianchi is set before the invoices are added, so each invoice links both customers, joined
    // by "\r\n" in the grid.
    bianchi = addContact("Bianchi", "Anna");
    const qint64 kept = addInvoice("Kept", "2024-05-01T00:00:00");
    const qint64 removed = addInvoice("Removed", "2024-05-02T00:00:00");
    // The 100 flow is billed with the invoice to be removed, and the 50 flow with the one kept.
    const qint64 billedFlow = addFlow("100", removed);
    addFlow("50", kept);

    FormHarness h(own.get(), project);
    QTableWidget& g = h.form->InvoicesGrid();
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.item(1, icTitle)->text(), "Removed");
    EXPECT_EQ(g.item(1, icUser)->text(), "Anna User");
    EXPECT_EQ(g.item(1, icCustomer)->text(), "Rossi Mario\r\nBianchi Anna");
    EXPECT_EQ(g.item(1, icValue)->text(), "100.00");
    EXPECT_EQ(g.item(1, icOutgoings)->text(), "-30.00");
    EXPECT_EQ(g.currentRow(), 0);

    // Cancel after the removal: nothing changes.
    g.selectRow(1);
    prompter.answerMessage(MessageButton::Yes);
    h.form->btnInvoiceDeleteClick();
    // The removal only drops the grid row; Cancel below shows nothing was written.
    EXPECT_EQ(g.rowCount(), 1);
    // The builder closing reloads the list; the removed one stays out.
    h.form->btnInvoiceAddClick();
    // After the builder closes the list reloads, and the removed invoice stays out of it.
    EXPECT_EQ(g.rowCount(), 1);
    h.form->btnCancelClick();
    EXPECT_EQ(count("ProjectsInvoices"), 2);

    FormHarness again(own.get(), project);
    again.form->InvoicesGrid().selectRow(1);
    prompter.answerMessage(MessageButton::Yes);
    again.form->btnInvoiceDeleteClick();
    ASSERT_TRUE(again.form->btnOKClick());
    EXPECT_EQ(countWhere("ProjectsInvoices", QStringLiteral("ID = %1").arg(removed)), 0);
    EXPECT_EQ(countWhere("InvoicesUsers", QStringLiteral("IDInvoice = %1").arg(removed)), 0);
    EXPECT_EQ(countWhere("InvoicesCustomers", QStringLiteral("IDInvoice = %1").arg(removed)), 0);
    // OK deletes the invoice with its user and customer links and resets its flow's IDInvoice to
    // 0; the kept invoice keeps both customer links.
    EXPECT_EQ(countWhere("ProjectsFlows", QStringLiteral("ID = %1 AND IDInvoice = 0").arg(billedFlow)), 1);
    EXPECT_EQ(countWhere("InvoicesCustomers", QStringLiteral("IDInvoice = %1").arg(kept)), 2);

    // Reopened, its flow can be edited again.
    FormHarness reopened(own.get(), project);
    ASSERT_EQ(reopened.form->CashFlowsGrid().rowCount(), 2);
    // The flow freed by the deleted invoice is now an unbilled positive (picture 2) and editable,
    // while the other is still billed.
    EXPECT_EQ(reopened.draft().flows[0].picture, 2);
    EXPECT_TRUE(reopened.form->grdCashFlowsEdit(0, fcValue, "90"));
    EXPECT_FALSE(reopened.form->grdCashFlowsEdit(1, fcValue, "90"));
}

TEST_F(ProjectMoneyTest, InvoiceBuilderCommandsAndTheRefreshAfterIt)
{
    const qint64 flow = addFlow("80");
    FormHarness h(own.get(), project);
    EXPECT_TRUE(h.control<QPushButton>("btnInvoiceAdd")->isEnabled());
    // What the builder stores while it is open, the editor shows after it.
    h.inBuilder = [&](qint64, qint64) {
        bianchi = addContact("Bianchi", "Anna");
        const qint64 invoice = addInvoice("Made");
        ASSERT_TRUE(db->execute("UPDATE ProjectsFlows SET IDInvoice = ? WHERE ID = ?", {invoice, flow}));
    };
    h.form->btnInvoiceAddClick();
    ASSERT_EQ(h.form->InvoicesGrid().rowCount(), 1);
    EXPECT_TRUE(h.draft().flows[0].invoiced());
    h.inBuilder = {};
    h.form->InvoicesGrid().selectRow(0);
    h.form->btnInvoiceShowClick();
    // Each builder call records the project and the invoice: -1 for Add, then the id of the
    // invoice shown.
    EXPECT_EQ(h.builderCalls, (QList<QPair<qint64, qint64>>{{project, -1}, {project, h.draft().invoices[0].id}}));

    // A new project asks for its invoice with its negative ID; without a
    // builder, Add and Show stay disabled.
    FormHarness fresh(own.get(), -1);
    fresh.form->btnInvoiceAddClick();
    EXPECT_EQ(fresh.builderCalls.value(0).first, -1);
    // Built from a default context, the form has no builder, so Add and Show are off.
    TProjectForm bare{TProjectFormContext()};
    EXPECT_FALSE(bare.findChild<QPushButton*>("btnInvoiceAdd")->isEnabled());
    EXPECT_FALSE(bare.findChild<QPushButton*>("btnInvoiceShow")->isEnabled());
}

TEST_F(ProjectMoneyTest, StatisticsFromTheGridsAndTheStoredRows)
{
    bianchi = addContact("Bianchi", "Anna");
    linkCustomer(project, bianchi);
    // The same customer is linked twice and listed twice, giving three entries with rossi.
    linkCustomer(project, bianchi);  // linked twice: listed twice
    addFlow("100");
    addFlow("-30,5");
    addFlow("abc");
    addFlowB(EncipherTextField("B"), EncipherTextField("01/05/2024"), EncipherTextField("-7"));
    // Not enciphered, so this B flow fails to decipher and adds 0.
    addFlowB(QByteArray("plain"), QByteArray(), QByteArray("99"));  // does not decipher: counts 0
    addTask(project, anna, "Draw");
    addTask(project, anna, "Measure");
    // Both tasks get 3 hours, 6 in all.
    ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Hours = 3"));

    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        FormHarness h(own.get(), project, hidden);
        const TProjectStatistics& s = h.form->Statistics();
        EXPECT_EQ(s.withdrawals, "100.00");
        // Deposits add the negatives: -30.50, and -7 more from the B flow in hidden mode gives
        // -37.50; "abc" counts nothing.
        EXPECT_EQ(s.deposits, hidden ? "-37.50" : "-30.50");
        ASSERT_EQ(s.customers.size(), 3);
        EXPECT_EQ(s.customers[0].name, "Bianchi Anna");
        EXPECT_EQ(s.customers[1].name, "Bianchi Anna");
        // All flows belong to rossi, so this entry is their sum: 100 - 30.50 = 69.50, or 62.50
        // with the B flow's -7.
        EXPECT_EQ(s.customers[2].value, hidden ? "62.50" : "69.50");
        EXPECT_EQ(h.form->StatisticsGrid().item(2, 2)->text(), s.customers[2].value);
        EXPECT_EQ(s.tasks, "2");
        EXPECT_EQ(s.tasksLength, "6 ora/e");

        // Unsaved edits reach the totals when the page is shown again; the
        // per-customer values stay the stored ones.
        h.form->btnCashFlowAddClick();
        h.form->grdCashFlowsEdit(3, fcValue, "20");
        h.form->btnTaskAddClick();
        h.form->grdTasksEdit(2, 7, "2.5");
        h.control<QTabWidget>("pcProject")->setCurrentWidget(h.control("pagStatistics"));
        // The new 20 flow raises withdrawals from 100.00 to 120.00 when the page is shown again.
        EXPECT_EQ(h.form->Statistics().withdrawals, "120.00");
        EXPECT_EQ(h.form->Statistics().customers[2].value, s.customers[2].value);
        EXPECT_EQ(h.control<QLabel>("lblWithdrawalsValue")->text(), "120.00");
        EXPECT_EQ(h.form->Statistics().tasksLength, "8 ora/e");  // 2.5 rounds to 2
    }
}

TEST(ProjectStatistics, LengthInWholeDaysRedOnceEnded)
{
    // Every case below is measured from this instant.
    const QDateTime now = testNow();  // noon, 1 June 2024
    struct Case {
        const char* from;
        const char* to;
        const char* text;
        bool ended;
    };
    // Days run from From to now, not to To: 1 May to 1 June gives 31 whatever To is. A future
    // start shows a bare "0", a start today "0 giorni", and a To before From does not count as
    // ended.
    const Case cases[] = {
        {"2024-06-02T00:00:00", "2024-07-01T00:00:00", "0", false},         // starts tomorrow
        {"2024-05-31T00:00:00", "2024-07-01T00:00:00", "1 giorno", false},  // started yesterday
        {"2024-05-01T00:00:00", "2024-05-25T00:00:00", "31 giorni", true},  // ended last week
        {"2024-05-01T00:00:00", "2024-04-01T00:00:00", "31 giorni", false}, // To before From
        {"2024-06-01T00:00:00", "", "0 giorni", false},
        {"", "", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // ended starts as the opposite of the expected value, so the check shows the function
        // wrote it.
        bool ended = !c.ended;
        EXPECT_EQ(ProjectLengthText(c.from, c.to, now, &ended), c.text);
        EXPECT_EQ(ended, c.ended);
    }
}

}  // namespace
}  // namespace projectstest
