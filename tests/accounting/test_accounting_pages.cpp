// The three accounting pages: what each query lists and how it shows it
// (sign pictures, dates, users that no longer exist), enciphered fields that
// do not decipher, the delete of the ticked rows with the IDs bound, the
// reload after each answer, and the search box's Enter.

#include "tests/accounting/test_accounting_support.h"

#include "bench/officedata.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "platform/orm/statement.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <sqlite3.h>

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

// The movements grid reads its texts from the query's columns when it shows
// them: what every reader gets (the texts, what is shown, the tips, the sign
// pictures, the search) is what the query's own values give, in process and
// over HTTP, on a slice of the office's data and on rows that are hard to
// read: a leading byte-order mark, accents, bytes that are not UTF-8, an empty
// title, a day that does not exist beside one that does, amounts with a comma
// or none at all.
TEST_F(AccountingPages, MovementsGridReadsAsTheQueryGivesOnOfficeData)
{
    qvbench::OfficeSizes sizes = qvbench::OfficeSizes::few();
    sizes.movements = 1500;
    const qvbench::Office office = qvbench::FillOffice(*db, sizes);
    const qint64 anna = addUser("Anna \u00E8");
    const qint64 bruno = addUser("\uFEFFBruno");
    const struct {
        const char* title;
        const char* date;
        const char* value;
    } hard[] = {
        {"\xEF\xBB\xBFmarked", "2026-02-28T10:00:00", "12,50"},
        {"caff\xC3\xA8", "2026-02-30T10:00:00", "-3"},
        {"bad \xC3\x28 bytes", "2026-02-28T11:00:00", " 7 "},
        {"", "garbage", "abc"},
        {"tail", "", "-0.00"},
    };
    for (const auto& h : hard) {
        const qint64 id = addMovement(anna, bruno, QStringLiteral("0"));
        ASSERT_TRUE(db->execute("UPDATE Movements SET Title = CAST(? AS TEXT), Date = CAST(? AS TEXT), "
                                "Value = CAST(? AS TEXT) WHERE ID = ?",
                                {QByteArray(h.title), QByteArray(h.date), QByteArray(h.value), id}))
            << db->lastError().toStdString();
    }

    // What the query gives, read the way a grid of strings was filled.
    struct Row {
        qint64 id;
        int picture;
        QStringList texts;  // title, user, recipient, date, value
        QString dateTip;
    };
    std::vector<Row> expected;
    {
        std::lock_guard<std::recursive_mutex> lock(db->lock());
        orm::Statement st(db->handle(), MovementsSql());
        ASSERT_TRUE(st.ok());
        const int c[] = {7, 4, 6, 0, 1};  // title, sender, recipient, date, value
        while (st.step() == SQLITE_ROW) {
            Row row{st.int64(2), 0, {}, {}};
            for (int k : c)
                row.texts << st.text(k);
            const QString stored = row.texts[3];
            row.texts[3] = GridDateText(stored);
            row.dateTip = IsUnreadableDateText(row.texts[3]) ? UnreadableDateTip(stored) : row.texts[3];
            row.picture = MovementSignImage(DecimalTextToFloat(row.texts[4]));
            expected.push_back(row);
        }
    }
    ASSERT_EQ(expected.size(), size_t(sizes.movements) + std::size(hard));
    EXPECT_EQ(expected.back().texts[3], QString());
    EXPECT_EQ(expected[expected.size() - 4].texts[3], QStringLiteral("\u26A0 2026-02-30T10:00:00"));

    auto http = served->client(true);
    ASSERT_NE(http, nullptr);
    for (orm::RestClient* client : {own.get(), http.get()}) {
        SCOPED_TRACE(client == own.get() ? "in process" : "over HTTP");
        PageHarness<TMovementsPage> movements(client);
        movements.page->resize(840, 640);
        movements.page->show();
        movements.page->Load(false);
        const TListGridModel& grid = movements.grid();
        ASSERT_EQ(grid.rowCount(), int(expected.size()));
        const int columns[] = {clmMovementTitle, clmMovementUser, clmMovementRecipient, clmMovementDate,
                               clmMovementValue};
        for (int r = 0; r < grid.rowCount(); ++r) {
            const Row& want = expected[size_t(r)];
            ASSERT_EQ(grid.rowId(r), want.id) << r;
            ASSERT_EQ(grid.picture(r), want.picture) << r;
            for (int k = 0; k < 5; ++k) {
                const int col = columns[k];
                ASSERT_EQ(grid.text(r, col), want.texts[k]) << r << ' ' << col;
                ASSERT_EQ(grid.cellText(r, col), want.texts[k]) << r << ' ' << col;
                ASSERT_EQ(grid.index(r, col).data(Qt::DisplayRole).toString(), want.texts[k]) << r << ' ' << col;
                ASSERT_EQ(grid.textLength(r, col), want.texts[k].size()) << r << ' ' << col;
                const QString tip = k == 3 ? want.dateTip : want.texts[k];
                ASSERT_EQ(grid.index(r, col).data(Qt::ToolTipRole).toString(), tip) << r << ' ' << col;
            }
        }
        // The search finds what the texts hold, and the column sized to the
        // widest date shows the unreadable one whole.
        EXPECT_TRUE(movements.page->List().search(QStringLiteral("CAFF\u00C8")));
        EXPECT_EQ(movements.page->List().selectedRow(), int(expected.size()) - 4);
        const QFontMetrics metrics(movements.page->List().view()->font());
        EXPECT_GE(movements.page->List().view()->columnWidth(clmMovementDate),
                  metrics.horizontalAdvance(expected[expected.size() - 4].texts[3]));
        EXPECT_EQ(office.users.size(), sizes.users);
    }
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
