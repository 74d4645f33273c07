// The settings file quorvel.ini.
#include "users/settingsfile.h"

#include "data/codepage.h"
#include "data/messages.h"
#include "platform/os/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <optional>

namespace {

bool sameName(const QString& a, const QString& b)
{
    // Section and key names match regardless of case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[Section]" line, or nothing when the line is none.
std::optional<QString> sectionOf(const QString& trimmedLine)
{
    // A line starting with '[' but lacking ']' is not a section; text after ']' is ignored, so "[
    // Main ]x" names "Main".
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmedLine.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmedLine.mid(1, close - 1).trimmed();
}

bool isComment(const QString& trimmedLine)
{
    // Only ';' starts a comment; any other line is an entry, a section or skipped.
    return trimmedLine.startsWith(QLatin1Char(';'));
}

struct Entry {
    QString key;
    QString value;
};

std::optional<Entry> entryOf(const QString& trimmedLine)
{
    // The split is at the first '=', so a value may contain more, e.g. "Path = a=b" gives key Path
    // and value a=b.
    const qsizetype eq = trimmedLine.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    Entry e{trimmedLine.left(eq).trimmed(), trimmedLine.mid(eq + 1).trimmed()};
    // Quotes are stripped only when the same mark opens and closes a value of at least two
    // characters; "x' stays as it is.
    if (e.value.size() >= 2) {
        const QChar first = e.value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && e.value.back() == first)
            e.value = e.value.mid(1, e.value.size() - 2);
    }
    return e;
}

}  // namespace

QString TSettingsFile::DefaultPath(const QString& programFolder)
{
    const QString beside = QDir(programFolder).filePath(QString::fromLatin1(kFileName));
    const QFileInfo file(beside);
    const QFileInfo folder(programFolder);
    // The file beside the program is used if it can be written, or, when it does not exist yet, if
    // its folder can; otherwise the file goes under the user's config folder, with ~/.config as
    // the fallback.
    if (file.exists() ? file.isWritable() : (folder.isDir() && folder.isWritable()))
        return beside;
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("quorvel/") + QString::fromLatin1(kFileName));
}

TSettingsFile::TSettingsFile(const QString& path) : path_(path) {}

bool TSettingsFile::Exists() const { return QFileInfo(path_).isFile(); }

