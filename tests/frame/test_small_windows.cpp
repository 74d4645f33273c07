// The about box, the copy to a drive and the chat window: the version
// stamp read from a library file, the sibling libraries listed on every
// Check, a copy reported as it went (complete, failed with its paths, or
// cancelled) that never copies into itself and never tears the open
// database, and a chat window that stays on top and does nothing.

#include "data/files.h"
#include "data/messages.h"
#include "data/records.h"
#include "frame/aboutform.h"
#include "frame/chatform.h"
#include "database/usbcopyform.h"
#include "database/usbcopylogic.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

const QString kLibrary = QStringLiteral(QV_PROGRAM_DIR "/libqvintake.so");

template <typename T>
T* child(QWidget& window, const char* name)
{
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// ---------------------------------------------------------------------------
// The version stamp

TEST(FileVersion, ReadsOurStampAndNothingElse)
{
    qvtest::TempDir dir;
    const QByteArray library = qvtest::readFile(kLibrary);
    ASSERT_FALSE(library.isEmpty());
    const QByteArray owner("Quorvel\0", 8);
    const QByteArray stamp = owner + QByteArray(QV_FILE_VERSION) + '\0';
    ASSERT_TRUE(library.contains(stamp));
    QByteArray malformed = library;
    malformed.replace(stamp, owner + QByteArray("2.x.0.5\0", 8));
    QByteArray tooBig = library;
    tooBig.replace(stamp, owner + QByteArray("2.0.0.70000\0", 12));

    const struct {
        const char* name;
        QByteArray bytes;  // written to a file of that name; none: no file
        QString version;
    } cases[] = {
        {"ours.so", library, QStringLiteral(QV_FILE_VERSION)},
        {"malformed.so", malformed, QString()},
        {"toobig.so", tooBig, QString()},
        {"truncated.so", library.left(library.size() / 3), QString()},
        {"header-only.so", library.left(64), QString()},
        {"text.so", "not an ELF file at all", QString()},
        {"fake-elf.so", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(100, '\xff'), QString()},
        {"empty.so", QByteArray(), QString()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qvtest::writeFile(dir.file(c.name), c.bytes));
        EXPECT_EQ(GetFileVersionText(dir.file(c.name)), c.version) << c.name;
    }
    // An ELF file of another: this test program has no stamp.
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), QString());
    EXPECT_EQ(GetFileVersionText(dir.file("missing.so")), QString());
    EXPECT_EQ(GetFileVersionText(dir.path()), QString());
}

// ---------------------------------------------------------------------------
// The about box

TEST(AboutBox, EveryCheckAppendsTheThreeSiblingsAndLinksGoThroughThePrompter)
{
    qvtest::ScriptedPrompter prompter;
    qvtest::TempDir folder;
    ASSERT_TRUE(QFile::copy(kLibrary, folder.file("libqvintake.so")));
    TAboutForm about(folder.path() + '/');
    EXPECT_EQ(child<QLabel>(about, "lblVersionText")->text(), QStringLiteral("2.00 beta 5"));
    EXPECT_TRUE(child<QPlainTextEdit>(about, "memChangelog")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Legend: [+] added [&] modified [#] fixed [-] removed")));

    auto* grid = child<QTreeWidget>(about, "grdLibraries");
    about.btnCheckClick();
    about.btnCheckClick();
    ASSERT_EQ(grid->topLevelItemCount(), 6);
    const QStringList names = {"qvrenew.dll", "qvintake.dll", "qvoutput.dll"};
    for (int row = 0; row < 6; ++row) {
        const QTreeWidgetItem* item = grid->topLevelItem(row);
        const bool there = row % 3 == 1;
        EXPECT_EQ(item->text(1), names[row % 3]) << row;
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), there ? 0 : 1) << row;
        EXPECT_EQ(item->text(2), there ? QStringLiteral(QV_FILE_VERSION) : QString()) << row;
    }

    // The web site and the four credits open through the prompter.
    for (const char* link : {"lnkWebsite", "lnkCreditDatabase", "lnkCreditMenus", "lnkCreditGrids",
                             "lnkCreditTranslations"}) {
        auto* label = child<QLabel>(about, link);
        const QString target = label->text().section('"', 1, 1);
        ASSERT_TRUE(target.startsWith(QStringLiteral("https://"))) << link;
        Q_EMIT label->linkActivated(target);
        EXPECT_EQ(prompter.shownOf(What::Url).last().text, target) << link;
    }
    EXPECT_EQ(prompter.shownOf(What::Url).first().text, kProductWebsite);
}

