#pragma once

// The open database: opening a local file (plain, enciphered, new, served),
// connecting to another instance's database, closing; who is logged in and
// what they may do.
//
// One TDatabaseSession lives beside the main window for the whole run and
// holds the shared objects of the open database (DatabaseClient,
// DatabaseServer, HttpServer, DatabaseData, UserData). The main window calls:
//   - OpenLocalDatabase / OpenRemoteDatabase (File menu, recent list, start-up,
//     the connect window), CloseDatabase (close command, end of the program);
//   - CheckAccess(code) before every protected page or command;
//   - RestoreFromTray() from "Show Quorvel" and the tray double click, before it
//     refreshes and shows itself;
//   - ResetLoginData() from Tools > "Reset Login Data";
//   - SessionLocked when deciding whether the close button ends the program.
// AuthenticationFailed is wired here as the in-process client's hook; the
// main window never calls it. What an open asks of the window and of later
// modules (menus, page reloads, backups, recent list, alarms, status bar)
// goes through TSessionHost, which the main window implements. While a local
// file is open its server object is the import library's in-process target.

#include "network/messagebus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QWidget;
class TSessionLog;
class TSQLRestServerDBWithService;

namespace orm {
class Database;
class HttpServer;
class Model;
class RestClient;
}  // namespace orm

// TDatabaseData.ConnectionMode; the recent list stores the same numbers.
enum TConnectionMode : qint32 {
    cmNone = 0,        // no database
    cmLocal = 1,       // a local file
    cmClient = 2,      // another instance's database over the network
    cmLocalServed = 3, // a local file served to the network
};

inline constexpr int kDefaultDatabasePort = 8080;
inline constexpr int kDefaultMessagePort = 3784;

struct TDatabaseData {
    QString Server;  // "localhost" for a local file, the typed host for a client
    qint32 Port = kDefaultDatabasePort;
    bool Serving = false;
    QString FileName;  // empty in client mode
    qint32 ConnectionMode = cmNone;
};

// The right flags of TUserData, in their stored order.
enum TUserRight : int {
    urReadProjects, urReadCommonCashFlows, urReadContacts, urReadAgenda, urReadSettings,
    urReadDocuments, urReadPasswords, urReadNotes, urReadAccounting,
    urWriteProjects, urWriteCommonCashFlows, urWriteContacts, urWriteAgenda, urWriteSettings,
    urWriteDocuments, urWritePasswords, urWriteNotes, urWriteAccounting,
    urInvoicing, urReadReports, urWriteReports,
    urCount
};

struct TUserData {
    qint32 ID = 0;  // the Users row; 0 for none
    QString UserName;
    QString PasswordHash;
    bool LoggedIn = false;
    bool Administrator = false;
    std::array<bool, urCount> Rights{};

    void Clear() { *this = TUserData(); }
    bool Right(TUserRight r) const { return Rights[std::size_t(r)]; }
};

// The area codes that pages and commands hand to CheckAccess.
namespace AccessCode {
inline constexpr int ReadProjects = 10, WriteProjects = 11;
inline constexpr int ReadCommonCashFlows = 20, WriteCommonCashFlows = 21;
inline constexpr int ReadContacts = 30, WriteContacts = 31;
inline constexpr int ReadAgenda = 40, WriteAgenda = 41;
inline constexpr int ReadSettings = 50, WriteSettings = 51;
inline constexpr int ReadAccounting = 60, WriteAccounting = 61;
inline constexpr int ReadDocuments = 70, WriteDocuments = 71;
inline constexpr int ReadPasswords = 80, WritePasswords = 81;
inline constexpr int ReadNotes = 90, WriteNotes = 91;
inline constexpr int Invoicing = 100;
inline constexpr int ReadReports = 110, WriteReports = 111;
}  // namespace AccessCode

// The flag that a code asks for in client mode; false for an unknown code.
bool AccessCodeRight(int code, TUserRight* right);

// What the session asks of the main window and of the modules that arrive
// later. Every call has a do-nothing default, so a bare TSessionHost is the
// host until the window implements it.
class TSessionHost {
public:
    virtual ~TSessionHost();

