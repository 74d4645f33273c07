// The search window offscreen: its rows and their field menus, the section
// list, the search's messages, opening a found record, Close and the close
// of the database, and its texts in every shipped language.

#include "search/searchform.h"
#include "search/searchitemform.h"
#include "data/messages.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/translatedwindow.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTest>

#include <ostream>

// Runs the search form offscreen against a served database, through a fixture whose context
// lambdas read its fields at each call. A test can therefore swap the client, refuse a section or
// refuse an open while the form lives. Tests drive the rows' field menus, the section list, the
// Search button and the result grid, and read what would have been shown from the fixture's
// ScriptedPrompter. PrintTo lets gtest print QString values in failed expectations as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using What = qvtest::ScriptedPrompter::What;

// Builds a fresh database, client and form for each test; the form talks to the test only through
// the TSearchFormContext lambdas set up in SetUp.
class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("window.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        // false asks for the in-process client; the HTTP test asks for its own with true.
        client = served->client(false);
        ASSERT_NE(client, nullptr);
        TSearchFormContext context;
        // The lambdas capture this and read clientNow, unreadable and openAnswer when called, so a
        // test changes the form's world by assigning a field, without rebuilding the form.
        context.client = [this] { return clientNow; };
        // Only the one section equal to `unreadable` is refused; every other section reads.
        context.mayRead = [this](int section) { return section != unreadable; };
        // Every call is recorded, refused ones included, so a test can count attempts as well as
        // successes.
        context.openRecord = [this](int section, qint64 id) {
            opened << qMakePair(section, id);
            return openAnswer;
        };
        // Set before the form is built, so any call to context.client made while building or
        // showing the form already sees the client.
        clientNow = client.get();
        form = std::make_unique<TSearchForm>(context);
        form->show();
    }

    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a
    // value; a missing child fails the test and yields null.
    template <class T>
    T* child(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Searched within the row, since every row carries its own button under the same name.
    QPushButton* whereButton(TSearchAdvancedItemForm* row) const
    {
        return row->findChild<QPushButton*>("btnSearchWhere");
    }

    // Declared first, so it is built before the form and destroyed after it; it is the program's
    // prompter for the form's whole life.
    qvtest::ScriptedPrompter prompter;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    std::unique_ptr<orm::RestClient> client;
    orm::RestClient* clientNow = nullptr;
    int unreadable = 0;
    bool openAnswer = true;
    // The (section, id) pairs the form asked to open, in call order.
    QList<QPair<int, qint64>> opened;
    std::unique_ptr<TSearchForm> form;
};

TEST_F(SearchWindow, RowsShowTheirFieldAndFollowTheSectionList)
{
    ASSERT_EQ(form->Items().size(), 1);
    TSearchAdvancedItemForm* row = form->Items()[0];
    EXPECT_EQ(whereButton(row)->text(), "Search...");
    // Triggering a menu entry's action is the same as the user choosing it.
    row->ItemEntry(110)->trigger();
    EXPECT_EQ(whereButton(row)->text(), "Projects|Title");
    EXPECT_TRUE(row->ItemEntry(110)->isChecked());
    EXPECT_TRUE(row->SectionEntry(100)->isChecked());
    EXPECT_TRUE(row->findChild<QLineEdit*>("edtSearchWhatText")->isVisible());
    row->ItemEntry(414)->trigger();
    EXPECT_EQ(whereButton(row)->text(), "Documents|Size");
    EXPECT_TRUE(row->findChild<QLineEdit*>("edtSearchWhatNumber")->isVisible());
    EXPECT_FALSE(row->findChild<QLineEdit*>("edtSearchWhatText")->isVisible());
    row->ItemEntry(111)->trigger();  // projects again: Kind
    row->ItemEntry(212)->trigger();  // listed without an action
    // The entry without an action changed nothing: the field is still the one chosen just before.
    EXPECT_EQ(row->FieldCode(), 111);

    // A second row; "-> Agenda" restricts both and enables "all conditions".
    row->findChild<QAbstractButton*>("btnSearchAdd")->click();
    ASSERT_EQ(form->Items().size(), 2);
    auto* section = child<QComboBox>("cmbSearchSection");
    auto* all = child<QRadioButton>("rdSearchAll");
    auto* one = child<QRadioButton>("rdSearchOne");
    // With the first section in the list and two rows, "all conditions" stays off.
    EXPECT_FALSE(all->isEnabled());
    section->setCurrentIndex(3);
    EXPECT_TRUE(all->isEnabled());
    for (TSearchAdvancedItemForm* r : form->Items()) {
        EXPECT_FALSE(r->SectionEntry(100)->isEnabled());
        EXPECT_TRUE(r->SectionEntry(300)->isEnabled());
    }
    EXPECT_EQ(whereButton(row)->text(), "Search...");
    EXPECT_EQ(row->WhereTemplate(), "(Projects.Kind CONDITION)") << "kept until another field is chosen";
    // Choosing "all" and then going back to index 0 must give the choice back to "one" and disable
    // "all" again.
    all->setChecked(true);
    section->setCurrentIndex(0);
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_TRUE(row->SectionEntry(100)->isEnabled());

    // The last row stays.
    form->Items()[1]->findChild<QAbstractButton*>("btnSearchDelete")->click();
    // Flushes deferred deletions so the removed row is really gone before the rows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form->Items().size(), 1);
    // Deleting the only row left is refused, so the form always keeps at least one.
    form->Items()[0]->findChild<QAbstractButton*>("btnSearchDelete")->click();
    EXPECT_EQ(form->Items().size(), 1);
}

