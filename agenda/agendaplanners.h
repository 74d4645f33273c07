#pragma once

// The agenda's four planner views (day, week, month, year), each a tool bar
// over a planner, all drawing one item source fed from the agenda store.
//
// An item's key is its event's ID, so a command finds its event whatever
// the re-sorts did. The four date pickers keep every view on one date; the
// commands go through the agenda page (its gate, editor, delete and rows),
// and an item the user moved, resized or renamed is stored at once, or goes
// back as it was with a message.

#include "agenda/agendaplannerlogic.h"
#include "platform/i18n/translatedwindow.h"
#include "platform/planner/plannersource.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QDateEdit;
class QLabel;
class QToolButton;
class QPushButton;
class TAgendaPage;
class TPageContext;
class TPlannerView;

namespace orm {
class RestClient;
}

// One view: its tool bar ("Edit", "Add", "Delete", "Date:", the picker,
// "Previous" and "Next") above its planner.
class TAgendaPlannerView : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    // Takes the picker into its tool bar (a new one when null).
    TAgendaPlannerView(qvagenda::AgendaView view, QDateEdit* picker, TPlannerSource& source,
                       QWidget* parent = nullptr);

    qvagenda::AgendaView View() const { return view_; }
    TPlannerView& Planner() const { return *planner_; }
    QDateEdit& Picker() const { return *picker_; }
    QPushButton& EditButton() const { return *edit_; }
    QPushButton& AddButton() const { return *add_; }
    QPushButton& DeleteButton() const { return *delete_; }
    QToolButton& PreviousButton() const { return *previous_; }
    QToolButton& NextButton() const { return *next_; }

private:
    qvagenda::AgendaView view_;
    TPlannerView* planner_ = nullptr;
    QDateEdit* picker_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* date_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
};

class TAgendaPlanners : public QObject {
    Q_OBJECT
public:
    // The pickers of the day, week, month and year views (new ones where null).
    TAgendaPlanners(TAgendaPage& page, std::function<orm::RestClient*()> client,
                    std::array<QDateEdit*, qvagenda::kAgendaViewCount> pickers, QObject* parent = nullptr);
    ~TAgendaPlanners() override;

    TPlannerSource& Source() { return source_; }
    TAgendaPlannerView& View(qvagenda::AgendaView view) const { return *views_[size_t(view)]; }
    TPlannerView& Planner(qvagenda::AgendaView view) const { return View(view).Planner(); }

    // A picker's change: every picker and planner on its date, once.
    void AggiornaPickerChange(const QDate& date);
    // Takes out of a planner's selection the events it does not draw at its date.
    void DropSelectionNotShown(TPlannerView& planner);
    // The user's change of an item: stored by the event's ID, or refused.
    bool PlannerSourceItemSave(const TPlannerItem& item);

    // The commands of one view.
    void Add(qvagenda::AgendaView view);
    void Edit(qvagenda::AgendaView view);
    void Delete(qvagenda::AgendaView view);
    void Step(qvagenda::AgendaView view, bool forward);

    void btnAgendaTodayAddClick() { Add(qvagenda::avDay); }
    void btnAgendaWeekAddClick() { Add(qvagenda::avWeek); }
    void btnAgendaMonthAddClick() { Add(qvagenda::avMonth); }
    void btnAgendaYearAddClick() { Add(qvagenda::avYear); }
    void btnAgendaTodayEditClick() { Edit(qvagenda::avDay); }
    void btnAgendaWeekEditClick() { Edit(qvagenda::avWeek); }
    void btnAgendaMonthEditClick() { Edit(qvagenda::avMonth); }
    void btnAgendaYearEditClick() { Edit(qvagenda::avYear); }
    void btnAgendaTodayDeleteClick() { Delete(qvagenda::avDay); }
    void btnAgendaWeekDeleteClick() { Delete(qvagenda::avWeek); }
    void btnAgendaMonthDeleteClick() { Delete(qvagenda::avMonth); }
    void btnAgendaYearDeleteClick() { Delete(qvagenda::avYear); }
    void btnAgendaTodayPreviousClick() { Step(qvagenda::avDay, false); }
    void btnAgendaTodayNextClick() { Step(qvagenda::avDay, true); }
    void btnAgendaWeekPreviousClick() { Step(qvagenda::avWeek, false); }
    void btnAgendaWeekNextClick() { Step(qvagenda::avWeek, true); }
    void btnAgendaMonthPreviousClick() { Step(qvagenda::avMonth, false); }
    void btnAgendaMonthNextClick() { Step(qvagenda::avMonth, true); }
    void btnAgendaYearPreviousClick() { Step(qvagenda::avYear, false); }
    void btnAgendaYearNextClick() { Step(qvagenda::avYear, true); }

private:
    void storeChanged();

    TAgendaPage& page_;
    std::function<orm::RestClient*()> client_;
    TPlannerSource source_;
    std::array<QPointer<TAgendaPlannerView>, qvagenda::kAgendaViewCount> views_;
    bool syncing_ = false;
};

// Puts the four views in the agenda's planner pages of the main window, in
// place of their placeholders, with the window's pickers in their tool bars.
TAgendaPlanners* InstallAgendaPlanners(TPageContext& window, TAgendaPage& page);
