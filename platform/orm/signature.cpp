#include "platform/orm/signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace orm::wire {

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
         size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<const char*>(out), int(len));
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count);
    return out;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray loginProof(const QByteArray& digestHex, const QByteArray& serverNonce, const QByteArray& clientNonce)
{
    return hmacSha256(digestHex.toLower(), "login:" + serverNonce + ':' + clientNonce).toHex();
}

QByteArray sessionKey(const QByteArray& digestHex, const QByteArray& serverNonce, const QByteArray& clientNonce)
{
    return hmacSha256(digestHex.toLower(), "session:" + serverNonce + ':' + clientNonce);
}

QByteArray signRequest(const QByteArray& key, quint32 session, quint64 counter, const QByteArray& method,
                       const QByteArray& uri, const QByteArray& body)
{
    const QByteArray s = QByteArray::number(session, 16).rightJustified(8, '0');
    const QByteArray c = QByteArray::number(counter, 16).rightJustified(16, '0');
    const QByteArray mac = hmacSha256(key, s + c + '\n' + method + '\n' + uri + '\n' + sha256(body).toHex()).toHex();
    return s + c + mac;
}

bool parseSignature(const QByteArray& text, ParsedSignature* out)
{
    if (text.size() != 88)
        return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    bool ok1 = false, ok2 = false;
    out->session = text.left(8).toUInt(&ok1, 16);
    out->counter = text.mid(8, 16).toULongLong(&ok2, 16);
    out->mac = text.mid(24);
    return ok1 && ok2;
}

QByteArray takeSignature(QByteArray& uri)
{
    // The client appends the signature as the last parameter; cutting it off
    // gives back exactly the URI that was signed.
    const QByteArray name = QByteArray(kSignatureParameter) + '=';
    const int at = uri.lastIndexOf(name);
    if (at <= 0 || (uri[at - 1] != '?' && uri[at - 1] != '&') || uri.indexOf('&', at) >= 0)
        return {};
    const QByteArray signature = uri.mid(at + name.size());
    uri.truncate(at - 1);
    return signature;
}

}  // namespace orm::wire
