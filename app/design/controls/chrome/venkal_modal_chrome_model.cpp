#include "app/design/controls/chrome/venkal_modal_chrome_model.h"

#include <algorithm>

namespace venkal {

qreal VenkalModalHeaderModel::height(qreal subtitleHeight) const {
    if (!hasSubtitle()) {
        return rowHeight;
    }
    return rowHeight + stackSpacing + subtitleHeight;
}

void VenkalModalScrollFadeModel::scrollGeometryChanged(qreal contentOffsetY, qreal topContentInset) {
    m_scrolled = contentOffsetY + topContentInset;
}

qreal VenkalModalScrollFadeModel::progress() const {
    const qreal p = m_height > 1.0 ? m_scrolled / m_height : m_scrolled;
    return std::clamp(p, 0.0, 1.0);
}

}  // namespace venkal
