// The notes page: the tree, its adds, deletes and search, and above all that
// the editor's text is only ever written into the note it was loaded from,
// after one question, at every point that clears the editor.

#include "records/noteslogic.h"
#include "records/notespage.h"
#include "richedit/richedit.h"
#include "richedit/richeditorform.h"
#include "platform/richtext/richtext.h"
#include "tests/accounting/test_accounting_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QSplitter>
#include <QTextCursor>
#include <QTextTable>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <tuple>

namespace accountingtest {
namespace {

using namespace qvnotes;

class NotesPageTest : public AccountingDatabase {
protected:
    struct Harness {
        explicit Harness(orm::RestClient* client)
        {
            TAccountingPageContext context;
            context.client = [client] { return client; };
            context.checkAccess = [this](int code) {
                gateCodes << code;
                return granted;
            };
            context.cache = &cache;
            page = std::make_unique<TNotesPage>(std::move(context));
            page->LoadNotes(true);
        }
        TRichEditorForm& editor() const { return *page->NoteEditor(); }
        QString text() const { return editor().PlainText(); }
        void type(const QString& s) const
        {
            QTextCursor c = editor().rtfEditor->textCursor();
            c.movePosition(QTextCursor::End);
            c.insertText(s);
        }
        void click(qint64 id) const
        {
            page->SelectId(id);
            page->grdNotesCellClick(page->RowOfId(id));
        }
        QStringList shown() const
        {
            QStringList out;
            for (QTreeWidgetItem* item : page->Rows()) {
                int depth = 0;
                for (auto* p = item->parent(); p; p = p->parent())
                    ++depth;
                out << QString(depth, QLatin1Char(' ')) + item->text(1) + ":" + item->text(2);
            }
            return out;
        }
        TPageQueryCache cache;
        bool granted = true;
        QList<int> gateCodes;
        std::unique_ptr<TNotesPage> page;
    };

    qint64 row(qint64 parent, int kind, const QString& title, const QString& text = {})
    {
        TSQLNotes n;
        n.Parent = qint32(parent);
        n.Kind = kind;
        n.Title = title;
        if (!text.isEmpty()) {
            n.Note = QStringLiteral("{\\rtf1\\ansi ") + text + QStringLiteral("\\par}");
            n.Text = text;
        }
        return db->add(n);
    }
    TSQLNotes stored(qint64 id)
    {
        TSQLNotes n;
        EXPECT_TRUE(db->retrieve(id, n)) << id;
        return n;
    }
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        folder = row(-1, kFolder, "Work");
        a = row(folder, kNote, "Alpha", "alpha");
        b = row(-1, kNote, "Beta", "beta");
    }
    qint64 folder = 0, a = 0, b = 0;
    qvtest::ScriptedPrompter prompter;
};

// A prompter whose message box takes the mouse button's release, as a real
// box shown during a press does.
class ReleaseTakingPrompter : public qvtest::ScriptedPrompter {
public:
    std::function<void()> whileAsking;
    MessageButton message(const qvi18n::MessageRequest& request) override
    {
        if (whileAsking)
            whileAsking();
        return ScriptedPrompter::message(request);
    }
};

TEST_F(NotesPageTest, AClickElsewhereAsksAboutTheChangedNoteThenIsCarriedOut)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* link = new QPushButton(QStringLiteral("Documents"), &window);
    int clicks = 0;
    QObject::connect(link, &QPushButton::clicked, [&clicks] { ++clicks; });
    Harness h(own.get());
    layout->addWidget(h.page.get());
    layout->addWidget(link);
    window.resize(840, 640);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    h.click(a);
    h.editor().rtfEditor->setFocus();
    QTest::keyClicks(h.editor().rtfEditor, "more");
    ASSERT_TRUE(h.editor().Modified);

