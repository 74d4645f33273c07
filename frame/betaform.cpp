/*
 * Sets up the beta notice with its picture and an OK button that accepts it, then applies the
 * current translation.
 */
#include "frame/betaform.h"

#include "frame/icons.h"

#include "ui_betaform.h"

TBetaForm::TBetaForm(QWidget* parent) : TranslatedWindow<QDialog>(parent), ui_(std::make_unique<Ui::TBetaForm>())
{
    ui_->setupUi(this);
    ui_->imgBeta->setPixmap(qvicons::betaPicture());
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    ApplyTranslation();
}

TBetaForm::~TBetaForm() = default;
