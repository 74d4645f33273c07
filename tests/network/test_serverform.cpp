// The connect window: the serve-or-join decision and every refusal of OK
// as a table over a scripted prompter, the remembered login (only the
// digest), SaveUser, and the window itself offscreen: the settings' port,
// the remembered name, the two "..." buttons and a refusal that keeps what
// was typed. Its File menu entry is the main window's (tests/frame).

#include "data/messages.h"
#include "data/passworddigest.h"
#include "data/registry.h"
#include "network/lanviewform.h"
#include "network/serverform.h"
#include "network/serverformlogic.h"
#include "users/settingsfile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <optional>

namespace {

using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;
using qvconnect::TServerFormOutcome;

const QString kLocal = QStringLiteral("192.168.1.10");

// Each row pairs a typed server with the role expected when this computer's address is kLocal.
// Only an exact textual match serves, and any other well-formed address, loopback too, joins as a
// client. A host name, an empty field, a zero-padded octet or a leading blank is Invalid, so no
// name lookup or trimming happens before the comparison.
TEST(ServerRole, TheTypedAddressAgainstThisComputersOwn)
{
    using qvconnect::TServerRole;
    const struct {
        const char* server;
        TServerRole role;
    } cases[] = {
        {"", TServerRole::Invalid},
        {"localhost", TServerRole::Invalid},
        {"192.168.01.10", TServerRole::Invalid},
        {" 192.168.1.10", TServerRole::Invalid},
        {"192.168.1.10", TServerRole::Serve},
        // Another address of this computer, loopback included, joins as a client of itself.
        {"127.0.0.1", TServerRole::Client},
        {"192.168.1.100", TServerRole::Client},
    };
    // The typed text goes into the failure message so that a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(qvconnect::ChooseServerRole(QString::fromLatin1(c.server), kLocal), c.role) << c.server;
}

// ---------------------------------------------------------------------------
// OK as a table

struct Recorder {
    // This is what the fake connect returns; a row sets it false so the form sees a refused
    // connection.
    bool connectResult = true;
    // This is what the fake serve returns; false lets the form reach serve and see it fail.
    bool serveResult = true;
    // This is what writeSavedLogin reports; false makes the form show MSG_LOGINNOSAVE and still
    // close.
    bool saveLoginResult = true;
    // Each connect or serve call is stored as one line of text, in call order, to compare with a
    // row's expected list.
    QStringList calls;
    // This stays std::nullopt until writeSavedLogin runs, so a row can tell "never written" apart
    // from "written with an empty name and digest".
    std::optional<std::pair<QString, QString>> savedLogin;
    // This stays std::nullopt until writeSaveUser runs, so "not written" differs from "written
    // false".
    std::optional<bool> saveUser;

