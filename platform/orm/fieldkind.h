#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace orm {

// The kind of a column decides its declaration in the file, its C++ type in a
// record class and how its value travels as JSON.
enum class FieldKind {
    RawUTF8,     // TEXT COLLATE SYSTEMNOCASE
    String,      // TEXT COLLATE NOCASE
    Integer,     // INTEGER, 32-bit
    Boolean,     // INTEGER, 0 or 1
    DateTime,    // TEXT COLLATE ISO8601, the 19-character local ISO text or empty
    CreateTime,  // INTEGER, packed stamp set on add
    ModTime,     // INTEGER, packed stamp set on add and update
    Blob,        // BLOB, read and written apart from the row
    Reference,   // INTEGER, the ID of a row of another table
};

// C++ member types of the record classes, one per kind.
namespace ftype {
using RawUTF8 = QString;
using String = QString;
using Integer = qint32;
using Boolean = bool;
using DateTime = QString;
using CreateTime = qint64;
using ModTime = qint64;
using Blob = QByteArray;
using Reference = qint64;
}  // namespace ftype

// The column declaration that follows the column name in CREATE TABLE.
const char* columnDeclaration(FieldKind kind);

}  // namespace orm
