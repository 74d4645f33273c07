#pragma once

#include <QString>

namespace qvos {

// The file version of a library of ours as "a.b.c.d", read from the file
// without loading it. An ELF file has no version resource, so the build
// stamps each of our shared libraries with an ELF note (name "Quorvel",
// type 1, the text "a.b.c.d", each number 0 to 65535) in a note section.
// The empty text when the path is no readable ELF file, or has no such
// note, or its text is not four such numbers.
QString fileVersionText(const QString& path);

}  // namespace qvos
