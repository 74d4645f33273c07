// The LAN View window: the servers the network browser found.
#include "network/lanviewform.h"

#include "data/messages.h"
#include "frame/icons.h"
#include "network/lanscan.h"
#include "frame/listpage.h"
#include "network/networkbrowser.h"
#include "platform/i18n/prompter.h"

#include "ui_lanviewform.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

using qvi18n::MessageKind;

namespace {

// The caption of the error messages this window shows.
const QString kCaption = QStringLiteral("Quorvel");

// The columns the search looks at: name, address, description.
const QList<int> kSearchColumns = {2, 3, 4};
// Must match the position of clmLANIPAddress in lanColumns; selectedAddress reads the address from
// this column.
constexpr int kAddressColumn = 3;

// The titles here are the untranslated ones; ApplyTranslation looks up translations from these
// each time.
QList<TListColumn> lanColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmLANID"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmLANImage"), QString(), K::Picture, 22, false},
        {QStringLiteral("clmLANName"), QStringLiteral("Name"), K::Text, 140, false},
        {QStringLiteral("clmLANIPAddress"), QStringLiteral("IP Address"), K::Text, 110, false},
        {QStringLiteral("clmLANDescription"), QStringLiteral("Description"), K::Text, -1, false},
    };
}

// A function-local static holding the override ShowLanView uses instead of the window; it is empty
// until SetShowLanView sets one.
TShowLanViewFn& showLanViewOverride()
{
    static TShowLanViewFn show;
    return show;
}

}  // namespace

// With an override set, the call is handed to it and no window or browser is created; otherwise a
// modal window runs with a new program browser.
void ShowLanView(QWidget* parent, std::function<void(const QString& address)> onSelect)
{
    if (const TShowLanViewFn& show = showLanViewOverride()) {
        show(parent, std::move(onSelect));
        return;
    }
    TLANViewForm form(CreateProgramNetworkBrowser(), std::move(onSelect), parent);
    form.exec();
}

// Answers the previous override so a caller can put it back; passing an empty function restores
// the real window.
TShowLanViewFn SetShowLanView(TShowLanViewFn show)
{
    TShowLanViewFn before = std::move(showLanViewOverride());
    showLanViewOverride() = std::move(show);
    return before;
}

TLANViewForm::TLANViewForm(std::unique_ptr<TNetworkBrowser> browser,
                           std::function<void(const QString& address)> onSelect, QWidget* parent)
    : TranslatedWindow<QDialog>(parent),
      browser_(std::move(browser)),
      onSelect_(std::move(onSelect)),
      ui_(std::make_unique<Ui::TLANViewForm>())
{
    ui_->setupUi(this);
    model_ = new TListGridModel(lanColumns(), this);
    model_->setPictures(qvicons::LanImageList());
    list_ = new TListPage(model_, ui_->grdLAN, this);
    list_->applyColumnLayout();
    // The search button only: Enter in the box does not search here.
    list_->setSearch(nullptr, nullptr, nullptr, kSearchColumns);
    // Select is shown only when a caller wants the chosen address back.
    ui_->btnSelect->setVisible(bool(onSelect_));

    connect(ui_->btnRefresh, &QPushButton::clicked, this, &TLANViewForm::btnRefreshClick);
    connect(ui_->btnPing, &QPushButton::clicked, this, &TLANViewForm::btnPingClick);
    connect(ui_->btnSelect, &QPushButton::clicked, this, &TLANViewForm::btnSelectClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &TLANViewForm::btnCancelClick);
    connect(ui_->btnCercaComputer, &QPushButton::clicked, this, &TLANViewForm::btnCercaComputerClick);
    connect(ui_->btnPulisciCercaComputer, &QPushButton::clicked, this, &TLANViewForm::btnPulisciCercaComputerClick);
    connect(ui_->grdLAN->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TLANViewForm::grdLANSelectCell);

    connect(browser_.get(), &TNetworkBrowser::hostFound, this, &TLANViewForm::hostFound);
    connect(browser_.get(), &TNetworkBrowser::progress, this, [this](int done, int total) {
        // With total 0 the range would be 0..0, which QProgressBar draws as busy; the floor of 1
        // keeps a finished count visible.
        ui_->prgLAN->setRange(0, std::max(total, 1));
        ui_->prgLAN->setValue(done);
    });
    connect(browser_.get(), &TNetworkBrowser::finished, this, &TLANViewForm::scanFinished);
    // The pinged address is ignored: only one ping runs at a time, so the result belongs to the
    // last one started.
    connect(browser_.get(), &TNetworkBrowser::pingFinished, this,
            [this](const QString&, bool reached) { pingFinished(reached); });
    ApplyTranslation();
}

TLANViewForm::~TLANViewForm()
{
    // Nothing of a scan may reach a window being destroyed.
    disconnect(browser_.get(), nullptr, this, nullptr);
    browser_->Cancel();
}

void TLANViewForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : lanColumns())
        designed << c.title;
    // The translated titles come from the designed ones each time, so a second language change
    // does not look up already-translated titles.
    model_->setTitles(TranslatedColumnTitles(objectName(), ui_->grdLAN->objectName(), designed));
}

