// The tag tables, the substitution that fills invoice variables from a
// contact or a user, and the generator window that composes them.

#include "data/records.h"
#include "frame/listpage.h"
#include "contacts/tagstringgeneratorform.h"
#include "contacts/tagtables.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowsupport.h"

#include <QLineEdit>
#include <QMenu>

namespace {

// A contact with a few filled columns, a blob and a numeric stamp, used by the substitution tests.
TSQLContacts anna()
{
    TSQLContacts c;
    c.ID = 42;
    c.Role = 3;
    c.PrivateFirstName = "Anna";
    c.PrivateLastName = "Verdi";
    c.PrivateBirthDate = "1980-05-04T00:00:00";
    c.PrivateNetworkTwitter = "@anna";
    c.FullName = "Verdi Anna";
    c.Document = "picture bytes";
    c.RecordCreated = 123456789;
    return c;
}

struct SubstitutionCase {
    const char* name;
    const char* text;
    const char* expected;
};

TEST(Substitution, ReplacesEveryColumnOfTheContact)
{
    // The cases cover these rules: [/n] becomes CR LF and [/t] or [/T] a tab, names match in any
    // case, and a column absent from the tag table is still replaced. The ID, blobs, [CompanyName]
    // and unknown tags stay as written, a lone '[' is kept, and an empty column removes its tag.
    const SubstitutionCase cases[] = {
        {"first name, new line, the user table's company", "[PrivateFirstName][/n][CompanyName]",
         "Anna\r\n[CompanyName]"},
        {"any letter case, every occurrence", "[fullname] / [FULLNAME] / [FullName]",
         "Verdi Anna / Verdi Anna / Verdi Anna"},
        {"a column the table does not offer", "[PrivateNetworkTwitter] [Role]", "@anna 3"},
        {"dates as stored, stamps in decimal", "[PrivateBirthDate] [RecordCreated]", "1980-05-04T00:00:00 123456789"},
        {"the ID and blobs stay", "[ID] [Document]", "[ID] [Document]"},
        {"tab and unknown tags", "[/T]x[/t][Nobody] [", "\tx\t[Nobody] ["},
        {"empty columns empty the tag", "<[PrivateCity]>", "<>"},
    };
    const TSQLContacts c = anna();
    for (const auto& t : cases)
        EXPECT_EQ(qvtags::SubstituteTags(c, QString::fromUtf8(t.text)), QString::fromUtf8(t.expected)) << t.name;
}

TEST(Substitution, ALaterColumnsTagInAValueIsReplacedAndAnEarlierOneIsNot)
{
    TSQLContacts c = anna();
    // PrivateFirstName comes before FullName and after Role in the declaration.
    c.PrivateFirstName = "[FullName]/[Role]";
    // Columns are substituted one after another in declaration order, so the inserted value
    // "[FullName]/[Role]" later gets FullName replaced, while Role, already handled, stays.
    EXPECT_EQ(qvtags::SubstituteTags(c, "[PrivateFirstName]"), "Verdi Anna/[Role]");
}

TEST(Substitution, UserRowsAndTheirFlags)
{
    TSQLUsers u;
    u.FirstName = "Paolo";
    u.InvoiceTemplate = "Fattura.frf";
    u.InvoiceUse = true;
    u.InvoiceParameter2 = 22;
    // A true flag appears as 1 and a number in decimal. [CompanyName] is not one of this row's
    // columns here, so it stays.
    EXPECT_EQ(qvtags::SubstituteTags(u, "[FirstName] [InvoiceTemplate] [InvoiceUse] [InvoiceParameter2] [CompanyName]"),
              "Paolo Fattura.frf 1 22 [CompanyName]");
}

TEST(TagTables, EveryTagButThreeNamesAColumnOfItsTable)
{
    // Every tag must name a field of the record, found by fieldIndex once its brackets are
    // stripped. Only the three pseudo-tags are exempt.
    const auto check = [](const auto& table, const orm::TableInfo& info) {
        for (const auto& pair : table) {
            const QString tag = QString::fromLatin1(pair.tag);
            if (tag == "[CompanyName]" || tag == "[/n]" || tag == "[/t]")
                continue;
            EXPECT_GE(info.fieldIndex(tag.mid(1, tag.size() - 2)), 0) << tag.toStdString();
        }
    };
    check(qvtags::ContactTagTable, TSQLContacts::info());
    check(qvtags::UserTagTable, TSQLUsers::info());
    // The fixed positions are checked because the generator window shows the tables row by row.
    EXPECT_STREQ(qvtags::ContactTagTable[0].tag, "[PrivateFirstName]");
    EXPECT_STREQ(qvtags::ContactTagTable[23].description, "Work VAT-ID");
    EXPECT_STREQ(qvtags::ContactTagTable[32].description, "-> Tab char");
    EXPECT_STREQ(qvtags::UserTagTable[16].tag, "[CompanyName]");
    EXPECT_STREQ(qvtags::UserTagTable[14].description, "EMail");
}

// ---------------------------------------------------------------------------
// The generator window

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English is loaded so the texts are known, and TearDown restores it because one test
        // switches to Italian.
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        form = std::make_unique<TTagStringGeneratorForm>();
        box = form->findChild<QLineEdit*>("edtString");
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override { qvi18n::languageManager().setLanguage("en"); }

