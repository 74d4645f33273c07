/*
 * Implements the job and answer helpers that importjob.h declares: which document a writer makes
 * RTF in, the two ways to build a step answer, the texts for a file that is not text or is only
 * partly readable, and the table that gives each input type its preview loader and writer.
 * CheckPlainTextFile joins IsPlainAsciiFile to those texts, and ImportHandlersOf is a fixed lookup
 * with no state beyond its two statics.
 */
#include "import/importjob.h"

#include "import/essentialpim.h"
#include "import/filewriters.h"
#include "import/outlook.h"

#include "import/importsteps.h"
#include "import/librarytexts.h"

#include <QTextEdit>

#include <map>

namespace qvintake {

QTextDocument* TImportJob::NoteDocument() const
{
    // An explicit document, such as a copy made for a worker thread, wins over the view's own.
    if (noteDocument)
        return noteDocument;
    // With neither a document nor a view the answer is null.
    return rtfNote ? rtfNote->document() : nullptr;
}

TStepAnswer TStepAnswer::Refused(const QString& message)
{
    TStepAnswer a;
    // A refusal keeps the wizard on its step; an empty message shows no box.
    a.accepted = false;
    a.refusal = message;
    return a;
}

TStepAnswer TStepAnswer::Done(TImportOutcome outcome)
{
    TStepAnswer a;
    // The answer stays accepted, so the wizard moves on with this outcome.
    a.outcome = std::move(outcome);
    return a;
}

QString NotTextMessage(const QString& fileName, qint64 badOffset)
{
    return FormatText(MSG_ERRNOTPLAINTEXT, {fileName}) + QLatin1Char(' ')
           + FormatText(MSG_ERRBADBYTE, {QString::number(badOffset)});
}

QString PartialQuestion(const TReadProblem& problem, qint64 readable)
{
    // A box shows a few lines well; the rest are counted.
    constexpr int kShown = 10;
    QStringList listed;
    // The listed lines stop at kShown, and the rest are counted from skippedCount, which may
    // exceed the stored entries: with skippedCount 25 and 12 entries, 10 lines are listed, then
    // one line for the 15 more.
    for (const TSkippedRecord& r : problem.skipped) {
        if (listed.size() >= kShown)
            break;
        listed.append(FormatText(MSG_SKIPPEDLINE, {QString::number(r.number), QString::number(r.line), r.why}));
    }
    if (problem.skippedCount > listed.size())
        listed.append(FormatText(MSG_SKIPPEDMORE, {QString::number(problem.skippedCount - listed.size())}));
    // The total is the skipped plus the readable records: 3 skipped and 97 readable give 3 of 100,
    // and 97 to import.
    return FormatText(MSG_ASKPARTIAL, {QString::number(problem.skippedCount),
                                       QString::number(problem.skippedCount + readable),
                                       listed.join(QLatin1Char('\n')), QString::number(readable)});
}

TStepAnswer CheckPlainTextFile(const QString& fileName)
{
    QString openError;
    qint64 bad = -1;
    // A readable file gets the default answer, which is accepted with no message.
    if (IsPlainAsciiFile(fileName, &openError, &bad))
        return {};
    // A file that could not be opened shows its open error; otherwise the message gives the offset
    // of the first bad byte.
    return TStepAnswer::Refused(openError.isEmpty() ? NotTextMessage(fileName, bad) : openError);
}

const TImportHandlers& ImportHandlersOf(int inputType)
{
    // One line per input type whose reader exists.
    static const std::map<int, TImportHandlers> table = {
        {itText, {{}, ImportFromTextFiles}},
        {itCsv, {LoadCsvPreviewStep, ImportFromGrid}},
        {itXml, {LoadXmlPreviewStep, ImportFromGrid}},
        {itRtf, {{}, ImportFromTextFiles}},
        {itICalendar, {{}, ImportFromICalendar}},
        {itVCard, {{}, ImportFromVCard}},
        {itOutlook, {{}, [](TImportJob& job) { return ImportFromOutlook(job); }}},
        {itEssentialPim, {{}, ImportFromEssentialPim}},
    };
    static const TImportHandlers none;
    const auto it = table.find(inputType);
    // A reference to a static, so it stays valid for the caller.
    return it == table.end() ? none : it->second;
}

}  // namespace qvintake
