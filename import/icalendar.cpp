#include "import/icalendar.h"

#include "import/icalzones.h"
#include "import/importfile.h"
#include "import/librarytexts.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace qvintake {

namespace {

// An event without an end, or one whose end comes first, lasts this long.
constexpr int kShortestEventSeconds = 17;

// Naive wall-clock times are carried as UTC so that no arithmetic ever
// meets a daylight-saving change.
QDateTime naive(const QDate& d, const QTime& t)
{
    return QDateTime(d, t, QTimeZone::utc());
}

QString iso(const QDateTime& naiveTime)
{
    return IsoDateTimeText(naiveTime.date(), naiveTime.time());
}

QDateTime fromIso(const QString& text)
{
    // The form iso() writes is read by hand; anything else as Qt reads it.
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':') {
        int n[6] = {};
        const int at[6] = {0, 5, 8, 11, 14, 17};
        bool digits = true;
        for (int k = 0; k < 6 && digits; ++k) {
            for (int i = at[k]; i < (k == 0 ? 4 : at[k] + 2); ++i) {
                const char16_t c = text[i].unicode();
                digits = digits && c >= u'0' && c <= u'9';
                n[k] = n[k] * 10 + (c - u'0');
            }
        }
        const QDate d(n[0], n[1], n[2]);
        const QTime t(n[3], n[4], n[5]);
        if (digits && d.isValid() && t.isValid())
            return naive(d, t);
    }
    return naive(QDate::fromString(text.left(10), Qt::ISODate), QTime::fromString(text.mid(11), Qt::ISODate));
}

// A VTIMEZONE's local date-time ("19701004T020000"), carried as UTC; invalid when it is none.
QDateTime naiveOfValue(const QString& value)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:[Tt](\\d{2})(\\d{2})(\\d{2}))?[Zz]?$"));
    const QRegularExpressionMatch m = pattern.match(value.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return d.isValid() && t.isValid() ? naive(d, t) : QDateTime();
}

// A content line: NAME *(;PARAM) : value, the name at the start of the line.
struct Property {
    QString name;  // upper case
    bool known = false;  // a name RFC 5545 or RFC 7986 gives
    QString tzid;
    bool dateValue = false;  // VALUE=DATE
    QString value;
};

// The properties of RFC 5545 and RFC 7986 in capitals, sorted; every line
// of a calendar looks its name up here.
const std::vector<QString>& knownPropertyNames()
{
    static const std::vector<QString> known = [] {
        std::vector<QString> names;
        for (const char* n :
             {"BEGIN", "END", "CALSCALE", "METHOD", "PRODID", "VERSION", "ATTACH", "CATEGORIES", "CLASS", "COMMENT",
              "DESCRIPTION", "GEO", "LOCATION", "PERCENT-COMPLETE", "PRIORITY", "RESOURCES", "STATUS", "SUMMARY",
              "COMPLETED", "DTEND", "DUE", "DTSTART", "DURATION", "FREEBUSY", "TRANSP", "TZID", "TZNAME",
              "TZOFFSETFROM", "TZOFFSETTO", "TZURL", "ATTENDEE", "CONTACT", "ORGANIZER", "RECURRENCE-ID",
              "RELATED-TO", "URL", "UID", "EXDATE", "RDATE", "RRULE", "ACTION", "REPEAT", "TRIGGER", "CREATED",
              "DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "REQUEST-STATUS", "NAME", "REFRESH-INTERVAL", "SOURCE",
              "COLOR", "IMAGE", "CONFERENCE"})
            names.push_back(QString::fromLatin1(n));
        std::sort(names.begin(), names.end());
        return names;
    }();
    return known;
}

