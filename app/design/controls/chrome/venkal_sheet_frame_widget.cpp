#include "app/design/controls/chrome/venkal_sheet_frame_widget.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

int sheetPoints(qreal v) {
    return static_cast<int>(std::floor(v));
}

}  // namespace

VenkalSheetFrameWidget::VenkalSheetFrameWidget(QWidget* content, qreal idealWidth, qreal minimumHeight,
                                               std::optional<qreal> idealHeight, QWidget* parent)
    : QWidget(parent), m_model{std::nullopt, idealWidth, minimumHeight, idealHeight}, m_content(content) {
    if (m_content) {
        m_content->setParent(this);
    }
    apply();
}

void VenkalSheetFrameWidget::setWindowSize(std::optional<QSizeF> size) {
    if (size == m_model.windowSize) {
        return;
    }
    m_model.windowSize = size;
    apply();
}

void VenkalSheetFrameWidget::apply() {
    setMinimumSize(sheetPoints(m_model.width()), sheetPoints(m_model.minHeight()));
    setMaximumHeight(sheetPoints(m_model.maxHeight()));
    updateGeometry();
    if (m_content) {
        m_content->setGeometry(contentRect());
    }
}

QRect VenkalSheetFrameWidget::contentRect() const {
    // A flexible frame: the content fills the height it is offered, within the sheet's
    // minimum and maximum.
    const qreal h = std::max(m_model.minHeight(), std::min<qreal>(m_model.maxHeight(), height()));
    const qreal w = m_model.width();
    return QRect(sheetPoints((width() - w) / 2.0), sheetPoints((height() - h) / 2.0), sheetPoints(w), sheetPoints(h));
}

QSize VenkalSheetFrameWidget::sizeHint() const {
    const qreal contentHeight = m_content ? m_content->sizeHint().height() : 0.0;
    return QSize(sheetPoints(m_model.width()), sheetPoints(m_model.heightFor(contentHeight)));
}

QSize VenkalSheetFrameWidget::minimumSizeHint() const {
    return QSize(sheetPoints(m_model.width()), sheetPoints(m_model.minHeight()));
}

void VenkalSheetFrameWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content) {
        m_content->setGeometry(contentRect());
    }
}

}  // namespace venkal

#include "moc_venkal_sheet_frame_widget.cpp"
