/*
 * Shows one user's invoices for a date range in a grid and opens the selected invoice, or its
 * project, through hooks taken from the context. The constructor builds the model and list page
 * and reads the five parameter names once. ApplyTranslation sets the translated titles first and
 * then lays those names over them. LoadInvoices keeps its arguments so that each Show or Project
 * click can reload the same range after its hook returns.
 */
#include "invoicing/invoicelistform.h"

#include "data/requestfailure.h"
#include "data/messages.h"
#include "frame/databasesession.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "platform/i18n/prompter.h"
#include "invoicing/invoicelistlogic.h"
#include "ui_invoicelistform.h"

#include <QHeaderView>

using namespace qvinvoices;

namespace {
// The caption for the failure message that LoadInvoices reports.
const QString kCaption = QStringLiteral("Quorvel");
}

TInvoiceListForm::TInvoiceListForm(TInvoiceListContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TInvoiceListForm>())
{
    ui->setupUi(this);
    model_ = new TListGridModel(InvoiceListColumns(), this);
    list_ = new TListPage(model_, ui->grdInvoicesList, this);
    list_->applyColumnLayout();
    // The project ID is kept in a hidden column so the row's own ID can stay the invoice's;
    // ProjectIdOfRow reads it back from there.
    ui->grdInvoicesList->setColumnHidden(clmInvoicesListIDProject, true);
    // The clients cell holds one name per line, joined with CRLF, and LoadInvoices resizes rows so
    // the lines fit.
    ui->grdInvoicesList->setWordWrap(true);
    connect(list_, &TListPage::editRequested, this, &TInvoiceListForm::btnInvoiceShowClick);
    connect(ui->btnInvoiceShow, &QPushButton::clicked, this, &TInvoiceListForm::btnInvoiceShowClick);
    connect(ui->btnProjectShow, &QPushButton::clicked, this, &TInvoiceListForm::btnProjectShowClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TInvoiceListForm::btnCloseClick);
    // The parameter columns take the database's names once, or go.
    if (context_.client)
        parameterNames_ = InvoiceParameterNames(*context_.client);
    // Runs after the parameter names are read, so the first titles already carry them.
    ApplyTranslation();
}

TInvoiceListForm::~TInvoiceListForm() = default;

void TInvoiceListForm::ApplyTranslation()
{
    // Translated titles replace every header, so the parameter names must be laid over them again
    // on each call; otherwise a language change would bring back the designed parameter titles.
    TranslatedWindow<QDialog>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : InvoiceListColumns())
        designed << c.title;
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdInvoicesList->objectName(), designed));
    applyParameterNames();
}

void TInvoiceListForm::applyParameterNames()
{
    // Without a client nothing was read, and the five parameter columns keep their designed titles
    // and stay shown; with a client the list always holds five entries.
    if (parameterNames_.isEmpty())
        return;
    QStringList titles;
    for (int c = 0; c < model_->columnCount(); ++c)
        titles << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int p = 0; p < 5; ++p) {
        const int column = clmInvoicesListParameter1 + p;
        const QString name = parameterNames_.value(p);
        if (!name.isEmpty())
            titles[column] = name;
        // An empty name hides its column, and after a failed read every name is empty.
        ui->grdInvoicesList->setColumnHidden(column, name.isEmpty());
    }
    model_->setTitles(titles);
}

void TInvoiceListForm::LoadInvoices(qint64 userId, const QDateTime& from, const QDateTime& to)
{
    userId_ = userId;
    from_ = from;
    to_ = to;
    std::optional<std::vector<TInvoiceListRow>> rows;
    if (context_.client)
        rows = LoadInvoiceRows(*context_.client, userId, from, to);
    // With no client or a failed query, the grid is emptied using the same 14 text slots and the
    // failure is reported with the client, which may be null.
    if (!rows) {
        list_->setRows(TListRows(14));
        ReportFailure(context_.client, kCaption);
        return;
    }
    list_->setRows(InvoiceListRows(*rows));
    // Rows are resized after every fill so that multi-line client cells get their full height.
    ui->grdInvoicesList->resizeRowsToContents();
    if (model_->rowCount() > 0)
        list_->selectRow(0);
}

qint64 TInvoiceListForm::ProjectIdOfRow(int row) const
{
    // A negative row, meaning no selection, gives 0, and so does hidden-column text that is not a
    // number.
    return row < 0 ? 0 : model_->text(row, clmInvoicesListIDProject).toLongLong();
}

void TInvoiceListForm::reload() { LoadInvoices(userId_, from_, to_); }

void TInvoiceListForm::btnInvoiceShowClick()
{
    // Code 11 gates both buttons; when no gate is set, every code is granted.
    if (context_.checkAccess && !context_.checkAccess(11))
        return;
    const int row = list_->selectedRow();
    if (row < 0)
        return;
    if (context_.openInvoice)
        context_.openInvoice(ProjectIdOfRow(row), model_->rowId(row));
    // Reloads even when no hook is set, which puts the selection back on the first row.
    reload();
}

void TInvoiceListForm::btnProjectShowClick()
{
    if (context_.checkAccess && !context_.checkAccess(11))
        return;
    const int row = list_->selectedRow();
    if (row < 0)
        return;
    if (context_.openProject)
        context_.openProject(ProjectIdOfRow(row));
    reload();
}

void TInvoiceListForm::btnCloseClick() { reject(); }

void ShowInvoiceList(TPageContext& window, qint64 userId, const QDateTime& from, const QDateTime& to,
                     std::function<void(qint64 projectId, qint64 invoiceId)> openInvoice,
                     std::function<void(qint64 projectId)> openProject)
{
    TInvoiceListContext context;
    context.client = window.Session().DatabaseClient();
    // Capturing the window by reference holds because the form is modal and lives only within this
    // call.
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.openInvoice = std::move(openInvoice);
    context.openProject = std::move(openProject);
    TInvoiceListForm form(context, &window.PageWindow());
    form.LoadInvoices(userId, from, to);
    window.ExecModal(form);
}
