/*
 * Keeps one cached list query per slot and tells each load whether its page must rebuild the grid.
 * Load is the only call that fills a slot, Table and Sql read what the slot holds, and Free or
 * FreeAll empty it so that the next Load starts over and counts as changed.
 */
#include "frame/pagequerycache.h"

#include <stdexcept>

std::size_t TPageQueryCache::index(Slot slot)
{
    const int n = int(slot);
    // Slots are numbered from 1, so Projects (1) maps to array index 0 and Notes (10) to index 9;
    // 0 or 11 throws.
    if (n < 1 || n > kSlotCount)
        throw std::out_of_range("page query slot");
    return std::size_t(n - 1);
}

TPageQueryCache::LoadResult TPageQueryCache::Load(Slot slot, orm::RestClient& client, const QString& sql,
                                                  const QVariantList& values, bool force)
{
    auto& held = slots_[index(slot)];
    if (held && (held->sql != sql || held->values != values))
        held.reset();
    if (!held) {
        orm::CachedQuery fresh;
        fresh.sql = sql;
        fresh.values = values;
        bool changed = false;
        // A fresh fill counts as changed whatever the flag says; if the query fails, the slot
        // stays empty.
        if (!client.refresh(fresh, &changed))
            return {false, false};
        held = std::move(fresh);
        return {true, true};
    }
    bool changed = false;
    // A forced reload (Force Data Update) reads the rows again whatever the
    // counter says: it is what a user asks for when the page looks stale.
    if (!client.refresh(*held, &changed, force))
        return {false, false};
    return {true, changed || force};
}

bool TPageQueryCache::IsFilled(Slot slot) const { return slots_[index(slot)].has_value(); }

const orm::ResultTable* TPageQueryCache::Table(Slot slot) const
{
    const auto& held = slots_[index(slot)];
    return held ? &held->table : nullptr;
}

QString TPageQueryCache::Sql(Slot slot) const
{
    const auto& held = slots_[index(slot)];
    return held ? held->sql : QString();
}

void TPageQueryCache::Free(Slot slot) { slots_[index(slot)].reset(); }

void TPageQueryCache::FreeAll()
{
    for (auto& s : slots_)
        s.reset();
}