    ReleaseTakingPrompter asking;
    asking.answerMessage(MessageButton::No);
    asking.whileAsking = [link] { QTest::mouseRelease(link, Qt::LeftButton); };
    QTest::mousePress(link, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(messageTexts(asking), QStringList({MSG_TEXTCHANGED}));
    EXPECT_EQ(clicks, 1) << "the click that left the note";
    EXPECT_FALSE(h.editor().Modified);
}

TEST_F(NotesPageTest, TheTreeAddsDeletesAndSearchesByKindLetter)
{
    const qint64 orphan = row(9999, kNote, "Lost");
    const qint64 odd = row(-1, 7, "Odd");
    Harness h(own.get());
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Work", "  E:Alpha", " E:Beta", " :"}));
    EXPECT_EQ(h.page->RowOfId(orphan), nullptr);
    EXPECT_EQ(h.page->RowOfId(odd)->text(0), QString::number(odd));

    // "Add item" beside a note goes into the note's folder, as "NEW" with
    // empty texts, and is neither selected nor loaded.
    h.click(a);
    h.page->mnuNoteAddItemClick();
    const qint64 added = h.page->Rows()[3]->data(0, Qt::UserRole).toLongLong();
    EXPECT_EQ(h.shown()[3], "  E:NEW");
    EXPECT_EQ(stored(added).Parent, folder);
    EXPECT_TRUE(stored(added).Note.isEmpty() && stored(added).Text.isEmpty());
    EXPECT_EQ(h.page->SelectedId(), a);
    EXPECT_EQ(h.page->LoadedNoteId(), a);
    h.click(added);
    EXPECT_EQ(h.text(), QString());
    EXPECT_TRUE(h.editor().Editable());

    // "Add node" under the root; cancelled or empty adds nothing.
    h.page->SelectId(-1);
    prompter.answerInput(std::nullopt);
    h.page->mnuNoteAddNodeClick();
    prompter.answerInput(QString());
    h.page->mnuNoteAddNodeClick();
    prompter.answerInput(QStringLiteral("Home"));
    h.page->mnuNoteAddNodeClick();
    EXPECT_EQ(h.shown().last(), " N:Home");
    EXPECT_EQ(count("Notes"), 7);

    // The search looks at the hidden kind letter only: "e" finds the next note.
    h.page->SelectId(folder);
    static_cast<QLineEdit*>(h.page->findChild<QLineEdit*>("edtNoteSearch"))->setText("e");
    h.page->btnNoteSearchClick();
    EXPECT_EQ(h.page->SelectedId(), a);
    EXPECT_EQ(h.page->LoadedNoteId(), added);  // a search loads nothing
    static_cast<QLineEdit*>(h.page->findChild<QLineEdit*>("edtNoteSearch"))->setText("Alpha");
    h.page->btnNoteSearchClick();
    EXPECT_EQ(prompter.shownOf(What::Beep).size(), 1);

    // Deleting the folder takes the notes below it, the loaded one with its
    // text, without a question about the text.
    h.type("unsaved");
    h.page->SelectId(folder);
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnNoteDeleteClick();
    EXPECT_EQ(messageTexts(prompter).last(), QStringLiteral("Eliminare il nodo selezionato?"));
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " E:Beta", " :", " N:Home"}));
    EXPECT_EQ(count("Notes WHERE ID IN (" + QString::number(folder) + "," + QString::number(a) + ","
                    + QString::number(added) + ")"),
              0);
    EXPECT_EQ(h.page->LoadedNoteId(), -1);
    EXPECT_FALSE(h.editor().Modified);
    EXPECT_FALSE(h.editor().Editable());
    EXPECT_EQ(prompter.shownOf(What::Message).size(), 1);
}

