#include "import/filewriters.h"

#include "data/codepage.h"
#include "import/gridreaders.h"
#include "import/importfile.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "import/notestyles.h"
#include "platform/richtext/richtext.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextEdit>

namespace qvintake {

namespace {

enum class Conversion { Text, Date, Bool, Base64, Int4, Int1, Int6 };

struct Column {
    const char* name;
    Conversion conversion;
};

// The columns field names 1, 2, ... of each destination go to.
QList<Column> columnsOf(int destination)
{
    using C = Conversion;
    switch (destination) {
    case dsProjects:
        return {{"Title", C::Text}, {"Kind", C::Text},  {"Files", C::Text}, {"DateFrom", C::Date},
                {"DateTo", C::Date}, {"Status", C::Int6}, {"Note", C::Text}};
    case dsContacts:
        return {{"PrivateFirstName", C::Text},       {"PrivateLastName", C::Text},
                {"PrivateAddress", C::Text},         {"PrivateCity", C::Text},
                {"PrivatePostalCode", C::Text},      {"PrivateProvince", C::Text},
                {"PrivateCountry", C::Text},         {"PrivateBirthDate", C::Date},
                {"PrivateBirthCity", C::Text},       {"PrivateBirthCountry", C::Text},
                {"PrivateFiscalCode", C::Text},      {"PrivateTelephone", C::Text},
                {"PrivateMobile", C::Text},          {"PrivateFax", C::Text},
                {"PrivateEMail", C::Text},           {"PrivateWebsite", C::Text},
                {"PrivateNetworkTwitter", C::Text},  {"PrivateNetworkFacebook", C::Text},
                {"PrivateNetworkGoogle", C::Text},   {"PrivateNetworkLinkedIn", C::Text},
                {"WorkCompany", C::Text},            {"WorkJob", C::Text},
                {"WorkAddress", C::Text},            {"WorkCity", C::Text},
                {"WorkPostalCode", C::Text},         {"WorkProvince", C::Text},
                {"WorkCountry", C::Text},            {"WorkVATID", C::Text},
                {"WorkTelephone", C::Text},          {"WorkMobile", C::Text},
                {"WorkFax", C::Text},                {"WorkEMail", C::Text},
                {"WorkWebsite", C::Text},            {"WorkNetworkTwitter", C::Text},
                {"WorkNetworkFacebook", C::Text},    {"WorkNetworkGoogle", C::Text},
                {"WorkNetworkLinkedIn", C::Text},    {"Note", C::Text}};
    case dsAgenda:
        return {{"Title", C::Text}, {"Place", C::Text},   {"Priority", C::Int4}, {"Kind", C::Int1},
                {"Note", C::Text},  {"DateFrom", C::Date}, {"DateTo", C::Date},   {"AllDay", C::Bool}};
    case dsPasswords:
        return {{"Title", C::Text}, {"Site", C::Text}, {"Username", C::Text}, {"Password", C::Base64},
                {"Note", C::Text}};
    default:
        return {};
    }
}

std::unique_ptr<orm::Record> recordOf(int destination)
{
    switch (destination) {
    case dsProjects:
        return std::make_unique<TSQLProjects>();
    case dsContacts:
        return std::make_unique<TSQLContacts>();
    case dsAgenda:
        return std::make_unique<TSQLAgenda>();
    case dsPasswords:
        return std::make_unique<TSQLPassword>();
    case dsNotes:
        return std::make_unique<TSQLNotes>();
    default:
        return nullptr;
    }
}


// A file for a reader that needs text: the refusal, or the bytes, judged
// whole before anything is written.
bool readTextFile(const QString& fileName, QByteArray* bytes, TStepAnswer* refusal)
{
    QString error;
    if (!ReadImportFile(fileName, bytes, &error)) {
        *refusal = TStepAnswer::Refused(error);
        return false;
    }
    const qint64 bad = FirstUnreadableByte(*bytes);
    if (bad >= 0) {
        *refusal = TStepAnswer::Refused(NotTextMessage(fileName, bad));
        return false;
    }
    return true;
}

// The finish page's line for a reader that stopped.
QString problemText(const TReadProblem& problem, const QString& fileName)
{
    return problem.badByte >= 0 ? NotTextMessage(fileName, problem.badByte) : problem.message;
}

// One reading of a whole file of records: each readable record added to
// the writer while it has not failed, how far the reading stands given to
// `progress`, the readable ones counted and the others listed in the
// problem. False when the file's structure is broken or `progress` stopped it.
using TRecordPass = std::function<bool(TImportWriter& writer, const std::function<bool(qint64 position)>& progress,
                                       qint64* readable, TReadProblem* problem)>;

// The frame of the readers of records. Most files read cleanly, so the file
// is read once, its records written as they come inside the transaction,
// which commits only once the file has been read to its end. When a record
// cannot be read the writing stops there and the transaction is rolled back
// before the user is asked (none stays open while the question waits); with
// a yes the file is read again and only its readable records are written.
TImportOutcome importWholeFile(TImportJob& job, const orm::TableInfo& table, qint64 size, const TRecordPass& pass)
{
    TReadProblem problem;
    qint64 readable = 0;
    QString stop;  // why the reading itself stopped: a broken structure or Cancel
    const TImportOutcome once = TImportWriter::Run(job.client, table, {}, [&](TImportWriter& w, QString& error) {
        const auto progress = [&](qint64 position) {
            if (problem.skippedCount > 0)
                w.Fail(QString());  // what was sent goes back with the rollback
            return job.Report(position, size);
        };
        if (!pass(w, progress, &readable, &problem))
            stop = problem.stopped() ? problemText(problem, job.settings.fileName) : MSG_CANCELLED;
        error = stop;
        return stop.isEmpty() && problem.skippedCount == 0 && readable > 0;
    });
    if (!stop.isEmpty())
        return TImportOutcome::Failure(stop);
    if (readable == 0 && problem.skippedCount == 0)
        return TImportOutcome::Failure(MSG_ERRNOITEMS);
    if (problem.skippedCount == 0)
        return once;
    if (readable == 0 || !job.ConfirmPartial(problem, readable))
        return TImportOutcome::Failure(FormatText(MSG_NONEIMPORTED, {QString::number(problem.skippedCount)}));
    TImportOutcome outcome = TImportWriter::Run(job.client, table, {}, [&](TImportWriter& w, QString& error) {
        TReadProblem again;
        qint64 count = 0;
        if (pass(w, [&](qint64 position) { return job.Report(position, size); }, &count, &again))
            return true;
        error = again.stopped() ? problemText(again, job.settings.fileName) : MSG_CANCELLED;
        return false;
    });
    outcome.leftOut = problem.skippedCount;
    return outcome;
}

// Whether a loaded grid holds at least one cell with something in it.
bool holdsData(const TPreviewGrid& grid)
{
    for (const QStringList& row : grid.rows) {
        for (const QString& cell : row) {
            if (!cell.isEmpty())
                return true;
        }
    }
    return false;
}

TStepAnswer loadPreview(TImportJob& job, bool csv)
{
    if (csv && job.settings.csvDelimiter.isEmpty())
        return TStepAnswer::Refused(MSG_ERRDELIMITER);
    if (!csv && (job.settings.recordsTag.isEmpty() || job.settings.recordTag.isEmpty()))
        return TStepAnswer::Refused(MSG_ERRNOTAGS);
    QByteArray bytes;
    QString error;
    if (!ReadImportFile(job.settings.fileName, &bytes, &error))
        return TStepAnswer::Refused(error);
    TReadProblem problem;
    const bool read = csv ? LoadCsvPreview(bytes, job.settings, &job.grid, &problem)
                          : LoadXmlPreview(bytes, job.settings, &job.grid, &problem);
    if (!read) {
        job.grid.clear();
        return TStepAnswer::Refused(problem.message);
    }
    if (!holdsData(job.grid) && job.grid.skipped.skippedCount == 0) {
        job.grid.clear();
        return TStepAnswer::Refused(MSG_ERRNOITEMS);
    }
    return {};
}

}  // namespace

QString ContactFullName(const QString& last, const QString& first, const QString& company)
{
    if (!last.isEmpty() && !first.isEmpty()) {
        QString both;
        both.reserve(last.size() + 1 + first.size());
        return both.append(last).append(QLatin1Char(' ')).append(first);
    }
    if (!last.isEmpty())
        return last;
    if (!first.isEmpty())
        return first;
    return company;
}

TStepAnswer LoadCsvPreviewStep(TImportJob& job)
{
    return loadPreview(job, true);
}

TStepAnswer LoadXmlPreviewStep(TImportJob& job)
{
    return loadPreview(job, false);
}

namespace {

// What the grid writer does with each captioned column, worked out once per
// import rather than once per row: the field's index, its conversion, and
// its place among the destination's field names.
struct TGridPlan {
    struct Entry {
        int column;
        int field;
        Conversion conversion;
        qsizetype name;
    };
    QList<Entry> entries;
};

TGridPlan planOf(const TPreviewGrid& grid, const TImportSettings& settings, const orm::TableInfo& table)
{
    const QStringList names = FieldNames(settings.destination);
    const QList<Column> columns = columnsOf(settings.destination);
    TGridPlan plan;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QString& caption = grid.captions[c];
        if (caption.isEmpty())
            continue;
        const qsizetype k = names.indexOf(caption);
        if (k < 0 || k >= columns.size())
            continue;
        plan.entries.append({c, table.fieldIndex(QString::fromLatin1(columns[k].name)), columns[k].conversion, k});
    }
    return plan;
}

bool fillRecord(const TGridPlan& plan, const std::function<QString(int column)>& cellOf, qint64 rowNumber,
                const TImportSettings& settings, orm::Record* record, QString* error)
{
    const orm::TableInfo& table = record->tableInfo();
    record->clearFields();
    QString first, last, company;
    for (const TGridPlan::Entry& e : plan.entries) {
        const QString cell = cellOf(e.column);
        QVariant value;
        switch (e.conversion) {
        case Conversion::Text:
            value = cell;
            break;
        case Conversion::Date: {
            QString date;
            if (!ReadDateCell(cell, settings, &date)) {
                *error = FormatText(MSG_ERRDATE, {QString::number(rowNumber), cell});
                return false;
            }
            value = date;
            break;
        }
        case Conversion::Bool:
            value = SameTextAscii(cell, settings.trueText);
            break;
        case Conversion::Base64:
            value = QString::fromLatin1(toCodePageBytes(cell).toBase64());
            break;
        case Conversion::Int4:
            value = StrToIntBounded(cell, 4);
            break;
        case Conversion::Int1:
            value = StrToIntBounded(cell, 1);
            break;
        case Conversion::Int6:
            value = StrToIntBounded(cell, 6);
            break;
        }
        record->setValue(e.field, value);
        if (settings.destination == dsContacts) {
            if (e.name == 0)
                first = cell;
            else if (e.name == 1)
                last = cell;
            else if (e.name == 20)
                company = cell;
        }
    }
    if (settings.destination == dsContacts) {
        record->setValue(table.fieldIndex(QStringLiteral("FullName")), ContactFullName(last, first, company));
        record->setValue(table.fieldIndex(QStringLiteral("Role")), 0);
    } else if (settings.destination == dsPasswords) {
        record->setValue(table.fieldIndex(QStringLiteral("Kind")), 1);
        record->setValue(table.fieldIndex(QStringLiteral("Parent")), -1);
    }
    return true;
}

}  // namespace

