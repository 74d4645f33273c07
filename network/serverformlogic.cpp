// The connect window's choices without the window.
#include "network/serverformlogic.h"

#include "data/messages.h"
#include "data/passworddigest.h"
#include "data/registry.h"
#include "network/lanscan.h"
#include "platform/i18n/prompter.h"

#include <QFileInfo>

namespace qvconnect {

namespace {

// The caption of every message box that the connect logic shows.
const QString kCaption = QStringLiteral("Quorvel");

void refuse(qvi18n::Prompter& prompter, const QString& text)
{
    prompter.message(kCaption, text, qvi18n::MessageKind::Error);
}

void rememberLogin(const TServerFormInput& input, const TServerFormActions& actions, qvi18n::Prompter& prompter)
{
    // The writer handed in, for tests, or the program's own WriteSavedLogin when none is given.
    const auto write = actions.writeSavedLogin ? actions.writeSavedLogin : WriteSavedLogin;
    if (input.rememberPassword) {
        // Only the digest is ever kept, never the password itself.
        if (!write(input.userName, PasswordDigest(input.password)))
            refuse(prompter, MSG_LOGINNOSAVE);
    } else {
        // With the box unticked, empty texts clear any login remembered before.
        write(QString(), QString());
    }
    // SaveUser is true only when the box is ticked and both name and password were typed; for
    // example, a ticked box with an empty password writes false.
    if (actions.writeSaveUser)
        actions.writeSaveUser(input.rememberPassword && !input.userName.isEmpty() && !input.password.isEmpty());
}

}  // namespace

TServerRole ChooseServerRole(const QString& server, const QString& localAddress)
{
    // Empty or malformed text is Invalid before any comparison with this computer's address.
    if (server.isEmpty() || IsInvalidIPAddress(server))
        return TServerRole::Invalid;
    return server == localAddress ? TServerRole::Serve : TServerRole::Client;
}

TServerFormOutcome ConfirmServerForm(const TServerFormInput& input, const TServerFormActions& actions,
                                     qvi18n::Prompter& prompter)
{
    // This computer's address is asked for once per OK, from the action when one is given, else
    // from GetLocalIPAddress.
    const QString local = actions.localAddress ? actions.localAddress() : GetLocalIPAddress();
    TServerFormOutcome outcome = TServerFormOutcome::Refused;
    switch (ChooseServerRole(input.server, local)) {
    case TServerRole::Invalid:
        refuse(prompter, MSG_SERVERIPNOTVALID);
        return TServerFormOutcome::Refused;
    case TServerRole::Client:
        if (input.userName.isEmpty() || input.password.isEmpty()) {
            refuse(prompter, MSG_LOGINNODATA);
            return TServerFormOutcome::Refused;
        }
        // A missing connect action counts as a failed connection and is refused with the same
        // message.
        if (!actions.connect || !actions.connect(input.server, input.port, input.userName, input.password)) {
            refuse(prompter, MSG_DBNOTCONNECTION);
            return TServerFormOutcome::Refused;
        }
        outcome = TServerFormOutcome::Connected;
        break;
    case TServerRole::Serve:
        // The information comes before the file check, so it shows even when the database is then
        // refused.
        prompter.message(kCaption, MSG_SERVERTHISCOMPUTER, qvi18n::MessageKind::Information);
        if (input.database.isEmpty() || !QFileInfo(input.database).isFile()) {
            refuse(prompter, MSG_DATABASENOTVALID);
            return TServerFormOutcome::Refused;
        }
        // An empty name or password reaches the open, which refuses to serve
        // without an administrator's login and says so itself.
        if (!actions.serve || !actions.serve(input.port, input.database, input.userName, input.password)) {
            refuse(prompter, MSG_SERVERNOTRUN);
            return TServerFormOutcome::Refused;
        }
        outcome = TServerFormOutcome::Served;
        break;
    }
    // Reached only after a successful connect or serve; every refusal has returned before, so a
    // failed attempt never changes the remembered login.
    rememberLogin(input, actions, prompter);
    return outcome;
}

}  // namespace qvconnect
