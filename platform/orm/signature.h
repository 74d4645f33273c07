#pragma once

#include <QByteArray>

namespace orm::wire {

// The name of the query parameter that carries a request's signature.
inline constexpr const char* kSignatureParameter = "session_signature";
// The error text of a 404 that names a row by its ID when there is no such
// row (a record another session deleted), as against a table, blob or
// service call that is not there.
inline constexpr const char* kNoSuchRecord = "no such record";

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
QByteArray sha256(const QByteArray& data);
QByteArray randomBytes(int count);
// Compares two byte strings in a time that does not depend on where they differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);

// The login exchange never sends the password or its digest: the client
// proves it knows the digest by an HMAC over both nonces, and both sides
// derive the session key from the same material.
QByteArray loginProof(const QByteArray& digestHex, const QByteArray& serverNonce, const QByteArray& clientNonce);
QByteArray sessionKey(const QByteArray& digestHex, const QByteArray& serverNonce, const QByteArray& clientNonce);

// "<session:8 hex><counter:16 hex><hmac:64 hex>" for one request. The HMAC
// covers the session, the counter, the method, the URI without the signature
// and the SHA-256 of the body.
QByteArray signRequest(const QByteArray& key, quint32 session, quint64 counter, const QByteArray& method,
                       const QByteArray& uri, const QByteArray& body);

struct ParsedSignature {
    quint32 session = 0;
    quint64 counter = 0;
    QByteArray mac;  // 64 hex digits
};
bool parseSignature(const QByteArray& text, ParsedSignature* out);

// Splits the signature parameter off a URI: `uri` keeps everything else.
QByteArray takeSignature(QByteArray& uri);

}  // namespace orm::wire
