/*
 * Checks the helpers for money texts, colours and dates against tables of inputs and expected
 * results. The money tables run once in the C locale and again with the C library and Qt defaults
 * set to Italian, so an answer that follows the locale fails in the second pass. Typed amounts are
 * checked for the fault they raise, the text stored and the text shown. Date tests run under a
 * fixture that sets the process time zone to Rome and restores it afterwards.
 */
#include "data/colors.h"
#include "data/dates.h"
#include "data/numbers.h"

#include <QLocale>

#include <clocale>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// One reading case: a text and the double expected from it, where 0 also stands for a text that
// cannot be read.
struct ParseCase {
    const char* text;
    double value;
};
// Comma and point both work as the decimal mark and exponents are read, but grouping, units, hex,
// doubled signs, inf, nan and an overflowing 1e400 all give 0.
const ParseCase kParse[] = {
    {"12,5", 12.5},     {"12.5", 12.5},  {"", 0},         {"abc", 0},      {"1,234.56", 0},
    {"1.234,56", 0},    {"-3,25", -3.25}, {"+2", 2},       {" 7 ", 7},      {"1.5e3", 1500},
    {"2E-2", 0.02},     {".5", 0.5},     {"5.", 5},       {"1 000", 0},    {"12.5 EUR", 0},
    {"0x10", 0},        {"--1", 0},      {"+-1", 0},      {"inf", 0},      {"nan", 0},
    {"1e400", 0},       {"1e", 0},       {"-", 0},
};

struct FormatCase {
    const char* text;
    int decimals;
    const char* result;
};
// The expected results cut extra decimals off instead of rounding: 12.345 with 2 decimals gives
// 12.34, 19.999 with 1 gives 19.9, and -0.129 gives -0.12.
const FormatCase kFormat[] = {
    {"12.5", 2, "12.50"},  {"12.345", 2, "12.34"}, {"12,3", 2, "12.30"}, {"100", 2, "100.00"},
    {"", 2, "0.00"},       {"7.5", 0, "7."},       {"-0.129", 2, "-0.12"}, {"0.1", 3, "0.100"},
    {"19.999", 1, "19.9"}, {"1,2.345", 2, "1.2."},
};

// Texts that read as 0 because they are 0, not because they are unreadable.
const char* const kZeros[] = {"", "0", " -0,00 ", "0e5", ".0"};

// Runs all three tables under whatever locale is current; where names that pass in each failure
// message.
void expectMoneyTables(const char* where)
{
    for (const ParseCase& c : kParse) {
        const QString text = QString::fromLatin1(c.text);
        // In a reading case, the test expects the empty text to have a value while abc has none,
        // though both read as 0 here.
        EXPECT_DOUBLE_EQ(DecimalTextToFloat(text), c.value) << where << ": \"" << c.text << '"';
        // The reader that tells an unreadable text from 0 reads the same.
        EXPECT_EQ(ReadDecimalText(text).has_value(), c.value != 0 || text.isEmpty()) << where << ": \"" << c.text << '"';
    }
    // Each of these texts, with spaces, a sign, an exponent or no leading digit, must give a
    // present 0 and not an empty optional.
    for (const char* zero : kZeros)
        EXPECT_EQ(ReadDecimalText(QString::fromLatin1(zero)), std::optional<double>(0.0)) << where << ": " << zero;
    for (const FormatCase& c : kFormat)
        EXPECT_EQ(FormatDecimalText(QString::fromLatin1(c.text), c.decimals), QString::fromLatin1(c.result))
            << where << ": \"" << c.text << "\" " << c.decimals;
}

}  // namespace

TEST(Money, ReadsAndFormatsTheSameInEveryLocale)
{
    expectMoneyTables("C locale");

    // An Italian user writes 12,5 and groups thousands with points; none of
    // that may reach the stored amounts.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null when the machine lacks this locale, and the C library locale then
    // stays as it was; the Qt default below is still switched.
    std::setlocale(LC_ALL, "it_IT.UTF-8");  // when the machine has it
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    expectMoneyTables("Italian locale");
    // Both defaults go back to what they were so later tests do not run in Italian.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, before.c_str());
}

