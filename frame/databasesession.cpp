/*
 * Opens, serves, connects to and closes the program's database, and keeps the logged-in user and
 * its rights for the rest of the program. A local open builds the database, the record server and
 * an in-process client on it, checks the file, completes its schema, publishes it over HTTP and
 * logs in. A remote open pings the server and logs in over HTTP. Both then set DatabaseData, join
 * the message bus and have the host refresh. CloseDatabase frees the objects in a fixed order and
 * raises a generation number that PostCloseDatabase compares.
 */
#include "frame/databasesession.h"

#include "network/lanscan.h"

#include "data/databasefile.h"
#include "data/messages.h"
#include "data/newdatabase.h"
#include "data/pagecipher.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "data/registry.h"
#include "frame/databaseserver.h"
#include "frame/decryptform.h"
#include "network/lanscan.h"
#include "frame/loginform.h"
#include "network/sessionlog.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/inprocessentry.h"
#include "platform/orm/restclient.h"
#include "platform/os/ping.h"
#include "platform/os/showntexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// A file whose Version number is below this one gets the offer to run the update tool when it
// opens.
constexpr int kCurrentDatabaseVersion = 2;

// Log lines quote user names, so an empty name still shows as a pair of quotes.
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

void showMessage(const QString& text, MessageKind kind, const QString& caption = kCaption)
{
    qvi18n::prompter().message(caption, text, kind, MessageButton::Ok);
}

// Counts a shown login window for as long as it is open.
class Counter {
public:
    // The referenced count must outlive the counter; the destructor lowers it on every way out of
    // the scope, exceptions included.
    explicit Counter(int& n) : n_(n) { ++n_; }
    ~Counter() { --n_; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

private:
    int& n_;
};

}  // namespace

// ---- host and prompter defaults ---------------------------------------------

TSessionHost::~TSessionHost() = default;
// The defaults do nothing, so a host that overrides none of them still lets the session open and
// close databases.
void TSessionHost::BusyStateChanged(bool, const QString&, int) {}
void TSessionHost::SetDatabaseMenus(bool, bool) {}
void TSessionHost::ShowMainPanel(bool) {}
void TSessionHost::RepaintStatusBar() {}
void TSessionHost::ApplyInvoiceParameterNames(const QStringList&) {}
void TSessionHost::RefreshAllData(bool) {}
void TSessionHost::SetUpBackups() {}
void TSessionHost::StopBackupTimer() {}
void TSessionHost::PushRecentDatabase(const TDatabaseData&) {}
void TSessionHost::ShowDueAlarms() {}
void TSessionHost::FreePageQueries() {}
void TSessionHost::SwitchHiddenModeOff() {}
void TSessionHost::ShowHomePage() {}
// Without a host of its own, the message bus uses the default port.
int TSessionHost::MessagePort() { return kDefaultMessagePort; }

bool TSessionHost::StartDatabaseUpdateTool(const QString& programFolder)
{
    // The tool is a program beside this one, without the Windows suffix.
    return qvi18n::prompter().startProgram(programFolder + QStringLiteral("qvdbfix"), {}, programFolder);
}

TLoginPrompter::~TLoginPrompter() = default;

// The given name is offered in the form; on cancel both strings stay as they were.
bool TWindowLoginPrompter::AskLogin(QString& userName, QString& password, QWidget* owner)
{
    TLoginForm form(owner);
    form.SetUserName(userName);
    if (form.exec() != QDialog::Accepted)
        return false;
    userName = form.UserName();
    password = form.Password();
    return true;
}

bool TWindowLoginPrompter::AskPassword(QString& password, QWidget* owner)
{
    TDecryptForm form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    password = form.Password();
    return true;
}

// Translates a gate code into the user right that holds it. An unknown code answers false and
// leaves *right untouched; right may be null to test only the code.
bool AccessCodeRight(int code, TUserRight* right)
{
    TUserRight r;
    switch (code) {
    case AccessCode::ReadProjects: r = urReadProjects; break;
    case AccessCode::WriteProjects: r = urWriteProjects; break;
    case AccessCode::ReadCommonCashFlows: r = urReadCommonCashFlows; break;
    case AccessCode::WriteCommonCashFlows: r = urWriteCommonCashFlows; break;
    case AccessCode::ReadContacts: r = urReadContacts; break;
    case AccessCode::WriteContacts: r = urWriteContacts; break;
    case AccessCode::ReadAgenda: r = urReadAgenda; break;
    case AccessCode::WriteAgenda: r = urWriteAgenda; break;
    case AccessCode::ReadSettings: r = urReadSettings; break;
    case AccessCode::WriteSettings: r = urWriteSettings; break;
    case AccessCode::ReadAccounting: r = urReadAccounting; break;
    case AccessCode::WriteAccounting: r = urWriteAccounting; break;
    case AccessCode::ReadDocuments: r = urReadDocuments; break;
    case AccessCode::WriteDocuments: r = urWriteDocuments; break;
    case AccessCode::ReadPasswords: r = urReadPasswords; break;
    case AccessCode::WritePasswords: r = urWritePasswords; break;
    case AccessCode::ReadNotes: r = urReadNotes; break;
    case AccessCode::WriteNotes: r = urWriteNotes; break;
    case AccessCode::Invoicing: r = urInvoicing; break;
    case AccessCode::ReadReports: r = urReadReports; break;
    case AccessCode::WriteReports: r = urWriteReports; break;
    default: return false;
    }
    if (right)
        *right = r;
    return true;
}

