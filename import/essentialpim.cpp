/*
 * Reads an EssentialPIM database through the embedded Firebird engine and turns its rows into the
 * program's records. ImportFromEssentialPim picks the statement and table for the destination,
 * copies the file into a temporary folder with TPrivateCopy, attaches and runs the statement,
 * checks the result's columns with CheckEssentialPimColumns, and only then feeds each row to a
 * batch writer. Contacts and passwords are unpacked from their FIELDSDATA text; events and notes
 * are read column by column.
 */
#include "import/essentialpim.h"

#include "data/codepage.h"
#include "import/filewriters.h"
#include "import/firebird.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace qvintake {

namespace {

// Day 0 of EssentialPIM's day numbers.
const QDate kDayZero(1899, 12, 30);

QString decoded(const QByteArray& bytes)
{
    return fromCodePageBytes(bytes);
}

QString birthDateOf(const QString& value)
{
    // Example: "45000" becomes 2023-03-15T00:00:00; anything not a whole number, outside the
    // bounds, or not a valid QDate gives the empty text.
    bool ok = false;
    const qint64 day = value.trimmed().toLongLong(&ok);
    // Day 0 is how the file says "no date", not 30 December 1899.
    if (!ok || day == 0 || day < -700000 || day > 3000000)
        return QString();
    const QDate date = kDayZero.addDays(day);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00") : QString();
}

// The engine writes to the file it attaches and refuses a read-only one, so
// it attaches a private copy that goes with this object on every path.
class TPrivateCopy {
public:
    // Fills path_ and copies the file; on every failure error gets a message naming the user's
    // file and false is returned. The temporary folder is made with the object, so its failure is
    // reported first.
    bool Make(const QString& fileName, QString* error)
    {
        const QFileInfo source(fileName);
        if (!dir_.isValid()) {
            *error = dir_.errorString();
            return false;
        }
        path_ = dir_.filePath(QStringLiteral("source.fdb"));
        QFile in(fileName);
        if (!source.isFile() || !in.open(QIODevice::ReadOnly)) {
            *error = FormatText(MSG_ERRREADFILE, {fileName, source.isFile() ? in.errorString()
                                                                            : MSG_ERRNOTAFILE});
            return false;
        }
        QFile out(path_);
        if (!out.open(QIODevice::WriteOnly)) {
            *error = FormatText(MSG_ERRREADFILE, {fileName, out.errorString()});
            return false;
        }
        char buffer[65536];
        for (;;) {
            // Copies in 64 KiB chunks; a read error or a short write stops with the failing side's
            // error, and a read of zero bytes ends the copy.
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
                *error = FormatText(MSG_ERRREADFILE, {fileName, n < 0 ? in.errorString() : out.errorString()});
                return false;
            }
            if (n == 0)
                break;
        }
        return out.flush();
    }
    QString Path() const { return path_; }

private:
    // Removed with its contents when the object is destroyed.
    QTemporaryDir dir_;
    QString path_;
};

using Kind = TFirebirdDatabase::ColumnKind;

// A column the import reads, and what it must hold.
struct TSourceColumn {
    const char* table;
    const char* column;
    Kind kind;
};

// The columns each destination reads from the result of its statement.
QList<TSourceColumn> sourceColumnsOf(int destination)
{
    // Notes read TITLE from NOTES and NAME and TEXT from NOTETABS, the three columns of their
    // join; the other destinations read columns of one table's SELECT *. An unknown destination
    // reads nothing.
    switch (destination) {
    case dsContacts:
        return {{"CONTACTS", "FIELDSDATA", Kind::Text}};
    case dsAgenda:
        return {{"TASKS", "TITLE", Kind::Text},         {"TASKS", "LOCATION", Kind::Text},
                {"TASKS", "TEXT", Kind::Text},          {"TASKS", "STARTTIME", Kind::DateTime},
                {"TASKS", "ENDTIME", Kind::DateTime},   {"TASKS", "ALLDAY", Kind::Integer}};
    case dsPasswords:
        return {{"PASSENTRIES", "FIELDSDATA", Kind::Text}};
    case dsNotes:
        return {{"NOTES", "TITLE", Kind::Text}, {"NOTETABS", "NAME", Kind::Text}, {"NOTETABS", "TEXT", Kind::Text}};
    default:
        return {};
    }
}

