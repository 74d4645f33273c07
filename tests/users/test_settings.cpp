// The settings file's several-key write and code page, and the settings
// window: what it shows, what OK stores and applies, and what it refuses.

#include "data/messages.h"
#include "users/settingsfile.h"
#include "users/settingsform.h"
#include "users/settingsformlogic.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/windowsupport.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// A path whose file may exist but can never be replaced: the temporary file
// a replacement writes first has a name one dot and seven characters longer,
// past the 255 bytes a file name may have (permissions do not bind the
// superuser, this does).
QString unreplaceablePath(const qvtest::TempDir& dir)
{
    // 250 's' characters plus ".ini" make a 254-byte name, which can still be created. A
    // replacement's temporary name adds a dot and seven characters, reaching 262 bytes.
    return dir.file(QString(250, QLatin1Char('s')) + QStringLiteral(".ini"));
}

TEST(SettingsFileValues, SeveralKeysGoInOneReplacementByTheProfileRules)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> before;
        QByteArray after;
    };
    // The second case's expected bytes set these rules. Section names match regardless of case,
    // and the first matching section is the one updated. An existing key is rewritten with the
    // written key's spelling, and new keys go after the section's last entry, before its blank
    // line. CRLF line ends are kept. [Foreign] and the later duplicate [Backup] stay untouched.
    const Case cases[] = {
        {"a new file", std::nullopt, "[Backup]\nInterval=10\nFolder=/tmp/b\n\n[Start]\nLastDB=0\n"},
        {"comments, foreign sections and a second section of a name",
         QByteArray("; kept\r\n[Foreign]\r\nInterval=1\r\n[backup]\r\n; note\r\ninterval=25\r\n\r\n[Start]\r\nX=1\r\n"
                    "[Backup]\r\nFolder=old\r\n"),
         "; kept\r\n[Foreign]\r\nInterval=1\r\n[backup]\r\n; note\r\nInterval=10\r\nFolder=/tmp/b\r\n\r\n[Start]\r\n"
         "X=1\r\nLastDB=0\r\n[Backup]\r\nFolder=old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const QString path = dir.file("quorvel.ini");
        // Without a prior file, the write has to create one. The expected bytes then use LF line
        // ends and a blank line between sections.
        if (c.before)
            ASSERT_TRUE(qvtest::writeFile(path, *c.before));
        TSettingsFile ini(path);
        QString error;
        // All three values go in one call, so they land in a single replacement of the file.
        ASSERT_TRUE(ini.WriteValues({{"Backup", "Interval", "10"}, {"Backup", "Folder", "/tmp/b"}, {"Start", "LastDB", "0"}},
                                    &error))
            << error.toStdString();
        EXPECT_EQ(qvtest::readFile(path), c.after);
        // Reading through the same object checks that its own view matches the bytes just written.
        EXPECT_EQ(ini.ReadInteger("Backup", "Interval", 0), 10);
    }
}

