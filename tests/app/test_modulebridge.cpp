// The modules of the program folder from the main window: stand-in modules
// that record their calls, a library without the exports, and the real
// import library, each copied into the window's program folder.

#include "data/messages.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "frame/modulebridge.h"
#include "network/sessionlog.h"
#include "import/notestyles.h"
#include "platform/richtext/richtext.h"
#include "contacts/contactspage.h"
#include "tests/support/windowsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <array>

namespace {

using qvtest::ScriptedPrompter;

class ModuleBridge : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        qputenv("QV_MODULE_LOG", dir.file(QStringLiteral("calls.log")).toUtf8());
        for (const char* name : {"QV_MODULE_ANSWER", "QV_MODULE_UPDATE", "QV_MODULE_WRITE", "QV_MODULE_THROW"})
            qunsetenv(name);
    }

    // QFile::copy does not overwrite an existing file, so a module can be placed only once unless
    // its file is first removed.
    void place(const char* library, const QString& module)
    {
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(library), dir.file(TModuleBridge::LibraryFileName(module))));
    }
    void placeEverywhere(const char* library)
    {
        for (const char* module : {"qvintake", "qvrenew", "qvoutput", "qvpress"})
            place(library, QString::fromLatin1(module));
    }

    // Each logged call is one line. Empty strings are dropped, including the one after the
    // trailing newline.
    QStringList calls() const
    {
        const QString text = QString::fromUtf8(qvtest::readFile(dir.file(QStringLiteral("calls.log"))));
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Every page loader counts its calls; forced ones apart.
    void countLoads()
    {
        // The order here fixes the index used in loads and forced: 0 projects, 1 contacts, 2
        // agenda, 3 passwords, 4 notes.
        const TWorkPage pages[] = {wpProjects, wpContacts, wpAgenda, wpPasswords, wpNotes};
        for (int i = 0; i < 5; ++i) {
            TPageHooks hooks;
            // i is captured by value, so each hook counts into its own slot. The force argument
            // decides whether the count goes to forced or to loads.
            hooks.Load = [this, i](bool force) { ++(force ? forced : loads)[size_t(i)]; };
            window->SetPageHooks(pages[i], hooks);
        }
    }

    // Every message must carry the program caption and the Error kind. The texts come back in the
    // order they were shown.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& m : prompter.shownOf(ScriptedPrompter::What::Message)) {
            EXPECT_EQ(m.caption, QStringLiteral("Quorvel"));
            EXPECT_EQ(m.kind, qvi18n::MessageKind::Error);
            texts.append(m.text);
        }
        return texts;
    }

    QString languages() const { return dir.file(QStringLiteral("languages")); }

    std::array<int, 5> loads{};
    std::array<int, 5> forced{};
};

TEST_F(ModuleBridge, MissingAndExportlessModulesAreReportedAndNeverCalled)
{
    countLoads();
    const auto runAll = [this] {
        window->mnuImportClick();
        window->mnuExportClick();
        window->mnuPrintClick();
        // The four actions run in this order, so messages name intake, output, press, then renew.
        EXPECT_FALSE(window->CheckForUpdate(false, true));
    };
    runAll();
    EXPECT_EQ(messages(), QStringList({MSG_DLLNOTFOUND + " - libqvintake.so", MSG_DLLNOTFOUND + " - libqvoutput.so",
                                       MSG_DLLNOTFOUND + " - libqvpress.so", MSG_DLLNOTFOUND + " - libqvrenew.so"}));
    prompter.clear();
    // The timer's check meets the same missing module as the menu check, but shows nothing.
    window->UpdateTimerTimer();
    EXPECT_TRUE(prompter.shown().isEmpty()) << "the timer's check is silent";

    // The bare module exists but lacks the exports, so "not found" becomes "not loaded".
    placeEverywhere(QV_BARE_MODULE);
    runAll();
    EXPECT_EQ(messages(), QStringList({MSG_DLLNOTLOAD + " - libqvintake.so", MSG_DLLNOTLOAD + " - libqvoutput.so",
                                       MSG_DLLNOTLOAD + " - libqvpress.so", MSG_DLLNOTLOAD + " - libqvrenew.so"}));
    prompter.clear();
    window->UpdateTimerTimer();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_TRUE(calls().isEmpty());
    // No module code ran, so no page was reloaded and no alert opened.
    EXPECT_EQ(loads, (std::array<int, 5>{}));
    EXPECT_TRUE(window->OpenAlerts().isEmpty());

    // A file of that name that is no library at all.
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("libqvintake.so"))));
    // A plain text file with the library's name must also be reported as not loaded.
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("libqvintake.so")), "not a library"));
    prompter.clear();
    window->mnuImportClick();
    EXPECT_EQ(messages(), QStringList({MSG_DLLNOTLOAD + " - libqvintake.so"}));
}

