#pragma once

// The packed field text of EssentialPIM contacts and password entries, and
// the HTML its notes carry. Pure functions over hostile input: every length
// is checked against what is left, every loop ends.

#include <QList>
#include <QString>

namespace qvintake {

// One entry of a FIELDSDATA text: an 8-character identifier, the length as
// written (4 hexadecimal digits, a count of characters) and the value.
struct TFieldsDataEntry {
    QString id;
    QString length;
    QString value;
};

// Cuts a FIELDSDATA text into its entries. An entry whose length is not
// hexadecimal or runs past the end stops the cutting; the entries before it
// are kept.
QList<TFieldsDataEntry> ParseFieldsData(const QString& text);

// The value of an identifier: the last entry of it wins, but an entry of
// length 0 ends the lookup with the empty value; none gives the empty value.
QString FieldsDataValue(const QList<TFieldsDataEntry>& entries, const QString& id);

// A text without its HTML tags (each "<" to the first ">" after it); a "<"
// without a ">" stays as text and ends the stripping. Character references
// (&amp; &lt; &gt; &quot; &#39; &nbsp; and numeric ones) are decoded; line
// breaks stay.
QString StripTags(const QString& html);

}  // namespace qvintake
