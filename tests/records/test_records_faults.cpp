// The folder tables when their folders go from under the window: an add
// into a folder deleted elsewhere (another instance, or a tool on the file)
// writes nothing, says so, and shows the tree as stored.

#include "records/noteslogic.h"
#include "records/notespage.h"
#include "records/passwordform.h"
#include "records/passwordslogic.h"
#include "records/passwordspage.h"
#include "records/treegrid.h"
#include "tests/accounting/test_accounting_support.h"

#include <QPushButton>
#include <QTreeWidgetItem>

namespace accountingtest {
namespace {

// Over the client in the same process and over HTTP.
class RecordsUnderFaults : public AccountingDatabase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        client = GetParam() ? served->client(true) : std::move(own);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        AccountingDatabase::TearDown();
    }

    qint64 folder(const QString& table)
    {
        const bool ok = db->execute(
            QStringLiteral("INSERT INTO %1 (Parent, Kind, Title) VALUES (-1, 0, 'Doomed')").arg(table));
        EXPECT_TRUE(ok) << db->lastError().toStdString();
        return db->query(QStringLiteral("SELECT max(ID) FROM %1").arg(table))->int64(0, 0);
    }
    void deleteElsewhere(const QString& table, qint64 id)
    {
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {id}));
    }

    std::unique_ptr<orm::RestClient> client;
    qvtest::ScriptedPrompter prompter;
};

TEST_P(RecordsUnderFaults, AnAddIntoAFolderDeletedElsewhereWritesNothingAndReloads)
{
    // How each add is driven; the folder is deleted at the last moment the
    // user could still see it, before OK of the box or the editor.
    struct Case {
        const char* name;
        QString table;
        std::function<void(qint64 folder)> add;
        // Whether the page still shows the folder's row.
        std::function<bool(qint64 folder)> shown;
    };
    TPageQueryCache cache;
    TAccountingPageContext context;
    context.client = [this] { return client.get(); };
    context.cache = &cache;
    // The entry's editor: typed into, its folder deleted, then OK.
    qint64 doomed = 0;
    bool editorStayedOpen = false;
    context.runModal = [&](QDialog& dialog) {
        dialog.setResult(0);
        dialog.show();
        item<QLineEdit>(dialog, "insItemDescription")->setText("Bank");
        deleteElsewhere("Password", doomed);
        item<QPushButton>(dialog, "btnOK")->click();
        editorStayedOpen = dialog.isVisible();
        dialog.hide();
        return dialog.result();
    };
    TPasswordsPage vault(context);
    TNotesPage notes(context);

    const QList<Case> cases = {
        {"vault item", "Password",
         [&vault, &doomed](qint64 id) {
             vault.LoadPasswords(true);
             vault.SelectId(id);
             doomed = id;
             vault.mnuPasswordAddItemClick();
         },
         [&vault](qint64 id) { return vault.RowOfId(id) >= 0; }},
        {"vault node", "Password",
         [this, &vault](qint64 id) {
             vault.LoadPasswords(true);
             vault.SelectId(id);
             deleteElsewhere("Password", id);
             prompter.answerInput(QStringLiteral("Sub"));
             vault.mnuPasswordAddNodeClick();
         },
         [&vault](qint64 id) { return vault.RowOfId(id) >= 0; }},
        {"note node", "Notes",
         [this, &notes](qint64 id) {
             notes.LoadNotes(true);
             notes.SelectId(id);
             deleteElsewhere("Notes", id);
             prompter.answerInput(QStringLiteral("Sub"));
             notes.mnuNoteAddNodeClick();
         },
         [&notes](qint64 id) { return notes.RowOfId(id) != nullptr; }},
        {"note item", "Notes",
         [this, &notes](qint64 id) {
             notes.LoadNotes(true);
             notes.SelectId(id);
             deleteElsewhere("Notes", id);
             notes.mnuNoteAddItemClick();
         },
         [&notes](qint64 id) { return notes.RowOfId(id) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const qint64 id = folder(c.table);
        c.add(id);
        EXPECT_EQ(messageTexts(prompter), QStringList({MSG_DBNOTCONNECTION}));
        EXPECT_EQ(count(c.table), 0) << "a row under the dead folder";
        EXPECT_FALSE(c.shown(id)) << "the tree was not reloaded";
    }
    EXPECT_TRUE(editorStayedOpen) << "the editor keeps what was typed";

    // With the folder there, the same adds write under it.
    const qint64 live = folder("Password");
    vault.LoadPasswords(true);
    vault.SelectId(live);
    prompter.answerInput(QStringLiteral("Sub"));
    vault.mnuPasswordAddNodeClick();
    EXPECT_EQ(db->query("SELECT count(*) FROM Password WHERE Parent = ?", {live})->int64(0, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Via, RecordsUnderFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
}  // namespace accountingtest