// The line is read as bytes: its name and parameters are ASCII by the
// grammar, and only the value and a TZID are made text. A known name comes
// from the list above rather than as a new text on every line.
bool parseProperty(QByteArrayView line, Property* p)
{
    // The name: letters, digits and "-" from the start of the line.
    qsizetype end = 0;
    while (end < line.size()) {
        const char c = line[end];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            break;
        ++end;
    }
    if (end == 0 || end >= line.size() || (line[end] != ':' && line[end] != ';'))
        return false;
    const QLatin1StringView name(line.first(end));
    const std::vector<QString>& known = knownPropertyNames();
    const auto at = std::lower_bound(known.begin(), known.end(), name, [](const QString& k, QLatin1StringView n) {
        return k.compare(n, Qt::CaseInsensitive) < 0;
    });
    p->known = at != known.end() && at->compare(name, Qt::CaseInsensitive) == 0;
    p->name = p->known ? *at : QString(name).toUpper();
    qsizetype i = end;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            break;
    }
    if (i >= line.size())
        return false;
    p->value = QString::fromUtf8(line.sliced(i + 1));
    for (QByteArrayView params = line.sliced(end, i - end); !params.isEmpty();) {
        const qsizetype semi = params.indexOf(';');
        const QByteArrayView param = semi < 0 ? params : params.first(semi);
        params = semi < 0 ? QByteArrayView() : params.sliced(semi + 1);
        const qsizetype eq = param.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArrayView key = param.first(eq).trimmed();
        QByteArrayView value = param.sliced(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        if (key.compare("TZID", Qt::CaseInsensitive) == 0)
            p->tzid = QString::fromUtf8(value);
        else if (key.compare("VALUE", Qt::CaseInsensitive) == 0)
            p->dateValue = value.compare("DATE", Qt::CaseInsensitive) == 0;
    }
    return true;
}

// "P1W", "P2DT3H", "-PT15M": seconds; false when it is none.
bool readDuration(const QString& text, qint64* seconds)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?)P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch() || text.trimmed().size() < 3)
        return false;
    // Each part is bounded before it is scaled, so a long run of digits can never overflow the sum.
    constexpr qint64 limit = qint64(100) * 366 * 86400;
    constexpr qint64 unit[] = {7 * 86400, 86400, 3600, 60, 1};
    qint64 s = 0;
    for (int part = 0; part < 5; ++part) {
        const QString digits = m.captured(part + 2);
        if (digits.isEmpty())
            continue;
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        if (!ok || n > limit)
            return false;
        s += n * unit[part];
    }
    if (s > limit)
        return false;
    *seconds = m.captured(1) == QLatin1String("-") ? -s : s;
    return true;
}

// The date-time of a value with its TZID (see ReadICalDateTime); `floating`
// tells a TZID that no zone resolves.
bool readDateTime(const QString& value, const QString& tzid, TZoneResolver& zones, QString* local, bool* isDate,
                  bool* floating)
{
    // "yyyyMMdd", "yyyyMMddTHHmmss" or "yyyyMMddTHHmmssZ", read by hand: a
    // calendar holds a few of these per event.
    const QString v = value.trimmed();
    const auto digits = [&](qsizetype from, qsizetype count, int* out) {
        int n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = v[i].unicode();
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        *out = n;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool utcMark = v.size() == 16 && (v[15] == QLatin1Char('Z') || v[15] == QLatin1Char('z'));
    if ((v.size() != 8 && v.size() != 15 && !utcMark) || !digits(0, 4, &year) || !digits(4, 2, &month)
        || !digits(6, 2, &day))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    *isDate = v.size() == 8;
    if (*isDate) {
        *local = iso(naive(date, QTime(0, 0)));
        return true;
    }
    if ((v[8] != QLatin1Char('T') && v[8] != QLatin1Char('t')) || !digits(9, 2, &hour) || !digits(11, 2, &minute)
        || !digits(13, 2, &second))
        return false;
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return false;
    std::optional<QDateTime> utc;
    if (utcMark)
        utc = QDateTime(date, time, QTimeZone::utc());
    else if (!tzid.isEmpty())
        utc = zones.ToUtc(date, time, tzid);
    if (!utc) {
        // Floating, or a zone nothing resolves: as written.
        *floating = !tzid.isEmpty() && !utcMark;
        *local = iso(naive(date, time));
        return true;
    }
    const QDateTime here = utc->toLocalTime();
    *local = iso(naive(here.date(), here.time()));
    return true;
}

// The date-times of one file, each value read once with its TZID: a
// calendar repeats the same few, and a zone's conversion costs more than the
// rest of its event. Only what was read is kept (a value that is no
// date-time ends the import).
class TDateTimeMemo {
public:
    bool read(const QString& value, const QString& tzid, TZoneResolver& zones, QString* local, bool* isDate,
              bool* floating)
    {
        const QPair<QString, QString> key(value, tzid);
        auto it = read_.constFind(key);
        if (it == read_.constEnd()) {
            Read r;
            if (!readDateTime(value, tzid, zones, &r.local, &r.isDate, &r.floating))
                return false;
            if (read_.size() >= kKept)
                read_.clear();
            it = read_.insert(key, r);
        }
        *local = it->local;
        *isDate = it->isDate;
        *floating = it->floating;
        return true;
    }

private:
    struct Read {
        QString local;
        bool isDate = false;
        bool floating = false;
    };
    static constexpr qsizetype kKept = 1 << 16;
    QHash<QPair<QString, QString>, Read> read_;
};

// The offset of "+1000", "-0530" or "+013045" in seconds; false when it is none.
bool readUtcOffset(const QString& text, int* seconds)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-])(\\d{2})(\\d{2})(\\d{2})?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int s = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toInt();
    *seconds = m.captured(1) == QLatin1String("-") ? -s : s;
    return true;
}

