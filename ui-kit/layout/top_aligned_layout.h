#pragma once

#include <QBoxLayout>

namespace venkal {

// Box layouts that keep their items at the top of a taller space, each item as high as it is
// at the width it gets. Qt's own top alignment of a layout (`setAlignment(Qt::AlignTop)`) sizes
// the items by the layout's size hint, the height at their ideal width: text that wraps at a
// narrower width would be cut off below its first lines.
class TopAlignedColumnLayout : public QVBoxLayout {
public:
    TopAlignedColumnLayout() = default;
    void setGeometry(const QRect& rect) override;
};

class TopAlignedRowLayout : public QHBoxLayout {
public:
    TopAlignedRowLayout() = default;
    void setGeometry(const QRect& rect) override;
};

// The part of `rect` at its top that `layout` needs at the width of `rect` (never more than
// `rect`, never less than the layout's minimum).
QRect topAlignedRect(const QLayout& layout, const QRect& rect);

}  // namespace venkal
