#pragma once

// The invoice list: the invoices one user issued in a date range. The reports
// page opens it through ShowInvoiceList; LoadInvoices fills it, and the list
// reloads itself with the same arguments after "Show" or "Project".

#include "platform/i18n/translatedwindow.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class TListGridModel;
class TListPage;
class TPageContext;

namespace orm {
class RestClient;
}
namespace Ui {
class TInvoiceListForm;
}

struct TInvoiceListContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // Opens a stored invoice in the invoice builder, modally; nothing opens
    // when not set.
    std::function<void(qint64 projectId, qint64 invoiceId)> openInvoice;
    // Opens the project editor on a project, modally.
    std::function<void(qint64 projectId)> openProject;
};

class TInvoiceListForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TInvoiceListForm(TInvoiceListContext context, QWidget* parent = nullptr);
    ~TInvoiceListForm() override;

    // Fills the grid with the invoices of `userId` dated from `from` to `to`
    // (both included) and selects the first row. A failed query empties the
    // grid and says so.
    void LoadInvoices(qint64 userId, const QDateTime& from, const QDateTime& to);

    TListGridModel& Grid() const { return *model_; }
    TListPage& List() const { return *list_; }
    // The project ID of a grid row.
    qint64 ProjectIdOfRow(int row) const;

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------
    void btnInvoiceShowClick();
    void btnProjectShowClick();
    void btnCloseClick();

private:
    void applyParameterNames();
    void reload();

    TInvoiceListContext context_;
    std::unique_ptr<Ui::TInvoiceListForm> ui;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QStringList parameterNames_;
    qint64 userId_ = 0;
    QDateTime from_;
    QDateTime to_;
};

// Opens the invoice list of a user for a date range over the open database,
// modally, for the reports page, with the window's client and permission
// gate: "Show" opens `openInvoice` (the invoice builder on a stored invoice)
// and "Project" `openProject` (the project editor); nothing opens for a hook
// not set.
void ShowInvoiceList(TPageContext& window, qint64 userId, const QDateTime& from, const QDateTime& to,
                     std::function<void(qint64 projectId, qint64 invoiceId)> openInvoice,
                     std::function<void(qint64 projectId)> openProject);
