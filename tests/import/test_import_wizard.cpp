// The wizard offscreen, driven by its control names, and the library's entry
// run without loading the shared library.

#include "data/records.h"
#include "import/filewriters.h"
#include "import/importentry.h"
#include "import/importform.h"
#include "import/librarytexts.h"
#include "platform/i18n/languagemanager.h"
#include "tests/import/test_import_support.h"
#include "tests/support/scriptedprompter.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace qvintake;
using qvtest::ScriptedPrompter;

namespace {

// Finds a child by object name; when it is absent, a non-fatal failure naming it is recorded and
// null is returned.
template <class T>
T* control(QWidget& form, const char* name)
{
    T* c = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The destination is set before the type, and each select handler is called by hand after its
// change; the destination's handler sets the type list, so the type is looked up in the list it
// leaves. A type text not in the list leaves the current type as it was.
void choose(TImportForm& form, const QString& destination, const QString& type)
{
    auto* dest = control<QComboBox>(form, "cmbFormatDestination");
    dest->setCurrentText(destination);
    form.cmbFormatDestinationSelect();
    auto* types = control<QComboBox>(form, "cmbFormatInputType");
    types->setCurrentText(type);
    form.cmbFormatInputTypeSelect();
}

// Clicks only a button a person could reach, visible and enabled; the ASSERT ends just this
// helper, so the caller runs on.
void press(TImportForm& form, const char* button)
{
    auto* b = control<QPushButton>(form, button);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
    b->click();
}

// What a person could not read or reach in the wizard as it stands: a text
// wider or taller than its control, a control reaching past the window, two
// controls over each other. One line per fault.
QStringList layoutFaults(QWidget& form)
{
    QStringList faults;
    QList<QWidget*> controls;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QProgressBar*>(w) ||
                             qobject_cast<QTableWidget*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // The parts inside a combo, a spin box or a grid are theirs to lay out.
        if (!control || !w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        controls.append(w);
    }
    // where maps each control into form coordinates so controls in different containers can be
    // compared with each other and with the window.
    const auto where = [&](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    const auto fault = [&](QWidget* w, const QString& what) { faults.append(w->objectName() + QStringLiteral(": ") + what); };
    for (QWidget* w : controls) {
        if (!form.rect().contains(where(w)))
            fault(w, QStringLiteral("reaches past the window"));
        const QFontMetrics fm = w->fontMetrics();
        // A word-wrapped label fits when the height it needs at its width is within its contents;
        // any other label must fit its single line in both width and height.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QRect room = label->contentsRect();
            const bool fits = label->wordWrap() ? label->heightForWidth(room.width()) <= room.height()
                                                : fm.horizontalAdvance(label->text()) <= room.width() && fm.height() <= room.height();
            if (!fits)
                fault(w, QStringLiteral("\"%1\" is cut (%2 wide for %3)")
                             .arg(label->text())
                             .arg(room.width())
                             .arg(fm.horizontalAdvance(label->text())));
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            // A check box's size hint covers its indicator and text, so a smaller box cuts one of
            // them.
            if (box->sizeHint().width() > box->width() || box->sizeHint().height() > box->height())
                fault(w, QStringLiteral("\"%1\" is cut").arg(box->text()));
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Mnemonic ampersands are not drawn, so they are removed before measuring, and the
            // style's button margin counts on both sides.
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (fm.horizontalAdvance(text) + 2 * margin > button->width())
                fault(w, QStringLiteral("\"%1\" is cut").arg(text));
        } else if (auto* bar = qobject_cast<QProgressBar*>(w); bar && bar->isTextVisible()) {
            if (fm.horizontalAdvance(bar->text()) > bar->contentsRect().width())
                fault(w, QStringLiteral("\"%1\" is cut").arg(bar->text()));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Every item is measured, not just the current one, against the edit field the style
            // gives the combo, so whichever item is picked shows whole.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i) {
                if (fm.horizontalAdvance(combo->itemText(i)) > field.width())
                    fault(w, QStringLiteral("\"%1\" is cut").arg(combo->itemText(i)));
            }
        }
    }
    // Each unordered pair is checked once, and a control is never counted as overlapping one it
    // contains.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (!a->isAncestorOf(b) && !b->isAncestorOf(a) && where(a).intersects(where(b)))
                faults.append(a->objectName() + QStringLiteral(" lies over ") + b->objectName());
        }
    }
    return faults;
}

// The input type texts as the type combo shows them; choose() selects by them.
const QString kVCard = QStringLiteral("vCard files (*.vcf; *.vcard)");
const QString kText = QStringLiteral("Text files (*.txt)");