bool GridRowRecord(const TPreviewGrid& grid, int row, const TImportSettings& settings, orm::Record* record,
                   QString* error)
{
    return GridCellsRecord(grid, [&](int column) { return grid.cell(row, column); }, qint64(row) + 1, settings,
                           record, error);
}

bool GridCellsRecord(const TPreviewGrid& grid, const std::function<QString(int column)>& cellOf, qint64 rowNumber,
                     const TImportSettings& settings, orm::Record* record, QString* error)
{
    return fillRecord(planOf(grid, settings, record->tableInfo()), cellOf, rowNumber, settings, record, error);
}

TStepAnswer ImportFromGrid(TImportJob& job)
{
    std::unique_ptr<orm::Record> record = recordOf(job.settings.destination);
    if (!record || job.settings.destination == dsNotes)
        return TStepAnswer::Done(TImportOutcome::Failure(MSG_ERRNOREADER));
    const TReadProblem& skipped = job.grid.skipped;
    if (!holdsData(job.grid)) {
        if (skipped.skippedCount == 0)
            return TStepAnswer::Done(TImportOutcome::Failure(MSG_ERRNOITEMS));
        return TStepAnswer::Done(
            TImportOutcome::Failure(FormatText(MSG_NONEIMPORTED, {QString::number(skipped.skippedCount)})));
    }
    // With no field assigned every record would be blank.
    if (planOf(job.grid, job.settings, record->tableInfo()).entries.isEmpty())
        return TStepAnswer::Refused(MSG_ERRNOFIELD);
    // The loader read the whole file: the rows it could not read are known before anything is written.
    const qint64 readable = job.grid.complete ? qint64(job.grid.rows.size()) : job.grid.totalRows;
    if (skipped.skippedCount > 0 && !job.ConfirmPartial(skipped, readable))
        return TStepAnswer::Done(
            TImportOutcome::Failure(FormatText(MSG_NONEIMPORTED, {QString::number(skipped.skippedCount)})));
    TImportOutcome outcome;
    if (job.grid.complete) {
        const int total = int(job.grid.rows.size());
        outcome = TImportWriter::Run(job.client, record->tableInfo(), {}, [&](TImportWriter& w, QString& error) {
            const TGridPlan plan = planOf(job.grid, job.settings, record->tableInfo());
            for (int row = 0; row < total; ++row) {
                const auto cellOf = [&](int column) { return job.grid.cell(row, column); };
                if (!fillRecord(plan, cellOf, row + 1, job.settings, record.get(), &error))
                    return false;
                w.Add(*record);
                if (!job.Report(row + 1, total)) {
                    error = MSG_CANCELLED;
                    return false;
                }
            }
            return true;
        });
    } else {
        // The preview kept the first rows only: the file is read again, a row at a time.
        QByteArray bytes;
        QString error;
        if (!ReadImportFile(job.settings.fileName, &bytes, &error))
            return TStepAnswer::Refused(error);
        const qint64 total = job.grid.totalRows;
        outcome = TImportWriter::Run(job.client, record->tableInfo(), {}, [&](TImportWriter& w, QString& error) {
            qint64 row = 0;
            const TGridPlan plan = planOf(job.grid, job.settings, record->tableInfo());
            const TRowSink each = [&](const QStringList& cells) {
                ++row;
                const auto cellOf = [&](int column) { return cells.value(job.grid.sourceOf(column)); };
                if (!fillRecord(plan, cellOf, row, job.settings, record.get(), &error))
                    return false;
                w.Add(*record);
                if (!job.Report(row, total)) {
                    error = MSG_CANCELLED;
                    return false;
                }
                return true;
            };
            TReadProblem problem;
            const bool csv = job.settings.inputType != itXml;
            const bool read = csv ? ForEachCsvRow(bytes, job.settings, each, &problem)
                                  : ForEachXmlRow(bytes, job.settings, each, &problem);
            if (!read && error.isEmpty())
                error = problem.stopped() ? problem.message : MSG_CANCELLED;
            return read;
        });
    }
    outcome.leftOut = skipped.skippedCount;
    return TStepAnswer::Done(outcome);
}

