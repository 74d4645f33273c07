/*
 * Implements the frame every import writer follows. Run creates a writer and calls Begin, which
 * opens a transaction when the options ask for one. The fill callback then adds records through
 * Add and Take, which queue them for a batch or send each one at once. Finish sends what is left,
 * then commits or rolls back. A failure sticks: once outcome_.failed is set, Take and SendBatch do
 * nothing and queued records are dropped. IsPlainAsciiFile joins ReadImportFile and
 * FirstUnreadableByte into one yes-or-no check.
 */
#include "import/importwriter.h"

#include "import/importfile.h"
#include "import/librarytexts.h"
#include "platform/orm/restclient.h"

#include <QFile>

#include <exception>

namespace qvintake {

namespace {

// The finish page's line for a request the server refused or never got.
QString serverError(const orm::RestClient& client)
{
    // With no error text the status is shown instead: status 500 gives "HTTP 500".
    const QString why = client.lastError().isEmpty() ? QStringLiteral("HTTP %1").arg(client.lastStatus())
                                                     : client.lastError();
    return FormatText(MSG_ERRWRITE, {why});
}

}  // namespace

int TImportOutcome::imported() const
{
    // Only positive results count, so zeros left by refusals or by a rollback do not: results {12,
    // 0, 13} give 2.
    int n = 0;
    for (qint64 r : results) {
        if (r > 0)
            ++n;
    }
    return n;
}

QStringList TImportOutcome::FinishLines() const
{
    const int done = imported();
    QStringList lines{FormatText(MSG_IMPORTED, {QString::number(done), QString::number(results.size())})};
    // The error line shows when the import failed, when any result is not positive, or when
    // records were left out: 2 of 3 imported gives it.
    lines.append(failed || done < results.size() || leftOut > 0 ? MSG_FINISHERR : MSG_FINISHOK);
    if (!error.isEmpty())
        lines.append(error);
    // The left-out count shows only for an import that did not fail.
    if (leftOut > 0 && !failed)
        lines.append(FormatText(MSG_LEFTOUT, {QString::number(leftOut)}));
    lines += notes;
    return lines;
}

TImportOutcome TImportOutcome::Failure(const QString& error)
{
    TImportOutcome o;
    o.failed = true;
    o.error = error;
    return o;
}

TImportWriter::TImportWriter(orm::RestClient& client, const orm::TableInfo& table, Options options)
    : client_(client), table_(table), options_(options)
{
}

TImportWriter::~TImportWriter()
{
    // This covers a writer dropped without Finish; Finish and RollBack clear the flag, so it never
    // rolls back twice.
    if (inTransaction_)
        RollBack();
}

bool TImportWriter::Begin()
{
    // Without the transaction option, Begin succeeds without asking the server.
    if (!options_.transaction)
        return true;
    if (client_.transactionBegin(table_)) {
        inTransaction_ = true;
        return true;
    }
    // 409: another session's transaction outlasted the wait.
    Fail(client_.lastStatus() == 409 ? MSG_ERRLOCKED : serverError(client_));
    return false;
}

void TImportWriter::Add(const orm::Record& record)
{
    if (outcome_.failed || finished_)
        return;
    // The ID travels on its own so that Take can set it on the copy in record-by-record mode.
    Take(record.clone(), record.ID);
}

void TImportWriter::Take(std::unique_ptr<orm::Record> copy, qint64 id)
{
    if (outcome_.failed || finished_)
        return;
    if (options_.mode == Mode::Batch) {
        // The queue owns the copy until SendBatch. Without a transaction everything waits for
        // Finish; inside one, 5000 records go out as 2000, 2000, then 1000 at Finish.
        records_.push_back(std::move(copy));
        // Inside the transaction a batch may go in parts: the rollback still
        // takes all of them back, and a big file never waits whole in memory.
        if (inTransaction_ && int(records_.size()) >= kBatchPart)
            SendBatch();
        return;
    }
    // The ID is put back on the copy before it is added. A positive answer from add counts 200,
    // anything else 0.
    copy->ID = id;
    outcome_.results.append(client_.add(*copy) > 0 ? 200 : 0);
}

void TImportWriter::Fail(const QString& reason)
{
    // The first reason is kept; later calls do not replace it.
    if (outcome_.failed)
        return;
    outcome_.failed = true;
    outcome_.error = reason;
    // The queued records are dropped so they are never sent.
    records_.clear();
}

void TImportWriter::RollBack()
{
    // The flag is cleared first, so the destructor does not roll back again.
    inTransaction_ = false;
    client_.rollback(table_);
}

void TImportWriter::SendBatch()
{
    if (outcome_.failed || records_.empty())
        return;
    // These are plain pointers; records_ keeps ownership until it is cleared.
    std::vector<orm::Record*> batch;
    batch.reserve(records_.size());
    for (const auto& r : records_)
        batch.push_back(r.get());
    // The writer's own copies: their texts may go as soon as they are in the request.
    if (client_.batchAddReleasingTexts(batch)) {
        // Each record's ID, as the call left it, becomes its result.
        for (const orm::Record* r : batch)
            outcome_.results.append(r->ID);
    } else {
        Fail(serverError(client_));
    }
    // The queue is emptied on success and on failure alike, so the next part starts empty.
    records_.clear();
}

TImportOutcome TImportWriter::Finish()
{
    // A second call returns the same outcome and sends nothing again.
    if (finished_)
        return outcome_;
    finished_ = true;
    // This sends the last part of the batch.
    SendBatch();
    // Without a transaction nothing is rolled back, and results the server already answered stay
    // as they are.
    if (inTransaction_) {
        if (outcome_.failed) {
            RollBack();
        } else {
            inTransaction_ = false;
            // A refused commit is rolled back and counts as a failure, with the server's reason.
            if (!client_.commit(table_)) {
                client_.rollback(table_);
                outcome_.failed = true;
                outcome_.error = serverError(client_);
            }
        }
        // Rolled back: whatever the server had answered is not in the database.
        if (outcome_.failed) {
            for (qint64& r : outcome_.results)
                r = 0;
        }
    }
    return outcome_;
}

TImportOutcome TImportWriter::Run(orm::RestClient& client, const orm::TableInfo& table, Options options,
                                  const std::function<bool(TImportWriter& writer, QString& error)>& fill)
{
    TImportWriter writer(client, table, options);
    // When Begin fails, fill never runs; Begin has already called Fail, so Finish returns that
    // failure.
    if (writer.Begin()) {
        QString error;
        try {
            // The reason is whatever text fill put in `error`, which may be empty.
            if (!fill(writer, error))
                writer.Fail(error);
        } catch (const std::exception& e) {
            writer.Fail(QString::fromUtf8(e.what()));
        } catch (...) {
            // An exception that is not a std::exception fails the writer with an empty reason.
            writer.Fail(QString());
        }
    }
    return writer.Finish();
}

bool IsPlainAsciiFile(const QString& fileName, QString* openError, qint64* badOffset)
{
    QByteArray bytes;
    QString error;
    // On a read error only openError is set; badOffset keeps the caller's value.
    if (!ReadImportFile(fileName, &bytes, &error)) {
        if (openError)
            *openError = error;
        return false;
    }
    // A negative offset means every byte is readable.
    const qint64 bad = FirstUnreadableByte(bytes);
    if (badOffset)
        *badOffset = bad;
    return bad < 0;
}

}  // namespace qvintake
