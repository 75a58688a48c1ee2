#include "app/shell/root/page_scroll_positions.h"

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

// Negative values and NaN count as 0.
qreal nonNegativeOffset(qreal value)
{
    return value > 0 ? value : 0.0;
}

}  // namespace

void PageScrollPositions::save(QPointF origin, const QString& page)
{
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;
    m_offsets.insert(page, origin);
}

std::optional<QPointF> PageScrollPositions::offset(const QString& page) const
{
    const auto found = m_offsets.constFind(page);
    if (found == m_offsets.cend())
        return std::nullopt;
    return *found;
}

qreal PageScrollPositions::restoredY(const QString& page, qreal documentHeight, qreal visibleHeight) const
{
    const std::optional<QPointF> saved = offset(page);
    const qreal savedY = nonNegativeOffset(saved ? saved->y() : 0.0);
    const qreal largest = nonNegativeOffset(documentHeight - visibleHeight);
    return std::min(savedY, largest);
}

}  // namespace venkal
