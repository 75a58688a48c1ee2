#pragma once

#include "app/design/controls/venkal_button_model.h"

#include <QColor>

#include <algorithm>

namespace venkal::testing {

// The contrast of two opaque colours, 1 to 21: text needs 4.5 against what it is drawn on.
inline qreal contrastRatio(const QColor& first, const QColor& second)
{
    const qreal a = VenkalButtonStyleModel::relativeLuminance(first);
    const qreal b = VenkalButtonStyleModel::relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace venkal::testing
