/*
 * Computes SHA-256 digests through OpenSSL, and the password digest used for logins: a fixed
 * prefix followed by the password's code-page bytes, hashed and written as hex.
 */
#include "data/passworddigest.h"

#include "data/codepage.h"

#include <openssl/sha.h>

QByteArray Sha256(const QByteArray& bytes)
{
    QByteArray out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QString Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(Sha256(bytes).toHex());
}

QString PasswordDigest(const QString& password)
{
    return Sha256Hex(QByteArrayLiteral("vusk") + codePageKeyBytes(password));
}
