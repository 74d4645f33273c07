#pragma once

// The contacts page without its window: the list query and the rows it
// gives, the plan and the run of a delete, and the address of the map link.

#include "frame/listpage.h"

#include <QList>
#include <QString>
#include <QUrl>

class TSQLContacts;

namespace orm {
class ResultTable;
class RestClient;
}  // namespace orm

namespace qvcontacts {

// The columns of grdContacts; other pages read 0 (the ID) and 2 (the tick) by position.
enum ContactsColumn : int {
    clmContactID = 0,
    clmContactNumber,
    clmContactCheck,
    clmContactImage,
    clmContactLastName,
    clmContactName,
    clmContactCompany,
    clmContactCity,
    clmContactEMail,
    clmContactMobile,
    clmContactTelephone,
    clmContactNote,
    kContactsColumnCount
};

// Contacts.Role: 0 none, 1 customers, 2 suppliers, 3 professionals,
// 4 technical staff, 5 institutions.
inline constexpr int kContactRoleCount = 6;

// The grid's columns, with their designed titles and widths.
QList<TListColumn> ContactsColumns();
// The columns the search looks at, in order.
QList<int> ContactsSearchColumns();

// The list query of the page (slot 4 of the page query cache). It groups by
// the three name columns, so contacts equal in last name, first name and
// company make one row (with the values of one of them); InUse tells
// whether any of them is named by a project customer, an invoice recipient
// or a project cash flow, and a work value stands in for an empty private
// city, e-mail, mobile or telephone.
QString ContactsQuerySql();

// The grid rows of the query's result. roleFilterItem is the item of the
// role filter: 0 "all", k >= 1 only role k - 1. The picture of a row is
// Role x 2, plus 1 for a contact in use (locked).
TListRows BuildContactRows(const orm::ResultTable& table, int roleFilterItem);

// Whether a picture index stands for a contact in use.
inline bool IsLockedPicture(int picture) { return picture % 2 != 0; }

// What the ticked rows of the grid ask to delete: the IDs of the free ones,
// whether any row is ticked, and whether a ticked row is locked.
struct TContactsDeletePlan {
    QList<qint64> ids;
    bool anyTicked = false;
    bool anyLocked = false;
};
TContactsDeletePlan PlanContactsDelete(const TListGridModel& grid);

// The delete, in one transaction on Contacts: the record service deletes
// the listed contacts that nothing names any more, the IDs travelling as
// bound values and the in-use test made again inside the statement (another
// instance may have just named one). ok is false when a step failed (then
// nothing was deleted); stillInUse lists the IDs that the in-use test kept.
struct TContactsDeleteResult {
    bool ok = false;
    QList<qint64> stillInUse;
};
TContactsDeleteResult DeleteContacts(orm::RestClient& client, const QList<qint64>& ids);

// The address of a contact for the map: the work address when it has a
// company, else the private one; street, city, postal code, province and
// country joined with ", " (empty parts keep their separators).
QString ContactMapAddress(const TSQLContacts& contact);
// The map search of an address, over HTTPS, the address encoded as one value.
QUrl ContactMapUrl(const QString& address);

}  // namespace qvcontacts
