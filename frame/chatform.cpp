#include "frame/chatform.h"

#include "ui_chatform.h"

TChatForm::TChatForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TChatForm>())
{
    ui_->setupUi(this);
    // A sizeable tool window above every other, where it was placed.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

TChatForm::~TChatForm() = default;

void TChatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    raise();
}
