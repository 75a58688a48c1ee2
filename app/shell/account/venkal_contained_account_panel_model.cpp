#include "app/shell/account/venkal_contained_account_panel_model.h"

#include <algorithm>
#include <cmath>

namespace venkal {

qreal VenkalContainedAccountPanelModel::cardWidth(qreal panelWidth)
{
    const qreal width = panelWidth - 2 * outerPadding;
    if (!(width > 0.0))
        return 0.0;
    return std::min(width, maximumCardWidth);
}

qreal VenkalContainedAccountPanelModel::scrollAreaHeight(qreal panelHeight) const
{
    const qreal available = panelHeight - reservedHeight;
    return std::min(available > 0.0 ? available : 0.0, m_contentHeight);
}

bool VenkalContainedAccountPanelModel::acceptContentHeight(qreal height)
{
    if (!std::isfinite(height))
        return false;
    if (std::abs(height - m_contentHeight) <= heightTolerance)
        return false;
    m_contentHeight = height;
    return true;
}

}  // namespace venkal
