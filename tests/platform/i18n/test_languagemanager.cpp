/*
 * These tests cover the language support in three layers. LanguageFile parses the sectioned
 * key=value text of .lng files and expands escapes. LanguageManager finds files by base name and
 * locale, loads one, answers lookups and translates a window's controls by their object names.
 * WidgetPrompter builds message boxes in the manager's active language. Each LanguageManagerTest
 * case writes its own files into a fresh temporary folder and creates its own manager, so the
 * cases share no state.
 */
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/widgetprompter.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qvi18n;

// Parsing accepts comment lines starting with ";" or "#", blank lines and CRLF line ends. A
// rejection names the line, or the encoding problem, and a failed parse leaves no sections behind.
TEST(LanguageFile, ReadsSectionsAndEntriesAndRejectsWhatIsNotTheFormat)
{
    struct Case {
        const char* text;
        bool ok;
        const char* error;  // part of the message when not ok
    };
    const Case cases[] = {
        {"[A]\nx=1\n", true, ""},
        {"\xEF\xBB\xBF; comment\r\n# comment\r\n\r\n[A]\r\nx=1\r\n", true, ""},
        {"x=1\n[A]\n", false, "line 1: an entry before the first section"},
        {"[A]\njust text\n", false, "line 2: expected key=value"},
        {"[A]\n=value\n", false, "line 2: expected key=value"},
        {"[A\nx=1\n", false, "line 1: a section header"},
        {"[A]\nx=\xC0\xC1\n", false, "not UTF-8"},
    };
    for (const Case& c : cases) {
        LanguageFile file;
        QString error;
        EXPECT_EQ(file.parse(QByteArray(c.text), &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            EXPECT_TRUE(file.sections().isEmpty());
        }
    }

    LanguageFile file;
    // Section and key lookups ignore case, and blanks around a key are dropped.
    ASSERT_TRUE(file.parse("[Constants]\n  Key One  = two words \nkey one=second\n[constants]\nlate=1\n"));
    const LanguageFile::Entry* e = file.entry(QStringLiteral("CONSTANTS"), QStringLiteral("KEY ONE"));
    ASSERT_NE(e, nullptr);
    // Blanks after "=" belong to the text; the first of two equal keys wins.
    EXPECT_EQ(e->value, QStringLiteral(" two words "));
    // Each entry keeps its 1-based line number, which later error messages quote.
    EXPECT_EQ(e->line, 2);
    // Both spellings of the section header reach their entries, so a case-only repeat of a section
    // does not hide the entries after it.
    EXPECT_NE(file.entry(QStringLiteral("constants"), QStringLiteral("late")), nullptr);
}

// Only \n and \t turn into control characters; every other backslash stays as written, a trailing
// one included.
TEST(LanguageFile, ExpandsOnlyLineBreakAndTabEscapes)
{
    EXPECT_EQ(expandEscapes(QStringLiteral("a\\nb\\tc")), QStringLiteral("a\nb\tc"));
    EXPECT_EQ(expandEscapes(QStringLiteral("C:\\dir\\x\\")), QStringLiteral("C:\\dir\\x\\"));
    // A doubled backslash is not an escape of its own. In "\\\\n" the first backslash stays, and
    // the second one joins "n" to become a line break.
    EXPECT_EQ(expandEscapes(QStringLiteral("\\\\n")), QStringLiteral("\\\n"));
}

class LanguageManagerTest : public ::testing::Test {
protected:
    // The ASSERT inside this helper only returns from the helper, but it still marks the test as
    // failed.
    void write(const QString& name, const QByteArray& text) { ASSERT_TRUE(qvtest::writeFile(dir.file(name), text)); }

    qvtest::TempDir dir;
};

// Only files named base.code.lng count. A different base name, a different extension and the
// upper-case base name are all left out, and the list is ordered en, it, pt_BR.
TEST_F(LanguageManagerTest, FindsTheLanguagesOfItsBaseNameAndTheLocaleCode)
{
    write("qvmain.en.lng", "[Language]\nName=English\n");
    write("qvmain.it.lng", "[Language]\nName=Italiano\n");
    write("qvmain.pt_BR.lng", "[Constants]\n");
    write("qvintake.de.lng", "[Language]\nName=Deutsch\n");
    write("qvmain.fr.txt", "[Language]\nName=Français\n");
    write("QVMAIN.es.lng", "[Language]\nName=Español\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());

    QStringList seen;
    for (const auto& l : m.availableLanguages())
        seen << l.code + QLatin1Char('=') + l.name;
    // A file without a name gets the language's own name for its code.
    EXPECT_EQ(seen, (QStringList{"en=English", "it=Italiano", QStringLiteral("pt_BR=") + QLocale("pt_BR").nativeLanguageName()}));

    struct Case {
        const char* locale;
        const char* code;
    };
    // A language code matches whatever the country (it_CH gives it). A full code wins when a file
    // has it (pt_BR). Any locale without a file falls back to en, as de_DE does even though a
    // German file exists under another base name.
    for (const Case& c : {Case{"it_IT", "it"}, Case{"it_CH", "it"}, Case{"pt_BR", "pt_BR"}, Case{"de_DE", "en"},
                          Case{"C", "en"}})
        EXPECT_EQ(m.localeLanguageCode(QLocale(QString::fromLatin1(c.locale))), QString::fromLatin1(c.code)) << c.locale;
}

TEST_F(LanguageManagerTest, LooksUpConstantsFirstWithoutRegardToCase)
{
    write("qvmain.xx.lng",
          "[Language]\nName=Test\n"
          "[UsersForm]\nCaption=From the window\nbtnOK.Caption=OK from the window\n"
          "[Constants]\nmsg_one=One\\nline two\nUsersForm.Caption=From the constants\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());
    int changed = 0;
    QObject::connect(&m, &LanguageManager::languageChanged, [&] { ++changed; });
    // A successful setLanguage emits languageChanged exactly once.
    ASSERT_TRUE(m.setLanguage(QStringLiteral("xx"))) << m.LastError().toStdString();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(m.LanguageName(), QStringLiteral("Test"));
    EXPECT_EQ(m.LanguageCode(), QStringLiteral("xx"));

    struct Case {
        const char* name;
        const char* fallback;
        const char* expected;
    };
    // Names match without regard to case. The Constants section is searched first, so its
    // UsersForm.Caption beats the window section's Caption. A dotted name that Constants lacks
    // resolves as Window.Control.Property. A missing name returns the fallback with its escapes
    // expanded.
    const Case cases[] = {
        {"MSG_ONE", "unused", "One\nline two"},
        {"usersform.caption", "unused", "From the constants"},
        {"USERSFORM.BTNOK.CAPTION", "unused", "OK from the window"},
        {"UsersForm.btnCancel.Caption", "Fallback\\tafter a tab", "Fallback\tafter a tab"},
        {"MSG_MISSING", "Kept\\ntext", "Kept\ntext"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.lookup(QString::fromLatin1(c.name), QString::fromLatin1(c.fallback)), QString::fromLatin1(c.expected))
            << c.name;

    // Once the catalogue has the constants, the manager lets them go; window
    // entries stay for the windows.
    m.releaseConstants();
    // After releaseConstants, a constant resolves to its fallback, while window entries still
    // resolve from their own sections.
    EXPECT_EQ(m.lookup(QStringLiteral("MSG_ONE"), QStringLiteral("current")), QStringLiteral("current"));
    EXPECT_EQ(m.lookup(QStringLiteral("UsersForm.Caption"), QString()), QStringLiteral("From the window"));
}

// Four codes are tried: a file that fails to parse, no file, a code with a path part and an empty
// code. Each fails with an error set and no signal, and the earlier language and its constants
// stay active.
TEST_F(LanguageManagerTest, AFileThatCannotBeReadLeavesTheActiveLanguage)
{
    write("qvmain.it.lng", "[Language]\nName=Italiano\n[Constants]\nMSG_A=Uno\n");
    write("qvmain.bad.lng", "[Constants]\nno equals sign\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());
    ASSERT_TRUE(m.setLanguage(QStringLiteral("it")));
    int changed = 0;
    QObject::connect(&m, &LanguageManager::languageChanged, [&] { ++changed; });
    for (const char* code : {"bad", "missing", "../it", ""}) {
        EXPECT_FALSE(m.setLanguage(QString::fromLatin1(code))) << code;
        EXPECT_FALSE(m.LastError().isEmpty()) << code;
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(m.LanguageCode(), QStringLiteral("it"));
    EXPECT_EQ(m.lookup(QStringLiteral("MSG_A"), QString()), QStringLiteral("Uno"));
}

namespace {

// A window with one control of each kind that carries designed texts.
struct SampleWindow {
    QDialog window;
    QPushButton* ok;
    QLabel* label;
    QGroupBox* group;
    QComboBox* combo;
    QTabWidget* tabs;
    QWidget* page;
    QLineEdit* edit;
    QTreeWidget* tree;
    QAction* action;

    // The object names and designed texts mirror the keys of the .lng files below. The combo holds
    // item data 10..12 with index 1 selected, so a test can check that translation changes only
    // the texts.
    SampleWindow()
    {
        window.setObjectName(QStringLiteral("UsersForm"));
        window.setWindowTitle(QStringLiteral("Users"));
        auto* layout = new QVBoxLayout(&window);
        group = new QGroupBox(QStringLiteral("Group"), &window);
        group->setObjectName(QStringLiteral("grpData"));
        layout->addWidget(group);
        auto* inner = new QVBoxLayout(group);
        label = new QLabel(QStringLiteral("Name"), group);
        label->setObjectName(QStringLiteral("lblName"));
        inner->addWidget(label);
        edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("edtName"));
        inner->addWidget(edit);
        combo = new QComboBox(group);
        combo->setObjectName(QStringLiteral("cmbRole"));
        combo->addItem(QStringLiteral("None"), 10);
        combo->addItem(QStringLiteral("Customers"), 11);
        combo->addItem(QStringLiteral("Suppliers"), 12);
        combo->setCurrentIndex(1);
        inner->addWidget(combo);
        tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("pgcMain"));
        // The page has no parent here; addTab reparents it into the tab widget.
        page = new QWidget;
        page->setObjectName(QStringLiteral("tabGeneral"));
        tabs->addTab(page, QStringLiteral("General"));
        layout->addWidget(tabs);
        tree = new QTreeWidget(&window);
        tree->setObjectName(QStringLiteral("lstUsers"));
        tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Role")});
        layout->addWidget(tree);
        ok = new QPushButton(QStringLiteral("OK"), &window);
        ok->setObjectName(QStringLiteral("btnOK"));
        layout->addWidget(ok);
        // The action sits in no layout or menu and is reached only as a child of the window, by
        // its object name.
        action = new QAction(QStringLiteral("New"), &window);
        action->setObjectName(QStringLiteral("actNew"));
    }
};

}  // namespace

TEST_F(LanguageManagerTest, TranslatesAWindowByTheObjectNamesOfItsControls)
{
    // Keys take the form Control.Property. Caption sets the text or title, and Hint sets the
    // tooltip. Items and Columns split on "|", and an escaped "\|" stays a literal bar inside one
    // item.
    write("qvmain.it.lng",
          "[Language]\nName=Italiano\n"
          "[UsersForm]\n"
          "Caption=Utenti\n"
          "btnOK.Caption=Conferma\n"
          "btnOK.Hint=Salva e chiudi\n"
          "lblName.Caption=Nome:\\tcompleto\n"
          "grpData.Caption=Dati\n"
          "edtName.Hint=Nome e cognome\n"
          "cmbRole.Items=Nessuno|Clienti|Fornitori \\| altri\n"
          "tabGeneral.Caption=Generale\n"
          "lstUsers.Columns=Nome|Ruolo\n"
          "actNew.Caption=Nuovo\n"
          "actNew.Hint=Nuovo utente\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());
    ASSERT_TRUE(m.setLanguage(QStringLiteral("it")));
    SampleWindow w;
    // Two controls of one name: the line goes to the one the window's own
    // search finds, its direct child before the group's, though made later.
    auto* twin = new QLabel(QStringLiteral("Name"), &w.window);
    twin->setObjectName(QStringLiteral("lblName"));
    ASSERT_TRUE(m.translateWindow(&w.window)) << m.LastError().toStdString();
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Utenti"));
    EXPECT_EQ(w.ok->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(w.ok->toolTip(), QStringLiteral("Salva e chiudi"));
    EXPECT_EQ(twin->text(), QStringLiteral("Nome:\tcompleto"));
    // The group's label keeps its designed text, because the single lblName line went to the twin.
    EXPECT_EQ(w.label->text(), QStringLiteral("Name"));
    EXPECT_EQ(w.group->title(), QStringLiteral("Dati"));
    EXPECT_EQ(w.edit->toolTip(), QStringLiteral("Nome e cognome"));
    EXPECT_EQ(w.tabs->tabText(0), QStringLiteral("Generale"));
    EXPECT_EQ(w.tree->headerItem()->text(1), QStringLiteral("Ruolo"));
    EXPECT_EQ(w.action->text(), QStringLiteral("Nuovo"));
    EXPECT_EQ(w.action->toolTip(), QStringLiteral("Nuovo utente"));
    // Items change their texts, never the choice or the data behind them.
    ASSERT_EQ(w.combo->count(), 3);
    EXPECT_EQ(w.combo->itemText(2), QStringLiteral("Fornitori | altri"));
    EXPECT_EQ(w.combo->currentIndex(), 1);
    EXPECT_EQ(w.combo->itemData(1).toInt(), 11);

    // A window that the file does not mention keeps its designed texts.
    QDialog other;
    other.setObjectName(QStringLiteral("AboutForm"));
    // A window with no section of its own translates successfully and changes nothing.
    EXPECT_TRUE(m.translateWindow(&other));
}

TEST_F(LanguageManagerTest, AnEntryThatFitsNoControlFailsAndTheRestIsApplied)
{
    write("qvmain.it.lng",
          "[UsersForm]\n"
          "btnMissing.Caption=Niente\n"
          "btnOK.Caption=Conferma\n"
          "lblName.Colour=Rosso\n"
          "lblName.Caption=Nome\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());
    ASSERT_TRUE(m.setLanguage(QStringLiteral("it")));
    SampleWindow w;
    EXPECT_FALSE(m.translateWindow(&w.window));
    EXPECT_EQ(m.LastError(), QStringLiteral("Component \"btnMissing\" not found (line 2)"));
    EXPECT_EQ(w.ok->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(w.label->text(), QStringLiteral("Nome"));

    write("qvmain.it.lng", "[UsersForm]\nlblName.Colour=Rosso\n");
    ASSERT_TRUE(m.setLanguage(QStringLiteral("it")));
    EXPECT_FALSE(m.translateWindow(&w.window));
    EXPECT_EQ(m.LastError(), QStringLiteral("Property \"lblName.Colour\" not found (line 2)"));
}

TEST_F(LanguageManagerTest, MessageBoxesSpeakTheActiveLanguage)
{
    write("qvmain.it.lng", "[Dialogs]\nWarning=Attenzione\nYes=&Sì\nNo=&No\nAll=&Tutti\n");
    LanguageManager m(QStringLiteral("qvmain"));
    m.setFolder(dir.path());
    // The prompter takes its texts from m, not from the shared languageManager().
    WidgetPrompter prompter(&m);

    MessageRequest request;
    request.text = QStringLiteral("<b>plain</b>");
    request.kind = MessageKind::Warning;
    request.buttons = MessageButton::Yes | MessageButton::No | MessageButton::All;
    request.defaultButton = MessageButton::No;
    request.minimumWidth = 300;

    // No language has been loaded into m yet, so the title and the buttons use the built-in
    // English texts.
    auto english = prompter.buildMessageBox(request);
    EXPECT_EQ(english->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(english->button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));

    ASSERT_TRUE(m.setLanguage(QStringLiteral("it")));
    auto box = prompter.buildMessageBox(request);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Attenzione"));
    // The text is shown as plain text, so the markup in it appears exactly as written.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Sì"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // minimumWidth acts as a lower bound on the box's size hint.
    EXPECT_GE(box->sizeHint().width(), 300);
    // A button the file leaves out keeps its English text.
    request.buttons = MessageButton::Cancel;
    request.caption = QStringLiteral("Quorvel");
    auto cancel = prompter.buildMessageBox(request);
    // An explicit caption replaces the title that would otherwise come from the message kind.
    EXPECT_EQ(cancel->windowTitle(), QStringLiteral("Quorvel"));
    EXPECT_EQ(cancel->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));

    // Each button answers for itself, the one without a standard twin too.
    struct Case {
        QString text;
        MessageButton answer;
    };
    for (const Case& c : {Case{QStringLiteral("&Sì"), MessageButton::Yes}, Case{QStringLiteral("&Tutti"), MessageButton::All}}) {
        auto b = prompter.buildMessageBox(MessageRequest{QString(), QString(), MessageKind::Confirmation,
                                                         MessageButton::Yes | MessageButton::No | MessageButton::All});
        QAbstractButton* found = nullptr;
        for (QAbstractButton* button : b->buttons())
            if (button->text() == c.text)
                found = button;
        ASSERT_NE(found, nullptr) << c.text.toStdString();
        found->click();
        // answerOf maps the clicked button back to a MessageButton, All included.
        EXPECT_EQ(WidgetPrompter::answerOf(*b), c.answer) << c.text.toStdString();
    }
}
