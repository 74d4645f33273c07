// iCalendar files to agenda events, with the local zone fixed to Rome.

#include "import/filewriters.h"
#include "import/icalendar.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace qvintake;

namespace {

// Points TZ at Europe/Rome and calls tzset, so local-time conversions in these tests use Rome.
// TearDown puts back the value read in SetUp.
class ICalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Rome");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", previous_);
        tzset();
    }
    QByteArray previous_;
};

// Wraps one event's property lines in VEVENT and VCALENDAR with CRLF line ends. Passing false
// leaves out the closing END:VCALENDAR.
QByteArray calendar(const QByteArray& event, bool end = true)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n" + event + "END:VEVENT\r\n"
           + (end ? "END:VCALENDAR\r\n" : "");
}

}  // namespace

TEST_F(ICalendar, TimesBecomeLocalWallClockAndDatesAllDay)
{
    struct Case {
        const char* name;
        QByteArray event;
        QString from, to;
        bool allDay;
    };
    // In Rome, UTC+1 in winter, 08:30Z becomes 09:30; after the spring change it is UTC+2, so
    // 01:00Z becomes 03:00. New York's 09:30 is 14:30Z, which is 15:30 in Rome; the Windows zone
    // name gives the same in July. An unknown TZID is read as local wall clock. With no usable
    // end, the end is start plus 17 seconds; this covers no end at all, an end before the start,
    // and the huge duration. An all-day event ends at 23:55 on the day before DTEND.
    const Case cases[] = {
        {"UTC", "DTSTART:20240115T083000Z\r\nDTEND:20240115T093000Z\r\n", "2024-01-15T09:30:00",
         "2024-01-15T10:30:00", false},
        {"UTC across the spring change", "DTSTART:20240331T010000Z\r\nDTEND:20240331T020000Z\r\n",
         "2024-03-31T03:00:00", "2024-03-31T04:00:00", false},
        {"TZID Rome", "DTSTART;TZID=Europe/Rome:20240115T093000\r\nDTEND;TZID=Europe/Rome:20240115T100000\r\n",
         "2024-01-15T09:30:00", "2024-01-15T10:00:00", false},
        {"TZID New York", "DTSTART;TZID=America/New_York:20240115T093000\r\n"
                          "DTEND;TZID=America/New_York:20240115T103000\r\n",
         "2024-01-15T15:30:00", "2024-01-15T16:30:00", false},
        {"Windows zone name", "DTSTART;TZID=\"Eastern Standard Time\":20240715T093000\r\nDURATION:PT1H30M\r\n",
         "2024-07-15T15:30:00", "2024-07-15T17:00:00", false},
        {"unknown TZID", "DTSTART;TZID=Mars/Olympus:20240115T093000\r\n", "2024-01-15T09:30:00",
         "2024-01-15T09:30:17", false},
        {"floating", "DTSTART:20240115T093000\r\nDTEND:20240115T094500\r\n", "2024-01-15T09:30:00",
         "2024-01-15T09:45:00", false},
        {"one day", "DTSTART;VALUE=DATE:20240115\r\n", "2024-01-15T00:00:00", "2024-01-15T23:55:00", true},
        {"three days", "DTSTART;VALUE=DATE:20240115\r\nDTEND;VALUE=DATE:20240118\r\n", "2024-01-15T00:00:00",
         "2024-01-17T23:55:00", true},
        {"two days by duration", "DTSTART;VALUE=DATE:20240115\r\nDURATION:P2D\r\n", "2024-01-15T00:00:00",
         "2024-01-16T23:55:00", true},
        {"duration wrapping to 17 hours", "DTSTART:20240115T093000\r\nDURATION:P213503982334602D\r\n",
         "2024-01-15T09:30:00", "2024-01-15T09:30:17", false},
        {"end before start", "DTSTART:20240115T093000\r\nDTEND:20240115T080000\r\n", "2024-01-15T09:30:00",
         "2024-01-15T09:30:17", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiCalendar cal;
        QString error;
        ASSERT_TRUE(cal.LoadFromBytes(calendar(c.event), &error)) << error.toStdString();
        ASSERT_EQ(cal.Count(), 1);
        const TSQLAgenda a = EventFromCalendar(*cal.Item(0));
        EXPECT_EQ(a.DateFrom, c.from);
        EXPECT_EQ(a.DateTo, c.to);
        EXPECT_EQ(a.AllDay, c.allDay);
        // Every imported event gets Priority 2 and Kind 0.
        EXPECT_EQ(a.Priority, 2);
        EXPECT_EQ(a.Kind, 0);
    }
}

TEST_F(ICalendar, TextsAreUnfoldedUnescapedAndNeverTakenFromNestedParts)
{
    TiCalendar cal;
    QString error;
    // Lines end with a bare LF here, and the first event is followed by a second one with only a
    // start.
    ASSERT_TRUE(cal.LoadFromBytes("BEGIN:VCALENDAR\nBEGIN:VEVENT\n"
                                  "DTSTART:20240115T093000\n"
                                  "SUMMARY:Move DTEND to Friday\\, maybe\n"
                                  "DESCRIPTION:first\\nsecond line is lo\n ng\n"
                                  "stray text\n"
                                  "LOCATION:Sala \\; piano 2\n"
                                  "RRULE:FREQ=WEEKLY;COUNT=3\n"
                                  "BEGIN:VALARM\nDESCRIPTION:Reminder\nTRIGGER:-PT15M\nSUMMARY:Alarm\nEND:VALARM\n"
                                  "END:VEVENT\n"
                                  "BEGIN:VEVENT\nDTSTART:20240116T100000\nEND:VEVENT\nEND:VCALENDAR\n",
                                  &error))
        << error.toStdString();
    ASSERT_EQ(cal.Count(), 2);
    const TiCalendarItem& e = *cal.Item(0);
    // The escaped comma is unescaped. "DTEND" inside the summary text sets no end, which is why
    // End keeps the 17-second default.
    EXPECT_EQ(e.Summary, QStringLiteral("Move DTEND to Friday, maybe"));
    EXPECT_EQ(e.End, QStringLiteral("2024-01-15T09:30:17"));
    // "\n" becomes a line break, and the folded line starting with a space is joined without its
    // space. The line without a property name is appended to the description on a new line. The
    // VALARM's DESCRIPTION and SUMMARY are not taken.
    EXPECT_EQ(e.Description, QStringLiteral("first\nsecond line is long\nstray text"));
    EXPECT_EQ(e.Location, QStringLiteral("Sala ; piano 2"));
    EXPECT_EQ(e.RecurrenceRule, QStringLiteral("FREQ=WEEKLY;COUNT=3"));
    EXPECT_TRUE(cal.Item(1)->Summary.isEmpty());
}

TEST_F(ICalendar, AnUnreadableDateLeavesItsEventOut)
{
    TiCalendar cal;
    QString error;
    // A seven-digit date makes the whole load fail, and the error text quotes the value.
    EXPECT_FALSE(cal.LoadFromBytes(calendar("DTSTART:2024011\r\n"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("2024011"))) << error.toStdString();
    // 30 February is refused too.
    EXPECT_FALSE(cal.LoadFromBytes(calendar("DTSTART:20240230T100000\r\n"), &error));
}
