#pragma once

// A small reader of Firebird database files through the Firebird client
// library, loaded at run time and used with its embedded engine only (no
// server, no network). It attaches one file, runs statements in one
// read-only transaction and reads the current row's columns by name.
//
// The engine writes to a file it attaches (its header and lock pages) and
// refuses a read-only one, so callers attach a private copy, never the
// user's file. One object per thread; nothing is shared but the loaded
// library, which stays mapped once loaded.

#include <QByteArray>
#include <QString>

#include <memory>

namespace qvintake {

class TFirebirdDatabase {
public:
    TFirebirdDatabase();
    // Frees the statement, ends the transaction and detaches.
    ~TFirebirdDatabase();
    TFirebirdDatabase(const TFirebirdDatabase&) = delete;
    TFirebirdDatabase& operator=(const TFirebirdDatabase&) = delete;

    // The client library's file name; tests name one that does not load.
    static void SetClientLibrary(const QString& fileName);
    static QString ClientLibrary();

    // Attaches the file with the connection character set UTF8 and the
    // file's own triggers off (tried again with them when the engine refuses
    // that to the user). False, with the library's or the engine's message
    // in Error, when the library does not load or the file does not open.
    // Before the first attach FIREBIRD_LOCK and FIREBIRD_TMP are set to a
    // folder of this user when unset: the shared default belongs to whoever
    // used it first.
    bool Attach(const QString& fileName, const QString& user, const QString& password);

    // Prepares and opens a statement in the read-only transaction (started
    // on the first statement); the first row comes with Next. False, with
    // the engine's message, when the statement fails.
    bool Execute(const QString& sql);
    // Moves to the next row: false at the end, or on a failure (Error then
    // says why).
    bool Next();

    // The current row's column by name (as the result names it, without
    // regard to case). A missing column or NULL answers empty or 0.
    // Text columns (CHAR, VARCHAR, text BLOB) as their bytes: the
    // connection asks for UTF-8, but a column without a character set
    // comes as stored. A BLOB is read by its declared type: a text one with
    // its row, a binary one only when asked for here (a failure then leaves
    // the bytes empty and Error set).
    QByteArray Bytes(const QString& column) const;
    // Integers of every width; text holding an integer too. `ok` says
    // whether the value was one.
    qint64 Integer(const QString& column, bool* ok = nullptr) const;
    // A timestamp or date as the 19-character local text; empty for NULL.
    QString DateTime(const QString& column) const;
    bool HasColumn(const QString& column) const;

    // What a column of the open statement's result holds, as the readers
    // above take it; `typeName` gets the engine's name of its type.
    enum class ColumnKind { Missing, Text, Integer, DateTime, Other };
    ColumnKind KindOf(const QString& column, QString* typeName = nullptr) const;

    QString Error() const { return error_; }

private:
    struct Handles;
    std::unique_ptr<Handles> h_;
    mutable QString error_;  // a binary BLOB read when asked may fail in a const read
};

// Makes an empty database file for tests and tools (the engine's own
// CREATE DATABASE, page size 4096); `charset` is its default character set
// ("UTF8", or "NONE" for stored bytes). Then runs each statement of `sql`
// in one transaction. False with the message on a failure.
bool CreateFirebirdFile(const QString& fileName, const QString& charset, const QStringList& sql, QString* error);

}  // namespace qvintake
