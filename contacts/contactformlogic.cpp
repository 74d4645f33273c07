/*
 * Holds the editor's table that ties Contacts columns to controls, and the routines the contact
 * editor runs without its window: the full-name suggestion, the invoice-variable keys and
 * defaults, the read of a contact with its picture, the query of its projects and the save.
 * LoadContact and SaveContact handle the Document picture as a blob apart from the row, read or
 * written after the row itself. SaveContact runs the guard's Check before the write and its Seal
 * after it, all inside one transaction on Contacts, and calls Committed only once the commit has
 * succeeded.
 */
#include "contacts/contactformlogic.h"

#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QDateTime>
#include <QFileInfo>

namespace qvcontacts {

namespace {

using K = TContactItemKind;

// Each entry pairs a Contacts column with the control that shows it, and its kind says whether
// that control is a line, a country list or a date; the order follows the editor's pages.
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

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const TContactItem> ContactItems() { return kItems; }

QString SuggestFullName(const QString& current, bool fullNameFixed, qint64 contactId, const QString& lastName,
                        const QString& firstName, const QString& company)
{
    // A full name is kept only when three things hold: it has text, it is fixed, and the ID is not
    // -1. A new contact therefore always follows the names.
    if (!current.isEmpty() && fullNameFixed && contactId != -1)
        return current;
    // With last name "B" and first name "A" the result is "B A"; with only the company "C" filled
    // it is "C".
    if (!lastName.isEmpty() && !firstName.isEmpty())
        return lastName + QLatin1Char(' ') + firstName;
    if (!lastName.isEmpty())
        return lastName;
    if (!firstName.isEmpty())
        return firstName;
    if (!company.isEmpty())
        return company;
    // When the names and the company are all empty, the current text is returned even when it is
    // not fixed.
    return current;
}

// For example, n = 2 gives "Contact2".
QString ContactVariableKey(int n) { return QStringLiteral("Contact%1").arg(n); }

QString DefaultContactVariable(int n)
{
    // Only variable 1 has a default, a template of bracketed column names; every other n gives an
    // empty string.
    if (n == 1)
        return QStringLiteral("[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID]"
                              "[/n]        [PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
    return QString();
}

bool LoadContact(orm::RestClient& client, qint64 id, TSQLContacts* contact)
{
    // The row is read into a local record, so a failed read leaves *contact reset to an empty
    // record rather than half filled.
    TSQLContacts c;
    if (!client.retrieveWhere(c, QStringLiteral("ID = ?"), {id})) {
        *contact = TSQLContacts();
        return false;
    }
    QByteArray picture;
    // A failed blob read does not fail the load; Document then stays as the row read left it.
    if (client.retrieveBlob(TSQLContacts::info(), c.ID, QStringLiteral("Document"), &picture))
        c.Document = picture;
    *contact = std::move(c);
    return true;
}

std::optional<orm::ResultTable> LoadContactProjects(orm::RestClient& client, qint64 contactId)
{
    // The aliases are the column names the returned table carries, so callers must read it by
    // them.
    return client.query(
        QStringLiteral("SELECT Projects.ID AS ProgettoID, Projects.Title AS ProgettoOggetto, "
                       "Projects.Status AS ProgettoStato FROM ProjectsCustomers "
                       "INNER JOIN Projects ON ProjectsCustomers.IDProject = Projects.ID "
                       "WHERE ProjectsCustomers.IDCustomer = ? ORDER BY ProgettoOggetto"),
        {contactId});
}

qint64 SaveContact(orm::RestClient& client, TSQLContacts& contact, qint64 contactId, TRowGuard* guard)
{
    const orm::TableInfo& table = TSQLContacts::info();
    // Without a transaction nothing is written and the record is left untouched.
    if (!client.transactionBegin(table))
        return 0;
    qint64 id = 0;
    bool ok = false;
    // A failed guard check stops the save before any write; ok stays false and the end rolls back.
    if (guard && !guard->Check(client)) {
        ok = false;
    } else if (contactId < 0) {
        // The ID is zeroed so that add assigns a new one; an answer of 0 or less counts as a
        // failure.
        contact.ID = 0;
        id = client.add(contact);
        ok = id > 0;
    } else {
        contact.ID = contactId;
        id = contactId;
        ok = client.update(contact);
    }
    // The picture is written under the ID just obtained, and only after the row write has
    // succeeded.
    ok = ok && client.updateBlob(table, id, QStringLiteral("Document"), contact.Document);
    ok = ok && (!guard || guard->Seal(client, id));
    // Committed runs only after a successful commit, and the record takes the saved ID.
    if (ok && client.commit(table)) {
        if (guard)
            guard->Committed();
        contact.ID = id;
        return id;
    }
    // Any failed step, including the commit, rolls back. A new contact's ID goes back to 0, so a
    // retry adds the row again instead of updating an ID that was rolled back.
    client.rollback(table);
    if (contactId < 0)
        contact.ID = 0;
    return 0;
}

}  // namespace qvcontacts
