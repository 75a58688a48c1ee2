#include "insertion/injector/confirmed_writeback_range_seed_store.h"

#include "insertion/injector/text_injector_correction_observation_lease.h"

namespace venkal {

void ConfirmedWritebackRangeSeed::invalidate() const
{
    if (preparedLease)
        preparedLease->invalidate();
    if (readCapability)
        readCapability->invalidate();
}

bool ConfirmedWritebackRangeSeedStore::put(const ConfirmedWritebackRangeSeed& seed)
{
    if (!seed.readCapability || !seed.readCapability->isUsable()) {
        seed.invalidate();
        return false;
    }
    if (const auto earlier = seeds.constFind(seed.requestID); earlier != seeds.constEnd()) {
        const ConfirmedWritebackRangeSeed replaced = *earlier;
        seeds.erase(earlier);
        // The same capability stored again is not ended by its own replacement.
        if (replaced.readCapability != seed.readCapability)
            replaced.invalidate();
    }
    seeds.insert(seed.requestID, seed);
    return true;
}

std::optional<ConfirmedWritebackRangeSeed> ConfirmedWritebackRangeSeedStore::take(const QUuid& requestID)
{
    const auto found = seeds.constFind(requestID);
    if (found == seeds.constEnd())
        return std::nullopt;
    ConfirmedWritebackRangeSeed seed = *found;
    seeds.erase(found);
    return seed;
}

bool ConfirmedWritebackRangeSeedStore::permitsPrivateRead(const QUuid& requestID) const
{
    const auto found = seeds.constFind(requestID);
    return found != seeds.constEnd() && found->readCapability && found->readCapability->isUsable();
}

void ConfirmedWritebackRangeSeedStore::invalidate(const std::optional<ConfirmedWritebackRangeSeed>& seed)
{
    if (seed)
        seed->invalidate();
}

void ConfirmedWritebackRangeSeedStore::removeAndInvalidate(const QUuid& requestID)
{
    invalidate(take(requestID));
}

} // namespace venkal
