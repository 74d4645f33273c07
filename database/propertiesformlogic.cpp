// The database properties without the window.
#include "database/propertiesformlogic.h"

#include "data/databasefile.h"
#include "data/files.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

#include <QFileInfo>

namespace qvproperties {

namespace {

QString RowCount(orm::RestClient& client, const char* table)
{
    // Counts the ID column. The table name is inserted into the SQL unquoted, and the callers
    // below pass only fixed names.
    const auto rows = client.query(QStringLiteral("SELECT count(ID) FROM %1").arg(QLatin1String(table)));
    // A failed query, or a result that is not exactly one row, gives an empty text.
    if (!rows || rows->rowCount() != 1)
        return QString();
    return QString::number(rows->int64(0, 0));
}

}  // namespace

TDatabaseProperties LoadDatabaseProperties(orm::RestClient& client, const QString& localFile, TRowGuard* guard)
{
    TDatabaseProperties p;
    // File facts come only from a local file; as a client, fileName stays empty and encrypted
    // keeps its default of true.
    if (!localFile.isEmpty()) {
        p.fileName = QFileInfo(localFile).fileName();
        p.encrypted = IsDatabaseFileEnciphered(localFile);
    }
    p.size = localFile.isEmpty() ? QString() : FileSizeText(localFile, 1);
    // "-1" stands for no local file, and also for a local file whose size text comes back empty.
    if (p.size.isEmpty())
        p.size = QStringLiteral("-1");

    TSQLVersion v;
    // The guard records row 1 before this function's own read of it.
    if (guard)
        guard->Remember(client, 1);
    // When row 1 cannot be read, every setting keeps its default and versionRead stays false.
    if (client.retrieve(1, v)) {
        p.versionRead = true;
        p.version = QString::number(v.Number);
        const QDateTime created = orm::fromIsoText(v.CreationDate);
        p.dateCreated = created.isValid() ? created.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        p.loginOpen = v.LoginOpen;
        p.loginTray = v.LoginTray;
        // Only a stored 1 checks the box. A stored 2 leaves it unchecked while storedOverview
        // keeps the 2.
        p.protectionOverview = v.ProtectionOverview == 1;
        p.storedOverview = v.ProtectionOverview;
        p.invoiceParameters = {v.InvoiceParameter1, v.InvoiceParameter2, v.InvoiceParameter3, v.InvoiceParameter4,
                               v.InvoiceParameter5};
    }
    p.projects = RowCount(client, "Projects");
    p.contacts = RowCount(client, "Contacts");
    p.users = RowCount(client, "Users");
    return p;
}

bool SaveDatabaseProperties(orm::RestClient& client, const TDatabaseProperties& p, TRowGuard* guard)
{
    // If the box still matches what was loaded, the stored number is written back; otherwise 1 or
    // 0 is written. So a stored 2 left unchecked stays 2, and a stored 1 that is unchecked becomes
    // 0.
    QStringList values{QString::number(p.loginOpen), QString::number(p.loginTray),
                       p.protectionOverview == (p.storedOverview == 1) ? QString::number(p.storedOverview)
                       : p.protectionOverview                         ? QStringLiteral("1")
                                                                      : QStringLiteral("0")};
    // The values must follow the column list below: three settings, then the five parameters in
    // order.
    for (int i = 0; i < kInvoiceParameters; ++i)
        values << p.invoiceParameters.value(i);
    const orm::TableInfo& table = TSQLVersion::info();
    if (!client.transactionBegin(table))
        return false;
    // The checks short-circuit: a failed guard check skips the update, and a failed update skips
    // the seal. Any false result leads to the rollback below.
    const bool ok = (!guard || guard->Check(client))
                 && client.recordsUpdate(QStringLiteral("Version"), QStringLiteral("ID=?"), {1},
                                         {QStringLiteral("LoginOpen"), QStringLiteral("LoginTray"),
                                          QStringLiteral("ProtectionOverview"), QStringLiteral("InvoiceParameter1"),
                                          QStringLiteral("InvoiceParameter2"), QStringLiteral("InvoiceParameter3"),
                                          QStringLiteral("InvoiceParameter4"), QStringLiteral("InvoiceParameter5")},
                                         values)
                 && (!guard || guard->Seal(client, 1));
    // A failed commit is rolled back too, and the guard hears Committed only after a commit that
    // succeeded.
    if (ok && client.commit(table)) {
        if (guard)
            guard->Committed();
        return true;
    }
    client.rollback(table);
    return false;
}

}  // namespace qvproperties