// A typed amount is stored as typed or refused, never shortened: the stored
// text is built from the digits typed, not from the nearest double (which
// writes 99999999999999.9 as ...99.91).
TEST(Money, TypedAmountsAreStoredAsTypedOrRefused)
{
    struct Case {
        const char* typed;
        AmountFault fault;
        const char* stored;
    };
    // Leading zeros are not counted, so 000123456789012345678 keeps its 18 digits;
    // 1234567890123456789 and 99999999999999999.99 both reach 19 digits and fail with Digits,
    // while -9999999999999999.99 has 18 and is kept.
    const Case cases[] = {
        {"12,5", AmountFault::None, "12.50"},
        {" -3 ", AmountFault::None, "-3.00"},
        {"+.5", AmountFault::None, "0.50"},
        {"5.", AmountFault::None, "5.00"},
        {"-0,00", AmountFault::None, "0.00"},
        {"007.100", AmountFault::None, "7.10"},
        {"99999999999999.9", AmountFault::None, "99999999999999.90"},
        {"-9999999999999.99", AmountFault::None, "-9999999999999.99"},
        {"999999999999999", AmountFault::None, "999999999999999.00"},
        {"", AmountFault::NoAmount, ""},
        {"1.234,56", AmountFault::NoAmount, ""},
        {"1e5", AmountFault::NoAmount, ""},
        {"12 EUR", AmountFault::NoAmount, ""},
        {"+-1", AmountFault::NoAmount, ""},
        {".", AmountFault::NoAmount, ""},
        {"\u0661\u0662", AmountFault::NoAmount, ""},  // digits of another script
        {"1.234", AmountFault::Decimals, ""},
        {"0,001", AmountFault::Decimals, ""},
        {"1234567890123456", AmountFault::None, "1234567890123456.00"},
        {"-9999999999999999.99", AmountFault::None, "-9999999999999999.99"},
        {"000123456789012345678", AmountFault::None, "123456789012345678.00"},
        {"1234567890123456789", AmountFault::Digits, ""},
        {"12345678901234567890", AmountFault::Digits, ""},
        {"12345678901234567890123", AmountFault::Digits, ""},
        {"9999999999999.999", AmountFault::Decimals, ""},
        {"99999999999999999.99", AmountFault::Digits, ""},
    };
    // Each typed text is read from UTF-8 so the case with non-Latin digits arrives as those
    // characters.
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const TTypedAmount amount = ReadTypedAmount(typed);
        EXPECT_EQ(amount.fault, c.fault) << c.typed;
        EXPECT_EQ(amount.stored, QString::fromLatin1(c.stored)) << c.typed;
        // What an amount field shows for a stored text: the stored form when
        // it is the same value, else the text as stored.
        EXPECT_EQ(ShownAmountText(typed), c.fault == AmountFault::None ? amount.stored
                                          : typed.isEmpty()              ? QStringLiteral("0.00")
                                                                         : typed)
            << c.typed;
    }
}