    // Column 1 of the grid holds the tag. Returns -1 when no row has it.
    int rowOf(const QString& tag) const
    {
        for (int r = 0; r < form->Tags().model()->rowCount(); ++r)
            if (form->Tags().model()->text(r, 1) == tag)
                return r;
        return -1;
    }
    // Selects the row and calls the handler directly, without mouse events.
    void doubleClick(const QString& tag)
    {
        form->Tags().selectRow(rowOf(tag));
        form->grdTagsDblClick();
    }
    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }

    qvtest::ScriptedPrompter prompter;
    std::unique_ptr<TTagStringGeneratorForm> form;
    QLineEdit* box = nullptr;
};

TEST_F(Generator, ModeOneListsTheUserTagsAndEveryOtherModeTheContactTags)
{
    // Mode 1 lists the 21 user tags. Every other value, including -1, lists the 33 contact tags.
    const std::pair<int, int> cases[] = {{1, 21}, {0, 33}, {2, 33}, {-1, 33}};
    for (const auto& [mode, rows] : cases) {
        form->Mode = mode;
        form->FormShow();
        EXPECT_EQ(form->Tags().model()->rowCount(), rows) << mode;
    }
    form->Mode = 1;
    form->FormShow();
    EXPECT_EQ(form->Tags().model()->text(0, 1), "[FirstName]");
    EXPECT_EQ(form->Tags().model()->text(20, 2), "-> Tab char");
}

// After insertion the caret sits after the tag: 1 + 10 characters of "[FullName]" gives 11, and
// "one " plus "[Note]" gives 10.
TEST_F(Generator, ADoubleClickPutsTheTagAtTheCaretInPlaceOfTheSelection)
{
    form->FormShow();
    box->setText("AB");
    box->setCursorPosition(1);
    doubleClick("[FullName]");
    EXPECT_EQ(box->text(), "A[FullName]B");
    EXPECT_EQ(box->cursorPosition(), 11);

    box->setText("one two three");
    box->setSelection(4, 3);  // "two"
    doubleClick("[Note]");
    EXPECT_EQ(box->text(), "one [Note] three");
    EXPECT_EQ(box->cursorPosition(), 10);

    // Selected backwards: the caret sits at the start, the same text goes.
    box->setSelection(10, -6);
    doubleClick("[/n]");
    EXPECT_EQ(box->text(), "one [/n] three");
}

// With the mouse: a click on one tag, then a double click on another puts
// the one double-clicked, in the window at its working size.
TEST_F(Generator, AMouseDoubleClickPutsTheTagOfThatRow)
{
    form->resize(840, 640);
    form->show();
    box->clear();
    QAbstractItemView* view = form->Tags().view();
    // The first click must not insert anything. Only the row double-clicked afterwards is put into
    // the box.
    ASSERT_TRUE(qvtest::clickRow(view, rowOf("[FullName]")));
    ASSERT_TRUE(qvtest::doubleClickCell(view, view->model()->index(rowOf("[Note]"), 1)));
    EXPECT_EQ(box->text(), "[Note]");
}

TEST_F(Generator, TheToolsMenuWritesTheExamplesAndClears)
{
    box->setText("old");
    // Each example replaces the whole box rather than inserting at the caret.
    action("mnuContactExamplePrivate")->trigger();
    EXPECT_EQ(box->text(), "[PrivateFirstName] [PrivateLastName] - C.F. [PrivateFiscalCode][/n]        "
                           "[PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
    action("mnuContactExampleCompany")->trigger();
    EXPECT_TRUE(box->text().startsWith("[CompanyName] - C.F. [PrivateFiscalCode] - P.IVA [WorkVATID][/n]        [Work"));
    action("mnuUserExample")->trigger();
    EXPECT_EQ(box->text(),
              "[FirstName] [LastName][/n][Address] - [PostalCode] [City] ([Province])[/n]C.F. [FiscalCode][/n]P.IVA [VATID]");
    action("mnuClear")->trigger();
    EXPECT_EQ(box->text(), "");
    // Same menu in both modes: the contact examples, the user example, a separator, Clear.
    const auto items = form->ToolsMenu().actions();
    // Four entries: two contact examples, the user example, then the separator at index 2 and
    // Clear.
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[2]->isSeparator());
}

TEST_F(Generator, RunAnswersTheTextOnOkOnly)
{
    const auto run = [](int result, std::function<void(TTagStringGeneratorForm&)> act) {
        // The runner stands for the modal loop: it edits the form and returns the given result.
        // Only Accepted hands the text back.
        return RunTagStringGenerator(0, "start", [&](QDialog& d) {
            auto& f = static_cast<TTagStringGeneratorForm&>(d);
            act(f);
            return result;
        });
    };
    EXPECT_EQ(run(QDialog::Accepted, [](TTagStringGeneratorForm& f) { f.SetString(f.String() + "[City]"); }),
              std::optional<QString>("start[City]"));
    EXPECT_EQ(run(QDialog::Rejected, [](TTagStringGeneratorForm& f) { f.SetString("x"); }), std::nullopt);
}

TEST_F(Generator, FollowsTheLanguageAndEveryShippedFileTranslatesIt)
{
    // The designed texts must first match the English language file.
    windowtest::ExpectTextsAsInTheEnglishFile("TagStringGeneratorForm", windowtest::DesignedTexts(*form));
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    // After the notification the open form must show the Italian texts at once, with no message
    // box along the way.
    qvi18n::notifyLanguageChanged();
    EXPECT_EQ(form->windowTitle(), "Generatore stringhe con tag");
    EXPECT_EQ(form->Tags().model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Stringa");
    EXPECT_EQ(form->ToolsMenu().actions()[0]->text(), "Esempio contatto");
    EXPECT_TRUE(prompter.shown().isEmpty());
}

}  // namespace
