// The notes' editor and the documents page as a person uses them in the main
// window at 840 x 640: the editor's Ctrl+B changes the note only while its
// text has the focus; a paste takes only what the clipboard carries (never a
// file its HTML names, never a picture over the limit) and says what it did
// not take; links read from RTF look like links. The documents page enables
// Export with Edit after a reload, its progress window never stands in front
// of a message, and a user who may read only notes opens the tools on them.

#include "data/messages.h"
#include "data/records.h"
#include "platform/orm/restclient.h"
#include "frame/listpage.h"
#include "platform/orm/database.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "records/passwordspage.h"
#include "richedit/richedit.h"
#include "richedit/richeditorform.h"
#include "tests/support/windowsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

using qvtest::ScriptedPrompter;

// Runs three rounds of pending events, so that events posted while handling an earlier round, such
// as a focus change after a click, are also done before the test reads the widgets.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Encodes an 8 by 8 picture of one flat colour as PNG bytes in memory; it is tiny, far below the
// 33 MB and 40 MB pictures the refusal cases build, so a paste of it must be taken.
QByteArray png(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pictures a document shows.
int picturesIn(const QTextDocument& doc)
{
    // Adds fragment lengths rather than counting fragments: each inline image occupies one
    // character of a QTextDocument, and neighbouring images with the same format can share one
    // fragment, so two such pictures give one fragment of length 2 and still count as 2.
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            n += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
    return n;
}

// Fixture on top of the window harness: it installs the record pages, opens a local database, adds
// one note and one document through the client, reloads the pages and shows the main window
// active, so the tests drive it only through clicks and keys.
class WindowsInUse : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        documents = InstallDocumentsPage(*window);
        // The passwords page is installed too, but no test keeps a pointer to it.
        InstallPasswordsPage(*window);
        notes = InstallNotesPage(*window);
        ASSERT_TRUE(window->Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), true, true, {}, {}, false));
        orm::RestClient* client = window->Session().DatabaseClient();
        ASSERT_NE(client, nullptr);
        // A top-level note (Parent -1) whose RTF and stored plain text agree, so once loaded the
        // editor's text is exactly "Testo del verbale", which the first test asserts before
        // anything else.
        TSQLNotes note;
        note.Parent = -1;
        note.Kind = 1;
        note.Title = QStringLiteral("Verbale");
        note.Note = QStringLiteral("{\\rtf1 Testo del verbale}");
        note.Text = QStringLiteral("Testo del verbale");
        ASSERT_GT(client->add(note), 0);
        // The only document row: the grid test expects exactly one row and clicks it.
        TSQLDocuments document;
        document.Title = QStringLiteral("Capitolato");
        document.RevisionDate = QStringLiteral("2026-01-02T00:00:00");
        document.Filename = QStringLiteral("a.txt");
        document.Size = QStringLiteral("1KB");
        ASSERT_GT(client->add(document), 0);
        // Reloads the pages from the database; the rows were added through the client after the
        // pages were installed, so without this the tree and grid would not list them.
        window->mnuForceDataUpdateClick();
        window->resize(840, 640);
        window->show();
        // The keys go where the focus is: the window is the active one.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        settle();
    }

    // Clicks at the centre of the widget unless a point is given; because a null QPoint means
    // centre, the top-left corner (0,0) can never be clicked explicitly. A failed ASSERT only
    // leaves this helper, so the calling test goes on.
    void click(QWidget* w, QPoint at = {})
    {
        ASSERT_NE(w, nullptr);
        // Offscreen, a window is active only when told so.
        if (QApplication::activeWindow() != w->window())
            QApplication::setActiveWindow(w->window());
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }

    void goToTools(const char* link)
    {
        auto* bar = window->findChild<QListWidget*>("outSections");
        // Clicks the item at index 6 of the section list, then the button with the given object
        // name; the point comes from the list's own item rectangle, so it follows the window's
        // layout.
        click(bar->viewport(), bar->visualItemRect(bar->item(6)).center());
        click(window->findChild<QPushButton*>(QString::fromLatin1(link)));
    }

    // The note loaded with a click on its row, then the text clicked.
    TRichEditorForm& openNote()
    {
        goToTools("lnkNotes");
        auto* tree = notes->findChild<QTreeWidget*>("grdNotes");
        // Searches column 2 of the tree, children included, for the exact title; value(0) yields
        // null when nothing matches, which the EXPECT reports and the if keeps from being
        // dereferenced.
        QTreeWidgetItem* row = tree->findItems("Verbale", Qt::MatchRecursive | Qt::MatchExactly, 2).value(0);
        EXPECT_NE(row, nullptr);
        if (row) {
            // Scrolling first brings the row's rectangle inside the viewport, so the click lands
            // on the row.
            tree->scrollToItem(row);
            click(tree->viewport(), tree->visualItemRect(row).center());
        }
        TRichEditorForm& editor = *notes->NoteEditor();
        // Clicking the text gives it the focus, which the Ctrl+B test needs before its first key.
        click(editor.rtfEditor->viewport());
        return editor;
    }

    TDocumentsPage* documents = nullptr;
    TNotesPage* notes = nullptr;
};

