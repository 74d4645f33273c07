/*
 * The import dialog leads the user through steps: choose a destination, an input type and a file,
 * preview the file's columns in a grid and assign a field to each, then run the writer and show
 * its result lines. A step machine (machine_) decides the step and page, and its hooks call back
 * into the form for the file name, LoadPreview, RunWriter and LeavePreview. The loader and the
 * writer run on a worker thread in RunInWorker. Meanwhile a nested event loop keeps the window
 * answering and a timer polls shared atomic progress counters. Cancel only sets a flag that the
 * progress callback reports. grid_ is handed to the loader and writer in the job and edited in
 * between by the column assignments; a language change that comes during a run waits until the
 * worker has ended.
 */
#include "import/importform.h"

#include "import/gridreaders.h"
#include "import/librarytexts.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/i18n/translatedwindow.h"

#include "ui_importform.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QEventLoop>
#include <QTableWidgetItem>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace qvintake {

namespace {

// The hourglass while a step runs.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // The override cursor stacks, so each push needs exactly one pop; a copy would pop it twice.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The file dialog's filter: the type's name, filtering by the table's own
// patterns (which may differ from the ones the name shows).
QString dialogFilter(const TInputTypeRow& row)
{
    // Qt's file dialog separates patterns by blanks: a name "CSV" with filter "*.csv;*.txt" gives
    // "CSV (*.csv *.txt)", and simplified() collapses any runs of blanks.
    QString patterns = row.filter;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return row.name + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
}

}  // namespace

// The hooks capture this; machine_ is a member, so they only run while the form lives.
TImportForm::TImportForm(TImportFormContext context, QWidget* parent)
    : QDialog(parent),
      context_(std::move(context)),
      ui(std::make_unique<Ui::TImportForm>()),
      machine_(TStepMachine::Hooks{
          [this] { return ui->edtFormatFilename->text(); },
          [this](int type) { return LoadPreview(type); },
          [this](int type) { return RunWriter(type); },
          [this] { return LeavePreview(); },
      })
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(497, 421);
    ui->imgHeader->setPixmap(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(32, 32));
    // Only the finish page's Close gives the OK result.
    connect(ui->btnNext, &QPushButton::clicked, this, &TImportForm::btnNextClick);
    // Next and Import both advance the machine by one step; StepButtons decides which of the two
    // is shown.
    connect(ui->btnImport, &QPushButton::clicked, this, &TImportForm::btnNextClick);
    connect(ui->btnPreview, &QPushButton::clicked, this, &TImportForm::btnPreviewClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TImportForm::btnCancelClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TImportForm::btnCloseClick);
    connect(ui->btnFormatFilename, &QToolButton::clicked, this, &TImportForm::edtFormatFilenameButtonClick);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why FormShow and
    // cmbFormatDestinationSelect call the follow-up handlers themselves.
    connect(ui->cmbFormatDestination, &QComboBox::activated, this, &TImportForm::cmbFormatDestinationSelect);
    connect(ui->cmbFormatInputType, &QComboBox::activated, this, &TImportForm::cmbFormatInputTypeSelect);
    connect(ui->cbCSVHeader, &QCheckBox::toggled, this, &TImportForm::cbCSVHeaderChange);
    connect(ui->grdPreview, &QTableWidget::cellClicked, this,
            [this](int, int column) { grdPreviewCellClick(column); });
    // Keyboard moves change the current cell without a click, so they highlight too.
    connect(ui->grdPreview, &QTableWidget::currentCellChanged, this,
            [this](int, int column) { HighlightColumn(column); });
    connect(ui->cmbAssingTo, &QComboBox::activated, this, &TImportForm::cmbAssingToChange);
    FormCreate();
}

TImportForm::~TImportForm() = default;

