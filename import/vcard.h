#pragma once

// The vCard reader: a file's bytes to cards, as address books write them
// (vCard 2.1, 3.0 and 4.0). Each content line is read as RFC 6350 writes it:
// an optional group ("item1."), the property name (in any case: "begin:vcard"
// and "BEGIN:vCard" start a card like "BEGIN:VCARD"), any number of
// parameters ("TYPE=a,b", the bare keywords of 2.1, quoted values) and the
// value after the first ":" outside quotes. Folded lines are joined on their
// bytes, before anything is decoded; 2.1 QUOTED-PRINTABLE values are decoded
// with their soft breaks joined, in their CHARSET (any Qt knows). Lines of
// blanks count for nothing.
//
// A card is read whole or left out: a value that is stored (N, FN, ORG, ADR,
// TEL, EMAIL, URL) and is not text - bytes that are not UTF-8 with no
// CHARSET that reads them, a CHARSET no decoder knows, a control character -
// leaves its card out, listed in the problem; the other properties are never
// judged. A card that is never ended is a fault of the file: nothing of it
// counts. An AGENT's card, inline or escaped, belongs to the AGENT's value.
// The first N, FN and ORG of a card are kept. Nothing is guessed. Pure: Qt
// Core only, no widgets, no database.

#include "import/importfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qvintake {

struct TVCNameRec {
    QString FamilyName, GivenName, AdditionalNames, Prefix, Suffix;
};

enum TVCAddressType : unsigned { vcaDomestic, vcaInternational, vcaPostal, vcaParcel, vcaHome, vcaWork };
struct TVCAddressRec {
    unsigned Attributes = 0;  // bits of TVCAddressType
    QString Postbox, ExtendedAddress, Street, Locality, Region, PostalCode, Country;
};

enum TVCPhoneType : unsigned {
    vcpPreferred, vcpWork, vcpHome, vcpVoice, vcpFax, vcpMessaging, vcpMobile,
    vcpPager, vcpBBS, vcpModem, vcpCarphone, vcpISDN, vcpVideo
};
struct TVCPhoneRec {
    unsigned Attributes = 0;  // bits of TVCPhoneType
    QString Number;
};

enum TVCEmailType {
    vceDefault, vceAOL, vceAppleLink, vceATTMail, vceCompuserve, vceeWorld, vceInternet,
    vceIBM, vceMCI, vcePowerShare, vceProdigy, vceTelex, vceX400, vceMessenger
};
struct TVCEmailRec {
    TVCEmailType EmailType = vceDefault;
    QString Address;
};

struct TVCCompanyRec {
    QString CompanyName, CompanyUnit, SubUnit1, SubUnit2, SubUnit3, SubUnit4, Title, Role;
};

struct TVCIdentInfo {
    TVCNameRec Name;
    QString FormattedName, SortString;
    TVCCompanyRec Company;
};

// One card. Address[0] to Address[3] are the first four addresses in file
// order, Phone[0] to Phone[7] and EmailAddress[0] to [7] likewise; the
// counts say how many were read.
struct TvCardItem {
    TVCIdentInfo Identity;
    std::array<TVCAddressRec, 4> Address;
    std::array<TVCPhoneRec, 8> Phone;
    std::array<TVCEmailRec, 8> EmailAddress;
    int AddressCount = 0;
    int PhoneCount = 0;
    int EmailCount = 0;
    QStringList Comment;
    QString URL1, URL2;
    QString Version;
};

// Receives each card as it is read, with how far into the file's text the
// reader stands; answers false to stop the reading.
using TCardSink = std::function<bool(const TvCardItem& card, qint64 position)>;

// Reads the cards of a file's bytes one at a time, so a file of any length
// needs the memory of one card; the cards that cannot be read are left out
// and listed in `problem` (in a UTF-16 file too: a unit that is no text
// costs its card only). False when the file's structure is broken (a card
// never ended; the problem says where), or when `each` stopped it (no
// problem then); the cards handed out before must then not be kept.
bool ReadCards(const QByteArray& bytes, const TCardSink& each, TReadProblem* problem);

class TvCard {
public:
    // Reads the cards of a file's bytes (see ReadCards); on a false answer
    // there are none.
    bool LoadFromBytes(const QByteArray& bytes, TReadProblem* problem = nullptr);
    int Count() const { return int(items_.size()); }
    // Null outside 0 to Count() - 1.
    const TvCardItem* Item(int index) const;

private:
    QList<TvCardItem> items_;
};

// The pieces of a text cut at a separator; a backslash takes the character
// after it out of the cutting (and stays, for Unescape). A text that ends
// with the separator gives no empty last piece; empty pieces inside stay.
QStringList SplitEscaped(const QString& text, QChar separator);

}  // namespace qvintake
