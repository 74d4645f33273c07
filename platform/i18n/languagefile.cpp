/*
 * Reads a language file into sections of key and value entries and answers lookups on them. load
 * opens the file and hands its bytes to parse, which replaces the content only when every line is
 * valid; on any error the sections are left empty and the error names the line. section and entry
 * scan the sections in file order, comparing names without regard to case, so the first match
 * wins. expandEscapes turns the \n and \t in a value into a line break and a tab.
 */
#include "platform/i18n/languagefile.h"

#include "platform/os/showntexts.h"

#include <QFile>
#include <QStringDecoder>

namespace qvi18n {

namespace {

// Section and key names match without regard to case: "[serverform]" is found as "ServerForm".
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool LanguageFile::load(const QString& path, QString* error)
{
    // Cleared first, so a file that cannot be opened leaves the object empty rather than still
    // holding the previous language.
    sections_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = qvos::ShownText(QStringLiteral("Cannot read the language file %1: %2")).arg(path, qvos::FileReason(f));
        return false;
    }
    QString why;
    // parse clears again and fills in only on success; its reason comes back prefixed with the
    // path.
    if (!parse(f.readAll(), &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool LanguageFile::parse(const QByteArray& utf8, QString* error)
{
    sections_.clear();
    QByteArray bytes = utf8;
    // A UTF-8 byte order mark is dropped so it does not become part of the first line's text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A stateless decoder decodes the whole buffer in one call, and hasError then reports any
    // invalid byte sequence in it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = qvos::ShownText(QStringLiteral("the file is not UTF-8 text"));
        return false;
    }

    QList<Section> result;
    // Splitting at \n and chopping a trailing \r reads files with both Unix and Windows line ends.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Line numbers count from 1, as an editor shows them.
        const int number = i + 1;
        // Blank lines, and lines whose first non-blank character is ; or #, are comments.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // "[]" is too short and "[Name" has no closing bracket; both are errors. "[ ]" passes
            // and gives an empty name after trimming.
            if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3) {
                if (error)
                    *error = qvos::ShownText(QStringLiteral("line %1: a section header must read [Name]")).arg(number);
                return false;
            }
            result.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}, number});
            continue;
        }
        // The position of = is taken in the untrimmed line. A value of -1 (no =) or 0 (a line that
        // starts with =) fails at once; " =x" passes that test but fails on its blank key.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed().isEmpty()) {
            if (error)
                *error = qvos::ShownText(QStringLiteral("line %1: expected key=value")).arg(number);
            return false;
        }
        // Every entry must belong to a section, so a key before the first header is an error.
        if (result.isEmpty()) {
            if (error)
                *error = qvos::ShownText(QStringLiteral("line %1: an entry before the first section")).arg(number);
            return false;
        }
        // The value keeps its blanks: some texts end in one on purpose.
        result.last().entries.append(Entry{line.left(eq).trimmed(), line.mid(eq + 1), number});
    }
    // Only here, once every line has passed, does the parsed content replace the empty state.
    sections_ = std::move(result);
    return true;
}

const LanguageFile::Section* LanguageFile::section(const QString& name) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const LanguageFile::Entry* LanguageFile::entry(const QString& sectionName, const QString& key) const
{
    for (const Section& s : sections_) {
        if (!sameName(s.name, sectionName))
            continue;
        for (const Entry& e : s.entries)
            if (sameName(e.key, key))
                return &e;
    }
    return nullptr;
}

void LanguageFile::removeSection(const QString& name)
{
    sections_.removeIf([&](const Section& s) { return sameName(s.name, name); });
}

QString expandEscapes(const QString& text)
{
    // A fast path for the usual value without any backslash.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash before any other character, or at the very end, is copied as is, and the
        // next character is then read on its own; "a\x" stays "a\x" and "\|" reaches splitItems
        // intact.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace qvi18n
