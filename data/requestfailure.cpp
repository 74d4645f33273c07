#include "data/requestfailure.h"

#include "data/messages.h"
#include "platform/orm/restclient.h"

namespace {

// What the server answers to a request the account's rights do not allow.
constexpr int kRefused = 403;

}  // namespace

TFailureMessage FailureMessage(const orm::RestClient* client)
{
    // A value the server may not take says so: the connection is fine.
    if (client && client->refusedAsTooLarge())
        return {TFailureCause::TooLarge, MSG_DBTOOLARGE, qvi18n::MessageKind::Error};
    // The gate shows its refusal as information; a refusal met later reads the same.
    if (client && client->lastFailedStatus() == kRefused)
        return {TFailureCause::Refused, MSG_DBNOTPERMISSION, qvi18n::MessageKind::Information};
    // The server answered that the row is not there: another user deleted it
    // since the window showed it. Said as an editor opened on it says it.
    if (client && client->lastFailureFoundNoRow())
        return {TFailureCause::Gone, MSG_ITEMNOLONGEREXISTS, qvi18n::MessageKind::Warning};
    return {TFailureCause::Connection, MSG_DBNOTCONNECTION, qvi18n::MessageKind::Error};
}

TFailureCause ReportFailure(const orm::RestClient* client, const QString& caption)
{
    const TFailureMessage m = FailureMessage(client);
    qvi18n::prompter().message(caption, m.text, m.kind);
    return m.cause;
}
