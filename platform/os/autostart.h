#pragma once

#include <QString>

namespace qvos {

// Starting a program at login, through the desktop's autostart folder:
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when that is not set).

// The entry file of a name: "Quorvel" is quorvel.desktop; an entry for the
// next login only is quorvel-once.desktop.
QString autostartFilePath(const QString& name, bool once = false);

// Writes the entry that starts `program` (a path, blanks allowed) at login.
// An entry made `once` removes itself as it starts the program.
bool writeAutostartEntry(const QString& name, const QString& program, bool once = false, QString* error = nullptr);

// Removes the (not once) entry of the name; a missing entry is no error.
bool removeAutostartEntry(const QString& name, QString* error = nullptr);

// One argument quoted as the Exec key of a desktop entry wants it.
QString desktopExecArgument(const QString& argument);

}  // namespace qvos