class ImportWizard : public qvtest::ImportDatabase {
protected:
    // Library texts are reset so English holds even after a language test, then the test database
    // is prepared.
    void SetUp() override
    {
        ResetLibraryTexts();
        ImportDatabase::SetUp();
    }

    // A wizard over the test database with these loaders and writers.
    std::unique_ptr<TImportForm> wizard(std::map<int, TImportHandlers> handlers = {})
    {
        // The handlers go into a member so the lookup lambda, which captures this, can hand back
        // references that outlive this call; a type with no entry gets the one static empty set.
        // The form is shown so isVisible answers as it would on screen.
        handlers_ = std::move(handlers);
        TImportFormContext context;
        context.client = client.get();
        context.prompter = &prompter;
        context.handlers = [this](int type) -> const TImportHandlers& {
            static const TImportHandlers none;
            const auto it = handlers_.find(type);
            return it == handlers_.end() ? none : it->second;
        };
        auto form = std::make_unique<TImportForm>(context);
        form->show();
        return form;
    }

    // Answers file prompts from a script and records every prompt shown, so tests can check
    // captions, filters, kinds and texts.
    ScriptedPrompter prompter;
    // Read by the context's lookup for as long as any form from wizard() lives.
    std::map<int, TImportHandlers> handlers_;
};

// A vCard writer that takes only readable text and adds one contact per line.
TImportHandlers lineWriter()
{
    // Refuses a file that is not plain text with CheckPlainTextFile's own answer, then adds one
    // contact per '\n'-separated line with the line as FullName; three lines with no final newline
    // give Imported 3/3.
    TImportHandlers h;
    h.write = [](TImportJob& job) {
        TStepAnswer check = CheckPlainTextFile(job.settings.fileName);
        if (!check.accepted)
            return check;
        const QStringList lines = QString::fromUtf8(qvtest::readFile(job.settings.fileName)).split(QLatin1Char('\n'));
        // Every Add happens inside TImportWriter::Run, and TStepAnswer::Done passes its outcome on
        // to the finish page.
        return TStepAnswer::Done(TImportWriter::Run(job.client, TSQLContacts::info(), {},
                                                    [&](TImportWriter& w, QString&) {
                                                        for (const QString& line : lines) {
                                                            TSQLContacts c;
                                                            c.FullName = line;
                                                            w.Add(c);
                                                        }
                                                        return true;
                                                    }));
    };
    return h;
}

}  // namespace

// The form opens at the fixed 497 x 421 size on Projects and CSV, with the folder box hidden until
// Notes is picked.
TEST_F(ImportWizard, NotesOffersItsFourTypesAndTheFolderBoxForFilesOnly)
{
    auto form = wizard();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Import"));
    EXPECT_EQ(form->size(), QSize(497, 421));
    EXPECT_EQ(control<QComboBox>(*form, "cmbFormatDestination")->currentText(), QStringLiteral("Projects"));
    EXPECT_EQ(control<QComboBox>(*form, "cmbFormatInputType")->currentText(), QStringLiteral("CSV files (*.csv; *.txt)"));
    auto* folder = control<QCheckBox>(*form, "cbImportFolder");
    auto* fileName = control<QLineEdit>(*form, "edtFormatFilename");
    EXPECT_FALSE(folder->isVisible());

    choose(*form, QStringLiteral("Notes"), kText);
    auto* types = control<QComboBox>(*form, "cmbFormatInputType");
    QStringList offered;
    for (int i = 0; i < types->count(); ++i)
        offered.append(types->itemText(i));
    EXPECT_EQ(offered, QStringList({kText, "Rich Text Format files (*.rft)", "Outlook", "EssentialPIM files (*.epim)"}));
    struct Case {
        QString type;
        bool fileShown;
        bool folderShown;
    };
    // Outlook hides the file name and leaves the folder box as it was.
    const Case cases[] = {{kText, true, true},
                          {QStringLiteral("Outlook"), false, true},
                          {QStringLiteral("EssentialPIM files (*.epim)"), true, false},
                          {QStringLiteral("Outlook"), false, false},
                          {QStringLiteral("Rich Text Format files (*.rft)"), true, true}};
    // Cases run in order, so the first Outlook row finds the folder box Text showed and the second
    // the one EssentialPIM hid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        choose(*form, QStringLiteral("Notes"), c.type);
        EXPECT_EQ(fileName->isVisible(), c.fileShown);
        EXPECT_EQ(folder->isVisible(), c.folderShown);
    }
    // A destination that offers the type shown keeps it.
    choose(*form, QStringLiteral("Agenda"), QStringLiteral("Outlook"));
    // An empty type text selects nothing, so what remains is the Outlook that Contacts kept from
    // Agenda.
    choose(*form, QStringLiteral("Contacts"), QString());
    EXPECT_EQ(types->currentText(), QStringLiteral("Outlook"));

    // The file dialog shows the type's name and filters by its own patterns.
    choose(*form, QStringLiteral("Notes"), QStringLiteral("Rich Text Format files (*.rft)"));
    // answerFile queues the path the next open-file prompt returns; the button must show one
    // prompt and put that path in the field.
    prompter.answerFile(QStringLiteral("/tmp/chosen.rtf"));
    form->edtFormatFilenameButtonClick();
    ASSERT_EQ(prompter.shownOf(ScriptedPrompter::What::OpenFile).size(), 1);
    EXPECT_EQ(prompter.shownOf(ScriptedPrompter::What::OpenFile)[0].caption, QStringLiteral("Open file"));
    // The filter is the type's shown name followed by the pattern the form uses for it.
    EXPECT_EQ(prompter.shownOf(ScriptedPrompter::What::OpenFile)[0].filter,
              QStringLiteral("Rich Text Format files (*.rft) (*.rtf)"));
    EXPECT_EQ(fileName->text(), QStringLiteral("/tmp/chosen.rtf"));
}

