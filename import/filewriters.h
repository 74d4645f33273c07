#pragma once

// The loaders and writers of the file types: CSV and XML through the
// preview grid, vCard into contacts, iCalendar into the agenda, text and
// RTF files into notes. Each reads its file through the pure readers and
// writes in the frame of TImportWriter.

#include "import/icalendar.h"
#include "import/importjob.h"
#include "import/vcard.h"

#include "data/records.h"

namespace qvintake {

TStepAnswer LoadCsvPreviewStep(TImportJob& job);
TStepAnswer LoadXmlPreviewStep(TImportJob& job);
// The grid writer of CSV and XML: one record of the destination per row,
// each column filled from the field assigned to it.
TStepAnswer ImportFromGrid(TImportJob& job);
TStepAnswer ImportFromVCard(TImportJob& job);
TStepAnswer ImportFromICalendar(TImportJob& job);
TStepAnswer ImportFromTextFiles(TImportJob& job);

// The full name of an imported contact: last name, one blank and first name
// when both are there, else either, else the company.
QString ContactFullName(const QString& last, const QString& first, const QString& company);
// The record of one grid row; false, with the reason, for a date cell that
// is not a date.
bool GridRowRecord(const TPreviewGrid& grid, int row, const TImportSettings& settings, orm::Record* record,
                   QString* error);
// The same for a row given by its cells (grid column to text); `rowNumber`
// counts from 1 for the message.
bool GridCellsRecord(const TPreviewGrid& grid, const std::function<QString(int column)>& cellOf, qint64 rowNumber,
                     const TImportSettings& settings, orm::Record* record, QString* error);
TSQLContacts ContactFromCard(const TvCardItem& card);
TSQLAgenda EventFromCalendar(const TiCalendarItem& event);
// The files of a notes import: the chosen one when it exists, or with the
// folder box every regular file of its folder whose extension matches
// without regard to case (hidden ones too), sorted by name.
QStringList NoteFiles(const TImportSettings& settings);
// The note of a text file's bytes: its RTF (as the writer makes it of the
// text, each line a paragraph) and its plain text, made a piece at a time in
// `doc` so that neither the whole text nor a document of it is ever held:
// each piece is decoded from the bytes when its turn comes.
void TextNote(QByteArray bytes, QTextDocument* doc, QString* rtf, QString* plain);
// The RTF of a plain text, made in the job's note document (see
// TImportJob::NoteDocument; a scratch document without one).
QString PlainTextToRtf(const QString& text, QTextDocument* document);

}  // namespace qvintake
