#include "platform/orm/signature.h"

// Every request is signed by its client and checked by the server, on the
// thread that sends or serves it. OpenSSL's one-call HMAC() and SHA256()
// look the algorithm up in the library's shared tables on every call, under
// a lock and a shared count that every such thread bounces (a fifth of an
// in-process read went there). The hash's own functions need neither, and
// HMAC is two hashes over the key's pads (RFC 2104).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

namespace orm::wire {

namespace {

constexpr int kBlock = SHA256_CBLOCK;

void sha256Of(const char* data, size_t size, const char* more, size_t moreSize, unsigned char* out)
{
    SHA256_CTX c;
    SHA256_Init(&c);
    SHA256_Update(&c, data, size);
    if (moreSize)
        SHA256_Update(&c, more, moreSize);
    SHA256_Final(out, &c);
    OPENSSL_cleanse(&c, sizeof(c));
}

}  // namespace

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned char k[kBlock] = {};
    if (key.size() > kBlock)
        sha256Of(key.constData(), size_t(key.size()), nullptr, 0, k);
    else
        std::memcpy(k, key.constData(), size_t(key.size()));
    char pad[kBlock];
    for (int i = 0; i < kBlock; ++i)
        pad[i] = char(k[i] ^ 0x36);
    unsigned char inner[SHA256_DIGEST_LENGTH];
    sha256Of(pad, kBlock, data.constData(), size_t(data.size()), inner);
    for (int i = 0; i < kBlock; ++i)
        pad[i] = char(k[i] ^ 0x5c);
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    sha256Of(pad, kBlock, reinterpret_cast<const char*>(inner), sizeof(inner),
             reinterpret_cast<unsigned char*>(out.data()));
    OPENSSL_cleanse(k, sizeof(k));
    OPENSSL_cleanse(pad, sizeof(pad));
    return out;
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    sha256Of(data.constData(), size_t(data.size()), nullptr, 0, reinterpret_cast<unsigned char*>(out.data()));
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
    QByteArray out = QByteArray::number(session, 16).rightJustified(8, '0');
    out += QByteArray::number(counter, 16).rightJustified(16, '0');
    QByteArray text;
    text.reserve(out.size() + method.size() + uri.size() + 3 + 2 * SHA256_DIGEST_LENGTH);
    text.append(out).append('\n').append(method).append('\n').append(uri).append('\n').append(sha256(body).toHex());
    return out + hmacSha256(key, text).toHex();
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
