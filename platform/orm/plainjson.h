#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace orm {

// Reads a JSON object whose values are all plain (texts, numbers, true,
// false, null) straight from its bytes, each value as jsonToVariant gives
// it. Answers false, leaving `out` as it was, for anything else: another
// shape, a name given twice, text that is not strict JSON or not UTF-8; the
// caller then asks the general parser, which judges it as before. A record's
// body (a note of megabytes) is read several times faster this way.
bool readPlainJsonObject(const QByteArray& json, QVariantMap* out);

// One new row of a batch.
struct PlainBatchItem {
    QString table;
    QVariantMap values;
};

// Reads a batch of new rows, [{"table":"<name>","values":{...}},...], each
// item naming its table and values once and nothing else, each values
// object as readPlainJsonObject reads one. Answers false, leaving `out` as it
// was, for anything else; the caller then asks the general parser.
bool readPlainJsonBatch(const QByteArray& json, std::vector<PlainBatchItem>* out);

// One escape of a JSON string, `p` just past its backslash: appends what it
// stands for, as UTF-8, to `bytes` and moves `p` past it (a \u pair of
// surrogates as one character). False for an escape JSON does not have or a
// cut one.
bool appendJsonEscape(const char*& p, const char* end, QByteArray* bytes);

}  // namespace orm
