// The settings window.
#include "users/settingsform.h"

#include "data/files.h"
#include "data/messages.h"
#include "data/registry.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "users/settingsfile.h"
#include "users/settingsformlogic.h"
#include "platform/i18n/prompter.h"

#include "ui_settingsform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Compared with context_.connectionMode() in btnOKClick: at this value OK still sets the backup
// timer's interval but neither starts nor stops it.
constexpr int kClientMode = 2;

}  // namespace

TSettingsForm::TSettingsForm(TSettingsFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TSettingsForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    // FormCreate must follow setupUi, which makes every ui member it uses, and come before
    // ApplyTranslation, whose FillCategories sets the texts of the seven grid items FormCreate
    // adds; before they exist, item(row, 0) gives null.
    FormCreate();
    ApplyTranslation();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::FormCreate()
{
    // Seven rows, matched one to one with the seven names in FillCategories and the seven pages in
    // grdSettingsSelect; a change to one count must be made in all three.
    ui->grdSettings->setRowCount(7);
    for (int row = 0; row < 7; ++row)
        ui->grdSettings->setItem(row, 0, new QTableWidgetItem());
    ui->ntbSettings->setCurrentWidget(ui->pagBlank);
    // Starting choices of the two radio pairs; FormShow's SetControlValues sets both again from
    // the file when the window is first shown.
    ui->rbtBackupDatabaseFolder->setChecked(true);
    ui->rbtOverviewAgendaAllarmsDays->setChecked(true);

    // The page follows the chosen row, not the current one: the grid makes
    // its first row current when it takes the focus as the window opens,
    // and the window must still open on its blank page.
    connect(ui->grdSettings, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = ui->grdSettings->selectedItems();
        if (!chosen.isEmpty())
            grdSettingsSelect(chosen.first()->row());
    });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TSettingsForm::btnCancelClick);
    connect(ui->btnBackupFolder, &QAbstractButton::clicked, this, &TSettingsForm::btnBackupFolderClick);
    connect(ui->chkRefreshTimed, &QCheckBox::toggled, this, &TSettingsForm::chkRefreshTimedChange);
    const QToolButton* users[] = {ui->btnVariablesUser1, ui->btnVariablesUser2, ui->btnVariablesUser3};
    const QToolButton* contacts[] = {ui->btnVariablesContact1, ui->btnVariablesContact2, ui->btnVariablesContact3};
    // Button n of each row of three works on field n of the same row: side 1 for the users'
    // fields, 0 for the contacts'.
    for (int n = 1; n <= 3; ++n) {
        connect(users[n - 1], &QAbstractButton::clicked, this, [this, n] { btnVariableClick(1, n); });
        connect(contacts[n - 1], &QAbstractButton::clicked, this, [this, n] { btnVariableClick(0, n); });
    }
    // toggled fires only on a change, so the interval controls are matched to the box's starting
    // state here.
    chkRefreshTimedChange();
}

void TSettingsForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    // Runs after the base class on every translation, so the category texts come from the message
    // names of the current language.
    FillCategories();
}

void TSettingsForm::FillCategories()
{
    const QString* names[] = {&MSG_SETTINGSCATSTART,   &MSG_SETTINGSCATBACKUP,    &MSG_SETTINGSCATUPDATE,
                              &MSG_SETTINGSCATSERVER,  &MSG_SETTINGSCATREFRESH,   &MSG_SETTINGSCATVARIABLES,
                              &MSG_SETTINGSCATOVERVIEW};
    for (int row = 0; row < 7; ++row)
        ui->grdSettings->item(row, 0)->setText(*names[row]);
}

void TSettingsForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // FormShow runs on the first show only; reading the file again on a later show would overwrite
    // whatever the controls hold.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TSettingsForm::FormShow()
{
    // read_ keeps the file's values unchanged, and shownAtLoad_ is what the controls give back
    // right after taking them. The two differ where a control cannot hold the stored value, for
    // example an integer outside its box's range.
    read_ = qvsettings::ReadSettingValues(TSettingsFile(context_.settingsPath));
    SetControlValues(read_);
    shownAtLoad_ = ControlValues();
}

