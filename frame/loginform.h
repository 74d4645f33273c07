#pragma once

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TLoginForm;
}

// The login window: a name and a password. OK with an empty field says so and
// still closes as confirmed, so that the caller's login with it fails.
class TLoginForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    QString UserName() const;
    QString Password() const;
    void SetUserName(const QString& name);

    void btnOKClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TLoginForm> ui;
};
