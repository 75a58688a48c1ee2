#include "app/hub/parked_work_listings.h"

#include <utility>

namespace venkal {

bool ParkedWorkListings::takeDeferred()
{
    return std::exchange(m_deferred, false);
}

void ParkedWorkListings::end()
{
    if (m_underWay > 0)
        --m_underWay;
    tell();
}

void ParkedWorkListings::whenListed(std::function<void()> listed)
{
    if (idle()) {
        listed();
        return;
    }
    m_waiting.append(std::move(listed));
}

void ParkedWorkListings::tell()
{
    if (!idle())
        return;
    // A waiter may ask for another listing, which the next end tells.
    for (std::function<void()>& listed : std::exchange(m_waiting, {}))
        listed();
}

} // namespace venkal
