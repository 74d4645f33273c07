// The project editor's statistics page.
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
// Statistics

void TProjectForm::ComputeProjectStatistics()
{
    // CollectHeader runs before any field of draft_ is read into the statistics input below.
    CollectHeader();
    TStatisticsInput input;
    input.projectId = ProjectID;
    input.hiddenMode = HiddenMode();
    for (const TFlowRow& f : draft_.flows)
        input.flowValues << f.value;
    for (const TFlowBRow& f : draft_.flowsB)
        input.flowBValues << f.value;
    input.dateFrom = draft_.header.DateFrom;
    input.dateTo = draft_.header.DateTo;
    // The context's clock, when one is set, takes the place of the system time. This lets the
    // moment the project's length is measured against be fixed from outside.
    input.now = context_.now ? context_.now() : QDateTime::currentDateTime();
    for (const TTaskRow& t : draft_.tasks)
        input.taskHours << HoursFromText(t.hours);
    statistics_ = qvprojects::ComputeProjectStatistics(context_.client, input);

    ui->lblWithdrawalsValue->setText(statistics_.withdrawals);
    ui->lblDepositsValue->setText(statistics_.deposits);
    ui->lblLengthValue->setText(statistics_.length);
    // A widget's palette is a value, so it is copied, changed and set back. The length reads red
    // when the statistics say the project has ended, black otherwise.
    QPalette palette = ui->lblLengthValue->palette();
    palette.setColor(QPalette::WindowText, statistics_.ended ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    ui->lblLengthValue->setPalette(palette);
    ui->lblTasksValue->setText(statistics_.tasks);
    ui->lblTasksLengthValue->setText(statistics_.tasksLength);
    QTableWidget& g = *ui->grdStatistics;
    // The row count follows the customer sums, and every cell is set again on each call.
    g.setRowCount(int(statistics_.customers.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TCustomerSum& c = statistics_.customers[r];
        g.setItem(r, scID, cell(QString::number(c.contactId)));
        g.setItem(r, scCustomer, cell(c.name));
        g.setItem(r, scValue, cell(c.value));
        g.item(r, scValue)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The condition r % 2 == 0 lets only rows 0, 2, 4 and so on take the even-row colour. For
        // row 1 the loop body never runs.
        for (int col = 0; col < scCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
}
