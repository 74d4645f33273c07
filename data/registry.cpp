/*
 * Reads and writes the remembered login under one key of the per-user store, and adds or removes
 * the autostart entry, passing each call straight to the platform layer.
 */
#include "data/registry.h"

#include "platform/os/autostart.h"
#include "platform/os/userstore.h"

const QString kSavedLoginKey = QStringLiteral("Software\\Hollowmere\\Quorvel");

namespace {

QString savedValue(const QString& name)
{
    // A missing value comes back empty, so an absent login and one saved as empty read the same.
    return qvos::UserStore().value(kSavedLoginKey, name).value_or(QString());
}

}  // namespace

QString ReadSavedUsername()
{
    return savedValue(QStringLiteral("Username"));
}

QString ReadSavedPassword()
{
    return savedValue(QStringLiteral("Password"));
}

bool WriteSavedLogin(const QString& username, const QString& passwordDigest)
{
    // Both values go out in a single call, so neither is written without the other being
    // attempted.
    return qvos::UserStore().setValues(kSavedLoginKey, {{QStringLiteral("Username"), username},
                                                        {QStringLiteral("Password"), passwordDigest}});
}

bool WriteAutostart(const QString& name, const QString& program, bool once)
{
    return qvos::writeAutostartEntry(name, program, once);
}

bool RemoveAutostart(const QString& name)
{
    return qvos::removeAutostartEntry(name);
}
