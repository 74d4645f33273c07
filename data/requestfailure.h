#pragma once

// Why a window's work with the database failed, in the words it shows.
//
// Every page and editor that reports a failed read or write asks this one
// routine for its message, so that the same cause reads the same everywhere:
// a request the server refused for the account's rights (a right taken away
// in the users manager while the user is logged in, an area the account does
// not hold) is the permission gate's own refusal, never a lost connection;
// a request that found its row deleted by another user says the item no
// longer exists, and the window that asked reloads what it shows.

#include "platform/i18n/prompter.h"

#include <QString>

namespace orm {
class RestClient;
}

enum class TFailureCause { Connection, Refused, TooLarge, Gone };

struct TFailureMessage {
    TFailureCause cause = TFailureCause::Connection;
    QString text;
    qvi18n::MessageKind kind = qvi18n::MessageKind::Error;
};

// The message for the latest failed request of `client`: a value too large
// to store or answer (refusedAsTooLarge()) says so; a request refused for the
// account's rights (lastFailedStatus() 403) is the gate's refusal; a request
// that found no row with its ID (lastFailureFoundNoRow()) is "The selected
// item no longer exists: another user deleted it."; with no client, or a
// failure that says nothing particular, "Unable to connect to the database!".
TFailureMessage FailureMessage(const orm::RestClient* client);

// Shows FailureMessage(client) under `caption` through the prompter and
// answers its cause: on Gone the caller reloads what it shows.
TFailureCause ReportFailure(const orm::RestClient* client, const QString& caption = QStringLiteral("Quorvel"));