QString kindText(Kind kind)
{
    // The types named as expected in the mistyped-column message.
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("CHAR, VARCHAR or BLOB");
    case Kind::Integer:
        return QStringLiteral("SMALLINT, INTEGER or BIGINT");
    case Kind::DateTime:
        return QStringLiteral("TIMESTAMP or DATE");
    default:
        return QString();
    }
}

}  // namespace

QString CheckEssentialPimColumns(const TFirebirdDatabase& db, int destination)
{
    // The first column in list order that is missing, or else of the wrong kind, decides the
    // message; an unknown destination checks nothing and passes.
    for (const TSourceColumn& c : sourceColumnsOf(destination)) {
        const QString name = QString::fromLatin1(c.table) + QLatin1Char('.') + QString::fromLatin1(c.column);
        QString type;
        // The lookup is by column name alone, so the table in the message is only for the user.
        const Kind kind = db.KindOf(QString::fromLatin1(c.column), &type);
        if (kind == Kind::Missing)
            return FormatText(MSG_ERREPIMMISSING, {name});
        if (kind != c.kind)
            return FormatText(MSG_ERREPIMTYPE, {name, type, kindText(c.kind)});
    }
    return QString();
}

TSQLContacts ContactFromFieldsData(const QString& fieldsData)
{
    // Each field is looked up by its eight-character id; an id the text lacks gives the empty
    // text.
    const QList<TFieldsDataEntry> f = ParseFieldsData(fieldsData);
    auto v = [&](const char* id) { return FieldsDataValue(f, QString::fromLatin1(id)); };
    TSQLContacts c;
    c.Role = 0;
    c.PrivateFirstName = v("00000001");
    c.PrivateLastName = v("00000002");
    c.PrivateMobile = v("00000003");
    c.PrivateTelephone = v("00000004");
    c.PrivateEMail = v("00000005");
    c.PrivateAddress = v("00000006");
    c.PrivateCity = v("00000007");
    c.PrivateProvince = v("00000008");
    c.PrivateCountry = v("0000000A");
    c.PrivateWebsite = v("0000000E");
    // The birth date is a day count turned into a date text by birthDateOf; the note loses its
    // tags and has its character references decoded.
    c.PrivateBirthDate = birthDateOf(v("0000000F"));
    c.WorkCompany = v("00000015");
    c.WorkJob = v("00000016");
    c.WorkFax = v("00000017");
    c.WorkTelephone = v("00000018");
    c.WorkEMail = v("00000019");
    c.WorkWebsite = v("0000001A");
    c.WorkAddress = v("0000001B");
    c.WorkCity = v("0000001C");
    c.WorkProvince = v("0000001D");
    c.WorkPostalCode = v("0000001E");
    c.WorkCountry = v("0000001F");
    c.WorkMobile = v("00000020");
    c.Note = StripTags(v("00000063"));
    c.FullName = ContactFullName(c.PrivateLastName, c.PrivateFirstName, c.WorkCompany);
    return c;
}

TSQLPassword PasswordFromFieldsData(const QString& fieldsData)
{
    const QList<TFieldsDataEntry> f = ParseFieldsData(fieldsData);
    auto v = [&](const char* id) { return FieldsDataValue(f, QString::fromLatin1(id)); };
    TSQLPassword p;
    p.Title = v("00000321");
    p.Site = v("00000325");
    p.Username = v("00000322");
    // The password is kept as the Base64 of its code-page bytes, not as plain text.
    p.Password = QString::fromLatin1(toCodePageBytes(v("00000323")).toBase64());
    p.Note = StripTags(v("00000383"));
    p.Kind = 1;
    p.Parent = -1;
    return p;
}

