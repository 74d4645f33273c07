/*
 * Dialog that asks for a user name and password; SetUserName fills in the name and moves the focus
 * to the password.
 */
#include "frame/loginform.h"

#include "data/messages.h"
#include "platform/i18n/prompter.h"

#include "ui_loginform.h"

TLoginForm::TLoginForm(QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TLoginForm>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TLoginForm::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TLoginForm::btnCancelClick);
    ApplyTranslation();
}

TLoginForm::~TLoginForm() = default;

QString TLoginForm::UserName() const { return ui->edtUsername->text(); }
QString TLoginForm::Password() const { return ui->edtPassword->text(); }

void TLoginForm::SetUserName(const QString& name)
{
    ui->edtUsername->setText(name);
    // With the name given, the password is what is left to type.
    if (!name.isEmpty())
        ui->edtPassword->setFocus();
}

void TLoginForm::btnOKClick()
{
    // An empty field shows the error, but accept() runs in either case, so OK always ends the
    // dialog as confirmed.
    if (UserName().isEmpty() || Password().isEmpty())
        qvi18n::prompter().message(QStringLiteral("Quorvel"), MSG_LOGINNODATA, qvi18n::MessageKind::Error);
    accept();
}

void TLoginForm::btnCancelClick() { reject(); }