TEST(SmallWindows, TranslateInEveryShippedLanguageButTheChat)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    qvtest::ScriptedPrompter prompter;
    const struct {
        const char* code;
        const char* about;
        const char* copy;
    } cases[] = {{"it", "Informazioni", "Copia su USB"}, {"en", "About", "Copy to USB"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(languages.setLanguage(QString::fromLatin1(c.code)));
        TAboutForm about(QString{});
        TUsbCopyForm copy(TUsbCopyContext{});
        TChatForm chat;
        for (QWidget* window : std::initializer_list<QWidget*>{&about, &copy})
            EXPECT_TRUE(languages.translateWindow(window)) << c.code << " " << languages.LastError().toStdString();
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.about));
        EXPECT_EQ(copy.windowTitle(), QString::fromUtf8(c.copy));
        // The version label is "Versione:" in every language.
        EXPECT_EQ(child<QLabel>(about, "lblVersion")->text(), QStringLiteral("Versione:"));
        EXPECT_EQ(chat.windowTitle(), QStringLiteral("Chat"));
        EXPECT_EQ(child<QPushButton>(chat, "btnSend")->text(), QStringLiteral("Send"));
    }
}

// ---------------------------------------------------------------------------
// The copy to a drive

TEST(CopyDestination, OnTheDriveAndNeverInsideTheProgramFolder)
{
    const struct {
        const char* root;
        bool useRoot;
        const char* destination;
    } cases[] = {
        {"/media/anna/USB/", false, "/media/anna/USB/quorvelusb/"},
        {"/media/anna/USB", false, "/media/anna/USB/quorvelusb/"},
        {"/media/anna/USB/", true, "/media/anna/USB/"},
        {"/media/anna/USB", true, "/media/anna/USB/"},
        {"/", false, "/quorvelusb/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvusbcopy::CopyDestination(c.root, c.useRoot), c.destination) << c.root << " " << c.useRoot;

    qvtest::TempDir dir;
    const QString program = dir.file("stick/quorvel/");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_EQ(symlink(QFile::encodeName(dir.file("stick")).constData(), QFile::encodeName(dir.file("link")).constData()), 0);
    EXPECT_TRUE(qvusbcopy::InsideProgramFolder(program, program));
    EXPECT_TRUE(qvusbcopy::InsideProgramFolder(program + "quorvelusb/", program));
    EXPECT_TRUE(qvusbcopy::InsideProgramFolder(dir.file("link/quorvel/quorvelusb/"), program));
    EXPECT_FALSE(qvusbcopy::InsideProgramFolder(dir.file("stick/quorvelusb/"), program));
    EXPECT_FALSE(qvusbcopy::InsideProgramFolder(dir.file("stick/quorvel2/"), program));
}

class CopyToDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir.file("program/");
        drive = dir.file("drive/");
        ASSERT_TRUE(QDir().mkpath(program + "languages"));
        ASSERT_TRUE(QDir().mkpath(drive));
        ASSERT_TRUE(qvtest::writeFile(program + "quorvel", QByteArray(300000, 'q')));
        ASSERT_TRUE(qvtest::writeFile(program + "languages/qvmain.it.lng", "[Language]\nName=Italiano\n"));
        ASSERT_TRUE(qvtest::writeFile(program + QStringLiteral("note è.txt"), "àèì"));
    }
    std::unique_ptr<TUsbCopyForm> form(std::function<std::shared_ptr<void>()> hold = {})
    {
        TUsbCopyContext context;
        context.programFolder = program;
        context.drives = [this] { return QStringList{drive, dir.file("other/")}; };
        context.holdStill = std::move(hold);
        auto f = std::make_unique<TUsbCopyForm>(std::move(context));
        f->setResult(-1);
        f->show();
        return f;
    }
    // The files under a folder with their bytes, by relative path.
    static QMap<QString, QByteArray> tree(const QString& folder)
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(QDir(folder).relativeFilePath(path), qvtest::readFile(path));
        }
        return out;
    }

    qvtest::TempDir dir;
    QString program;
    QString drive;
    qvtest::ScriptedPrompter prompter;
};

