/*
 * Holds the non-widget logic of the contact form. It provides the ordered table of contact items
 * and their kinds, a suggested full name and a sex preset, and the scaling, JPEG encoding and
 * print placement of the document picture. It also covers the bitmap export file name, the country
 * list, the contact variable templates and the conversion of stored date text. Loading reads the
 * record by ID and then its Document blob separately. Saving writes the record and then the blob
 * inside one transaction on the contacts table, and commits or rolls back as a whole.
 */
#include "projects/contactformlogic.h"

#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace qvcontacts {

namespace {

using K = TContactItemKind;

// Each entry pairs a stored field name with a second name and a kind (Line, Date or Country).
// ContactItems hands out this array in this order, grouped as the section comments show.
constexpr TContactItem kItems[] = {
    // "Personal"
    {"PrivateFirstName", "insItemPrivateFirstName", K::Line},
    {"PrivateLastName", "insItemPrivateLastName", K::Line},
    {"PrivateFiscalCode", "insItemPersonalDataFiscalCode", K::Line},
    {"PrivateBirthDate", "insItemPrivateBirthDate", K::Date},
    {"PrivateBirthCity", "insItemPrivateBirthCity", K::Line},
    {"PrivateBirthCountry", "insItemPrivateBirthCountry", K::Country},
    {"PrivateAddress", "insItemPrivateAddress", K::Line},
    {"PrivateCity", "insItemPrivateCity", K::Line},
    {"PrivatePostalCode", "insItemPrivatePostalCode", K::Line},
    {"PrivateProvince", "insItemPrivateProvince", K::Line},
    {"PrivateCountry", "insItemPrivateCountry", K::Country},
    {"PrivateMobile", "insItemPrivateMobile", K::Line},
    {"PrivateTelephone", "insItemPrivateTelephone", K::Line},
    {"PrivateFax", "insItemPrivateFax", K::Line},
    {"PrivateWebsite", "insItemPrivateWebsite", K::Line},
    {"PrivateEMail", "insItemPrivateEMail", K::Line},
    {"PrivateNetworkTwitter", "insItemPrivateNetworkTwitter", K::Line},
    {"PrivateNetworkFacebook", "insItemPrivateNetworkFacebook", K::Line},
    {"PrivateNetworkGoogle", "insItemPrivateNetworkGoogle", K::Line},
    {"PrivateNetworkLinkedIn", "insItemPrivateNetworkLinkedIn", K::Line},
    // "Work"
    {"WorkCompany", "insItemWorkCompany", K::Line},
    {"WorkJob", "insItemWorkJob", K::Line},
    {"WorkVATID", "insItemWorkVATID", K::Line},
    {"WorkAddress", "insItemWorkAddress", K::Line},
    {"WorkCity", "insItemWorkCity", K::Line},
    {"WorkPostalCode", "insItemWorkPostalCode", K::Line},
    {"WorkProvince", "insItemWorkProvince", K::Line},
    {"WorkCountry", "insItemWorkCountry", K::Country},
    {"WorkMobile", "insItemWorkMobile", K::Line},
    {"WorkTelephone", "insItemWorkTelephone", K::Line},
    {"WorkFax", "insItemWorkFax", K::Line},
    {"WorkWebsite", "insItemWorkWebsite", K::Line},
    {"WorkEMail", "insItemWorkEMail", K::Line},
    {"WorkNetworkTwitter", "insItemWorkNetworkTwitter", K::Line},
    {"WorkNetworkFacebook", "insItemWorkNetworkFacebook", K::Line},
    {"WorkNetworkGoogle", "insItemWorkNetworkGoogle", K::Line},
    {"WorkNetworkLinkedIn", "insItemWorkNetworkLinkedIn", K::Line},
    // "Document"
    {"DocumentExpiry", "insItemDocumentExpiry", K::Date},
    // "Settings"
    {"Variable1", "insItemInvoiceVariable1", K::Line},
    {"Variable2", "insItemInvoiceVariable2", K::Line},
    {"Variable3", "insItemInvoiceVariable3", K::Line},
};

// The text form of stored dates; StoredDateText always writes the time as 00:00:00.
const char kDateFormat[] = "yyyy-MM-ddTHH:mm:ss";

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const TContactItem> ContactItems() { return kItems; }

// An existing contact (id other than -1) keeps a non-empty fixed name. Otherwise the name is built
// as last name, a space, then first name, so "Doe" and "Jane" give "Doe Jane". The fallbacks, in
// order, are either name alone, then the company, then current unchanged (which may be empty).
QString SuggestFullName(const QString& current, bool fullNameFixed, qint64 contactId, const QString& lastName,
                        const QString& firstName, const QString& company)
{
    if (!current.isEmpty() && fullNameFixed && contactId != -1)
        return current;
    if (!lastName.isEmpty() && !firstName.isEmpty())
        return lastName + QLatin1Char(' ') + firstName;
    if (!lastName.isEmpty())
        return lastName;
    if (!firstName.isEmpty())
        return firstName;
    if (!company.isEmpty())
        return company;
    return current;
}

// Looks at the second-to-last character, or at the only one for a one-letter name, and compares it
// case-sensitively with uppercase 'A'. For example, "MAX" gives 'A' and so "F", while "ANNA" gives
// 'N' and so "M". An empty name also gives "M".
QString FiscalCodeSexPreset(const QString& firstName)
{
    if (firstName.isEmpty())
        return QStringLiteral("M");
    const QChar c = firstName.size() == 1 ? firstName[0] : firstName[firstName.size() - 2];
    return c == QLatin1Char('A') ? QStringLiteral("F") : QStringLiteral("M");
}

// A null picture, or one with both sides within kDocumentMaxSide, is returned as is. A larger one
// is fitted into a kDocumentMaxSide square with its aspect kept, so a picture twice as wide as
// tall comes out at full width and half height.
QImage ScaleDocumentPicture(const QImage& picture)
{
    if (picture.isNull() || (picture.width() <= kDocumentMaxSide && picture.height() <= kDocumentMaxSide))
        return picture;
    return picture.scaled(kDocumentMaxSide, kDocumentMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Returns empty bytes for a null picture or a failed write. Otherwise the picture is scaled,
// flattened if it has alpha, and written as JPEG at kDocumentJpegQuality into memory.
QByteArray EncodeDocumentPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage scaled = ScaleDocumentPicture(picture);
    // JPEG has no transparency: what was transparent becomes white, not black.
    if (scaled.hasAlphaChannel()) {
        QImage flat(scaled.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, scaled);
        // Ending the painter finishes the drawing before flat is copied into scaled.
        painter.end();
        scaled = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kDocumentJpegQuality);
    if (!writer.write(scaled))
        return {};
    return bytes;
}

QRect DocumentPrintRect(const QSize& page, int dpiX, int dpiY, const QSize& picture)
{
    // Each picture pixel is printed as 1/70 inch. For example, 700 px at 300 dpi takes 3000 device
    // pixels, centred on a 4000-wide page at left 500. A picture wider than the page gets a
    // negative offset.
    const double w = double(picture.width()) * dpiX / 70.0;
    const double h = double(picture.height()) * dpiY / 70.0;
    const int left = int(std::lround((page.width() - w) / 2.0));
    const int top = int(std::lround((page.height() - h) / 2.0));
    return QRect(QPoint(left, top), QSize(int(std::lround(w)), int(std::lround(h))));
}

QString BitmapExportFileName(const QString& chosen)
{
    // An empty choice stays empty, so the caller still sees that no name was chosen.
    if (chosen.isEmpty())
        return chosen;
    // The suffix check ignores case, so "scan.BMP" is kept as it is, while "scan" becomes
    // "scan.bmp".
    return chosen.toLower().endsWith(QLatin1String(".bmp")) ? chosen : chosen + QStringLiteral(".bmp");
}

const QStringList& CountryNames()
{
    // Built once on first call, then shared by reference.
    static const QStringList names = {
        "Afghanistan", "Aland Islands", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla",
        "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan",
        "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda",
        "Bhutan", "Bolivia", "Bosnia and Herzegovina", "Botswana", "Bouvet Island", "Brazil",
        "British Indian Ocean Territory", "Brunei Darussalam", "Bulgaria", "Burkina Faso", "Burundi", "Cambodia",
        "Cameroon", "Canada", "Cape Verde", "Cayman Islands", "Central African Republic", "Chad", "Chile", "China",
        "Christmas Island", "Cocos (Keeling) Islands", "Colombia", "Comoros", "Congo", "Congo, Democratic Republic",
        "Cook Islands", "Costa Rica", "Croatia", "Cuba", "Curacao", "Cyprus", "Czech Republic", "Denmark",
        "Djibouti", "Dominica", "Dominican Republic", "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea",
        "Eritrea", "Estonia", "Eswatini", "Ethiopia", "Falkland Islands", "Faroe Islands", "Fiji", "Finland",
        "France", "French Guiana", "French Polynesia", "French Southern Territories", "Gabon", "Gambia", "Georgia",
        "Germany", "Ghana", "Gibraltar", "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala",
        "Guernsey", "Guinea", "Guinea-Bissau", "Guyana", "Haiti", "Heard Island and McDonald Islands", "Holy See",
        "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland",
        "Isle of Man", "Israel", "Italy", "Ivory Coast", "Jamaica", "Japan", "Jemen", "Jersey", "Jordan",
        "Kazakhstan", "Kenya", "Kiribati", "Korea, North", "Korea, South", "Kosovo", "Kuwait", "Kyrgyzstan", "Laos",
        "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macao",
        "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands", "Martinique",
        "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia",
        "Montenegro", "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru", "Nepal", "Netherlands",
        "New Caledonia", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue", "Norfolk Island",
        "North Macedonia", "Northern Mariana Islands", "Norway", "Oman", "Pakistan", "Palau", "Palestine", "Panama",
        "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Pitcairn", "Poland", "Portugal", "Puerto Rico",
        "Qatar", "Reunion", "Romania", "Russian Federation", "Rwanda", "Saint Barthelemy", "Saint Helena",
        "Saint Kitts and Nevis", "Saint Lucia", "Saint Martin", "Saint Pierre and Miquelon",
        "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe", "Saudi Arabia",
        "Senegal", "Serbia", "Seychelles", "Sierra Leone", "Singapore", "Sint Maarten", "Slovakia", "Slovenia",
        "Solomon Islands", "Somalia", "South Africa", "South Georgia and the South Sandwich Islands",
        "South Sudan", "Spain", "Sri Lanka", "Sudan", "Suriname", "Svalbard and Jan Mayen", "Sweden",
        "Switzerland", "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tokelau",
        "Tonga", "Trinidad and Tobago", "Tunisia", "Turkey", "Turkmenistan", "Turks and Caicos Islands", "Tuvalu",
        "Uganda", "Ukraine", "United Arab Emirates", "United Kingdom", "United States",
        "United States Minor Outlying Islands", "Uruguay", "Uzbekistan", "Vanuatu", "Venezuela", "Viet Nam",
        "Virgin Islands, British", "Virgin Islands, U.S.", "Wallis and Futuna", "Western Sahara", "Zambia",
        "Zimbabwe",
    };
    return names;
}

// For example, n = 2 gives "Contact2".
QString ContactVariableKey(int n) { return QStringLiteral("Contact%1").arg(n); }

QString DefaultContactVariable(int n)
{
    // Only variable 1 has a default. Its bracketed words are contact item names from kItems, and
    // "[/n]" is left as literal text. Any other n gets an empty string.
    if (n == 1)
        return QStringLiteral("[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID]"
                              "[/n]        [PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
    return QString();
}

QDate StoredDate(const QString& text)
{
    if (text.isEmpty())
        return QDate();
    // The full stored format is tried first. If it fails, the first 10 characters are read as an
    // ISO date, which accepts text holding only the date part.
    const QDateTime dt = QDateTime::fromString(text, QLatin1String(kDateFormat));
    return dt.isValid() ? dt.date() : QDate::fromString(text.left(10), Qt::ISODate);
}

QString StoredDateText(const QDate& date)
{
    // An invalid date is stored as empty text, which StoredDate reads back as an invalid QDate.
    if (!date.isValid())
        return QString();
    return QDateTime(date, QTime(0, 0)).toString(QLatin1String(kDateFormat));
}

bool LoadContact(orm::RestClient& client, qint64 id, TSQLContacts* contact)
{
    TSQLContacts c;
    // On failure the output is reset to a default record, so the caller never keeps stale data.
    if (!client.retrieveWhere(c, QStringLiteral("ID = ?"), {id})) {
        *contact = TSQLContacts();
        return false;
    }
    QByteArray picture;
    // The picture is fetched separately from the record. A failed blob read still returns true,
    // with Document as retrieveWhere left it.
    if (client.retrieveBlob(TSQLContacts::info(), c.ID, QStringLiteral("Document"), &picture))
        c.Document = picture;
    *contact = std::move(c);
    return true;
}

std::optional<orm::ResultTable> LoadContactProjects(orm::RestClient& client, qint64 contactId)
{
    // Rows come sorted by project title, and the result carries the aliased column names.
    return client.query(
        QStringLiteral("SELECT Projects.ID AS ProgettoID, Projects.Title AS ProgettoOggetto, "
                       "Projects.Status AS ProgettoStato FROM ProjectsCustomers "
                       "INNER JOIN Projects ON ProjectsCustomers.IDProject = Projects.ID "
                       "WHERE ProjectsCustomers.IDCustomer = ? ORDER BY ProgettoOggetto"),
        {contactId});
}

qint64 SaveContact(orm::RestClient& client, TSQLContacts& contact, qint64 contactId)
{
    const orm::TableInfo& table = TSQLContacts::info();
    // A failed transaction start returns 0 before the record is touched.
    if (!client.transactionBegin(table))
        return 0;
    qint64 id = 0;
    bool ok = false;
    // A negative contactId means a new contact. ID is zeroed so that add() assigns one, and only a
    // positive result counts as success.
    if (contactId < 0) {
        contact.ID = 0;
        id = client.add(contact);
        ok = id > 0;
    } else {
        contact.ID = contactId;
        id = contactId;
        ok = client.update(contact);
    }
    // The blob is written only after the record succeeds, using the same id, so a new contact's
    // picture lands on its new row.
    ok = ok && client.updateBlob(table, id, QStringLiteral("Document"), contact.Document);
    if (ok && client.commit(table)) {
        contact.ID = id;
        return id;
    }
    // Rollback also runs when the commit itself fails. A new contact gets ID 0 back, so a retry
    // adds it again instead of updating a rolled-back row.
    client.rollback(table);
    if (contactId < 0)
        contact.ID = 0;
    return 0;
}

}  // namespace qvcontacts