// ---- the session --------------------------------------------------------------

TDatabaseSession::TDatabaseSession(const orm::Model& model, TSessionLog& log, TSessionHost* host,
                                   TSessionMessageBus* bus, TLoginPrompter* prompter)
    : model_(model), log_(log), host_(host), bus_(bus), prompter_(prompter)
{
    // The default ping passes the database port as the ping's TCP fallback port; PingHost may be
    // replaced, and ConnectRemoteServer refuses to connect while it is empty.
    PingHost = [](const QString& host, int timeoutMs, quint16 port) {
        qvos::PingOptions options;
        options.timeoutMs = timeoutMs;
        options.tcpFallbackPort = port;
        return qvos::Ping(host, options);
    };
}

TDatabaseSession::~TDatabaseSession()
{
    // The wait cursor is restored only when this session set it and a QApplication exists.
    FreeDatabaseObjects();
    if (overrideCursor_ && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void TDatabaseSession::SetHost(TSessionHost* host) { host_ = host; }
void TDatabaseSession::SetMessageBus(TSessionMessageBus* bus) { bus_ = bus; }
void TDatabaseSession::SetLoginPrompter(TLoginPrompter* prompter) { prompter_ = prompter; }
void TDatabaseSession::SetProgramFolder(const QString& folder) { programFolder_ = folder; }

QString TDatabaseSession::ProgramFolder() const
{
    if (!programFolder_.isEmpty())
        return programFolder_;
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
}

void TDatabaseSession::Log(const QString& line) { log_.AddLogLine(line); }

TSessionHost& TDatabaseSession::Host()
{
    // A shared host whose methods do nothing stands in for a missing one, so no caller tests for
    // null.
    static TSessionHost none;
    return host_ ? *host_ : none;
}

TSessionMessageBus& TDatabaseSession::Bus()
{
    static TNullMessageBus none;
    return bus_ ? *bus_ : none;
}

TLoginPrompter& TDatabaseSession::Prompts()
{
    // Without a prompter of its own, logins and passwords are asked in the program's own windows.
    static TWindowLoginPrompter windows;
    return prompter_ ? *prompter_ : windows;
}

void TDatabaseSession::SetBusyState(bool Busy)
{
    busy_ = Busy;
    // Qt keeps override cursors on a stack; overrideCursor_ makes sure this session pushes one
    // once and pops it once, however often the state repeats. Without a QApplication only the
    // state and the host change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (Busy && !overrideCursor_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            overrideCursor_ = true;
        } else if (!Busy && overrideCursor_) {
            QApplication::restoreOverrideCursor();
            overrideCursor_ = false;
        }
    }
    if (Busy)
        Host().BusyStateChanged(true, QStringLiteral("Quorvel: ") + MSG_TRAYDBOPEN, 1);
    else
        Host().BusyStateChanged(false, QStringLiteral("Quorvel"), 0);
}

void TDatabaseSession::EnableDatabaseMenus(bool On)
{
    // Menus are on only with a database open; the administrative ones also need a local file or an
    // administrator. Example: a client logged in as a non-administrator gets the menus but not the
    // administrative ones.
    const bool on = On && ConnectionMode() != cmNone;
    const bool administrative = on && (ConnectionMode() == cmLocal || UserData.Administrator);
    Host().SetDatabaseMenus(on, administrative);
}

void TDatabaseSession::ClearSession()
{
    DatabaseData.FileName.clear();
    DatabaseData.ConnectionMode = cmNone;
    UserData.Clear();
    openedWithoutLogin_ = false;
}

void TDatabaseSession::FreeDatabaseObjects()
{
    // The in-process target is cleared first, so no in-process call reaches a server being
    // destroyed.
    orm::setInProcessTarget(nullptr);
    // The HTTP workers stop before the server object they call goes away; the
    // client ends its session on the server before the server goes.
    http_.reset();
    client_.reset();
    server_.reset();
    // db_ goes last because the server was built on it.
    db_.reset();
}

