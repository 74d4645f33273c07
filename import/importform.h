#pragma once

// The import wizard: the one window of the import library. On its first
// page the user picks a destination, an input type that destination offers
// and, for file types, a file; the following pages depend on the type
// (TStepMachine decides which); the last step runs the type's writer and
// shows its outcome on the finish page. The window shows and collects; the
// steps, the loaders and the writers live apart.

#include "import/importjob.h"
#include "import/importsteps.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

namespace orm {
class RestClient;
}
namespace qvi18n {
class LanguageManager;
class Prompter;
}  // namespace qvi18n
namespace Ui {
class TImportForm;
}

namespace qvintake {

struct TImportFormContext {
    // The library's database client (not owned).
    orm::RestClient* client = nullptr;
    // The library's language manager (not owned); the wizard follows its
    // change notice.
    qvi18n::LanguageManager* languages = nullptr;
    // Message boxes and the file dialog; qvi18n::prompter() when null.
    qvi18n::Prompter* prompter = nullptr;
    // The loaders and writers by input type; ImportHandlersOf when empty.
    std::function<const TImportHandlers&(int inputType)> handlers;
};

class TImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(TImportFormContext context, QWidget* parent = nullptr);
    ~TImportForm() override;

    // The destination (1 to 5) and input type (1 to 11) shown; -1 when none.
    int DestinationNumber() const;
    int InputTypeNumber() const;
    int Step() const { return machine_.Step(); }
    int PageIndex() const;
    // The choices and options of every page, the formats page read.
    TImportSettings Settings() const;
    const TPreviewGrid& PreviewGrid() const { return grid_; }
    // The finish page's lines.
    QStringList ResultLines() const;

    // Event handlers.
    void FormShow();
    void cmbFormatDestinationSelect();
    void cmbFormatInputTypeSelect();
    void edtFormatFilenameButtonClick();
    void btnNextClick();
    void btnPreviewClick();
    void btnCancelClick();
    void btnCloseClick();
    void cbCSVHeaderChange();
    void grdPreviewCellClick(int column);
    void cmbAssingToChange();
    // The language change: the library's texts, the window's texts, then the
    // library's windows are told.
    void LanguageChanged();
    // True while a writer runs on its worker thread.
    bool Importing() const { return importing_; }
    // Cancel and the window's close box while a writer runs ask it to stop.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void MoveStep(int direction);
    void UpdateStepButtons();
    void UpdateStepTitle();
    bool LoadPreview(int inputType);
    bool RunWriter(int inputType);
    // The preview's Next: refused, with a message, while no column has a field.
    bool LeavePreview();
    // Runs a loader or writer on a worker thread while the window shows its
    // progress and keeps Cancel alive; Cancel asks a writer to stop, which
    // rolls its transaction back, and keeps a loader's page where it was.
    TStepAnswer RunInWorker(const TImportStep& write, const TImportSettings& settings);
    // After a load: the assignment list, and no column that is empty in every row.
    void FinishPreview();
    void ShowPreviewGrid();
    void FitPreviewColumn(int column);
    void HighlightColumn(int column);
    const TImportHandlers& HandlersOf(int inputType) const;
    qvi18n::Prompter& Prompter() const;

    TImportFormContext context_;
    std::unique_ptr<Ui::TImportForm> ui;
    TStepMachine machine_;
    TPreviewGrid grid_;
    bool shown_ = false;
    bool importing_ = false;
    bool languagePending_ = false;  // a language change waits for the writer to end
    std::atomic<bool> cancelled_{false};
};

}  // namespace qvintake
