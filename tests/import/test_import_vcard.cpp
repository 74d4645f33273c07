// vCard files shaped like real address-book exports, each to its cards and
// to the contact columns written.

#include "import/filewriters.h"
#include "import/vcard.h"

#include <gtest/gtest.h>

using namespace qvintake;

namespace {

// Loads one file and expects exactly one card; with none it returns an empty contact so the field
// checks fail instead of reading a card that is not there.
TSQLContacts onlyContact(const QByteArray& file)
{
    TvCard cards;
    cards.LoadFromBytes(file);
    EXPECT_EQ(cards.Count(), 1);
    return cards.Count() ? ContactFromCard(*cards.Item(0)) : TSQLContacts();
}

}  // namespace

// Each case is one card in a version's style; the expected columns show FullName built from N's
// family and given names rather than from FN, and the first ORG part, with its escapes undone, as
// company.
TEST(VCardReader, ExportsOfEachVersionGiveTheirContactColumns)
{
    struct Expected {
        QString last, first, fullName, company;
        QString privatePhone, workPhone, privateMail, workMail;
        QString privateStreet, privateCity, privatePostalCode, privateCountry;
        QString workStreet, workCity, website;
    };
    struct Case {
        const char* name;
        QByteArray file;
        Expected e;
    };
    // In the 2.1 case the =\r\n soft break joins the address to its next line, =0D=0A becomes a
    // real line break inside the street, and ISO-8859-1 decodes Città; the 3.0 case drops group
    // prefixes like item1. and merges repeated TYPE parameters; the 4.0 case strips tel: and
    // ignores the colon inside a quoted LABEL.
    const Case cases[] = {
        {"2.1 with quoted-printable in UTF-8 and Latin-1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Niccol=C3=B2;Mario;;;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Mario Niccol=C3=B2\r\n"
         "TEL;HOME;VOICE:+39 06 123\r\n"
         "TEL;WORK;VOICE:+39 06 456\r\n"
         "EMAIL;PREF;INTERNET:mario@example.com\r\n"
         "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Via Roma 1=0D=0A=\r\n"
         "Scala B;Citt=E0;RM;00100;Italia\r\n"
         "END:VCARD\r\n",
         {"Niccolò", "Mario", "Niccolò Mario", "", "+39 06 123", "+39 06 456", "mario@example.com", "",
          "Via Roma 1\r\nScala B", "Città", "00100", "Italia", "", "", ""}},
        {"3.0 with groups and repeated TYPE",
         "BEGIN:VCARD\r\nVERSION:3.0\r\n"
         "N:Rossi;Anna;;Dott.;\r\n"
         "FN:Dott. Anna Rossi\r\n"
         "ORG:Studio Rossi\\, Bianchi;Contabilità\r\n"
         "item1.TEL;TYPE=CELL;TYPE=VOICE:333 1234567\r\n"
         "item1.X-ABLabel:mobile\r\n"
         "TEL;TYPE=WORK,VOICE:06 7654321\r\n"
         "item2.EMAIL;TYPE=INTERNET,HOME:anna@example.com\r\n"
         "item2.EMAIL;TYPE=INTERNET,WORK:studio@example.com\r\n"
         "item3.ADR;TYPE=HOME:;;Via Verdi 2;Milano;MI;20100;Italia\r\n"
         "item4.ADR;TYPE=WORK:;;Corso Como 5;Milano;MI;20154;Italia\r\n"
         "URL:https://rossi.example\r\n"
         "END:VCARD\r\n",
         {"Rossi", "Anna", "Rossi Anna", "Studio Rossi, Bianchi", "333 1234567", "06 7654321",
          "anna@example.com", "studio@example.com", "Via Verdi 2", "Milano", "20100", "Italia", "Corso Como 5",
          "Milano", "https://rossi.example"}},
        {"4.0 in UTF-8 with tel: values and a quoted colon",
         "BEGIN:VCARD\r\nVERSION:4.0\r\n"
         "N:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"
         "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+49-30-1234\r\n"
         "EMAIL:juergen@example.de\r\n"
         "ADR;TYPE=home;LABEL=\"Hauptstr. 1: EG\":;;Hauptstr. 1;Berlin;;10115;Deutschland\r\n"
         "END:VCARD\r\n",
         {"Müller", "Jürgen", "Müller Jürgen", "", "+49-30-1234", "", "juergen@example.de", "", "Hauptstr. 1",
          "Berlin", "10115", "Deutschland", "", "", ""}},
        {"LF only, folded and accented, lines without parameters",
         "BEGIN:VCARD\nVERSION:3.0\nN:Niccol\xC3\xB2;Jo\n s\xC3\xA9;;;\nTEL:0612\nEMAIL:jose@example.it\n"
         "ADR:;;Via\n\t Appia;Roma;;;\nEND:VCARD\n",
         {"Niccolò", "José", "Niccolò José", "", "0612", "", "jose@example.it", "", "Via Appia", "Roma", "", "", "",
          "", ""}},
        {"company only",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme\\, Inc.;Sales\r\nEND:VCARD\r\n",
         {"", "", "Acme, Inc.", "Acme, Inc.", "", "", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSQLContacts t = onlyContact(c.file);
        EXPECT_EQ(t.PrivateLastName, c.e.last);
        EXPECT_EQ(t.PrivateFirstName, c.e.first);
        // With no N, as in the company-only case, FullName takes the company name.
        EXPECT_EQ(t.FullName, c.e.fullName);
        EXPECT_EQ(t.WorkCompany, c.e.company);
        EXPECT_EQ(t.PrivateTelephone, c.e.privatePhone);
        EXPECT_EQ(t.WorkTelephone, c.e.workPhone);
        EXPECT_EQ(t.PrivateEMail, c.e.privateMail);
        EXPECT_EQ(t.WorkEMail, c.e.workMail);
        EXPECT_EQ(t.PrivateAddress, c.e.privateStreet);
        EXPECT_EQ(t.PrivateCity, c.e.privateCity);
        EXPECT_EQ(t.PrivatePostalCode, c.e.privatePostalCode);
        EXPECT_EQ(t.PrivateCountry, c.e.privateCountry);
        EXPECT_EQ(t.WorkAddress, c.e.workStreet);
        EXPECT_EQ(t.WorkCity, c.e.workCity);
        EXPECT_EQ(t.PrivateWebsite, c.e.website);
        // No card sets Role, so it stays 0 in every case.
        EXPECT_EQ(t.Role, 0);
    }
}

// The card keeps every name part, phone, address and URL, with TYPE keywords held as bits, and a
// lowercase begin still opens a second card.
TEST(VCardReader, PartsOfTheCardThatAreReadButNotWritten)
{
    TvCard cards;
    cards.LoadFromBytes("BEGIN:VCARD\r\nN:Bianchi;Luca;Maria;Ing.;Jr.\r\n"
                        "TEL;TYPE=CELL,VOICE:1\r\nTEL;HOME;VOICE:2\r\nTEL;TYPE=FAX:3\r\n"
                        "EMAIL;TYPE=INTERNET;TYPE=AOL:a@b.c\r\n"
                        "ADR;TYPE=WORK,PARCEL:PO 9;Floor 2;Via 1;Roma;RM;00100;IT\r\nADR:;;Via 2;;;;\r\nADR:;;Via 3;;;;\r\n"
                        "NOTE:one\\ntwo \\\\ three\r\nURL:u1\r\nURL:u2\r\nURL:u3\r\nEND:VCARD\r\n"
                        "begin:vcard\r\nN:Lower;Case;;;\r\nend:vcard\r\n");
    ASSERT_EQ(cards.Count(), 2) << "a BEGIN in small letters starts a card too";
    EXPECT_EQ(cards.Item(1)->Identity.Name.FamilyName, QStringLiteral("Lower"));
    const TvCardItem& card = *cards.Item(0);
    EXPECT_EQ(card.Identity.Name.AdditionalNames, QStringLiteral("Maria"));
    EXPECT_EQ(card.Identity.Name.Prefix, QStringLiteral("Ing."));
    EXPECT_EQ(card.Identity.Name.Suffix, QStringLiteral("Jr."));
    EXPECT_EQ(card.PhoneCount, 3);
    // CELL sets the vcpMobile bit, and the bare HOME and VOICE parameters of 2.1 set the same bits
    // that TYPE= values do.
    EXPECT_EQ(card.Phone[0].Attributes, (1u << vcpMobile) | (1u << vcpVoice));
    EXPECT_EQ(card.Phone[1].Attributes, (1u << vcpHome) | (1u << vcpVoice));
    EXPECT_EQ(card.EmailAddress[0].EmailType, vceInternet) << "the last keyword in the table's order wins";
    EXPECT_EQ(card.AddressCount, 3);
    EXPECT_EQ(card.Address[0].Postbox, QStringLiteral("PO 9"));
    EXPECT_EQ(card.Address[0].Attributes, (1u << vcaWork) | (1u << vcaParcel));
    EXPECT_EQ(card.Address[2].Street, QStringLiteral("Via 3"));
    EXPECT_EQ(card.Comment, QStringList({"one", "two \\ three"}));
    EXPECT_EQ(card.URL2, QStringLiteral("u2"));
    // The third address, third phone and third URL are read but not written.
    const TSQLContacts t = ContactFromCard(card);
    // The second address fills WorkAddress though the first carries WORK, and WorkWebsite takes
    // the second URL.
    EXPECT_EQ(t.WorkAddress, QStringLiteral("Via 2"));
    EXPECT_EQ(t.WorkWebsite, QStringLiteral("u2"));
}

// SplitEscaped leaves escapes in the parts and splits only on unescaped separators: a backslash
// before ; keeps it, an escaped backslash does not, and a trailing separator adds no empty part.
// Unescape maps \, \; \: \n \N and \\, keeping \x as written.
TEST(VCardReader, SplitAndUnescape)
{
    EXPECT_EQ(SplitEscaped(QStringLiteral("a\\;b;c;;d;"), QLatin1Char(';')), QStringList({"a\\;b", "c", "", "d"}));
    EXPECT_EQ(SplitEscaped(QStringLiteral("x\\\\;y"), QLatin1Char(';')), QStringList({"x\\\\", "y"}));
    EXPECT_EQ(Unescape(QStringLiteral("a\\,b\\;c\\:d\\ne\\Nf\\\\g\\x")), QStringLiteral("a,b;c:d\ne\nf\\g\\x"));
}
