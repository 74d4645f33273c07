#pragma once

#include "platform/i18n/translatedwindow.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TBetaForm;
}

// The one-time notice that this build is a beta.
class TBetaForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TBetaForm(QWidget* parent = nullptr);
    ~TBetaForm() override;

    // The build number the notice is shown for: the version "1.99.55" without its dots.
    static constexpr int kBuildNumber = 19955;

private:
    std::unique_ptr<Ui::TBetaForm> ui_;
};
