#pragma once

// The packed field text of EssentialPIM files (FIELDSDATA) and the HTML of
// their texts, read by pure functions of text (Qt Core only), so tests and
// fuzz targets call them alone.

#include <QList>
#include <QString>

namespace qvintake {

// One entry of FIELDSDATA: an identifier of 8 hexadecimal digits, a length
// of 4 (a number of characters) and the value of that length.
struct TFieldsDataEntry {
    QString id;
    QString length;
    QString value;
};

// Cuts a FIELDSDATA text into its entries, in order. An entry whose length
// is not hexadecimal or runs past the end of the text stops the cutting;
// the entries before it are kept.
QList<TFieldsDataEntry> ParseFieldsData(const QString& text);
// The value of an identifier: a later entry replaces an earlier one, and
// an entry of length 0 gives the empty value and ends the lookup. No entry
// gives the empty value.
QString FieldsDataValue(const QList<TFieldsDataEntry>& entries, const QString& id);
// The text without its HTML tags (every span from "<" to the first ">"
// after it), its character references (&amp; &lt; &gt; &quot; &#39; &nbsp;
// and numeric ones) decoded. A "<" without a ">" after it stays as text.
QString StripTags(const QString& text);

}  // namespace qvintake
