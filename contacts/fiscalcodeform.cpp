#include "contacts/fiscalcodeform.h"

#include "frame/pagecontext.h"
#include "platform/i18n/prompter.h"
#include "ui_fiscalcodeform.h"

#include <QAbstractListModel>
#include <QCalendarWidget>
#include <QStyle>
#include <QTimer>
#include <QEvent>
#include <QLayout>
#include <QListView>
#include <QPushButton>

#include <utility>

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// The calendar of the birth date, in Italian, with the button that goes back
// to today. The calendar measures only its own rows, and the drop-down takes
// its size from it: the button's room is added, or it would cover the last
// week.
class TItalianCalendar final : public QCalendarWidget {
public:
    explicit TItalianCalendar(QWidget* parent = nullptr) : QCalendarWidget(parent)
    {
        setLocale(QLocale(QLocale::Italian, QLocale::Italy));
        setFirstDayOfWeek(Qt::Monday);
        setGridVisible(true);
        today_ = new QPushButton(QStringLiteral("Oggi"), this);
        today_->setObjectName(QStringLiteral("btnToday"));
        connect(today_, &QPushButton::clicked, this, [this] {
            setSelectedDate(QDate::currentDate());
            Q_EMIT clicked(QDate::currentDate());
        });
        if (layout())
            layout()->addWidget(today_);
    }

    QSize sizeHint() const override { return QCalendarWidget::sizeHint() + QSize(0, buttonRoom()); }
    QSize minimumSizeHint() const override { return QCalendarWidget::minimumSizeHint() + QSize(0, buttonRoom()); }

private:
    int buttonRoom() const
    {
        const int spacing = layout() ? layout()->spacing() : 0;
        return today_->sizeHint().height() +
               (spacing >= 0 ? spacing : style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
    }

    QPushButton* today_ = nullptr;
};

}  // namespace

// The municipalities as the drop-down list shows them, straight from the
// loaded vector: the list holds some eight thousand entries, which a model of
// items would copy once more at every opening.
//
// Reading them costs more than the rest of the window, and most openings
// never look at them, so they are read when something first asks the model
// for its rows (the drop-down, a key typed into the field, the editors'
// preset, Calculate). The drop-down and its list ask for nothing before they
// are used, so the rows arrive before anyone has seen the model empty and no
// change needs announcing.
class TFiscalCodeForm::TMunicipalityModel final : public QAbstractListModel {
public:
    TMunicipalityModel(const std::vector<qvfiscal::TMunicipality>& rows, QObject* parent)
        : QAbstractListModel(parent), rows_(rows)
    {
    }
    // `read` fills the vector the model shows; it runs once, before the
    // first question about the rows is answered.
    void ReadOnFirstUse(std::function<void()> read) { read_ = std::move(read); }
    void Read() const
    {
        if (read_)
            std::exchange(read_, nullptr)();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        Read();
        return int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_.size()))
            return {};
        // What leaves the model is a text of its own: the entries' texts
        // live in the lists' block, which goes with the window.
        const auto& m = rows_[size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString(m.display.constData(), m.display.size());
        if (role == Qt::UserRole)
            return QString(m.code.constData(), m.code.size());
        return {};
    }

private:
    const std::vector<qvfiscal::TMunicipality>& rows_;
    mutable std::function<void()> read_;
};

TFiscalCodeForm::TFiscalCodeForm(orm::Database* archive, QWidget* parent)
    : QDialog(parent, Qt::Tool), archive_(archive), ui(std::make_unique<Ui::TFiscalCodeForm>())
{
    ui->setupUi(this);
    ui->btnInsert->hide();
    ui->cmbDate->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    // The calendar is made once the window shows, or at the first key or
    // press on the field: building it costs more than the rest of the window.
    ui->cmbDate->installEventFilter(this);
    ui->cmbDate->setDate(QDate::currentDate());
    ui->cmbSex->setCurrentIndex(0);
    // Measuring thousands of entries for the width would slow every opening.
    ui->cmbCity->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cmbCity->setMinimumContentsLength(28);
    ui->cmbCountry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cmbCountry->setMinimumContentsLength(28);

    if (archive_) {
        if (auto states = qvfiscal::LoadStates(*archive_))
            lists_.states = std::move(*states);
    }
    if (lists_.states.isEmpty())
        lists_.states << qvfiscal::kItaly;
    ui->cmbCountry->addItems(lists_.states);
    ui->cmbCountry->setCurrentIndex(int(lists_.states.indexOf(qvfiscal::kItaly)));
    cityModel_ = new TMunicipalityModel(lists_.municipalities, ui->cmbCity);
    ui->cmbCity->setModel(cityModel_);
    // Every Italian municipality is in the list: rows of one height let the
    // drop-down open and scroll without measuring each of them.
    for (QComboBox* box : {ui->cmbCity, ui->cmbCountry})
        if (auto* list = qobject_cast<QListView*>(box->view()))
            list->setUniformItemSizes(true);
    // A preselected first entry would compute someone's code for the wrong place.
    ui->cmbCity->setCurrentIndex(-1);
    // The field's size comes from its minimum contents length, not from its
    // rows, and the combo box keeps it once measured: measured now, before
    // the rows are read on first use, so laying the window out reads none.
    ui->cmbCity->sizeHint();
    ui->cmbCity->minimumSizeHint();
    if (archive_)
        cityModel_->ReadOnFirstUse([this] { qvfiscal::LoadMunicipalities(*archive_, lists_); });

    connect(ui->btnCalculate, &QPushButton::clicked, this, &TFiscalCodeForm::btnCalculateClick);
    connect(ui->btnInsert, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmbCountry, &QComboBox::currentIndexChanged, this, &TFiscalCodeForm::cmbCountryChange);
}

