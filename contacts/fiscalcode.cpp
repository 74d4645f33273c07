#include "contacts/fiscalcode.h"

#include "platform/orm/database.h"
#include "platform/orm/statement.h"

#include <sqlite3.h>

#include <mutex>

#include <algorithm>

namespace qvfiscal {

namespace {

// The odd-position values of A to Z; the digits share them with A to J.
constexpr int kOddValues[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                                20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Trims blanks and control characters, turns a to z into A to Z and keeps the
// letters A to Z. Only ASCII is upper-cased: an accented letter, or one whose
// upper case spells several letters, is dropped as the rules ask.
QString cleanName(const QString& name)
{
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name[from].unicode() <= 0x20)
        ++from;
    while (to > from && name[to - 1].unicode() <= 0x20)
        --to;
    QString upper;
    upper.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = name[i].unicode();
        upper += QChar(c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c);
    }
    return FilterChars(upper, kLetters);
}

QString namePart(const QString& cleaned, bool firstName)
{
    QString consonants = FilterChars(cleaned, kConsonants);
    if (firstName && consonants.size() > 3)
        consonants.remove(1, 1);
    return (consonants + FilterChars(cleaned, kVowels) + QStringLiteral("XX")).left(3);
}

QString asciiLower(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 0x20));
    return lower;
}

template <class Entries, class TextOf>
int findFolded(const Entries& entries, const QString& name, TextOf textOf)
{
    const QString wanted = FoldPlaceName(name);
    if (wanted.isEmpty())
        return -1;
    int found = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (FoldPlaceName(textOf(entries[size_t(i)])) != wanted)
            continue;
        if (found >= 0)
            return -1;  // two places answer to the name: choosing one would guess
        found = i;
    }
    return found;
}

}  // namespace

QString FilterChars(const QString& text, const QString& set)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (set.contains(c))
            kept += c;
    return kept;
}

int OddCharValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return kOddValues[u - u'0'];
    if (u >= u'A' && u <= u'Z')
        return kOddValues[u - u'A'];
    return -1;
}

int EvenCharValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    return -1;
}

QChar FiscalCodeCheckChar(const QString& first15)
{
    int sum = 0;
    for (int i = 0; i < 15 && i < first15.size(); ++i)
        sum += (i % 2 == 0) ? OddCharValue(first15[i]) : EvenCharValue(first15[i]);
    return kLetters[((sum % 26) + 26) % 26];
}

QString ComputeFiscalCode(const QString& surname, const QString& firstName, QChar sex, const QString& placeCode,
                          int year, int month, int day)
{
    if (surname.isEmpty() || firstName.isEmpty() || placeCode.isEmpty() || sex.isNull())
        return {};
    const QString last = cleanName(surname);
    const QString first = cleanName(firstName);
    if (last.isEmpty() || first.isEmpty() || month < 1 || month > 12)
        return {};
    const bool female = sex.toUpper() == QLatin1Char('F');
    QString code = namePart(last, false) + namePart(first, true);
    code += QStringLiteral("%1").arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
    code += kMonthLetters[month - 1];
    code += QStringLiteral("%1").arg(female ? day + 40 : day, 2, 10, QLatin1Char('0'));
    code += placeCode;
    return code + FiscalCodeCheckChar(code);
}

QString FoldPlaceName(const QString& name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.isLetterOrNumber())
            folded += c.toUpper();
    return folded;
}

int ComparePlaceNames(QStringView a, QStringView b)
{
    // Letters A-Z fold to a-z as the case tables fold them; from the first
    // other character on, the tables decide.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return QStringView(a).sliced(i).compare(QStringView(b).sliced(i), Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

// Steps a statement of the reference database handing each row's text
// columns to `row`; false when it cannot run. The lists hold thousands of
// rows, read at every opening of the window: they are read straight from
// the statement rather than through a result table of variants.
template <class Row>
bool forEachRow(orm::Database& archive, const QString& sql, Row row)
{
    std::lock_guard lock(archive.lock());
    sqlite3_stmt* st = archive.writer().cached(sql);
    if (!st)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

// The municipalities' texts go into one block as they are read, and the
// entries' fields are views into it: a string made for each of some 24 000
// texts cost as much as SQLite's own read. A text's place in the block.
struct TextSpan {
    qsizetype at = 0;
    qsizetype size = 0;
};

TextSpan appendColumn(QString& block, sqlite3_stmt* st, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    const qsizetype n = sqlite3_column_bytes(st, column);
    const qsizetype at = block.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80) {
            block += QString::fromUtf8(p, n);
            return {at, block.size() - at};
        }
    }
    // Plain ASCII, the archive's usual text: widened in place.
    block.resize(at + n);
    char16_t* d = reinterpret_cast<char16_t*>(block.data()) + at;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = static_cast<unsigned char>(p[i]);
    return {at, n};
}

}  // namespace

