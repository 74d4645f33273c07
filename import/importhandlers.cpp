#include "import/importjob.h"

#include "import/essentialpim.h"
#include "import/filewriters.h"
#include "import/outlook.h"

#include "import/importsteps.h"
#include "import/librarytexts.h"

#include <map>

namespace qvintake {

TStepAnswer TStepAnswer::Refused(const QString& message)
{
    TStepAnswer a;
    a.accepted = false;
    a.refusal = message;
    return a;
}

TStepAnswer TStepAnswer::Done(TImportOutcome outcome)
{
    TStepAnswer a;
    a.outcome = std::move(outcome);
    return a;
}

TStepAnswer CheckPlainTextFile(const QString& fileName)
{
    QString openError;
    if (IsPlainAsciiFile(fileName, &openError))
        return {};
    return TStepAnswer::Refused(openError.isEmpty() ? FormatText(MSG_ERRNOTPLAINTEXT, {fileName}) : openError);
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
    return it == table.end() ? none : it->second;
}

}  // namespace qvintake