// The file's VTIMEZONE components, read before the events (a file may put
// them anywhere).
void collectFileZones(const QByteArray& text, TZoneResolver* zones)
{
    TLineCursor lines(text, true);
    bool inZone = false;
    QString tzid;
    QList<TZoneObservance> observances;
    TZoneObservance* current = nullptr;
    while (lines.Next()) {
        const QByteArrayView raw = lines.Line();
        if (!inZone && !(raw.size() >= 5 && raw.first(5).compare("BEGIN", Qt::CaseInsensitive) == 0))
            continue;
        Property p;
        if (!parseProperty(raw, &p))
            continue;
        const QString value = p.value.trimmed().toUpper();
        if (p.name == QLatin1String("BEGIN")) {
            if (value == QLatin1String("VTIMEZONE")) {
                inZone = true;
                tzid.clear();
                observances.clear();
                current = nullptr;
            } else if (inZone && (value == QLatin1String("STANDARD") || value == QLatin1String("DAYLIGHT"))) {
                observances.append(TZoneObservance());
                current = &observances.last();
            }
            continue;
        }
        if (!inZone)
            continue;
        if (p.name == QLatin1String("END")) {
            if (value == QLatin1String("VTIMEZONE")) {
                if (!tzid.isEmpty())
                    zones->AddFileZone(tzid, observances);
                inZone = false;
            }
            current = nullptr;
        } else if (p.name == QLatin1String("TZID") && !current) {
            tzid = p.value.trimmed();
        } else if (current && p.name == QLatin1String("DTSTART")) {
            current->start = naiveOfValue(p.value);
        } else if (current && p.name == QLatin1String("TZOFFSETFROM")) {
            readUtcOffset(p.value, &current->offsetFrom);
        } else if (current && p.name == QLatin1String("TZOFFSETTO")) {
            readUtcOffset(p.value, &current->offsetTo);
        } else if (current && p.name == QLatin1String("RRULE")) {
            current->rule = p.value.trimmed();
        } else if (current && p.name == QLatin1String("RDATE")) {
            for (const QString& d : p.value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                current->dates.append(naiveOfValue(d));
        }
    }
}

}  // namespace

bool IsICalPropertyName(const QString& upperName)
{
    // And every extension name.
    const std::vector<QString>& known = knownPropertyNames();
    return upperName.startsWith(QLatin1String("X-")) || std::binary_search(known.begin(), known.end(), upperName);
}

bool ReadICalDateTime(const QString& value, const QString& tzid, QString* local, bool* isDate)
{
    TZoneResolver zones;
    bool floating = false;
    return readDateTime(value, tzid, zones, local, isDate, &floating);
}

const TiCalendarItem* TiCalendar::Item(int index) const
{
    return index >= 0 && index < items_.size() ? &items_[index] : nullptr;
}