    // The lambdas capture this, so the Recorder must outlive every use of the returned actions.
    // Their results come from the three flags as they stand at call time, not when actions() was
    // called.
    qvconnect::TServerFormActions actions()
    {
        qvconnect::TServerFormActions a;
        a.localAddress = [] { return kLocal; };
        a.connect = [this](const QString& host, int port, const QString& user, const QString& password) {
            calls << QStringLiteral("connect %1:%2 %3/%4").arg(host).arg(port).arg(user, password);
            return connectResult;
        };
        a.serve = [this](int port, const QString& file, const QString& user, const QString& password) {
            // Only the file name is stored, so the expectations do not depend on the temporary
            // folder's path. For example, serving office.qdb on port 8123 stores "serve 8123
            // office.qdb user/password".
            calls << QStringLiteral("serve %1 %2 %3/%4").arg(port).arg(QFileInfo(file).fileName(), user, password);
            return serveResult;
        };
        a.writeSavedLogin = [this](const QString& user, const QString& digest) {
            savedLogin = std::make_pair(user, digest);
            return saveLoginResult;
        };
        a.writeSaveUser = [this](bool on) { saveUser = on; };
        return a;
    }
};

// ConfirmServerForm runs once per row. Each run checks the outcome, the message texts in the order
// shown, the calls made, and what was written for the remembered login and for SaveUser.
TEST(ServerFormOk, OutcomeTable)
{
    qvtest::TempDir dir;
    const QString file = dir.file("office.qdb");
    // The database file exists with some content. "missing" is never created, and the folder path
    // is a third input. Together they give the three serving refusals: no path, an absent path and
    // a directory.
    ASSERT_TRUE(qvtest::writeFile(file, "SQLite format 3"));
    const QString missing = dir.file("gone.qdb");
    // A remembered client login is expected to carry this digest of "pw", never "pw" itself.
    const QString digest = PasswordDigest(QStringLiteral("pw"));
    using Login = std::optional<std::pair<QString, QString>>;
    // A successful OK with Remember unticked writes this empty pair. It differs from std::nullopt,
    // which means no write happened.
    const Login cleared = std::make_pair(QString(), QString());
    const Login remembered = std::make_pair(QStringLiteral("anna"), digest);

    struct Case {
        const char* name;
        qvconnect::TServerFormInput input;
        bool connectResult, serveResult, saveLoginResult;
        TServerFormOutcome outcome;
        QStringList messages;  // texts shown, in order
        QStringList calls;
        Login savedLogin;  // none: not written
        std::optional<bool> saveUser;
    };
    // Every row uses port 8123, so the recorded calls show that the port reaches connect and serve
    // unchanged.
    auto in = [](const char* server, const QString& database, const char* user, const char* password, bool remember) {
        qvconnect::TServerFormInput i;
        i.server = QString::fromLatin1(server);
        i.port = 8123;
        i.database = database;
        i.userName = QString::fromLatin1(user);
        i.password = QString::fromLatin1(password);
        i.rememberPassword = remember;
        return i;
    };
    // No action runs unless the address is valid. A client also needs both a name and a password.
    // A connected client writes the login and SaveUser even when writing the login fails. Serving
    // shows MSG_SERVERTHISCOMPUTER first, then checks the file before it calls serve. An empty
    // login is not refused by the form for serving; it reaches serve.
    const Case cases[] = {
        {"no server", in("", file, "anna", "pw", true), true, true, true, TServerFormOutcome::Refused,
         {MSG_SERVERIPNOTVALID}, {}, std::nullopt, std::nullopt},
        {"a host name", in("localhost", file, "anna", "pw", true), true, true, true, TServerFormOutcome::Refused,
         {MSG_SERVERIPNOTVALID}, {}, std::nullopt, std::nullopt},
        {"a client without password", in("127.0.0.1", {}, "anna", "", true), true, true, true,
         TServerFormOutcome::Refused, {MSG_LOGINNODATA}, {}, std::nullopt, std::nullopt},
        {"a client without name", in("127.0.0.1", {}, "", "pw", false), true, true, true,
         TServerFormOutcome::Refused, {MSG_LOGINNODATA}, {}, std::nullopt, std::nullopt},
        {"a client refused", in("127.0.0.1", {}, "anna", "pw", true), false, true, true,
         TServerFormOutcome::Refused, {MSG_DBNOTCONNECTION}, {"connect 127.0.0.1:8123 anna/pw"}, std::nullopt,
         std::nullopt},
        {"a client remembered", in("127.0.0.1", {}, "anna", "pw", true), true, true, true,
         TServerFormOutcome::Connected, {}, {"connect 127.0.0.1:8123 anna/pw"}, remembered, true},
        {"a client not remembered", in("192.168.1.100", {}, "anna", "pw", false), true, true, true,
         TServerFormOutcome::Connected, {}, {"connect 192.168.1.100:8123 anna/pw"}, cleared, false},
        {"remembering fails and the window still closes", in("127.0.0.1", {}, "anna", "pw", true), true, true,
         false, TServerFormOutcome::Connected, {MSG_LOGINNOSAVE}, {"connect 127.0.0.1:8123 anna/pw"}, remembered,
         true},
        {"serving without a file", in("192.168.1.10", {}, "anna", "pw", true), true, true, true,
         TServerFormOutcome::Refused, {MSG_SERVERTHISCOMPUTER, MSG_DATABASENOTVALID}, {}, std::nullopt,
         std::nullopt},
        {"serving a missing file", in("192.168.1.10", missing, "anna", "pw", true), true, true, true,
         TServerFormOutcome::Refused, {MSG_SERVERTHISCOMPUTER, MSG_DATABASENOTVALID}, {}, std::nullopt,
         std::nullopt},
        {"serving a folder", in("192.168.1.10", dir.path(), "anna", "pw", true), true, true, true,
         TServerFormOutcome::Refused, {MSG_SERVERTHISCOMPUTER, MSG_DATABASENOTVALID}, {}, std::nullopt,
         std::nullopt},
        // The open itself refuses to serve without a login; the window adds its own word.
        {"serving without a login reaches the open", in("192.168.1.10", file, "", "", true), true, false, true,
         TServerFormOutcome::Refused, {MSG_SERVERTHISCOMPUTER, MSG_SERVERNOTRUN}, {"serve 8123 office.qdb /"},
         std::nullopt, std::nullopt},
        {"serving", in("192.168.1.10", file, "anna", "pw", false), true, true, true, TServerFormOutcome::Served,
         {MSG_SERVERTHISCOMPUTER}, {"serve 8123 office.qdb anna/pw"}, cleared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh prompter and Recorder for each row keep messages and calls from carrying over
        // between rows.
        qvtest::ScriptedPrompter prompter;
        Recorder r;
        r.connectResult = c.connectResult;
        r.serveResult = c.serveResult;
        r.saveLoginResult = c.saveLoginResult;
        EXPECT_EQ(qvconnect::ConfirmServerForm(c.input, r.actions(), prompter), c.outcome);
        QStringList texts;
        // Only Message prompts are gathered. Each must carry the program's caption, and its kind
        // depends on its text: the note about serving from this computer is Information, and every
        // other text is an Error.
        for (const auto& s : prompter.shownOf(What::Message)) {
            texts << s.text;
            EXPECT_EQ(s.caption, QStringLiteral("Quorvel"));
            EXPECT_EQ(s.kind, s.text == MSG_SERVERTHISCOMPUTER ? MessageKind::Information : MessageKind::Error);
        }
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_EQ(r.savedLogin, c.savedLogin);
        EXPECT_EQ(r.saveUser, c.saveUser);
    }
}

// ---------------------------------------------------------------------------
// The window

class ServerFormWindow : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME is pointed at a folder inside the temporary directory, and its old value is
    // kept for TearDown. English is loaded from the source tree's languages folder, and the ASSERT
    // stops the test if that fails.
    void SetUp() override
    {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file("config")));
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    // The form's connect and serve go to the recorder, while its two writers are left null. The
    // browse callback records its parent. It calls onSelect only when browseAnswer is set, which
    // acts like a browse window closed without a choice. The form is shown so that visibility
    // checks after OK mean something.
    std::unique_ptr<TServerForm> open()
    {
        TServerFormContext context;
        context.settingsPath = dir.file("quorvel.ini");
        context.actions = recorder.actions();
        context.actions.writeSavedLogin = nullptr;  // the real remembered login
        context.actions.writeSaveUser = nullptr;    // the real settings file
        context.browse = [this](QWidget* parent, std::function<void(const QString&)> onSelect) {
            browsedFrom = parent;
            if (browseAnswer)
                onSelect(*browseAnswer);
        };
        auto form = std::make_unique<TServerForm>(std::move(context));
        form->show();
        return form;
    }
    template <class T>
    T* control(QWidget& w, const char* name)
    {
        // findChild searches the whole child tree, so controls inside group boxes or layouts are
        // found too. A missing name fails the test with that name.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // This folder holds the settings file, the redirected config folder and the database files for
    // one test.
    qvtest::TempDir dir;
    QByteArray savedConfig;
    // open() copies recorder.actions(), so later changes to the result flags still reach an open
    // form through the captured pointer.
    Recorder recorder;
    qvtest::ScriptedPrompter prompter;
    // This records the parent given to the last browse call, to check that the browse window is
    // owned by the form.
    QWidget* browsedFrom = nullptr;
    // When this is empty, browse never calls onSelect.
    std::optional<QString> browseAnswer;
};

// The settings file sets port 9123 and a login is remembered. The form shows 9123 inside the
// 1..10000 range and the remembered name. The password box stays empty and Remember stays
// unticked, so the digest is never put back into the form.
TEST_F(ServerFormWindow, ShowsTheDesignedControlsWithThePortAndNameOfThisComputer)
{
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel.ini"), "[Advanced]\nDatabasePort=9123\n"));
    ASSERT_TRUE(WriteSavedLogin(QStringLiteral("anna"), PasswordDigest(QStringLiteral("pw"))));
    auto form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connect to Database"));
    auto* port = control<QSpinBox>(*form, "edtPort");
    EXPECT_EQ(port->minimum(), 1);
    EXPECT_EQ(port->maximum(), 10000);
    EXPECT_EQ(port->value(), 9123);
    EXPECT_EQ(control<QLineEdit>(*form, "edtUsername")->text(), QStringLiteral("anna"));
    EXPECT_TRUE(control<QLineEdit>(*form, "edtPassword")->text().isEmpty());
    EXPECT_EQ(control<QLineEdit>(*form, "edtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(control<QCheckBox>(*form, "edtRememberPassword")->isChecked());
    EXPECT_EQ(control<QCheckBox>(*form, "edtRememberPassword")->text(), QStringLiteral("Remember Password"));
    EXPECT_EQ(control<QPushButton>(*form, "btnCancel")->text(), QStringLiteral("Annulla"));
    for (const char* name : {"edtServer", "edtDatabase"})
        control<QLineEdit>(*form, name);

    // Without a settings file the designed port stands.
    QFile::remove(dir.file("quorvel.ini"));
    // With the settings file gone, a new form uses the designed port 8080. That temporary form is
    // destroyed at the end of this statement.
    EXPECT_EQ(control<QSpinBox>(*open(), "edtPort")->value(), 8080);

    // The Italian file translates every label.
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // The language is switched before open(), so the new form is translated when it is created.
    auto italian = open();
    EXPECT_EQ(control<QLabel>(*italian, "lblPort")->text(), QStringLiteral("Porta"));
    EXPECT_EQ(control<QCheckBox>(*italian, "edtRememberPassword")->text(), QStringLiteral("Ricorda la password"));
}

// The server button calls the context's browse. The database button asks the prompter for a file,
// and queued answers are used one per click, in order.
TEST_F(ServerFormWindow, TheTwoBrowseButtonsFillTheirBoxes)
{
    auto form = open();
    auto* server = control<QLineEdit>(*form, "edtServer");
    auto* database = control<QLineEdit>(*form, "edtDatabase");
    server->setText(QStringLiteral("10.0.0.1"));
    control<QToolButton>(*form, "edtServerButton")->click();  // closed without Select
    EXPECT_EQ(browsedFrom, form.get());
    EXPECT_EQ(server->text(), QStringLiteral("10.0.0.1"));
    browseAnswer = QStringLiteral("127.0.0.1");
    control<QToolButton>(*form, "edtServerButton")->click();
    EXPECT_EQ(server->text(), QStringLiteral("127.0.0.1"));

    const QString file = dir.file("office.qdb");
    ASSERT_TRUE(qvtest::writeFile(file, "SQLite format 3"));
    // The first answer names a file that was never written, so the first click leaves the database
    // box empty.
    prompter.answerFile(dir.file("gone.qdb"));  // a name that is no file changes nothing
    prompter.answerFile(file);
    control<QToolButton>(*form, "edtDatabaseButton")->click();
    EXPECT_TRUE(database->text().isEmpty());
    control<QToolButton>(*form, "edtDatabaseButton")->click();
    EXPECT_EQ(database->text(), file);
    // Both clicks showed an open-file prompt, including the one whose answer was rejected.
    const auto dialogs = prompter.shownOf(What::OpenFile);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Apri Quorvel Database"));
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Quorvel database (*.qdb)"));
}

// The password is typed with a space inside it so that the plain-text search below is specific.
TEST_F(ServerFormWindow, ARefusalKeepsWhatWasTypedAndASuccessRemembersOnlyTheDigest)
{
    auto form = open();
    control<QLineEdit>(*form, "edtServer")->setText(QStringLiteral("127.0.0.1"));
    control<QSpinBox>(*form, "edtPort")->setValue(8123);
    control<QLineEdit>(*form, "edtUsername")->setText(QStringLiteral("anna"));
    control<QLineEdit>(*form, "edtPassword")->setText(QStringLiteral("secret word"));
    control<QCheckBox>(*form, "edtRememberPassword")->setChecked(true);

    // A refused connect keeps the window open with everything typed, and it writes nothing to the
    // settings.
    recorder.connectResult = false;
    control<QPushButton>(*form, "btnOK")->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Input().password, QStringLiteral("secret word"));
    EXPECT_EQ(form->Input().server, QStringLiteral("127.0.0.1"));
    // ValueExists being false shows that the refusal wrote no SaveUser key at all, not even false.
    EXPECT_FALSE(TSettingsFile(dir.file("quorvel.ini")).ValueExists("LastDB", "SaveUser"));

    recorder.connectResult = true;
    control<QPushButton>(*form, "btnOK")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("connect 127.0.0.1:8123 anna/secret word"));
    EXPECT_EQ(ReadSavedUsername(), QStringLiteral("anna"));
    // The stored password equals the digest of the typed password, which is what a later
    // comparison would need.
    EXPECT_EQ(ReadSavedPassword(), PasswordDigest(QStringLiteral("secret word")));
    EXPECT_TRUE(TSettingsFile(dir.file("quorvel.ini")).ReadBool("LastDB", "SaveUser", false));
    // The password itself is in no file the program wrote.
    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(qvtest::readFile(path).contains("secret word")) << path.toStdString();
    }

    // Not ticked: the remembered login is emptied.
    auto again = open();
    control<QLineEdit>(*again, "edtServer")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(*again, "edtPassword")->setText(QStringLiteral("secret word"));
    EXPECT_EQ(control<QLineEdit>(*again, "edtUsername")->text(), QStringLiteral("anna"));
    control<QPushButton>(*again, "btnOK")->click();
    EXPECT_TRUE(ReadSavedUsername().isEmpty());
    EXPECT_TRUE(ReadSavedPassword().isEmpty());
    EXPECT_FALSE(TSettingsFile(dir.file("quorvel.ini")).ReadBool("LastDB", "SaveUser", true));
}

}  // namespace
