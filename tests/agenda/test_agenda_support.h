/*
 * Shared fixtures for the agenda tests. AgendaDatabase gives each test a fresh served database in
 * a temporary directory, an in-process client and two users, and writes events, links,
 * confirmations and tasks straight into the file so a test starts from known rows. PageHarness
 * builds a TAgendaPage whose context callbacks all read the harness's own fields at the moment
 * they are called. A test can therefore change the client, the clock, the gate's answer or the
 * editor's behaviour between steps, and then read the recorded gate codes, edits and adds.
 */
#pragma once

// What the agenda tests share: a served database with two users beside the
// administrator, events made directly in the file, and an agenda page over
// a client with a recorded gate, a fixed clock and the side panel's filters.

#include "agenda/agendapage.h"
#include "agenda/agendapagelogic.h"
#include "data/messages.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "platform/orm/timestamp.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest looks up PrintTo for QString, so a failed expectation prints the text in quotes
// instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace agendatest {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// A naive wall-clock value.
inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // Built in UTC, so addDays, addSecs and comparisons between these values are never shifted by
    // the local zone's daylight-saving changes.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

class AgendaDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file sits in the fixture's temporary directory, so each test starts from an empty
        // database. `own` is the client that the tests pass in for their in-process runs.
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("agenda.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        own = served->client(false);
        userA = addUser(QStringLiteral("Alfa Anna"));
        userB = addUser(QStringLiteral("Beta Bruno"));
    }
    void TearDown() override
    {
        // The client is released before the served database it was obtained from.
        own.reset();
        served.reset();
    }

    qint64 addUser(const QString& fullName)
    {
        TSQLUsers u;
        u.FullName = fullName;
        // A failed add is reported together with the database's last error, but the test goes on
        // and gets the id exactly as returned.
        const qint64 id = db->add(u);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    // Makes a one-hour event starting at `from`, with colour #FFFFFF and priority 2. `more` runs
    // after these defaults, so it can override any of them, DateTo included. Each user is then
    // linked through one AgendaUsers row, with both ids narrowed to qint32.
    qint64 addEvent(const QString& title, const QDateTime& from, const std::function<void(TSQLAgenda&)>& more = {},
                    const QList<qint64>& users = {})
    {
        TSQLAgenda e;
        e.Title = title;
        e.DateFrom = orm::toIsoText(from);
        e.DateTo = orm::toIsoText(from.addSecs(3600));
        e.Color = QStringLiteral("#FFFFFF");
        e.Priority = 2;
        if (more)
            more(e);
        const qint64 id = db->add(e);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        for (qint64 u : users) {
            TSQLAgendaUsers au;
            au.IDEvent = qint32(id);
            au.IDUser = qint32(u);
            EXPECT_GT(db->add(au), 0);
        }
        return id;
    }
    // Writes an AgendaAllarms row for the event and the user. The delete test needs this row
    // because its trigger guards that table.
    void confirm(qint64 event, qint64 user)
    {
        TSQLAgendaAllarms a;
        a.IDEvent = qint32(event);
        a.IDUser = qint32(user);
        a.Date = QStringLiteral("2026-01-01T00:00:00");
        ASSERT_GT(db->add(a), 0);
    }
    void linkTask(qint64 event)
    {
        TSQLProjectsTasks t;
        t.IDEvent = qint32(event);
        t.Title = QStringLiteral("task");
        ASSERT_GT(db->add(t), 0);
    }
    // Reads the first column of the first row as a 64-bit integer, so the query must return at
    // least one row.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        return db->query(sql, values)->int64(0, 0);
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
    qint64 userA = 0, userB = 0;
};

// An agenda page on its own, with the side panel's filters and the home
// overview beside it, a clock the test sets and a recorded gate.
struct PageHarness {
    // showTask is checked before the page is built. Every callback captures `this` and reads a
    // field only when it is called.
    explicit PageHarness(orm::RestClient* client)
    {
        clientNow = client;
        showTask.setChecked(true);
        TAgendaPageContext context;
        context.client = [this] { return clientNow; };
        // Records each code, runs whileAsking so a test can act while the gate is being asked,
        // then returns `granted`.
        context.checkAccess = [this](int code) {
            gateCodes << code;
            if (whileAsking)
                whileAsking();
            return granted;
        };
        context.cache = &cache;
        context.clientMode = [this] { return clientMode; };
        context.userId = [this] { return userId; };
        context.overviewItems = [this] { return overviewItems; };
        context.now = [this] { return now; };
        // Both the edit and the add callbacks record their arguments and return the id that
        // `editor` gives. With no editor set they return 0, and the page receives no new event.
        context.editEvent = [this](qint64 id, int row) {
            edits << qMakePair(id, row);
            return editor ? editor(id, row) : 0;
        };
        context.addEventAt = [this](const QDateTime& start, const QDateTime& end) {
            adds << qMakePair(start, end);
            return editor ? editor(-1, -1) : 0;
        };
        context.loadStarting = [this] { ++loads; };
        page = std::make_unique<TAgendaPage>(std::move(context));
        page->AttachSidePanel(&showAll, &showTask);
        page->AttachOverview(&overview, &label);
    }

    TListGridModel& grid() const { return page->Grid(); }
    // Row ids in grid order, so tests can compare both which events are listed and their order.
    QList<qint64> ids() const
    {
        QList<qint64> r;
        for (int i = 0; i < grid().rowCount(); ++i)
            r << grid().rowId(i);
        return r;
    }
    QList<qint64> overviewIds() const
    {
        QList<qint64> r;
        // Reads the ids back from the text of column 0. A cell whose text is not a number yields
        // 0.
        for (int i = 0; i < overview.rowCount(); ++i)
            r << overview.item(i, 0)->text().toLongLong();
        return r;
    }
    int rowOf(qint64 id) const { return grid().rowOfId(id); }

    orm::RestClient* clientNow = nullptr;
    bool granted = true;
    bool clientMode = false;
    qint64 userId = 0;
    QString overviewItems = QStringLiteral("3");
    // A fixed clock, so what the page counts as past or upcoming does not depend on the day the
    // tests run.
    QDateTime now = at(2026, 6, 10, 12, 0, 0);
    QList<int> gateCodes;
    QList<QPair<qint64, int>> edits;
    QList<QPair<QDateTime, QDateTime>> adds;  // new events over a chosen range
    std::function<qint64(qint64, int)> editor;
    std::function<void()> whileAsking;
    int loads = 0;
    TPageQueryCache cache;
    QCheckBox showAll;
    QCheckBox showTask;
    QTableWidget overview;
    QLabel label;
    // Declared last, so it is destroyed first, before the check boxes, table and label it was
    // attached to.
    std::unique_ptr<TAgendaPage> page;
};

}  // namespace agendatest