TEST_F(ImportWizard, OneNextRunsAFileWriterAndTheFinishPageKeepsOnlyClose)
{
    const QString file = dir.file(QStringLiteral("people.vcf"));
    ASSERT_TRUE(qvtest::writeFile(file, "Rossi Mario\nNiccol\xC3\xB2 Bianchi\nVerdi Luca"));
    auto form = wizard({{itVCard, lineWriter()}});
    choose(*form, QStringLiteral("Contacts"), kVCard);
    control<QLineEdit>(*form, "edtFormatFilename")->setText(file);
    // For a type whose handlers have a writer, one Next from the first page runs it and lands on
    // the finish page with no pages between.
    press(*form, "btnNext");
    EXPECT_EQ(form->PageIndex(), pgFinish);
    EXPECT_EQ(form->ResultLines(), QStringList({"Imported 3/3 items.", "Import completed successfully."}));
    EXPECT_EQ(control<QLabel>(*form, "lblStepTitle")->text(), QStringLiteral("Finish"));
    // On the finish page only Close is left to press; Close accepts the dialog and the contacts
    // stay written.
    for (const char* hidden : {"btnNext", "btnImport", "btnPreview", "btnCancel"})
        EXPECT_FALSE(control<QPushButton>(*form, hidden)->isVisible()) << hidden;
    press(*form, "btnClose");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 3);
}

TEST_F(ImportWizard, AFileThatCannotBeReadRightStaysOnTheFirstPageWithItsMessage)
{
    // The lone high byte is not valid UTF-8, so CheckPlainTextFile in lineWriter refuses the file.
    const QString latin1 = dir.file(QStringLiteral("latin1.vcf"));
    ASSERT_TRUE(qvtest::writeFile(latin1, "BEGIN:VCARD\r\nN:Niccol\xF2;Mario\r\nEND:VCARD\r\n"));
    struct Case {
        const char* name;
        QString file;
        bool boxShown;
    };
    const Case cases[] = {
        {"no file name", QString(), false},
        {"an 8-bit file", latin1, true},
        {"a file that cannot be opened", dir.file(QStringLiteral("missing.vcf")), true},
    };
    auto form = wizard({{itVCard, lineWriter()}});
    choose(*form, QStringLiteral("Contacts"), kVCard);
    // The same form is reused, so after each refusal it must still be on step 1 of the first page;
    // a missing name is refused with no box, the other two with one error box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompts recorded by the previous case are cleared so each case counts only its own
        // boxes.
        prompter.clear();
        control<QLineEdit>(*form, "edtFormatFilename")->setText(c.file);
        press(*form, "btnNext");
        EXPECT_EQ(form->PageIndex(), pgFormatSelect);
        EXPECT_EQ(form->Step(), 1);
        EXPECT_FALSE(control<QPushButton>(*form, "btnPreview")->isEnabled());
        EXPECT_TRUE(control<QPushButton>(*form, "btnNext")->isVisible());
        const auto boxes = prompter.shownOf(ScriptedPrompter::What::Message);
        ASSERT_EQ(boxes.size(), c.boxShown ? 1 : 0);
        if (c.boxShown)
            EXPECT_EQ(boxes[0].kind, qvi18n::MessageKind::Error);
    }
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
}