TEST_F(ModuleBridge, TheImportAnswerReloadsItsPageWithoutForce)
{
    place(QV_TEST_MODULE, QStringLiteral("qvintake"));
    countLoads();
    struct Case {
        int answer;
        int page;  // index into loads, -1: none
    };
    // Answers 0 to 4 pick the page with the same index. Answer -1 and answer 7 reload nothing.
    const Case cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Reset on each pass so the expected array describes this answer alone.
        loads = {};
        qputenv("QV_MODULE_ANSWER", QByteArray::number(c.answer));
        window->mnuImportClick();
        std::array<int, 5> expected{};
        if (c.page >= 0)
            expected[size_t(c.page)] = 1;
        EXPECT_EQ(loads, expected);
    }
    EXPECT_EQ(forced, (std::array<int, 5>{}));
    // One logged call per case, seven in all. The first shows the arguments passed: languages
    // folder, language code, then "entry".
    ASSERT_EQ(calls().size(), 7);
    EXPECT_EQ(calls()[0], "DLLImport|" + languages() + "|en|entry");
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_F(ModuleBridge, AnUpdateFoundByTheTimerAlertsOnceAndStopsIt)
{
    place(QV_TEST_MODULE, QStringLiteral("qvrenew"));
    // The first check runs with QV_MODULE_UPDATE unset, so it finds nothing and opens no alert.
    EXPECT_FALSE(window->CheckForUpdate(false, true));
    EXPECT_TRUE(window->OpenAlerts().isEmpty());

    qputenv("QV_MODULE_UPDATE", "1");
    // The timer is started by hand so the test can see the tick stop it.
    window->UpdateCheckTimer()->start();
    window->UpdateTimerTimer();
    ASSERT_EQ(window->OpenAlerts().size(), 1);
    EXPECT_EQ(window->OpenAlerts()[0]->Title(), MSG_UPDATECAPTION);
    EXPECT_FALSE(window->UpdateCheckTimer()->isActive());
    // The first line comes from the explicit check and the second from the timer's tick. They
    // differ only in the fourth field, 0 versus 1.
    EXPECT_EQ(calls(), QStringList({"DLLCheckUpdate|" + languages() + "|en|0|1.99.55",
                                    "DLLCheckUpdate|" + languages() + "|en|1|1.99.55"}));
    EXPECT_TRUE(prompter.shownOf(ScriptedPrompter::What::Message).isEmpty());
}

