/*
 * Gives the accounting tests a gtest fixture over a served database file and a harness that builds
 * one page over a client. AccountingDatabase::SetUp opens the file in a temporary directory and
 * takes a client from it, and its add helpers write users, flows and movements straight through db
 * without the pages. PageHarness builds the page with a context whose callbacks read the harness's
 * fields at each call, record gate codes and reloads, and run every editor non-modally through
 * inEditor. The free helpers find controls by object name and read back the prompter's messages.
 */
#pragma once

// What the accounting tests share: a served database with users, rows made
// directly in the file, and the three pages over a client with a recorded
// gate, reloads and modal windows.

#include "accounting/accountingformlogic.h"
#include "accounting/accountingpagelogic.h"
#include "accounting/accountingpages.h"
#include "accounting/cashflowform.h"
#include "accounting/movementform.h"
#include "data/messages.h"
#include "data/records.h"
#include "data/textciphercore.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <ostream>

// Lets gtest print QString values, quoted, in failure output. It is found by argument-dependent
// lookup because QString sits in the global namespace.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace accountingtest {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// Each test gets a fresh database file inside its own TempDir, so rows never carry over between
// tests.
class AccountingDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("accounting.qdb"));
        // An ASSERT inside SetUp returns from SetUp at once, so db and own stay unset when the
        // server did not start, and the error text is printed.
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        // own is the client from client(false). Tests that need an HTTP client or another user ask
        // served for client(true) or clientOf(true, ...).
        own = served->client(false);
        ASSERT_NE(own, nullptr);
    }

    // Releases the client before the ServedDatabase it was taken from.
    void TearDown() override
    {
        own.reset();
        served.reset();
    }

    qint64 addUser(const QString& fullName)
    {
        TSQLUsers u;
        u.FullName = fullName;
        const qint64 id = db->add(u);
        // EXPECT rather than ASSERT, so a refused insert is reported but its id, 0 or less, is
        // still returned and the test goes on.
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    // Example: addFlow(anna, "12.50", "rent") stores Title "rent", SKU "S-rent", Value "12.50", an
    // empty Kind and the fixed date 2026-03-04. The user id is narrowed to qint32.
    qint64 addFlow(qint64 user, const QString& value, const QString& title = QStringLiteral("flow"),
                   const QString& kind = {})
    {
        TSQLCommonCashFlows f;
        f.IDUser = qint32(user);
        f.Title = title;
        f.SKU = QStringLiteral("S-") + title;
        f.Date = QStringLiteral("2026-03-04T00:00:00");
        f.Value = value;
        f.Kind = kind;
        const qint64 id = db->add(f);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    qint64 addMovement(qint64 from, qint64 to, const QString& value, const QString& title = QStringLiteral("move"))
    {
        TSQLMovements m;
        m.IDUserSender = qint32(from);
        m.IDUserRecipient = qint32(to);
        m.Title = title;
        m.Date = QStringLiteral("2026-03-04T00:00:00");
        m.Value = value;
        const qint64 id = db->add(m);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    // A hidden movement whose three fields are given as they are stored.
    qint64 addMovementBRaw(qint64 from, qint64 to, const QByteArray& title, const QByteArray& date,
                           const QByteArray& value)
    {
        // The fields aaa to eee take the sender, the recipient and the three given byte arrays
        // unchanged.
        TSQLMovementsB m;
        m.aaa = qint32(from);
        m.bbb = qint32(to);
        m.ccc = title;
        m.ddd = date;
        m.eee = value;
        const qint64 id = db->add(m, true);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }
    // Passes title, date and value each through EncipherField before storing them. Its default
    // date is written day/month/year, not in the ISO form the plain rows use.
    qint64 addMovementB(qint64 from, qint64 to, const QString& value, const QString& title = QStringLiteral("b"),
                        const QString& date = QStringLiteral("04/03/2026"))
    {
        return addMovementBRaw(from, to, qvaccounting::EncipherField(title), qvaccounting::EncipherField(date),
                               qvaccounting::EncipherField(value));
    }

    // Pastes the table name into the query and returns the single count cell.
    qint64 count(const QString& table)
    {
        return db->query(QStringLiteral("SELECT count(*) FROM ") + table)->int64(0, 0);
    }
    // A trigger that refuses every write of a kind to a table, or to one column.
    void refuse(const QString& what, const QString& table)
    {
        // The first arg() fills %1 with the low 16 bits of the hash of what + table, so different
        // pairs usually get different trigger names. The second arg() fills %2 and %3. Example:
        // refuse("UPDATE OF Value", "Movements") creates refuse_N BEFORE UPDATE OF Value ON
        // Movements. Refusing the same pair twice reuses the name, and the CREATE fails the
        // assertion.
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %3 BEGIN "
                                               "SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(int(qHash(what + table)) & 0xFFFF)
                                    .arg(what, table)))
            << db->lastError().toStdString();
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
};

// A page on its own over a client, the editor shown as exec() would show it
// and acted in by the test.
template <class Page>
struct PageHarness {
    // The lambdas capture this, so the harness must stay at its address for as long as the page
    // lives.
    explicit PageHarness(orm::RestClient* client)
    {
        TAccountingPageContext context;
        // clientNow, granted and hidden are read at each call, so a test can change them between
        // actions and the page sees the new value.
        context.client = [this] { return clientNow; };
        context.checkAccess = [this](int code) {
            gateCodes << code;
            return granted;
        };
        context.cache = &cache;
        // Records the force flag first, then really reloads the page.
        context.reload = [this](bool force) {
            reloads << force;
            page->Load(force);
        };
        context.hiddenMode = [this] { return hidden; };
        context.runModal = [this](QDialog& dialog) {
            // The result is reset to 0 (Rejected) before inEditor runs. A dialog that inEditor
            // does not accept, or a missing inEditor, therefore returns 0.
            dialog.setResult(0);
            dialog.show();
            if (inEditor)
                inEditor(dialog);
            const int result = dialog.result();
            dialog.hide();
            return result;
        };
        // Set before the page is built, so any client() call made while the page is being
        // constructed already gets it.
        clientNow = client;
        page = std::make_unique<Page>(std::move(context));
    }

    TListGridModel& grid() const { return page->Grid(); }
    // The page shown at the window's size and a row clicked as a person clicks it.
    bool click(int row)
    {
        // Sizes and shows the page first, so clickRow works on a laid-out view. It returns
        // clickRow's result.
        page->resize(840, 640);
        page->show();
        return qvtest::clickRow(page->List().view(), row);
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < grid().rowCount(); ++r)
            texts << grid().text(r, c);
        return texts;
    }
    QList<int> pictures() const
    {
        QList<int> p;
        for (int r = 0; r < grid().rowCount(); ++r)
            p << grid().picture(r);
        return p;
    }

    orm::RestClient* clientNow = nullptr;
    bool granted = true;
    bool hidden = true;
    QList<int> gateCodes;
    QList<bool> reloads;
    std::function<void(QDialog&)> inEditor;
    // The context points at cache, and page is declared last, so page is destroyed before cache
    // and the recorded lists.
    TPageQueryCache cache;
    std::unique_ptr<Page> page;
};

template <class T = QWidget>
T* item(QWidget& window, const char* name)
{
    // A missing control is recorded as a failure, but nullptr is still returned to the caller.
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Chooses a drop-down entry by the ID it holds.
inline void chooseUser(QWidget& window, const char* name, qint64 id)
{
    QComboBox* c = item<QComboBox>(window, name);
    // If no entry holds id, findData gives -1 and setCurrentIndex(-1) clears the choice.
    c->setCurrentIndex(c->findData(id));
}

inline QStringList messageTexts(const qvtest::ScriptedPrompter& prompter)
{
    QStringList texts;
    // Only What::Message entries are kept, in the order they were shown.
    for (const auto& s : prompter.shownOf(What::Message))
        texts << s.text;
    return texts;
}

}  // namespace accountingtest