TSQLContacts ContactFromCard(const TvCardItem& card)
{
    TSQLContacts c;
    const TVCNameRec& name = card.Identity.Name;
    c.PrivateFirstName = name.GivenName;
    c.PrivateLastName = name.FamilyName;
    c.WorkCompany = card.Identity.Company.CompanyName;
    const TVCAddressRec& home = card.Address[0];
    c.PrivateAddress = home.Street;
    c.PrivateCity = home.Locality;
    c.PrivatePostalCode = home.PostalCode;
    c.PrivateCountry = home.Country;
    const TVCAddressRec& work = card.Address[1];
    c.WorkAddress = work.Street;
    c.WorkCity = work.Locality;
    c.WorkPostalCode = work.PostalCode;
    c.WorkCountry = work.Country;
    c.PrivateTelephone = card.Phone[0].Number;
    c.WorkTelephone = card.Phone[1].Number;
    c.PrivateEMail = card.EmailAddress[0].Address;
    c.WorkEMail = card.EmailAddress[1].Address;
    c.PrivateWebsite = card.URL1;
    c.WorkWebsite = card.URL2;
    // A card without a name of parts still names its person in FN, the one
    // name every card must carry; the company only stands in for a card with neither.
    const bool named = !name.FamilyName.isEmpty() || !name.GivenName.isEmpty();
    c.FullName = named || card.Identity.FormattedName.trimmed().isEmpty()
                     ? ContactFullName(name.FamilyName, name.GivenName, c.WorkCompany)
                     : card.Identity.FormattedName.trimmed();
    c.Role = 0;
    return c;
}