void TDatabaseSession::CloseDatabase()
{
    Log(QStringLiteral("Database closed."));
    Host().SwitchHiddenModeOff();
    SessionLocked = false;
    Host().ShowMainPanel(false);
    EnableDatabaseMenus(false);
    Host().StopBackupTimer();
    Host().FreePageQueries();
    // The mode is read before ClearSession resets it below.
    const qint32 mode = ConnectionMode();
    try {
        if (mode == cmClient && Bus().Active())
            Bus().DisconnectClient();
        else if (mode == cmLocalServed && Bus().Active())
            Bus().StopServer();
    } catch (...) {
        // The peers learn of the close some other way; the database closes anyway.
    }
    FreeDatabaseObjects();
    // The new generation turns any close queued by PostCloseDatabase before this one into nothing.
    ++generation_;
    ClearSession();
    Host().RepaintStatusBar();
}

void TDatabaseSession::PostCloseDatabase()
{
    // Called from inside a request of the client: the client must outlive it,
    // so the close runs from the event loop, and only on the same database.
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation_ == generation)
            CloseDatabase();
    });
}

bool TDatabaseSession::BuildLocalClient(const QString& fileName, const QString& password, bool create)
{
    // Without a password the plain options open a file without a cipher; a password gives the
    // cipher's options.
    orm::Database::Options options = password.isEmpty() ? orm::Database::Options() : DatabaseOptionsForPassword(password);
    options.create = create;
    QString error;
    db_ = orm::Database::open(fileName, model_, options, &error);
    if (!db_) {
        showMessage(MSG_DATABASEOPENERR.arg(error), MessageKind::Error);
        return false;
    }
    TSessionLog* log = &log_;
    // The server writes its service log lines into the session's log.
    server_ = std::make_unique<TSQLRestServerDBWithService>(*db_, [log](const QString& line) { log->AddLogLine(line); });
    // The client reaches the server inside the process, without HTTP.
    client_ = std::make_unique<orm::RestClient>(model_, std::make_unique<orm::InProcessTransport>(*server_));
    return true;
}

bool TDatabaseSession::ReadVersion(qint32* number, qint32* loginOpen, qint32* loginTray, qint32* overview,
                                   QStringList* names)
{
    // Without a session the request would only end in a login window.
    if (!client_ || !client_->isLoggedIn())
        return false;
    TSQLVersion v;
    // The file's settings are the Version row with ID 1.
    if (!client_->retrieve(1, v))
        return false;
    if (number)
        *number = v.Number;
    if (loginOpen)
        *loginOpen = v.LoginOpen;
    if (loginTray)
        *loginTray = v.LoginTray;
    if (overview)
        *overview = v.ProtectionOverview;
    if (names)
        *names = {v.InvoiceParameter1, v.InvoiceParameter2, v.InvoiceParameter3, v.InvoiceParameter4,
                  v.InvoiceParameter5};
    return true;
}

void TDatabaseSession::ApplyInvoiceParameterNames()
{
    QStringList names;
    if (ReadVersion(nullptr, nullptr, nullptr, nullptr, &names))
        Host().ApplyInvoiceParameterNames(names);
}

namespace {

// Whether a password opens an enciphered file, asked without a write: the
// probe ignores any journal beside the file, so a journal left by a crash is
// never rolled back through a wrong key. The Version row must read.
bool PasswordOpensFile(const QString& fileName, const QString& password, const orm::Model& model)
{
    orm::Database::Options options = DatabaseOptionsForPassword(password);
    // The probe may neither write to the file nor create one.
    options.readOnly = true;
    options.create = false;
    options.uriParameters.insert(QStringLiteral("immutable"), QStringLiteral("1"));
    std::unique_ptr<orm::Database> probe = orm::Database::open(fileName, model, options);
    if (!probe || !probe->isReadable() || !probe->hasTable(QStringLiteral("Version")))
        return false;
    TSQLVersion v;
    // A wrong key leaves the header or the row unreadable, so any failure here counts as a wrong
    // password.
    return probe->retrieve(1, v);
}

// Whether the file holds the Version row of our databases, read before
// anything is written to it.
bool HasVersionRow(orm::Database& db)
{
    if (!db.isReadable() || !db.hasTable(QStringLiteral("Version")))
        return false;
    // Exactly one row with ID 1 must come back.
    const auto rows = db.query(QStringLiteral("SELECT ID FROM Version WHERE ID=?"), {1});
    return rows && rows->rowCount() == 1;
}

}  // namespace

