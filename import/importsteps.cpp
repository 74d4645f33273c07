/*
 * Holds the wizard's fixed tables and its step machine. StepPlan maps a step and an input type to
 * an action, and TStepMachine::MoveStep walks the steps through that plan. Along the way it asks
 * its hooks for the file name, the preview load, the writer and leaving the preview. A refused
 * move puts the step back where it started, and the page changes only on success. The tables are
 * statics built on first use; the machine's only state is its step and page.
 */
#include "import/importsteps.h"

#include "import/librarytexts.h"

namespace qvintake {

const QList<TInputTypeRow>& InputTypeRows()
{
    // The rows are kept in number order, since InputTypeRow finds type n at index n - 1. A type
    // whose destination list is empty is offered by no destination.
    static const QList<TInputTypeRow> rows = {
        {itText, QStringLiteral("Text files (*.txt)"), QStringLiteral("*.txt"), true, {dsNotes}},
        {itCsv, QStringLiteral("CSV files (*.csv; *.txt)"), QStringLiteral("*.csv;*.txt"), false,
         {dsProjects, dsContacts, dsAgenda, dsPasswords}},
        {itXml, QStringLiteral("XML files (*.xml)"), QStringLiteral("*.xml"), false,
         {dsProjects, dsContacts, dsAgenda, dsPasswords}},
        {itKeePassXml, QStringLiteral("KeePass XML export files (*.xml)"), QStringLiteral("*.xml"), false, {}},
        {itHtml, QStringLiteral("HTML files (*.html; *.htm)"), QStringLiteral("*.html; *.htm"), false, {}},
        {itRtf, QStringLiteral("Rich Text Format files (*.rft)"), QStringLiteral("*.rtf"), true, {dsNotes}},
        {itWord, QStringLiteral("Word files (*.doc; *.docx)"), QStringLiteral("*.doc; *.docx"), true, {}},
        {itICalendar, QStringLiteral("iCalendar files (*.ics)"), QStringLiteral("*.ics"), false, {dsAgenda}},
        {itVCard, QStringLiteral("vCard files (*.vcf; *.vcard)"), QStringLiteral("*.vcf; *.vcard"), false,
         {dsContacts}},
        {itOutlook, QStringLiteral("Outlook"), QString(), false, {dsContacts, dsAgenda, dsNotes}},
        {itEssentialPim, QStringLiteral("EssentialPIM files (*.epim)"), QStringLiteral("*.epim"), false,
         {dsContacts, dsAgenda, dsPasswords, dsNotes}},
    };
    return rows;
}

int InputTypeIndex(const QString& name)
{
    for (const TInputTypeRow& row : InputTypeRows()) {
        // The name must match exactly, case and spaces included.
        if (row.name == name)
            return row.number;
    }
    return -1;
}

int DestinationIndex(const QString& text)
{
    // The names are in the current language. The position plus one gives the number, so the third
    // name answers 3 (dsAgenda).
    const QStringList names = DestinationNames();
    const qsizetype i = names.indexOf(text);
    return i < 0 ? -1 : int(i) + 1;
}

QStringList InputTypesFor(int destination)
{
    QStringList names;
    for (const TInputTypeRow& row : InputTypeRows()) {
        // Destination 5 (dsNotes) gives Text, RTF, Outlook and EssentialPIM, in the table's order.
        if (row.destinations.contains(destination))
            names.append(row.name);
    }
    return names;
}

const TInputTypeRow* InputTypeRow(int number)
{
    const QList<TInputTypeRow>& rows = InputTypeRows();
    // Numbers outside 1 to 11, such as 0 or 12, answer null.
    return number >= 1 && number <= rows.size() ? &rows[number - 1] : nullptr;
}

TStepPlan StepPlan(int step, int inputType)
{
    const TStepPlan skip{TStepAction::Skip, -1};
    // Step 1, or anything below it, is the first page for every type.
    if (step <= 1)
        return {TStepAction::ShowPage, pgFormatSelect};
    switch (inputType) {
    case itCsv:
    case itXml:
        // CSV and XML use all five steps: their options page, the preview load, the formats page,
        // then the writer.
        switch (step) {
        case 2:
            return {TStepAction::ShowPage, inputType == itCsv ? pgFormatCSV : pgFormatXML};
        case 3:
            return {TStepAction::LoadPreview, pgPreviewFile};
        case 4:
            return {TStepAction::ShowPage, pgFormats};
        default:
            return {TStepAction::RunWriter, pgFinish};
        }
    case itOutlook:
    case itEssentialPim:
        // Steps 3 and 4 are skipped here, so Next on the options page runs the writer at step 5.
        if (step == 2)
            return {TStepAction::ShowPage, inputType == itOutlook ? pgFormatOutlook : pgFormatEssentialPIM};
        return step >= 5 ? TStepPlan{TStepAction::RunWriter, pgFinish} : skip;
    default:
        // Text, RTF, iCalendar, vCard, and the types no destination offers.
        return step >= 5 ? TStepPlan{TStepAction::RunWriter, pgFinish} : skip;
    }
}

TStepButtons StepButtons(int step)
{
    // The fields are, in order: preview enabled, preview visible, Next, Import, Cancel and Close.
    // Step 4 shows Import instead of Next; step 5 and above show only Close.
    switch (step) {
    case 1:
        return {false, true, true, false, true, false};
    case 2:
    case 3:
        return {true, true, true, false, true, false};
    case 4:
        return {true, true, false, true, true, false};
    default:
        return {false, false, false, false, false, true};
    }
}

int StepTitleIndex(int step, int page)
{
    // The finish page always takes title 10, whatever the step.
    return page == pgFinish ? 10 : step;
}

void TStepMachine::Reset()
{
    step_ = 1;
    page_ = pgFormatSelect;
}

bool TStepMachine::MoveStep(int direction, int inputType)
{
    // The start step is kept so that refuse can restore it.
    const int startStep = step_;
    const TInputTypeRow* row = InputTypeRow(inputType);
    // Only types with a file filter need a file name; Outlook and unknown numbers do not.
    const bool hasFileName = row && !row->filter.isEmpty();
    const auto refuse = [&] {
        step_ = startStep;
        return false;
    };
    // This check runs before the step changes, so a refusal leaves the step and page untouched.
    if (direction > 0 && page_ == pgPreviewFile && hooks_.leavePreview && !hooks_.leavePreview())
        return false;
    for (;;) {
        // The loop always ends: a forward move reaches step 5, which runs the writer for every
        // type, and a backward move reaches step 1, which shows a page. For Outlook, forward from
        // step 2 skips 3 and 4 and runs the writer at 5.
        if (direction > 0 && step_ < 5)
            ++step_;
        else if (direction < 0 && step_ > 1)
            --step_;
        else
            return refuse();  // nowhere to go: the move changes nothing
        // The file name is checked whenever step 2 is entered, forward or back, even for types
        // that then skip it.
        if (step_ == 2 && hasFileName && (!hooks_.fileName || hooks_.fileName().isEmpty()))
            return refuse();
        const TStepPlan plan = StepPlan(step_, inputType);
        switch (plan.action) {
        case TStepAction::Skip:
            continue;
        case TStepAction::ShowPage:
            page_ = plan.page;
            return true;
        case TStepAction::LoadPreview:
            // A missing hook counts as a refusal.
            if (!hooks_.loadPreview || !hooks_.loadPreview(inputType))
                return refuse();
            page_ = plan.page;
            return true;
        case TStepAction::RunWriter:
            if (!hooks_.runWriter || !hooks_.runWriter(inputType))
                return refuse();
            page_ = plan.page;
            return true;
        }
    }
}

}  // namespace qvintake