// Without handlers a file type is not refused on the first page; it finishes as a failed import
// with MSG_ERRNOREADER as its third line.
TEST_F(ImportWizard, ATypeWithoutAWriterEndsAsAFailedImport)
{
    const QString file = dir.file(QStringLiteral("note.txt"));
    ASSERT_TRUE(qvtest::writeFile(file, "a note"));
    auto form = wizard();
    choose(*form, QStringLiteral("Notes"), kText);
    control<QLineEdit>(*form, "edtFormatFilename")->setText(file);
    press(*form, "btnNext");
    EXPECT_EQ(form->ResultLines(),
              QStringList({"Imported 0/0 items.", "Import completed with errors.", MSG_ERRNOREADER}));
    // The CSV path runs through its pages; the formats page's Import runs the (missing) grid writer.
    auto csv = wizard();
    choose(*csv, QStringLiteral("Projects"), QStringLiteral("CSV files (*.csv; *.txt)"));
    control<QLineEdit>(*csv, "edtFormatFilename")->setText(file);
    press(*csv, "btnNext");
    EXPECT_EQ(csv->PageIndex(), pgFormatCSV);
    press(*csv, "btnNext");
    EXPECT_EQ(csv->PageIndex(), pgPreviewFile);
    press(*csv, "btnNext");
    EXPECT_EQ(csv->PageIndex(), pgFormats);
    // On the formats page Next is hidden and Import takes its place.
    EXPECT_FALSE(control<QPushButton>(*csv, "btnNext")->isVisible());
    press(*csv, "btnImport");
    EXPECT_EQ(csv->PageIndex(), pgFinish);
    EXPECT_EQ(csv->ResultLines().value(1), QStringLiteral("Import completed with errors."));
}

namespace {

// Runs a wizard call: `drive` acts on the shown wizard and answers its result.
int runImport(const QString& folder, const QString& code, QvRequestEntry entry,
              std::function<void(TImportForm&)> drive)
{
    // The modal run is replaced by a call that shows the form, lets drive act on it and returns
    // its result; folder and code go in as UTF-8 C strings, empty for no language file.
    TImportRunOptions options;
    options.runModal = [&](QDialog& dialog) {
        auto& form = static_cast<TImportForm&>(dialog);
        form.show();
        drive(form);
        return form.result();
    };
    return RunImport(folder.toUtf8().constData(), code.toUtf8().constData(), entry, options);
}

}  // namespace

TEST_F(ImportWizard, TheEntryAnswersMinusOneOnCancelAndTheDestinationOnClose)
{
    ScriptedPrompter quiet;
    // Cancel on the first page makes RunImport answer -1.
    EXPECT_EQ(runImport(QString(), QString(), &QvInProcessRequest, [](TImportForm& f) { press(f, "btnCancel"); }), -1);
    const QString file = dir.file(QStringLiteral("note.txt"));
    ASSERT_TRUE(qvtest::writeFile(file, "a note"));
    // Close after a failed import still answers the destination: 4, Notes.
    QStringList finish;
    const int answer = runImport(QString(), QString(), nullptr, [&](TImportForm& f) {
        choose(f, QStringLiteral("Notes"), kText);
        control<QLineEdit>(f, "edtFormatFilename")->setText(file);
        press(f, "btnNext");
        // The finish lines are read before Close, while the form still shows them.
        finish = f.ResultLines();
        press(f, "btnClose");
    });
    EXPECT_EQ(answer, 4);
    EXPECT_EQ(finish.mid(0, 2), QStringList({"Imported 0/0 items.", "Import completed with errors."}));
}

// A language file in the test folder names only three constants and one caption; the texts read
// during the call follow it, and everything it lacks stays English.
TEST_F(ImportWizard, TextsFollowTheLanguageAndStartInEnglishAtEveryCall)
{
    ScriptedPrompter quiet;
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("qvintake.xx.lng")),
                                  "[Language]\nName=Test\n[Constants]\nARR_PROJECTFIELD_1=Titolo\n"
                                  "ARR_DESTINATION_1=Progetti\nMSG_STEPTITLE_1=Origine\n"
                                  "[ImportForm]\nbtnNext.Caption=Avanti >\n"));
    QString destination, title, next;
    QStringList projectFields;
    // FieldNames is read inside drive, while the xx language is in force for this call.
    runImport(dir.path(), QStringLiteral("xx"), &QvInProcessRequest, [&](TImportForm& f) {
        destination = control<QComboBox>(f, "cmbFormatDestination")->itemText(0);
        title = control<QLabel>(f, "lblStepTitle")->text();
        next = control<QPushButton>(f, "btnNext")->text();
        projectFields = FieldNames(dsProjects);
        press(f, "btnCancel");
    });
    EXPECT_EQ(destination, QStringLiteral("Progetti"));
    EXPECT_EQ(title, QStringLiteral("Origine"));
    EXPECT_EQ(next, QStringLiteral("Avanti >"));
    EXPECT_EQ(projectFields.value(0), QStringLiteral("Titolo"));
    // A name the file lacks keeps its text.
    EXPECT_EQ(ARR_AGENDAFIELD_2, QStringLiteral("Place"));
    EXPECT_EQ(projectFields.value(1), QStringLiteral("Kind"));

    // The next call without a language is English again, though the texts
    // of the library outlive a call.
    runImport(QString(), QString(), &QvInProcessRequest, [&](TImportForm& f) {
        destination = control<QComboBox>(f, "cmbFormatDestination")->itemText(0);
        title = control<QLabel>(f, "lblStepTitle")->text();
        press(f, "btnCancel");
    });
    // After a call without a language the English texts are back, both in the form and in the
    // library constants.
    EXPECT_EQ(destination, QStringLiteral("Projects"));
    EXPECT_EQ(title, QStringLiteral("Input file"));
    EXPECT_EQ(ARR_PROJECTFIELD_1, QStringLiteral("Title"));
}