TStepAnswer ImportFromVCard(TImportJob& job)
{
    job.grid.clear();
    QByteArray bytes;
    QString error;
    if (!ReadImportFile(job.settings.fileName, &bytes, &error))
        return TStepAnswer::Refused(error);
    return TStepAnswer::Done(importWholeFile(
        job, TSQLContacts::info(), bytes.size(),
        [&](TImportWriter& w, const std::function<bool(qint64)>& progress, qint64* readable, TReadProblem* problem) {
            return ReadCards(bytes, [&](const TvCardItem& card, qint64 position) {
                if (!w.Failed())
                    w.Add(ContactFromCard(card));
                ++*readable;
                return progress(position);
            }, problem);
        }));
}

TSQLAgenda EventFromCalendar(const TiCalendarItem& event)
{
    TSQLAgenda a;
    a.Title = event.Summary;
    a.Place = event.Location;
    a.Note = event.Description;
    a.Priority = 2;
    a.Kind = 0;
    a.DateFrom = event.Start;
    a.DateTo = event.End;
    a.AllDay = event.AllDay;
    return a;
}

TStepAnswer ImportFromICalendar(TImportJob& job)
{
    job.grid.clear();
    QByteArray bytes;
    QString error;
    if (!ReadImportFile(job.settings.fileName, &bytes, &error))
        return TStepAnswer::Refused(error);
    int floating = 0;
    TImportOutcome outcome = importWholeFile(
        job, TSQLAgenda::info(), bytes.size(),
        [&](TImportWriter& w, const std::function<bool(qint64)>& progress, qint64* readable, TReadProblem* problem) {
            floating = 0;
            return ReadEvents(bytes, [&](const TiCalendarItem& event, qint64 position) {
                if (!w.Failed())
                    w.Add(EventFromCalendar(event));
                ++*readable;
                floating += event.FloatingZone ? 1 : 0;
                return progress(position);
            }, problem);
        });
    // Their times are as the file wrote them, in no zone: the user should know how many.
    if (floating > 0 && !outcome.failed)
        outcome.notes.append(FormatText(MSG_FLOATING, {QString::number(floating)}));
    return TStepAnswer::Done(outcome);
}

