// The wizard's tables and step machine without the window.

#include "import/importsteps.h"
#include "import/librarytexts.h"

#include <gtest/gtest.h>

using namespace qvintake;

// Each destination lists its input types in the order of the type table, and Projects offers only
// CSV and XML. ResetLibraryTexts runs first so that the names compared are the default texts.
TEST(ImportTables, EachDestinationOffersItsTypesInTableOrder)
{
    ResetLibraryTexts();
    EXPECT_EQ(InputTypesFor(dsNotes),
              QStringList({"Text files (*.txt)", "Rich Text Format files (*.rft)", "Outlook",
                           "EssentialPIM files (*.epim)"}));
    EXPECT_EQ(InputTypesFor(dsProjects), QStringList({"CSV files (*.csv; *.txt)", "XML files (*.xml)"}));
    EXPECT_EQ(InputTypesFor(dsContacts),
              QStringList({"CSV files (*.csv; *.txt)", "XML files (*.xml)", "vCard files (*.vcf; *.vcard)", "Outlook",
                           "EssentialPIM files (*.epim)"}));
    EXPECT_EQ(InputTypesFor(dsAgenda),
              QStringList({"CSV files (*.csv; *.txt)", "XML files (*.xml)", "iCalendar files (*.ics)", "Outlook",
                           "EssentialPIM files (*.epim)"}));
    EXPECT_EQ(InputTypesFor(dsPasswords),
              QStringList({"CSV files (*.csv; *.txt)", "XML files (*.xml)", "EssentialPIM files (*.epim)"}));
    // The RTF row's name says ".rft" but its filter takes ".rtf".
    EXPECT_EQ(InputTypeRow(itRtf)->filter, QStringLiteral("*.rtf"));
    // InputTypeIndex matches names case-sensitively and gives -1 when nothing matches, as
    // DestinationIndex does.
    EXPECT_EQ(InputTypeIndex(QStringLiteral("Outlook")), itOutlook);
    EXPECT_EQ(InputTypeIndex(QStringLiteral("outlook")), -1);
    EXPECT_EQ(DestinationIndex(QStringLiteral("Notes")), 5);
    EXPECT_EQ(DestinationIndex(QStringLiteral("Nowhere")), -1);
}

namespace {

// A machine whose hooks answer from the case and count their calls.
struct Rig {
    // The name is non-empty by default, so the file-name check passes unless a case clears it.
    QString fileName = QStringLiteral("/some/file");
    bool previewOk = true;
    bool writerOk = true;
    int previews = 0;
    int writers = 0;
    // The three hooks, in order, are the current file name, the preview loader and the writer. The
    // last two take an int the rig ignores and answer with its flags.
    TStepMachine machine{TStepMachine::Hooks{
        [this] { return fileName; },
        [this](int) {
            ++previews;
            return previewOk;
        },
        [this](int) {
            ++writers;
            return writerOk;
        },
    }};
};

struct ForwardCase {
    const char* name;
    int type;
    // The page after each press of Next from step 1, until the finish page.
    std::vector<int> pages;
    // The step number after each press, paired with the page at the same index.
    std::vector<int> steps;
};

}  // namespace

TEST(ImportSteps, ForwardThroughEachKindOfType)
{
    // Types with nothing to set up jump from step 1 straight to the finish step. CSV and XML pass
    // through their format page, the preview and the formats grid. Outlook and EssentialPIM show
    // their format page and then finish, skipping steps 3 and 4.
    const ForwardCase cases[] = {
        {"text", itText, {pgFinish}, {5}},
        {"rtf", itRtf, {pgFinish}, {5}},
        {"icalendar", itICalendar, {pgFinish}, {5}},
        {"vcard", itVCard, {pgFinish}, {5}},
        {"csv", itCsv, {pgFormatCSV, pgPreviewFile, pgFormats, pgFinish}, {2, 3, 4, 5}},
        {"xml", itXml, {pgFormatXML, pgPreviewFile, pgFormats, pgFinish}, {2, 3, 4, 5}},
        {"outlook", itOutlook, {pgFormatOutlook, pgFinish}, {2, 5}},
        {"essentialpim", itEssentialPim, {pgFormatEssentialPIM, pgFinish}, {2, 5}},
    };
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            ASSERT_TRUE(rig.machine.MoveStep(+1, c.type));
            EXPECT_EQ(rig.machine.Page(), c.pages[i]);
            EXPECT_EQ(rig.machine.Step(), c.steps[i]);
        }
        // On every path the writer runs exactly once, and only CSV and XML load a preview.
        EXPECT_EQ(rig.writers, 1);
        EXPECT_EQ(rig.previews, c.type == itCsv || c.type == itXml ? 1 : 0);
    }
}