TEST_F(CopyToDrive, ACompleteCopySaysSoAndCloses)
{
    auto f = form();
    auto* drives = child<QComboBox>(*f, "cmbDrive");
    ASSERT_EQ(drives->count(), 2);
    EXPECT_EQ(drives->currentIndex(), 0);
    EXPECT_FALSE(child<QCheckBox>(*f, "chkUseRoot")->isChecked());

    // No: nothing copied, the window stays.
    prompter.answerMessage(MessageButton::No);
    f->btnOKClick();
    EXPECT_TRUE(QDir(drive).isEmpty());
    EXPECT_EQ(f->result(), -1);

    prompter.answerMessage(MessageButton::Yes);
    f->btnOKClick();
    const auto messages = prompter.shownOf(What::Message);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1].text, QStringLiteral("Copy Quorvel on selected drive?"));
    EXPECT_EQ(messages[2].text, QStringLiteral("Files copied sufficiently."));
    EXPECT_EQ(messages[2].kind, MessageKind::Information);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(tree(drive + "quorvelusb"), tree(program));
    EXPECT_EQ(tree(program).size(), 3);

    // With no drive, OK does nothing.
    drives->setCurrentIndex(-1);
    f->btnOKClick();
    EXPECT_EQ(prompter.shownOf(What::Message).size(), 3);
}

TEST_F(CopyToDrive, FailuresAndACancelAreNeverReportedAsASuccess)
{
    // A drive that cannot take the folder (gone, or a file in its place):
    // the error says so and the window stays open.
    {
        ASSERT_TRUE(qvtest::writeFile(dir.file("gone"), "not a folder"));
        TUsbCopyContext context;
        context.programFolder = program;
        context.drives = [this] { return QStringList{dir.file("gone/")}; };
        TUsbCopyForm f(std::move(context));
        f.setResult(-1);
        f.show();
        prompter.answerMessage(MessageButton::Yes);
        f.btnOKClick();
        EXPECT_EQ(prompter.shownOf(What::Message).last().kind, MessageKind::Error);
        EXPECT_TRUE(prompter.shownOf(What::Message).last().text.contains(
            qvusbcopy::kDriveGone.arg(dir.file("gone/"))));
        EXPECT_EQ(f.result(), -1);
        prompter.clear();
    }

    // A read-only drive (not for root, who writes anyway): the error names
    // the paths, the window stays open.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(QFile::encodeName(drive).constData(), 0555), 0);
        auto f = form();
        child<QCheckBox>(*f, "chkUseRoot")->setChecked(true);
        prompter.answerMessage(MessageButton::Yes);
        f->btnOKClick();
        const auto shown = prompter.shownOf(What::Message);
        EXPECT_EQ(shown.last().kind, MessageKind::Error);
        EXPECT_TRUE(shown.last().text.startsWith(QStringLiteral("Error when copying files!\n\n")));
        EXPECT_TRUE(shown.last().text.contains(QStringLiteral("quorvel"))) << shown.last().text.toStdString();
        EXPECT_EQ(f->result(), -1);
        chmod(QFile::encodeName(drive).constData(), 0755);
        prompter.clear();
    }

    // A file that cannot be read: copied as far as it goes, then the error.
    {
        ASSERT_TRUE(qvtest::writeFile(program + "locked.bin", "x"));
        ASSERT_EQ(chmod(QFile::encodeName(program + "locked.bin").constData(), 0), 0);
        const bool unreadable = !QFile(program + "locked.bin").open(QIODevice::ReadOnly);
        auto f = form();
        prompter.answerMessage(MessageButton::Yes);
        f->btnOKClick();
        if (unreadable) {
            EXPECT_EQ(prompter.shownOf(What::Message).last().kind, MessageKind::Error);
            EXPECT_TRUE(prompter.shownOf(What::Message).last().text.contains(QStringLiteral("locked.bin")));
            EXPECT_EQ(f->result(), -1);
            EXPECT_TRUE(QFile::exists(drive + "quorvelusb/quorvel"));
        }
        QFile::remove(program + "locked.bin");
        prompter.clear();
    }

    // Cancel from the progress window: neither box, the window stays.
    {
        auto f = form();
        QTimer::singleShot(0, [f = f.get()] {
            if (auto* progress = f->findChild<QProgressDialog*>())
                progress->cancel();
        });
        prompter.answerMessage(MessageButton::Yes);
        f->btnOKClick();
        EXPECT_EQ(prompter.shownOf(What::Message).size(), 1);
        EXPECT_EQ(f->result(), -1);
        prompter.clear();
    }

    // The program running from the drive: refused before anything is copied.
    {
        TUsbCopyContext context;
        context.programFolder = program;
        context.drives = [this] { return QStringList{program}; };
        TUsbCopyForm f(std::move(context));
        f.setResult(-1);
        f.show();
        child<QCheckBox>(f, "chkUseRoot")->setChecked(false);
        prompter.answerMessage(MessageButton::Yes);
        f.btnOKClick();
        EXPECT_EQ(prompter.shownOf(What::Message).last().kind, MessageKind::Error);
        EXPECT_FALSE(QFileInfo::exists(program + "quorvelusb"));
        EXPECT_EQ(f.result(), -1);
    }
}