namespace {

// The properties RFC 5545 allows once in an event: the first one counts.
bool isOnceOnly(const QString& name)
{
    static const QStringList once = {
        QStringLiteral("DTSTAMP"),  QStringLiteral("UID"),         QStringLiteral("CLASS"),
        QStringLiteral("CREATED"),  QStringLiteral("DESCRIPTION"), QStringLiteral("DTSTART"),
        QStringLiteral("GEO"),      QStringLiteral("LAST-MODIFIED"), QStringLiteral("LOCATION"),
        QStringLiteral("ORGANIZER"), QStringLiteral("PRIORITY"),   QStringLiteral("SEQUENCE"),
        QStringLiteral("STATUS"),   QStringLiteral("SUMMARY"),     QStringLiteral("TRANSP"),
        QStringLiteral("URL"),      QStringLiteral("RECURRENCE-ID"), QStringLiteral("DTEND"),
        QStringLiteral("DURATION")};
    return once.contains(name);
}

// Whether a line's name is written in capitals, as calendars write their properties.
bool namedInCapitals(const QString& line)
{
    for (const QChar c : line) {
        if (c == QLatin1Char(':') || c == QLatin1Char(';'))
            return true;
        if (c.isLower())
            return false;
    }
    return true;
}

bool isWord(const Property& p, const char* name, const char* value)
{
    return p.name == QLatin1String(name) && p.value.trimmed().compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool ReadEvents(const QByteArray& bytes, const TEventSink& each, TReadProblem* problem)
{
    *problem = TReadProblem();
    const QByteArray text = TextAsUtf8(bytes);
    TZoneResolver zones;
    collectFileZones(text, &zones);
    TDateTimeMemo dateTimes;
    TContentLines lines(text, false);
    const auto fault = [&](qint64 line, const QString& what) {
        problem->message = FormatText(MSG_ERRSTRUCTURE, {QString::number(line), QStringLiteral("1"), what});
        return false;
    };
    bool open = false;
    int nested = 0;              // depth of components inside the open event
    qint64 calendarLine = 0;     // where the open VCALENDAR begins; 0 when none is open
    qint64 number = 0;           // the open event's, from 1
    qint64 beginLine = 0;
    qint64 faultLine = 0;
    QString why;                 // why the open event cannot be read; empty while it can
    QStringList seen;            // the once-only properties the open event has had
    TiCalendarItem event;
    QString durationText;
    bool hasEnd = false;
    QString* continued = nullptr;  // the text a stray line joins

    const auto unreadable = [&](const QString& reason) {
        if (why.isEmpty()) {
            why = reason;
            faultLine = lines.Number();
        }
    };
    const auto close = [&] {
        const QDateTime start = fromIso(event.Start);
        if (event.AllDay) {
            // DTEND is exclusive: the last day is the one before it.
            QDate last = start.date();
            qint64 seconds = 0;
            if (hasEnd && !event.End.isEmpty())
                last = fromIso(event.End).date().addDays(-1);
            else if (readDuration(durationText, &seconds))
                last = start.date().addDays(seconds / 86400 - 1);
            if (last < start.date())
                last = start.date();
            event.End = iso(naive(last, QTime(23, 55)));
        } else {
            qint64 seconds = 0;
            if (!hasEnd && readDuration(durationText, &seconds))
                event.End = iso(start.addSecs(seconds));
            if (event.End.isEmpty() || fromIso(event.End) < start)
                event.End = iso(start.addSecs(kShortestEventSeconds));
        }
        return each(event, lines.Position());
    };

    while (lines.Next()) {
        const QByteArrayView raw = lines.Line();
        Property p;
        const bool isProperty = parseProperty(raw, &p) && (p.known || p.name.startsWith(QLatin1String("X-")));
        if (open && nested == 0 && continued
            && (!isProperty
                || (isOnceOnly(p.name) && seen.contains(p.name) && !namedInCapitals(QString::fromUtf8(raw))))) {
            // A stray line (one that starts with no property name, such as
            // "Agenda: review budget", or one that names, in the words of
            // prose, a property the event has had already, such as "Summary:
            // budget review" in a description its writer unfolded) goes on
            // with the open text. A repeat in capitals is a repeated
            // property: the first one counts, and the text stays as it was.
            if (const QString reason = NotTextReason(raw); !reason.isEmpty())
                unreadable(reason);
            else
                *continued += QLatin1Char('\n') + QString::fromUtf8(raw);
            continue;
        }
        if (!isProperty)
            continue;
        continued = nullptr;
        if (p.name == QLatin1String("BEGIN")) {
            if (open) {
                ++nested;
            } else if (isWord(p, "BEGIN", "VEVENT")) {
                open = true;
                nested = 0;
                event = TiCalendarItem();
                durationText.clear();
                hasEnd = false;
                why.clear();
                seen.clear();
                ++number;
                beginLine = lines.Number();
            } else if (isWord(p, "BEGIN", "VCALENDAR")) {
                calendarLine = lines.Number();
            }
            continue;
        }
        if (p.name == QLatin1String("END")) {
            if (open && nested > 0) {
                --nested;
            } else if (open && isWord(p, "END", "VEVENT")) {
                open = false;
                if (!why.isEmpty())
                    problem->Skip(number, faultLine, why);
                else if (event.Start.isEmpty())
                    problem->Skip(number, beginLine, MSG_WHYNODTSTART);
                else if (!close())
                    return false;
            } else if (!open && isWord(p, "END", "VCALENDAR")) {
                calendarLine = 0;
            }
            continue;
        }
        if (!open || nested > 0)
            continue;
        if (isOnceOnly(p.name)) {
            if (seen.contains(p.name))
                continue;
            seen.append(p.name);
        }
        if (!why.isEmpty())
            continue;  // left out already: read on to its end
        const QString& value = p.value;
        const QString& n = p.name;
        const auto stored = [&](QString* target) {
            if (const QString reason = NotTextReason(raw); !reason.isEmpty()) {
                unreadable(reason);
                return;
            }
            *target = Unescape(value);
            continued = target;
        };
        const auto dateTime = [&](QString* text, QString* target, bool* isDate) {
            *text = value;
            bool floating = false;
            if (!dateTimes.read(value, p.tzid, zones, target, isDate, &floating)) {
                target->clear();
                unreadable(FormatText(MSG_WHYDATETIME, {value.trimmed()}));
                return;
            }
            if (floating)
                event.FloatingZone = true;
        };
        if (n == QLatin1String("DTSTART")) {
            dateTime(&event.StartText, &event.Start, &event.AllDay);
        } else if (n == QLatin1String("DTEND")) {
            bool endIsDate = false;
            dateTime(&event.EndText, &event.End, &endIsDate);
            hasEnd = true;
        } else if (n == QLatin1String("DURATION")) {
            durationText = value;
        } else if (n == QLatin1String("SUMMARY")) {
            stored(&event.Summary);
        } else if (n == QLatin1String("DESCRIPTION")) {
            stored(&event.Description);
        } else if (n == QLatin1String("LOCATION")) {
            stored(&event.Location);
        } else if (n == QLatin1String("LAST-MODIFIED")) {
            // Not stored: kept as written, never judged.
            event.LastModifiedText = value;
        } else if (n == QLatin1String("DTSTAMP")) {
            event.StampText = value;
        } else if (n == QLatin1String("CREATED")) {
            event.CreatedText = value;
        } else if (n == QLatin1String("CLASS")) {
            event.Class = value;
        } else if (n == QLatin1String("UID")) {
            event.UID = value;
        } else if (n == QLatin1String("RRULE")) {
            event.RecurrenceRule = value;
        } else if (n == QLatin1String("ORGANIZER")) {
            event.Organizer = value;
        } else if (n == QLatin1String("SEQUENCE")) {
            event.Sequence = value;
        } else if (n == QLatin1String("STATUS")) {
            event.Status = value;
        } else if (n == QLatin1String("TRANSP")) {
            event.Transparency = value;
        } else if (n == QLatin1String("TZOFFSETFROM")) {
            event.TzOffsetFrom = value;
        } else if (n == QLatin1String("TZOFFSETTO")) {
            event.TzOffsetTo = value;
        } else if (n == QLatin1String("TZNAME")) {
            event.TzName = value;
        }
    }
    if (open)
        return fault(beginLine, MSG_EVENTNOTENDED);
    if (calendarLine > 0)
        return fault(calendarLine, MSG_CALENDARNOTENDED);
    return true;
}

bool TiCalendar::LoadFromBytes(const QByteArray& bytes, TReadProblem* problem)
{
    items_.clear();
    const bool ok = ReadEvents(bytes, [this](const TiCalendarItem& event, qint64) {
        items_.append(event);
        return true;
    }, problem);
    if (!ok)
        items_.clear();
    return ok;
}

bool TiCalendar::LoadFromBytes(const QByteArray& bytes, QString* error)
{
    TReadProblem problem;
    const bool read = LoadFromBytes(bytes, &problem);
    if (read && problem.skipped.isEmpty())
        return true;
    if (problem.badByte >= 0)
        *error = FormatText(MSG_ERRBADBYTE, {QString::number(problem.badByte)});
    else if (!read)
        *error = problem.message;
    else
        *error = FormatText(MSG_SKIPPEDLINE, {QString::number(problem.skipped[0].number),
                                              QString::number(problem.skipped[0].line), problem.skipped[0].why});
    return false;
}

}  // namespace qvintake