TListGridModel& TLANViewForm::LANGrid() const { return *model_; }
TListPage& TLANViewForm::LANList() const { return *list_; }
QString TLANViewForm::LogText() const { return ui_->memLAN->toPlainText(); }

void TLANViewForm::addLine(const QString& line)
{
    ui_->memLAN->appendPlainText(line);
    // The log always scrolls to its newest line.
    ui_->memLAN->verticalScrollBar()->setValue(ui_->memLAN->verticalScrollBar()->maximum());
}

void TLANViewForm::btnRefreshClick()
{
    // A click during a scan is ignored; the button is disabled as well until scanFinished.
    if (browser_->IsScanning())
        return;
    ui_->btnPing->setEnabled(false);
    ui_->btnSelect->setEnabled(false);
    hosts_.clear();
    showRows();
    ui_->memLAN->clear();
    addLine(MSG_LANSCANSTART);
    // The local address is taken once per scan, and showRows compares each host against it.
    localAddress_ = GetLocalIPAddress();
    ui_->btnRefresh->setEnabled(false);
    ui_->prgLAN->setRange(0, 0);  // busy until the first progress
    ui_->prgLAN->setVisible(true);
    setCursor(Qt::BusyCursor);
    browser_->Scan();
}

void TLANViewForm::hostFound(const TNetworkHost& host)
{
    hosts_ << host;
    showRows();
}

void TLANViewForm::showRows()
{
    // The grid is rebuilt from hosts_ on every found host; each row gets ID i+1, picture 1 for
    // this computer and 0 for others, and three texts.
    TListRows rows(3);
    rows.reserve(int(hosts_.size()));
    for (int i = 0; i < hosts_.size(); ++i) {
        const TNetworkHost& h = hosts_.at(i);
        // An empty address is never marked as this computer, even when no local address was found.
        const bool self = !h.address.isEmpty() && h.address == localAddress_;
        QString* texts = rows.append(i + 1, self ? 1 : 0);
        texts[0] = h.name;
        texts[1] = h.address;
        texts[2] = h.description;
    }
    list_->setRows(std::move(rows));
}

void TLANViewForm::scanFinished()
{
    unsetCursor();
    ui_->prgLAN->setVisible(false);
    ui_->btnRefresh->setEnabled(true);
    if (hosts_.isEmpty())
        addLine(MSG_LANSCANFINISHNOTFOUND);
    else
        addLine(MSG_LANSCANFINISHFOUND + QString::number(hosts_.size()));
}

QString TLANViewForm::selectedAddress() const
{
    const int row = list_->selectedRow();
    // Answers empty when no row is selected, and also when the selected row has no address.
    return row < 0 ? QString() : model_->text(row, kAddressColumn);
}

void TLANViewForm::btnPingClick()
{
    if (list_->selectedRow() < 0)
        return;
    const QString address = selectedAddress();
    // A selected host without an address is reported as a ping error, and nothing is logged.
    if (address.isEmpty()) {
        qvi18n::prompter().message(kCaption, MSG_LANPINGERR, MessageKind::Error);
        return;
    }
    addLine(QString());
    addLine(MSG_LANPINGSTART);
    // One ping at a time, so each finish line follows its start line.
    pinging_ = true;
    ui_->btnPing->setEnabled(false);
    browser_->Ping(address);
}

void TLANViewForm::pingFinished(bool reached)
{
    addLine(reached ? MSG_LANPINGFINISHOK : MSG_LANPINGFINISHERR);
    pinging_ = false;
    // Ping becomes available again only if a row is still selected.
    ui_->btnPing->setEnabled(list_->selectedRow() >= 0);
}

void TLANViewForm::btnSelectClick()
{
    if (!onSelect_ || list_->selectedRow() < 0)
        return;
    const QString address = selectedAddress();
    if (address.isEmpty()) {
        qvi18n::prompter().message(kCaption, MSG_LANASSERVER, MessageKind::Error);
        return;
    }
    // The callback runs before accept closes the window, so it sees the address while the window
    // still exists.
    onSelect_(address);
    accept();
}

void TLANViewForm::btnCancelClick()
{
    // During a scan Cancel stops the scan only and the window stays open; a second click closes
    // it.
    if (browser_->IsScanning())
        browser_->Cancel();
    else
        reject();
}

// Escape and the title bar's close button also reach reject, so every way of dismissing the window
// stops the browser.
void TLANViewForm::reject()
{
    browser_->Cancel();
    TranslatedWindow<QDialog>::reject();
}

// The search runs over the name, address and description columns given to setSearch.
void TLANViewForm::btnCercaComputerClick() { list_->search(ui_->edtCercaComputer->text()); }

void TLANViewForm::btnPulisciCercaComputerClick() { ui_->edtCercaComputer->clear(); }

// Selection changes only ever enable the buttons; a cleared selection leaves them as they were,
// and the handlers check the selection again.
void TLANViewForm::grdLANSelectCell()
{
    if (list_->selectedRow() < 0)
        return;
    ui_->btnPing->setEnabled(!pinging_);
    ui_->btnSelect->setEnabled(true);
}
