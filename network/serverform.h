// The connect window: connect to a served database, or serve the local one.
#pragma once

// The connect window ("Connect to Database"): the user either serves a local
// file to the network or joins another instance's database. The window only
// collects; qvconnect::ConfirmServerForm decides and opens.

#include "network/serverformlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TServerForm;
}

struct TServerFormContext {
    // The settings file: DatabasePort is read from it, SaveUser written to it.
    QString settingsPath;
    // The opens and the remembered login; the window fills in writeSaveUser.
    qvconnect::TServerFormActions actions;
    // Opens the network browser with its Select; a selected address comes
    // back through onSelect. The "..." of Server does nothing while unset.
    std::function<void(QWidget* parent, std::function<void(const QString& address)> onSelect)> browse;
};

class TServerForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TServerForm(TServerFormContext context, QWidget* parent = nullptr);
    ~TServerForm() override;

    void FormCreate();
    void FormShow();
    // Closes the window only when the open or the connection succeeded.
    void btnOKClick();
    void btnCancelClick();
    void edtServerButtonClick();
    void edtDatabaseButtonClick();

    // The browser's Select writes the chosen address here.
    void SetServer(const QString& address);
    qvconnect::TServerFormInput Input() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TServerFormContext context_;
    std::unique_ptr<Ui::TServerForm> ui_;
};

// The connect window while it is open (set by the File menu's connect
// command), through which the network browser's Select reaches it.
extern QPointer<TServerForm> ServerForm;