TEST_F(WindowsInUse, CtrlBChangesTheNoteOnlyWhileItsTextHasTheFocus)
{
    TRichEditorForm& editor = openNote();
    ASSERT_EQ(editor.PlainText(), "Testo del verbale");
    QTest::keyClick(editor.rtfEditor, Qt::Key_A, Qt::ControlModifier);
    // The RTF after selecting but before any formatting key: the baseline the keys sent to the
    // other widgets are compared with.
    const QString loaded = editor.Rtf();

    // The search box and the notes' tree: the keys are theirs.
    auto* search = notes->findChild<QLineEdit*>("edtNoteSearch");
    auto* tree = notes->findChild<QTreeWidget*>("grdNotes");
    QTreeWidgetItem* row = tree->findItems("Verbale", Qt::MatchRecursive | Qt::MatchExactly, 2).value(0);
    ASSERT_NE(row, nullptr);
    // The click point of each place: the search box's centre and the note's own row, whose
    // rectangle is taken before any of these clicks.
    const std::pair<QWidget*, QPoint> places[] = {{search, search->rect().center()},
                                                  {tree->viewport(), tree->visualItemRect(row).center()}};
    for (const auto& [elsewhere, at] : places) {
        click(elsewhere, at);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Each key goes to whatever widget holds the focus after the click, as a real key press
        // would, not to the editor directly.
        for (Qt::Key key : {Qt::Key_B, Qt::Key_I, Qt::Key_U})
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        EXPECT_EQ(editor.Rtf(), loaded) << elsewhere->objectName().toStdString();
        // Checking Modified as well catches a key that reached the editor's state without changing
        // the RTF it writes.
        EXPECT_FALSE(editor.Modified) << elsewhere->objectName().toStdString();
    }

    // In the text, Ctrl+B makes the selection bold.
    click(editor.rtfEditor->viewport());
    // Back in the text, the same Ctrl+A then Ctrl+B must now reach the editor; the cursor's
    // character format afterwards shows the whole selection bold.
    QTest::keyClick(editor.rtfEditor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor.rtfEditor, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor.rtfEditor->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(editor.Modified);
}

TEST_F(WindowsInUse, APasteTakesOnlyWhatTheClipboardCarriesAndSaysWhatItLeftOut)
{
    // A picture on disk that no paste may carry into the shared database:
    // its own bytes, past the header every PNG shares, mark it.
    const QString secret = dir.file("secret.png");
    // Fills a 32 by 32 picture with a pattern that changes from pixel to pixel, so its PNG
    // compresses to bytes found in no other picture of the test; the middle of those bytes becomes
    // the mark looked for below.
    QImage noise(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x + y * 91) % 256));
    QByteArray secretBytes;
    {
        QBuffer buffer(&secretBytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "PNG"));
    }
    ASSERT_TRUE(qvtest::writeFile(secret, secretBytes));
    // 24 bytes from the middle of the file as 48 hex digits: RTF carries pictures as hex digits,
    // so had the file been embedded this run would appear in the note's RTF; the check ignores
    // case because hex may be written in either.
    const QString secretMark = QString::fromLatin1(secretBytes.mid(secretBytes.size() / 2, 24).toHex());
    const QString secretUrl = QUrl::fromLocalFile(secret).toString();
    const QString inline64 = QString::fromLatin1(png(Qt::green).toBase64());
    // 40 MiB of zeros behind the PNG signature: no real picture, only large enough that the cases
    // expect the too-large message, whether it comes as image data or as base64 inside HTML.
    QByteArray huge(40 * 1024 * 1024, '\0');
    huge.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));

    struct Case {
        const char* name;
        std::function<QMimeData*()> data;
        QString text;      // the note's text after the paste
        int pictures;      // the pictures it shows
        QString message;   // what the user is told ("" none)
    };
    // Each case builds fresh mime data when called, since the clipboard takes ownership of what it
    // is given; text, picture count and message describe the note after this paste alone.
    const Case cases[] = {
        {"HTML naming a local file beside its text",
         [&] {
             auto* m = new QMimeData;
             m->setHtml("<p>Nota <b>urgente</b><img src=\"" + secretUrl + "\"></p>");
             return m;
         },
         "Nota urgente", 0, MSG_TEXTEDITORPASTEADDRESS},
        {"HTML of a local file alone, by path",
         [&] {
             auto* m = new QMimeData;
             m->setHtml("<img src=\"" + secret + "\">");
             return m;
         },
         "", 0, MSG_TEXTEDITORPASTEADDRESS},
        {"a 40 MB picture",
         [&] {
             auto* m = new QMimeData;
             m->setData("image/png", huge);
             return m;
         },
         "", 0, MSG_TEXTEDITORIMAGETOOLARGE},
        {"a 40 MB picture inside HTML",
         [&] {
             auto* m = new QMimeData;
             m->setHtml("<p>x</p><img src=\"data:image/png;base64," + QString::fromLatin1(huge.toBase64()) + "\">");
             return m;
         },
         "", 0, MSG_TEXTEDITORIMAGETOOLARGE},
        {"a picture carried in its HTML",
         [&] {
             auto* m = new QMimeData;
             m->setHtml("<p>Pianta<img src=\"data:image/png;base64," + inline64 + "\"></p>");
             return m;
         },
         "Pianta", 1, ""},
        {"a picture copied alone",
         [&] {
             auto* m = new QMimeData;
             m->setData("image/png", png(Qt::blue));
             return m;
         },
         "", 1, ""},
    };
    TRichEditorForm& editor = openNote();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the note before each paste keeps one case's text or pictures from counting in
        // the next.
        QTest::keyClick(editor.rtfEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor.rtfEditor, Qt::Key_Delete);
        // The RTF of the empty note: a paste that takes nothing must leave exactly this.
        const QString before = editor.Rtf();
        // Forgetting earlier messages makes told list only what this paste said.
        prompter.clear();
        QApplication::clipboard()->setMimeData(c.data());
        QTest::keyClick(editor.rtfEditor, Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(editor.PlainText(), c.text);
        EXPECT_EQ(picturesIn(*editor.rtfEditor->document()), c.pictures);
        // Collects the texts of the messages shown during this paste; in the first case that is
        // one address message while "Nota urgente" is still pasted, without its picture.
        const QStringList told = [&] {
            QStringList t;
            for (const auto& s : prompter.shownOf(ScriptedPrompter::What::Message))
                t << s.text;
            return t;
        }();
        EXPECT_EQ(told, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Only a paste expected to take nothing must leave the RTF as it was; the other cases are
        // judged by text and picture count.
        if (c.text.isEmpty() && c.pictures == 0)
            EXPECT_EQ(editor.Rtf(), before) << "a refused paste changed the note";
        // Whatever was pasted, the file on disk never reaches the note.
        const QString rtf = editor.Rtf();
        EXPECT_FALSE(rtf.contains(secretMark, Qt::CaseInsensitive));
    }
}

