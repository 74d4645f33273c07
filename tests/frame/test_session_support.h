#pragma once

// What the session tests share: a scripted login window, a host and a bus
// that write down what the session asked of them, database files made
// through the record layer, and a fixture that holds one session.

#include "data/messages.h"
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/databasesession.h"
#include "network/sessionlog.h"
#include "platform/orm/database.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace sessiontest {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// Answers the login and password windows from a script; an empty script
// cancels. Records what each login window was prefilled with.
class ScriptedLogin : public TLoginPrompter {
public:
    // One scripted answer to a login window; confirmed false stands for Cancel, and then user and
    // password are never used.
    struct Login {
        bool confirmed = true;
        QString user;
        QString password;
    };
    void answerLogin(const QString& user, const QString& password) { logins.enqueue({true, user, password}); }
    void cancelLogin() { logins.enqueue({false, {}, {}}); }
    // A queued std::nullopt makes that password window cancel, as an empty queue does.
    void answerPassword(std::optional<QString> password) { passwords.enqueue(std::move(password)); }

    // Records the prefilled name before anything else, so prefills counts every window shown,
    // cancelled ones included; whileShown then runs as if the window were open. An empty queue or
    // a queued cancel returns false and leaves both arguments as the session passed them, and only
    // a confirmed answer overwrites them.
    bool AskLogin(QString& userName, QString& password, QWidget*) override
    {
        prefills << userName;
        if (whileShown)
            whileShown();
        if (logins.isEmpty())
            return false;
        const Login l = logins.dequeue();
        if (!l.confirmed)
            return false;
        userName = l.user;
        password = l.password;
        return true;
    }
    bool AskPassword(QString& password, QWidget*) override
    {
        // Counted before answering, so a cancelled window counts too.
        ++passwordWindows;
        if (passwords.isEmpty())
            return false;
        const std::optional<QString> p = passwords.dequeue();
        if (!p)
            return false;
        password = *p;
        return true;
    }

    // Both queues hand out answers first in, first out, one per window, so the script is read in
    // the order the session opens windows.
    QQueue<Login> logins;
    QQueue<std::optional<QString>> passwords;
    QStringList prefills;  // one per login window shown
    int passwordWindows = 0;
    // Optional hook run inside each login window; when empty it is skipped.
    std::function<void()> whileShown;
};

// Stands in for the main window: notifications that act go into calls as short text in order,
// while those that set state (tray, menus, panel, invoice names, recent entry) keep only their
// latest value in fields.
class RecordingHost : public TSessionHost {
public:
    void BusyStateChanged(bool busy, const QString& hint, int icon) override
    {
        calls << QStringLiteral("busy %1").arg(busy);
        trayHint = hint;
        trayIcon = icon;
    }
    void SetDatabaseMenus(bool on, bool admin) override
    {
        menus = on;
        adminMenus = admin;
    }
    void ShowMainPanel(bool visible) override { panel = visible; }
    void ApplyInvoiceParameterNames(const QStringList& names) override { invoiceNames = names; }
    void RefreshAllData(bool force) override { calls << QStringLiteral("refresh %1").arg(force); }
    void SetUpBackups() override { calls << QStringLiteral("backups"); }
    void StopBackupTimer() override { calls << QStringLiteral("stop backups"); }
    void PushRecentDatabase(const TDatabaseData& d) override
    {
        calls << QStringLiteral("recent");
        recent = d;
    }
    void ShowDueAlarms() override { calls << QStringLiteral("alarms"); }
    void FreePageQueries() override { calls << QStringLiteral("free queries"); }
    void ShowHomePage() override { calls << QStringLiteral("home"); }
    // Reports success after recording the folder, so the session always sees the tool start.
    bool StartDatabaseUpdateTool(const QString& folder) override
    {
        calls << QStringLiteral("update tool ") + folder;
        return true;
    }

    QStringList calls;
    QString trayHint;
    // Stays -1 until BusyStateChanged is first called.
    int trayIcon = -1;
    bool menus = false, adminMenus = false, panel = false;
    QStringList invoiceNames;
    TDatabaseData recent;
};

// active follows the last start, stop, connect or disconnect, so Active answers what the session
// last asked for, with no network behind it.
class RecordingBus : public TSessionMessageBus {
public:
    bool Active() const override { return active; }
    void SetNickName(const QString& nick) override { calls << QStringLiteral("nick ") + nick; }
    void SetAddress(const QString& address) override { this->address = address; }
    // The port is recorded even when failStart makes the start fail, and a failed start leaves
    // active false.
    bool StartServer(int port) override
    {
        calls << QStringLiteral("start %1").arg(port);
        active = !failStart;
        return !failStart;
    }
    void StopServer() override
    {
        calls << QStringLiteral("stop");
        active = false;
    }
    // Always succeeds and marks the bus active.
    bool ConnectClient(const QString& host, int port) override
    {
        calls << QStringLiteral("connect %1:%2").arg(host).arg(port);
        active = true;
        return true;
    }
    void DisconnectClient() override
    {
        calls << QStringLiteral("disconnect");
        active = false;
    }

