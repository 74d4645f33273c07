// The connect window's choices without the window.
#pragma once

// The connect window's OK without its window: whether this instance is to
// serve a local file or join another instance, the checks before either,
// and the remembered login afterwards. Every message goes through the
// prompter; the open routines themselves are handed in, so tests drive the
// whole outcome table with a scripted prompter and recording callbacks.

#include <QString>

#include <functional>

namespace qvi18n {
class Prompter;
}

namespace qvconnect {

// What the "Server" text asks for, compared as text with this computer's
// own address: a typed address of this computer other than that one (or
// 127.0.0.1) joins as a client of itself.
enum class TServerRole { Invalid, Client, Serve };
TServerRole ChooseServerRole(const QString& server, const QString& localAddress);

// What the window collected, as typed.
struct TServerFormInput {
    QString server;
    int port = 8080;
    QString database;
    QString userName;
    QString password;
    bool rememberPassword = false;
};

// What OK calls. Each open answers whether it succeeded and shows its own
// messages on the way.
struct TServerFormActions {
    // This computer's address (GetLocalIPAddress).
    std::function<QString()> localAddress;
    // Joins another instance's database as a client.
    std::function<bool(const QString& host, int port, const QString& userName, const QString& password)> connect;
    // Opens a local file served to the network, with the login as typed.
    std::function<bool(int port, const QString& fileName, const QString& userName, const QString& password)> serve;
    // Stores the remembered login (name and password digest); empty texts
    // clear it. False when it could not be stored. WriteSavedLogin when unset.
    std::function<bool(const QString& userName, const QString& passwordDigest)> writeSavedLogin;
    // Writes SaveUser of section LastDB of the settings file.
    std::function<void(bool saveUser)> writeSaveUser;
};

// How OK ended: the window closes after Connected and Served and keeps what
// was typed after Refused (a message said why).
enum class TServerFormOutcome { Refused, Connected, Served };

TServerFormOutcome ConfirmServerForm(const TServerFormInput& input, const TServerFormActions& actions,
                                     qvi18n::Prompter& prompter);

}  // namespace qvconnect
