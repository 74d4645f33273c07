#pragma once

// The editor of one document of the archive.
//
// The caller creates it, sets DocumentID (negative for a new document) and
// GridRow, and shows it modally. OK saves and closes; a file that cannot be
// read or is too large, or a failed write, keeps the window open with what
// was typed, so closing with OK means saved.

#include "frame/editoritems.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "records/documentslogic.h"
#include "platform/i18n/translatedwindow.h"

#include "frame/itemcontrols.h"

#include <QDialog>

#include <memory>

class QProgressDialog;
class TSQLDocuments;

namespace Ui {
class TDocumentForm;
}

// The progress window of a long read or write of a document's file, shown
// from its first step; its Cancel stops the work.
class TDocumentProgress {
public:
    explicit TDocumentProgress(QWidget* parent);
    ~TDocumentProgress();
    TDocumentProgress(const TDocumentProgress&) = delete;
    TDocumentProgress& operator=(const TDocumentProgress&) = delete;

    qvdocuments::TDocumentStep step();
    // Takes the window away (a message follows); a further step shows it again.
    void close();

private:
    QWidget* parent_;
    std::unique_ptr<QProgressDialog> dialog_;
};

class TDocumentForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TDocumentForm(TEditorContext context, QWidget* parent = nullptr);
    ~TDocumentForm() override;

    // The row to edit; negative for a new document. After a save, its ID.
    qint64 DocumentID = -1;
    // The document's row in the page's grid (-1 for a new one); the page
    // writes the saved document into the row that holds its ID.
    int GridRow = -1;
    // The users offered, with their IDs.
    qveditors::TUserList FUserList;

    void FormShow();
    // Asks for a file; a readable one of at most the archive's limit becomes
    // the document's new file.
    void insItemFileButtonClick();
    // Saves and closes; answers whether it saved.
    bool btnOKClick();
    void btnCancelClick();

    // What the page's grid shows of the document after a save.
    qvdocuments::TDocumentRow SavedRow() const { return savedRow_; }

    // 1 once a file was chosen since the window opened, and its full path.
    int FileChange() const { return fileChange_; }
    QString FileName() const { return fileName_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    TEditorContext context_;
    std::unique_ptr<Ui::TDocumentForm> ui;
    int fileChange_ = 0;
    QString fileName_;
    qvdocuments::TDocumentRow savedRow_;
    bool shown_ = false;
    std::shared_ptr<TSQLDocuments> stored_;  // the row as read
    TRowGuard guard_{TSQLDocuments::info()};
    qvitems::TShownAtLoad loaded_;
};
