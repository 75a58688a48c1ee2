#include "app/design/controls/chrome/venkal_sheet_frame_model.h"

#include <algorithm>

namespace venkal {

QSizeF VenkalSheetFrameModel::availableSize() const {
    if (!windowSize) {
        return fallbackAvailable;
    }
    return QSizeF(std::max(0.0, windowSize->width() - windowMargin), std::max(0.0, windowSize->height() - windowMargin));
}

qreal VenkalSheetFrameModel::width() const {
    return std::min(availableSize().width(), idealWidth);
}

qreal VenkalSheetFrameModel::minHeight() const {
    return std::min(availableSize().height(), minimumHeight);
}

std::optional<qreal> VenkalSheetFrameModel::idealHeightValue() const {
    if (!idealHeight) {
        return std::nullopt;
    }
    return std::min(availableSize().height(), *idealHeight);
}

qreal VenkalSheetFrameModel::maxHeight() const {
    return availableSize().height();
}

qreal VenkalSheetFrameModel::heightFor(qreal contentHeight) const {
    const qreal wanted = idealHeightValue().value_or(contentHeight);
    // The maximum wins over the minimum; the two differ only when the minimum was asked
    // above the window, and then both are the available height already.
    return std::min(maxHeight(), std::max(minHeight(), wanted));
}

}  // namespace venkal
