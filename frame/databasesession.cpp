#include "frame/databasesession.h"

#include "frame/databaseserver.h"
#include "frame/sessionlog.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"

#include <QCoreApplication>

TSessionHost::~TSessionHost() = default;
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
int TSessionHost::MessagePort() { return kDefaultMessagePort; }
bool TSessionHost::StartDatabaseUpdateTool(const QString&) { return false; }

TLoginPrompter::~TLoginPrompter() = default;
bool TWindowLoginPrompter::AskLogin(QString&, QString&, QWidget*) { return false; }
bool TWindowLoginPrompter::AskPassword(QString&, QWidget*) { return false; }

bool AccessCodeRight(int, TUserRight*) { return false; }

TDatabaseSession::TDatabaseSession(const orm::Model& model, TSessionLog& log, TSessionHost* host,
                                   TSessionMessageBus* bus, TLoginPrompter* prompter)
    : model_(model), log_(log), host_(host), bus_(bus), prompter_(prompter) {}
TDatabaseSession::~TDatabaseSession() = default;
void TDatabaseSession::SetHost(TSessionHost* host) { host_ = host; }
void TDatabaseSession::SetMessageBus(TSessionMessageBus* bus) { bus_ = bus; }
void TDatabaseSession::SetLoginPrompter(TLoginPrompter* prompter) { prompter_ = prompter; }
void TDatabaseSession::SetProgramFolder(const QString& folder) { programFolder_ = folder; }
QString TDatabaseSession::ProgramFolder() const { return programFolder_; }
bool TDatabaseSession::OpenLocalDatabase(bool, int, const QString&, bool, bool, const QString&, const QString&, bool) { return false; }
bool TDatabaseSession::OpenDatabaseFile(int, const QString&, bool, bool, bool, const QString&, const QString&, bool) { return false; }
bool TDatabaseSession::OpenRemoteDatabase(const QString&, int, const QString&, const QString&, bool) { return false; }
bool TDatabaseSession::ConnectRemoteServer(const QString&, int, const QString&, const QString&, bool) { return false; }
void TDatabaseSession::CloseDatabase() {}
void TDatabaseSession::ClearSession() {}
void TDatabaseSession::EnableDatabaseMenus(bool) {}
void TDatabaseSession::SetBusyState(bool b) { busy_ = b; }
bool TDatabaseSession::IsLoginRequired() { return false; }
bool TDatabaseSession::AskDatabasePassword(QString&) { return false; }
bool TDatabaseSession::AskLoginCredentials(QString&, QString&) { return false; }
bool TDatabaseSession::LoadUserData(const QString&, const QString&, bool, bool) { return false; }
bool TDatabaseSession::CheckAccess(int) { return false; }
bool TDatabaseSession::AuthenticationFailed(int, QString&, QString&) { return false; }
bool TDatabaseSession::RestoreFromTray() { return true; }
void TDatabaseSession::ResetLoginData() {}
