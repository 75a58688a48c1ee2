#include "ui-kit/layout/top_aligned_layout.h"

#include <algorithm>

namespace venkal {

QRect topAlignedRect(const QLayout& layout, const QRect& rect)
{
    int height = layout.hasHeightForWidth() ? layout.heightForWidth(rect.width()) : layout.sizeHint().height();
    height = std::max(height, layout.minimumSize().height());
    return QRect(rect.topLeft(), QSize(rect.width(), std::min(height, rect.height())));
}

void TopAlignedColumnLayout::setGeometry(const QRect& rect)
{
    QVBoxLayout::setGeometry(topAlignedRect(*this, rect));
}

void TopAlignedRowLayout::setGeometry(const QRect& rect)
{
    QHBoxLayout::setGeometry(topAlignedRect(*this, rect));
}

}  // namespace venkal
