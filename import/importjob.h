#pragma once

// What a loader or writer of an input type receives and answers. Each input
// type plugs its preview loader (CSV and XML, step 3) and its writer (step 5)
// into the table of importhandlers.cpp; a type without a writer there
// answers a failed import.

#include "import/importfile.h"
#include "import/importsettings.h"
#include "import/importwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;
class QTextEdit;

namespace orm {
class RestClient;
}

namespace qvintake {

struct TImportJob {
    orm::RestClient& client;
    const TImportSettings& settings;
    TPreviewGrid& grid;
    // The wizard's hidden rich-text view, which turns text into RTF.
    QTextEdit* rtfNote = nullptr;
    // The document the writers turn text into RTF with; the view's own when
    // null. A writer on a worker thread gets a copy made for that thread,
    // since the view's document belongs to the window's thread.
    QTextDocument* noteDocument = nullptr;
    // Told how far the work is (done of total, in any unit); answers false
    // when the user cancelled. May be called from a worker thread.
    std::function<bool(qint64 done, qint64 total)> progress;

    // Asked once the whole file was read and some of its records cannot be:
    // the records left out (see TReadProblem) and how many can be read;
    // true imports those, false imports none. May be called from a worker
    // thread.
    std::function<bool(const TReadProblem& problem, qint64 readable)> confirmPartial;

    // The progress call; true (go on) without one.
    bool Report(qint64 done, qint64 total) const { return !progress || progress(done, total); }
    // The question above; false (import none) without one.
    bool ConfirmPartial(const TReadProblem& problem, qint64 readable) const
    {
        return confirmPartial && confirmPartial(problem, readable);
    }
    // The document to make RTF in (see noteDocument); null when there is none.
    QTextDocument* NoteDocument() const;
};

// What a loader or writer answers.
struct TStepAnswer {
    bool accepted = true;  // false: the wizard stays where it was
    QString refusal;       // shown in an error box when refused; empty: no box
    TImportOutcome outcome;  // a writer's outcome for the finish page

    static TStepAnswer Refused(const QString& message = {});
    static TStepAnswer Done(TImportOutcome outcome);
};

using TImportStep = std::function<TStepAnswer(TImportJob& job)>;

struct TImportHandlers {
    TImportStep loadPreview;  // CSV and XML
    TImportStep write;
};

// The loader and writer of an input type (1 to 11); empty ones for a type
// that has none yet.
const TImportHandlers& ImportHandlersOf(int inputType);

// The question of a file with records that cannot be read: how many of how
// many, the first of them (record, line, why), and whether to import the
// readable ones.
QString PartialQuestion(const TReadProblem& problem, qint64 readable);

// The refusal of a file whose letters cannot be read for sure (see
// IsPlainAsciiFile), with its message; an accepted answer for a readable file.
TStepAnswer CheckPlainTextFile(const QString& fileName);
// The message of a file that is not text: what the rule is, the file, and
// the offset of its first byte that breaks the rule.
QString NotTextMessage(const QString& fileName, qint64 badOffset);

}  // namespace qvintake
