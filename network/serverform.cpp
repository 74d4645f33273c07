// The connect window: connect to a served database, or serve the local one.
#include "network/serverform.h"

#include "data/registry.h"
#include "frame/databasesession.h"
#include "users/settingsfile.h"
#include "platform/i18n/prompter.h"

#include "ui_serverform.h"

#include <QFileInfo>
#include <QShowEvent>

// A guarded pointer: it reads null by itself once the window is destroyed, so a Select that
// arrives later finds no window instead of a dangling one.
QPointer<TServerForm> ServerForm;

TServerForm::TServerForm(TServerFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui_(std::make_unique<Ui::TServerForm>())
{
    ui_->setupUi(this);
    connect(ui_->btnOK, &QPushButton::clicked, this, &TServerForm::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &TServerForm::btnCancelClick);
    connect(ui_->edtServerButton, &QToolButton::clicked, this, &TServerForm::edtServerButtonClick);
    connect(ui_->edtDatabaseButton, &QToolButton::clicked, this, &TServerForm::edtDatabaseButtonClick);
    // When the context brings no SaveUser writer, one is built from the settings path. It captures
    // a copy of the path rather than this, and does nothing when the path is empty, so
    // ConfirmServerForm can call it in every case.
    if (!context_.actions.writeSaveUser) {
        const QString path = context_.settingsPath;
        context_.actions.writeSaveUser = [path](bool saveUser) {
            if (!path.isEmpty())
                TSettingsFile(path).WriteBool(QStringLiteral("LastDB"), QStringLiteral("SaveUser"), saveUser);
        };
    }
    // Runs after setupUi, because it writes into the port field that setupUi creates.
    FormCreate();
}

TServerForm::~TServerForm() = default;

void TServerForm::FormCreate()
{
    ApplyTranslation();
    // Without a settings file the port is kDefaultDatabasePort; with one it is
    // Advanced/DatabasePort, with the same number as the fallback passed to the read.
    const int port = context_.settingsPath.isEmpty()
                         ? kDefaultDatabasePort
                         : TSettingsFile(context_.settingsPath)
                               .ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    ui_->edtPort->setValue(port);
}

void TServerForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // Only shows the program asks for refill the login; a spontaneous show from the window system,
    // such as restoring a minimized window, keeps what was typed.
    if (!event->spontaneous())
        FormShow();
}

void TServerForm::FormShow()
{
    ui_->edtUsername->setText(ReadSavedUsername());
    // The password field is emptied on every such show, so a typed password never survives a
    // reopening of the window.
    ui_->edtPassword->clear();
}

qvconnect::TServerFormInput TServerForm::Input() const
{
    qvconnect::TServerFormInput input;
    input.server = ui_->edtServer->text();
    input.port = ui_->edtPort->value();
    input.database = ui_->edtDatabase->text();
    input.userName = ui_->edtUsername->text();
    input.password = ui_->edtPassword->text();
    input.rememberPassword = ui_->edtRememberPassword->isChecked();
    return input;
}

void TServerForm::btnOKClick()
{
    // Only Refused keeps the window open, with everything typed; ConfirmServerForm has already
    // shown the reason by then.
    if (qvconnect::ConfirmServerForm(Input(), context_.actions, qvi18n::prompter())
        != qvconnect::TServerFormOutcome::Refused)
        accept();
}

void TServerForm::btnCancelClick() { reject(); }

void TServerForm::edtServerButtonClick()
{
    if (!context_.browse)
        return;
    // The browser may answer after this window is gone; the guarded copy lets the callback drop
    // the address then instead of writing into a destroyed form.
    QPointer<TServerForm> self(this);
    context_.browse(this, [self](const QString& address) {
        if (self)
            self->SetServer(address);
    });
}

void TServerForm::edtDatabaseButtonClick()
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Apri Quorvel Database");
    request.filter = QStringLiteral("Quorvel database (*.qdb)");
    request.path = ui_->edtDatabase->text();
    request.parent = this;
    const QString name = qvi18n::prompter().openFileName(request);
    // Only an existing regular file replaces the field; a cancelled dialog answers an empty name
    // and leaves the field as it was.
    if (!name.isEmpty() && QFileInfo(name).isFile())
        ui_->edtDatabase->setText(name);
}

void TServerForm::SetServer(const QString& address) { ui_->edtServer->setText(address); }
