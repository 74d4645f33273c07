#pragma once

// The reader of EssentialPIM files: a Firebird database read through the
// client library with its embedded engine, loaded when first needed
// (libfbclient.so.2), so the program runs without it until such a file is
// imported.
//
// The user's file is never written: the engine writes to every file it
// attaches (and refuses a read-only one), so the file is copied into a
// private temporary folder and read there; the copy goes with the reader.
// The connection reads UTF-8; a column without a character set is decoded
// by the program's code-page rule. Triggers of the file do not run when the
// engine allows it. Main thread only.

#include "import/essentialpim.h"

#include <memory>

namespace qvintake {

class TFirebirdReader : public TEpimReader {
public:
    TFirebirdReader();
    ~TFirebirdReader() override;

    bool Open(const QString& fileName, const QString& user, const QString& password, QString* error) override;
    std::optional<std::vector<TEpimRow>> Query(const QString& sql, QString* error) override;

    // The client library's file name, and where the engine keeps its lock
    // and temporary files when the environment does not say (a folder of
    // this user's: the shared default belongs to its first user).
    static QString LibraryName();
    static void PrepareEnvironment();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qvintake