bool TDatabaseSession::OpenDatabaseFile(int Port, const QString& FileName, bool CreateNew, bool DeleteExisting,
                                        bool Serve, const QString& UserName, const QString& Password,
                                        bool PasswordIsHash)
{
    try {
        bool answer = false;
        // Port 0 passes: it asks the HTTP server for any free port, and OpenLocalDatabase records
        // the one taken.
        if (Port < 0 || Port > 65535)
            return false;

        // 1. A new file replaces the old one, and any journal the old one left:
        // a journal found beside a new file would be played back into it.
        if (DeleteExisting) {
            QFile::remove(FileName + QStringLiteral("-journal"));
            // A missing old file is no failure; an old file that exists and cannot be removed
            // stops the open.
            if (QFile::exists(FileName) && !QFile::remove(FileName)) {
                showMessage(MSG_NEWDATABASEERR, MessageKind::Error);
                return false;
            }
        }

        // 2. The client on the file.
        if (CreateNew) {
            if (!BuildLocalClient(FileName, QString(), true))
                return false;
        } else if (QFile file(FileName); !file.open(QIODevice::ReadOnly)) {
            // A file that cannot be read is not said to be no database: the
            // system's reason is named.
            showMessage(MSG_DATABASEOPENERR.arg(MSG_FILECANNOTOPEN.arg(FileName, qvos::FileReason(file))),
                        MessageKind::Error);
            return false;
        } else if (!IsDatabaseFile(FileName)) {
            // A readable file that IsDatabaseFile does not recognise is refused before any
            // connection is made to it.
            showMessage(MSG_DATABASEBADFORMAT, MessageKind::Error);
            return false;
        } else if (IsDatabaseFileEnciphered(FileName)) {
            // The probe runs before the real open, so a wrong password never reaches a connection
            // that could write; the open's own readability check follows it.
            QString password;
            if (!AskDatabasePassword(password))
                return false;
            if (!PasswordOpensFile(FileName, password, model_) || !BuildLocalClient(FileName, password, false)
                || !db_->isReadable()) {
                showMessage(MSG_DATABASEENCPASSWORD, MessageKind::Error);
                return false;
            }
        } else if (!BuildLocalClient(FileName, QString(), false)) {
            return false;
        }

        // A file that is not one of ours gets none of our tables.
        if (!CreateNew && !HasVersionRow(*db_)) {
            showMessage(MSG_DATABASECORRUPT, MessageKind::Error);
            return false;
        }

        // 3. Re-login on an expired session; the schema completed.
        client_->authenticationRetries = 3;
        client_->onAuthenticationFailed = [this](int attempt, QString& user, QString& password) {
            return AuthenticationFailed(attempt, user, password);
        };
        // A schema that cannot be completed fails the open with the database's reason.
        if (!db_->completeSchema()) {
            showMessage(MSG_DATABASEOPENERR.arg(db_->lastFailureReason()), MessageKind::Error);
            return false;
        }
        // From here on, in-process entry points go to this server.
        orm::setInProcessTarget(server_.get());

        // 4. Published over HTTP on the port: on every interface when served,
        // else on this computer only. A taken port fails the open.
        http_ = std::make_unique<orm::HttpServer>(*server_);
        // Serve decides between every interface and this computer only; the error text is both
        // logged and shown.
        if (QString error; !http_->start(quint16(Port), Serve, 32, &error)) {
            Log(error);
            showMessage(MSG_DATABASEOPENERR.arg(error), MessageKind::Error);
            return false;
        }

        const QString builtIn = QString::fromLatin1(kBuiltInPassword);
        if (!CreateNew) {
            // 5. Who opens it.
            if (Serve) {
                if (UserName.isEmpty() || Password.isEmpty()) {
                    showMessage(MSG_SERVERNOUSER, MessageKind::Error);
                    return false;
                }
                // Serving: the process first logs in as the built-in Admin, then the named user
                // must log in in the administrator group (AdminOnly); otherwise answer stays
                // false.
                if (client_->login(QStringLiteral("Admin"), builtIn)) {
                    if (LoadUserData(UserName, Password, PasswordIsHash, true))
                        answer = true;
                    else
                        showMessage(MSG_DATABASENOLOGIN, MessageKind::Error);
                }
            } else if (IsLoginRequired()) {
                // Copies keep the parameters untouched; credentials typed in the window are plain
                // passwords, never digests.
                QString user = UserName;
                QString password = Password;
                bool hashed = PasswordIsHash;
                bool asked = true;
                if (user.isEmpty() || password.isEmpty()) {
                    asked = AskLoginCredentials(user, password);
                    hashed = false;
                }
                if (asked) {
                    if (!user.isEmpty() && !password.isEmpty() && LoadUserData(user, password, hashed, false)) {
                        answer = true;
                    } else {
                        // A second and last try, with the name already tried filled in and the
                        // password empty.
                        QString again = user;
                        QString againPassword;
                        if (AskLoginCredentials(again, againPassword) && !again.isEmpty()
                            && !againPassword.isEmpty()) {
                            if (LoadUserData(again, againPassword, false, false))
                                answer = true;
                            else
                                showMessage(MSG_DATABASENOLOGIN, MessageKind::Error);
                        }
                    }
                }
            } else if (client_->login(QStringLiteral("Admin"), builtIn)) {
                // No login is required: the process works as the built-in Admin and takes the user
                // data of the first administrator account, logging in with its stored digest.
                answer = true;
                const auto first = client_->query(
                    QStringLiteral("SELECT LogonName, PasswordHashHexa FROM AuthUser WHERE GroupRights=? ORDER BY ID LIMIT 1"),
                    {1});
                if (first && first->rowCount() == 1)
                    LoadUserData(first->text(0, 0), first->text(0, 1), true, true);
                // Set after LoadUserData, which clears the flag; RestoreFromTray then lets any
                // account of the file unlock.
                openedWithoutLogin_ = true;
            }

            // 6. The format of the file.
            qint32 number = 0;
            // When the version cannot be read, the login's outcome is the result.
            if (!ReadVersion(&number, nullptr, nullptr, nullptr, nullptr))
                return answer;
            if (number >= kCurrentDatabaseVersion) {
                Log(QStringLiteral("Database version: %1.").arg(number));
            } else {
                Log(QStringLiteral("Database version: %1 (last database version = %2).")
                        .arg(number)
                        .arg(kCurrentDatabaseVersion));
                // Yes starts the update tool and fails the open; No opens the older file as it is.
                const MessageButton choice = qvi18n::prompter().message(
                    kCaption, MSG_DATABASEOLDVERSION, MessageKind::Warning, MessageButton::Yes | MessageButton::No);
                if (choice == MessageButton::Yes) {
                    Host().StartDatabaseUpdateTool(ProgramFolder());
                    return false;
                }
            }
            return answer;
        }

        // 7. A new file: the program's rows, all or nothing, then its administrator.
        if (!client_->login(QStringLiteral("Admin"), QString::fromLatin1(orm::BuiltInAccounts::kDefaultPassword)))
            return false;
        // A failure fails the open, and OpenLocalDatabase then closes the new file.
        if (!AddProgramRowsToNewDatabase(*db_)) {
            showMessage(MSG_NEWDATABASEERR, MessageKind::Error);
            return false;
        }
        // The result is the new administrator's login, which must also land in group 1.
        return LoadUserData(QStringLiteral("administrator"), QString::fromLatin1(kAdministratorPassword), false, true);
    } catch (...) {
        // Any exception fails the open without a message; the caller logs the failure and closes.
        return false;
    }
}

