/*
 * Keeps named sections of name/value pairs in one INI file, and holds no state but the path: each
 * call reads and parses the whole file again, so a change written by another process is seen. A
 * change reads the file, edits the sections in memory and writes the whole file back in one atomic
 * write, with mode 0600. Values are escaped by escapeLineValue when written and unescaped when
 * read, so a value with line breaks still takes one line. Names of sections and values are matched
 * without regard to case, and the first match wins.
 */
#include "platform/os/userstore.h"

#include "platform/os/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qvos {

namespace {

// One section as read, its entries kept in file order so that a rewrite keeps that order.
struct Section {
    QString name;
    UserStore::Values values;
};

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reverses escapeLineValue: "\n" and "\r" become line breaks, and any other escaped character
// stands for itself, so "\\" gives one backslash; a lone backslash at the end is kept.
QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[++i];
            out += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A missing or unreadable file reads as no sections. Blank lines, lines starting with ';', and
// entries before the first header are dropped; a section name that repeats gives two sections, of
// which find sees only the first.
QList<Section> readSections(const QString& path)
{
    QList<Section> sections;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            sections.append(Section{t.mid(1, t.size() - 2), {}});
            continue;
        }
        // The name is trimmed but the value is not, so spaces after '=' stay part of the value; a
        // line with no '=' or starting with one is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().values.append({line.left(eq).trimmed(), unescape(line.mid(eq + 1))});
    }
    return sections;
}

// A blank line separates sections.
QByteArray render(const QList<Section>& sections)
{
    QString text;
    for (const Section& s : sections) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const auto& v : s.values)
            text += v.first + QLatin1Char('=') + escapeLineValue(v.second) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Only a folder created here is restricted to 0700; a folder that already exists keeps its mode.
bool writeSections(const QString& path, const QList<Section>& sections, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("Cannot create the folder %1").arg(folder);
            return false;
        }
        // What the store holds (a login) is nobody else's business.
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    return writeFileAtomically(path, render(sections), 0600, error);
}

// The pointer points into the list and is valid only until the list changes.
Section* find(QList<Section>& sections, const QString& name)
{
    for (Section& s : sections)
        if (same(s.name, name))
            return &s;
    return nullptr;
}

}  // namespace

// The backslash is doubled first so that an escaped break can be told from a literal one: the text
// C:\new is written as C:\\new, and unescape turns it back into C:\new.
QString escapeLineValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}


QString UserStore::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as an empty one is.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvel/registry.ini");
}

UserStore::UserStore(const QString& path)
    : path_(path)
{
}

bool UserStore::hasSection(const QString& section) const
{
    QList<Section> sections = readSections(path_);
    return find(sections, section) != nullptr;
}

std::optional<QString> UserStore::value(const QString& section, const QString& name) const
{
    QList<Section> sections = readSections(path_);
    if (const Section* s = find(sections, section))
        for (const auto& v : s->values)
            if (same(v.first, name))
                return v.second;
    return std::nullopt;
}

bool UserStore::setValues(const QString& section, const Values& values, QString* error)
{
    // Every name is checked before the file is read, so one bad name writes nothing; the names
    // refused are those that would read back as a header or a comment, or be split at '='.
    for (const auto& v : values) {
        const QString n = v.first.trimmed();
        if (n.isEmpty() || n.startsWith(QLatin1Char('[')) || n.startsWith(QLatin1Char(';')) || n.contains(QLatin1Char('='))
            || n.contains(QLatin1Char('\n')) || n.contains(QLatin1Char('\r'))) {
            if (error)
                *error = QStringLiteral("Not a value name: \"%1\"").arg(v.first);
            return false;
        }
    }
    if (section.isEmpty() || section.contains(QLatin1Char(']')) || section.contains(QLatin1Char('\n'))) {
        if (error)
            *error = QStringLiteral("Not a section name: \"%1\"").arg(section);
        return false;
    }
    QList<Section> sections = readSections(path_);
    Section* s = find(sections, section);
    if (!s) {
        sections.append(Section{section, {}});
        s = &sections.last();
    }
    // A value already present is replaced where it stands; a new one is appended. When the same
    // name is given twice, the second replaces the first.
    for (const auto& v : values) {
        bool replaced = false;
        for (auto& existing : s->values) {
            if (same(existing.first, v.first)) {
                existing.second = v.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            s->values.append(v);
    }
    return writeSections(path_, sections, error);
}

bool UserStore::removeValue(const QString& section, const QString& name, QString* error)
{
    QList<Section> sections = readSections(path_);
    Section* s = find(sections, section);
    if (!s)
        return true;
    // Every entry with the name is removed; when none is, nothing is written, so a missing file is
    // not created.
    const auto removed = s->values.removeIf([&](const auto& v) { return same(v.first, name); });
    if (removed == 0)
        return true;
    return writeSections(path_, sections, error);
}

}  // namespace qvos
