#pragma once

// The work of the library's export DLLImport, in the static library so that
// tests call it without loading the shared one.

#include "platform/orm/inprocessentry.h"

#include <functional>

class QDialog;

namespace qvintake {

struct TImportRunOptions {
    // Runs the wizard modally and answers its result; exec() when empty.
    std::function<int(QDialog&)> runModal;
};

// Builds a client over `entry` (which may be null), logs in as the built-in
// "Admin" (the outcome is not looked at), loads the language `languageCode`
// of the "qvintake" files in `languageFolder`, and runs the wizard. Answers
// -1 when it was left without finishing, else the destination's index
// (0 projects ... 4 notes). The library's texts start in English at every
// call. Everything it made is freed before it returns, also when an
// exception leaves it.
int RunImport(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
              const TImportRunOptions& options = {});

}  // namespace qvintake