bool TDatabaseSession::OpenLocalDatabase(bool Serve, int Port, const QString& FileName, bool CreateNew,
                                         bool DeleteExisting, const QString& UserName, const QString& Password,
                                         bool PasswordIsHash)
{
    // The wait cursor stays on for the whole open; each return below turns it off again.
    SetBusyState(true);
    // Any database already open is closed before the new one is built.
    CloseDatabase();
    Log(QStringLiteral("Loading local database started."));

    if (!OpenDatabaseFile(Port, FileName, CreateNew, DeleteExisting, Serve, UserName, Password, PasswordIsHash)) {
        Log(QStringLiteral("Loading local database failed. Port:%1, Username:%2").arg(Port).arg(quoted(UserName)));
        // CloseDatabase frees whatever the failed open built.
        CloseDatabase();
        ClearSession();
        SetBusyState(false);
        return false;
    }

    DatabaseData.Server = QStringLiteral("localhost");
    // Port 0 asks for any free port: the one taken is the database's.
    DatabaseData.Port = http_ ? qint32(http_->port()) : Port;
    DatabaseData.Serving = Serve;
    DatabaseData.FileName = FileName;
    if (Serve) {
        DatabaseData.ConnectionMode = cmLocalServed;
        // A default administrator password on a served file is only a warning; the file is still
        // served.
        if (TSQLRestServerDBWithService::AdministratorHasDefaultPassword(*db_))
            showMessage(MSG_SERVERDEFAULTPASSWORD, MessageKind::Warning);
        const int messagePort = Host().MessagePort();
        try {
            // A running message server is stopped and started again with the server's name and
            // this computer's address.
            if (Bus().Active())
                Bus().StopServer();
            Bus().SetNickName(QStringLiteral("Server"));
            Bus().SetAddress(GetLocalIPAddress());
            // A message server that does not start is only logged; the database stays open.
            if (!Bus().StartServer(messagePort))
                Log(QStringLiteral("Loading local database: message server not started."));
        } catch (...) {
            Log(QStringLiteral("Loading local database: message server not started."));
        }
    } else {
        DatabaseData.ConnectionMode = cmLocal;
    }

    EnableDatabaseMenus(true);
    ApplyInvoiceParameterNames();
    Host().RefreshAllData(true);
    Host().SetUpBackups();
    Host().PushRecentDatabase(DatabaseData);
    SetBusyState(false);
    Host().ShowMainPanel(true);
    Log(QStringLiteral("Loading local database completed. Port:%1, Username:%2")
            .arg(DatabaseData.Port)
            .arg(quoted(UserData.UserName)));
    Host().ShowDueAlarms();
    return true;
}

