// The settings window.
#pragma once

// The settings window: the options of quorvel.ini on seven pages chosen from
// the category grid. OK stores every option in one write of the file, then
// the start with the desktop and the backup and refresh timers; a write that
// fails shows why and applies nothing. Cancel stores nothing.

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class TSettingsForm;
}

// What the window takes from outside.
struct TSettingsFormContext {
    // The settings file.
    QString settingsPath;
    // The program's folder, with a trailing separator: the start with the
    // desktop runs ProgramFolder + "quorvel".
    QString programFolder;
    // The main window's timers (not owned); either may be null.
    QTimer* backupTimer = nullptr;
    QTimer* refreshTimer = nullptr;
    // The connection mode of the open database (2: a client, whose backup
    // timer is left as it is).
    std::function<int()> connectionMode;
    // The tag string generator: mode 1 for users, 0 for contacts; the string
    // when it closed with OK. The buttons do nothing while it is not set.
    std::function<std::optional<QString>(int mode, const QString& text)> tagString;
};

class TSettingsForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TSettingsForm(TSettingsFormContext context, QWidget* parent = nullptr);
    ~TSettingsForm() override;

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------------
    // Reads the file into the controls (run when the window is first shown).
    void FormShow();
    // Stores and closes; answers whether it stored.
    bool btnOKClick();
    void btnCancelClick();
    void grdSettingsSelect(int row);
    void btnBackupFolderClick();
    void chkRefreshTimedChange();
    // The button of a Variables field: mode 1 for the users' fields, 0 for the contacts'.
    void btnVariableClick(int mode, int n);

    // ---- state -------------------------------------------------------------------
    // The values the controls hold, in the order of qvsettings::SettingKeys().
    QStringList ControlValues() const;
    void SetControlValues(const QStringList& values);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FillCategories();

    TSettingsFormContext context_;
    std::unique_ptr<Ui::TSettingsForm> ui;
    bool shown_ = false;
    // The file's values as read and what the controls gave right after: a
    // value whose control the user left alone is written back as read.
    QStringList read_;
    QStringList shownAtLoad_;
};
