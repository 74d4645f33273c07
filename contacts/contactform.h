#pragma once

// The contact editor: one Contacts row with its document picture, its note,
// its invoice variables and the projects that name it as a customer.
//
// The caller creates it, sets ContactID (negative for a new contact),
// GridRow and, from the project editor, FromProject, shows it modally and
// reads SavedFullName or ContactID afterwards. OK saves and closes; a save
// that cannot be made (no permission, no full name, a failed write) keeps
// the window open with what was typed, so closing with OK means saved.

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
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class TListGridModel;
class TListPage;

namespace orm {
class RestClient;
}
namespace qvdocument {
class TDocumentPictureItem;
}
class TSQLContacts;

namespace Ui {
class TContactForm;
}

// What the editor takes from outside.
struct TContactFormContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // Reloads the contacts page (after a save not made from a project).
    std::function<void(bool force)> reloadContacts;
    // A key of the section Variables of the settings file, with its default.
    std::function<QString(const QString& key, const QString& defaultValue)> readVariable;
    // The fiscal-code calculator: the code when it closed with OK.
    std::function<std::optional<QString>(const TFiscalCodeRequest& request)> fiscalCode;
    // The tag string generator in contact mode: the string when it closed with OK.
    std::function<std::optional<QString>(const QString& text)> tagString;
    // Selects a project on the projects page and shows that page; false when
    // the page has no such project.
    std::function<bool(qint64 projectId)> showProject;
    // Asks for a printer; the printer dialog when not set.
    std::function<bool(QPrinter& printer)> askPrinter;
};

class TContactForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TContactForm(TContactFormContext context, QWidget* parent = nullptr);
    ~TContactForm() override;

    // ---- set by the caller ---------------------------------------------------
    // The row to edit; negative for a new contact. After a save of a new
    // contact, its ID.
    qint64 ContactID = -1;
    // The contact's row in the contacts grid (-1 for a new contact); the
    // editor does not read it.
    int GridRow = -1;
    // Opened by the project editor: a save does not reload the contacts page.
    bool FromProject = false;
    // ---- read by the caller --------------------------------------------------
    // The full name written by the last successful save.
    QString SavedFullName;

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------------
    // Fills the items (run when the window is first shown).
    void FormShow();
    // Saves and closes; answers whether it saved.
    bool btnOKClick();
    void btnCancelClick();
    // After a key on the "Personal" or "Work" page.
    void insGeneralKeyUp();
    // After a key in the "Full Name" item.
    void insSettingsKeyUp();
    void insItemPersonalDataFiscalCodeButtonClick();
    void insItemInvoiceVariableButtonClick(int n);
    void grdProjectsDblClick();
    void btnNoteLoadClick();
    void btnNoteRemoveClick();
    void btnNoteExportClick();
    void btnDocumentLoadClick();
    void btnDocumentRemoveClick();
    void btnDocumentExportClick();
    void btnDocumentPrintClick();

    // ---- state -------------------------------------------------------------------
    bool FullNameFixed() const { return fullNameFixed_; }
    QImage DocumentPicture() const;
    void SetDocumentPicture(const QImage& picture);
    TListGridModel& ProjectsGrid() const;
    TListPage& ProjectsList() const;
    // The date of a date item; null for none.
    QDate ItemDate(const QString& control) const;
    void SetItemDate(const QString& control, const QDate& date);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void LoadItems(const class TSQLContacts& contact);
    void CollectItems(class TSQLContacts& contact) const;
    void LoadProjects();
    QString ItemText(const QString& control) const;
    void SetItemText(const QString& control, const QString& text);

    TContactFormContext context_;
    std::unique_ptr<Ui::TContactForm> ui;
    TListGridModel* projectsModel_ = nullptr;
    TListPage* projectsList_ = nullptr;
    bool fullNameFixed_ = false;
    bool shown_ = false;
    qint32 loadedRole_ = 1;
    std::unique_ptr<qvdocument::TDocumentPictureItem> picture_;
    // Stored date texts as read, so an untouched date keeps its time of day.
    QHash<QString, QString> loadedDates_;
    // The contact as read and what the items showed right after.
    std::shared_ptr<TSQLContacts> stored_;
    TRowGuard guard_{TSQLContacts::info()};  // the Contacts row as read
    qvitems::TShownAtLoad loaded_;
};
