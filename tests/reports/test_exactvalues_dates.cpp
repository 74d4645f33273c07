// Day bounds in every zone and up to the calendar's last day: a period whose
// From is a day whose midnight the zone skips (run under TZ=America/Santiago,
// America/Asuncion and Asia/Beirut, a ctest entry each) counts what that day
// holds in the summaries, the charts and the advanced search, against a count
// made here from the stored texts; a search until 31/12/9999, typed in the
// search window, finds the rows of that day; and a warning's end that is no
// date is shown as stored.

#include "data/dates.h"
#include "data/moneysql.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "reports/reportscharts.h"
#include "reports/reportslogic.h"
#include "search/searchform.h"
#include "search/searchitemform.h"
#include "search/searchlogic.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace qvreports;
using namespace qvsearch;

class ExactValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMoneyFunction(); }
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("dates.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        http = served->client(true);
        ASSERT_NE(http, nullptr);
        TSQLUsers u;
        u.FullName = QStringLiteral("Anna");
        user = db->add(u);
        ASSERT_GT(user, 0);
    }
    void addRows(const QString& date, const QString& value)
    {
        TSQLProjectsFlows f;
        f.IDUser = qint32(user);
        f.Date = date;
        f.Value = value;
        ASSERT_GT(db->add(f), 0);
        TSQLMovements m;
        m.IDUserSender = qint32(user);
        m.Date = date;
        m.Value = value;
        ASSERT_GT(db->add(m), 0);
        TSQLAgenda e;
        e.Title = date;
        e.DateFrom = date;
        e.DateTo = date;
        ASSERT_GT(db->add(e), 0);
    }

    // The summary row of the test's user (the file has its administrator too).
    double sumOf(const std::optional<QList<TProjectsSummaryRow>>& rows, TExactAmount TProjectsSummaryRow::*column)
    {
        EXPECT_TRUE(rows);
        for (const TProjectsSummaryRow& r : rows ? *rows : QList<TProjectsSummaryRow>())
            if (r.userId == user)
                return (r.*column).toDouble();
        ADD_FAILURE() << "no row of the user";
        return -1;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> http;
    qint64 user = 0;
};

// The day of the year whose midnight the local zone skips, found from the
// system's clock alone (mktime), apart from the code under test.
std::optional<QDate> skippedMidnight(int year)
{
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = d.month() - 1;
        t.tm_mday = d.day();
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        std::tm back{};
        localtime_r(&when, &back);
        if (back.tm_hour != 0 || back.tm_mday != d.day())
            return d;
    }
    return std::nullopt;
}

TEST_F(ExactValues, ChangeDayPeriodsCountWhatTheDayHolds)
{
    const QString zone = qEnvironmentVariable("TZ");
    const std::optional<QDate> found = skippedMidnight(2022);
    if (zone.isEmpty())
        GTEST_SKIP() << "run under a zone that skips a midnight (ctest runs it under three)";
    ASSERT_TRUE(found) << zone.toStdString();
    const QDate day = *found;
    SCOPED_TRACE((zone + QLatin1Char(' ') + day.toString(Qt::ISODate)).toStdString());
    EXPECT_EQ(DayFirstInstant(day).date(), day);
    EXPECT_NE(DayFirstInstant(day).time(), QTime(0, 0));
    EXPECT_EQ(DayFirstBound(day).size(), 19);

    // Amounts of distinct bits, so each sum names the rows it took.
    const QString iso = day.toString(Qt::ISODate);
    const QString before = day.addDays(-1).toString(Qt::ISODate);
    const QString after = day.addDays(1).toString(Qt::ISODate);
    const QList<QPair<QString, int>> rows = {
        {before + QStringLiteral("T12:00:00"), 1},
        {before + QStringLiteral("T23:00:00"), 2},
        {DayFirstBound(day), 4},
        {iso + QStringLiteral("T12:00:00"), 8},
        {iso + QStringLiteral("T23:59:59"), 16},
        {after + QStringLiteral("T12:00:00"), 32},
    };
    for (const auto& r : rows)
        addRows(r.first, QString::number(r.second));
    const auto expected = [&rows](const QDate& from, const QDate& to) {
        int sum = 0;
        for (const auto& r : rows) {
            const QDate d = QDate::fromString(r.first.left(10), Qt::ISODate);
            if (d >= from && d <= to)
                sum += r.second;
        }
        return double(sum);
    };

    const QDate periods[][2] = {{day, day}, {day.addDays(-1), day}, {day, day.addDays(1)}, {day.addDays(1), day}};
    for (const auto& p : periods) {
        SCOPED_TRACE((p[0].toString(Qt::ISODate) + QStringLiteral("..") + p[1].toString(Qt::ISODate)).toStdString());
        const TPeriod period = ReportPeriod(p[0], p[1]);
        const QDate first = std::min(p[0], p[1]), last = std::max(p[0], p[1]);
        const auto summary = LoadProjectsSummary(*http, period.from, period.to, false);
        EXPECT_EQ(sumOf(summary, &TProjectsSummaryRow::withdrawals), expected(first, last));
        EXPECT_EQ(sumOf(summary, &TProjectsSummaryRow::movements), expected(first, last));
    }

    // The chart from the day before to two days after: three buckets, the
    // day before, the day, and the last two days; each what its days hold.
    TProjectsChartRequest request;
    const TPeriod four = ReportPeriod(day.addDays(-1), day.addDays(2));
    request.from = four.from;
    request.to = four.to;
    request.filter = 1;  // withdrawals
    const auto chart = BuildProjectsChart(*http, request);
    ASSERT_TRUE(chart);
    ASSERT_FALSE(chart->series.isEmpty());
    const QList<QPointF> points = chart->series.front().points;
    ASSERT_EQ(points.size(), 3) << chart->text().toStdString();
    EXPECT_EQ(points[0].y(), expected(day.addDays(-1), day.addDays(-1)));
    EXPECT_EQ(points[1].y(), expected(day, day));
    EXPECT_EQ(points[2].y(), expected(day.addDays(1), day.addDays(2)));

    // The advanced search: agenda events starting on that day.
    TConditionInput in;
    in.kind = vkDate;
    in.valueOperator = 0;  // "="
    in.date = day;
    const TSqlPiece condition = TConditionBuilder::Build(QStringLiteral("Agenda.DateFrom CONDITION"), in);
    QList<TSearchHit> hits;
    ASSERT_TRUE(RunSearch(*http, TSearchQueryBuilder::Build(3, false, {{300, condition}}, {}), hits).ok);
    QStringList titles;
    for (const TSearchHit& h : hits)
        titles << h.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{DayFirstBound(day), iso + QStringLiteral("T12:00:00"),
                                   iso + QStringLiteral("T23:59:59")}));
}