// ---------------------------------------------------------------------------
// Controls and values

QStringList TSettingsForm::ControlValues() const
{
    QStringList values;
    for (const qvsettings::TSettingKey& k : qvsettings::SettingKeys()) {
        const QString name = QString::fromLatin1(k.control);
        // Buttons are looked up first, so a check box or radio button stores "1" or "0"; a name
        // that matches no child keeps the key's default text.
        if (auto* button = findChild<QAbstractButton*>(name))
            values << (button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (auto* spin = findChild<QSpinBox*>(name))
            values << QString::number(qvitems::SpinValue(spin));
        else if (auto* line = findChild<QLineEdit*>(name))
            values << line->text();
        else
            values << QString::fromUtf8(k.defaultValue);
    }
    // The folder field keeps its text, but the database's own folder stores none.
    const int folder = qvsettings::SettingIndex("Backup", "Folder");
    // Empty text is also what SetControlValues turns back into the database-folder choice.
    if (ui->rbtBackupDatabaseFolder->isChecked())
        values[folder].clear();
    return values;
}

void TSettingsForm::SetControlValues(const QStringList& values)
{
    const auto keys = qvsettings::SettingKeys();
    // Stops at the shorter of the two lists; controls past the end of values keep what they hold.
    for (int i = 0; i < int(keys.size()) && i < values.size(); ++i) {
        const QString name = QString::fromLatin1(keys[i].control);
        if (auto* button = findChild<QAbstractButton*>(name))
            button->setChecked(values[i] != QLatin1String("0"));
        else if (auto* spin = findChild<QSpinBox*>(name))
            qvitems::SetSpinValue(spin, values[i].toLongLong());
        else if (auto* line = findChild<QLineEdit*>(name))
            line->setText(values[i]);
    }
    // values.value gives empty text when the list is too short, which also selects the database
    // folder.
    const QString folder = values.value(qvsettings::SettingIndex("Backup", "Folder"));
    (folder.isEmpty() ? ui->rbtBackupDatabaseFolder : ui->rbtBackupSelectFolder)->setChecked(true);
    // A checked radio button of a pair cannot be unchecked, only its partner checked.
    if (values.value(qvsettings::SettingIndex("Overview", "AgendaAllarmsDays")) == QLatin1String("0"))
        ui->rbtOverviewAgendaAllarmsAlways->setChecked(true);
    // setChecked emits toggled only when the state changes, so the interval controls are set again
    // here.
    chkRefreshTimedChange();
}

// ---------------------------------------------------------------------------
// Handlers

void TSettingsForm::grdSettingsSelect(int row)
{
    QWidget* pages[] = {ui->pagStart, ui->pagBackup, ui->pagUpdate, ui->pagServer,
                        ui->pagRefresh, ui->pagVariables, ui->pagOverview};
    if (row >= 0 && row < 7)
        ui->ntbSettings->setCurrentWidget(pages[row]);
}

void TSettingsForm::chkRefreshTimedChange()
{
    const bool on = ui->chkRefreshTimed->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->spnRefreshInterval), static_cast<QWidget*>(ui->lblRefreshInterval),
                       static_cast<QWidget*>(ui->lblRefreshSeconds)})
        w->setEnabled(on);
}

void TSettingsForm::btnBackupFolderClick()
{
    const QString folder = BrowseForFolder(ui->rbtBackupSelectFolder->text(), ui->edtBackupFolder->text(), true);
    // Empty text comes back when no folder was chosen; the field and the radio choice then stay as
    // they were.
    if (folder.isEmpty())
        return;
    ui->edtBackupFolder->setText(folder);
    // Switching to the select-folder choice keeps ControlValues from clearing the new path.
    ui->rbtBackupSelectFolder->setChecked(true);
}

