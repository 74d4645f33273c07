// The project editor's invoices page.
#include "projects/projectform.h"

#include "data/messages.h"
#include "projects/projectformcells.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "contacts/contactspagelogic.h"
#include "frame/waitcursor.h"
#include "data/files.h"

#include "ui_projectform.h"

#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvprojects;
using namespace qvprojectform;

// ---------------------------------------------------------------------------
// Invoices

void TProjectForm::ShowInvoices()
{
    // One row per draft invoice, with every cell read-only. Unlike the other grids, this one does
    // not keep its selection: after each rebuild the first row is selected.
    QTableWidget& g = *ui->grdInvoices;
    g.setRowCount(int(draft_.invoices.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TInvoiceRow& i = draft_.invoices[r];
        // The texts follow the InvoiceColumn order. The last two columns, IDUser and IDCustomer,
        // are left empty.
        const QString texts[icCount] = {QString::number(i.id), QString::number(r + 1), i.title, i.user,
                                        i.customers, gridDate(i.date), i.withdrawals, i.deposits,
                                        QString(), QString()};
        for (int col = 0; col < icCount; ++col) {
            g.setItem(r, col, cell(texts[col]));
            // Only the date cell gets a tooltip, which comes from UnreadableDateTipOf for the text
            // it shows.
            if (col == icDate)
                g.item(r, col)->setToolTip(UnreadableDateTipOf(texts[col]));
            if (r % 2 == 0)
                g.item(r, col)->setBackground(kListEvenRowColour);
        }
    }
    g.resizeRowsToContents();
    if (g.rowCount() > 0)
        g.selectRow(0);
}

void TProjectForm::LoadProjectInvoices()
{
    // The list is read only with a client and a ProjectID of 0 or more. The draft's ProjectID is
    // set first because the draft queries by its own ID. In every case the grid is redrawn from
    // what the draft holds.
    if (context_.client && ProjectID >= 0) {
        draft_.ProjectID = ProjectID;
        draft_.LoadProjectInvoices(*context_.client);
    }
    ShowInvoices();
}

void TProjectForm::AfterInvoiceBuilder()
{
    // After the modal builder, the flows' invoice links are refreshed first, then the invoice
    // list, then the statistics that depend on both.
    RefreshFlowInvoiceLinks();
    LoadProjectInvoices();
    ComputeProjectStatistics();
}

void TProjectForm::btnInvoiceAddClick()
{
    if (!context_.openInvoiceBuilder)
        return;
    // Also for a project not saved yet: the builder is told its negative ID.
    context_.openInvoiceBuilder(ProjectID, -1);
    AfterInvoiceBuilder();
}

void TProjectForm::btnInvoiceShowClick()
{
    const int row = SelectedRow(*ui->grdInvoices);
    // Show needs a builder, a selected row in range and a stored invoice (ID above 0).
    if (!context_.openInvoiceBuilder || row < 0 || row >= draft_.invoices.size() || draft_.invoices[row].id <= 0)
        return;
    context_.openInvoiceBuilder(ProjectID, draft_.invoices[row].id);
    AfterInvoiceBuilder();
}

void TProjectForm::btnInvoiceDeleteClick()
{
    const int row = ConfirmedRow(*ui->grdInvoices, draft_.invoices.size());
    if (row < 0)
        return;
    // RemoveInvoice notes a stored invoice's ID. The save deletes it after the flows, and
    // LoadProjectInvoices passes the noted IDs to the loader.
    draft_.RemoveInvoice(row);
    ShowInvoices();
}