TEST(ImportLanguages, TheShippedFilesTranslateTheWizardAndHoldTheSameKeys)
{
    // QV_PROGRAM_DIR is pasted into the literal at compile time to find the shipped language
    // files.
    const QString folder = QStringLiteral(QV_PROGRAM_DIR "/languages");
    for (const char* code : {"en", "it"}) {
        SCOPED_TRACE(code);
        // Texts are reset before each language so a key the file lacks cannot pass on the previous
        // language's value.
        ResetLibraryTexts();
        qvi18n::LanguageManager languages(QStringLiteral("qvintake"));
        languages.setFolder(folder);
        ASSERT_TRUE(languages.setLanguage(QString::fromLatin1(code))) << languages.LastError().toStdString();
        UpdateLibraryTexts(languages);
        ScriptedPrompter prompter;
        TImportFormContext context;
        context.prompter = &prompter;
        TImportForm form(context);
        EXPECT_TRUE(languages.translateWindow(&form)) << languages.LastError().toStdString();
        // Every name of the catalogue is in the file.
        for (const LibraryText& t : libraryTexts()) {
            // No file holds this sentinel as a value, so getting it back from lookup means the
            // name is absent.
            const QString missing = QStringLiteral("\x01missing");
            EXPECT_NE(languages.lookup(QString::fromLatin1(t.name), missing), missing) << t.name;
        }
    }
    // Reset again so later tests start in English.
    ResetLibraryTexts();
}

