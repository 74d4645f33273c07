#pragma once

// The contact editor without its window: which item holds which column, the
// full-name rule, the fiscal-code sex preset, the document picture, and the
// reads and the save through the database client.

#include "data/countries.h"
#include "data/dates.h"
#include "data/fiscalcoderequest.h"
#include "data/pictures.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class TSQLContacts;
class TRowGuard;

namespace orm {
class ResultTable;
class RestClient;
}  // namespace orm

namespace qvcontacts {

// How an item of the editor shows its column.
enum class TContactItemKind {
    Line,     // a one-line text
    Country,  // a country: a text with a drop-down list (empty unless a language file fills it)
    Date,     // a date that may be none
};

// One item of the editor: its column of Contacts and its control's name.
struct TContactItem {
    const char* column;
    const char* control;
    TContactItemKind kind;
};

// Every item that holds one column as it is. The note, the picture, the
// role (the category list) and the full name are handled apart.
std::span<const TContactItem> ContactItems();

// The full name after a key on the "Personal" or "Work" page. An existing
// contact whose full name is fixed (stored or typed) keeps it; otherwise it
// follows the names: "last first", or the one that is there, or the company;
// with all four empty it keeps its text.
QString SuggestFullName(const QString& current, bool fullNameFixed, qint64 contactId, const QString& lastName,
                        const QString& firstName, const QString& company);

// The sex preset, the document picture routines and the country names
// live in the data layer, shared with the users manager.
using ::BitmapExportFileName;
using ::CountryNames;
using ::DocumentPrintRect;
using ::EncodeDocumentPicture;
using ::FiscalCodeSexPreset;
using ::kDocumentJpegQuality;
using ::kDocumentMaxSide;
using ::ScaleDocumentPicture;

// Index of the entry a country list of more than that many entries starts on.
inline constexpr int kCountryPresetIndex = 113;

// The invoice variables of a new contact: keys Contact1 to Contact3 of the
// section Variables of the settings file, with these defaults.
QString ContactVariableKey(int n);
QString DefaultContactVariable(int n);

// The expiry date a new contact's document starts with.
inline const QDate kDefaultDocumentExpiry(2011, 1, 13);

using ::StoredDate;
using ::StoredDateText;

// Reads a contact's row and its document picture; false when the row
// cannot be read (the record is then empty).
bool LoadContact(orm::RestClient& client, qint64 id, TSQLContacts* contact);
// The projects that name the contact as a customer: ID, title and status,
// in title order.
std::optional<orm::ResultTable> LoadContactProjects(orm::RestClient& client, qint64 contactId);

// The save of the editor: the row (added when contactId is negative, else
// updated) and its picture in Document, in one transaction on Contacts, so
// that a failed step leaves the database as it was. Answers the contact's
// ID, 0 when the save failed. With a guard, a contact another user changed
// or deleted since it was read is not saved.
qint64 SaveContact(orm::RestClient& client, TSQLContacts& contact, qint64 contactId, TRowGuard* guard = nullptr);

}  // namespace qvcontacts
