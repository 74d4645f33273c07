#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a text where the program needs "the Windows code page": the
// bytes of a password, enciphered texts, Base64 passwords. Windows-1252 when
// every character fits, else UTF-8, so that no character is ever dropped.
QByteArray toCodePageBytes(const QString& text);
// The reverse: UTF-8 when the bytes are valid UTF-8 holding non-ASCII,
// else Windows-1252.
QString fromCodePageBytes(const QByteArray& bytes);

// Whether every character has a Windows-1252 byte.
bool fitsWindows1252(const QString& text);