TEST_F(ModuleBridge, AModuleThatThrowsIsReportedByNameAndTheProgramGoesOn)
{
    placeEverywhere(QV_TEST_MODULE);
    countLoads();
    struct Case {
        const char* thrown;  // QV_MODULE_THROW
        const char* reason;  // what the log says the module threw
    };
    // "std" and "int" make the module throw different kinds of exception. The log must name the
    // reason for each: the exception's message, or "unknown exception".
    for (const Case& c : {Case{"std", "the module broke"}, Case{"int", "unknown exception"}}) {
        SCOPED_TRACE(c.thrown);
        qputenv("QV_MODULE_THROW", c.thrown);
        // A successful import with this answer would reload contacts, so zero loads shows the
        // failed import was not treated as an answer.
        qputenv("QV_MODULE_ANSWER", "1");
        prompter.clear();
        // Cleared on each pass so the size of 4 counts only this pass's four failures.
        window->SessionLog().clear();
        window->mnuImportClick();
        window->mnuExportClick();
        window->mnuPrintClick();
        EXPECT_FALSE(window->CheckForUpdate(false, true));
        const QString failed = QStringLiteral("The module stopped with an error! - ");
        EXPECT_EQ(messages(), QStringList({failed + "libqvintake.so", failed + "libqvoutput.so",
                                           failed + "libqvpress.so", failed + "libqvrenew.so"}));
        const QStringList log = window->SessionLog().lines();
        ASSERT_EQ(log.size(), 4);
        for (const QString& module : {"qvintake", "qvoutput", "qvpress", "qvrenew"})
            EXPECT_EQ(log.filter(QStringLiteral("Module lib%1.so failed: %2").arg(module, c.reason)).size(), 1)
                << log.join('\n').toStdString();
        EXPECT_EQ(loads, (std::array<int, 5>{})) << "a failed import reloads nothing";

        // The timer's check shows nothing, and gives up on the checker.
        prompter.clear();
        window->UpdateCheckTimer()->start();
        // A checker that throws stops the timer, so it is not called again on every tick.
        window->UpdateTimerTimer();
        EXPECT_TRUE(prompter.shown().isEmpty());
        EXPECT_FALSE(window->UpdateCheckTimer()->isActive());
        EXPECT_TRUE(window->OpenAlerts().isEmpty());
    }
    // Each pass reaches five exports: import, export, print, the menu check and the timer check.
    // Two passes make 10.
    EXPECT_EQ(calls().size(), 10) << "every export was reached";

    // A checker that is merely absent does not stop the timer.
    qunsetenv("QV_MODULE_THROW");
    // Removing only the checker shows the other case: a missing module leaves the timer running.
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("libqvrenew.so"))));
    window->UpdateCheckTimer()->start();
    window->UpdateTimerTimer();
    EXPECT_TRUE(window->UpdateCheckTimer()->isActive());
}

TEST_F(ModuleBridge, ExportPassesTheTickedContactsAndPrintAndProgramsRunFromTheFolder)
{
    placeEverywhere(QV_TEST_MODULE);
    TContactsPage* page = InstallContactsPage(*window);
    ASSERT_NE(page, nullptr);
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    QList<qint64> ids;
    for (int i = 0; i < 8; ++i) {
        TSQLContacts c;
        c.PrivateLastName = QStringLiteral("Contact %1").arg(i);
        c.FullName = c.PrivateLastName;
        ids.append(client->add(c));
    }
    page->LoadContacts(true);
    TListGridModel& grid = page->Grid();
    ASSERT_EQ(grid.rowCount(), 8);
    // Ticked in reverse: the list follows the grid's order.
    grid.setChecked(grid.rowOfId(ids[6]), true);
    grid.setChecked(grid.rowOfId(ids[2]), true);
    window->mnuExportClick();
    window->mnuPrintClick();
    // For example, ids 3 and 7 give "3, 7".
    const QString ticked = QString::number(ids[2]) + ", " + QString::number(ids[6]);
    EXPECT_EQ(calls(), QStringList({"DLLExport|" + languages() + "|en|entry||" + ticked + "||0|0",
                                    "DLLPrint|" + languages() + "|en|entry|0"}));

    // These three menu items start programs instead of calling modules. The prompter records them,
    // and each path must be inside the program folder.
    window->mnuReportEditorClick();
    window->mnuURLAuthorizationClick();
    window->mnuDatabaseUpdateClick();
    QStringList started;
    for (const auto& p : prompter.shownOf(ScriptedPrompter::What::Program))
        started.append(p.text);
    EXPECT_EQ(started, QStringList({dir.file("qvdesign"), dir.file("qvauth"), dir.file("qvdbfix")}));
}