QStringList NoteFiles(const TImportSettings& settings)
{
    const QFileInfo chosen(settings.fileName);
    if (!settings.wholeFolder)
        return chosen.isFile() ? QStringList{chosen.absoluteFilePath()} : QStringList{};
    const QString suffix = chosen.suffix().toLower();
    QDir folder = chosen.absoluteDir();
    QStringList files;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : entries) {
        if (f.isFile() && f.suffix().toLower() == suffix && !suffix.isEmpty())
            files.append(f.absoluteFilePath());
    }
    return files;
}

void TextNote(QByteArray bytes, QTextDocument* doc, QString* rtf, QString* plain)
{
    // A few hundred lines at a time, each decoded from the file's bytes only
    // when its turn comes: the writer's RTF of each piece is its header, its
    // paragraphs and the closing brace, and only the paragraphs of the pieces
    // after the first are kept. Neither the whole text nor a document of it
    // is ever held.
    constexpr qsizetype kPiece = 256 * 1024;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        bytes = DecodeFileText(bytes).toUtf8();
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const qsizetype lines = bytes.count('\n') + 1;
    const QList<richtext::NamedStyle> sheet = NoteStyleSheet();
    QByteArray header;
    bool whole = true;
    rtf->clear();
    plain->clear();
    // Room for ASCII text as it comes out (each line a paragraph of some twenty
    // more characters), so neither text grows by copies of itself.
    rtf->reserve(bytes.size() + 24 * lines + 4096);
    plain->reserve(bytes.size() + lines);
    for (qsizetype from = 0;;) {
        qsizetype to = bytes.size();
        if (to - from > kPiece) {
            const qsizetype cut = bytes.indexOf('\n', from + kPiece);
            to = cut < 0 ? bytes.size() : cut;
        }
        doc->clear();
        doc->setPlainText(QString::fromUtf8(QByteArrayView(bytes).sliced(from, to - from)));
        const QByteArray piece = richtext::writeRtf(doc, sheet);
        const qsizetype bodyAt = piece.indexOf("\n\\pard") + 1;
        const qsizetype end = piece.lastIndexOf('}');
        if (bodyAt <= 0 || end < bodyAt || (!header.isEmpty() && !piece.startsWith(header))) {
            whole = false;  // not the shape this splice knows: the document is written whole below
            break;
        }
        if (header.isEmpty()) {
            header = piece.left(bodyAt);
            rtf->append(QLatin1String(header));
        }
        rtf->append(QLatin1String(QByteArrayView(piece).sliced(bodyAt, end - bodyAt)));
        if (from > 0)
            plain->append(QLatin1String("\r\n"));
        plain->append(richtext::plainText(doc));
        if (to >= bytes.size())
            break;
        from = to + 1;
    }
    doc->clear();
    if (!whole) {
        rtf->clear();
        doc->setPlainText(QString::fromUtf8(bytes));
        bytes = QByteArray();
        *rtf = QString::fromLatin1(richtext::writeRtf(doc, sheet));
        *plain = richtext::plainText(doc);
        doc->clear();
        return;
    }
    rtf->append(QLatin1String("}\n"));
}

