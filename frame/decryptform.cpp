/*
 * Builds the password dialog from its designed form, ties OK and Cancel to accept and reject, and
 * reads the typed password back through Password().
 */
#include "frame/decryptform.h"

#include "ui_decryptform.h"

TDecryptForm::TDecryptForm(QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TDecryptForm>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyTranslation();
}

TDecryptForm::~TDecryptForm() = default;

QString TDecryptForm::Password() const { return ui->edtPassword->text(); }