TEST_F(SearchWindow, SearchListsOrSaysWhy)
{
    TSQLContacts c;
    c.FullName = "Ferrari Auto";
    c.WorkCompany = "Ferrari";
    const qint64 id = served->db->add(c);
    ASSERT_GT(id, 0);

    // No condition at all: the message, nothing listed.
    child<QPushButton>("btnSearch")->click();
    // Exactly one message and no search run.
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].text, MSG_SEARCHNOT);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].caption, "Quorvel");
    // Empties the record so the counts below start from zero.
    prompter.clear();

    TSearchAdvancedItemForm* row = form->Items()[0];
    // A condition on the field of entry 230, with the how-condition at index 6 and the text
    // "Ferr", is expected to match the one stored contact.
    row->ItemEntry(230)->trigger();
    row->findChild<QComboBox*>("cmbSearchHowConditions")->setCurrentIndex(6);
    row->findChild<QLineEdit*>("edtSearchWhatText")->setText("Ferr");
    child<QPushButton>("btnSearch")->click();
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    ASSERT_EQ(form->Grid().rowCount(), 1);
    EXPECT_EQ(form->Grid().rowId(0), id);
    EXPECT_EQ(form->Grid().text(0, TSearchForm::clmSearchType), "2");
    EXPECT_EQ(form->Grid().picture(0), 1);
    EXPECT_EQ(form->Grid().text(0, TSearchForm::clmSearchTitle), "Ferrari Auto");
    // The creation date column is filled from the record, so only its presence is checked.
    EXPECT_FALSE(form->Grid().text(0, TSearchForm::clmSearchCreated).isEmpty());

    // A refused statement: the server's words behind the search's own, not
    // "No item found!".
    ASSERT_TRUE(served->db->execute("DROP TABLE Contacts"));
    // The same condition again, now against a table the server no longer has.
    child<QPushButton>("btnSearch")->click();
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].kind, qvi18n::MessageKind::Error);
    // Compares only the text of MSG_SEARCHFAILED before its first '%' placeholder, since the
    // server's own words are put in its place. For a text such as "Search failed: %1" the prefix
    // is "Search failed: ".
    EXPECT_TRUE(prompter.shownOf(What::Message)[0].text.startsWith(MSG_SEARCHFAILED.section(QLatin1Char('%'), 0, 0)))
        << prompter.shownOf(What::Message)[0].text.toStdString();
    // A failed search leaves the grid empty rather than showing old rows.
    EXPECT_EQ(form->Grid().rowCount(), 0);
}

// Over HTTP, the serving instance gone: in the Italian interface the box
// says the database cannot be reached, in Italian, never the client's own
// English words. The search is clicked as a person clicks it, at 840 x 640.
TEST_F(SearchWindow, ASearchOverANetworkThatIsDownSaysSoInTheUsersLanguage)
{
    auto overHttp = served->client(true);
    ASSERT_NE(overHttp, nullptr);
    // The form asks context.client at each search, so this swap alone moves the next search onto
    // HTTP.
    clientNow = overHttp.get();
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // Paired with setLanguage here and again in the guard below.
    UpdateLanguageConstants();
    // The guard restores English even when an ASSERT below returns early, so later tests do not
    // run in Italian.
    const auto english = qScopeGuard([] {
        qvi18n::languageManager().setLanguage("en");
        UpdateLanguageConstants();
    });
    form->resize(840, 640);
    TSearchAdvancedItemForm* row = form->Items()[0];
    row->ItemEntry(230)->trigger();
    row->findChild<QComboBox*>("cmbSearchHowConditions")->setCurrentIndex(6);
    auto* what = row->findChild<QLineEdit*>("edtSearchWhatText");
    what->setFocus();
    // Types key by key, as a person would, instead of setting the text at once.
    QTest::keyClicks(what, "Ferr");
    // Stopped after the typing and before the click, so only the search's own request meets the
    // stopped server.
    served->http->stop();
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].text, QStringLiteral("Impossibile connettersi al database!"));
    EXPECT_EQ(form->Grid().rowCount(), 0);
}