void TSettingsForm::btnVariableClick(int mode, int n)
{
    QLineEdit* users[] = {ui->edtVariablesUser1, ui->edtVariablesUser2, ui->edtVariablesUser3};
    QLineEdit* contacts[] = {ui->edtVariablesContact1, ui->edtVariablesContact2, ui->edtVariablesContact3};
    if (n < 1 || n > 3 || !context_.tagString)
        return;
    QLineEdit* field = (mode == 1 ? users : contacts)[n - 1];
    // An empty optional, when the generator did not close with OK, leaves the field as it is.
    if (const auto text = context_.tagString(mode, field->text()))
        field->setText(*text);
}

bool TSettingsForm::btnOKClick()
{
    QStringList values = ControlValues();
    // The loop stops at the shortest of the three lists. Example: the file holds Refresh/Interval
    // 30, below the key's minimum of 60; if the box still gives what it gave at load, 30 is
    // written back instead of the box's value.
    for (int i = 0; i < values.size() && i < shownAtLoad_.size() && i < read_.size(); ++i)
        if (values[i] == shownAtLoad_[i])
            values[i] = read_[i];
    // WriteSettingValues makes the same check; making it here first shows the reason as a warning
    // rather than as a failed save, and the window stays open.
    const QString refused = qvsettings::RefusedSettingValues(values);
    if (!refused.isEmpty()) {
        qvi18n::prompter().message(kCaption, refused, MessageKind::Warning);
        return false;
    }
    TSettingsFile file(context_.settingsPath);
    QString error;
    // On failure, autostart and both timers are left untouched and the window stays open.
    if (!qvsettings::WriteSettingValues(file, values, &error)) {
        qvi18n::prompter().message(kCaption, MSG_SETTINGSNOSAVE + QLatin1Char('\n') + error, MessageKind::Error);
        return false;
    }

    const auto value = [&values](const char* section, const char* key) {
        return values.value(qvsettings::SettingIndex(section, key));
    };
    // A number kept as stored may lie outside its box's range; the timers
    // take it within the range.
    const auto bounded = [&values](const char* section, const char* key) {
        // Example: a stored Refresh/Interval of 30 with range 60..7200 gives 60, so the refresh
        // timer runs every 60000 ms.
        const int i = qvsettings::SettingIndex(section, key);
        const qvsettings::TSettingKey& k = qvsettings::SettingKeys()[size_t(i)];
        return int(std::clamp<qint64>(values.value(i).toLongLong(), k.minimum, k.maximum));
    };
    if (value("Start", "WithWindows") == QLatin1String("1"))
        WriteAutostart(QStringLiteral("Quorvel"), context_.programFolder + QStringLiteral("quorvel"), false);
    else
        RemoveAutostart(QStringLiteral("Quorvel"));

    if (QTimer* backup = context_.backupTimer) {
        // Minutes to milliseconds: the default 25 gives 1500000, and the range's top, 3600, gives
        // 216000000, still within int.
        backup->setInterval(bounded("Backup", "Interval") * 60 * 1000);
        // Without a connectionMode function the mode counts as 0, which is not the client mode.
        const int mode = context_.connectionMode ? context_.connectionMode() : 0;
        if (mode != kClientMode) {
            if (value("Backup", "Enabled") == QLatin1String("1"))
                backup->start();
            else
                backup->stop();
        }
    }
    if (QTimer* refresh = context_.refreshTimer) {
        if (value("Refresh", "Timed") == QLatin1String("1")) {
            refresh->setInterval(bounded("Refresh", "Interval") * 1000);
            refresh->start();
        } else {
            refresh->stop();
        }
    }
    // Closes the window only after the file was written; each refusal or failure above returns
    // false and keeps it open.
    accept();
    return true;
}

void TSettingsForm::btnCancelClick() { reject(); }