TEST(SettingsFileValues, ARefusedEntryOrAFileThatCannotBeReplacedLeavesItByteForByte)
{
    qvtest::TempDir dir;
    const QByteArray before("[Backup]\nInterval=25\n");
    struct Case {
        const char* name;
        QString path;
        TSettingsValue bad;
    };
    // Each bad entry follows a valid Interval=10, so a passing case shows the valid entry was not
    // written either. The last case's entry is valid, and only the file's name makes its
    // replacement fail.
    const Case cases[] = {
        {"line break in a value", dir.file("quorvel.ini"), {"Backup", "Folder", "a\nInterval=1"}},
        {"carriage return in a key", dir.file("quorvel.ini"), {"Backup", "Fol\rder", "a"}},
        {"bracket in a section", dir.file("quorvel.ini"), {"Back]up", "Folder", "a"}},
        {"equals sign in a key", dir.file("quorvel.ini"), {"Backup", "Interval=1", "a"}},
        {"an empty key", dir.file("quorvel.ini"), {"Backup", " ", "a"}},
        {"a folder that takes no new file", unreplaceablePath(dir), {"Backup", "Folder", "fine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same starting bytes, so no case depends on the one before it.
        ASSERT_TRUE(qvtest::writeFile(c.path, before));
        TSettingsFile ini(c.path);
        QString error;
        EXPECT_FALSE(ini.WriteValues({{"Backup", "Interval", "10"}, c.bad}, &error));
        EXPECT_FALSE(error.isEmpty());
        // Byte equality also shows that no temporary file content leaked into the original.
        EXPECT_EQ(qvtest::readFile(c.path), before);
    }
}

TEST(SettingsFileValues, AFileInTheWindowsCodePageKeepsEveryCharacterThroughARewrite)
{
    qvtest::TempDir dir;
    const QString path = dir.file("quorvel.ini");
    // "Città" and "€" as Windows-1252 bytes, which are no valid UTF-8.
    ASSERT_TRUE(qvtest::writeFile(path, QByteArray("[Variables]\r\nUser3=Citt\xE0 \x80\r\n")));
    TSettingsFile ini(path);
    EXPECT_EQ(ini.ReadString("Variables", "User3", {}), QString::fromUtf8("Città €"));
    // Writing any key rewrites the whole file as UTF-8: à becomes C3 A0 and € becomes E2 82 AC,
    // while the existing CRLF line ends stay.
    ASSERT_TRUE(ini.WriteString("Start", "LastDB", "1"));
    EXPECT_EQ(qvtest::readFile(path), QByteArray("[Variables]\r\nUser3=Citt\xC3\xA0 \xE2\x82\xAC\r\n\r\n[Start]\r\nLastDB=1\r\n"));
    // After the rewrite the same text is read back, now decoded as UTF-8.
    EXPECT_EQ(ini.ReadString("Variables", "User3", {}), QString::fromUtf8("Città €"));
}

// ---------------------------------------------------------------------------
// The window

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // XDG_CONFIG_HOME points into the temporary folder, so the autostart entry lands where
        // autostartFile() looks for it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file("config")));
        qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        // These start values differ from the ones the tests set (10 minutes and 90 seconds), so a
        // later interval check shows that OK changed them.
        backup.setInterval(60 * 60 * 1000);
        refresh.setInterval(60 * 1000);
    }

    // mode is the connection mode the form sees. An empty path means the fixture's settings file.
    std::unique_ptr<TSettingsForm> open(int mode = 1, const QString& path = {})
    {
        TSettingsFormContext context;
        context.settingsPath = path.isEmpty() ? settingsPath() : path;
        // The trailing slash matters: the autostart test expects the entry to name
        // dir/program/quorvel.
        context.programFolder = dir.path() + QStringLiteral("/program/");
        context.backupTimer = &backup;
        context.refreshTimer = &refresh;
        context.connectionMode = [mode] { return mode; };
        // The generator stub records each mode it is called with and appends "[City]". A button
        // pressed on an empty field therefore yields exactly "[City]".
        context.tagString = [this](int mode, const QString& text) -> std::optional<QString> {
            tagModes << mode;
            return text + QStringLiteral("[City]");
        };
        auto form = std::make_unique<TSettingsForm>(std::move(context));
        form->show();
        return form;
    }

    QString settingsPath() const { return dir.file("quorvel.ini"); }
    QString autostartFile() const { return dir.file("config/autostart/quorvel.desktop"); }

    template <class T>
    static T* control(TSettingsForm& form, const char* name)
    {
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        // A missing control is recorded as a failure naming it.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
    QTimer backup;
    QTimer refresh;
    QList<int> tagModes;
};

TEST_F(SettingsWindow, AFileWithOnlyTheRecentListShowsTheDefaultsAndOKWritesEveryKeyInOrder)
{
    // Only [Start] and [LastDBs] exist. Per the expected bytes, OK appends the missing [Start]
    // keys after the existing ones, then writes each section it owns in a fixed order. The unowned
    // Beta, Hidden and recent-file keys stay where they were.
    const QByteArray recent("[Start]\nBeta=19955\nLastDB=1\nHidden=0\n\n[LastDBs]\nName1=/data/office.qdb\nMode1=1\n");
    ASSERT_TRUE(qvtest::writeFile(settingsPath(), recent));
    auto form = open();
    EXPECT_EQ(control<QSpinBox>(*form, "spnBackupInterval")->value(), 25);
    EXPECT_TRUE(control<QCheckBox>(*form, "chkRefreshToTraybar")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*form, "chkUpdateCheckUpdate")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*form, "rbtBackupDatabaseFolder")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*form, "rbtOverviewAgendaAllarmsDays")->isChecked());
    // The refresh interval box is disabled because Timed is off by default.
    EXPECT_FALSE(control<QSpinBox>(*form, "spnRefreshInterval")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(*form, "edtVariablesContact1")->text(),
              QStringLiteral("[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID][/n]"
                             "        [PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])"));

    // btnOKClick answers whether the settings were stored. On success the dialog is accepted.
    ASSERT_TRUE(form->btnOKClick());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The keys the window does not own stay where and as they were.
    EXPECT_EQ(qvtest::readFile(settingsPath()),
              QByteArray("[Start]\nBeta=19955\nLastDB=1\nHidden=0\nWithWindows=1\nLastDBRetry=1\nDBRetryAttempts=5\n\n"
                         "[LastDBs]\nName1=/data/office.qdb\nMode1=1\n\n"
                         "[Backup]\nEnabled=1\nFolder=\nInterval=25\nCopy=3\nStart=1\n\n"
                         "[Advanced]\nDatabasePort=8080\nMessagePort=3784\n\n"
                         "[Update]\nCheckUpdate=0\n\n"
                         "[Refresh]\nFromTraybar=1\nToTraybar=1\nTimed=0\nInterval=300\n\n"
                         "[Variables]\nUser1=[FirstName] [LastName]\n"
                         "User2=[Address] - [PostalCode] [City] ([Province])[/n]F.C. [FiscalCode][/n]VAT-ID [VATID]\n"
                         "User3=\n"
                         "Contact1=[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID][/n]"
                         "        [PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])\n"
                         "Contact2=\nContact3=\n\n"
                         "[Overview]\nAgendaItems=3\nAgendaAllarmsDays=1\nAgendaDays=3\n"));
}