QStringList TSettingsFile::readLines(QString* lineBreak) const
{
    QFile f(path_);
    // A file that cannot be opened reads as no lines, so a later write starts from empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file carried over from Windows is in its code page; it is read as
    // such so that a rewrite (always UTF-8) keeps every character.
    QString text = fromCodePageBytes(f.readAll());
    // A leading byte-order mark is dropped so it does not become part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One "\r\n" anywhere makes the whole file be written back with "\r\n".
    if (lineBreak)
        *lineBreak = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A lone '\r' is also taken as a line break.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final break would otherwise give an empty last line; WriteValues adds the break back.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString TSettingsFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    bool inSection = false;
    bool sectionSeen = false;
    // Each call reads the file anew, so values written in the meantime are seen.
    for (const QString& raw : readLines()) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        if (const auto name = sectionOf(line)) {
            // Only the first section of a name is read.
            if (inSection)
                break;
            inSection = !sectionSeen && sameName(*name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The first entry of the key wins; an entry with an empty value returns empty text, not
        // the default.
        if (const auto e = entryOf(line); e && sameName(e->key, key))
            return e->value;
    }
    return defaultValue;
}

bool TSettingsFile::ValueExists(const QString& section, const QString& key) const
{
    // No value can both be and not be this text.
    const QString none = QStringLiteral("\x01none\x01");
    return ReadString(section, key, none) != none;
}

bool TSettingsFile::ParseInteger(const QString& text, int* value)
{
    // An optional sign comes first, then an optional '$' or "0x" marking hexadecimal; nothing left
    // after them fails.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    qint64 n = 0;
    for (QChar c : t) {
        const int d = c.isDigit() ? c.digitValue()
                      : (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                          ? c.toLower().unicode() - 'a' + 10
                          : -1;
        // A digit outside the base, or any non-ASCII digit, fails the whole text.
        if (d < 0 || d >= base || c.unicode() > 127)
            return false;
        n = n * base + d;
        // The value is limited to 32 bits while it is built, so a long text fails without
        // overflowing.
        if (n > qint64(UINT_MAX))
            return false;
    }
    // Hexadecimal texts may spell the whole 32 bits, as a negative number.
    if (base == 16 && n > INT_MAX)
        n -= qint64(UINT_MAX) + 1;
    else if (n > qint64(INT_MAX) + (negative ? 1 : 0))
        return false;
    *value = int(negative ? -n : n);
    return true;
}

int TSettingsFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    // A missing key reads as empty text, which fails to parse, so a missing entry and a malformed
    // one both give the default.
    return ParseInteger(ReadString(section, key, QString()), &value) ? value : defaultValue;
}

bool TSettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero integer is true; a word such as "true" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

namespace {

// Puts one entry into the lines: in place of the first entry of the key in
// the first section of the name, else after that section's last entry, else
// in a new section at the end.
void applyEntry(QStringList& lines, const QString& section, const QString& key, const QString& value)
{
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionLine = -1;  // the first section of the name
    qsizetype lastEntry = -1;    // its last entry line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        if (const auto name = sectionOf(line)) {
            if (sectionLine >= 0)
                break;
            if (sameName(*name, section)) {
                sectionLine = i;
                lastEntry = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        // Any line in the section that is not a comment or blank counts, so a new key goes after
        // the section's last such line, with trailing comments and blanks left below it.
        lastEntry = i;
        if (const auto e = entryOf(line); e && sameName(e->key, key)) {
            // The entry is written without spaces around '='; other entries of the same key are
            // left in place.
            lines[i] = entry;
            return;
        }
    }
    if (sectionLine >= 0) {
        lines.insert(lastEntry + 1, entry);
        return;
    }
    // A blank line separates the new section from the text before it, unless the file is empty or
    // already ends blank.
    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
        lines.append(QString());
    lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    lines.append(entry);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

QString TSettingsFile::RefusedEntry(const QString& section, const QString& key, const QString& value)
{
    // Each refusal names a shape the reader would parse differently: a line break splits the
    // entry, ']' ends the section name, '=' splits the key, and ';' or '[' make it a comment or a
    // section. Empty text means accepted.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return MSG_SETTINGLINEBREAK;
    if (section.trimmed().isEmpty() || section.contains(QLatin1Char(']')))
        return MSG_SETTINGSECTIONNAME.arg(section);
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';'))
        || k.startsWith(QLatin1Char('[')))
        return MSG_SETTINGKEYNAME.arg(key);
    return {};
}

bool TSettingsFile::WriteValues(const QList<TSettingsValue>& values, QString* error)
{
    // Every value is checked before anything is written, so one refused value leaves the file
    // untouched.
    for (const TSettingsValue& v : values) {
        const QString refused = RefusedEntry(v.section, v.key, v.value);
        if (!refused.isEmpty()) {
            if (error)
                *error = refused;
            return false;
        }
    }
    QString lineBreak = QStringLiteral("\n");
    // The existing line-break style is kept; a new file gets "\n".
    QStringList lines = readLines(&lineBreak);
    for (const TSettingsValue& v : values)
        applyEntry(lines, v.section, v.key, v.value);

    // The folder is made first, since the config location may not exist yet.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // A new file gets 0644; an existing one keeps its read and write bits.
    unsigned mode = 0644;
    const QFileInfo info(path_);
    if (info.exists()) {
        // Keep the owner's, group's and others' bits as they were.
        const QFileDevice::Permissions p = info.permissions();
        mode = 0;
        if (p & QFileDevice::ReadOwner) mode |= 0400;
        if (p & QFileDevice::WriteOwner) mode |= 0200;
        if (p & QFileDevice::ReadGroup) mode |= 0040;
        if (p & QFileDevice::WriteGroup) mode |= 0020;
        if (p & QFileDevice::ReadOther) mode |= 0004;
        if (p & QFileDevice::WriteOther) mode |= 0002;
    }
    // The text is always written as UTF-8 with a final line break, even when the file was read in
    // its code page.
    return qvos::writeFileAtomically(path_, (lines.join(lineBreak) + lineBreak).toUtf8(), mode, error);
}

bool TSettingsFile::WriteString(const QString& section, const QString& key, const QString& value, QString* error)
{
    // A single value, checked and written as WriteValues does.
    return WriteValues({{section, key, value}}, error);
}

bool TSettingsFile::WriteInteger(const QString& section, const QString& key, int value, QString* error)
{
    return WriteString(section, key, QString::number(value), error);
}

bool TSettingsFile::WriteBool(const QString& section, const QString& key, bool value, QString* error)
{
    // Written as "1" or "0", which ReadBool reads back through the integer parser.
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), error);
}
