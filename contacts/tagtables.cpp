/*
 * Holds the two fixed tag tables the generator lists, and fills a text's tags from a record.
 * SubstituteTags walks the record's columns with a visitor, replacing each bracketed column name
 * in one running copy of the text, then turns the two control tags into CR LF and a tab.
 */
#include "contacts/tagtables.h"

#include "platform/orm/record.h"

namespace qvtags {

// The array size is written out: more pairs than 33 fail to compile, and fewer would leave
// trailing pairs with null pointers.
const std::array<TTagPair, 33> ContactTagTable = {{
    {"[PrivateFirstName]", "First name"},
    {"[PrivateLastName]", "Last name"},
    {"[PrivateAddress]", "Private address"},
    {"[PrivateCity]", "Private city"},
    {"[PrivatePostalCode]", "Private postal code"},
    {"[PrivateProvince]", "Private province"},
    {"[PrivateCountry]", "Private country"},
    {"[PrivateBirthDate]", "Private birth date"},
    {"[PrivateBirthCity]", "Private birth city"},
    {"[PrivateBirthCountry]", "Private birth country"},
    {"[PrivateFiscalCode]", "Private fiscal code"},
    {"[PrivateTelephone]", "Private telephone"},
    {"[PrivateMobile]", "Private mobile"},
    {"[PrivateFax]", "Private fax"},
    {"[PrivateEMail]", "Private email"},
    {"[PrivateWebsite]", "Private website"},
    {"[WorkCompany]", "Work company"},
    {"[WorkJob]", "Work job"},
    {"[WorkAddress]", "Work address"},
    {"[WorkCity]", "Work city"},
    {"[WorkPostalCode]", "Work postal code"},
    {"[WorkProvince]", "Work province"},
    {"[WorkCountry]", "Work country"},
    {"[WorkVATID]", "Work VAT-ID"},
    {"[WorkTelephone]", "Work telephone"},
    {"[WorkMobile]", "Work mobile"},
    {"[WorkFax]", "Work fax"},
    {"[WorkEMail]", "Work email"},
    {"[WorkWebsite]", "Work website"},
    {"[Note]", "Note"},
    {"[FullName]", "Full name"},
    {"[/n]", "-> New line"},
    {"[/t]", "-> Tab char"},
}};

// The same size rule holds here with 21 pairs.
const std::array<TTagPair, 21> UserTagTable = {{
    {"[FirstName]", "First name"},
    {"[LastName]", "Last name"},
    {"[Address]", "Address"},
    {"[City]", "City"},
    {"[PostalCode]", "Postal code"},
    {"[Province]", "Province"},
    {"[Country]", "Country"},
    {"[BirthDate]", "Birth date"},
    {"[BirthCity]", "Birth city"},
    {"[BirthCountry]", "Birth country"},
    {"[FiscalCode]", "Fiscal code"},
    {"[Telephone]", "Telephone"},
    {"[Mobile]", "Mobile"},
    {"[Fax]", "Fax"},
    {"[EMail]", "EMail"},
    {"[Website]", "Website"},
    {"[CompanyName]", "Company name"},
    {"[VATID]", "VAT-ID"},
    {"[FullName]", "Full name"},
    {"[/n]", "-> New line"},
    {"[/t]", "-> Tab char"},
}};

namespace {

// Replaces each column's tag as the visitor meets the columns, which is
// their declaration order.
class TagReplacer final : public orm::ConstFieldVisitor {
public:
    // Keeps references only, so a replacer must not outlive the table info or the text it edits.
    TagReplacer(const orm::TableInfo& table, QString& text) : table_(table), text_(text) {}

    void field(int index, const QString& value) override { replace(index, value); }
    void field(int index, qint32 value) override { replace(index, QString::number(value)); }
    void field(int index, qint64 value) override { replace(index, QString::number(value)); }
    // Flags become "1" or "0".
    void field(int index, bool value) override { replace(index, QString::number(value ? 1 : 0)); }
    // Blob columns are skipped, so their tags stay in the text unchanged.
    void field(int, const QByteArray&) override {}

private:
    void replace(int index, const QString& value)
    {
        // The tag is the column's declared name in brackets, taken from the table info at the
        // visited index.
        const QString tag = QLatin1Char('[') + table_.fields()[size_t(index)].name + QLatin1Char(']');
        // A case-insensitive match means "[privatecity]" is replaced as well as "[PrivateCity]".
        text_.replace(tag, value, Qt::CaseInsensitive);
    }

    const orm::TableInfo& table_;
    QString& text_;
};

}  // namespace

QString SubstituteTags(const orm::Record& record, const QString& text)
{
    QString result = text;
    TagReplacer replacer(record.tableInfo(), result);
    record.visit(replacer);
    // This comes after the columns, so a "[/n]" that a column value brought in is turned into CR
    // LF too. For example, "[PrivateCity][/n]" with the city "Roma" gives "Roma\r\n".
    result.replace(QStringLiteral("[/n]"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    result.replace(QStringLiteral("[/t]"), QStringLiteral("\t"), Qt::CaseInsensitive);
    return result;
}

}  // namespace qvtags