TEST_F(ImportWizard, ACsvFileThroughEveryPageIntoProjects)
{
    const QString file = dir.file(QStringLiteral("projects.csv"));
    ASSERT_TRUE(qvtest::writeFile(file, "Title;Kind;From\nSkip;me;01/01/2020\nPonte;Civile;01/02/2024\n"
                                        "Strada;;15/03/2024\n"));
    auto form = wizard({{itCsv, ImportHandlersOf(itCsv)}});
    choose(*form, QStringLiteral("Projects"), QStringLiteral("CSV files (*.csv; *.txt)"));
    control<QLineEdit>(*form, "edtFormatFilename")->setText(file);
    press(*form, "btnNext");
    // "From line:" 2 and "To line:" 1: from line 2 to the last.
    control<QSpinBox>(*form, "edtCSVFromLine")->setValue(2);
    control<QSpinBox>(*form, "edtCSVToLine")->setValue(1);
    press(*form, "btnNext");
    ASSERT_EQ(form->PageIndex(), pgPreviewFile);
    // A To line below From line is turned into 0 on the preview page.
    EXPECT_EQ(control<QSpinBox>(*form, "edtCSVToLine")->value(), 0);
    // Only Ponte and Strada reach the grid, and Strada's empty Kind stays as an empty cell.
    EXPECT_EQ(form->PreviewGrid().rows, QList<QStringList>({{"Ponte", "Civile", "01/02/2024"},
                                                            {"Strada", "", "15/03/2024"}}));
    auto* grid = control<QTableWidget>(*form, "grdPreview");
    auto* assign = control<QComboBox>(*form, "cmbAssingTo");
    EXPECT_EQ(assign->count(), 8) << "the empty item and the seven project fields";
    // Selects a cell of the column, then calls the cell-click and change handlers by hand, as
    // choose() does on the first page.
    const auto assignColumn = [&](int column, const QString& field) {
        grid->setCurrentCell(0, column);
        form->grdPreviewCellClick(column);
        assign->setCurrentText(field);
        form->cmbAssingToChange();
    };
    assignColumn(1, QStringLiteral("Title"));
    assignColumn(0, QStringLiteral("Title"));  // a field names one column at most
    assignColumn(2, QStringLiteral("From"));
    // Title moved from column 1 to column 0, leaving column 1 blank.
    EXPECT_EQ(form->PreviewGrid().captions, QStringList({"Title", "", "From"}));
    grid->setCurrentCell(0, 2);
    // Moving the current cell shows that column's field in the combo.
    EXPECT_EQ(assign->currentText(), QStringLiteral("From"));
    press(*form, "btnNext");
    ASSERT_EQ(form->PageIndex(), pgFormats);
    // Back to the preview reloads the file and forgets the assignments.
    press(*form, "btnPreview");
    EXPECT_EQ(form->PreviewGrid().captions, QStringList({"", "", ""}));
    assignColumn(0, QStringLiteral("Title"));
    assignColumn(2, QStringLiteral("From"));
    press(*form, "btnNext");
    press(*form, "btnImport");
    // Kind was never assigned, so it is written empty; From 15/03/2024 is read day first and
    // stored as 2024-03-15T00:00:00.
    EXPECT_EQ(form->ResultLines(), QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    auto admin = served->client(false);
    const auto t = admin->query(QStringLiteral("SELECT Title, Kind, DateFrom FROM Projects ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Ponte"));
    EXPECT_TRUE(t->text(0, 1).isEmpty());
    EXPECT_EQ(t->text(1, 2), QStringLiteral("2024-03-15T00:00:00"));

    // An empty delimiter is refused with its message on the options page.
    auto again = wizard({{itCsv, ImportHandlersOf(itCsv)}});
    choose(*again, QStringLiteral("Projects"), QStringLiteral("CSV files (*.csv; *.txt)"));
    control<QLineEdit>(*again, "edtFormatFilename")->setText(file);
    press(*again, "btnNext");
    control<QLineEdit>(*again, "edtCSVDelimiter")->clear();
    // Earlier boxes are cleared so exactly one new message is counted.
    prompter.clear();
    press(*again, "btnNext");
    EXPECT_EQ(again->PageIndex(), pgFormatCSV);
    ASSERT_EQ(prompter.shownOf(ScriptedPrompter::What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(ScriptedPrompter::What::Message)[0].text, MSG_ERRDELIMITER);
}

// A writer that keeps adding contacts is cancelled from the window mid-run; the finish page
// carries MSG_CANCELLED as its third line and none of the added contacts remain.
TEST_F(ImportWizard, CancelWhileAWriterRunsRollsBackAndSaysSo)
{
    const QString file = dir.file(QStringLiteral("endless.vcf"));
    ASSERT_TRUE(qvtest::writeFile(file, "BEGIN:VCARD\r\nEND:VCARD\r\n"));
    // A writer that adds contacts until it is told to stop (or gives up after a while).
    TImportHandlers endless;
    endless.write = [](TImportJob& job) {
        return TStepAnswer::Done(TImportWriter::Run(job.client, TSQLContacts::info(), {}, [&](TImportWriter& w, QString& error) {
            QElapsedTimer clock;
            clock.start();
            // The 20-second limit ends the loop even if Cancel never comes, and the short sleep
            // keeps the run going long enough for the timer to fire.
            for (qint64 i = 1; clock.elapsed() < 20000; ++i) {
                TSQLContacts c;
                c.FullName = QStringLiteral("Contact %1").arg(i);
                w.Add(c);
                // Report returns false once Cancel was pressed; the writer then sets MSG_CANCELLED
                // and returns false, and the row count of 0 below shows Run kept none of the Adds.
                if (!job.Report(i, 0)) {
                    error = MSG_CANCELLED;
                    return false;
                }
                QThread::usleep(200);
            }
            return true;
        }));
    };
    auto form = wizard({{itVCard, endless}});
    choose(*form, QStringLiteral("Contacts"), kVCard);
    control<QLineEdit>(*form, "edtFormatFilename")->setText(file);
    bool barShown = false;
    bool nextLocked = false;
    // The window answers while the writer runs: the user sees the bar and presses Cancel.
    QTimer::singleShot(300, form.get(), [&] {
        barShown = control<QProgressBar>(*form, "pbImport")->isVisible();
        nextLocked = !control<QPushButton>(*form, "btnNext")->isEnabled();
        auto* cancel = control<QPushButton>(*form, "btnCancel");
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    });
    press(*form, "btnNext");
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(nextLocked);
    EXPECT_TRUE(form->isVisible()) << "Cancel during the import stops the import, not the wizard";
    EXPECT_EQ(form->PageIndex(), pgFinish);
    ASSERT_EQ(form->ResultLines().size(), 3);
    EXPECT_EQ(form->ResultLines()[1], QStringLiteral("Import completed with errors."));
    EXPECT_EQ(form->ResultLines()[2], MSG_CANCELLED);
    // The bar is hidden again once the import ends.
    EXPECT_FALSE(control<QProgressBar>(*form, "pbImport")->isVisible());
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
}

// The XML options page checks its tags when Next is pressed: an empty record tag gives
// MSG_ERRNOTAGS, and a file whose only record is empty gives MSG_ERRNOITEMS; either way the page
// stays.
TEST_F(ImportWizard, AnXmlPageWithAnEmptyTagOrAFileOfEmptyRecordsSaysSoAndStays)
{
    const QString file = dir.file(QStringLiteral("empty.xml"));
    ASSERT_TRUE(qvtest::writeFile(file, "<Book><Contacts><Contact/></Contacts></Book>"));
    auto form = wizard({{itXml, ImportHandlersOf(itXml)}});
    choose(*form, QStringLiteral("Projects"), QStringLiteral("XML files (*.xml)"));
    control<QLineEdit>(*form, "edtFormatFilename")->setText(file);
    press(*form, "btnNext");
    ASSERT_EQ(form->PageIndex(), pgFormatXML);
    struct Case {
        const char* records;
        const char* record;
        QString message;
    };
    // Cases run in order on the same page, and the second sets a record tag so the empty-record
    // check is reached.
    for (const Case& c : {Case{"Contacts", "", MSG_ERRNOTAGS}, Case{"Contacts", "Contact", MSG_ERRNOITEMS}}) {
        SCOPED_TRACE(c.message.toStdString());
        auto* records = control<QLineEdit>(*form, "edtXMLRecordsTag");
        records->clear();
        records->setFocus();
        // The records tag is typed key by key, as a person would, rather than set.
        QTest::keyClicks(records, QString::fromLatin1(c.records));
        control<QLineEdit>(*form, "edtXMLRecordTag")->setText(QString::fromLatin1(c.record));
        prompter.clear();
        press(*form, "btnNext");
        EXPECT_EQ(form->PageIndex(), pgFormatXML);
        ASSERT_EQ(prompter.shownOf(ScriptedPrompter::What::Message).size(), 1);
        EXPECT_EQ(prompter.shownOf(ScriptedPrompter::What::Message)[0].text, c.message);
    }
}

// Mouse clicks and keys, as a person uses the wizard.
void clickOn(QWidget& form, const char* name)
{
    // Unlike press(), a mouse click is sent at the button's centre, so the button's own event
    // handling runs.
    auto* b = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void keysInto(QWidget& form, const char* name, const QString& text)
{
    // Select all, then Delete, empties the field before typing, so no earlier text stays in front.
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Moves a combo to its item `index` with the arrow keys.
void pickIndexWithKeys(QWidget& form, const char* name, int index)
{
    // Focus goes to the combo first so the arrow keys reach it; each key moves one item toward
    // index.
    auto* combo = form.findChild<QComboBox*>(QString::fromLatin1(name));
    ASSERT_NE(combo, nullptr) << name;
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// The fixed 497 x 421 window in English and in Italian, walked with the
// mouse and the keys: the first page for every destination and input type,
// each input type's own page, the CSV preview and formats, the progress bar
// beside the buttons while a writer runs, and the finish page. Each shows
// its texts whole, inside the window, no control over another.
TEST_F(ImportWizard, EveryPageShowsItsTextsWholeInEnglishAndInItalian)
{
    const QString file = dir.file(QStringLiteral("projects.csv"));
    ASSERT_TRUE(qvtest::writeFile(file, "Ponte;Civile\nDiga;Idraulica\n"));
    // A CSV writer that reports progress until the user cancels it.
    TImportHandlers csv{LoadCsvPreviewStep, [](TImportJob& job) {
        // The writer reports progress against a total of 100000 so the bar has a share to show,
        // and runs until Cancel or 20 seconds; it adds no projects.
        return TStepAnswer::Done(TImportWriter::Run(job.client, TSQLProjects::info(), {}, [&](TImportWriter&, QString& error) {
            QElapsedTimer clock;
            clock.start();
            for (qint64 i = 1; clock.elapsed() < 20000; ++i) {
                if (!job.Report(i, 100000)) {
                    error = MSG_CANCELLED;
                    return false;
                }
                QThread::usleep(500);
            }
            return true;
        }));
    }};
    for (const char* code : {"en", "it"}) {
        SCOPED_TRACE(code);
        ResetLibraryTexts();
        qvi18n::LanguageManager languages(QStringLiteral("qvintake"));
        languages.setFolder(QStringLiteral(QV_PROGRAM_DIR "/languages"));
        ASSERT_TRUE(languages.setLanguage(QString::fromLatin1(code))) << languages.LastError().toStdString();
        // handlers_ is set directly because this form is built here, with the language manager in
        // its context, rather than through wizard().
        handlers_ = {{itCsv, csv}};
        TImportFormContext context;
        context.client = client.get();
        context.prompter = &prompter;
        context.languages = &languages;
        context.handlers = [this](int type) -> const TImportHandlers& {
            static const TImportHandlers none;
            const auto it = handlers_.find(type);
            return it == handlers_.end() ? none : it->second;
        };
        TImportForm form(context);
        form.show();
        ASSERT_EQ(form.size(), QSize(497, 421));
        // Each check names where it was made, so a failure says which page and combination showed
        // the fault.
        const auto expectWhole = [&](const QString& where) {
            const QStringList faults = layoutFaults(form);
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ": " << faults.join(QStringLiteral("; ")).toStdString();
        };

        // The first page, for every destination and every type it offers.
        auto* destinations = control<QComboBox>(form, "cmbFormatDestination");
        auto* types = control<QComboBox>(form, "cmbFormatInputType");
        // types->count() is read again for each destination because picking one refills the type
        // list.
        for (int d = 0; d < destinations->count(); ++d) {
            pickIndexWithKeys(form, "cmbFormatDestination", d);
            for (int t = 0; t < types->count(); ++t) {
                pickIndexWithKeys(form, "cmbFormatInputType", t);
                expectWhole(destinations->currentText() + QStringLiteral(" / ") + types->currentText());
            }
        }

        // Each type's own page, reached with Next and left with "< Preview".
        struct OwnPage {
            int destination;
            const char* type;
            int page;
        };
        // Destination 0 is Projects, as the language test's itemText(0) shows, and offers XML;
        // destination 1 offers Outlook and EssentialPIM.
        for (const OwnPage& o : {OwnPage{0, "XML files (*.xml)", pgFormatXML}, OwnPage{1, "Outlook", pgFormatOutlook},
                                 OwnPage{1, "EssentialPIM files (*.epim)", pgFormatEssentialPIM}}) {
            pickIndexWithKeys(form, "cmbFormatDestination", o.destination);
            pickIndexWithKeys(form, "cmbFormatInputType", types->findText(QString::fromLatin1(o.type)));
            // Outlook hides the file field, so a file name is typed only when the field shows.
            if (control<QLineEdit>(form, "edtFormatFilename")->isVisible())
                keysInto(form, "edtFormatFilename", file);
            clickOn(form, "btnNext");
            ASSERT_EQ(form.PageIndex(), o.page) << types->currentText().toStdString();
            expectWhole(types->currentText());
            clickOn(form, "btnPreview");
            ASSERT_EQ(form.PageIndex(), pgFormatSelect);
        }

        // A CSV file through its pages into Projects.
        pickIndexWithKeys(form, "cmbFormatDestination", 0);
        pickIndexWithKeys(form, "cmbFormatInputType", 0);
        keysInto(form, "edtFormatFilename", file);
        clickOn(form, "btnNext");
        ASSERT_EQ(form.PageIndex(), pgFormatCSV);
        expectWhole(QStringLiteral("CSV options"));
        clickOn(form, "btnNext");
        ASSERT_EQ(form.PageIndex(), pgPreviewFile);
        auto* grid = control<QTableWidget>(form, "grdPreview");
        // A click on the first cell selects column 0 before the assignment combo moves to its
        // first field.
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        pickIndexWithKeys(form, "cmbAssingTo", 1);
        expectWhole(QStringLiteral("preview"));
        clickOn(form, "btnNext");
        ASSERT_EQ(form.PageIndex(), pgFormats);
        expectWhole(QStringLiteral("formats"));

        // While the writer runs: the bar beside the buttons, then Cancel.
        QStringList running;
        bool barShown = false;
        // Faults are collected while the writer runs, since the progress bar shows beside the
        // buttons only then.
        QTimer::singleShot(300, &form, [&] {
            barShown = control<QProgressBar>(form, "pbImport")->isVisible();
            running = layoutFaults(form);
            clickOn(form, "btnCancel");
        });
        clickOn(form, "btnImport");
        EXPECT_TRUE(barShown);
        EXPECT_TRUE(running.isEmpty()) << "while the writer runs: " << running.join(QStringLiteral("; ")).toStdString();
        ASSERT_EQ(form.PageIndex(), pgFinish);
        expectWhole(QStringLiteral("finish"));
        // The cancelled writer leaves Projects empty.
        EXPECT_EQ(rows(QStringLiteral("Projects")), 0);
    }
    // Reset so later tests start in English.
    ResetLibraryTexts();
}