TFiscalCodeForm::~TFiscalCodeForm() = default;

const qvfiscal::TPlaceLists& TFiscalCodeForm::PlaceLists()
{
    cityModel_->Read();
    return lists_;
}

void TFiscalCodeForm::SetRequest(const TFiscalCodeRequest& request)
{
    ui->edtFirstName->setText(request.firstName);
    ui->edtLastName->setText(request.lastName);
    ui->cmbSex->setCurrentIndex(request.sex.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ? 1 : 0);
    ui->cmbCountry->setCurrentIndex(qvfiscal::FindPlace(lists_.states, request.birthCountry));
    ui->cmbCity->setCurrentIndex(qvfiscal::FindMunicipality(PlaceLists().municipalities, request.birthCity));
    if (request.birthDate.isValid())
        ui->cmbDate->setDate(request.birthDate);
    cmbCountryChange();
    ui->btnInsert->show();
}

QCalendarWidget* TFiscalCodeForm::DateCalendar()
{
    if (!calendar_) {
        calendar_ = new TItalianCalendar(ui->cmbDate);
        ui->cmbDate->setCalendarWidget(calendar_);
    }
    return calendar_;
}

void TFiscalCodeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Made once the window shows: made by the press on the field's arrow, it
    // would come too late for that press to open it.
    if (!calendar_)
        QTimer::singleShot(0, this, [this] { DateCalendar(); });
}

bool TFiscalCodeForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cmbDate && !calendar_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        DateCalendar();
    return QDialog::eventFilter(watched, event);
}

QString TFiscalCodeForm::FiscalCode() const { return ui->edtFiscalCode->text(); }

void TFiscalCodeForm::cmbCountryChange()
{
    ui->cmbCity->setEnabled(ui->cmbCountry->currentText() == qvfiscal::kItaly);
}

void TFiscalCodeForm::error(const QString& text)
{
    qvi18n::prompter().message(kCaption, text, qvi18n::MessageKind::Error);
}

void TFiscalCodeForm::btnCalculateClick()
{
    if (!archive_) {
        error(QStringLiteral("Impossibile trovare l'archivio. Non è possibile calcolare il codice fiscale."));
        return;
    }
    const QChar sex = ui->cmbSex->currentText() == QLatin1String("M") ? QLatin1Char('M') : QLatin1Char('F');
    std::optional<QString> place;
    if (ui->cmbCountry->currentText() == qvfiscal::kItaly) {
        const int city = ui->cmbCity->currentIndex();
        if (city < 0) {
            qvi18n::prompter().message(kCaption, QStringLiteral("Selezionare il comune."),
                                       qvi18n::MessageKind::Warning);
            return;
        }
        place = qvfiscal::MunicipalityCode(*archive_, ui->cmbCity->itemData(city).toString());
        if (!place) {
            error(QStringLiteral(
                "Impossibile trovare il codice del comune. Non è possibile calcolare il codice fiscale."));
            return;
        }
    } else {
        place = qvfiscal::StateCode(*archive_, ui->cmbCountry->currentText());
        if (!place) {
            error(QStringLiteral(
                "Impossibile trovare il codice dello stato. Non è possibile calcolare il codice fiscale."));
            return;
        }
    }
    const QDate d = ui->cmbDate->date();
    ui->edtFiscalCode->setText(qvfiscal::ComputeFiscalCode(ui->edtLastName->text(), ui->edtFirstName->text(), sex,
                                                           *place, d.year(), d.month(), d.day()));
}

std::optional<QString> RunFiscalCode(orm::Database* archive, const TFiscalCodeRequest* request,
                                     const std::function<int(QDialog&)>& runModal, QWidget* parent)
{
    TFiscalCodeForm form(archive, parent);
    if (request)
        form.SetRequest(*request);
    const int result = runModal ? runModal(form) : form.exec();
    if (!request || result != QDialog::Accepted)
        return std::nullopt;
    return form.FiscalCode();
}

void InstallFiscalCode(TPageContext& window)
{
    window.SetFiscalCodeHook([&window] {
        RunFiscalCode(window.ArchiveClient(), nullptr, [&window](QDialog& d) { return window.ExecModal(d); },
                      &window.PageWindow());
    });
}