bool TDatabaseSession::ConnectRemoteServer(const QString& Host, int Port, const QString& UserName,
                                           const QString& Password, bool PasswordIsHash)
{
    try {
        if (Port <= 0 || Port > 65535)
            return false;
        // An unreachable host fails before any client is made.
        if (!PingHost || !PingHost(Host, PingTimeoutMs, quint16(Port)))
            return false;

        // The HTTP client replaces the client; the CloseDatabase before this call already freed
        // the local objects.
        client_ = std::make_unique<orm::RestClient>(model_, std::make_unique<orm::HttpTransport>(Host, quint16(Port)));
        // A client of another instance has no re-login: an expired session
        // makes its requests fail.
        client_->authenticationRetries = 0;

        // With PasswordIsHash the stored digest logs in without the password itself.
        const bool loggedIn = PasswordIsHash ? client_->loginWithDigest(UserName, Password)
                                             : client_->login(UserName, Password);
        if (!loggedIn) {
            // No answer at all is a server that cannot be reached; an answer
            // that refuses the login is a wrong name or password.
            if (client_->lastStatus() == 0)
                showMessage(MSG_CONNECTIONSERVER, MessageKind::Error);
            else if (TSQLRestServerDBWithService::isDefaultPasswordDigest(PasswordIsHash ? Password : PasswordDigest(Password)))
                showMessage(MSG_CONNECTIONDEFAULTPASSWORD, MessageKind::Error, UserName);
            else
                showMessage(MSG_CONNECTIONPASSWORD, MessageKind::Error, UserName);
            return false;
        }
        // LoadUserData logs in again and loads the Users row; an account without one gets the
        // password message.
        if (!LoadUserData(UserName, Password, PasswordIsHash, false)) {
            showMessage(MSG_CONNECTIONPASSWORD, MessageKind::Error, UserName);
            return false;
        }
        DatabaseData.Server = Host;
        DatabaseData.Port = Port;
        return true;
    } catch (...) {
        showMessage(MSG_CONNECTIONSERVER, MessageKind::Error);
        return false;
    }
}

bool TDatabaseSession::OpenRemoteDatabase(const QString& Host, int Port, const QString& UserName,
                                          const QString& Password, bool PasswordIsHash)
{
    SetBusyState(true);
    CloseDatabase();
    Log(QStringLiteral("Loading remote database started."));

    if (!ConnectRemoteServer(Host, Port, UserName, Password, PasswordIsHash)) {
        Log(QStringLiteral("Loading remove database failed. Server = %1, Port:%2, Username:%3")
                .arg(Host)
                .arg(Port)
                .arg(quoted(UserName)));
        CloseDatabase();
        ClearSession();
        SetBusyState(false);
        return false;
    }

    DatabaseData.Server = Host;
    DatabaseData.Port = Port;
    // A remote database has no file on this computer.
    DatabaseData.FileName.clear();
    DatabaseData.Serving = false;
    // this-> is needed because the Host parameter hides the member function.
    const int messagePort = this->Host().MessagePort();
    try {
        // A bus client still joined elsewhere is disconnected before joining this server.
        if (Bus().Active())
            Bus().DisconnectClient();
        Bus().SetNickName(UserName);
        Bus().SetAddress(GetLocalIPAddress());
        // A refused join is no error: the database stays open without a bus.
        Bus().ConnectClient(Host, messagePort);
    } catch (...) {
        Log(QStringLiteral("Loading remote database: message client not started."));
    }
    DatabaseData.ConnectionMode = cmClient;

    EnableDatabaseMenus(true);
    ApplyInvoiceParameterNames();
    this->Host().RefreshAllData(true);
    this->Host().PushRecentDatabase(DatabaseData);
    SetBusyState(false);
    this->Host().ShowMainPanel(true);
    Log(QStringLiteral("Loading remote database completed. Server = %1, Port:%2, Username:%3")
            .arg(Host)
            .arg(Port)
            .arg(quoted(UserName)));
    this->Host().ShowDueAlarms();
    return true;
}

bool TDatabaseSession::IsLoginRequired()
{
    if (!client_)
        return false;
    // Logs in as the built-in User only to read the Version row; a failed login shows up as a
    // failed ReadVersion.
    client_->login(QStringLiteral("User"), QString::fromLatin1(kBuiltInPassword));
    qint32 loginOpen = 0;
    if (!ReadVersion(nullptr, &loginOpen, nullptr, nullptr, nullptr)) {
        showMessage(MSG_DATABASECORRUPT, MessageKind::Error);
        return false;
    }
    // Only the value 1 asks for a login; any other value opens without one.
    return loginOpen == 1;
}

