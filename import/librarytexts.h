#pragma once

// The import library's own catalogue of translatable texts: the field names
// offered for assignment (and matched by the grid writer), the destination
// names, the wizard's step titles and explanations and the finish page's
// lines. It shares nothing with the main program's catalogue.
//
// Each text is one process-wide variable of the library, named as its key in
// the language files ("qvintake"), holding its English text until a language
// change. Only the main thread writes them; a writer on the wizard's worker
// thread reads them while the wizard holds language changes back.

#include <QString>
#include <QStringList>

#include <span>

namespace qvi18n {
class LanguageManager;
}

namespace qvintake {

// QV_LIBRARY_TEXTS(X) calls X(name, English text) once per text, in the order
// in which UpdateLibraryTexts looks them up.
#define QV_LIBRARY_TEXTS(X) \
    X(ARR_AGENDAFIELD_1, "Title") \
    X(ARR_AGENDAFIELD_2, "Place") \
    X(ARR_AGENDAFIELD_3, "Priority") \
    X(ARR_AGENDAFIELD_4, "Kind") \
    X(ARR_AGENDAFIELD_5, "Note") \
    X(ARR_AGENDAFIELD_6, "From") \
    X(ARR_AGENDAFIELD_7, "To") \
    X(ARR_AGENDAFIELD_8, "All day") \
    X(ARR_CONTACTFIELD_1, "Private - First name") \
    X(ARR_CONTACTFIELD_2, "Private - Last name") \
    X(ARR_CONTACTFIELD_3, "Private - Address") \
    X(ARR_CONTACTFIELD_4, "Private - City") \
    X(ARR_CONTACTFIELD_5, "Private - Postal code") \
    X(ARR_CONTACTFIELD_6, "Private - Province") \
    X(ARR_CONTACTFIELD_7, "Private - Country") \
    X(ARR_CONTACTFIELD_8, "Private - Birthdate") \
    X(ARR_CONTACTFIELD_9, "Private - Birth city") \
    X(ARR_CONTACTFIELD_10, "Private - Birth country") \
    X(ARR_CONTACTFIELD_11, "Private - Fiscal code") \
    X(ARR_CONTACTFIELD_12, "Private - Telephone") \
    X(ARR_CONTACTFIELD_13, "Private - Mobile") \
    X(ARR_CONTACTFIELD_14, "Private - Fax") \
    X(ARR_CONTACTFIELD_15, "Private - EMail") \
    X(ARR_CONTACTFIELD_16, "Private - Website") \
    X(ARR_CONTACTFIELD_17, "Private - Twitter") \
    X(ARR_CONTACTFIELD_18, "Private - Facebook") \
    X(ARR_CONTACTFIELD_19, "Private - Google+") \
    X(ARR_CONTACTFIELD_20, "Private - LinkedIn") \
    X(ARR_CONTACTFIELD_21, "Work - Company") \
    X(ARR_CONTACTFIELD_22, "Work - Job") \
    X(ARR_CONTACTFIELD_23, "Work - Address") \
    X(ARR_CONTACTFIELD_24, "Work - City") \
    X(ARR_CONTACTFIELD_25, "Work - Postal code") \
    X(ARR_CONTACTFIELD_26, "Work - Province") \
    X(ARR_CONTACTFIELD_27, "Work - Country") \
    X(ARR_CONTACTFIELD_28, "Work - VAT ID") \
    X(ARR_CONTACTFIELD_29, "Work - Telephone") \
    X(ARR_CONTACTFIELD_30, "Work - Mobile") \
    X(ARR_CONTACTFIELD_31, "Work - Fax") \
    X(ARR_CONTACTFIELD_32, "Work - EMail") \
    X(ARR_CONTACTFIELD_33, "Work - Website") \
    X(ARR_CONTACTFIELD_34, "Work - Twitter") \
    X(ARR_CONTACTFIELD_35, "Work - Facebook") \
    X(ARR_CONTACTFIELD_36, "Work - Google+") \
    X(ARR_CONTACTFIELD_37, "Work - LinkedIn") \
    X(ARR_CONTACTFIELD_38, "Work - Note") \
    X(ARR_DESTINATION_1, "Projects") \
    X(ARR_DESTINATION_2, "Contacts") \
    X(ARR_DESTINATION_3, "Agenda") \
    X(ARR_DESTINATION_4, "Passwords") \
    X(ARR_DESTINATION_5, "Notes") \
    X(ARR_NOTEFIELD_1, "Title") \
    X(ARR_NOTEFIELD_2, "Note") \
    X(ARR_PASSWORDFIELD_1, "Title") \
    X(ARR_PASSWORDFIELD_2, "Site") \
    X(ARR_PASSWORDFIELD_3, "Username") \
    X(ARR_PASSWORDFIELD_4, "Password") \
    X(ARR_PASSWORDFIELD_5, "Note") \
    X(ARR_PROJECTFIELD_1, "Title") \
    X(ARR_PROJECTFIELD_2, "Kind") \
    X(ARR_PROJECTFIELD_3, "Files") \
    X(ARR_PROJECTFIELD_4, "From") \
    X(ARR_PROJECTFIELD_5, "To") \
    X(ARR_PROJECTFIELD_6, "Status") \
    X(ARR_PROJECTFIELD_7, "Description") \
    X(MSG_FINISHERR, "Import completed with errors.") \
    X(MSG_FINISHOK, "Import completed successfully.") \
    X(MSG_IMPORTED, "Imported %s/%s items.") \
    X(MSG_STEPLABEL_1, "Select information about where and how import data.") \
    X(MSG_STEPLABEL_2, "Indicate the features of the source data.") \
    X(MSG_STEPLABEL_3, "Preview of the data obtained from the selected source.") \
    X(MSG_STEPLABEL_4, "Select the format of the data from the source.") \
    X(MSG_STEPLABEL_5, "Preview of data to be imported.") \
    X(MSG_STEPLABEL_6, "") \
    X(MSG_STEPLABEL_7, "") \
    X(MSG_STEPLABEL_8, "") \
    X(MSG_STEPLABEL_9, "") \
    X(MSG_STEPLABEL_10, "Import process finished.") \
    X(MSG_STEPTITLE_1, "Input file") \
    X(MSG_STEPTITLE_2, "Input options") \
    X(MSG_STEPTITLE_3, "Input data preview") \
    X(MSG_STEPTITLE_4, "Input data format") \
    X(MSG_STEPTITLE_5, "Output data preview") \
    X(MSG_STEPTITLE_6, "") \
    X(MSG_STEPTITLE_7, "") \
    X(MSG_STEPTITLE_8, "") \
    X(MSG_STEPTITLE_9, "") \
    X(MSG_STEPTITLE_10, "Finish") \
    X(MSG_ERRNOTPLAINTEXT, "The file is not plain text (ASCII, UTF-8, or UTF-16 with a byte-order mark), so its letters cannot be read for sure: %s") \
    X(MSG_ERRLOCKED, "Another user is changing the destination: nothing was imported. Try again later.") \
    X(MSG_ERRNOREADER, "This input type cannot be imported.") \
    X(MSG_ERRWRITE, "The database refused the import: %s") \
    X(MSG_ERRDELIMITER, "The delimiter cannot be empty.") \
    X(MSG_ERRNOITEMS, "The file holds nothing to import.") \
    X(MSG_ERRDATE, "Row %s: \"%s\" is not a date.") \
    X(MSG_ERRNOFILE, "No text or RTF file to import: %s") \
    X(MSG_ERRNOTRTF, "The file is not RTF: %s") \
    X(MSG_ERROUTLOOK, "Outlook is not available on this system.") \
    X(MSG_ERRITEM, "Cannot import Item") \
    X(MSG_ERRREADFILE, "The file %s cannot be read: %s") \
    X(MSG_ERRBADBYTE, "The first byte that is not text is at offset %s.") \
    X(MSG_ERRNOTAGS, "Fill in both the records tag and the record tag.") \
    X(MSG_ERREPIMMISSING, "The EssentialPIM file has no column %s: nothing was imported.") \
    X(MSG_ERREPIMTYPE, "The column %s of the EssentialPIM file holds %s instead of %s: nothing was imported.") \
    X(MSG_ERRCHARSET, "Line %s: the value is not UTF-8 and names no character set that reads it.") \
    X(MSG_FLOATING, "%s events name a time zone that could not be resolved and were taken as local time.") \
    X(MSG_CANCELLED, "The import was cancelled: nothing was written.") \
    X(MSG_WHYCONTROL, "column %s: a control character (%s)") \
    X(MSG_WHYNOTUTF8, "column %s: a byte that is not UTF-8 (%s) in a value that names no character set") \
    X(MSG_WHYNOTUTF16, "column %s: a unit that is not UTF-16 text (%s)") \
    X(MSG_WHYCHARSET, "the character set \"%s\" is not one this program can read") \
    X(MSG_WHYDECODED, "the value of %s, once decoded, is not text in the character set %s") \
    X(MSG_WHYNODTSTART, "the event has no start (DTSTART)") \
    X(MSG_WHYDATETIME, "\"%s\" is not a date-time") \
    X(MSG_ERRSTRUCTURE, "Line %s, column %s: %s Nothing was imported.") \
    X(MSG_CARDNOTENDED, "the card that begins here is never ended (END:VCARD).") \
    X(MSG_EVENTNOTENDED, "the event that begins here is never ended (END:VEVENT).") \
    X(MSG_CALENDARNOTENDED, "the calendar that begins here is never ended (END:VCALENDAR).") \
    X(MSG_QUOTENOTCLOSED, "the quote that opens here is never closed.") \
    X(MSG_XMLBROKEN, "the file is not well-formed XML (%s).") \
    X(MSG_SKIPPEDLINE, "Record %s, line %s: %s") \
    X(MSG_SKIPPEDMORE, "... and %s more.") \
    X(MSG_ASKPARTIAL, "%s of the %s records of the file cannot be read:\n\n%s\n\nImport the %s records that can be read? No imports nothing.") \
    X(MSG_LEFTOUT, "%s records could not be read and were left out.") \
    X(MSG_NONEIMPORTED, "Nothing was imported: %s records of the file could not be read.") \
    X(MSG_ERRNOFIELD, "Assign a field to at least one column: with none, nothing would be imported.") \
    X(MSG_ERRTOOBIG, "%s: the file is larger than %s MiB.") \
    X(MSG_ERRFBLOAD, "The Firebird client library %s cannot be loaded: %s") \
    X(MSG_ERRFBFUNCTIONS, "The Firebird client library %s lacks the functions it should export.") \
    X(MSG_ERRFBNOTATTACHED, "No Firebird database is attached.") \
    X(MSG_ERRFBBLOB, "A text of the file is larger than %s bytes.") \
    X(MSG_ERRNOTAFILE, "not a file") \
    X(MSG_IMPORTING, "Importing... %s%")

#define QV_DECLARE_LIBRARY_TEXT(name, text) extern QString name;
QV_LIBRARY_TEXTS(QV_DECLARE_LIBRARY_TEXT)
#undef QV_DECLARE_LIBRARY_TEXT

struct LibraryText {
    const char* name;
    QString* text;
    const char* englishText;
};

// Every text, in lookup order.
std::span<const LibraryText> libraryTexts();

// Looks every text up again by its name in the active language of the
// library's manager, each with its current text as the default, so a name
// that the file lacks keeps what it had.
void UpdateLibraryTexts(const qvi18n::LanguageManager& languages);

// Puts every text back to English. The library stays loaded between two
// imports, so each import starts from here.
void ResetLibraryTexts();

// The field names of a destination (1 projects ... 5 notes) in the current
// language, in the order of the assignment list; the destination names.
QStringList FieldNames(int destination);
QStringList DestinationNames();
// A step's title and explanation (1 to 10).
QString StepTitle(int n);
QString StepLabel(int n);

// The text with each "%s" replaced by the next argument, in order; a "%s"
// beyond the arguments stays as it is.
QString FormatText(const QString& text, const QStringList& arguments);

}  // namespace qvintake