TEST_F(ModuleBridge, AContactWrittenThroughTheEntryShowsAfterTheUnforcedReload)
{
    place(QV_TEST_MODULE, QStringLiteral("qvintake"));
    TContactsPage* page = InstallContactsPage(*window);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(openNewDatabase(), nullptr);
    page->LoadContacts(true);
    ASSERT_EQ(page->Grid().rowCount(), 0);
    qputenv("QV_MODULE_WRITE", "1");
    qputenv("QV_MODULE_ANSWER", "1");
    window->mnuImportClick();
    ASSERT_EQ(page->Grid().rowCount(), 1);
    bool shown = false;
    // Every column is searched, so the test does not depend on which column holds the name.
    for (int c = 0; c < page->Grid().columnCount(); ++c)
        shown = shown || page->Grid().text(0, c) == QStringLiteral("Person");
    EXPECT_TRUE(shown);
}

// Acts on the real wizard once its modal loop runs.
void whenWizardShows(std::function<void(QWidget&)> act)
{
    // mnuImportClick blocks inside the wizard's modal loop, so the test can only act from a timer
    // that fires within that loop. It polls every 10 ms for a visible ImportForm. It stops and
    // deletes itself before acting, so act runs once.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("ImportForm") && w->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(*w);
                return;
            }
        }
    });
    poll->start(10);
}

