#pragma once

// The chat window of the tray menu: a users list, the conversation, a
// message field and "Send". It stays on top of the other windows, sends and
// receives nothing, and is never translated.

#include <QDialog>

#include <memory>

namespace Ui {
class TChatForm;
}

class TChatForm : public QDialog {
    Q_OBJECT
public:
    explicit TChatForm(QWidget* parent = nullptr);
    ~TChatForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TChatForm> ui_;
};