bool TDatabaseSession::AskDatabasePassword(QString& Password)
{
    QString typed;
    // A cancelled window and an empty password both count as no password.
    if (!Prompts().AskPassword(typed, Host().DialogOwner()) || typed.isEmpty())
        return false;
    Password = typed;
    return true;
}

bool TDatabaseSession::AskLoginWindow(QString& userName, QString& password)
{
    // RestoreFromTray refuses to start another login while this count is above zero.
    Counter shown(loginWindows_);
    return Prompts().AskLogin(userName, password, Host().DialogOwner());
}

bool TDatabaseSession::AskLoginCredentials(QString& UserName, QString& Password)
{
    QString user = UserName;
    // The password always starts empty; only the name is offered back.
    QString password;
    if (!AskLoginWindow(user, password))
        return false;
    UserName = user;
    Password = password;
    return true;
}

// ---- login and rights -----------------------------------------------------------

bool TDatabaseSession::LoadUserData(const QString& UserName, const QString& Password, bool PasswordIsHash,
                                    bool AdminOnly)
{
    // The previous user is kept to tell whether an administrator is logging in again. The menus go
    // off and the rights are cleared first, so a failed login leaves no rights behind.
    const TUserData previous = UserData;
    EnableDatabaseMenus(false);
    UserData.Clear();

    const bool loggedIn = client_ && (PasswordIsHash ? client_->loginWithDigest(UserName, Password)
                                                     : client_->login(UserName, Password));
    if (!loggedIn) {
        Log(QStringLiteral("Cannot load user data. Username or password not found."));
        return false;
    }
    // The account comes from the login itself: a user's group may not read
    // the account table, least of all over the network.
    const qint64 accountId = client_->userId();
    const bool administratorGroup = client_->groupId() == 1;
    if (AdminOnly) {
        // No session of another group stays on a file that only an
        // administrator may hold.
        if (!administratorGroup) {
            client_->logout();
            return false;
        }
        UserData.Administrator = true;
    } else if (previous.Administrator && administratorGroup
               && previous.UserName.compare(UserName, Qt::CaseInsensitive) == 0) {
        // The same administrator logging in again stays one.
        UserData.Administrator = true;
    }

    TSQLUsers user;
    // An account without a Users row fails here, before any right is set.
    if (!client_->retrieveWhere(user, QStringLiteral("AuthUserID=?"), {accountId})) {
        Log(QStringLiteral("Cannot load user data. Data not found."));
        return false;
    }
    openedWithoutLogin_ = false;
    UserData.ID = qint32(user.ID);
    UserData.UserName = UserName;
    // The digest is kept so that RestoreFromTray can check the password typed at unlock.
    UserData.PasswordHash = PasswordIsHash ? Password : PasswordDigest(Password);
    UserData.LoggedIn = true;
    auto& r = UserData.Rights;
    // Each Users flag sets one right, indexed by TUserRight.
    r[urReadProjects] = user.AccessReadProject;
    r[urReadContacts] = user.AccessReadContacts;
    r[urReadAgenda] = user.AccessReadAgenda;
    r[urReadSettings] = user.AccessReadSettings;
    r[urReadDocuments] = user.AccessReadDocuments;
    r[urReadPasswords] = user.AccessReadPassword;
    r[urReadNotes] = user.AccessReadNotes;
    r[urReadAccounting] = user.AccessReadAccouting;
    r[urWriteProjects] = user.AccessWriteProject;
    r[urWriteContacts] = user.AccessWriteContacts;
    r[urWriteAgenda] = user.AccessWriteAgenda;
    r[urWriteSettings] = user.AccessWriteSettings;
    r[urWriteDocuments] = user.AccessWriteDocuments;
    r[urWritePasswords] = user.AccessWritePassword;
    r[urWriteNotes] = user.AccessWriteNotes;
    r[urWriteAccounting] = user.AccessWriteAccouting;
    r[urInvoicing] = user.InvoiceUse;
    r[urReadReports] = user.AccessReadReports;
    r[urWriteReports] = user.AccessWriteReports;
    // The common cash flows have no column of their own: never granted.
    EnableDatabaseMenus(true);
    Log(QStringLiteral("Userdata loaded."));
    return true;
}

