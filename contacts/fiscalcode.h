#pragma once

// The Italian fiscal code (codice fiscale) of a natural person, and the
// reference lists of birth places it is computed from.
//
// The routines follow the tax administration's published rules, with two
// limits kept on purpose: an accented letter of a name is dropped rather than
// read as its plain letter, and codes shared by two persons (homocodes) are
// not told apart.

#include "data/fiscalcoderequest.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orm {
class Database;
}

namespace qvfiscal {

inline const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString kConsonants = QStringLiteral("BCDFGHJKLMNPQRSTVWXYZ");
inline const QString kVowels = QStringLiteral("AEIOU");
inline const QString kMonthLetters = QStringLiteral("ABCDEHLMPRST");
// The state that selects the list of municipalities.
inline const QString kItaly = QStringLiteral("ITALIA");

// The characters of `text` that belong to `set`, in order.
QString FilterChars(const QString& text, const QString& set);
// The value of a character in an odd position (1st, 3rd, ...) or an even one;
// -1 for a character outside digits and A to Z.
int OddCharValue(QChar c);
int EvenCharValue(QChar c);
// The check letter of the first 15 characters of a code.
QChar FiscalCodeCheckChar(const QString& first15);

// The 16-character code; empty when the sex is the null character or the
// surname, first name or place code is empty, or a name keeps no letter A to
// Z once cleaned. `sex` is "M" or "F" in any case; month is 1 to 12.
QString ComputeFiscalCode(const QString& surname, const QString& firstName, QChar sex, const QString& placeCode,
                          int year, int month, int day);

// A name folded for comparing places as people write them: upper case,
// accents to their plain letters, apostrophes, blanks and other signs
// dropped ("Forlì" and "FORLI'" both give "FORLI").
QString FoldPlaceName(const QString& name);

// The order of the place lists: the names compared without case (as
// QString::compare with Qt::CaseInsensitive), the plain letters of the
// archive compared without a look-up in the case tables.
int ComparePlaceNames(QStringView a, QStringView b);

// One entry of the municipality list. Its texts read the block of the lists
// they came from (TPlaceLists::texts) and are valid while a copy of that block
// is: whatever keeps one beyond the lists takes a copy of its own.
struct TMunicipality {
    QString name;      // as the table holds it
    QString province;
    QString code;      // the cadastral code, the entry's key
    QString display;   // the name, with " (PR)" when another municipality has the same name
};

// The two lists of the calculator, read from the reference database.
struct TPlaceLists {
    QStringList states;  // every foreign state and "ITALIA", sorted
    std::vector<TMunicipality> municipalities;  // sorted by name, then province
    QString texts;  // the municipalities' texts, one after the other
};

// Reads both lists; nothing when the database cannot be read.
std::optional<TPlaceLists> LoadPlaceLists(orm::Database& archive);
// The foreign states and "ITALIA", sorted; nothing when they cannot be read.
std::optional<QStringList> LoadStates(orm::Database& archive);
// Replaces the municipalities of `lists` (and their texts' block) with the
// archive's; false, leaving `lists` as it was, when they cannot be read.
bool LoadMunicipalities(orm::Database& archive, TPlaceLists& lists);

// The index of the entry whose folded text equals the folded `name`; -1 when
// none does or more than one does.
int FindPlace(const QStringList& entries, const QString& name);
int FindMunicipality(const std::vector<TMunicipality>& entries, const QString& name);

// The cadastral code of a municipality by its own code, or of a foreign state
// by its name (compared in lower case); nothing when the table lacks it.
std::optional<QString> MunicipalityCode(orm::Database& archive, const QString& code);
std::optional<QString> StateCode(orm::Database& archive, const QString& state);

}  // namespace qvfiscal