TEST_F(SettingsWindow, StoredValuesComeBackValuesOutOfRangeStayAsStoredAndTheFolderFollowsTheChoice)
{
    // Some stored numbers lie outside the boxes' ranges (interval 99999, copy -4). A non-empty
    // folder selects the chosen-folder option, and Timed=1 enables the refresh interval.
    ASSERT_TRUE(qvtest::writeFile(settingsPath(), "[Backup]\nInterval=99999\nCopy=-4\nFolder=/nowhere/at all\n"
                                                  "[Start]\nDBRetryAttempts=42\n[Overview]\nAgendaAllarmsDays=0\n"
                                                  "AgendaDays=17\n[Refresh]\nTimed=1\nInterval=60\n"));
    {
        auto form = open();
        // Out of range: the box shows the stored number, marked, and keeps it.
        EXPECT_EQ(control<QSpinBox>(*form, "spnBackupInterval")->text(), QStringLiteral("99999"));
        EXPECT_EQ(control<QSpinBox>(*form, "spnBackupCopy")->text(), QStringLiteral("-4"));
        EXPECT_FALSE(control<QSpinBox>(*form, "spnBackupCopy")->toolTip().isEmpty());
        EXPECT_EQ(control<QSpinBox>(*form, "spnStartDBRetryAttempts")->value(), 42);
        EXPECT_EQ(control<QSpinBox>(*form, "spnOverviewAgendaDays")->value(), 17);
        EXPECT_TRUE(control<QRadioButton>(*form, "rbtOverviewAgendaAllarmsAlways")->isChecked());
        EXPECT_TRUE(control<QRadioButton>(*form, "rbtBackupSelectFolder")->isChecked());
        EXPECT_EQ(control<QLineEdit>(*form, "edtBackupFolder")->text(), QStringLiteral("/nowhere/at all"));
        EXPECT_TRUE(control<QSpinBox>(*form, "spnRefreshInterval")->isEnabled());
        // The database's own folder stores no folder, whatever the field holds.
        control<QRadioButton>(*form, "rbtBackupDatabaseFolder")->setChecked(true);
        ASSERT_TRUE(form->btnOKClick());
    }
    TSettingsFile ini(settingsPath());
    // The "?" default distinguishes a missing key from the empty value OK stores.
    EXPECT_EQ(ini.ReadString("Backup", "Folder", "?"), QString());
    EXPECT_EQ(ini.ReadInteger("Backup", "Interval", 0), 99999);
    EXPECT_EQ(ini.ReadInteger("Backup", "Copy", 0), -4);
    // The default 7 differs from the stored 0, so the result shows the key was written and not
    // just defaulted.
    EXPECT_EQ(ini.ReadInteger("Overview", "AgendaAllarmsDays", 7), 0);
    EXPECT_EQ(ini.ReadInteger("Start", "DBRetryAttempts", 0), 42);
    // A reopened window maps the empty folder back to the database-folder option, and
    // AgendaAllarmsDays=0 back to the Always option.
    auto again = open();
    EXPECT_TRUE(control<QRadioButton>(*again, "rbtBackupDatabaseFolder")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*again, "rbtOverviewAgendaAllarmsAlways")->isChecked());
}

