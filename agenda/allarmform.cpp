/*
 * Shows a dialog that lists agenda events in a grid, with a coloured frame that switches between
 * two reds every half second once StartFlicker has started the timer. The constructor builds the
 * model from allarmColumns, gives the two picture columns their priority and kind pictures, wraps
 * the model in a TListPage and paints the frame red. SetEvents fills the rows, records the event
 * IDs in the same order, and widens the window so the columns fit within the screen.
 * ApplyTranslation uses model_, so the constructor creates the model before it calls it.
 * CreateParams sets the window's flags from OnDesktop.
 */
#include "agenda/allarmform.h"

#include "agenda/agendapagelogic.h"
#include "agenda/agendapictures.h"
#include "frame/listpage.h"

#include "ui_allarmform.h"

#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>

using namespace qvagenda;

namespace {

const QColor kShapeRed(0xCC, 0x00, 0x00);
const QColor kShapeLight(0xEF, 0x29, 0x29);

// The order here must match the order of the entries in allarmColumns, because these values are
// passed to the model as column indices. Reorder or add to both together.
enum AllarmColumn : int {
    clmAllarmID,
    clmAllarmNumber,
    clmAllarmImage1,
    clmAllarmImage2,
    clmAllarmTitle,
    clmAllarmUsers,
    clmAllarmPlace,
    clmAllarmFrom,
    clmAllarmTo,
    clmAllarmDuration,
};

// The From and To columns are also given AgendaWidestDateText(), and these two and Duration use
// Fit::Fit. The titles here are also the designed titles that ApplyTranslation passes for
// translation.
QList<TListColumn> allarmColumns()
{
    using K = TListColumnKind;
    using Fit = TListColumnFit;
    return {
        {QStringLiteral("clmAllarmID"), QStringLiteral("ID"), K::Id},
        {QStringLiteral("clmAllarmNumber"), QStringLiteral("#"), K::Number, 30},
        {QStringLiteral("clmAllarmImage1"), QString(), K::Picture, 20},
        {QStringLiteral("clmAllarmImage2"), QString(), K::Picture, 20},
        {QStringLiteral("clmAllarmTitle"), QStringLiteral("Title"), K::Text, 150},
        {QStringLiteral("clmAllarmUsers"), QStringLiteral("Users"), K::Memo, 110},
        {QStringLiteral("clmAllarmPlace"), QStringLiteral("Place"), K::Memo, 100},
        {QStringLiteral("clmAllarmFrom"), QStringLiteral("From"), K::Text, 120, false, false, {}, Fit::Fit,
         AgendaWidestDateText()},
        {QStringLiteral("clmAllarmTo"), QStringLiteral("To"), K::Text, 120, false, false, {}, Fit::Fit,
         AgendaWidestDateText()},
        {QStringLiteral("clmAllarmDuration"), QStringLiteral("Duration"), K::Text, 100, false, false, {}, Fit::Fit},
    };
}

}  // namespace

TAllarmForm::TAllarmForm(QWidget* parent) : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TAllarmForm>())
{
    ui->setupUi(this);
    ui->imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    ui->flcShape->setAutoFillBackground(true);
    ui->flcShape->setFrameShape(QFrame::Box);
    // The model is created before ApplyTranslation runs at the end of the constructor, because
    // that method sets the model's titles.
    model_ = new TListGridModel(allarmColumns(), this);
    model_->setPictures(clmAllarmImage1, AgendaPriorityPictures());
    model_->setPictures(clmAllarmImage2, AgendaKindPictures());
    list_ = new TListPage(model_, ui->grdAllarms, this);
    list_->applyColumnLayout();
    flickTimer_ = new QTimer(this);
    flickTimer_->setObjectName(QStringLiteral("FlickTimer"));
    // At 500 ms per tick, the frame goes from red to light and back to red once each second.
    flickTimer_->setInterval(500);
    connect(flickTimer_, &QTimer::timeout, this, &TAllarmForm::FlickTimerTimer);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The frame is painted red at once, so it shows its colour before the first tick and whether
    // or not StartFlicker is ever called.
    shapeColour_ = kShapeRed;
    paintShape();
    ApplyTranslation();
}

TAllarmForm::~TAllarmForm() = default;

void TAllarmForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : allarmColumns())
        designed << c.title;
    // The translated titles are looked up by the dialog's and the grid's object names, with the
    // designed titles from allarmColumns as the fallback list.
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdAllarms->objectName(), designed));
}

void TAllarmForm::CreateParams()
{
    // The desktop window of another system is no parent here: a window that
    // stands on its own is a parentless tool window kept above the others;
    // otherwise it is a tool window of its owner.
    if (OnDesktop) {
        // Qt hides a widget whose parent changes, so this is meant to run before the window is
        // shown, as the header says.
        setParent(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }
}

void TAllarmForm::SetEvents(const QList<const TAgendaEvent*>& events)
{
    enum { sTitle, sUsers, sPlace, sFrom, sTo, sDuration, sCount };
    TListRows rows(sCount, 2);
    ids_.clear();
    for (const TAgendaEvent* e : events) {
        ids_ << e->ID;
        QString* t = rows.append(e->ID, e->Priority);
        // The if below uses rows.size(), which already counts the new row. The first event (size
        // 1) keeps the default background, and the second (size 2) takes e->Color, so it is the
        // 0-based odd rows that get the event's colour.
        rows.setPicture(1, e->Kind);
        // Even rows stay cream; odd ones show the event's colour.
        if (rows.size() % 2 == 0)
            rows.setColour(e->Color);
        t[sTitle] = e->Title;
        t[sUsers] = e->Users;
        t[sPlace] = e->Place;
        t[sFrom] = AgendaDateText(e->DateFrom);
        t[sTo] = AgendaDateText(e->DateTo);
        t[sDuration] = AgendaDurationText(*e);
    }
    list_->setRows(std::move(rows));
    // The layout is activated so that the window's and the grid's widths are current before they
    // are measured below.
    ui->grdAllarms->resizeRowsToContents();
    // Wide enough to show every column whole, as far as the screen allows.
    if (layout())
        layout()->activate();
    // Worked example: a window 400 wide with a grid 300 wide and a fitted width of 500 gives 400 -
    // 300 + 500 = 600. That value is clamped to the screen's available width, and the window only
    // ever grows; it is never shrunk.
    int wanted = width() - ui->grdAllarms->width() + list_->fittedWidth();
    if (const QScreen* s = screen())
        wanted = std::min(wanted, s->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

void TAllarmForm::StartFlicker() { flickTimer_->start(); }

void TAllarmForm::FlickTimerTimer()
{
    shapeColour_ = shapeColour_ == kShapeRed ? kShapeLight : kShapeRed;
    paintShape();
}

void TAllarmForm::paintShape()
{
    QPalette p = ui->flcShape->palette();
    p.setColor(QPalette::Window, shapeColour_);
    p.setColor(QPalette::WindowText, QColor(0xA4, 0x00, 0x00));
    ui->flcShape->setPalette(p);
}