std::optional<QStringList> LoadStates(orm::Database& archive)
{
    QStringList states;
    const bool read = forEachRow(archive, QStringLiteral("SELECT paese FROM Paesi_Esteri"), [&](sqlite3_stmt* st) {
        states << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                    sqlite3_column_bytes(st, 0));
    });
    if (!read)
        return std::nullopt;
    if (!states.contains(kItaly))
        states << kItaly;
    std::sort(states.begin(), states.end(),
              [](const QString& a, const QString& b) { return ComparePlaceNames(a, b) < 0; });
    return states;
}

bool LoadMunicipalities(orm::Database& archive, TPlaceLists& lists)
{
    // The shipped file holds its rows in name order, so the list is read in
    // the table's own order and sorted here only when it is not.
    struct Row {
        TextSpan name, province, code;
    };
    std::vector<Row> rows;
    QString block;
    const bool read = forEachRow(
        archive, QStringLiteral("SELECT comune, provincia, codice_catastale FROM Comuni"), [&](sqlite3_stmt* st) {
            const TextSpan name = appendColumn(block, st, 0);
            const TextSpan province = appendColumn(block, st, 1);
            rows.push_back({name, province, appendColumn(block, st, 2)});
        });
    if (!read)
        return false;
    block.squeeze();
    const auto view = [&block](TextSpan t) { return QString::fromRawData(block.constData() + t.at, t.size); };
    std::vector<TMunicipality> places;
    places.reserve(rows.size());
    for (const Row& r : rows)
        places.push_back({view(r.name), view(r.province), view(r.code), {}});

    // One pass over the neighbours tells both whether the list is in order
    // and which names repeat; the comparisons are made again only after a sort.
    std::vector<bool> sameAsNext(places.size(), false);
    const auto compareNeighbours = [&] {
        bool sorted = true;
        for (size_t i = 0; i + 1 < places.size(); ++i) {
            const int byName = ComparePlaceNames(places[i].name, places[i + 1].name);
            sameAsNext[i] = byName == 0;
            if (byName > 0 || (byName == 0 && places[i + 1].province < places[i].province))
                sorted = false;
        }
        return sorted;
    };
    if (!compareNeighbours()) {
        std::stable_sort(places.begin(), places.end(), [](const TMunicipality& a, const TMunicipality& b) {
            const int byName = ComparePlaceNames(a.name, b.name);
            return byName != 0 ? byName < 0 : a.province < b.province;
        });
        compareNeighbours();
    }
    for (size_t i = 0; i < places.size(); ++i) {
        const bool same = (i > 0 && sameAsNext[i - 1]) || sameAsNext[i];
        places[i].display = same ? places[i].name + QStringLiteral(" (") + places[i].province + QLatin1Char(')')
                                 : places[i].name;
    }
    lists.municipalities = std::move(places);
    lists.texts = std::move(block);
    return true;
}

std::optional<TPlaceLists> LoadPlaceLists(orm::Database& archive)
{
    TPlaceLists lists;
    auto states = LoadStates(archive);
    if (!states || !LoadMunicipalities(archive, lists))
        return std::nullopt;
    lists.states = std::move(*states);
    return lists;
}

int FindPlace(const QStringList& entries, const QString& name)
{
    return findFolded(entries, name, [](const QString& s) { return s; });
}

int FindMunicipality(const std::vector<TMunicipality>& entries, const QString& name)
{
    return findFolded(entries, name, [](const TMunicipality& m) { return m.name; });
}

std::optional<QString> MunicipalityCode(orm::Database& archive, const QString& code)
{
    const auto rows = archive.query(
        QStringLiteral("SELECT codice_catastale FROM Comuni WHERE codice_catastale = ? LIMIT 1"), {code});
    if (!rows || rows->rowCount() == 0)
        return std::nullopt;
    return rows->text(0, 0);
}

std::optional<QString> StateCode(orm::Database& archive, const QString& state)
{
    const auto rows = archive.query(
        QStringLiteral("SELECT codice_catastale FROM Paesi_Esteri WHERE LOWER(paese) = ? ORDER BY ID LIMIT 1"),
        {asciiLower(state)});
    if (!rows || rows->rowCount() == 0)
        return std::nullopt;
    return rows->text(0, 0);
}

}  // namespace qvfiscal
