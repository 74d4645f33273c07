#pragma once

#include <QByteArray>
#include <QString>

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
QString Sha256Hex(const QByteArray& bytes);
// The raw 32-byte SHA-256 digest.
QByteArray Sha256(const QByteArray& bytes);

// The digest kept for a password: Sha256Hex of "vusk" followed by the
// password's key bytes (codePageKeyBytes of data/codepage.h). Users, the remembered login and the built-in
// accounts all use it.
QString PasswordDigest(const QString& password);

// The built-in accounts' password that every new file receives.
inline constexpr const char* kBuiltInPassword = "pirofen";
