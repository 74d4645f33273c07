#pragma once

// The frame every import writer follows: a transaction on the destination
// table, the records sent in one batch (or one by one), a commit only when
// everything succeeded and a rollback otherwise, and the lines of the finish
// page. A writer fills records; the frame decides what reaches the database.

#include "platform/orm/record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace orm {
class RestClient;
class TableInfo;
}  // namespace orm

namespace qvintake {

// What an import did: one result per record the server answered for (its
// new ID, or 200, when written; 0 when refused) and what stopped it, if
// anything did.
struct TImportOutcome {
    QList<qint64> results;
    bool failed = false;
    QString error;  // one line: why the import stopped; may be empty when failed
    QStringList notes;  // what the user should know of a written import (shown last)
    qint64 leftOut = 0;  // records of the file that could not be read and were not written

    int imported() const;
    // "Imported n/m items.", then the errors or the success line (success
    // only when every record of the file was stored), then the error line
    // when there is one, how many records were left out, then the notes.
    QStringList FinishLines() const;
    // An import that stopped before anything was written.
    static TImportOutcome Failure(const QString& error);
};

class TImportWriter {
public:
    enum class Mode {
        Batch,           // every record in batch requests, all or nothing
        RecordByRecord,  // each record added on its own; a refused one counts 0
    };
    struct Options {
        bool transaction = true;  // EssentialPIM writes without one
        Mode mode = Mode::Batch;
    };

    TImportWriter(orm::RestClient& client, const orm::TableInfo& table, Options options);
    TImportWriter(orm::RestClient& client, const orm::TableInfo& table) : TImportWriter(client, table, Options{}) {}
    ~TImportWriter();  // rolls back a transaction still open
    TImportWriter(const TImportWriter&) = delete;
    TImportWriter& operator=(const TImportWriter&) = delete;

    // Begins the transaction on the destination. False when the server
    // refused it (another session holds one, no entry, no login): the
    // writer has then failed and writes nothing.
    bool Begin();
    // Adds a copy of a filled record, or a record made for the writer as it
    // is. Ignored once the writer failed.
    void Add(const orm::Record& record);
    template <class Record, class = std::enable_if_t<!std::is_lvalue_reference_v<Record>
                                                     && std::is_base_of_v<orm::Record, Record>>>
    void Add(Record&& record)
    {
        const qint64 id = record.ID;
        Take(std::make_unique<Record>(std::move(record)), id);
    }
    // Stops the import for a reason shown on the finish page: nothing more
    // is sent and Finish rolls the transaction back.
    void Fail(const QString& reason);
    bool Failed() const { return outcome_.failed; }
    int Count() const { return int(records_.size()) + int(outcome_.results.size()); }

    // Sends the batch and commits when every step succeeded; otherwise rolls
    // back, so the database is as it was. Call once.
    TImportOutcome Finish();

    // The whole frame: Begin, then `fill` adds the records (answering false,
    // with a reason, to stop the import; an exception stops it too), then
    // Finish.
    static TImportOutcome Run(orm::RestClient& client, const orm::TableInfo& table, Options options,
                              const std::function<bool(TImportWriter& writer, QString& error)>& fill);

    // Inside a transaction the batch goes to the server in parts of this
    // many records; without one it goes whole, since only one batch is all
    // or nothing there.
    static constexpr int kBatchPart = 2000;

private:
    // Adds the writer's own copy of a record whose ID is `id`.
    void Take(std::unique_ptr<orm::Record> copy, qint64 id);
    void RollBack();
    // Sends the records waiting, keeping the server's answers; a refusal fails the writer.
    void SendBatch();

    orm::RestClient& client_;
    const orm::TableInfo& table_;
    Options options_;
    bool inTransaction_ = false;
    bool finished_ = false;
    std::vector<std::unique_ptr<orm::Record>> records_;
    TImportOutcome outcome_;
};

// Whether a whole file is text by the import's rule (see importfile.h):
// plain ASCII, valid UTF-8 throughout, or UTF-16 with a byte-order mark, and
// no control character. A file that is not answers no with the offset of its
// first unreadable byte in `badOffset`; one that cannot be read (or is over
// the size limit) answers no with its error text in `openError`, which the
// wizard shows in a box.
bool IsPlainAsciiFile(const QString& fileName, QString* openError = nullptr, qint64* badOffset = nullptr);

}  // namespace qvintake
