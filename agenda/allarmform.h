#pragma once

// The alarm window: the due alarms' events, a red strip that flickers while
// the window came by itself, OK to confirm them and Cancel to leave them.
//
// It keeps the events' IDs, never alarm items, so a reload of the agenda
// while it is open cannot make it confirm another event.

#include "agenda/agendastore.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QList>

#include <memory>

class QTimer;
class TListGridModel;
class TListPage;

namespace Ui {
class TAllarmForm;
}

class TAllarmForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TAllarmForm(QWidget* parent = nullptr);
    ~TAllarmForm() override;

    // Set before the window is shown: a window that came by itself stands on
    // the desktop on its own, above every other window; one asked for from
    // the menu belongs to the main window.
    bool OnDesktop = false;
    // Applies OnDesktop to the window's style.
    void CreateParams();

    // The events listed, in order; their rows as the agenda list shows them.
    void SetEvents(const QList<const TAgendaEvent*>& events);
    QList<qint64> EventIDs() const { return ids_; }

    void StartFlicker();
    void FlickTimerTimer();
    QColor ShapeColour() const { return shapeColour_; }
    QTimer* FlickTimer() const { return flickTimer_; }
    TListGridModel& Grid() const { return *model_; }

    void ApplyTranslation() override;

private:
    void paintShape();

    std::unique_ptr<Ui::TAllarmForm> ui;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    QTimer* flickTimer_ = nullptr;
    QColor shapeColour_;
    QList<qint64> ids_;
};
