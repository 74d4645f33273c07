#pragma once

// Outlook as the import reads it: a connector over its default folders whose
// items are property maps by name. On this system there is no Outlook: the
// connector of the library (TNoOutlook) says so when it connects; tests give
// the import a connector holding items of their own.

#include "data/records.h"
#include "import/importjob.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace qvintake {

// The default folders, as Outlook's namespace numbers them.
enum OutlookFolder : int { olFolderCalendar = 9, olFolderContacts = 10, olFolderNotes = 12 };

class TOutlookConnect {
public:
    virtual ~TOutlookConnect() = default;

    // Opens the application and its namespace; false, with the reason in *error.
    virtual bool Connect(QString* error) = 0;
    // Lets both go; false only when that fails.
    virtual bool Disconnect() = 0;
    // The number of items in a folder; 0 on any failure and before Connect.
    virtual int Count(OutlookFolder folder) = 0;
    // Item `index` (from 1) of a folder, its properties by name; nothing when
    // it cannot be fetched.
    virtual std::optional<QVariantMap> Item(OutlookFolder folder, int index) = 0;

    int ContactCount() { return Count(olFolderContacts); }
    int CalendarCount() { return Count(olFolderCalendar); }
    int NoteCount() { return Count(olFolderNotes); }
    std::optional<QVariantMap> ContactItem(int index) { return Item(olFolderContacts, index); }
    std::optional<QVariantMap> CalendarItem(int index) { return Item(olFolderCalendar, index); }
    std::optional<QVariantMap> NoteItem(int index) { return Item(olFolderNotes, index); }
};

// The connector of this system: Outlook is not available.
class TNoOutlook : public TOutlookConnect {
public:
    bool Connect(QString* error) override;
    bool Disconnect() override { return true; }
    int Count(OutlookFolder) override { return 0; }
    std::optional<QVariantMap> Item(OutlookFolder, int) override { return std::nullopt; }
};

// What makes the connector of an import; TNoOutlook unless replaced (tests).
std::function<std::unique_ptr<TOutlookConnect>()>& OutlookConnectorFactory();

// The records of items. A contact whose Birthday is set but is not a date
// answers nothing (the import stops); an empty or missing one is no date.
std::optional<TSQLContacts> ContactFromOutlook(const QVariantMap& item);
TSQLAgenda EventFromOutlook(const QVariantMap& item);
// A note's record, its text loaded into `doc` as plain text for its RTF.
TSQLNotes NoteFromOutlook(const QVariantMap& item, QTextDocument& doc);

// The writer of the input type Outlook: contacts, calendar or notes by the
// destination, each in a transaction of its own; the connector is
// disconnected in every case.
TImportOutcome ImportFromOutlookWith(TImportJob& job, TOutlookConnect& outlook);
TStepAnswer ImportFromOutlook(TImportJob& job);

}  // namespace qvintake
