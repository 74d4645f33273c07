// The settings window's keys and checks without the window.
#pragma once

// The settings window without its window: which key of quorvel.ini each
// control holds, with its default and range, and the reading and the one
// write of them all.

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

class TSettingsFile;

namespace qvsettings {

enum class TSettingKind { Boolean, Integer, Text };

// One key the settings window shows and stores, and the control that holds
// it (named after its section and key).
struct TSettingKey {
    const char* section;
    const char* key;
    TSettingKind kind;
    const char* defaultValue;  // as the file writes it
    int minimum;               // the control's range (integers only)
    int maximum;
    const char* control;
};

// Every key of the window, in the order the file's table lists them; not
// Hidden, Beta, LastDB nor LastDBs, which the window never writes.
std::span<const TSettingKey> SettingKeys();
// The position of a key in SettingKeys(); -1 when it is none of them.
int SettingIndex(const char* section, const char* key);
// A key's default, as text.
QString DefaultSetting(const char* section, const char* key);

// The values of every key as the file holds them now, as text in the
// order of SettingKeys(): booleans "1" or "0", integers in decimal (as read,
// not clamped: the readers take what the file holds), texts as they are;
// a missing key gives its default.
QStringList ReadSettingValues(const TSettingsFile& file);

// Why the values cannot be stored (both ports the same number); the empty
// text when they can.
QString RefusedSettingValues(const QStringList& values);

// Writes every key from the values in one replacement of the file: all or
// nothing. False with `error` when refused or not written.
bool WriteSettingValues(TSettingsFile& file, const QStringList& values, QString* error);

}  // namespace qvsettings
