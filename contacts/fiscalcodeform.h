#pragma once

// The fiscal-code calculator window. Its texts are Italian and stay so in
// every language: it takes no part in translation.
//
// It reads the foreign states from the reference database when it is
// created, and the municipalities when they are first asked for; Calculate looks the birth place's cadastral code up there again and puts
// the code in the result box. Opened by an editor it offers "Inserisci",
// which closes it with the result OK.

#include "contacts/fiscalcode.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCalendarWidget;
class TPageContext;

namespace orm {
class Database;
}
namespace Ui {
class TFiscalCodeForm;
}

class TFiscalCodeForm : public QDialog {
    Q_OBJECT
public:
    // `archive` is the reference database (not owned); null when the file is
    // missing, which Calculate reports.
    explicit TFiscalCodeForm(orm::Database* archive, QWidget* parent = nullptr);
    ~TFiscalCodeForm() override;

    // The editors' start: names, sex, places (by folded name; nothing is
    // selected when none or several match), the date when valid; shows
    // "Inserisci".
    void SetRequest(const TFiscalCodeRequest& request);
    // The text of the result box.
    QString FiscalCode() const;
    // Both lists as the window offers them (the municipalities read first if
    // they were not yet).
    const qvfiscal::TPlaceLists& PlaceLists();
    // The Italian calendar of the birth date, made at its first use.
    QCalendarWidget* DateCalendar();

    // ---- handlers ----------------------------------------------------------
    void btnCalculateClick();
    void cmbCountryChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void error(const QString& text);

    orm::Database* archive_;
    std::unique_ptr<Ui::TFiscalCodeForm> ui;
    qvfiscal::TPlaceLists lists_;
    class TMunicipalityModel;
    TMunicipalityModel* cityModel_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

// Runs the calculator modally through `runModal` (exec() when empty). With a
// request (an editor) it answers the code when closed with "Inserisci";
// without one (the main menu) it hides "Inserisci" and answers nothing.
std::optional<QString> RunFiscalCode(orm::Database* archive, const TFiscalCodeRequest* request,
                                     const std::function<int(QDialog&)>& runModal = {}, QWidget* parent = nullptr);

// Tools > Fiscal Code of the main window.
void InstallFiscalCode(TPageContext& window);