// In the Italian interface a folder that cannot be made on the drive (a
// file holds its name) is named in the box with the system's reason, both in
// Italian; OK is clicked as a person clicks it, the window at 840 x 640.
TEST_F(CopyToDrive, AFolderThatCannotBeMadeIsNamedWithItsReasonInTheUsersLanguage)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    ASSERT_TRUE(languages.setLanguage(QStringLiteral("it")));
    UpdateLanguageConstants();
    const auto english = qScopeGuard([&] {
        languages.setLanguage(QStringLiteral("en"));
        UpdateLanguageConstants();
    });
    ASSERT_TRUE(qvtest::writeFile(drive + "quorvelusb", "a file where the folder goes"));

    auto f = form();
    ASSERT_TRUE(languages.translateWindow(f.get())) << languages.LastError().toStdString();
    f->resize(840, 640);
    QApplication::processEvents();
    prompter.answerMessage(MessageButton::Yes);
    QTest::mouseClick(child<QPushButton>(*f, "btnOK"), Qt::LeftButton);

    const auto shown = prompter.shownOf(What::Message);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, MSG_COPYQUESTION);
    EXPECT_EQ(shown[1].kind, MessageKind::Error);
    EXPECT_EQ(shown[1].text, QStringLiteral("Errore durante la copia dei file!\n\n"
                                            "Impossibile creare la cartella %1: Non è una cartella")
                                 .arg(drive + "quorvelusb/"));
    EXPECT_EQ(f->result(), -1);
    EXPECT_EQ(qvtest::readFile(drive + "quorvelusb"), QByteArray("a file where the folder goes"));
}

// A database served from the program folder and written over HTTP by a
// second client all through the copy: the copy is taken while it is held
// still, so it opens whole.
// The chosen drive was unmounted between the listing and OK (or during the
// copy), and its mount folder is now a plain folder of the system disk. The
// drive here is a folder of another file system (/dev/shm) reached through
// a link; "unmounting" it puts a plain folder of the temporary disk there.
TEST_F(CopyToDrive, ADriveThatWentAwayIsNeverFilledFromTheSystemDisk)
{
    QTemporaryDir removable(QStringLiteral("/dev/shm/qv-drive-XXXXXX"));
    struct stat shm {}, tmp {};
    if (!removable.isValid() || stat("/dev/shm", &shm) != 0 || stat(QFile::encodeName(dir.path()).constData(), &tmp) != 0
        || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to stand in for a drive";
    const QString mountFolder = dir.file("media/USB");
    ASSERT_TRUE(QDir().mkpath(dir.file("media")));
    const auto plug = [&] {
        QFile::remove(mountFolder);
        QDir(mountFolder).removeRecursively();
        ASSERT_TRUE(QFile::link(removable.path(), mountFolder));
    };

    struct Case {
        const char* what;
        std::function<void()> unplug;  // run after the listing, before OK
        bool stillListed;
    };
    const Case cases[] = {
        {"a plain folder in its place",
         [&] {
             QFile::remove(mountFolder);
             ASSERT_TRUE(QDir().mkpath(mountFolder));
         },
         true},
        {"its mount folder removed", [&] { QFile::remove(mountFolder); }, true},
        {"no longer listed", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plug();
        bool listed = true;
        TUsbCopyContext context;
        context.programFolder = program;
        context.drives = [&] { return listed ? QStringList{mountFolder + "/"} : QStringList{}; };
        TUsbCopyForm f(std::move(context));
        f.setResult(-1);
        f.show();
        c.unplug();
        listed = c.stillListed;
        prompter.answerMessage(MessageButton::Yes);
        f.btnOKClick();
        const auto shown = prompter.shownOf(What::Message);
        EXPECT_EQ(shown.last().kind, MessageKind::Error);
        EXPECT_TRUE(shown.last().text.contains(qvusbcopy::kDriveGone.arg(mountFolder + "/"))) << shown.last().text.toStdString();
        EXPECT_EQ(f.result(), -1);
        EXPECT_FALSE(QFileInfo::exists(mountFolder + "/quorvelusb"));
        EXPECT_TRUE(QDir(removable.path()).isEmpty());
        prompter.clear();
    }

    // Plugged in as listed: the copy lands on the drive.
    plug();
    TUsbCopyContext context;
    context.programFolder = program;
    context.drives = [&] { return QStringList{mountFolder + "/"}; };
    TUsbCopyForm f(std::move(context));
    f.show();
    prompter.answerMessage(MessageButton::Yes);
    f.btnOKClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, qvusbcopy::kCopyDone);
    EXPECT_EQ(tree(removable.path() + "/quorvelusb"), tree(program));

    // Unplugged halfway: the files after it are not written anywhere.
    QDir(removable.path() + "/quorvelusb").removeRecursively();
    prompter.clear();
    TUsbCopyContext halfway;
    halfway.programFolder = program;
    int asked = 0;
    halfway.drives = [&] {
        if (++asked == 3)  // the listing, OK, then the first file
            QFile::remove(mountFolder);
        return QStringList{mountFolder + "/"};
    };
    TUsbCopyForm g(std::move(halfway));
    g.show();
    prompter.answerMessage(MessageButton::Yes);
    g.btnOKClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().kind, MessageKind::Error);
    EXPECT_FALSE(QFileInfo::exists(mountFolder));
    EXPECT_TRUE(tree(removable.path()).isEmpty());
}

