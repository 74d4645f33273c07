#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a text where the program needs "the Windows code page": the
// vault's Base64 passwords, enciphered texts, texts saved "in the code page".
//
// One rule, under which every text reads back identical:
//   - reading: bytes that are valid UTF-8 holding non-ASCII are UTF-8 (a
//     leading U+FEFF included), any other bytes are Windows-1252;
//   - writing: Windows-1252 only when every character has a byte there and
//     those bytes are not what the reader takes as UTF-8; otherwise UTF-8.
// So "CAFFÈ–BAR" (C8 96 in Windows-1252, valid UTF-8) and "Ã©" (C3 A9) are
// written as UTF-8, while "città" stays the Windows-1252 of older rows. The
// reader is unchanged, so every row written before still reads as it did.
QByteArray toCodePageBytes(const QString& text);
QString fromCodePageBytes(const QByteArray& bytes);

// The bytes a password digest and the page cipher's key are made of:
// Windows-1252 whenever every character fits, else UTF-8. Such bytes are
// never read back, and digests and enciphered files made before must keep
// matching, so they keep this older rule.
QByteArray codePageKeyBytes(const QString& text);

// Whether every character has a Windows-1252 byte.
bool fitsWindows1252(const QString& text);