TStepAnswer ImportFromEssentialPim(TImportJob& job)
{
    // The grid is emptied first, whatever the outcome.
    job.grid.clear();
    const int destination = job.settings.destination;
    QString sql;
    const orm::TableInfo* table = nullptr;
    switch (destination) {
    case dsContacts:
        sql = QStringLiteral("SELECT * FROM CONTACTS");
        table = &TSQLContacts::info();
        break;
    case dsAgenda:
        sql = QStringLiteral("SELECT * FROM TASKS");
        table = &TSQLAgenda::info();
        break;
    case dsPasswords:
        sql = QStringLiteral("SELECT * FROM PASSENTRIES");
        table = &TSQLPassword::info();
        break;
    case dsNotes:
        sql = QStringLiteral("SELECT NOTES.TITLE, NOTETABS.NAME, NOTETABS.TEXT FROM NOTETABS INNER JOIN NOTES ON "
                             "NOTES.IDNOTE = NOTETABS.IDNOTE");
        table = &TSQLNotes::info();
        break;
    default:
        // An unknown destination fails before the file is copied.
        return TStepAnswer::Done(TImportOutcome::Failure(MSG_ERRNOREADER));
    }

    // The copy outlives the database object, which detaches first.
    TPrivateCopy copy;
    QString error;
    if (!copy.Make(job.settings.fileName, &error))
        return TStepAnswer::Done(TImportOutcome::Failure(error));
    TFirebirdDatabase db;
    // The page's user name and password open the database; a wrong one, or a failing statement,
    // stops here with the engine's message.
    if (!db.Attach(copy.Path(), job.settings.epimUser, job.settings.epimPassword) || !db.Execute(sql)) {
        // The engine names the file it was given: the user knows theirs.
        return TStepAnswer::Done(
            TImportOutcome::Failure(db.Error().replace(copy.Path(), QDir::toNativeSeparators(job.settings.fileName))));
    }
    // A file of another shape would give blank records, each "imported".
    if (const QString wrong = CheckEssentialPimColumns(db, destination); !wrong.isEmpty())
        return TStepAnswer::Done(TImportOutcome::Failure(wrong));

    // Reads a text column of the current row as code-page bytes; the error is checked after every
    // read because each read may fetch a BLOB.
    auto text = [&](const char* column) {
        const QByteArray bytes = db.Bytes(QString::fromLatin1(column));
        // A BLOB read on demand that fails stops the import (the writer rolls back on a throw).
        if (!db.Error().isEmpty())
            throw std::runtime_error(db.Error().toStdString());
        return decoded(bytes);
    };
    return TStepAnswer::Done(TImportWriter::Run(
        job.client, *table, {false, TImportWriter::Mode::Batch}, [&](TImportWriter& w, QString& failure) {
            qint64 rows = 0;
            while (db.Next()) {
                // Each row is reported before its columns are read; a false answer from Report
                // stops with the cancel message.
                if (!job.Report(++rows, 0)) {
                    failure = MSG_CANCELLED;
                    return false;
                }
                switch (destination) {
                case dsContacts:
                    w.Add(ContactFromFieldsData(text("FIELDSDATA")));
                    break;
                case dsAgenda: {
                    TSQLAgenda a;
                    a.Title = text("TITLE");
                    a.Place = text("LOCATION");
                    a.Priority = 2;
                    a.Kind = 0;
                    a.Note = StripTags(text("TEXT"));
                    a.DateFrom = db.DateTime(QStringLiteral("STARTTIME"));
                    a.DateTo = db.DateTime(QStringLiteral("ENDTIME"));
                    // Only ALLDAY equal to 1 marks an all-day event; any other value gives a timed
                    // one.
                    a.AllDay = db.Integer(QStringLiteral("ALLDAY")) == 1;
                    w.Add(a);
                    break;
                }
                case dsPasswords:
                    w.Add(PasswordFromFieldsData(text("FIELDSDATA")));
                    break;
                case dsNotes: {
                    TSQLNotes n;
                    // Each tab of a note becomes its own record, titled "note title - tab name",
                    // with the stripped text also turned into the note document's RTF.
                    n.Title = text("TITLE") + QStringLiteral(" - ") + text("NAME");
                    n.Text = StripTags(text("TEXT"));
                    n.Note = PlainTextToRtf(n.Text, job.NoteDocument());
                    n.Parent = -1;
                    n.Kind = 1;
                    w.Add(n);
                    break;
                }
                }
            }
            // Next returns false both at the end of the rows and on an error; an empty error text
            // tells the two apart.
            failure = db.Error();
            return failure.isEmpty();
        }));
}

}  // namespace qvintake