QString PlainTextToRtf(const QString& text, QTextDocument* document)
{
    QTextDocument scratch;
    QTextDocument* doc = document ? document : &scratch;
    doc->clear();
    doc->setPlainText(text);
    return QString::fromLatin1(richtext::writeRtf(doc, NoteStyleSheet()));
}

TStepAnswer ImportFromTextFiles(TImportJob& job)
{
    const QStringList files = NoteFiles(job.settings);
    if (files.isEmpty())
        return TStepAnswer::Done(TImportOutcome::Failure(
            FormatText(MSG_ERRNOFILE, {job.settings.fileName})));
    // Every text file is judged before the first note is written: a binary
    // file named .txt would become a note of NULs.
    for (const QString& file : files) {
        QByteArray bytes;
        TStepAnswer refusal;
        if (QFileInfo(file).suffix().toLower() == QLatin1String("txt") && !readTextFile(file, &bytes, &refusal))
            return refusal;
    }
    QTextDocument scratch;
    QTextDocument* doc = job.NoteDocument() ? job.NoteDocument() : &scratch;
    return TStepAnswer::Done(TImportWriter::Run(job.client, TSQLNotes::info(), {}, [&](TImportWriter& w, QString& error) {
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString& file = files[i];
            const QFileInfo info(file);
            const QString extension = info.suffix().toLower();
            if (extension != QLatin1String("txt") && extension != QLatin1String("rtf")) {
                error = FormatText(MSG_ERRNOFILE, {file});
                return false;
            }
            QByteArray bytes;
            if (!ReadImportFile(file, &bytes, &error))
                return false;
            doc->clear();
            if (extension == QLatin1String("rtf")) {
                if (!richtext::readRtf(bytes, doc)) {
                    error = FormatText(MSG_ERRNOTRTF, {file});
                    return false;
                }
            } else {
                // Judged above; judged again, since the file may have changed since.
                if (const qint64 bad = FirstUnreadableByte(bytes); bad >= 0) {
                    error = NotTextMessage(file, bad);
                    return false;
                }
            }
            TSQLNotes note;
            note.Title = info.fileName();
            if (extension == QLatin1String("rtf")) {
                note.Note = QString::fromLatin1(richtext::writeRtf(doc, NoteStyleSheet()));
                note.Text = richtext::plainText(doc);
            } else {
                TextNote(std::move(bytes), doc, &note.Note, &note.Text);
            }
            doc->clear();
            note.Parent = -1;
            note.Kind = 1;
            w.Add(std::move(note));
            if (!job.Report(i + 1, files.size())) {
                error = MSG_CANCELLED;
                return false;
            }
        }
        return true;
    }));
}

}  // namespace qvintake
