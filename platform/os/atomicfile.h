#pragma once

#include <QByteArray>
#include <QString>

namespace qvos {

// Replaces a file whole: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one, so a reader
// sees the old file or the new one and never a part. The new file gets the
// given permission bits (octal, e.g. 0600) from its creation on.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode = 0644,
                         QString* error = nullptr);

}  // namespace qvos