bool TDatabaseSession::CheckAccess(int Code)
{
    // A locked session first asks for a login; a cancelled or failed one refuses the access.
    if (SessionLocked) {
        QString user, password;
        if (AskLoginWindow(user, password) && LoadUserData(user, password, false, false))
            SessionLocked = false;
        if (SessionLocked)
            return false;
    }
    if (HoldsAccess(Code))
        return true;
    // A client is told it lacks the permission; with no database open, the message says so.
    showMessage(ConnectionMode() == cmClient ? MSG_DBNOTPERMISSION : MSG_DBNOTOPEN, MessageKind::Information);
    return false;
}

bool TDatabaseSession::HoldsAccess(int Code) const
{
    // Local and served files give the process every right; only clients are checked against the
    // user's flags. Example: a client user whose only flag is AccessReadContacts holds
    // ReadContacts but not WriteContacts.
    switch (ConnectionMode()) {
    case cmLocal:
    case cmLocalServed:
        return true;
    case cmClient: {
        TUserRight right;
        return UserData.LoggedIn && AccessCodeRight(Code, &right) && UserData.Right(right);
    }
    default:
        return false;
    }
}

bool TDatabaseSession::AuthenticationFailed(int Attempt, QString& UserName, QString& Password)
{
    // The re-login's own requests could be refused too; they are not asked again.
    // An open in progress answers its own logins; with no database there is
    // nothing to log in to again.
    if (inRelogin_ || !client_ || ConnectionMode() == cmNone)
        return false;
    // The guard clears inRelogin_ on every way out of the method.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(inRelogin_);

    // Locked while the window is up, so CheckAccess and RestoreFromTray refuse until the login
    // succeeds.
    ReloginInProgress = true;
    SessionLocked = true;
    QString user = UserData.UserName;
    QString password;
    if (!AskLoginWindow(user, password)) {
        // Cancel closes the database from the event loop, because this runs inside a request of
        // the client.
        PostCloseDatabase();
        return false;
    }
    UserName = user;
    Password = password;
    // On a served file only an administrator may log in again, as at the open.
    if (LoadUserData(user, password, false, ConnectionMode() == cmLocalServed)) {
        ReloginInProgress = false;
        SessionLocked = false;
        return true;
    }
    // After the third failed attempt the database closes; earlier failures let the client try
    // again.
    if (Attempt >= 3)
        PostCloseDatabase();
    return false;
}

bool TDatabaseSession::RestoreFromTray()
{
    // Another login window is open, so this restore does nothing.
    if (loginWindows_ > 0)
        return false;
    // The file's settings decide: LoginTray 0 unlocks at once, and ProtectionOverview 1 shows the
    // home page. A Version row that cannot be read leaves the session locked.
    if (ConnectionMode() > cmNone) {
        SessionLocked = true;
        qint32 loginTray = 0, overview = 0;
        if (ReadVersion(nullptr, nullptr, &loginTray, &overview, nullptr)) {
            if (loginTray == 0)
                SessionLocked = false;
            if (overview == 1)
                Host().ShowHomePage();
        }
    }
    if (!ReloginInProgress && SessionLocked) {
        // Once a user logged in, only that user unlocks; anyone else would
        // take over the session under that user's name and rights. A file
        // opened without a login has no such user: any account of it that
        // logs in unlocks, and the window names none of them.
        const QString expected = openedWithoutLogin_ ? QString()
                                 : !UserData.UserName.isEmpty() ? UserData.UserName
                                                                : (client_ ? client_->logonName() : QString());
        QString user = expected;
        QString password;
        if (!AskLoginWindow(user, password)) {
            // Cancelling the unlock closes the database.
            CloseDatabase();
        } else if (client_ && openedWithoutLogin_) {
            // Any account's name and password will do, but only a login that succeeds unlocks.
            if (!user.isEmpty() && !password.isEmpty() && client_->login(user, password))
                SessionLocked = false;
        } else if (client_ && !expected.isEmpty() && user.compare(expected, Qt::CaseInsensitive) == 0
                   && (UserData.PasswordHash.isEmpty()
                       || PasswordDigest(password).compare(UserData.PasswordHash, Qt::CaseInsensitive) == 0)
                   && client_->login(user, password)) {
            // Reached only with the expected name (case ignored), a password whose digest matches
            // the kept one when one is kept, and a login that succeeds.
            SessionLocked = false;
        }
    }
    // True whenever no other login window was open, whether or not the session unlocked.
    return true;
}

void TDatabaseSession::ResetLoginData()
{
    const MessageButton answer = qvi18n::prompter().message(kCaption, MSG_DELETELOGIN, MessageKind::Information,
                                                            MessageButton::Yes | MessageButton::No);
    if (answer != MessageButton::Yes)
        return;
    // An empty name and password clear the saved login.
    if (WriteSavedLogin(QString(), QString()))
        showMessage(MSG_DELETELOGINOK, MessageKind::Information);
    else
        showMessage(MSG_DELETELOGINERR, MessageKind::Error);
}
