// The recent databases of the File menu.
#include "database/recentdatabases.h"

#include "frame/databasesession.h"
#include "users/settingsfile.h"

#include <QFileInfo>
#include <QList>

namespace {

// Slot n is stored under the keys Server<n>, Port<n>, Filename<n> and Mode<n>; slot 1 is the
// newest.
const QString kSection = QStringLiteral("LastDBs");

QString key(const char* name, int n) { return QString::fromLatin1(name) + QString::number(n); }

bool sameEntry(const TRecentEntry& e, const TDatabaseData& d)
{
    // Entries are the same only when all four fields match.
    return e.server == d.Server && e.port == d.Port && e.fileName == d.FileName && e.mode == d.ConnectionMode;
}

void appendEntry(QList<TSettingsValue>& values, int n, const TRecentEntry& e)
{
    values.append({kSection, key("Server", n), e.server});
    values.append({kSection, key("Port", n), QString::number(e.port)});
    values.append({kSection, key("Filename", n), e.fileName});
    values.append({kSection, key("Mode", n), QString::number(e.mode)});
}

}  // namespace

TRecentEntry ReadRecentEntry(const TSettingsFile& file, int n)
{
    TRecentEntry e;
    e.server = file.ReadString(kSection, key("Server", n), QString());
    // A missing slot reads as port -1 and mode 0; mode 0 marks a slot as unused.
    e.port = file.ReadInteger(kSection, key("Port", n), -1);
    e.fileName = file.ReadString(kSection, key("Filename", n), QString());
    e.mode = file.ReadInteger(kSection, key("Mode", n), 0);
    return e;
}

bool PushRecentDatabase(TSettingsFile& file, const TDatabaseData& data, QString* error)
{
    // When the database is already first, nothing is written and the answer is true.
    if (sameEntry(ReadRecentEntry(file, 1), data))
        return true;
    int count = 0;
    // Counts the used slots from slot 1 and stops at the first unused one.
    while (count < kRecentDatabases && ReadRecentEntry(file, count + 1).mode != 0)
        ++count;
    QList<TSettingsValue> values;
    appendEntry(values, 1, TRecentEntry{data.Server, data.Port, data.FileName, data.ConnectionMode});
    // Each old slot k-1 is written to slot k. For example, with two used slots, the new entry goes
    // to 1, old 1 to 2 and old 2 to 3. When every slot is used, the last one is dropped. An equal
    // entry further down is not removed.
    for (int k = 2; k <= std::min(count + 1, kRecentDatabases); ++k)
        appendEntry(values, k, ReadRecentEntry(file, k - 1));
    return file.WriteValues(values, error);
}

QStringList RecentMenuCaptions(const TSettingsFile& file)
{
    QStringList captions;
    // One caption per slot, empty for an unused slot or an unknown mode, so a caption's position
    // matches its slot number.
    for (int n = 1; n <= kRecentDatabases; ++n) {
        const TRecentEntry e = ReadRecentEntry(file, n);
        switch (e.mode) {
        case cmLocal: captions << QFileInfo(e.fileName).fileName(); break;
        case cmClient: captions << QStringLiteral("%1:%2 (client)").arg(e.server).arg(e.port); break;
        case cmLocalServed: captions << QStringLiteral("%1:%2 (server)").arg(e.server).arg(e.port); break;
        default: captions << QString(); break;
        }
    }
    return captions;
}

TRecentOpen RecentOpenFor(const TRecentEntry& entry, bool retry, const QString& userName, const QString& digest,
                          const std::function<bool(const QString& path)>& driveExists,
                          const std::function<bool(const QString& path)>& fileExists)
{
    TRecentOpen open;
    // A login needs both a user name and a digest.
    const bool login = !userName.isEmpty() && !digest.isEmpty();
    const bool port = entry.port > 0;
    // The drive is checked before the file; because of the short-circuit, fileExists is not called
    // when the drive is missing.
    const bool file = !entry.fileName.isEmpty() && driveExists(entry.fileName) && fileExists(entry.fileName);
    switch (entry.mode) {
    case cmLocal:
        // A local open needs the file and a port but no login. Whenever a requirement is missing,
        // the result goes back default-constructed.
        if (!file || !port)
            return open;
        open.kind = TRecentOpen::Local;
        open.retryAfterSuccess = retry;
        break;
    case cmClient:
        if (entry.server.isEmpty() || !port || !login)
            return open;
        open.kind = TRecentOpen::Client;
        // The retry flag applies after a success for a local open, and after a failure for client
        // and served opens.
        open.retryAfterFailure = retry;
        break;
    case cmLocalServed:
        if (!file || !port || !login)
            return open;
        open.kind = TRecentOpen::Served;
        open.retryAfterFailure = retry;
        break;
    default:
        return open;
    }
    open.server = entry.server;
    open.port = entry.port;
    open.fileName = entry.fileName;
    open.userName = userName;
    open.digest = digest;
    return open;
}
