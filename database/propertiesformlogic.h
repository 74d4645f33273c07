// The database properties without the window.
#pragma once

// The database properties without their window: what the window shows of
// the open database and the eight settings of its Version row that it edits.
//
// Both go through the database client, so they work on a local file and as
// a client alike. The settings are written in one update of row 1 through
// the record-update service, the values travelling as a list: a parameter
// name with "|" in it is stored as typed. A choice the window could not
// show (a stored number outside its items) is written back unchanged.

#include <QString>
#include <QStringList>

namespace orm {
class RestClient;
}

class TRowGuard;

namespace qvproperties {

inline constexpr int kInvoiceParameters = 5;

struct TDatabaseProperties {
    // Facts, read only.
    QString fileName;     // without its folder; empty as a client
    QString version;      // Version.Number
    QString dateCreated;  // dd/MM/yyyy
    QString size;         // whole kilobytes with "KB"; "-1" without a local file
    bool encrypted = true;  // as a client there is no file to look at
    QString projects, contacts, users;  // row counts; empty when they could not be read
    bool versionRead = false;
    // The settings, as stored.
    qint32 loginOpen = 0;   // 0 only for client/server mode, 1 always, 2 never
    qint32 loginTray = 0;   // 0 never, 1 always
    bool protectionOverview = false;
    qint32 storedOverview = 0;  // the stored number, written back while the box is left as loaded
    QStringList invoiceParameters = QStringList(kInvoiceParameters, QString());
};

// Reads the facts and settings of the open database; `localFile` is the
// open file's full path, empty as a client. A guard remembers row 1 as read.
TDatabaseProperties LoadDatabaseProperties(orm::RestClient& client, const QString& localFile,
                                           TRowGuard* guard = nullptr);

// Writes LoginOpen, LoginTray, ProtectionOverview and the five parameter
// names to Version row 1, in one transaction; answers whether the server
// took them. A failure leaves the row as it was. With a guard, a row another
// user changed since it was read is not written.
bool SaveDatabaseProperties(orm::RestClient& client, const TDatabaseProperties& properties,
                            TRowGuard* guard = nullptr);

}  // namespace qvproperties