// With the mouse, the page at its working size: a click loads the note
// clicked, also right after a click on another one, and Delete takes the
// row clicked last.
TEST_F(NotesPageTest, AMouseClickLoadsThatNoteAndDeleteTakesIt)
{
    Harness h(own.get());
    h.page->resize(840, 640);
    h.page->show();
    auto* tree = h.page->findChild<QTreeWidget*>("grdNotes");
    ASSERT_NE(tree, nullptr);
    const auto click = [&](qint64 id) {
        return qvtest::clickIndex(tree, tree->indexFromItem(h.page->RowOfId(id)));
    };
    for (const auto& [first, then, text] : {std::tuple{a, b, "beta"}, std::tuple{b, a, "alpha"}}) {
        ASSERT_TRUE(click(first));
        ASSERT_TRUE(click(then));
        EXPECT_EQ(h.page->LoadedNoteId(), then);
        EXPECT_EQ(h.text(), QString::fromLatin1(text));
    }
    ASSERT_TRUE(click(b));
    prompter.answerMessage(MessageButton::Yes);
    h.page->findChild<QPushButton*>("btnNoteDelete")->click();
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Work", "  E:Alpha"}));
    EXPECT_EQ(count("Notes WHERE ID = " + QString::number(b)), 0);
}

// What happens between loading a note and saving it must not move the save
// to another row: a reload that shifts the rows, a click on another note, a
// search, a folder selected.
TEST_F(NotesPageTest, TheTextIsSavedIntoTheNoteItCameFrom)
{
    struct Case {
        const char* name;
        std::function<void(Harness&)> between;
        bool viaClickOnBeta;
    };
    const QList<Case> cases = {
        {"nothing between", [](Harness&) {}, false},
        {"reload with a row added above",
         [this](Harness& h) {
             row(-1, kFolder, "Aaa");
             h.page->LoadNotes(true);
         },
         false},
        {"search selects another note",
         [](Harness& h) {
             h.page->SelectId(-1);
             static_cast<QLineEdit*>(h.page->findChild<QLineEdit*>("edtNoteSearch"))->setText("E");
             h.page->btnNoteSearchClick();
             h.page->btnNoteSearchClick();
         },
         false},
        {"folder selected", [this](Harness& h) { h.page->SelectId(folder); }, false},
        {"click on another note", [](Harness&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Notes SET Note = '', Text = ''")));
        Harness h(own.get());
        h.click(a);
        h.type(QStringLiteral("typed \u20AC"));
        c.between(h);
        prompter.clear();
        prompter.answerMessage(MessageButton::Yes);
        if (c.viaClickOnBeta)
            h.click(b);
        else
            h.page->pnlNoteEditorExit();
        ASSERT_EQ(messageTexts(prompter), QStringList({MSG_TEXTCHANGED}));
        EXPECT_EQ(stored(a).Text, QStringLiteral("typed \u20AC"));
        EXPECT_TRUE(stored(a).Note.startsWith("{\\rtf1"));
        EXPECT_EQ(stored(a).Title, "Alpha");
        EXPECT_EQ(stored(a).Parent, folder);
        EXPECT_EQ(stored(b).Text, QString());
        EXPECT_EQ(stored(folder).Text, QString());
        EXPECT_FALSE(h.editor().Modified);
        EXPECT_EQ(h.page->LoadedNoteId(), c.viaClickOnBeta ? b : a);
        EXPECT_EQ(h.gateCodes.count(91), 1);
    }
}

// A note the server will not take whole (its pictures past the body limit,
// here made small) is told as too large, not as a database out of reach:
// the refusal comes before its body is read, and the client, still sending,
// reads it. The stored note stays, the editor keeps what was typed.
TEST_F(NotesPageTest, ANoteTooLargeToStoreSaysSoAndTheEditorKeepsIt)
{
    orm::HttpServer::Limits limits = served->http->limits();
    limits.signedBodyBytes = 64 * 1024;
    served->http->setLimits(limits);
    ASSERT_TRUE(served->http->start(0, false));
    auto remote = served->client(true);
    Harness h(remote.get());
    h.page->resize(840, 640);
    h.page->show();
    h.click(a);
    h.editor().rtfEditor->setFocus();
    QTest::keyClicks(h.editor().rtfEditor, "typed ");
    h.type(QString(80 * 1024, QLatin1Char('x')));
    ASSERT_TRUE(h.editor().Modified);
    prompter.clear();
    prompter.answerMessage(MessageButton::Yes);
    h.page->pnlNoteEditorExit();
    EXPECT_EQ(messageTexts(prompter), QStringList({MSG_TEXTCHANGED, MSG_DBTOOLARGE}));
    EXPECT_EQ(stored(a).Text, "alpha");
    EXPECT_TRUE(h.text().startsWith(QStringLiteral("typed alpha"))) << h.text().left(20).toStdString();
    EXPECT_TRUE(h.text().endsWith(QStringLiteral("xxx")));
    EXPECT_EQ(h.page->LoadedNoteId(), a);
}

TEST_F(NotesPageTest, EachAnswerLeavesRowsTextAndFlagAsItShould)
{
    struct Case {
        const char* name;
        MessageButton answer;
        bool refuseWrite;
        bool granted;
        bool deletedElsewhere;
        // After a click on Beta:
        QStringList messages;
        QString storedAlpha;
        bool modified;
        qint64 loaded;
    };
    const QList<Case> cases = {
        {"yes", MessageButton::Yes, false, true, false, {MSG_TEXTCHANGED}, "alpha more", false, 0},
        {"no", MessageButton::No, false, true, false, {MSG_TEXTCHANGED}, "", false, 0},
        {"failed write", MessageButton::Yes, true, true, false, {MSG_TEXTCHANGED, MSG_DBNOTCONNECTION}, "", true, -1},
        {"deleted elsewhere", MessageButton::Yes, false, true, true, {MSG_TEXTCHANGED, MSG_ITEMDELETED}, "", true,
         -1},
        {"gate refused", MessageButton::Yes, false, false, false, {}, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_notes")));
        TSQLNotes fresh = stored(a);
        fresh.Note = QStringLiteral("{\\rtf1\\ansi alpha\\par}");
        fresh.Text.clear();
        ASSERT_TRUE(db->update(fresh));
        Harness h(own.get());
        h.click(a);
        EXPECT_EQ(h.text(), "alpha");
        EXPECT_FALSE(h.editor().Modified);
        h.type(" more");
        EXPECT_TRUE(h.editor().Modified);
        if (c.refuseWrite)
            ASSERT_TRUE(db->execute(QStringLiteral("CREATE TRIGGER refuse_notes BEFORE UPDATE ON Notes BEGIN "
                                                   "SELECT RAISE(ABORT, 'refused'); END")));
        qint64 alpha = a;
        if (c.deletedElsewhere)
            ASSERT_TRUE(db->remove(TSQLNotes::info(), a));
        h.granted = c.granted;
        prompter.clear();
        prompter.answerMessage(c.answer);
        h.click(b);
        EXPECT_EQ(messageTexts(prompter), c.messages);
        if (!c.deletedElsewhere)
            EXPECT_EQ(stored(a).Text, c.storedAlpha);
        const qint64 loaded = c.loaded == 0 ? b : alpha;
        EXPECT_EQ(h.page->LoadedNoteId(), c.granted ? loaded : b);
        if (c.loaded == -1) {
            // The text is kept, changed, and its note's row selected again.
            EXPECT_EQ(h.text(), "alpha more");
            EXPECT_EQ(h.page->SelectedId(), alpha);
        } else {
            EXPECT_EQ(h.text(), "beta");
        }
        EXPECT_EQ(h.editor().Modified, c.modified);
        if (c.deletedElsewhere)
            a = row(folder, kNote, "Alpha", "alpha");
    }
}

TEST_F(NotesPageTest, ClearingPointsAskOnceAndNeverForAFolder)
{
    Harness h(own.get());
    // A folder or the root leaves the editor empty and read-only: nothing
    // typed there can reach a row.
    for (qint64 id : {folder, qint64(-1)}) {
        h.click(id);
        EXPECT_FALSE(h.editor().Editable());
        EXPECT_TRUE(h.editor().rtfEditor->isReadOnly());
        h.editor().Modified = true;
        EXPECT_EQ(h.page->SaveCurrentNote(), TNotesPage::SaveResult::Nothing);
        EXPECT_TRUE(prompter.shown().isEmpty());
        h.editor().Modified = false;
    }

    // The database closes: one question while the client is there, then
    // the editor is empty and the note forgotten.
    h.click(a);
    h.type("!");
    prompter.answerMessage(MessageButton::Yes);
    h.page->Leave();
    EXPECT_EQ(messageTexts(prompter), QStringList({MSG_TEXTCHANGED}));
    EXPECT_EQ(stored(a).Text, "alpha!");
    EXPECT_EQ(h.page->LoadedNoteId(), -1);
    EXPECT_EQ(h.text(), QString());

    // Nothing changed: nothing asked anywhere.
    prompter.clear();
    h.click(b);
    h.page->pnlNoteEditorExit();
    h.page->Leave();
    h.click(a);
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_F(NotesPageTest, FocusLeavingThePanelForTheWindowAsksButTheEditorsOwnWindowsDoNot)
{
    Harness h(own.get());
    h.page->show();
    QApplication::setActiveWindow(h.page.get());
    QCoreApplication::processEvents();
    h.click(a);
    h.editor().rtfEditor->setFocus();
    QCoreApplication::processEvents();
    h.type("?");
    // A dialog of the editor is a window of its own.
    QDialog dialog(h.page.get());
    auto* box = new QLineEdit(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    box->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_TRUE(h.editor().Modified);
    dialog.hide();
    QApplication::setActiveWindow(h.page.get());
    h.editor().rtfEditor->setFocus();
    QCoreApplication::processEvents();
    // The search box of the page is another part of the window.
    prompter.answerMessage(MessageButton::Yes);
    h.page->findChild<QLineEdit*>("edtNoteSearch")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(messageTexts(prompter), QStringList({MSG_TEXTCHANGED}));
    EXPECT_EQ(stored(a).Text, "alpha?");
}

TEST_F(NotesPageTest, PlainTextIsTheSameAtAnyWidth)
{
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve ") .repeated(8);
    TSQLNotes n = stored(a);
    n.Note = QStringLiteral("{\\rtf1\\ansi ") + words + QStringLiteral("\\par second\\par}");
    ASSERT_TRUE(db->update(n));
    Harness h(own.get());
    h.page->resize(300, 400);
    h.click(a);
    h.editor().rtfEditor->resize(150, 300);
    const QString narrow = h.text();
    h.editor().rtfEditor->resize(1200, 300);
    EXPECT_EQ(h.text(), narrow);
    EXPECT_EQ(narrow, words + QStringLiteral("\r\nsecond"));

    // A 2 x 2 table: four cell texts between three CR LF pairs.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable* t = c.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText("a");
    t->cellAt(0, 1).firstCursorPosition().insertText("b");
    t->cellAt(1, 0).firstCursorPosition().insertText("c");
    t->cellAt(1, 1).firstCursorPosition().insertText("d");
    EXPECT_EQ(richtext::plainText(&doc), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

TEST_F(NotesPageTest, TheHeaderKeepsItsHeightAndTheTreeTakesTheRest)
{
    Harness h(own.get());
    h.page->resize(760, 900);
    h.page->show();
    QApplication::processEvents();
    auto* text = h.page->findChild<QLabel*>("lblNotesHeaderText");
    auto* split = h.page->findChild<QSplitter*>("splNotes");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(split, nullptr);
    EXPECT_LE(text->height(), text->sizeHint().height() + 4);
    EXPECT_GT(split->height(), 700);
}

}  // namespace
}  // namespace accountingtest
