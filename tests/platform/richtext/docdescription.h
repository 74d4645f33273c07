#pragma once

// A document's structure and formats as lines of text, in effective values
// (what a property amounts to, whether stated or inherited), so that two
// documents that look and read the same describe the same.

#include <QString>
#include <QStringList>

class QTextDocument;

namespace rtftest {

QStringList describe(const QTextDocument& doc);

// The bytes of a test data file (tests/platform/richtext/data).
QByteArray dataFile(const QString& name);

}  // namespace rtftest
