/*
 * Imports contacts, calendar events and notes from Outlook's default folders through a
 * TOutlookConnect. The one-argument ImportFromOutlook clears the grid, gets a connector from the
 * factory, and passes it to the overload. That overload connects, chooses the folder by
 * destination, and runs a TImportWriter over the folder's items, converting each one with
 * ContactFromOutlook, EventFromOutlook or fillNote. SafeCount and SafeItem wrap the back end's
 * reads: a failed count becomes 0 and a failed item becomes TOutlookItemError. A Disconnector
 * disconnects the connector on every way out.
 */
#include "import/outlook.h"

#include "import/filewriters.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace qvintake {

namespace {

TOutlookFactory& factory()
{
    // A function-local static, created on first use and shared by SetOutlookFactory and
    // NewOutlookConnect.
    static TOutlookFactory f;
    return f;
}

QString text(const TOutlookItem& item, const char* name)
{
    // A property the item lacks gives an empty string, so absent fields are stored empty.
    return item.value(QString::fromLatin1(name)).toString();
}

QString isoDateTime(const QDateTime& value)
{
    // An invalid date-time gives an empty string, so a missing or unreadable Start or End leaves
    // that field empty.
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// Outlook gives date-times; a text is read as the system writes short
// dates, or as ISO.
QDateTime dateTimeOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString t = value.toString().trimmed();
    // The system short format is tried before ISO, so a text it accepts loses any time part. A
    // text neither form reads gives an invalid QDateTime.
    const QDate shortDate = QLocale::system().toDate(t, QLocale::ShortFormat);
    if (shortDate.isValid())
        return shortDate.startOfDay();
    return QDateTime::fromString(t, Qt::ISODate);
}

// Outlook's notes are plain text: loaded as such, they give the RTF of
// their words (read as RTF, a plain body would give an empty note).
void fillNote(const TOutlookItem& item, QTextDocument* view, TSQLNotes* note)
{
    note->Title = text(item, "Subject");
    // Text keeps the plain body, while Note holds its RTF made through the job's document.
    note->Text = text(item, "Body");
    note->Note = PlainTextToRtf(note->Text, view);
    note->Parent = -1;
    note->Kind = 1;
}

// Disconnects on every way out of the import.
struct Disconnector {
    TOutlookConnect& outlook;
    // The result of Disconnect is ignored here.
    ~Disconnector() { outlook.Disconnect(); }
};

}  // namespace

// The message is taken from MSG_ERRITEM when the error is built, so it is in the language active
// at that moment.
TOutlookItemError::TOutlookItemError() : std::runtime_error(MSG_ERRITEM.toStdString()) {}

int TOutlookConnect::SafeCount(int folder)
{
    if (!Connected())
        return 0;
    try {
        // qMax turns a -1 failure into 0, and an exception also gives 0, so a failing folder reads
        // no items instead of ending the import.
        return qMax(0, FolderCount(folder));
    } catch (...) {
        return 0;
    }
}

TOutlookItem TOutlookConnect::SafeItem(int folder, int index)
{
    if (!Connected())
        return {};
    TOutlookItem item;
    bool fetched = false;
    try {
        fetched = FolderItem(folder, index, &item);
    } catch (...) {
        fetched = false;
    }
    // A false answer and an exception both become TOutlookItemError, which is thrown to the
    // caller.
    if (!fetched)
        throw TOutlookItemError();
    return item;
}

TLinuxOutlookConnect::~TLinuxOutlookConnect() = default;

bool TLinuxOutlookConnect::Connect()
{
    // Set before failing, so that ImportFromOutlook can report the reason through LastError.
    lastError_ = MSG_ERROUTLOOK;
    return false;
}

bool TLinuxOutlookConnect::Disconnect()
{
    return true;
}