TEST_F(SearchWindow, OpeningAFoundRecordClosingAndTheDatabasesClose)
{
    TSQLDocuments d;
    d.Title = "plan";
    const qint64 id = served->db->add(d);
    TSearchAdvancedItemForm* row = form->Items()[0];
    row->ItemEntry(410)->trigger();
    row->findChild<QComboBox*>("cmbSearchHowConditions")->setCurrentIndex(6);
    row->findChild<QLineEdit*>("edtSearchWhatText")->setText("pla");
    child<QPushButton>("btnSearch")->click();
    ASSERT_EQ(form->Grid().rowCount(), 1);

    openAnswer = false;  // refused, or not on its page: nothing happens
    // The refused open leaves the window shown.
    form->grdSearchResultCellDblClick(0);
    EXPECT_TRUE(form->isVisible());
    openAnswer = true;
    form->grdSearchResultCellDblClick(0);
    // Both double clicks reached openRecord with the found record's ID.
    EXPECT_EQ(opened, (QList<QPair<int, qint64>>{{4, id}, {4, id}}));
    EXPECT_FALSE(form->isVisible()) << "shown on its page: the window closes";
    // A row past the end never reaches openRecord: the count stays at two.
    form->grdSearchResultCellDblClick(5);  // no such row
    EXPECT_EQ(opened.size(), 2);

    // Shown again, the results are there; Close only hides.
    form->show();
    // Hiding keeps the results; only the database's close clears them.
    EXPECT_EQ(form->Grid().rowCount(), 1);
    child<QPushButton>("btnClose")->click();
    EXPECT_FALSE(form->isVisible());

    // The database closes: the results go and Search is off.
    form->DatabaseClosed();
    EXPECT_EQ(form->Grid().rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>("btnSearch")->isEnabled());
    // With no client, showing the window leaves Search off.
    clientNow = nullptr;
    form->show();
    EXPECT_FALSE(child<QPushButton>("btnSearch")->isEnabled());
    clientNow = client.get();
    // Hidden first because show() on a window already visible does nothing, so the client would
    // not be checked again.
    form->hide();
    form->show();
    EXPECT_TRUE(child<QPushButton>("btnSearch")->isEnabled());
}

// With the mouse, in the window at its working size: after a click on one
// result, a double click on another opens the one double-clicked.
TEST_F(SearchWindow, AMouseDoubleClickOpensTheRecordOfThatRow)
{
    QList<qint64> ids;
    for (const char* title : {"plan A", "plan B"}) {
        TSQLDocuments d;
        d.Title = title;
        ids << served->db->add(d);
    }
    form->resize(840, 640);
    TSearchAdvancedItemForm* row = form->Items()[0];
    row->ItemEntry(410)->trigger();
    row->findChild<QComboBox*>("cmbSearchHowConditions")->setCurrentIndex(6);
    row->findChild<QLineEdit*>("edtSearchWhatText")->setText("plan");
    child<QPushButton>("btnSearch")->click();
    ASSERT_EQ(form->Grid().rowCount(), 2);
    auto* view = child<QAbstractItemView>("grdSearchResult");
    // Each round first clicks the other row, then double-clicks the target. The record opened must
    // be the one double-clicked, not the one selected before.
    for (int target : {1, 0}) {
        opened.clear();
        // Shown again because a successful open hides the window.
        form->show();
        ASSERT_TRUE(qvtest::clickRow(view, 1 - target));
        ASSERT_TRUE(qvtest::doubleClickCell(view, view->model()->index(target, TSearchForm::clmSearchTitle)));
        EXPECT_EQ(opened, (QList<QPair<int, qint64>>{{4, form->Grid().rowId(target)}})) << target;
    }
    // Both stored documents were found, whatever order the grid lists them in.
    EXPECT_EQ(QSet<qint64>({form->Grid().rowId(0), form->Grid().rowId(1)}), QSet<qint64>(ids.begin(), ids.end()));
}

TEST_F(SearchWindow, SectionsTheUserMayNotReadAreOff)
{
    // Hidden and shown again so the readable sections are worked out anew with `unreadable` set.
    form->hide();
    unreadable = 5;
    form->show();
    auto* list = child<QComboBox>("cmbSearchSection");
    const auto* model = qobject_cast<const QStandardItemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(5)->isEnabled());
    EXPECT_TRUE(model->item(6)->isEnabled());
    EXPECT_FALSE(form->Items()[0]->SectionEntry(500)->isEnabled());
    EXPECT_TRUE(form->Items()[0]->SectionEntry(600)->isEnabled());
}

TEST_F(SearchWindow, TranslatesWithEveryShippedLanguage)
{
    // A second prompter installs itself over the fixture's, so any message raised while switching
    // languages lands here.
    qvtest::ScriptedPrompter quiet;
    for (const char* code : {"it", "en"}) {
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(code)) << code;
        // Retranslates the open windows; no message for either language means both language files
        // load.
        qvi18n::notifyLanguageChanged();
        EXPECT_TRUE(quiet.shownOf(What::Message).isEmpty()) << code;
    }
    form->Items()[0]->ItemEntry(610)->trigger();
    EXPECT_EQ(whereButton(form->Items()[0])->text(), "Notes|Title");
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    qvi18n::notifyLanguageChanged();
    // The row's field label follows the language change, not only the window's fixed texts.
    EXPECT_EQ(whereButton(form->Items()[0])->text(), "Note|Titolo");
    EXPECT_EQ(form->windowTitle(), "Cerca");
    // Back to English so the tests that follow see the texts they expect.
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
    qvi18n::notifyLanguageChanged();
}

}  // namespace
