/*
 * Builds, for each main window test, a temporary program folder holding copies of the English and
 * Italian language files and, on request, a settings file and an example database, then starts a
 * TMainForm over it. The window gets the counting message bus, a login prompter that always
 * declines, and a sound that only records file paths. Its modal dialogs are not run but handed to
 * whileModal and reported accepted, and its database-opening calls are written into opens instead
 * of opening anything. setMode and client() change the session's mode and rights directly, and
 * finish() undoes such a mode before the window goes. control() and shownTexts() find widgets by
 * objectName and read the messages the scripted prompter was asked to show.
 */
#pragma once

// What the main window's tests share: a program folder in a temporary
// folder (languages, settings file, example database as each test wants),
// fakes of the message bus, the login windows and the alert sound, and a
// window started over them.

#include "frame/alertwindow.h"
#include "frame/databasesession.h"
#include "frame/mainwindow.h"
#include "network/messagebus.h"
#include "network/sessionlog.h"
#include "users/settingsfile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace mainwindowtest {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// A message bus that counts what it was told; active until stopped.
class CountingBus : public TSessionMessageBus {
public:
    // Reports the state that the start, stop, connect and disconnect calls below leave.
    bool Active() const override { return active; }
    void SetNickName(const QString&) override {}
    void SetAddress(const QString&) override {}
    bool StartServer(int) override
    {
        active = true;
        return true;
    }
    // The count rises before the throw, so a failing stop is still counted, and active stays true
    // when it throws.
    void StopServer() override
    {
        ++stops;
        if (throws)
            throw std::runtime_error("network down");
        active = false;
    }
    bool ConnectClient(const QString&, int) override
    {
        active = true;
        return true;
    }
    // Like StopServer: counted first, and left active when throws is set.
    void DisconnectClient() override
    {
        ++disconnects;
        if (throws)
            throw std::runtime_error("network down");
        active = false;
    }

    bool active = false;
    // Set by a test to make stopping or disconnecting fail.
    bool throws = false;
    int stops = 0;
    int disconnects = 0;
};

// Declines every login and password request; shown counts the login requests.
class NoLogin : public TLoginPrompter {
public:
    bool AskLogin(QString&, QString&, QWidget*) override
    {
        ++shown;
        return false;
    }
    bool AskPassword(QString&, QWidget*) override { return false; }
    int shown = 0;
};

// Records each requested file instead of playing it.
class RecordingSound : public TAlertSound {
public:
    void Play(const QString& file) override { played << file; }
    QStringList played;
};

struct StartOptions {
    std::optional<QByteArray> settings;  // the settings file, when there is one
    bool example = false;                // example.qdb beside the program
    // Passed to the window as trayAvailable.
    bool tray = true;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copies the shipped English and Italian files into this test's languages folder and
        // selects English, so every test starts in English over its own files.
        QDir().mkpath(dir.file("languages"));
        for (const char* code : {"en", "it"}) {
            const QString name = QStringLiteral("qvmain.%1.lng").arg(QString::fromLatin1(code));
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/languages/") + name,
                                    dir.file(QStringLiteral("languages/") + name)));
        }
        qvi18n::LanguageManager& languages = qvi18n::languageManager();
        languages.setFolder(dir.file("languages"));
        ASSERT_TRUE(languages.setLanguage(QStringLiteral("en")));
    }

    void TearDown() override { finish(); }

    // Ends the window of a case; a mode only pretended is taken back first.
    void finish()
    {
        // With no database client behind it, the mode came from setMode or client(), so it is set
        // back to cmNone before the window is destroyed.
        if (window && !window->Session().DatabaseClient())
            window->Session().DatabaseData.ConnectionMode = cmNone;
        window.reset();
    }

    QString settingsPath() const { return dir.file("quorvel.ini"); }
    TSettingsFile settings() const { return TSettingsFile(settingsPath()); }

    TMainForm& start(const StartOptions& o = {})
    {
        if (o.settings)
            EXPECT_TRUE(qvtest::writeFile(settingsPath(), *o.settings));
        if (o.example)
            EXPECT_TRUE(qvtest::writeFile(dir.file("example.qdb"), QByteArray("SQLite format 3")));
        TMainForm::Options options;
        options.programFolder = dir.path();
        options.trayAvailable = o.tray;
        options.messageBus = &bus;
        options.loginPrompter = &login;
        options.alertSound = &sound;
        // Dialogs never run a loop: the name is recorded, whileModal may drive the dialog, and
        // Accepted is returned.
        options.runModal = [this](QDialog& d) {
            modals << d.objectName();
            if (whileModal)
                whileModal(d);
            return int(QDialog::Accepted);
        };
        options.openLocalDatabase = [this](bool serve, int port, const QString& file, bool createNew,
                                           bool deleteExisting, const QString& user, const QString& password,
                                           bool isHash) {
            // Only the file name is kept, so the temporary path does not enter the recorded text;
            // the call then reports failure.
            opens << QStringLiteral("local serve=%1 port=%2 file=%3 create=%4 delete=%5 user=%6 password=%7 hash=%8")
                         .arg(serve)
                         .arg(port)
                         .arg(QFileInfo(file).fileName())
                         .arg(createNew)
                         .arg(deleteExisting)
                         .arg(user, password)
                         .arg(isHash);
            return false;
        };
        options.openRecentDatabase = [this](int entry) { opens << QStringLiteral("recent %1").arg(entry); };
        window = std::make_unique<TMainForm>(options);
        QObject::connect(window.get(), &TMainForm::ProgramEnding, [this] { ++endings; });
        // Lets queued startup work finish before the test looks at the window.
        QCoreApplication::processEvents();
        return *window;
    }

    // Pretends a database is open in a mode, without opening one.
    void setMode(qint32 mode) { window->Session().DatabaseData.ConnectionMode = mode; }

    // A client whose user holds these rights.
    void client(const QList<TUserRight>& rights)
    {
        setMode(cmClient);
        TUserData& user = window->Session().UserData;
        user.LoggedIn = true;
        // Rights are cleared first so rights from an earlier call do not remain.
        user.Rights.fill(false);
        for (TUserRight r : rights)
            user.Rights[std::size_t(r)] = true;
    }

    template <class T = QWidget>
    T* control(const char* name) const
    {
        T* c = window->findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test but still returns null.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QStringList shownTexts(What what = What::Message) const
    {
        QStringList texts;
        for (const auto& s : prompter.shownOf(what))
            texts << s.text;
        return texts;
    }

    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
    CountingBus bus;
    NoLogin login;
    RecordingSound sound;
    QStringList modals;
    std::function<void(QDialog&)> whileModal;
    QStringList opens;
    int endings = 0;
    // Declared last so it is destroyed first, before the bus, prompter, sound and folder it was
    // given.
    std::unique_ptr<TMainForm> window;
};

}  // namespace mainwindowtest