    bool active = false;
    bool failStart = false;
    QStringList calls;
    QString address;
};

// A database as the program creates it, with the Version row's policy set.
struct FileSettings {
    int loginOpen = 0;
    int number = 2;
    int loginTray = 0;
    int overview = 0;
    QStringList invoiceNames;
};

// Opens or creates the file, completes its schema, adds the rows of a new database, then
// overwrites the Version row. Its ASSERTs return from this helper only, so after a failure here
// the calling test goes on unless it checks for one.
inline void makeDatabase(const QString& path, const orm::Model& model, const FileSettings& s = {})
{
    QString error;
    auto db = orm::Database::open(path, model, {}, &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_TRUE(db->completeSchema(&error)) << error.toStdString();
    ASSERT_TRUE(AddProgramRowsToNewDatabase(*db, &error)) << error.toStdString();
    // Pads the names to the five InvoiceParameter columns: {"Fee"} becomes "Fee" followed by four
    // empty strings; names past the fifth are never written.
    QStringList names = s.invoiceNames;
    while (names.size() < 5)
        names << QString();
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Version SET LoginOpen=?, Number=?, LoginTray=?, ProtectionOverview=?, "
                                           "InvoiceParameter1=?, InvoiceParameter2=?, InvoiceParameter3=?, "
                                           "InvoiceParameter4=?, InvoiceParameter5=? WHERE ID=1"),
                            {s.loginOpen, s.number, s.loginTray, s.overview, names[0], names[1], names[2], names[3],
                             names[4]}));
}

// Adds a login account in `group` with its Users row; `rights` are Users
// columns set to 1. Answers the Users row's ID.
inline qint64 addUser(const QString& path, const orm::Model& model, const QString& logon, const QString& password,
                      int group, const QStringList& rights = {})
{
    // Uses EXPECT rather than ASSERT because the helper returns a value; a file that does not open
    // answers 0.
    auto db = orm::Database::open(path, model, {});
    EXPECT_TRUE(db);
    if (!db)
        return 0;
    TSQLAuthUser account;
    account.LogonName = logon;
    account.DisplayName = logon;
    account.PasswordHashHexa = PasswordDigest(password);
    account.GroupRights = group;
    EXPECT_GT(db->add(account), 0);
    TSQLUsers user;
    // Links the Users row to the account through account.ID, read after the add.
    user.AuthUserID = qint32(account.ID);
    user.FullName = logon;
    EXPECT_GT(db->add(user), 0);
    for (const QString& column : rights)  // column names of the test's own table, never typed text
        EXPECT_TRUE(db->execute(QStringLiteral("UPDATE Users SET %1=1 WHERE ID=?").arg(column), {user.ID}));
    return user.ID;
}

// Gives an account a password of its own: a file served with its
// administrator on the default password warns whoever serves it.
inline void setPassword(const QString& path, const orm::Model& model, const QString& logon, const QString& password)
{
    // Stores the digest of the password, as addUser does, in every AuthUser row with that logon
    // name.
    auto db = orm::Database::open(path, model, {});
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                            {PasswordDigest(password), logon}));
}

class SessionFixture : public ::testing::Test {
public:
    // The remote tests expect this timeout to reach PingHost, as in "office-pc 1000 <port>".
    SessionFixture() { session.PingTimeoutMs = 1000; }

    QString file(const QString& name) const { return dir.file(name); }

    // Log lines end with their text, after the time.
    bool logHas(const QString& text) const
    {
        // Matches the text at the end of a line after a space, so a text that is only the tail of
        // a longer message matches as well.
        for (const QString& line : log.lines())
            if (line.endsWith(QLatin1Char(' ') + text))
                return true;
        return false;
    }
    // Whether the texts appear in this order (others may lie between).
    bool logInOrder(const QStringList& texts) const
    {
        // Scans forward only, and each text must match a line after the previous match: texts A,B
        // match the lines A,x,B but not B,A.
        const QStringList lines = log.lines();
        int at = 0;
        for (const QString& t : texts) {
            while (at < lines.size() && !lines[at].endsWith(QLatin1Char(' ') + t))
                ++at;
            if (at == lines.size())
                return false;
            // Moves past the matched line, so two equal texts need two lines.
            ++at;
        }
        return true;
    }
    bool logHasPrefix(const QString& prefix) const
    {
        // Matches anywhere after a space, not only where the message text begins.
        for (const QString& line : log.lines())
            if (line.contains(QLatin1Char(' ') + prefix))
                return true;
        return false;
    }
    // Texts of the message boxes only, in the order they were shown; captions and kinds are
    // dropped.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& s : prompter.shownOf(What::Message))
            out << s.text;
        return out;
    }

    qvtest::TempDir dir;
    // Declared before session, which takes a reference to the model at construction.
    std::unique_ptr<orm::Model> model = CreateDatabaseModel();
    qvtest::ScriptedPrompter prompter;
    TSessionLog log;
    RecordingHost host;
    RecordingBus bus;
    ScriptedLogin login;
    // Built from the members above, which already exist because they are declared first.
    TDatabaseSession session{*model, log, &host, &bus, &login};
};

}  // namespace sessiontest