TEST_F(WindowsInUse, APictureOverTheLimitIsRefusedByInsertAsByPaste)
{
    TRichEditorForm& editor = openNote();
    // Writes the PNG signature, then lets resize pad the file with zeros to 33 MiB, which makes a
    // large file without building its content in memory.
    const QString big = dir.file("big.png");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n", 8);
    ASSERT_TRUE(file.resize(33 * 1024 * 1024));
    file.close();
    const QString before = editor.Rtf();
    // The next file question is answered with this path, so the insert-picture command picks the
    // big file with no dialog shown.
    prompter.answerFile(big);
    editor.mnuInsertImageClick();
    // Refused, the note's RTF is unchanged, and exactly one message, the too-large one, was shown.
    EXPECT_EQ(editor.Rtf(), before);
    ASSERT_EQ(prompter.shownOf(ScriptedPrompter::What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(ScriptedPrompter::What::Message)[0].text, MSG_TEXTEDITORIMAGETOOLARGE);
}

TEST_F(WindowsInUse, LinksReadFromRtfLookLikeLinks)
{
    TRichEditorForm& editor = openNote();
    struct Case {
        const char* name;
        QString rtf;
        QColor colour;
        bool underline;
    };
    // The first link has no colour or underline of its own and must come out blue and underlined;
    // the second takes colour 1 of its colour table, (200, 0, 0), which must be kept while the
    // underline is still added.
    const Case cases[] = {
        {"a link with no look of its own",
         "{\\rtf1 Vedi {\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt sito}} ora}", QColor(0, 0, 255),
         true},
        {"a link the file coloured",
         "{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}Vedi {\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}"
         "{\\fldrslt\\cf1 sito}} ora}",
         QColor(200, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads over the previous one, so the checks below concern this case's RTF
        // alone.
        editor.LoadRtf(c.rtf);
        const QTextCursor link = editor.rtfEditor->document()->find("sito");
        ASSERT_FALSE(link.isNull());
        const QTextCharFormat f = link.charFormat();
        EXPECT_TRUE(f.isAnchor());
        EXPECT_EQ(f.foreground().color(), c.colour);
        EXPECT_EQ(f.fontUnderline(), c.underline);
        // The word after the link must not inherit its underline, which shows the link's format
        // ends with the field.
        const QTextCursor plain = editor.rtfEditor->document()->find("ora");
        EXPECT_FALSE(plain.charFormat().fontUnderline());
        // Styling the links while loading must neither make the note differ from what was loaded
        // nor leave a step that Undo could take back.
        EXPECT_FALSE(editor.DiffersFromLoaded());
        EXPECT_FALSE(editor.rtfEditor->document()->isUndoAvailable());
    }
}

TEST_F(WindowsInUse, AClickOnTheRowStillSelectedAfterAReloadEnablesExportWithEdit)
{
    goToTools("lnkDocuments");
    // Looked up as a plain item view, since only its model, viewport and visual rectangles are
    // used.
    auto* grid = documents->findChild<QAbstractItemView*>("grdDocuments");
    auto* edit = documents->findChild<QPushButton*>("btnDocumentEdit");
    auto* remove = documents->findChild<QPushButton*>("btnDocumentDelete");
    auto* exportButton = documents->findChild<QPushButton*>("btnDocumentExport");
    ASSERT_TRUE(grid && edit && remove && exportButton);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // Column 4 of the only row; the same index is clicked before and after the reload.
    const QModelIndex title = grid->model()->index(0, 4);
    click(grid->viewport(), grid->visualRect(title).center());
    EXPECT_TRUE(edit->isEnabled() && remove->isEnabled() && exportButton->isEnabled());

    window->mnuForceDataUpdateClick();
    settle();
    // Right after the reload, before any new click, Edit and Export must agree, whichever state
    // the reload left them in.
    EXPECT_EQ(edit->isEnabled(), exportButton->isEnabled());
    // A second click on the row still selected must enable all three buttons again.
    click(grid->viewport(), grid->visualRect(title).center());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());
}

// A prompter that notes whether a progress window was showing when each
// message came.
class ProgressWatchingPrompter : public ScriptedPrompter {
public:
    // At the moment each message is asked for, looks among the top-level widgets for any visible
    // progress dialog, records the answer in order, then lets the scripted prompter answer as
    // usual.
    qvi18n::MessageButton message(const qvi18n::MessageRequest& request) override
    {
        bool progress = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            progress = progress || (qobject_cast<QProgressDialog*>(w) && w->isVisible());
        withProgress << progress;
        return ScriptedPrompter::message(request);
    }
    QList<bool> withProgress;
};

TEST_F(WindowsInUse, TheFileIsTooLargeStandsAloneWithoutTheProgressWindow)
{
    goToTools("lnkDocuments");
    ProgressWatchingPrompter watcher;
    const QString path = dir.file("drawing.dwg");
    ASSERT_TRUE(qvtest::writeFile(path, "small"));
    bool opened = false;
    // The hook is called for the modal dialogs the test meets; the opened flag makes only the
    // first one, opened by the Add button, be driven, and every later one is left alone.
    inModal = [&](QDialog& d) {
        if (opened)
            return;
        opened = true;
        // The file question that the item-file button raises is answered with the small file,
        // which is then grown to 51 MiB before OK, so the size must be checked at OK and not only
        // when the file is chosen.
        watcher.answerFile(path);
        click(d.findChild<QWidget*>("btnItemFile"));
        // The file grows past the archive's limit before OK.
        QFile grown(path);
        ASSERT_TRUE(grown.resize(51 * 1024 * 1024));
        click(d.findChild<QPushButton*>("btnOK"));
        // After refusing the file the editor must stay open for another choice.
        EXPECT_TRUE(d.isVisible()) << "the editor closed on a refused file";
    };
    click(documents->findChild<QPushButton*>("btnDocumentAdd"));
    ASSERT_TRUE(opened);
    const auto told = watcher.shownOf(ScriptedPrompter::What::Message);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text, MSG_DOCUMENTTOOLARGE);
    // One entry, false: the single message came while no progress dialog was visible.
    EXPECT_EQ(watcher.withProgress, QList<bool>{false});
}

}  // namespace
