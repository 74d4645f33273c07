#pragma once

// The C exports of the modules the program loads from its folder: the import
// library (libqvintake.so) and the optional sibling modules libqvrenew.so,
// libqvoutput.so and libqvpress.so. Both sides include this header, so the
// two agree on every signature. Texts are zero-terminated UTF-8 and belong to
// the caller for the length of the call; an export never lets an exception
// out. docs/PROTOCOL.md describes the same.

#include "platform/orm/inprocessentry.h"

#include <cstdint>

extern "C" {

// "DLLImport": shows the import wizard. Answers -1 when the user left it
// without finishing, else the destination imported into: 0 projects,
// 1 contacts, 2 agenda, 3 passwords, 4 notes. `entry` may be null.
typedef int32_t (*QvDllImport)(const char* languageFolder, const char* languageCode, QvRequestEntry entry);

// "DLLCheckUpdate": looks for a newer version than `version` and sets
// *updateAvailable to 1 when there is one (0 otherwise); `silent` 1 shows
// nothing. The answer is not looked at.
typedef int32_t (*QvDllCheckUpdate)(const char* languageFolder, const char* languageCode, int32_t silent,
                                    const char* version, int32_t* updateAvailable);

// "DLLExport": exports the projects, contacts and events whose IDs are listed
// (decimal IDs joined by ", ", empty for none); the last two are 0. The
// answer is not looked at.
typedef int32_t (*QvDllExport)(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
                               const char* projectIds, const char* contactIds, const char* eventIds,
                               int32_t reserved1, int32_t reserved2);

// "DLLPrint": the print module; the five numbers are 0. The answer is not
// looked at.
typedef int32_t (*QvDllPrint)(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
                              int32_t reserved1, int32_t reserved2, int32_t reserved3, int32_t reserved4,
                              int32_t reserved5);
}