void TImportForm::FormCreate()
{
    if (context_.languages) {
        connect(context_.languages, &qvi18n::LanguageManager::languageChanged, this, &TImportForm::LanguageChanged);
        // With no language set yet, the manager's signal brings the translation later.
        if (!context_.languages->LanguageCode().isEmpty())
            LanguageChanged();
    }
    machine_.Reset();
    ui->nbPages->setCurrentIndex(pgFormatSelect);
    UpdateStepButtons();
    UpdateStepTitle();
}

void TImportForm::showEvent(QShowEvent* event)
{
    // showEvent comes on every show; centring and filling the combos only the first time keeps the
    // user's choices when the dialog is shown again.
    if (!shown_) {
        shown_ = true;
        // Centres on the screen's free area: an area centred at (960,520) and a rect of 497x421
        // (centre (248,210)) move the dialog to (712,310).
        if (const QScreen* where = screen())
            move(where->availableGeometry().center() - rect().center());
        FormShow();
    }
    QDialog::showEvent(event);
}

void TImportForm::FormShow()
{
    ui->cmbFormatDestination->clear();
    ui->cmbFormatDestination->addItems(DestinationNames());
    ui->cmbFormatDestination->setCurrentIndex(0);
    // setCurrentIndex emits no activated, so the handler is called by hand.
    cmbFormatDestinationSelect();
}

int TImportForm::DestinationNumber() const
{
    // The number is looked up from the shown text, not the combo's index; a negative one is
    // treated below as no destination.
    return DestinationIndex(ui->cmbFormatDestination->currentText());
}

int TImportForm::InputTypeNumber() const
{
    return InputTypeIndex(ui->cmbFormatInputType->currentText());
}

int TImportForm::PageIndex() const
{
    return ui->nbPages->currentIndex();
}

void TImportForm::cmbFormatDestinationSelect()
{
    const int destination = DestinationNumber();
    if (destination < 0)
        return;
    // Keeps the earlier input type if the new destination offers it: "CSV" in ["XML","CSV"] stays
    // at index 1; a type that is missing falls back to the first.
    const QString before = ui->cmbFormatInputType->currentText();
    const QStringList types = InputTypesFor(destination);
    ui->cmbFormatInputType->clear();
    ui->cmbFormatInputType->addItems(types);
    const qsizetype kept = types.indexOf(before);
    ui->cmbFormatInputType->setCurrentIndex(kept < 0 ? 0 : int(kept));
    cmbFormatInputTypeSelect();
}

void TImportForm::cmbFormatInputTypeSelect()
{
    const TInputTypeRow* row = InputTypeRow(InputTypeNumber());
    if (!row)
        return;
    // A type with no filter patterns reads no file, so the file-name row is hidden.
    const bool file = !row->filter.isEmpty();
    ui->lblFormatFilename->setVisible(file);
    ui->edtFormatFilename->setVisible(file);
    ui->btnFormatFilename->setVisible(file);
    // A type without a file leaves the folder box as it was.
    if (file)
        ui->cbImportFolder->setVisible(row->folder);
}

void TImportForm::edtFormatFilenameButtonClick()
{
    const TInputTypeRow* row = InputTypeRow(InputTypeNumber());
    if (!row || row->filter.isEmpty())
        return;
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Open file");
    request.path = ui->edtFormatFilename->text();
    request.filter = dialogFilter(*row);
    request.parent = this;
    // An empty answer means the dialog was cancelled; the box keeps its text then.
    const QString chosen = Prompter().openFileName(request);
    if (!chosen.isEmpty())
        ui->edtFormatFilename->setText(chosen);
}

void TImportForm::btnNextClick()
{
    MoveStep(+1);
}

void TImportForm::btnPreviewClick()
{
    MoveStep(-1);
}

void TImportForm::btnCancelClick()
{
    reject();
}

