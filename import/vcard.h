#pragma once

// The vCard reader: a file's bytes to cards, as address books write them
// (vCard 2.1, 3.0 and 4.0). Each content line is read as RFC 6350 writes it:
// an optional group ("item1."), the property name (capitals as written:
// "begin:vcard" starts no card), any number of parameters ("TYPE=a,b", the
// bare keywords of 2.1, quoted values) and the value after the first ":"
// outside quotes. Folded lines are joined (CR LF or LF, then one blank or
// tab); 2.1 QUOTED-PRINTABLE values are decoded with their soft breaks
// joined, in their CHARSET. Pure: Qt Core only, no widgets, no database.

#include "import/importfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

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

class TvCard {
public:
    // Reads the cards of a file's bytes; a card left open at the end counts.
    void LoadFromBytes(const QByteArray& bytes);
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
