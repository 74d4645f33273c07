#pragma once

#include "platform/orm/restclient.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

// The list query of each page, kept between reloads so that a page is rebuilt
// only when its rows changed. Each loader owns fixed slots; closing the
// database empties them all.
class TPageQueryCache {
public:
    enum Slot : int {
        Projects = 1,
        ProjectTasks = 2,
        CommonCashFlows = 3,
        Contacts = 4,
        Agenda = 5,
        Movements = 6,
        MovementsB = 7,
        Documents = 8,
        Passwords = 9,
        Notes = 10,
    };
    static constexpr int kSlotCount = 10;

    struct LoadResult {
        bool ok = false;       // the rows are there (false: the query failed; the slot is as it was)
        bool rebuild = false;  // the page rebuilds its grid from the slot's table
    };

    // The rule every loader follows. An empty slot runs the query and counts
    // as changed. A filled slot asks the server's change counter and runs the
    // SQL again only when the counter moved, counting as changed only when
    // the rows differ. `force` runs the SQL again and counts as changed in
    // any case. A slot asked with another SQL text or other values than it
    // holds is filled anew.
    LoadResult Load(Slot slot, orm::RestClient& client, const QString& sql, const QVariantList& values, bool force);

    bool IsFilled(Slot slot) const;
    // The slot's rows; null while it is empty.
    const orm::ResultTable* Table(Slot slot) const;
    QString Sql(Slot slot) const;

    void Free(Slot slot);
    // Frees all ten (the database closed).
    void FreeAll();

private:
    static std::size_t index(Slot slot);
    std::array<std::optional<orm::CachedQuery>, kSlotCount> slots_;
};
