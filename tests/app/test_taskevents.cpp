// A project task's event through the agenda's event editor, in the main
// window: a new event starts as the task's request says and is stored as
// the editor's OK leaves it; an existing one opens as stored.

#include "agenda/agendapage.h"
#include "agenda/eventform.h"
#include "app/taskevents.h"
#include "data/records.h"
#include "tests/support/windowsupport.h"

#include <QLineEdit>

namespace {

class TaskEvents : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        inModal = [this](QDialog& d) {
            if (auto* form = qobject_cast<TEventForm*>(&d); form && inEditor)
                inEditor(*form);
        };
        page = InstallAgendaPage(*window);
        ASSERT_NE(page, nullptr);
    }
    std::function<void(TEventForm&)> inEditor;
    TAgendaPage* page = nullptr;
};

TEST_F(TaskEvents, NewFromTheRequestThenOpenedAsStored)
{
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);

    qvprojects::TTaskEventRequest request;
    request.title = QStringLiteral("Bridge - Survey");
    request.color = QColor(0xFF, 0x00, 0x00);
    request.dateFrom = QStringLiteral("2031-03-04T00:00:00");
    request.dateTo = QStringLiteral("2031-03-04T00:00:00");
    bool wasTask = false;
    inEditor = [&](TEventForm& form) {
        wasTask = form.IsTask;
        form.btnOKClick();
    };
    const qint64 id = EditTaskEvent(*window, request);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(wasTask);
    TSQLAgenda stored;
    ASSERT_TRUE(client->retrieve(id, stored));
    EXPECT_EQ(stored.Title, request.title);
    EXPECT_TRUE(stored.DateFrom.startsWith(QStringLiteral("2031-03-04"))) << stored.DateFrom.toStdString();
    EXPECT_TRUE(stored.AllDay);
    EXPECT_TRUE(stored.Allarm);
    EXPECT_EQ(stored.AllarmWhen, 1);
    EXPECT_EQ(stored.AllarmWhenKind, 2);
    EXPECT_TRUE(stored.TaskComplete);
    EXPECT_EQ(page->Store().size(), 1) << "the agenda page reloads after the save";

    // Opened again by its ID: the editor shows what is stored, and Cancel stores nothing.
    qvprojects::TTaskEventRequest open;
    open.eventId = id;
    QString shownTitle;
    inEditor = [&](TEventForm& form) { shownTitle = form.findChild<QLineEdit*>("edtTitle")->text(); };
    EXPECT_EQ(EditTaskEvent(*window, open), 0);
    EXPECT_EQ(shownTitle, request.title);
}

}  // namespace
