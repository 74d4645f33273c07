// The database properties window.
#pragma once

#include "data/records.h"
#include "data/rowguard.h"
#include "database/propertiesformlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TPropertiesForm;
}
namespace orm {
class RestClient;
}

// "Database Properties": the facts of the open database and the settings of
// its Version row in one inspector (insProperties) of four groups, each
// item's editor named after the item. OK writes the settings and closes; a
// write that fails keeps the window open with what was chosen.
class TPropertiesForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    // The client is not owned; localFile is the open file, empty as a client.
    TPropertiesForm(orm::RestClient& client, const QString& localFile, QWidget* parent = nullptr);
    ~TPropertiesForm() override;

    void ApplyTranslation() override;
    // The settings as the editors hold them now.
    qvproperties::TDatabaseProperties Collected() const;

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();

private:
    void BuildInspector();
    void FormShow();

    std::unique_ptr<Ui::TPropertiesForm> ui;
    orm::RestClient& client_;
    QString localFile_;
    qvproperties::TDatabaseProperties loaded_;
    TRowGuard guard_{TSQLVersion::info()};  // Version row 1 as read
    QTreeWidgetItem* loginOpenItem_ = nullptr;
};
