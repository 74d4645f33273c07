#pragma once

#include "data/passworddigest.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>

namespace qvtest {

// Requests built by hand over HTTP, signed with a session's key, to send what
// our client never would and see the server's very answer.
struct RawSession {
    explicit RawSession(quint16 port) : http(QStringLiteral("127.0.0.1"), port) {}

    // `listQuery` sends it as our client sends a list query, asking for the
    // column-by-column answer.
    orm::Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body = {},
                       bool listQuery = false)
    {
        ++counter;
        const QByteArray target = uri + (uri.contains('?') ? '&' : '?') + "session_signature="
                                  + orm::wire::signRequest(key, session, counter, method, uri, body);
        return listQuery ? http.sendListQuery(method, target, body) : http.send(method, target, body);
    }

    // Logs in with a password; `login` holds the answer, `session` is 0 when it failed.
    static std::unique_ptr<RawSession> open(quint16 port, const QString& user, const QString& password)
    {
        auto raw = std::make_unique<RawSession>(port);
        const QByteArray base = "root/Auth?UserName=" + QUrl::toPercentEncoding(user);
        const QByteArray nonce =
            QJsonDocument::fromJson(raw->http.send("GET", base, {}).body).object().value("nonce").toString().toLatin1();
        const QByteArray cn = "00112233445566778899aabbccddeeff";
        const QByteArray digest = PasswordDigest(password).toLatin1();
        const QByteArray proof = orm::wire::loginProof(digest, nonce, cn);
        raw->login = raw->http.send("GET", base + "&ServerNonce=" + nonce + "&ClientNonce=" + cn + "&Proof=" + proof, {});
        raw->session = quint32(QJsonDocument::fromJson(raw->login.body).object().value("session").toInteger());
        raw->key = orm::wire::sessionKey(digest, nonce, cn);
        return raw;
    }

    orm::HttpTransport http;
    orm::Response login;
    quint32 session = 0;
    QByteArray key;
    quint64 counter = 0;
};

}  // namespace qvtest
