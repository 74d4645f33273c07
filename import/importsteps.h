#pragma once

// The import wizard's fixed tables and its step machine, apart from the
// window: the eleven input types, the five destinations and which types each
// offers, what every step does for each type, and the buttons and titles of
// a step. The wizard shows what the machine decides; tests drive the machine
// directly.

#include <QString>
#include <QStringList>

#include <functional>

namespace qvintake {

// Input types by their number in the table (1 to 11).
enum TInputType : int {
    itText = 1,
    itCsv = 2,
    itXml = 3,
    itKeePassXml = 4,
    itHtml = 5,
    itRtf = 6,
    itWord = 7,
    itICalendar = 8,
    itVCard = 9,
    itOutlook = 10,
    itEssentialPim = 11,
};

// Destinations by their number (1 to 5); DLLImport answers the number - 1.
enum TDestination : int {
    dsProjects = 1,
    dsContacts = 2,
    dsAgenda = 3,
    dsPasswords = 4,
    dsNotes = 5,
};

struct TInputTypeRow {
    int number;
    QString name;    // shown in "Input type:" and the key the wizard finds the row by
    QString filter;  // the file dialog's filter; empty: no file (Outlook)
    bool folder;     // allows "Import all file of this folder"
    QList<int> destinations;
};

// The table, in order.
const QList<TInputTypeRow>& InputTypeRows();
// 1 to 11 for a name of the table (compared exactly), -1 otherwise.
int InputTypeIndex(const QString& name);
// 1 to 5 for a destination text in the current language, -1 otherwise.
int DestinationIndex(const QString& text);
// The names of the types a destination offers, in the table's order.
QStringList InputTypesFor(int destination);
// The row of a type number; null outside 1 to 11.
const TInputTypeRow* InputTypeRow(int number);

// The pages of nbPages, by index.
enum TWizardPage : int {
    pgFormatSelect = 0,
    pgPreviewFile = 1,
    pgFormats = 2,
    pgFormatCSV = 3,
    pgFormatXML = 4,
    pgFormatOutlook = 5,
    pgFinish = 6,
    pgFormatEssentialPIM = 7,
};

// What a step does for an input type.
enum class TStepAction {
    ShowPage,     // show `page`
    Skip,         // move one step further in the same direction
    LoadPreview,  // load the preview (its checks first), then show the preview page
    RunWriter,    // run the type's writer, then show the finish page
};
struct TStepPlan {
    TStepAction action;
    int page;
};
// Steps 1 to 5. CSV and XML run the grid writer at step 5 alike.
TStepPlan StepPlan(int step, int inputType);

// Which buttons a step shows.
struct TStepButtons {
    bool previewEnabled;
    bool previewVisible;
    bool nextVisible;
    bool importVisible;
    bool cancelVisible;
    bool closeVisible;
};
TStepButtons StepButtons(int step);
// The header of a step: 1 to 4, 5 while another page shows, 10 on the finish page.
int StepTitleIndex(int step, int page);

// The step variable and its moves. What a move needs from outside comes as
// callables, so the machine knows no window.
class TStepMachine {
public:
    struct Hooks {
        // The text of "Filename:" (only asked for types that have one).
        std::function<QString()> fileName;
        // Step 3 of CSV and XML: the checks and the load; false refuses.
        std::function<bool(int inputType)> loadPreview;
        // Step 5: the type's writer; false refuses (the file was not taken).
        std::function<bool(int inputType)> runWriter;
        // Leaving the preview forward: false refuses (no field assigned).
        std::function<bool()> leavePreview;
    };

    explicit TStepMachine(Hooks hooks) : hooks_(std::move(hooks)) {}

    int Step() const { return step_; }
    int Page() const { return page_; }
    // Back to step 1 on the first page.
    void Reset();

    // Moves one step forward (+1) or back (-1) for the input type, skipping
    // the steps the type does not use. Answers false when the move was
    // refused: the step and page are then those before the move.
    bool MoveStep(int direction, int inputType);

private:
    Hooks hooks_;
    int step_ = 1;
    int page_ = pgFormatSelect;
};

}  // namespace qvintake