// Escape and the window's close button also arrive here. During a run the dialog stays open:
// cancelled_ is read by the worker's progress callback, and Cancel is greyed so it is asked once;
// RunInWorker enables it again.
void TImportForm::reject()
{
    if (importing_) {
        cancelled_ = true;
        ui->btnCancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void TImportForm::btnCloseClick()
{
    accept();
}

void TImportForm::MoveStep(int direction)
{
    // The hourglass lasts the whole step; RunInWorker pops and pushes it again around its run.
    BusyCursor busy;
    const int type = InputTypeNumber();
    // When the machine refuses, the page, buttons and title stay as they were.
    if (!machine_.MoveStep(direction, type))
        return;
    ui->nbPages->setCurrentIndex(machine_.Page());
    UpdateStepButtons();
    UpdateStepTitle();
}

void TImportForm::UpdateStepButtons()
{
    const TStepButtons b = StepButtons(machine_.Step());
    ui->btnPreview->setEnabled(b.previewEnabled);
    ui->btnPreview->setVisible(b.previewVisible);
    ui->btnNext->setVisible(b.nextVisible);
    ui->btnImport->setVisible(b.importVisible);
    ui->btnCancel->setVisible(b.cancelVisible);
    ui->btnClose->setVisible(b.closeVisible);
    // The default button takes Enter: Close on the finish page, otherwise Import, otherwise Next.
    if (b.closeVisible)
        ui->btnClose->setDefault(true);
    else if (b.importVisible)
        ui->btnImport->setDefault(true);
    else
        ui->btnNext->setDefault(true);
}

void TImportForm::UpdateStepTitle()
{
    const int n = StepTitleIndex(machine_.Step(), machine_.Page());
    ui->lblStepTitle->setText(StepTitle(n));
    ui->lblStepLabel->setText(StepLabel(n));
}

TImportSettings TImportForm::Settings() const
{
    TImportSettings s;
    s.destination = DestinationNumber();
    s.inputType = InputTypeNumber();
    s.fileName = ui->edtFormatFilename->text();
    // isHidden reflects only the box's own hiding by cmbFormatInputTypeSelect; isVisible would
    // also be false while its page or the dialog is not shown.
    s.wholeFolder = ui->cbImportFolder->isChecked() && !ui->cbImportFolder->isHidden();
    s.csvDelimiter = ui->edtCSVDelimiter->text();
    s.fromLine = ui->edtCSVFromLine->value();
    s.toLine = ui->edtCSVToLine->value();
    s.csvHeader = ui->cbCSVHeader->isChecked();
    s.recordsTag = ui->edtXMLRecordsTag->text();
    s.recordTag = ui->edtXMLRecordTag->text();
    s.caseSensitiveNames = ui->cbXMLCaseSensitive->isChecked();
    s.decimalSymbol = ui->cmbDecimalSymbol->currentText();
    s.thousandSeparator = ui->cmbThousandSeparator->currentText();
    s.dateOrder = ui->cmbDateOrder->currentText();
    // Only the first character counts: "-." gives "-", and an empty box gives "/".
    s.dateDelimiter = ui->edtDateDelimiter->text().left(1);
    if (s.dateDelimiter.isEmpty())
        s.dateDelimiter = QStringLiteral("/");
    s.timeDelimiter = ui->edtTimeDelimiter->text().left(1);
    if (s.timeDelimiter.isEmpty())
        s.timeDelimiter = QStringLiteral(":");
    s.trueText = ui->edtTrueText->text();
    s.falseText = ui->edtFalseText->text();
    s.epimUser = ui->edtEPIMUsername->text();
    s.epimPassword = ui->edtEPIMPassword->text();
    return s;
}

QStringList TImportForm::ResultLines() const
{
    const QString text = ui->memResult->toPlainText();
    // An empty memo gives no lines; split would give one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

const TImportHandlers& TImportForm::HandlersOf(int inputType) const
{
    // A context may bring its own handlers; otherwise the library's table is used.
    return context_.handlers ? context_.handlers(inputType) : ImportHandlersOf(inputType);
}

qvi18n::Prompter& TImportForm::Prompter() const
{
    return context_.prompter ? *context_.prompter : qvi18n::prompter();
}

bool TImportForm::LoadPreview(int inputType)
{
    // A to-line below the from-line is reset: from 10 and to 5 gives 0, the last line. Every type
    // but CSV needs both record tags.
    if (inputType == itCsv) {
        // 0 stands for the last line.
        if (ui->edtCSVToLine->value() != 0 && ui->edtCSVToLine->value() < ui->edtCSVFromLine->value())
            ui->edtCSVToLine->setValue(0);
    } else if (ui->edtXMLRecordsTag->text().isEmpty() || ui->edtXMLRecordTag->text().isEmpty()) {
        Prompter().message(windowTitle(), MSG_ERRNOTAGS, qvi18n::MessageKind::Error);
        return false;
    }
    // Cleared first so that columns of an earlier preview do not survive.
    grid_.clear();
    const TImportHandlers& handlers = HandlersOf(inputType);
    // Without a loader or a client the preview goes straight on with an empty grid.
    if (handlers.loadPreview && context_.client) {
        const TImportSettings settings = Settings();
        // A big file takes a while to read: the window keeps answering. A
        // loader that throws keeps what it loaded before; Cancel keeps the page.
        TStepAnswer answer = RunInWorker(handlers.loadPreview, settings);
        // A cancelled load becomes a refusal, which keeps the page; only a refusal with text shows
        // a message.
        if (cancelled_)
            answer = TStepAnswer::Refused();
        if (!answer.accepted) {
            grid_.clear();
            ShowPreviewGrid();
            if (!answer.refusal.isEmpty())
                Prompter().message(windowTitle(), answer.refusal, qvi18n::MessageKind::Error);
            return false;
        }
    }
    FinishPreview();
    return true;
}

void TImportForm::FinishPreview()
{
    ui->cmbAssingTo->clear();
    // The empty first entry stands for no field.
    ui->cmbAssingTo->addItem(QString());
    ui->cmbAssingTo->addItems(FieldNames(DestinationNumber()));
    ui->cmbAssingTo->setCurrentIndex(0);
    DropEmptyColumns(&grid_);
    ShowPreviewGrid();
}

void TImportForm::ShowPreviewGrid()
{
    QTableWidget* g = ui->grdPreview;
    g->clear();
    g->setColumnCount(grid_.columnCount());
    g->setRowCount(int(grid_.rows.size()));
    g->setHorizontalHeaderLabels(grid_.captions);
    for (int r = 0; r < grid_.rows.size(); ++r) {
        for (int c = 0; c < grid_.columnCount(); ++c)
            g->setItem(r, c, new QTableWidgetItem(grid_.cell(r, c)));
    }
    for (int c = 0; c < g->columnCount(); ++c)
        FitPreviewColumn(c);
}

void TImportForm::FitPreviewColumn(int column)
{
    // Every title whole, so that the user sees which field a column holds,
    // and the values up to a few words (dates and numbers whole).
    QTableWidget* g = ui->grdPreview;
    QHeaderView* header = g->horizontalHeader();
    // The cast reaches QAbstractItemView's public sizeHintForColumn. Values are capped at 240
    // pixels, titles never cut: a title of 80 and values of 400 give 240; a title of 300 and
    // values of 50 give 300.
    const int values = std::min(static_cast<QAbstractItemView*>(g)->sizeHintForColumn(column), 240);
    header->resizeSection(column, std::max(header->sectionSizeHint(column), values));
}

void TImportForm::HighlightColumn(int column)
{
    QTableWidget* g = ui->grdPreview;
    // Every other cell gets the base brush back, so only one column is highlighted.
    const QBrush normal = g->palette().base();
    const QBrush selected = g->palette().highlight();
    for (int r = 0; r < g->rowCount(); ++r) {
        for (int c = 0; c < g->columnCount(); ++c) {
            if (QTableWidgetItem* item = g->item(r, c))
                item->setBackground(c == column ? selected : normal);
        }
    }
    const int current = g->currentColumn();
    // The combo follows the current column's caption; no caption, or one not in the list, selects
    // the empty entry.
    const QString caption = current >= 0 && current < grid_.columnCount() ? grid_.captions[current] : QString();
    const int item = caption.isEmpty() ? -1 : ui->cmbAssingTo->findText(caption);
    ui->cmbAssingTo->setCurrentIndex(item < 0 ? 0 : item);
}

void TImportForm::grdPreviewCellClick(int column)
{
    HighlightColumn(column);
}

void TImportForm::cmbAssingToChange()
{
    const int column = ui->grdPreview->currentColumn();
    // The assignment goes to the current column; with none, nothing changes.
    if (column < 0 || column >= grid_.columnCount())
        return;
    const QString chosen = ui->cmbAssingTo->currentText();
    // A field is assigned to one column at most.
    for (int c = 0; c < grid_.columnCount(); ++c) {
        if (c != column && !chosen.isEmpty() && grid_.captions[c] == chosen)
            grid_.captions[c].clear();
    }
    grid_.captions[column] = chosen;
    ui->grdPreview->setHorizontalHeaderLabels(grid_.captions);
    // The field's name can be longer than the column was.
    FitPreviewColumn(column);
}

void TImportForm::cbCSVHeaderChange()
{
    // With a header the from-line is fixed at 1 and locked; unchecking sets it to 0 and frees it.
    const bool header = ui->cbCSVHeader->isChecked();
    ui->edtCSVFromLine->setValue(header ? 1 : 0);
    ui->edtCSVFromLine->setEnabled(!header);
}

bool TImportForm::LeavePreview()
{
    // A preview with no column has nothing to assign; the writer says why.
    if (grid_.columnCount() == 0)
        return true;
    for (const QString& caption : grid_.captions) {
        if (!caption.isEmpty())
            return true;
    }
    Prompter().message(windowTitle(), MSG_ERRNOFIELD, qvi18n::MessageKind::Error);
    return false;
}

bool TImportForm::RunWriter(int inputType)
{
    const TImportSettings settings = Settings();
    const TImportHandlers& handlers = HandlersOf(inputType);
    TImportOutcome outcome;
    // A missing writer or client still ends the step, with a failure outcome shown as the result.
    if (!handlers.write || !context_.client) {
        outcome = TImportOutcome::Failure(MSG_ERRNOREADER);
    } else {
        const TStepAnswer answer = RunInWorker(handlers.write, settings);
        // A refusal keeps the step; only a refusal with text is shown.
        if (!answer.accepted) {
            if (!answer.refusal.isEmpty())
                Prompter().message(windowTitle(), answer.refusal, qvi18n::MessageKind::Error);
            return false;
        }
        outcome = answer.outcome;
    }
    // Joined with '\n', which ResultLines splits again.
    ui->memResult->setPlainText(outcome.FinishLines().join(QLatin1Char('\n')));
    return true;
}

TStepAnswer TImportForm::RunInWorker(const TImportStep& write, const TImportSettings& settings)
{
    // The writer makes its RTF in a copy of the hidden view's document: the
    // view's own belongs to this thread.
    std::unique_ptr<QTextDocument> notes(ui->rtfNote->document()->clone());
    // The job and the lambdas below refer to locals; this is sound because the function waits for
    // the worker before it returns.
    TImportJob job{*context_.client, settings, grid_, nullptr};
    job.noteDocument = notes.get();
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    cancelled_ = false;
    // Writes the counters the timer reads; answering false tells the writer to stop once Cancel
    // was pressed (cancelled_ is reset just before).
    job.progress = [&](qint64 d, qint64 t) {
        done = d;
        total = t;
        return !cancelled_.load();
    };
    // The question comes from the worker; the box opens on this thread, which
    // waits in the loop below, and the worker waits for the answer.
    job.confirmPartial = [this](const TReadProblem& problem, qint64 readable) {
        bool yes = false;
        // The worker blocks until the box closes on the form's thread, which runs the call from
        // the event loop below; made from the form's own thread, a blocking queued call would
        // deadlock.
        QMetaObject::invokeMethod(
            this,
            [&] {
                yes = Prompter().message(windowTitle(), PartialQuestion(problem, readable),
                                         qvi18n::MessageKind::Confirmation,
                                         qvi18n::MessageButton::Yes | qvi18n::MessageButton::No,
                                         qvi18n::MessageButton::No)
                      == qvi18n::MessageButton::Yes;
            },
            Qt::BlockingQueuedConnection);
        return yes;
    };
    TStepAnswer answer;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // No exception leaves the thread's function: what() becomes the failure's message,
        // anything else an empty one.
        try {
            answer = write(job);
        } catch (const std::exception& e) {
            answer = TStepAnswer::Done(TImportOutcome::Failure(QString::fromUtf8(e.what())));
        } catch (...) {
            answer = TStepAnswer::Done(TImportOutcome::Failure(QString()));
        }
    }));
    notes->moveToThread(worker.get());

    // The buttons that move the steps wait; Cancel stays.
    importing_ = true;
    // Pops the hourglass MoveStep pushed; it is pushed again after the run so BusyCursor's pop
    // still matches.
    QGuiApplication::restoreOverrideCursor();  // the window answers while the worker runs
    // The enabled states are remembered and put back after the run.
    const bool nextWasEnabled = ui->btnNext->isEnabled();
    const bool importWasEnabled = ui->btnImport->isEnabled();
    const bool previewWasEnabled = ui->btnPreview->isEnabled();
    ui->btnNext->setEnabled(false);
    ui->btnImport->setEnabled(false);
    ui->btnPreview->setEnabled(false);
    // A range of 0 to 0 shows a busy bar until a total is known.
    ui->pbImport->setRange(0, 0);
    ui->pbImport->setFormat(FormatText(MSG_IMPORTING, {QStringLiteral("%p")}));
    ui->pbImport->show();
    QTimer tick;
    // Every 100 ms: done 250 of 1000 gives 250 of 1000 on the bar; the clamp holds a done beyond
    // the total at 1000.
    connect(&tick, &QTimer::timeout, this, [&] {
        const qint64 t = total.load();
        if (t <= 0) {
            ui->pbImport->setRange(0, 0);  // no total known: busy
            return;
        }
        ui->pbImport->setRange(0, 1000);
        ui->pbImport->setValue(int(std::clamp<qint64>(done.load() * 1000 / t, 0, 1000)));
    });
    QEventLoop loop;
    // finished comes from another thread and is queued to the loop, so a worker that ends before
    // exec still quits it; wait then makes sure the thread is gone.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    tick.start(100);
    worker->start();
    loop.exec();
    worker->wait();
    tick.stop();
    notes.reset();

    ui->pbImport->hide();
    ui->btnNext->setEnabled(nextWasEnabled);
    ui->btnImport->setEnabled(importWasEnabled);
    ui->btnPreview->setEnabled(previewWasEnabled);
    ui->btnCancel->setEnabled(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // the step's hourglass, restored as it ends
    importing_ = false;
    // A language change that came during the run is applied now.
    if (languagePending_) {
        languagePending_ = false;
        LanguageChanged();
    }
    return answer;
}

void TImportForm::LanguageChanged()
{
    if (!context_.languages)
        return;
    // The writer on its worker reads the library's texts: they change once it ended.
    if (importing_) {
        // The worker reads the library's texts, so they change only after it has ended.
        languagePending_ = true;
        return;
    }
    qvi18n::LanguageManager& languages = *context_.languages;
    // The message boxes take their captions and buttons from the manager as they open.
    UpdateLibraryTexts(languages);
    languages.releaseConstants();
    qvi18n::applyWindowTranslation(this, languages, Prompter());
    qvi18n::notifyLanguageChanged(this);
    UpdateStepTitle();
}

}  // namespace qvintake
