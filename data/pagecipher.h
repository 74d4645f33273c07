#pragma once

#include "platform/orm/database.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The page cipher of an enciphered database file: every byte at a file offset
// of 1024 or beyond is XORed with a 16 384-byte table made from the password,
// so that the engine's file header (the first 1024 bytes) stays plain.

inline constexpr std::size_t kPageCipherTableSize = 16384;
inline constexpr std::int64_t kPageCipherPlainPrefix = 1024;
using PageCipherTable = std::array<std::uint8_t, kPageCipherTableSize>;

// Fills the table from the password's bytes. Answers false, leaving the table
// untouched, for an empty password: an empty password means a plain file.
bool BuildPageCipherTable(const QByteArray& password, PageCipherTable& table);

// XORs `count` bytes of `buffer`, which lie at file offset `offset`, with the
// table; applying it twice restores the bytes.
void ApplyPageCipher(void* buffer, std::uint64_t offset, std::size_t count, const PageCipherTable& table);

// The bytes a typed password contributes to the table (the Windows code page).
QByteArray PageCipherPasswordBytes(const QString& password);

// The file layer that enciphers: SQLite's default layer with every read and
// write of a main database file at offset 1024 or beyond passed through the
// table. The key reaches it as a URI parameter of the file name; journals and
// temporary files stay plain. Registered once, on first use, from any thread.
inline constexpr const char* kPageCipherVfsName = "quorvel-pagecipher";
inline constexpr const char* kPageCipherKeyParameter = "qvkey";
const char* RegisterPageCipherVfs();

// How to open a database file with a password: the enciphering layer and the
// key for a non-empty password, SQLite's own layer for an empty one. The
// caller may still set readOnly and create.
orm::Database::Options DatabaseOptionsForPassword(const QString& password);
