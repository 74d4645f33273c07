// The project editor's cash flows page and its hidden B flows page.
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
// Cash flows

namespace {

// The pictures of the cash-flow grid: none, deposit, withdrawal, and the
// two again with the mark of a billed flow.
const QList<QPixmap>& flowPictures()
{
    // The list is built once. Pictures 1 and 2 are copied, and each copy gets a bordered box drawn
    // over its lower-right quarter; the copies are appended after the base list. For a 16×16
    // picture the box is QRect(8, 8, 7, 7).
    static const QList<QPixmap> pictures = [] {
        QList<QPixmap> list = qvicons::FlussiImageList();
        for (int i : {1, 2}) {
            // QPixmap is implicitly shared, and painting detaches the copy, so the base pictures 1
            // and 2 stay unmarked.
            QPixmap billed = list.value(i);
            QPainter painter(&billed);
            painter.setPen(QColor(0x30, 0x30, 0x30));
            painter.setBrush(QColor(0xFF, 0xF4, 0xC0));
            const int w = billed.width();
            const int h = billed.height();
            painter.drawRect(QRect(w / 2, h / 2, w / 2 - 1, h / 2 - 1));
            list.append(billed);
        }
        return list;
    }();
    return pictures;
}

}  // namespace

void TProjectForm::ShowCashFlows()
{
    const int selected = SelectedRow(*ui->grdCashFlows);
    rendering_ = true;
    QTableWidget& g = *ui->grdCashFlows;
    g.setRowCount(int(draft_.flows.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TFlowRow& f = draft_.flows[r];
        // A billed flow is read-only in every cell. Below, it is also greyed with kBilledText.
        const bool editable = !f.invoiced();
        g.setItem(r, fcID, cell(f.rowId > 0 ? QString::number(f.rowId) : QString()));
        g.setItem(r, fcNumber, cell(QString::number(r + 1)));
        // The picture index may point past the base pictures, to the billed copies built in
        // flowPictures.
        g.setItem(r, fcImage, indexedPictureCell(f.picture, flowPictures().value(f.picture)));
        g.setItem(r, fcSKU, cell(f.sku, editable));
        g.setItem(r, fcTitle, cell(f.title, editable));
        g.setItem(r, fcUser, cell(PersonName(projectUsers_, f.userId), editable));
        g.setItem(r, fcCustomer, cell(PersonName(projectCustomers_, f.customerId), editable));
        g.setItem(r, fcDate, dateCell(f.date, editable));
        g.setItem(r, fcValue, cell(f.value, editable));
        g.item(r, fcValue)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A negative invoiceId shows an empty cell, while 0 or more is shown as a number.
        // grdCashFlowsSelectCell uses the same sign test to tell a flow added here from a loaded
        // one.
        g.setItem(r, fcInvoice, cell(f.invoiceId >= 0 ? QString::number(f.invoiceId) : QString()));
        // Every column is greyed for a billed flow, and even rows also get the list's even
        // background.
        for (int col = 0; col < fcCount; ++col) {
            if (f.invoiced())
                g.item(r, col)->setForeground(kBilledText);
            if (r % 2 == 0)
                g.item(r, col)->setBackground(kListEvenRowColour);
        }
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::btnCashFlowAddClick()
{
    TFlowRow f;
    // A new flow names the first project user and the first project customer, or 0 where the list
    // is empty. Its date is today in stored form.
    f.userId = projectUsers_.isEmpty() ? 0 : projectUsers_.first().id;
    f.customerId = projectCustomers_.isEmpty() ? 0 : projectCustomers_.first().id;
    f.date = StoredDay(Today());
    // The amount starts as whatever QuoteText gives for an empty text.
    f.value = QuoteText(QString());
    draft_.flows.append(f);
    ShowCashFlows();
    SelectRow(*ui->grdCashFlows, int(draft_.flows.size()) - 1);
}

void TProjectForm::btnCashFlowDeleteClick()
{
    const int row = ConfirmedRow(*ui->grdCashFlows, draft_.flows.size());
    if (row < 0)
        return;
    // RemoveFlow refuses a billed flow and answers false. In that case the grid and the locks are
    // left as they were.
    if (!draft_.RemoveFlow(row))
        return;  // a billed flow stays
    ShowCashFlows();
    UpdateLocks();
}

bool TProjectForm::grdCashFlowsEdit(int row, int column, const QVariant& value)
{
    // A row out of range or billed refuses every edit, so the cell does not take the value.
    // Accepted edits change the draft without a rebuild.
    if (row < 0 || row >= draft_.flows.size() || draft_.flows[row].invoiced())
        return false;
    TFlowRow& f = draft_.flows[row];
    switch (column) {
    case fcSKU:
        f.sku = value.toString();
        return true;
    case fcTitle:
        f.title = value.toString();
        return true;
    case fcUser:
        f.userId = value.toLongLong();
        return true;
    case fcCustomer:
        f.customerId = value.toLongLong();
        return true;
    case fcDate:
        // A value that does not give a valid date is refused, and the stored date stays.
        if (const QDate day = value.toDate(); day.isValid()) {
            f.date = StoredDay(day);
            return true;
        }
        return false;
    case fcValue:
        // The picture follows the sign; a billed offset only comes with a load.
        TakeTypedAmount(value.toString(), &f.value, &f.picture);
        // Any typed text is taken here. An amount the save would refuse is found later by
        // RefusedAmount, which compares it with the loaded row.
        return true;
    default:
        return false;
    }
}

void TProjectForm::grdCashFlowsSelectCell(int row)
{
    // Only a loaded flow (invoiceId 0 or more) changes the Delete button and the popup action.
    // Both are enabled exactly when the flow is not billed.
    if (row < 0 || row >= draft_.flows.size() || draft_.flows[row].invoiceId < 0)
        return;  // a flow added here leaves Delete as it is
    const bool free = !draft_.flows[row].invoiced();
    ui->btnCashFlowDelete->setEnabled(free);
    // The popup action is looked up by object name; if there is no child with that name, only the
    // button changes.
    if (auto* popup = findChild<QAction*>(QStringLiteral("mnuCashFlowDelete")))
        popup->setEnabled(free);
}

void TProjectForm::grdCashFlowsCellDblClick(int row)
{
    // Only a billed flow reacts to a double click.
    if (row < 0 || row >= draft_.flows.size() || !draft_.flows[row].invoiced())
        return;
    const qint64 invoice = draft_.flows[row].invoiceId;
    // The invoice is looked up by ID in the draft. Its grid row has the same index, because
    // ShowInvoices builds one row per draft invoice.
    for (int r = 0; r < draft_.invoices.size(); ++r)
        if (draft_.invoices[r].id == invoice) {
            ui->grdInvoices->selectRow(r);
            ui->grdInvoices->scrollToItem(ui->grdInvoices->item(r, icTitle));
            break;
        }
    // The page switches even when no invoice row matches, in which case the invoice selection is
    // left as it was.
    ui->pcProject->setCurrentWidget(ui->pagInvoices);
}

void TProjectForm::RefreshFlowInvoiceLinks()
{
    // Nothing happens without a client, and the grid is rebuilt only when the draft answers true.
    if (context_.client && draft_.RefreshFlowInvoiceLinks(*context_.client))
        ShowCashFlows();
}

// ---------------------------------------------------------------------------
// Hidden B flows

void TProjectForm::ShowFlowsB()
{
    const int selected = SelectedRow(*ui->grdFlussiB);
    rendering_ = true;
    QTableWidget& g = *ui->grdFlussiB;
    g.setRowCount(int(draft_.flowsB.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TFlowBRow& f = draft_.flowsB[r];
        // A B flow whose fields did not decipher is shown read-only.
        const bool editable = !f.damaged;
        g.setItem(r, bcID, cell(f.rowId > 0 ? QString::number(f.rowId) : QString()));
        g.setItem(r, bcNumber, cell(QString::number(r + 1)));
        g.setItem(r, bcImage, indexedPictureCell(f.picture, flowPictures().value(f.picture)));
        g.setItem(r, bcTitle, cell(f.title, editable));
        g.setItem(r, bcUser, cell(PersonName(projectUsers_, f.userId), editable));
        g.setItem(r, bcCustomer, cell(PersonName(projectCustomers_, f.customerId), editable));
        // B dates are kept in their own text form (FlowBDateText), not in the stored form of the
        // other grids. An empty date counts as readable. A date FlowBDate cannot read is shown as
        // UnreadableDateText, with a tooltip.
        const bool dateRead = f.date.isEmpty() || FlowBDate(f.date).isValid();
        g.setItem(r, bcDate, cell(dateRead ? f.date : UnreadableDateText(f.date), editable));
        g.item(r, bcDate)->setToolTip(dateRead ? QString() : UnreadableDateTip(f.date));
        g.setItem(r, bcValue, cell(f.value, editable));
        g.item(r, bcValue)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every B row is coloured: odd rows get kFlowBOddRow and even rows get kFlowBEvenRow.
        for (int col = 0; col < bcCount; ++col)
            g.item(r, col)->setBackground(r % 2 ? kFlowBOddRow : kFlowBEvenRow);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::btnFlussiBAggiungiClick()
{
    TFlowBRow f;
    // A new B flow gets the same defaults as a cash flow, except that its date is in B text form.
    f.userId = projectUsers_.isEmpty() ? 0 : projectUsers_.first().id;
    f.customerId = projectCustomers_.isEmpty() ? 0 : projectCustomers_.first().id;
    f.date = FlowBDateText(Today());
    f.value = QuoteText(QString());
    draft_.flowsB.append(f);
    ShowFlowsB();
    SelectRow(*ui->grdFlussiB, int(draft_.flowsB.size()) - 1);
}

void TProjectForm::btnFlussiBEliminaClick()
{
    const int row = ConfirmedRow(*ui->grdFlussiB, draft_.flowsB.size());
    if (row < 0)
        return;
    // RemoveFlowB has no billed test, so any confirmed row goes, and a stored one is noted for
    // deletion at save.
    draft_.RemoveFlowB(row);
    ShowFlowsB();
    UpdateLocks();
}

bool TProjectForm::grdFlussiBEdit(int row, int column, const QVariant& value)
{
    // A damaged row refuses every edit.
    if (row < 0 || row >= draft_.flowsB.size() || draft_.flowsB[row].damaged)
        return false;
    TFlowBRow& f = draft_.flowsB[row];
    switch (column) {
    case bcTitle:
        f.title = value.toString();
        return true;
    case bcUser:
        f.userId = value.toLongLong();
        return true;
    case bcCustomer:
        f.customerId = value.toLongLong();
        return true;
    case bcDate:
        if (const QDate day = value.toDate(); day.isValid()) {
            // An accepted date is written in B text form, the same form ShowFlowsB reads.
            f.date = FlowBDateText(day);
            return true;
        }
        return false;
    case bcValue:
        // As for cash flows, the sign decides the picture, and a refused amount is caught only by
        // RefusedAmount.
        TakeTypedAmount(value.toString(), &f.value, &f.picture);
        return true;
    default:
        return false;
    }
}
