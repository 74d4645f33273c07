#pragma once

#include <QString>

// The remembered login and the start at login, kept in the per-user store
// (qvos::UserStore) and the desktop's autostart folder.

// The key of the remembered login, with its values "Username" and
// "Password" (the password digest, never the password).
extern const QString kSavedLoginKey;

// The remembered logon name and password digest; empty when none.
QString ReadSavedUsername();
QString ReadSavedPassword();
// Writes both values, empty ones included; false when they could not be written.
bool WriteSavedLogin(const QString& username, const QString& passwordDigest);

// Starts the program at login under a name ("Quorvel"); `once` only at the
// next login.
bool WriteAutostart(const QString& name, const QString& program, bool once);
bool RemoveAutostart(const QString& name);
