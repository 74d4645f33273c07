/*
 * Defines each catalogue text as a process-wide QString that starts as its English text, and
 * builds from the same macro list a table linking each key to its variable and its English source.
 * UpdateLibraryTexts and ResetLibraryTexts write the variables through that table. The list and
 * title functions read the variables at call time, so they give whatever language was last
 * written. FormatText fills "%s" slots from left to right.
 */
#include "import/librarytexts.h"


namespace qvintake {

// Expanded once per entry of QV_LIBRARY_TEXTS, so each extern declared in the header gets exactly
// one definition here.
#define QV_DEFINE_LIBRARY_TEXT(name, text) QString name = QStringLiteral(text);
QV_LIBRARY_TEXTS(QV_DEFINE_LIBRARY_TEXT)
#undef QV_DEFINE_LIBRARY_TEXT

namespace {

// The key is the stringized identifier, so a text's key in the language files is its variable's
// own name; the table keeps the macro's order.
#define QV_LIBRARY_TEXT_ENTRY(name, text) {#name, &name, text},
const LibraryText kTexts[] = {QV_LIBRARY_TEXTS(QV_LIBRARY_TEXT_ENTRY)};
#undef QV_LIBRARY_TEXT_ENTRY

}  // namespace

std::span<const LibraryText> libraryTexts()
{
    // The span views a static array, so it stays valid for the life of the process.
    return kTexts;
}

void ResetLibraryTexts()
{
    // Restores from englishText rather than leaving the current value, so a text set by an earlier
    // language is overwritten even when the next language lacks it.
    for (const LibraryText& t : kTexts)
        *t.text = QString::fromUtf8(t.englishText);
}

// Any number outside 1 to 5 gives an empty list; the lists are built on each call, so they show
// the current language.
QStringList FieldNames(int destination)
{
    switch (destination) {
    case 1:
        return {ARR_PROJECTFIELD_1, ARR_PROJECTFIELD_2, ARR_PROJECTFIELD_3, ARR_PROJECTFIELD_4,
                ARR_PROJECTFIELD_5, ARR_PROJECTFIELD_6, ARR_PROJECTFIELD_7};
    case 2:
        return {ARR_CONTACTFIELD_1,  ARR_CONTACTFIELD_2,  ARR_CONTACTFIELD_3,  ARR_CONTACTFIELD_4,
                ARR_CONTACTFIELD_5,  ARR_CONTACTFIELD_6,  ARR_CONTACTFIELD_7,  ARR_CONTACTFIELD_8,
                ARR_CONTACTFIELD_9,  ARR_CONTACTFIELD_10, ARR_CONTACTFIELD_11, ARR_CONTACTFIELD_12,
                ARR_CONTACTFIELD_13, ARR_CONTACTFIELD_14, ARR_CONTACTFIELD_15, ARR_CONTACTFIELD_16,
                ARR_CONTACTFIELD_17, ARR_CONTACTFIELD_18, ARR_CONTACTFIELD_19, ARR_CONTACTFIELD_20,
                ARR_CONTACTFIELD_21, ARR_CONTACTFIELD_22, ARR_CONTACTFIELD_23, ARR_CONTACTFIELD_24,
                ARR_CONTACTFIELD_25, ARR_CONTACTFIELD_26, ARR_CONTACTFIELD_27, ARR_CONTACTFIELD_28,
                ARR_CONTACTFIELD_29, ARR_CONTACTFIELD_30, ARR_CONTACTFIELD_31, ARR_CONTACTFIELD_32,
                ARR_CONTACTFIELD_33, ARR_CONTACTFIELD_34, ARR_CONTACTFIELD_35, ARR_CONTACTFIELD_36,
                ARR_CONTACTFIELD_37, ARR_CONTACTFIELD_38};
    case 3:
        return {ARR_AGENDAFIELD_1, ARR_AGENDAFIELD_2, ARR_AGENDAFIELD_3, ARR_AGENDAFIELD_4,
                ARR_AGENDAFIELD_5, ARR_AGENDAFIELD_6, ARR_AGENDAFIELD_7, ARR_AGENDAFIELD_8};
    case 4:
        return {ARR_PASSWORDFIELD_1, ARR_PASSWORDFIELD_2, ARR_PASSWORDFIELD_3, ARR_PASSWORDFIELD_4,
                ARR_PASSWORDFIELD_5};
    case 5:
        return {ARR_NOTEFIELD_1, ARR_NOTEFIELD_2};
    default:
        return {};
    }
}

QStringList DestinationNames()
{
    return {ARR_DESTINATION_1, ARR_DESTINATION_2, ARR_DESTINATION_3, ARR_DESTINATION_4, ARR_DESTINATION_5};
}

QString StepTitle(int n)
{
    const QString* titles[] = {&MSG_STEPTITLE_1, &MSG_STEPTITLE_2, &MSG_STEPTITLE_3, &MSG_STEPTITLE_4,
                               &MSG_STEPTITLE_5, &MSG_STEPTITLE_6, &MSG_STEPTITLE_7, &MSG_STEPTITLE_8,
                               &MSG_STEPTITLE_9, &MSG_STEPTITLE_10};
    // Checked before indexing: n = 3 gives titles[2], MSG_STEPTITLE_3, while n = 0 or 11 gives an
    // empty string.
    return n >= 1 && n <= 10 ? *titles[n - 1] : QString();
}

QString StepLabel(int n)
{
    const QString* labels[] = {&MSG_STEPLABEL_1, &MSG_STEPLABEL_2, &MSG_STEPLABEL_3, &MSG_STEPLABEL_4,
                               &MSG_STEPLABEL_5, &MSG_STEPLABEL_6, &MSG_STEPLABEL_7, &MSG_STEPLABEL_8,
                               &MSG_STEPLABEL_9, &MSG_STEPLABEL_10};
    return n >= 1 && n <= 10 ? *labels[n - 1] : QString();
}

QString FormatText(const QString& text, const QStringList& arguments)
{
    QString out;
    // Only a capacity guess; the string grows as needed.
    out.reserve(text.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // With "Imported %s/%s items." and {"3", "5"} the result is "Imported 3/5 items."; with
        // only {"3"}, next reaches the list's size and the second "%s" is copied as it is.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('s')
            && next < arguments.size()) {
            out += arguments[next++];
            // Skips the 's' of the slot so it is not copied after the argument.
            ++i;
        } else {
            // A "%" not followed by "s" is copied, so "Importing... %s%" with {"40"} gives
            // "Importing... 40%".
            out += text[i];
        }
    }
    return out;
}

}  // namespace qvintake