// The calendar's last day: its bounds stay 19-character dates, and the
// search window finds what that day holds when "<=" 31/12/9999 is typed.
TEST_F(ExactValues, TheLastDayOfTheCalendarIsAnInclusiveBound)
{
    const QDate last(9999, 12, 31);
    EXPECT_EQ(DayLastBound(last), QStringLiteral("9999-12-31T23:59:59"));
    EXPECT_EQ(DayFirstBound(last).size(), 19);
    EXPECT_TRUE(DayFirstBound(last).startsWith(QStringLiteral("9999-12-31T")));
    EXPECT_EQ(ReportPeriod(last, last).to, DayLastSecond(last));

    for (const char* date : {"9999-12-31T23:59:59", "9999-12-31T00:00:00", "2026-01-01T10:00:00"})
        addRows(QString::fromLatin1(date), QStringLiteral("1"));
    const auto summary = LoadProjectsSummary(*http, ReportPeriod(last, last).from, ReportPeriod(last, last).to, false);
    EXPECT_EQ(sumOf(summary, &TProjectsSummaryRow::withdrawals), 2.0);

    qvtest::ScriptedPrompter prompter;
    TSearchFormContext context;
    orm::RestClient* client = http.get();
    context.client = [client] { return client; };
    context.mayRead = [](int) { return true; };
    context.openRecord = [](int, qint64) { return true; };
    TSearchForm form(context);
    form.resize(840, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TSearchAdvancedItemForm* row = form.Items()[0];
    row->ItemEntry(313)->trigger();  // agenda, From
    row->findChild<QComboBox*>(QStringLiteral("cmbSearchHowOperations"))->setCurrentIndex(4);  // "<="
    auto* date = row->findChild<QDateEdit*>(QStringLiteral("edtSearchWhatDate"));
    date->setFocus();
    for (const auto& [section, typed] : {std::pair{QDateTimeEdit::DaySection, "31"},
                                         std::pair{QDateTimeEdit::MonthSection, "12"},
                                         std::pair{QDateTimeEdit::YearSection, "9999"}}) {
        date->setSelectedSection(section);
        QTest::keyClicks(date, QString::fromLatin1(typed));
    }
    ASSERT_EQ(date->date(), last);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnSearch")), Qt::LeftButton);
    EXPECT_TRUE(prompter.shownOf(qvtest::ScriptedPrompter::What::Message).isEmpty());
    EXPECT_EQ(form.Grid().rowCount(), 3);

    // ">" the day before finds the two of the last day.
    row->findChild<QComboBox*>(QStringLiteral("cmbSearchHowOperations"))->setCurrentIndex(1);
    date->setDate(last.addDays(-1));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnSearch")), Qt::LeftButton);
    EXPECT_EQ(form.Grid().rowCount(), 2);
}

// A project listed in the warnings whose end is no date shows it as stored,
// marked, never as another day or as nothing.
TEST_F(ExactValues, AWarningShowsAnUnreadableEndAsStored)
{
    TSQLProjects p;
    p.Title = QStringLiteral("odd end");
    p.DateFrom = QStringLiteral("2026-05-02T00:00:00");
    p.DateTo = QStringLiteral("01/05/2026");
    ASSERT_GT(db->add(p), 0);
    const TPeriod period = ReportPeriod(QDate(2026, 5, 1), QDate(2026, 5, 31));
    const auto rows = LoadInvoiceWarnings(*http, period.from, period.to);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->front().from, QStringLiteral("02/05/2026"));
    EXPECT_EQ(rows->front().to, UnreadableDateText(QStringLiteral("01/05/2026")));
    EXPECT_EQ(UnreadableDateTipOf(rows->front().to), UnreadableDateTip(QStringLiteral("01/05/2026")));
    EXPECT_EQ(UnreadableDateTipOf(rows->front().from), QString());
}

}  // namespace