TEST_F(SettingsWindow, TheBrowseButtonChoosesAFolderAndTheVariableButtonsAskTheGeneratorInTheirMode)
{
    auto form = open();
    // An empty answer stands for a cancelled folder dialog and must leave the database-folder
    // option selected.
    prompter.answerFolder(QString());  // cancelled
    control<QToolButton>(*form, "btnBackupFolder")->click();
    EXPECT_TRUE(control<QRadioButton>(*form, "rbtBackupDatabaseFolder")->isChecked());
    prompter.answerFolder(dir.file("copies"));
    control<QToolButton>(*form, "btnBackupFolder")->click();
    EXPECT_TRUE(control<QRadioButton>(*form, "rbtBackupSelectFolder")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*form, "edtBackupFolder")->text(), dir.file("copies"));

    // User3 asks the generator in mode 1 and Contact2 in mode 0, as tagModes records in click
    // order.
    control<QToolButton>(*form, "btnVariablesUser3")->click();
    control<QToolButton>(*form, "btnVariablesContact2")->click();
    EXPECT_EQ(tagModes, (QList<int>{1, 0}));
    EXPECT_EQ(control<QLineEdit>(*form, "edtVariablesUser3")->text(), QStringLiteral("[City]"));
    EXPECT_EQ(control<QLineEdit>(*form, "edtVariablesContact2")->text(), QStringLiteral("[City]"));
    ASSERT_TRUE(form->btnOKClick());
    EXPECT_EQ(TSettingsFile(settingsPath()).ReadString("Backup", "Folder", {}), dir.file("copies"));
}

TEST_F(SettingsWindow, OKSetsBothTimersByTheConnectionMode)
{
    struct Case {
        int mode;
        bool backupEnabled;
        bool timed;
        bool backupRuns;  // the backup timer was off before
        bool refreshRuns;
    };
    // Mode 0 starts backup and stops the untimed refresh. Mode 1 runs both. Mode 3 with backup
    // disabled leaves backup off. Mode 2 never starts backup.
    const Case cases[] = {
        {0, true, false, true, false}, {1, true, true, true, true}, {3, false, true, false, true},
        {2, true, true, false, true},  // a client's backup timer stays as it was
        {2, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts with backup stopped and refresh running. A running backup afterwards
        // means OK started it, and a stopped refresh means OK stopped it.
        backup.stop();
        refresh.start();
        auto form = open(c.mode);
        control<QCheckBox>(*form, "chkBackupEnabled")->setChecked(c.backupEnabled);
        control<QSpinBox>(*form, "spnBackupInterval")->setValue(10);
        control<QCheckBox>(*form, "chkRefreshTimed")->setChecked(c.timed);
        control<QSpinBox>(*form, "spnRefreshInterval")->setValue(90);
        ASSERT_TRUE(form->btnOKClick());
        EXPECT_EQ(backup.isActive(), c.backupRuns);
        // The interval is set even when the timer does not run. For example, mode 2 keeps backup
        // stopped but at 10 minutes.
        EXPECT_EQ(backup.interval(), 10 * 60 * 1000);
        EXPECT_EQ(refresh.isActive(), c.refreshRuns);
        // The refresh interval is checked only for timed cases.
        if (c.timed)
            EXPECT_EQ(refresh.interval(), 90 * 1000);
    }
}

TEST_F(SettingsWindow, TheStartWithTheDesktopFollowsItsBox)
{
    auto form = open();
    control<QCheckBox>(*form, "chkStartWithWindows")->setChecked(true);
    ASSERT_TRUE(form->btnOKClick());
    ASSERT_TRUE(QFile::exists(autostartFile()));
    // The desktop entry must name the program inside the context's program folder.
    EXPECT_TRUE(qvtest::readFile(autostartFile()).contains(QFile::encodeName(dir.path() + "/program/quorvel")));

    // A second window must show the box ticked after the first one stored it.
    auto second = open();
    EXPECT_TRUE(control<QCheckBox>(*second, "chkStartWithWindows")->isChecked());
    control<QCheckBox>(*second, "chkStartWithWindows")->setChecked(false);
    ASSERT_TRUE(second->btnOKClick());
    EXPECT_FALSE(QFile::exists(autostartFile()));
}

TEST_F(SettingsWindow, CancelARefusalAndAFailedWriteStoreAndApplyNothing)
{
    {
        auto form = open();
        control<QSpinBox>(*form, "spnBackupInterval")->setValue(10);
        control<QPushButton>(*form, "btnCancel")->click();
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    // Cancel leaves no settings file at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(settingsPath()));

    {
        auto form = open();
        // 8080 equals the default database port, so OK refuses with the same-ports message and
        // keeps the window open.
        control<QSpinBox>(*form, "spnAdvancedMessagePort")->setValue(8080);
        EXPECT_FALSE(form->btnOKClick());
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
        EXPECT_EQ(prompter.shownOf(What::Message)[0].text, MSG_SETTINGSSAMEPORTS);
    }
    EXPECT_FALSE(QFile::exists(settingsPath()));

    // Messages from the earlier refusal are cleared, so the size check below counts only this one.
    prompter.clear();
    const QString path = unreplaceablePath(dir);
    ASSERT_TRUE(qvtest::writeFile(path, "[Backup]\nEnabled=0\n"));
    auto form = open(1, path);
    control<QCheckBox>(*form, "chkBackupEnabled")->setChecked(true);
    control<QCheckBox>(*form, "chkRefreshTimed")->setChecked(true);
    control<QCheckBox>(*form, "chkStartWithWindows")->setChecked(true);
    // Everything that OK would apply is ticked, so the checks after it show that none of it took
    // effect once the write failed.
    EXPECT_FALSE(form->btnOKClick());
    EXPECT_TRUE(form->isVisible());
    const auto boxes = prompter.shownOf(What::Message);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    // The message is the no-save text, a line break, then the reason, which must not be empty.
    EXPECT_TRUE(boxes[0].text.startsWith(MSG_SETTINGSNOSAVE + "\n")) << boxes[0].text.toStdString();
    EXPECT_GT(boxes[0].text.size(), MSG_SETTINGSNOSAVE.size() + 1);  // and why
    EXPECT_EQ(qvtest::readFile(path), QByteArray("[Backup]\nEnabled=0\n"));
    EXPECT_FALSE(backup.isActive());
    EXPECT_FALSE(refresh.isActive());
    EXPECT_FALSE(QFile::exists(autostartFile()));
}

// Opened and driven as a person does: the grid has the focus, yet the blank
// page shows until a row is clicked; the arrow keys go on from there.
TEST_F(SettingsWindow, OpensOnTheBlankPageAndAClickOrAKeyChoosesACategory)
{
    auto form = open();
    // A fixed size gives the grid laid-out rows, so visualRect yields a real click position.
    form->resize(840, 640);
    form->activateWindow();
    auto* grid = control<QTableWidget>(*form, "grdSettings");
    auto* pages = control<QStackedWidget>(*form, "ntbSettings");
    // Focus alone must not choose a category. The blank page stays until a row is clicked or moved
    // to.
    grid->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("pagBlank"));

    // Row 3 is Server. The rows run Start, Backup, Update, Server, Refresh, Variables, Overview,
    // so Down reaches Refresh and Up twice from there reaches Update.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(3, 0)).center());
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("pagServer"));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("pagRefresh"));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("pagUpdate"));
}

