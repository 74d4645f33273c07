#pragma once

// Why a window's work with the database failed, in the words it shows.
//
// Every page and editor that reports a failed read or write asks this one
// routine for its message, so that the same cause reads the same everywhere:
// a request the server refused for the account's rights (a right taken away
// in the users manager while the user is logged in, an area the account does
// not hold) is the permission gate's own refusal, never a lost connection.

#include "platform/i18n/prompter.h"

#include <QString>

namespace orm {
class RestClient;
}

enum class TFailureCause { Connection, Refused, TooLarge };

struct TFailureMessage {
    TFailureCause cause = TFailureCause::Connection;
    QString text;
    qvi18n::MessageKind kind = qvi18n::MessageKind::Error;
};

// The message for the latest failed request of `client`: a value too large
// to store or answer (refusedAsTooLarge()) says so; a request refused for the
// account's rights (lastFailedStatus() 403) is the gate's refusal; with no
// client, or a failure that says nothing particular, "Unable to connect to
// the database!".
TFailureMessage FailureMessage(const orm::RestClient* client);

// Shows FailureMessage(client) under `caption` through the prompter.
void ReportFailure(const orm::RestClient* client, const QString& caption = QStringLiteral("Quorvel"));
