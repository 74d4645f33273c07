/*
 * These tests cover TranslatedWindow. A window translates itself from the shared languageManager()
 * when its constructor calls ApplyTranslation, and again on notifyLanguageChanged. That call
 * reaches every window, or only the windows under a given owner. The fixture writes an English, an
 * Italian and a broken language, whose UsersForm section names a control that does not exist. A
 * failed translation shows exactly one warning through ScriptedPrompter, and the window keeps
 * whatever could be applied.
 */
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/translatedwindow.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qvi18n;
using Shown = qvtest::ScriptedPrompter::Shown;
using What = qvtest::ScriptedPrompter::What;

// Windows as the program declares them: a class named as the designed
// window, an object name as its component name.
class TUsersForm : public TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    // ApplyTranslation finds controls by object name, so it has to run after they are built. The
    // object name chooses the UsersForm section.
    explicit TUsersForm(QWidget* parent = nullptr)
        : TranslatedWindow<QDialog>(parent)
    {
        setObjectName(QStringLiteral("UsersForm"));
        setWindowTitle(QStringLiteral("Users"));
        auto* layout = new QVBoxLayout(this);
        btnOK = new QPushButton(QStringLiteral("OK"), this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        layout->addWidget(btnOK);
        ApplyTranslation();
    }
    QPushButton* btnOK;
};

class TNotesPanel : public TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    // An embedded widget, which is not a top-level window, still translates from its own section.
    explicit TNotesPanel(QWidget* parent)
        : TranslatedWindow<QWidget>(parent)
    {
        setObjectName(QStringLiteral("RichEditorForm"));
        btnBold = new QPushButton(QStringLiteral("Bold"), this);
        btnBold->setObjectName(QStringLiteral("btnBold"));
        ApplyTranslation();
    }
    QPushButton* btnBold;
};

class TranslatedWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvtest::writeFile(dir.file("qvmain.en.lng"),
                                      "[Language]\nName=English\n[UsersForm]\nbtnOK.Caption=OK\n"
                                      "[RichEditorForm]\nbtnBold.Caption=Bold\n"));
        ASSERT_TRUE(qvtest::writeFile(dir.file("qvmain.it.lng"),
                                      "[Language]\nName=Italiano\n[UsersForm]\nCaption=Utenti\nbtnOK.Caption=Conferma\n"
                                      "[RichEditorForm]\nbtnBold.Caption=Grassetto\n"));
        ASSERT_TRUE(qvtest::writeFile(dir.file("qvmain.xx.lng"),
                                      "[Language]\nName=Broken\n[UsersForm]\nbtnOK.Caption=Fatto\nbtnGone.Caption=Via\n"));
        languageManager().setFolder(dir.path());
        // English is active before each test, so windows created before a switch show the English
        // texts.
        ASSERT_TRUE(languageManager().setLanguage(QStringLiteral("en")));
    }

    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
};

TEST_F(TranslatedWindowTest, TranslatesAtCreationAndAgainWhenTheLanguageChanges)
{
    ASSERT_TRUE(languageManager().setLanguage(QStringLiteral("it")));
    TUsersForm opened;
    EXPECT_EQ(opened.btnOK->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(opened.windowTitle(), QStringLiteral("Utenti"));

    QDialog host;
    TNotesPanel embedded(&host);
    EXPECT_EQ(embedded.btnBold->text(), QStringLiteral("Grassetto"));

    ASSERT_TRUE(languageManager().setLanguage(QStringLiteral("en")));
    // Changing the language does not retranslate open windows by itself.
    EXPECT_EQ(opened.btnOK->text(), QStringLiteral("Conferma"));  // nothing moves until the windows are told
    notifyLanguageChanged();
    EXPECT_EQ(opened.btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(embedded.btnBold->text(), QStringLiteral("Bold"));
    // No box appears, because every entry fitted a control.
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// A library running inside the program (the import wizard) tells only its
// own windows: the program's windows keep the program's language.
TEST_F(TranslatedWindowTest, ALibraryTellsOnlyTheWindowsItOwns)
{
    TUsersForm program;
    TUsersForm wizard;
    TUsersForm wizardsDialog(&wizard);
    TNotesPanel wizardsPanel(&wizard);
    ASSERT_TRUE(languageManager().setLanguage(QStringLiteral("it")));
    // Only the wizard and the windows it owns are retranslated. The program window keeps the
    // English it was created with.
    notifyLanguageChanged(&wizard);
    EXPECT_EQ(wizard.btnOK->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(wizardsDialog.btnOK->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(wizardsPanel.btnBold->text(), QStringLiteral("Grassetto"));
    EXPECT_EQ(program.btnOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_F(TranslatedWindowTest, AFailureNamesTheLanguageTheWindowAndTheError)
{
    // Owned by another window, as dialogs are: a window of its own and a
    // child of its owner, told once all the same.
    QDialog owner;
    TUsersForm form(&owner);
    ASSERT_TRUE(languageManager().setLanguage(QStringLiteral("xx")));
    notifyLanguageChanged();

    // Exactly one box appears, even though the form is both a child of its owner and a window of
    // its own.
    ASSERT_EQ(prompter.shown().size(), 1);
    const Shown& box = prompter.shown().first();
    EXPECT_EQ(box.what, What::Message);
    EXPECT_EQ(box.text,
              QStringLiteral("Broken (xx): [UsersForm (TUsersForm)] Component \"btnGone\" not found (line 5)"));
    // The caption is the window's own title, because the broken file has no Caption entry to
    // replace it.
    EXPECT_EQ(box.caption, QStringLiteral("Users"));
    EXPECT_EQ(box.kind, MessageKind::Warning);
    EXPECT_EQ(box.buttons, MessageButtons(MessageButton::Ok));
    EXPECT_GE(box.minimumWidth, 300);
    EXPECT_TRUE(box.centreOnScreen);
    // The window stays, with what could be translated.
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("Fatto"));

    // Without a caption of its own the box takes the program's title.
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    form.setWindowTitle(QString());
    prompter.clear();
    // Calling ApplyTranslation directly reports a failure the same way that notifyLanguageChanged
    // does.
    form.ApplyTranslation();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("Quorvel"));
}

#include "test_translatedwindow.moc"
