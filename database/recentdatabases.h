// The recent databases of the File menu.
#pragma once

// The five most recent databases, section LastDBs of the settings file:
// entry 1 the most recent, each a server, a port, a file name and a
// connection mode (1 local, 2 client, 3 served; 0 or missing ends the list).
// Every call reads the file as it is now; a push writes the whole list in
// one replacement of the file.

#include <QString>
#include <QStringList>

#include <functional>

class TSettingsFile;
struct TDatabaseData;

struct TRecentEntry {
    QString server;
    int port = -1;
    QString fileName;
    int mode = 0;
};

inline constexpr int kRecentDatabases = 5;

// Entry n (1 to 5) as the file holds it; missing numbers read -1 (the port)
// and 0 (the mode).
TRecentEntry ReadRecentEntry(const TSettingsFile& file, int n);

// Puts the open database first, shifting the others down and dropping the
// fifth; nothing when it is entry 1 already. False with `error` when the
// file could not be written (it then stays as it was).
bool PushRecentDatabase(TSettingsFile& file, const TDatabaseData& data, QString* error = nullptr);

// The captions of the five menu items ("Open Recent"): the file name without
// its folder (mode 1), "server:port (client)" (2), "server:port (server)" (3);
// empty for an item to hide.
QStringList RecentMenuCaptions(const TSettingsFile& file);

// What re-opening entry n comes to.
struct TRecentOpen {
    enum Kind { None, Local, Client, Served } kind = None;
    QString server;
    int port = 0;
    QString fileName;
    QString userName;  // the remembered login, the password as its digest
    QString digest;
    // Whether TimerUltimoDB is armed after the open succeeded, or after it failed.
    bool retryAfterSuccess = false;
    bool retryAfterFailure = false;
};

// The checks of a re-open: a local entry needs its file on a present drive
// and a port above 0; a client entry a server, a port and a remembered login;
// a served entry its file, a port and a remembered login. An entry that fails
// them comes to None (nothing opened, no timer). `retry` is LastDBRetry.
TRecentOpen RecentOpenFor(const TRecentEntry& entry, bool retry, const QString& userName, const QString& digest,
                          const std::function<bool(const QString& path)>& driveExists,
                          const std::function<bool(const QString& path)>& fileExists);