void click(QWidget& form, const char* name)
{
    // QPushButton::click triggers the button directly, with no mouse events. The ASSERT returns
    // only from this helper.
    auto* b = form.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

TEST_F(ModuleBridge, TheRealLibraryAnswersCancelAndTheDestinationOnClose)
{
    place(QV_IMPORT_LIBRARY, QStringLiteral("qvintake"));
    ASSERT_NE(openNewDatabase(), nullptr);
    countLoads();
    bool headerPicture = false;
    whenWizardShows([&](QWidget& form) {
        const auto* picture = form.findChild<QLabel*>(QStringLiteral("imgHeader"));
        // The check passes only when the header label has a picture no wider than 32 pixels.
        headerPicture = picture && !picture->pixmap().isNull() && picture->pixmap().width() <= 32;
        click(form, "btnCancel");
    });
    window->mnuImportClick();
    // Cancel answers no destination, so no page is reloaded.
    EXPECT_EQ(loads, (std::array<int, 5>{}));
    EXPECT_TRUE(headerPicture) << "the header band shows its picture";

    // Outlook into Contacts: no reader on this system, so the finish page
    // reports errors; Close still answers Contacts.
    QStringList finish;
    whenWizardShows([&](QWidget& form) {
        auto* destination = form.findChild<QComboBox*>(QStringLiteral("cmbFormatDestination"));
        destination->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. It is
        // emitted by hand so the wizard reacts as if the user had picked the entry.
        emit destination->activated(1);
        auto* type = form.findChild<QComboBox*>(QStringLiteral("cmbFormatInputType"));
        type->setCurrentText(QStringLiteral("Outlook"));
        emit type->activated(type->currentIndex());
        click(form, "btnNext");
        click(form, "btnNext");
        finish = form.findChild<QPlainTextEdit*>(QStringLiteral("memResult"))->toPlainText().split('\n');
        click(form, "btnClose");
    });
    window->mnuImportClick();
    // Only the first two lines of the finish page are checked.
    EXPECT_EQ(finish.mid(0, 2), QStringList({"Imported 0/0 items.", "Import completed with errors."}));
    // Closing after the failed import still reloads contacts once, index 1, and without force.
    EXPECT_EQ(loads, (std::array<int, 5>{0, 1, 0, 0, 0}));
}

TEST_F(ModuleBridge, ThreeContactsOfAVCardFileShowAfterClose)
{
    place(QV_IMPORT_LIBRARY, QStringLiteral("qvintake"));
    TContactsPage* page = InstallContactsPage(*window);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(openNewDatabase(), nullptr);
    page->LoadContacts(true);
    const QString file = dir.file(QStringLiteral("people.vcf"));
    // Three cards. The first last name is UTF-8 with a non-ASCII letter, and the third has only
    // ORG, so it has no N line.
    ASSERT_TRUE(qvtest::writeFile(file, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Niccol\xC3\xB2;Mario;;;\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme;Sales\r\nEND:VCARD\r\n"));
    whenWizardShows([&](QWidget& form) {
        auto* destination = form.findChild<QComboBox*>(QStringLiteral("cmbFormatDestination"));
        destination->setCurrentIndex(1);
        emit destination->activated(1);
        auto* type = form.findChild<QComboBox*>(QStringLiteral("cmbFormatInputType"));
        type->setCurrentText(QStringLiteral("vCard files (*.vcf; *.vcard)"));
        emit type->activated(type->currentIndex());
        form.findChild<QLineEdit*>(QStringLiteral("edtFormatFilename"))->setText(file);
        click(form, "btnNext");
        click(form, "btnClose");
    });
    window->mnuImportClick();
    ASSERT_EQ(page->Grid().rowCount(), 3);
    QStringList lastNames;
    // Takes the first non-empty cell of each row as that row's name. The search is independent of
    // column layout.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < page->Grid().columnCount(); ++c)
            if (!page->Grid().text(r, c).isEmpty()) {
                lastNames.append(page->Grid().text(r, c));
                break;
            }
    }
    // The non-ASCII last name must come back as the same character.
    EXPECT_TRUE(lastNames.contains(QStringLiteral("Niccol\u00F2"))) << lastNames.join(',').toStdString();
}

// A note made from a text file carries the notes' style sheet, and reads
// back with it.
TEST_F(ModuleBridge, ANoteFromATextFileCarriesTheNotesStyleSheet)
{
    place(QV_IMPORT_LIBRARY, QStringLiteral("qvintake"));
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    const QString folder = dir.file(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(qvtest::writeFile(folder + QStringLiteral("/hello.txt"), "Hello\r\nworld\r\n"));
    QString finish;
    whenWizardShows([&](QWidget& form) {
        auto* destination = form.findChild<QComboBox*>(QStringLiteral("cmbFormatDestination"));
        // Destination index 4 sends the import to notes, unlike index 1 used for contacts.
        destination->setCurrentIndex(4);
        emit destination->activated(4);
        auto* type = form.findChild<QComboBox*>(QStringLiteral("cmbFormatInputType"));
        type->setCurrentText(QStringLiteral("Text files (*.txt)"));
        emit type->activated(type->currentIndex());
        form.findChild<QLineEdit*>(QStringLiteral("edtFormatFilename"))->setText(folder + QStringLiteral("/hello.txt"));
        click(form, "btnNext");
        finish = form.findChild<QPlainTextEdit*>(QStringLiteral("memResult"))->toPlainText();
        click(form, "btnClose");
    });
    window->mnuImportClick();
    const auto rows = client->query(QStringLiteral("SELECT Note FROM Notes"));
    ASSERT_TRUE(rows);
    // If no note was written, the wizard's finish text is printed to show why.
    ASSERT_EQ(rows->rowCount(), 1) << finish.toStdString();
    QTextDocument note;
    // The stored note must parse as rich text before its text and style sheet can be compared.
    ASSERT_TRUE(richtext::readRtfText(rows->text(0, 0), &note));
    EXPECT_TRUE(note.toPlainText().startsWith(QStringLiteral("Hello"))) << note.toPlainText().toStdString();
    // The note's style sheet must equal the one the import library defines for notes.
    EXPECT_EQ(richtext::styleSheet(&note), qvintake::NoteStyleSheet());
}

}  // namespace
