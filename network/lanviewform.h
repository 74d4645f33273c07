// The LAN View window: the servers the network browser found.
#pragma once

// The network browser window "LAN View": the Quorvel servers of the local
// network, their ping, and, when a caller wants an address, Select.
// The window stays responsive: the scan and the ping run in the browser
// (network/networkbrowser.h) off the main thread; Cancel stops a scan at once.

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TLANViewForm;
}

class TListGridModel;
class TListPage;
class TNetworkBrowser;
struct TNetworkHost;

// Shows the browser modally over `parent` with the program's browser. With
// an empty `onSelect` Select is hidden; otherwise Select hands the chosen
// row's address to it and closes the window.
void ShowLanView(QWidget* parent, std::function<void(const QString& address)> onSelect);

// Puts another way of showing the browser in place of ShowLanView's own
// (tests of its callers script it; an empty one puts the window back);
// answers the one it replaces.
using TShowLanViewFn = std::function<void(QWidget* parent, std::function<void(const QString& address)> onSelect)>;
TShowLanViewFn SetShowLanView(TShowLanViewFn show);

class TLANViewForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    // The window owns the browser.
    TLANViewForm(std::unique_ptr<TNetworkBrowser> browser, std::function<void(const QString& address)> onSelect,
                 QWidget* parent = nullptr);
    ~TLANViewForm() override;

    // Empties the grid and the text box and starts a scan.
    void btnRefreshClick();
    // Pings the selected row's address; an empty address is refused.
    void btnPingClick();
    // Hands the selected row's address to the caller and closes; an empty
    // address is refused.
    void btnSelectClick();
    // Stops a running scan (the window stays); otherwise closes.
    void btnCancelClick();
    // Looks for the box's text in the name, address and description columns
    // in turn; beeps when none has it.
    void btnCercaComputerClick();
    void btnPulisciCercaComputerClick();
    // A row selected: Ping (and Select) on until the next Refresh.
    void grdLANSelectCell();

    TListGridModel& LANGrid() const;
    TListPage& LANList() const;
    TNetworkBrowser& Browser() const { return *browser_; }
    // The progress lines of the text box.
    QString LogText() const;

    void ApplyTranslation() override;
    void reject() override;

private:
    void addLine(const QString& line);
    void hostFound(const TNetworkHost& host);
    void scanFinished();
    void pingFinished(bool reached);
    void showRows();
    QString selectedAddress() const;

    std::unique_ptr<TNetworkBrowser> browser_;
    std::function<void(const QString&)> onSelect_;
    std::unique_ptr<Ui::TLANViewForm> ui_;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QList<TNetworkHost> hosts_;
    QString localAddress_;
    bool pinging_ = false;
};
