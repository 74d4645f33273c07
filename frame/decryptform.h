#pragma once

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TDecryptForm;
}

// Asks for the password of an enciphered database file.
class TDecryptForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TDecryptForm(QWidget* parent = nullptr);
    ~TDecryptForm() override;

    QString Password() const;

private:
    std::unique_ptr<Ui::TDecryptForm> ui;
};
