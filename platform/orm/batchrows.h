#pragma once

#include "platform/orm/model.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace orm {

// One value of a batch row, as the server binds it.
struct BatchValue {
    enum class Kind : quint8 { Absent, Null, Integer, Text };
    Kind kind = Kind::Absent;
    qint64 integer = 0;
    // A text's UTF-8 bytes: in the batch's body, or kept by the BatchRows.
    const char* text = nullptr;
    int size = 0;
};

// One new row of a batch: its table and its values by the table's columns.
struct BatchRow {
    const TableInfo* table = nullptr;
    std::vector<BatchValue> values;  // one per column of the table
    qint64 id = 0;                   // the ID the row asks for (0: none)
};

// A batch of new rows read straight from its bytes into rows indexed by their
// tables' columns and judged as it is read: each value is read, checked and
// bound once, with no map of names per row and no trip of its text through
// UTF-16. Both forms of docs/PROTOCOL.md: by table,
// {"tables":[{"table":"<name>","fields":[...],"rows":[[...],...]},...]}, each
// column named once for a run of rows, and one object per row,
// [{"table":"<name>","values":{...}},...].
//
// It takes only what it can judge to the letter as the general path would
// (RestServer::handleBatch): a body of valid UTF-8 in those exact shapes,
// names in that order, a table the session may add to, column names
// the table knows, each column once, integers (no fraction or exponent),
// texts, true, false and null, whole numbers or null in the integer columns
// and the ID, no ID of its own from a remote client. read() answers false
// for anything else, a faulty row included, and the caller then judges the
// body by the general path, which gives the answer it always gave.
class BatchRows {
public:
    // `mayAdd` answers whether rows may be added to the model's table of that index.
    bool read(const QByteArray& body, const Model& model, bool remote, const std::function<bool(int table)>& mayAdd);
    // After a read that succeeded, of a body whose bytes the caller gave up
    // (`writable`: the same bytes as the body read), puts each long text
    // whose escapes were resolved into the body in place of its escaped
    // form, which is never shorter, and lets the copy go: a batch of a long
    // text is then held once as its request and its values, not twice. The
    // body is no JSON afterwards and must not be read again.
    void settleInto(char* writable, const QByteArray& body);

    // Valid while the body read lives.
    std::vector<BatchRow> rows;

private:
    // What a table's columns are called on the wire, found once per batch.
    struct Names {
        const TableInfo* table = nullptr;
        std::vector<QByteArray> utf8;  // each column's name
    };
    const Names& namesOf(const TableInfo* t);
    // The column of a name as declared, trying first the one after the last found.
    int columnOf(const Names& names, const char* key, int size, int guess) const;
    // The column of a name in any spelling the general path takes: -1 for
    // the ID, -2 when the table has none.
    int keyOf(const Names& names, const char* key, int size, int guess) const;

    std::vector<Names> names_;
    // A text that is not the body's bytes as they stand, and where in the
    // body its escaped form lies.
    struct Kept {
        QByteArray bytes;
        const char* source = nullptr;
        int sourceSize = 0;
    };
    std::deque<Kept> kept_;
};

}  // namespace orm
