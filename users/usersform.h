// The users manager.
#pragma once

// The users manager: the users of the open database with their data,
// rights, invoice settings, identity-document picture and login account.
// Add, Save, Delete and "Select as administrator" each write in one
// transaction (see usersformlogic.h); the grid and the pages change only
// after a write committed, and a refused or failed write keeps what was
// typed. The password digest never reaches the window: a blank Password
// keeps the stored one.

#include "data/fiscalcoderequest.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/i18n/translatedwindow.h"

#include <QByteArray>
#include <QDate>
#include "frame/itemcontrols.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class TListGridModel;
class TListPage;
class TSQLUsers;

namespace orm {
class RestClient;
}
namespace Ui {
class TUsersForm;
}
namespace qvdocument {
class TDocumentPictureItem;
}
namespace qvusers {
struct TUserListRow;
}

// What the window takes from outside.
struct TUsersFormContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The program's folder (its "templates" folder holds the invoice models).
    QString programFolder;
    // A key of the section Variables of the settings file, with its default.
    std::function<QString(const QString& key, const QString& defaultValue)> readVariable;
    // The fiscal-code calculator: the code when it closed with OK.
    std::function<std::optional<QString>(const TFiscalCodeRequest& request)> fiscalCode;
    // The tag string generator in user mode: the string when it closed with OK.
    std::function<std::optional<QString>(const QString& text)> tagString;
    // Asks for a printer; the printer dialog when not set.
    std::function<bool(QPrinter& printer)> askPrinter;
};

class TUsersForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TUsersForm(TUsersFormContext context, QWidget* parent = nullptr);
    ~TUsersForm() override;

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------------
    // Parameter names, templates and users (run when the window is first shown).
    void FormShow();
    void grdUsersSelect();
    void btnAddClick();
    // Answers whether the user was saved.
    bool btnSaveClick();
    void btnDeleteClick();
    void btnAdministratorClick();
    void insItemFiscalCodeButtonClick();
    void insItemVariableButtonClick(int n);
    void btnDocumentLoadClick();
    void btnDocumentRemoveClick();
    void btnDocumentExportClick();
    void btnDocumentPrintClick();

    // ---- state -------------------------------------------------------------------
    TListGridModel& UsersGrid() const;
    TListPage& UsersList() const;
    // The Users ID of the user shown; 0 for none.
    qint64 ShownUserId() const { return shownId_; }
    // The account ID of the user shown; 0 when it has none.
    qint64 ShownAccountId() const { return accountId_; }
    QImage DocumentPicture() const;
    void SetDocumentPicture(const QImage& picture);
    // The date of a date item; null for none.
    QDate ItemDate(const QString& control) const;
    void SetItemDate(const QString& control, const QDate& date);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void LoadUsers(qint64 selectId);
    void ShowRows(qint64 selectId);
    void LoadUser(qint64 id);
    // A failed Save or administrator choice: another user's change (Reload
    // loads the stored user again) or a failed write.
    void ReportFailedWrite(qint64 id);
    // The user shown or chosen was deleted by another administrator: said so,
    // and the grid shows the users as stored; nothing is written.
    void UserGone();
    void ClearPages();
    void ShowPages(bool visible);
    void CollectItems(TSQLUsers& user) const;
    void ApplyParameterNames();
    int SelectedRow() const;
    bool Right(const char* column) const;
    void SetRight(const char* column, bool on);

    TUsersFormContext context_;
    std::unique_ptr<Ui::TUsersForm> ui;
    TListGridModel* usersModel_ = nullptr;
    TListPage* usersList_ = nullptr;
    QList<qvusers::TUserListRow> rows_;
    QStringList parameterNames_;
    bool shown_ = false;
    bool filling_ = false;
    qint64 shownId_ = 0;
    qint64 accountId_ = 0;
    TRowGuard guard_{TSQLUsers::info()};  // the shown user's row as read
    std::unique_ptr<qvdocument::TDocumentPictureItem> picture_;
    // Stored date texts as read, so an untouched date keeps its time of day.
    QHash<QString, QString> loadedDates_;
    // The user as read and what the items showed right after: Save writes a
    // column only when the user changed its item.
    std::shared_ptr<TSQLUsers> stored_;
    qvitems::TShownAtLoad loaded_;
};