void SetOutlookFactory(TOutlookFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<TOutlookConnect> NewOutlookConnect()
{
    // An empty std::function tests false, which is why setting an empty factory brings back
    // TLinuxOutlookConnect.
    if (factory())
        return factory()();
    return std::make_unique<TLinuxOutlookConnect>();
}

bool ContactFromOutlook(const TOutlookItem& item, int index, TSQLContacts* contact, QString* error)
{
    TSQLContacts& c = *contact;
    // Cleared first because ImportFromOutlook reuses one TSQLContacts for every item.
    c.clearFields();
    c.Role = 0;
    c.PrivateFirstName = text(item, "FirstName");
    c.PrivateLastName = text(item, "LastName");
    c.WorkCompany = text(item, "CompanyName");
    c.WorkJob = text(item, "JobTitle");
    const QVariant birthday = item.value(QStringLiteral("Birthday"));
    // A null or blank birthday is not an error; the field is left as cleared.
    if (!birthday.isNull() && !birthday.toString().trimmed().isEmpty()) {
        const QDateTime date = dateTimeOf(birthday);
        if (!date.isValid()) {
            *error = FormatText(MSG_ERRDATE, {QString::number(index), birthday.toString()});
            return false;
        }
        // Only the date is kept, taken at the start of its day.
        c.PrivateBirthDate = isoDateTime(date.date().startOfDay());
    }
    c.WorkAddress = text(item, "BusinessAddressStreet");
    c.WorkCity = text(item, "BusinessAddressCity");
    c.WorkCountry = text(item, "BusinessAddressCountry");
    c.WorkPostalCode = text(item, "BusinessAddressPostalCode");
    c.WorkFax = text(item, "BusinessFaxNumber");
    c.WorkTelephone = text(item, "BusinessTelephoneNumber");
    c.PrivateAddress = text(item, "HomeAddressStreet");
    c.PrivateCity = text(item, "HomeAddressCity");
    c.PrivateCountry = text(item, "HomeAddressCountry");
    c.PrivatePostalCode = text(item, "HomeAddressPostalCode");
    c.PrivateFax = text(item, "HomeFaxNumber");
    c.PrivateTelephone = text(item, "HomeTelephoneNumber");
    c.PrivateMobile = text(item, "MobileTelephoneNumber");
    c.PrivateWebsite = text(item, "WebPage");
    c.PrivateEMail = text(item, "Email1Address");
    // Computed last, after the names and the company it is built from are set.
    c.FullName = ContactFullName(c.PrivateLastName, c.PrivateFirstName, c.WorkCompany);
    return true;
}

TSQLAgenda EventFromOutlook(const TOutlookItem& item)
{
    TSQLAgenda a;
    a.Title = text(item, "Subject");
    a.Place = text(item, "Location");
    a.Priority = 2;
    a.Kind = 0;
    a.Note = text(item, "Body");
    a.DateFrom = isoDateTime(dateTimeOf(item.value(QStringLiteral("Start"))));
    a.DateTo = isoDateTime(dateTimeOf(item.value(QStringLiteral("End"))));
    const QVariant allDay = item.value(QStringLiteral("AllDayEvent"));
    bool isNumber = false;
    const int number = allDay.toString().toInt(&isNumber);
    // A bool true converts to the text "true", so it counts. Numeric 1 or "TRUE" in any case also
    // count, while "0" or "-1" give false.
    a.AllDay = (isNumber && number == 1) || allDay.toString().toLower() == QLatin1String("true");
    return a;
}

TImportOutcome ImportFromOutlook(TImportJob& job, TOutlookConnect& outlook)
{
    // Built before Connect, so even a failed Connect is followed by a Disconnect.
    Disconnector disconnect{outlook};
    if (!outlook.Connect())
        return TImportOutcome::Failure(outlook.LastError());
    // Each item is a call into Outlook that may take a while: Cancel is
    // heard between two of them, and rolls back what was read.
    const auto going = [&](int i, int count, QString& error) {
        // Reports the items finished before this one, so item 1 reports 0 of count. A false answer
        // means the job was cancelled.
        if (job.Report(i - 1, count))
            return true;
        error = MSG_CANCELLED;
        return false;
    };
    switch (job.settings.destination) {
    case dsContacts:
        return TImportWriter::Run(job.client, TSQLContacts::info(), {}, [&](TImportWriter& w, QString& error) {
            TSQLContacts contact;
            // Counted inside the callback, after Connect has succeeded.
            const int count = outlook.ContactCount();
            for (int i = 1; i <= count; ++i) {
                // Short-circuits, so a cancelled job never fetches the item, and a contact that
                // fails stops the loop with its reason already in error.
                if (!going(i, count, error) || !ContactFromOutlook(outlook.ContactItem(i), i, &contact, &error))
                    return false;
                w.Add(contact);
            }
            return true;
        });
    case dsAgenda:
        return TImportWriter::Run(job.client, TSQLAgenda::info(), {}, [&](TImportWriter& w, QString& error) {
            const int count = outlook.CalendarCount();
            for (int i = 1; i <= count; ++i) {
                if (!going(i, count, error))
                    return false;
                w.Add(EventFromOutlook(outlook.CalendarItem(i)));
            }
            return true;
        });
    case dsNotes:
        // Unlike the contacts and agenda imports, which pass {}, notes pass {true,
        // TImportWriter::Mode::RecordByRecord}.
        return TImportWriter::Run(job.client, TSQLNotes::info(), {true, TImportWriter::Mode::RecordByRecord},
                                  [&](TImportWriter& w, QString& error) {
                                      TSQLNotes note;
                                      const int count = outlook.NoteCount();
                                      for (int i = 1; i <= count; ++i) {
                                          if (!going(i, count, error))
                                              return false;
                                          fillNote(outlook.NoteItem(i), job.NoteDocument(), &note);
                                          w.Add(note);
                                      }
                                      return true;
                                  });
    default:
        // Projects and passwords have no Outlook source; the Disconnector still runs after the
        // successful Connect.
        return TImportOutcome::Failure(MSG_ERRNOREADER);
    }
}

TStepAnswer ImportFromOutlook(TImportJob& job)
{
    job.grid.clear();
    // The connector is owned here and destroyed only after the overload has returned, so it
    // outlives its Disconnector.
    const std::unique_ptr<TOutlookConnect> outlook = NewOutlookConnect();
    return TStepAnswer::Done(ImportFromOutlook(job, *outlook));
}

}  // namespace qvintake
