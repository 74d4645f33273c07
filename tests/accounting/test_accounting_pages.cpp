// The three accounting pages: what each query lists and how it shows it
// (sign pictures, dates, users that no longer exist), enciphered fields that
// do not decipher, the delete of the ticked rows with the IDs bound, the
// reload after each answer, and the search box's Enter.

#include "tests/accounting/test_accounting_support.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <vector>

namespace accountingtest {
namespace {

using namespace qvaccounting;

QByteArray otherKeyCipher(const QString& text)
{
    const AesKey256 other = DeriveKeyFromPassPhrase("another pass phrase");
    const QByteArray plain = text.toUtf8();
    AesStreamHeader header;
    std::vector<std::uint8_t> out;
    AesEncodeDecode(header, other.data(), 256, 0, reinterpret_cast<const std::uint8_t*>(plain.constData()),
                    std::size_t(plain.size()), out, true);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

class AccountingPages : public AccountingDatabase {};

// One table for the three pages: the amounts "12,50", "-3", "0" and "abc"
// give the page's sign pictures (common cash flows: up above 0; movements
// and hidden movements: the opposite), and rows of a deleted user are not
// listed.
TEST_F(AccountingPages, EachPageListsItsRowsWithTheirSigns)
{
    const qint64 anna = addUser("Anna");
    const qint64 bruno = addUser("Bruno");
    const qint64 gone = addUser("Gone");
    const QStringList values{"12,50", "-3", "0", "abc"};
    for (const QString& v : values) {
        addFlow(anna, v, "f" + v);
        addMovement(anna, bruno, v, "m" + v);
        addMovementB(anna, bruno, v, "b" + v);
    }
    addFlow(gone, "1", "gone");
    addMovement(gone, bruno, "1", "gone");
    addMovement(anna, gone, "1", "gone");
    addMovementB(gone, bruno, "1", "gone");
    addMovementB(anna, gone, "1", "gone");
    ASSERT_TRUE(db->execute("DELETE FROM Users WHERE ID = ?", {gone}));

    PageHarness<TCommonCashFlowsPage> flows(own.get());
    PageHarness<TMovementsPage> movements(own.get());
    PageHarness<TMovementsBPage> hidden(own.get());
    flows.page->Load(false);
    movements.page->Load(false);
    hidden.page->Load(false);

    struct Case {
        const char* page;
        TListGridModel& grid;
        int title;
        QStringList titles;
        QList<int> pictures;
    };
    const Case cases[] = {
        {"common cash flows", flows.grid(), clmCommonCashFlowTitle, {"f12,50", "f-3", "f0", "fabc"}, {2, 1, 0, 0}},
        {"movements", movements.grid(), clmMovementTitle, {"m12,50", "m-3", "m0", "mabc"}, {1, 2, 0, 0}},
        {"hidden movements", hidden.grid(), clmMovementTitle, {"b12,50", "b-3", "b0", "babc"}, {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const int title = c.title;
        QStringList titles;
        QList<int> pictures;
        for (int r = 0; r < c.grid.rowCount(); ++r) {
            titles << c.grid.text(r, title);
            pictures << c.grid.picture(r);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(c.grid.text(0, clmMovementValue), "12,50");
        EXPECT_EQ(c.grid.text(0, clmMovementDate), QStringLiteral("04/03/2026"));
    }
    EXPECT_EQ(flows.column(clmCommonCashFlowUser), QStringList(4, "Anna"));
    EXPECT_EQ(movements.column(clmMovementRecipient), QStringList(4, "Bruno"));
    EXPECT_EQ(hidden.column(clmMovementUser), QStringList(4, "Anna"));
    // The hidden rows are grey, darker on the even ones; the others cream.
    EXPECT_EQ(hidden.grid().rowColour(0), QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(hidden.grid().rowColour(1), QColor(0xEB, 0xEB, 0xEB));
    EXPECT_EQ(flows.grid().rowColour(0), kListEvenRowColour);
    EXPECT_FALSE(movements.grid().rowColour(1).isValid());
}

// A hidden field enciphered with another key, written in clear, cut short
// or never written shows blank (never its bytes), and its amount counts 0.
TEST_F(AccountingPages, HiddenFieldsThatDoNotDecipherShowBlank)
{
    const qint64 anna = addUser("Anna");
    const qint64 bruno = addUser("Bruno");
    const QByteArray good = EncipherField("5");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"another key", otherKeyCipher("-7")},
        {"plain text", QByteArray("-7")},
        {"truncated", good.left(good.size() - 3)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases)
        addMovementBRaw(anna, bruno, c.bytes, c.bytes, c.bytes);
    PageHarness<TMovementsBPage> page(own.get());
    page.page->Load(true);
    ASSERT_EQ(page.grid().rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(cases[r].name);
        EXPECT_EQ(page.grid().text(r, clmMovementTitle), "");
        EXPECT_EQ(page.grid().text(r, clmMovementDate), "");
        EXPECT_EQ(page.grid().text(r, clmMovementValue), "");
        EXPECT_EQ(page.grid().picture(r), 0);
    }
}

TEST(AccountingDates, HiddenDatesReadInTheirWrittenForms)
{
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"04/03/2026", QDate(2026, 3, 4)}, {"4/3/2026", QDate(2026, 3, 4)},   {"4-3-2026", QDate(2026, 3, 4)},
        {"4.3.2026", QDate(2026, 3, 4)},   {"2026-03-04", QDate(2026, 3, 4)}, {"2026-03-04T10:00:00", QDate(2026, 3, 4)},
        {"31/02/2026", QDate()},           {"abc", QDate()},                  {"", QDate()},
        {"4/3/26", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = ReadMovementBDate(QString::fromUtf8(c.text));
        EXPECT_EQ(read.value_or(QDate()), c.date);
    }
}

// Each movement shows its own date, however the dates of the rows before it
// ran: equal, other, blank, unreadable (shown as stored, marked, with a
// tooltip that says so), or NULL.
TEST(AccountingDates, EachMovementShowsItsOwnDate)
{
    const QVariantList stored = {QStringLiteral("2026-03-04T00:00:00"), QStringLiteral("2026-03-04T00:00:00"),
                                 QStringLiteral("2026-03-05T10:00:00"), QString(""),
                                 QStringLiteral("2026-03-04T00:00:00"), QStringLiteral("garbage"), QVariant(),
                                 QStringLiteral("2026-12-31T23:59:59")};
    const QStringList shown = {"04/03/2026", "04/03/2026", "05/03/2026", "",
                               "04/03/2026", "\u26A0 garbage", "",       "31/12/2026"};
    std::vector<QVariantList> rows;
    for (qsizetype i = 0; i < stored.size(); ++i)
        rows.push_back({stored[i], QStringLiteral("1"), qint64(i + 1), qint64(1), QStringLiteral("A"), qint64(2),
                        QStringLiteral("B"), QStringLiteral("t")});
    const orm::ResultTable table({"MovimentoData", "MovimentoImporto", "MovimentoID", "ID", "MittenteNome",
                                  "DestinatarioID", "DestinatarioNome", "MovimentoDescrizione"},
                                 std::move(rows));
    TListGridModel grid(MovementsColumns());
    grid.setRows(BuildMovementRows(table));
    ASSERT_EQ(grid.rowCount(), int(shown.size()));
    for (int r = 0; r < grid.rowCount(); ++r)
        EXPECT_EQ(grid.text(r, clmMovementDate), shown[r]) << r;
    EXPECT_EQ(grid.index(5, clmMovementDate).data(Qt::ToolTipRole).toString(),
              QStringLiteral("The stored date \u201Cgarbage\u201D cannot be read; it is shown as stored and kept."));
    EXPECT_EQ(grid.index(4, clmMovementDate).data(Qt::ToolTipRole).toString(), QStringLiteral("04/03/2026"));
}

// While the hidden mode is off the page shows nothing, whatever it is asked.
TEST_F(AccountingPages, HiddenPageIsEmptyWhileTheModeIsOff)
{
    addMovementB(addUser("Anna"), addUser("Bruno"), "5");
    PageHarness<TMovementsBPage> page(own.get());
    page.hidden = false;
    page.page->Load(true);
    EXPECT_EQ(page.grid().rowCount(), 0);
    page.hidden = true;
    page.page->Load(true);
    EXPECT_EQ(page.grid().rowCount(), 1);
    page.page->Clear();
    EXPECT_EQ(page.grid().rowCount(), 0);
}

// Nothing ticked: the warning and no question. Ticked rows are deleted by
// ID (the selection alone chooses nothing); No reloads the common cash
// flows but not the movements; a refused delete is reported, then reloaded.
TEST_F(AccountingPages, DeleteTakesTheTickedRowsByID)
{
    const qint64 anna = addUser("Anna");
    const qint64 bruno = addUser("Bruno");
    for (int i = 0; i < 3; ++i) {
        addFlow(anna, QString::number(i), QString::number(i));
        addMovement(anna, bruno, QString::number(i), QString::number(i));
    }
    qvtest::ScriptedPrompter prompter;
    PageHarness<TCommonCashFlowsPage> flows(own.get());
    PageHarness<TMovementsPage> movements(own.get());
    flows.page->Load(true);
    movements.page->Load(true);

    flows.page->List().selectRow(1);
    flows.page->DeleteClick();
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_NOSELETEDITEMS});
    EXPECT_EQ(flows.gateCodes, QList<int>{21});
    EXPECT_TRUE(flows.reloads.isEmpty());

    prompter.clear();
    flows.grid().setChecked(0, true);
    flows.grid().setChecked(2, true);
    prompter.answerMessage(MessageButton::No);
    flows.page->DeleteClick();
    EXPECT_EQ(flows.reloads, QList<bool>{false});
    movements.grid().setChecked(0, true);
    prompter.answerMessage(MessageButton::No);
    movements.page->DeleteClick();
    EXPECT_TRUE(movements.reloads.isEmpty());
    EXPECT_EQ(movements.gateCodes, QList<int>{61});
    EXPECT_EQ(count("CommonCashFlows"), 3);
    EXPECT_EQ(count("Movements"), 3);

    flows.grid().setChecked(0, true);
    flows.grid().setChecked(2, true);
    prompter.answerMessage(MessageButton::Yes);
    flows.page->DeleteClick();
    EXPECT_EQ(flows.column(clmCommonCashFlowTitle), QStringList{"1"});
    EXPECT_EQ(count("CommonCashFlows"), 1);

    refuse("DELETE", "Movements");
    prompter.clear();
    movements.grid().setChecked(1, true);
    prompter.answerMessage(MessageButton::Yes);
    movements.page->DeleteClick();
    EXPECT_EQ(messageTexts(prompter), (QStringList{MSG_DELETEITEMS, MSG_CANNOTITEMSDEL}));
    EXPECT_EQ(movements.reloads, QList<bool>{false});
    EXPECT_EQ(count("Movements"), 3);
}

// Enter in every page's search box searches (the hidden one included); no
// hit beeps.
TEST_F(AccountingPages, EnterInTheSearchBoxSearches)
{
    const qint64 anna = addUser("Anna");
    const qint64 bruno = addUser("Bruno");
    addMovementB(anna, bruno, "1", "rent");
    addMovementB(bruno, anna, "2", "water");
    qvtest::ScriptedPrompter prompter;
    PageHarness<TMovementsBPage> page(own.get());
    page.page->Load(true);
    auto* box = item<QLineEdit>(*page.page, "edtMovementBSearch");
    box->setText("WATER");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(page.page->List().selectedRow(), 1);
    EXPECT_TRUE(prompter.shownOf(What::Beep).isEmpty());
    box->setText("nowhere");
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(prompter.shownOf(What::Beep).size(), 1);
}

}  // namespace
}  // namespace accountingtest