TEST_F(SettingsWindow, CategoriesShowTheirPagesAndTheWindowTranslatesInEveryShippedLanguage)
{
    auto form = open();
    auto* grid = control<QTableWidget>(*form, "grdSettings");
    auto* pages = control<QStackedWidget>(*form, "ntbSettings");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("pagBlank"));
    const char* expected[] = {"pagStart", "pagBackup", "pagUpdate", "pagServer", "pagRefresh", "pagVariables", "pagOverview"};
    ASSERT_EQ(grid->rowCount(), 7);
    for (int row = 0; row < 7; ++row) {
        // Setting the current cell, without any click, switches the page.
        grid->setCurrentCell(row, 0);
        EXPECT_EQ(pages->currentWidget()->objectName(), QString::fromLatin1(expected[row]));
    }
    // The third category's English caption reads "Upgrade", even though its page is pagUpdate.
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Upgrade"));

    const auto texts = windowtest::DesignedTexts(*form);
    // Exactly 44 designed texts are expected. Adding or removing a captioned control changes this
    // count.
    EXPECT_EQ(texts.size(), 44);
    windowtest::ExpectTextsAsInTheEnglishFile("SettingsForm", texts);
    // Italian is tried, then English again, so the loop also checks that a translation can be
    // switched back.
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(code));
        EXPECT_TRUE(qvi18n::languageManager().translateWindow(form.get()))
            << qvi18n::languageManager().LastError().toStdString();
        UpdateLanguageConstants();
        qvi18n::notifyLanguageChanged();
        // The grid's first caption must read in the chosen language after the switch.
        EXPECT_EQ(grid->item(0, 0)->text(), QString(code) == QLatin1String("it") ? "Avvio" : "Start");
    }
    // No message box may appear at any point in this test.
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

}  // namespace