    // The owner of the login and password windows.
    virtual QWidget* DialogOwner() { return nullptr; }
    // Tray hint and icon of the busy state ("Quorvel: opening database. Wait
    // ..." with icon 1, or "Quorvel" with icon 0); the status bar repaints.
    virtual void BusyStateChanged(bool busy, const QString& trayHint, int trayIcon);
    // The menus that follow an open database ("Go To", "View", "Close
    // Database", "Force Data Update", "Advanced Search") and those that also
    // need a local file or an administrator ("Save As ...", "Import",
    // "Export", "Users Manager", "Database Management"). "Print" stays off.
    virtual void SetDatabaseMenus(bool databaseMenus, bool administrativeMenus);
    virtual void ShowMainPanel(bool visible);
    virtual void RepaintStatusBar();
    // The five invoice parameter names of the Version row, for the reports page.
    virtual void ApplyInvoiceParameterNames(const QStringList& names);
    virtual void RefreshAllData(bool force);
    virtual void SetUpBackups();
    virtual void StopBackupTimer();
    virtual void PushRecentDatabase(const TDatabaseData& data);
    virtual void ShowDueAlarms();
    // Frees the cached page queries and empties their slots.
    virtual void FreePageQueries();
    // Switches the hidden accounting off when it is on.
    virtual void SwitchHiddenModeOff();
    // Outlook bar section 0, tabSliderHome, pagHome.
    virtual void ShowHomePage();
    // MessagePort of section Advanced of the settings file.
    virtual int MessagePort();
    // Starts the database-update tool beside the program; by default through
    // the prompter.
    virtual bool StartDatabaseUpdateTool(const QString& programFolder);
};

// The two windows of a local open and of a re-login. The window version shows
// TLoginForm and TDecryptForm; tests put a scripted one in its place.
class TLoginPrompter {
public:
    virtual ~TLoginPrompter();
    // The login window prefilled with userName; answers whether it was
    // confirmed, handing back both fields as typed.
    virtual bool AskLogin(QString& userName, QString& password, QWidget* owner) = 0;
    // The password window; answers whether it was confirmed.
    virtual bool AskPassword(QString& password, QWidget* owner) = 0;
};

class TWindowLoginPrompter : public TLoginPrompter {
public:
    bool AskLogin(QString& userName, QString& password, QWidget* owner) override;
    bool AskPassword(QString& password, QWidget* owner) override;
};

class TDatabaseSession : public QObject {
    Q_OBJECT
public:
    // The model and the log outlive the session; host, bus and prompter may be
    // null (do-nothing host and bus, the window prompter) and are not owned.
    TDatabaseSession(const orm::Model& model, TSessionLog& log, TSessionHost* host = nullptr,
                     TSessionMessageBus* bus = nullptr, TLoginPrompter* prompter = nullptr);
    // Frees the open database without a word to the host: the window calls
    // CloseDatabase itself while it still stands.
    ~TDatabaseSession() override;

    void SetHost(TSessionHost* host);
    void SetMessageBus(TSessionMessageBus* bus);
    void SetLoginPrompter(TLoginPrompter* prompter);
    // The folder of the program, with a trailing separator (the database-update
    // tool lives there); the application's folder unless set.
    void SetProgramFolder(const QString& folder);
    QString ProgramFolder() const;

    // ---- the shared objects of the open database -------------------------
    TDatabaseData DatabaseData;
    TUserData UserData;
    // A login is due before the next protected action.
    bool SessionLocked = false;
    // AuthenticationFailed is showing its login window.
    bool ReloginInProgress = false;

    // Null while no database is open.
    orm::RestClient* DatabaseClient() const { return client_.get(); }
    TSQLRestServerDBWithService* DatabaseServer() const { return server_.get(); }
    orm::HttpServer* HttpServer() const { return http_.get(); }
    // The open local file; null in client mode and with no database.
    orm::Database* Database() const { return db_.get(); }
    qint32 ConnectionMode() const { return DatabaseData.ConnectionMode; }
    bool IsOpen() const { return DatabaseData.ConnectionMode != cmNone; }
    bool Busy() const { return busy_; }

