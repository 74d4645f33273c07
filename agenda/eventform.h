#pragma once

// The event editor: one agenda event with its participants, place, colour,
// dates, alarm lead and task state, and the log of who confirmed its alarm.
//
// The window only shows and collects; the reads, the start and end rules and
// the save are in eventformlogic.h. The caller sets EventID (-1 for a new
// event), GridRow and IsTask, may preset a new event's controls, runs the
// window and reads EventID back.

#include "agenda/eventformlogic.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace orm {
class RestClient;
}

namespace Ui {
class TEventForm;
}

struct TEventFormContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
};

class TEventForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TEventForm(TEventFormContext context, QWidget* parent = nullptr);
    ~TEventForm() override;

    // The stored event's ID; -1 for a new one. After OK on a new event: its
    // ID, 0 when the add failed, still -1 when the gate refused.
    qint64 EventID = -1;
    // The event's row in the agenda list; -1 when it has none.
    int GridRow = -1;
    // The event belongs to a project task: the Task page shows.
    bool IsTask = false;

    // Whether OK stored the event.
    bool Saved() const { return saved_; }

    // What the controls hold, and a preset of them (a new event's values).
    qvagenda::TEventDraft Draft() const;
    void SetDraft(const qvagenda::TEventDraft& draft);
    void SetStart(const QDateTime& start);
    void SetEnd(const QDateTime& end);

    void FormShow();
    void btnOKClick();
    void cbAllDayClick();

    void ApplyTranslation() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void fromChanged();
    void toChanged();
    QDateTime start() const;
    QDateTime end() const;
    void setDates(const QDateTime& start, const QDateTime& end);

    TEventFormContext context_;
    std::unique_ptr<Ui::TEventForm> ui;
    bool shown_ = false;
    bool isNew_ = true;
    bool saved_ = false;
    TRowGuard guard_{TSQLAgenda::info()};  // the Agenda row as read
    qvagenda::TLoadedEvent loaded_;  // the event as read, for a save of what was edited only
    bool settingDates_ = false;
};