TEST(ImportSteps, BackFromTheFormatsPageLoadsThePreviewAgainAndFromStepTwoReachesTheFirstPage)
{
    Rig rig;
    // Three presses reach the formats grid at step 4, with one preview loaded.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.machine.MoveStep(+1, itCsv));
    ASSERT_EQ(rig.machine.Page(), pgFormats);
    // Going back to the preview page loads it again, so the count becomes 2.
    ASSERT_TRUE(rig.machine.MoveStep(-1, itCsv));
    EXPECT_EQ(rig.machine.Page(), pgPreviewFile);
    EXPECT_EQ(rig.previews, 2);
    ASSERT_TRUE(rig.machine.MoveStep(-1, itCsv));
    ASSERT_TRUE(rig.machine.MoveStep(-1, itCsv));
    EXPECT_EQ(rig.machine.Step(), 1);
    EXPECT_EQ(rig.machine.Page(), pgFormatSelect);
    // Step 1 is the floor: a further Back is refused and the step stays.
    EXPECT_FALSE(rig.machine.MoveStep(-1, itCsv));
    EXPECT_EQ(rig.machine.Step(), 1);

    // Outlook from its page back skips steps 3 and 4 on the way forward only.
    Rig outlook;
    ASSERT_TRUE(outlook.machine.MoveStep(+1, itOutlook));
    // Back from Outlook's step 2 returns directly to the first page.
    ASSERT_TRUE(outlook.machine.MoveStep(-1, itOutlook));
    EXPECT_EQ(outlook.machine.Page(), pgFormatSelect);
}

TEST(ImportSteps, RefusalsLeaveTheStepAndPageWhereTheMoveBegan)
{
    struct Case {
        const char* name;
        int type;
        int pressesBefore;  // Next presses that succeed first
        // Makes one hook or field bad just before the refused press; captureless lambdas convert
        // to this plain function pointer.
        void (*spoil)(Rig&);
        int step;
        int page;
    };
    // A refused Next keeps the step and page the press started from. Text goes from step 1 to the
    // writer at once, so its refusal stays on the first page. The EssentialPIM refusal stays on
    // its format page at step 2.
    const Case cases[] = {
        {"empty file name on the first page", itVCard, 0, [](Rig& r) { r.fileName.clear(); }, 1, pgFormatSelect},
        {"writer refuses after three skips", itText, 0, [](Rig& r) { r.writerOk = false; }, 1, pgFormatSelect},
        {"preview refuses", itXml, 1, [](Rig& r) { r.previewOk = false; }, 2, pgFormatXML},
        {"grid writer refuses", itCsv, 3, [](Rig& r) { r.writerOk = false; }, 4, pgFormats},
        {"EssentialPIM writer refuses after two skips", itEssentialPim, 1, [](Rig& r) { r.writerOk = false; }, 2,
         pgFormatEssentialPIM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (int i = 0; i < c.pressesBefore; ++i)
            ASSERT_TRUE(rig.machine.MoveStep(+1, c.type));
        c.spoil(rig);
        EXPECT_FALSE(rig.machine.MoveStep(+1, c.type));
        EXPECT_EQ(rig.machine.Step(), c.step);
        EXPECT_EQ(rig.machine.Page(), c.page);
    }
    // Outlook has no file name to check.
    Rig outlook;
    outlook.fileName.clear();
    EXPECT_TRUE(outlook.machine.MoveStep(+1, itOutlook));
    // Back into step 2 checks the file name too.
    Rig csv;
    ASSERT_TRUE(csv.machine.MoveStep(+1, itCsv));
    ASSERT_TRUE(csv.machine.MoveStep(+1, itCsv));
    csv.fileName.clear();
    // From the preview page at step 3, Back into step 2 is refused with an empty name, and the
    // page stays.
    EXPECT_FALSE(csv.machine.MoveStep(-1, itCsv));
    EXPECT_EQ(csv.machine.Page(), pgPreviewFile);
}

TEST(ImportSteps, ButtonsAndTitlesOfEachStep)
{
    struct Case {
        int step;
        bool previewEnabled, nextVisible, importVisible, closeVisible;
    };
    // Preview is off on the first and last steps. Next shows through step 3, Import only on step
    // 4, and Close only on the finish step, where Cancel is hidden.
    const Case cases[] = {
        {1, false, true, false, false},
        {2, true, true, false, false},
        {3, true, true, false, false},
        {4, true, false, true, false},
        {5, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const TStepButtons b = StepButtons(c.step);
        EXPECT_EQ(b.previewEnabled, c.previewEnabled);
        EXPECT_EQ(b.nextVisible, c.nextVisible);
        EXPECT_EQ(b.importVisible, c.importVisible);
        EXPECT_EQ(b.closeVisible, c.closeVisible);
        EXPECT_EQ(b.cancelVisible, !c.closeVisible);
    }
    ResetLibraryTexts();
    // The title depends on step and page together: the formats page is titled "Input data format"
    // at step 4 but "Output data preview" at step 5.
    EXPECT_EQ(StepTitle(StepTitleIndex(5, pgFinish)), QStringLiteral("Finish"));
    EXPECT_EQ(StepLabel(StepTitleIndex(5, pgFinish)), QStringLiteral("Import process finished."));
    EXPECT_EQ(StepTitle(StepTitleIndex(4, pgFormats)), QStringLiteral("Input data format"));
    EXPECT_EQ(StepTitle(StepTitleIndex(5, pgFormats)), QStringLiteral("Output data preview"));
}