    // ---- opening and closing ------------------------------------------------
    bool OpenLocalDatabase(bool Serve, int Port, const QString& FileName, bool CreateNew, bool DeleteExisting,
                           const QString& UserName, const QString& Password, bool PasswordIsHash);
    // The part of a local open that builds the client, the server and the login.
    bool OpenDatabaseFile(int Port, const QString& FileName, bool CreateNew, bool DeleteExisting, bool Serve,
                          const QString& UserName, const QString& Password, bool PasswordIsHash);
    bool OpenRemoteDatabase(const QString& Host, int Port, const QString& UserName, const QString& Password,
                            bool PasswordIsHash);
    // The network part of a remote open.
    bool ConnectRemoteServer(const QString& Host, int Port, const QString& UserName, const QString& Password,
                             bool PasswordIsHash);
    // Harmless with no database open.
    void CloseDatabase();
    void ClearSession();
    void EnableDatabaseMenus(bool On);
    void SetBusyState(bool Busy);

    bool IsLoginRequired();
    bool AskDatabasePassword(QString& Password);
    bool AskLoginCredentials(QString& UserName, QString& Password);

    // ---- login and rights -----------------------------------------------------
    bool LoadUserData(const QString& UserName, const QString& Password, bool PasswordIsHash, bool AdminOnly);
    bool CheckAccess(int Code);
    // Whether CheckAccess would grant the code to the user logged in now,
    // without asking or showing anything (a locked session counts as its user).
    bool HoldsAccess(int Code) const;
    // The client's authentication-failure hook (local files only).
    bool AuthenticationFailed(int Attempt, QString& UserName, QString& Password);
    // Steps of "Show Quorvel" that lock or unlock the session. Answers false
    // when a login window is already open (the window then does nothing);
    // otherwise the window goes on: refresh unless SessionLocked, then show.
    bool RestoreFromTray();
    void ResetLoginData();

    // How long a remote open waits for the echo answer.
    int PingTimeoutMs = 1000;
    // Whether a host answers before a remote open; the system's echo (with a
    // probe of the database port where the system allows no echo) unless set.
    std::function<bool(const QString& host, int timeoutMs, quint16 port)> PingHost;

    // Closes the database from the event loop, unless another one was opened
    // in between (the client's request or the bus's stop notice asked for it).
    void PostCloseDatabase();

    // Hands the open database's invoice parameter names to the host (nothing
    // without a Version row); a page installed after the open asks for them.
    void ApplyInvoiceParameterNames();

private:
    void Log(const QString& line);
    TSessionHost& Host();
    TSessionMessageBus& Bus();
    TLoginPrompter& Prompts();
    bool AskLoginWindow(QString& userName, QString& password);
    void FreeDatabaseObjects();
    bool BuildLocalClient(const QString& fileName, const QString& password, bool create);
    bool ReadVersion(qint32* number, qint32* loginOpen, qint32* loginTray, qint32* overview, QStringList* names);
    bool CreateNewDatabaseRows();

    const orm::Model& model_;
    TSessionLog& log_;
    TSessionHost* host_ = nullptr;
    TSessionMessageBus* bus_ = nullptr;
    TLoginPrompter* prompter_ = nullptr;
    QString programFolder_;
    bool busy_ = false;
    int loginWindows_ = 0;     // login windows shown right now
    bool inRelogin_ = false;   // AuthenticationFailed is running (its own requests may come back to it)
    bool openedWithoutLogin_ = false;  // the file asks no login and nobody has logged in since
    bool overrideCursor_ = false;
    quint64 generation_ = 0;   // moves at every close, so a posted close finds its own database

    std::unique_ptr<orm::Database> db_;
    std::unique_ptr<TSQLRestServerDBWithService> server_;
    std::unique_ptr<orm::RestClient> client_;
    std::unique_ptr<orm::HttpServer> http_;
};
