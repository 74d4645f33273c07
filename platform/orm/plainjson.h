#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace orm {

// Reads a JSON object whose values are all plain (texts, numbers, true,
// false, null) straight from its bytes, each value as jsonToVariant gives
// it. Answers false, leaving `out` as it was, for anything else: another
// shape, a name given twice, text that is not strict JSON or not UTF-8; the
// caller then asks the general parser, which judges it as before. A record's
// body (a note of megabytes) is read several times faster this way.
bool readPlainJsonObject(const QByteArray& json, QVariantMap* out);

}  // namespace orm