TEST_F(CopyToDrive, TheOpenDatabaseIsCopiedWhole)
{
    const QString file = program + "office.qdb";
    qvtest::ServedDatabase served(file);
    ASSERT_TRUE(served.ok()) << served.error.toStdString();
    // A few megabytes, so that a copy takes many reads; the second client
    // adds rows and deletes older ones, moving pages all over the file.
    served.db->beginTransaction();
    for (int i = 0; i < 3000; ++i) {
        TSQLPassword p;
        p.Parent = -1;
        p.Kind = 1;
        p.Title = QStringLiteral("old %1").arg(i);
        p.Note = QString(2000, QLatin1Char('o'));
        served.db->add(p);
    }
    ASSERT_TRUE(served.db->commit());
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        auto client = served.client(true);
        if (!client)
            return;
        qint64 oldest = 1;
        while (!stop) {
            TSQLPassword p;
            p.Parent = -1;
            p.Kind = 1;
            p.Title = QStringLiteral("entry %1").arg(written.load());
            p.Note = QString(3000, QLatin1Char('n'));
            if (client->add(p) > 0 && client->remove(TSQLPassword::info(), oldest++))
                ++written;
        }
    });
    const auto waitFor = [&written](int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (written < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return written >= count;
    };
    if (!waitFor(20)) {
        stop = true;
        writer.join();
        FAIL() << "the second client wrote nothing";
    }
    // Several rounds, so that copies start while writes are under way.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString target = dir.file(QStringLiteral("drive%1/").arg(round));
        ASSERT_TRUE(QDir().mkpath(target));
        TUsbCopyContext context;
        context.programFolder = program;
        context.drives = [target] { return QStringList{target}; };
        context.holdStill = [&served]() -> std::shared_ptr<void> {
            return std::make_shared<std::unique_lock<std::recursive_mutex>>(served.db->lock());
        };
        TUsbCopyForm f(std::move(context));
        f.show();
        prompter.answerMessage(MessageButton::Yes);
        f.btnOKClick();
        ASSERT_EQ(prompter.shownOf(What::Message).last().text, QStringLiteral("Files copied sufficiently."));
        QString error;
        auto copy = orm::Database::open(target + "quorvelusb/office.qdb", *served.model, served.db->options(), &error);
        ASSERT_TRUE(copy) << error.toStdString();
        const auto check = copy->query(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check) << copy->lastError().toStdString();
        EXPECT_EQ(check->text(0, 0), QStringLiteral("ok"));
    }
    EXPECT_TRUE(waitFor(written + 5));  // the writes went on after the copies
    stop = true;
    writer.join();
}

// ---------------------------------------------------------------------------
// The chat window

TEST(ChatWindow, StaysOnTopAndSendsNothing)
{
    TChatForm chat;
    EXPECT_TRUE(chat.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(chat.windowType(), Qt::Tool);
    chat.show();
    auto* users = child<QComboBox>(chat, "cmbUsers");
    auto* message = child<QLineEdit>(chat, "edtMessage");
    auto* conversation = child<QPlainTextEdit>(chat, "memChat");
    message->setText(QStringLiteral("ciao"));
    child<QPushButton>(chat, "btnSend")->click();
    EXPECT_EQ(users->count(), 0);
    EXPECT_FALSE(users->isEditable());
    EXPECT_TRUE(conversation->isReadOnly());
    EXPECT_TRUE(conversation->toPlainText().isEmpty());
    EXPECT_EQ(message->text(), QStringLiteral("ciao"));
}

}  // namespace
