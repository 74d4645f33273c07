#pragma once

// The tags a person may write into the invoice variables of a contact or a
// user, and the substitution that fills them from the record when an invoice
// is drawn.

#include <QString>

#include <array>

namespace orm {
class Record;
}

namespace qvtags {

// One row of a tag table: the tag as written in a variable and what it stands
// for. The descriptions are shown as they are, in every language.
struct TTagPair {
    const char* tag;
    const char* description;
};

// The tags of a contact's variables and of a user's, in the order the
// generator lists them. Every tag but "[CompanyName]", "[/n]" and "[/t]" is a
// column of its record in brackets.
extern const std::array<TTagPair, 33> ContactTagTable;
extern const std::array<TTagPair, 21> UserTagTable;

// The text with the record's values in place of its tags. For every column
// in declaration order, each "[Column]" (any letter case) becomes the
// column's value: texts and dates as stored, integers and flags in decimal;
// the ID and blob columns are left alone. The replacements run on the text as
// the previous ones left it, so a value holding a later column's tag has that
// tag replaced too. Then "[/n]" becomes CR LF and "[/t]" a tab; any other
// bracketed text (such as "[CompanyName]") stays.
QString SubstituteTags(const orm::Record& record, const QString& text);

}  // namespace qvtags
