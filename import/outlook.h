#pragma once

// The Outlook source: a connector that reaches the items of Outlook's three
// default folders, and the writer that imports them. Outlook is a Windows
// program reached by automation, so the connector is an interface: this
// system's back end answers that Outlook is not available, and tests give
// the writer a connector that holds its own items.

#include "import/importjob.h"

#include "data/records.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qvintake {

// The default folders, by the numbers Outlook gives them.
enum TOutlookFolder : int {
    olFolderCalendar = 9,
    olFolderContacts = 10,
    olFolderNotes = 12,
};

// One item's properties, by Outlook's names (FirstName, Start, Body, ...).
using TOutlookItem = QVariantMap;

// What an item that cannot be fetched throws; its text is MSG_ERRITEM.
class TOutlookItemError : public std::runtime_error {
public:
    TOutlookItemError();
};

class TOutlookConnect {
public:
    // Destroying a connector disconnects it (each back end's destructor does).
    virtual ~TOutlookConnect() = default;

    // Reaches Outlook; false, with the reason in LastError, when it cannot.
    virtual bool Connect() = 0;
    // Lets Outlook go; false only when that fails.
    virtual bool Disconnect() = 0;
    virtual bool Connected() const = 0;
    // Why the last Connect failed, for the finish page; empty otherwise.
    virtual QString LastError() const = 0;

    // The number of items of a default folder: 0 before Connect and on any
    // failure.
    int ContactCount() { return SafeCount(olFolderContacts); }
    int CalendarCount() { return SafeCount(olFolderCalendar); }
    int NoteCount() { return SafeCount(olFolderNotes); }
    // Item i of a folder, counted from 1: an empty item before Connect;
    // throws TOutlookItemError when Outlook cannot give it.
    TOutlookItem ContactItem(int i) { return SafeItem(olFolderContacts, i); }
    TOutlookItem CalendarItem(int i) { return SafeItem(olFolderCalendar, i); }
    TOutlookItem NoteItem(int i) { return SafeItem(olFolderNotes, i); }

protected:
    // The back end's own reads, called only while connected. A count that
    // fails answers -1 or throws; an item that fails answers false or throws.
    virtual int FolderCount(int folder) = 0;
    virtual bool FolderItem(int folder, int index, TOutlookItem* item) = 0;

private:
    int SafeCount(int folder);
    TOutlookItem SafeItem(int folder, int index);
};

// This system's back end: there is no Outlook to reach, so Connect answers
// false with the reason MSG_ERROUTLOOK.
class TLinuxOutlookConnect : public TOutlookConnect {
public:
    ~TLinuxOutlookConnect() override;
    bool Connect() override;
    bool Disconnect() override;
    bool Connected() const override { return false; }
    QString LastError() const override { return lastError_; }

protected:
    int FolderCount(int) override { return 0; }
    bool FolderItem(int, int, TOutlookItem*) override { return false; }

private:
    QString lastError_;
};

// Makes the connector an import uses; the system's back end unless a test
// put another factory in place. An empty factory restores the default.
using TOutlookFactory = std::function<std::unique_ptr<TOutlookConnect>()>;
void SetOutlookFactory(TOutlookFactory factory);
std::unique_ptr<TOutlookConnect> NewOutlookConnect();

// The records of Outlook items. A contact fails, with the reason naming
// item `index`, on a birthday that is neither empty nor a date.
bool ContactFromOutlook(const TOutlookItem& item, int index, TSQLContacts* contact, QString* error);
TSQLAgenda EventFromOutlook(const TOutlookItem& item);

// The writer: the destination's default folder (the "Folder:" list is not
// read), in a transaction on the destination; notes record by record. The
// connector is disconnected on every path.
TStepAnswer ImportFromOutlook(TImportJob& job);
TImportOutcome ImportFromOutlook(TImportJob& job, TOutlookConnect& outlook);

}  // namespace qvintake