TEST(Colours, WriteUpperCaseDigitsAndReadWhatTheyCan)
{
    struct Out {
        QColor color;
        const char* text;
    };
    // Each colour is written as a hash and two upper-case hex digits per channel, and the written
    // text must read back as the same colour.
    for (const Out& c : {Out{QColor(255, 128, 0), "#FF8000"}, Out{QColor(0, 0, 0), "#000000"},
                         Out{QColor(10, 11, 12), "#0A0B0C"}, Out{QColor(Qt::white), "#FFFFFF"}}) {
        EXPECT_EQ(ColorToHtml(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(HtmlToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    }

    const QColor white(255, 255, 255);
    struct In {
        const char* text;
        QColor color;
    };
    // A hash with up to six hex digits is read, and fewer digits fill the channels in order: #FF8
    // gives red 255 from FF and green 8 from 8. Text after six digits is ignored, and a missing
    // hash or a non-hex character right after it gives white.
    const In cases[] = {
        {"#FF8000", QColor(255, 128, 0)},
        {"#ff8000", QColor(255, 128, 0)},
        {"#Ff80a0", QColor(255, 128, 160)},
        {"#FF", QColor(255, 0, 0)},
        {"#FF8", QColor(255, 8, 0)},
        {"#F", QColor(15, 0, 0)},
        {"#00FF00 and more", QColor(0, 255, 0)},
        {"#", white},
        {"", white},
        {"red", white},
        {"FF8000", white},
        {"#GG0000", white},
        {"# FF000", white},
    };
    for (const In& c : cases)
        EXPECT_EQ(HtmlToColor(QString::fromLatin1(c.text)), c.color) << '"' << c.text << '"';
}

namespace {

// Formats with milliseconds so that steps below a second can be compared as text.
QString text(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The ISO texts carry no offset; the date and time read are rebuilt with the given spec, so the
// same wall-clock reading can be taken as local time or as UTC.
QDateTime at(const char* iso, Qt::TimeSpec spec)
{
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return QDateTime(parsed.date(), parsed.time(), spec);
}

// The local clock of this process is Rome's, which changes for daylight
// saving on 31 March and 27 October 2024.
class RomeTime : public ::testing::Test {
protected:
    // tzset makes the C library reread TZ so the local clock in this process follows Rome.
    void SetUp() override
    {
        old_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Rome");
        tzset();
    }
    // Puts back the TZ value saved in SetUp and rereads it, so tests after this fixture keep the
    // old clock.
    void TearDown() override
    {
        qputenv("TZ", old_);
        tzset();
    }

private:
    QByteArray old_;
};

}  // namespace

TEST_F(RomeTime, StepsMoveTheWallClockByWholeUnits)
{
    // 7200 seconds is Rome's two-hour summer offset; any other value means the zone data is
    // missing and the date cases below cannot hold.
    ASSERT_EQ(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200) << "the Rome time zone is not installed";
    struct Case {
        int unit;
        qint32 count;
        const char* from;
        const char* to;
    };
    // Months and years land on the last day of a shorter month: 31 January plus one month gives 29
    // February in 2024 and 28 February in 2023.
    const Case cases[] = {
        {UnitMonths, 1, "2024-01-31T10:00:00", "2024-02-29T10:00:00.000"},
        {UnitMonths, 1, "2023-01-31T10:00:00", "2023-02-28T10:00:00.000"},
        {UnitMonths, -13, "2024-03-31T08:15:00", "2023-02-28T08:15:00.000"},
        {UnitYears, 1, "2024-02-29T10:30:00", "2025-02-28T10:30:00.000"},
        {UnitYears, 4, "2024-02-29T10:30:00", "2028-02-29T10:30:00.000"},
        {6 + 1, -1, "2024-02-29T10:30:00", "2023-02-28T10:30:00.000"},
        {UnitDays, -7, "2024-03-10T12:00:00", "2024-03-03T12:00:00.000"},
        {UnitSeconds, -1, "2024-01-01T00:00:00", "2023-12-31T23:59:59.000"},
        {UnitMilliseconds, 1500, "2024-05-05T10:00:00", "2024-05-05T10:00:01.500"},
        {UnitMinutes, 1440 * 3, "2024-02-27T23:30:00", "2024-03-01T23:30:00.000"},
        // Across the spring and autumn changes: a day, or 24 hours, is the same
        // time next day, never an hour off.
        {UnitDays, 1, "2024-03-30T10:00:00", "2024-03-31T10:00:00.000"},
        {UnitHours, 24, "2024-03-30T10:00:00", "2024-03-31T10:00:00.000"},
        {UnitHours, 24, "2024-10-26T10:00:00", "2024-10-27T10:00:00.000"},
        {UnitMinutes, 180, "2024-03-31T00:00:00", "2024-03-31T03:00:00.000"},
        {UnitDays, -1, "2024-10-28T00:30:00", "2024-10-27T00:30:00.000"},
    };
    // Every case runs as local time and as UTC, must give the same wall-clock text both times, and
    // must keep the spec it came in with.
    for (Qt::TimeSpec spec : {Qt::LocalTime, Qt::UTC}) {
        for (const Case& c : cases) {
            const QDateTime r = IncDateTimeUnit(c.unit, c.count, at(c.from, spec));
            EXPECT_EQ(text(r), QString::fromLatin1(c.to)) << c.from << " unit " << c.unit << " count " << c.count;
            EXPECT_EQ(r.timeSpec(), spec);
        }
    }

    // The hour the clock skips: a naive value has it, the local clock goes on.
    EXPECT_EQ(text(IncDateTimeUnit(UnitHours, 1, at("2024-03-31T01:30:00", Qt::UTC))),
              QStringLiteral("2024-03-31T02:30:00.000"));
    // Local 2:30 on 31 March does not exist, so one hour after 1:30 reaches 3:30 and the result
    // must still be valid.
    const QDateTime local = IncDateTimeUnit(UnitHours, 1, at("2024-03-31T01:30:00", Qt::LocalTime));
    EXPECT_TRUE(local.isValid());
    EXPECT_EQ(text(local), QStringLiteral("2024-03-31T03:30:00.000"));
}

TEST_F(RomeTime, SpansSplitIntoCalendarPartsAndReadInItalian)
{
    struct Case {
        const char* later;
        const char* earlier;
        int years, weeks, days, hours, minutes, seconds, ms;
        const char* text;
    };
    const Case cases[] = {
        {"2023-03-01T00:00:00", "2020-03-01T00:00:00", 3, 0, 0, 0, 0, 0, 0, "3 anni "},
        {"2024-01-01T00:00:00", "2023-12-31T00:00:00", 0, 0, 1, 0, 0, 0, 0, "1 giorno "},
        {"2022-12-31T00:00:00", "2021-01-01T00:00:00", 1, 52, 0, 0, 0, 0, 0, "1 anno 52 settimane "},
        {"2023-01-02T03:00:00", "2021-01-01T00:00:00", 2, 0, 1, 3, 0, 0, 0, "2 anni 1 giorno 3 ore "},
        // Years strictly between, then the later year when the rest holds it.
        {"2024-01-02T03:00:00", "2022-01-01T00:00:00", 2, 0, 0, 3, 0, 0, 0, "2 anni 3 ore "},
        {"2024-05-01T10:00:30", "2024-05-01T10:00:00", 0, 0, 0, 0, 0, 30, 0, ""},
        {"2024-05-09T11:01:02.250", "2024-05-01T10:00:00", 0, 1, 1, 1, 1, 2, 250,
         "1 settimana 1 giorno 1 ora 1 minuto "},
        {"2024-05-01T12:45:00", "2024-05-01T10:00:00", 0, 0, 0, 2, 45, 0, 0, "2 ore 45 minuti "},
        // Wall-clock hours: six across the night the clocks go forward.
        {"2024-03-31T04:00:00", "2024-03-30T22:00:00", 0, 0, 0, 6, 0, 0, 0, "6 ore "},
    };
    for (const Case& c : cases) {
        // Each span is split with both argument orders and must give the same parts, so the order
        // of the two times does not matter.
        for (bool swapped : {false, true}) {
            const QDateTime a = at(c.later, Qt::LocalTime);
            const QDateTime b = at(c.earlier, Qt::LocalTime);
            TTimeSpanParts p;
            p.Years = 99;  // the split clears what was there
            SplitDateTimeSpan(p, swapped ? b : a, swapped ? a : b);
            EXPECT_EQ(p.Years, c.years) << c.later;
            EXPECT_EQ(p.Weeks, c.weeks) << c.later;
            EXPECT_EQ(p.Days, c.days) << c.later;
            EXPECT_EQ(p.Hours, c.hours) << c.later;
            EXPECT_EQ(p.Minutes, c.minutes) << c.later;
            EXPECT_EQ(p.Seconds, c.seconds) << c.later;
            EXPECT_EQ(p.Milliseconds, c.ms) << c.later;
            // The cases show seconds and milliseconds never reach the text, and each part ends in
            // a space with the Italian singular or plural, as in 1 ora and 2 ore.
            EXPECT_EQ(DateTimeSpanText(p), QString::fromLatin1(c.text)) << c.later;
        }
    }
    // Midnight on 1 January of year 1 counts as one whole day, 24 × 3600 × 1000 = 86400000 ms.
    EXPECT_EQ(DateTimeToMilliseconds(at("0001-01-01T00:00:00", Qt::LocalTime)), 86400000);
    EXPECT_EQ(DateTimeToMilliseconds(at("0001-01-02T00:00:01", Qt::UTC)), 2 * 86400000LL + 1000);
    // The later time comes first and one second between the two gives a positive 1000.
    EXPECT_EQ(DateTimeSpanMs(at("2024-01-01T00:00:00", Qt::UTC), at("2023-12-31T23:59:59", Qt::UTC)), 1000);
}
