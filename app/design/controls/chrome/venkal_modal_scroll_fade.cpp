#include "app/design/controls/chrome/venkal_modal_scroll_fade.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace venkal {

VenkalModalScrollFade* VenkalModalScrollFade::apply(QAbstractScrollArea* area, qreal height) {
    return new VenkalModalScrollFade(area, height);
}

VenkalModalScrollFade::VenkalModalScrollFade(QAbstractScrollArea* area, qreal height)
    : QObject(area), m_area(area), m_model(height), m_effect(new QGraphicsOpacityEffect(area->viewport())),
      m_tick(new QTimer(this)) {
    m_effect->setOpacity(1.0);
    area->viewport()->setGraphicsEffect(m_effect);
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, this, [this] {
        refreshMask();
        if (!m_shown.isAnimating()) {
            m_tick->stop();
        }
    });
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &VenkalModalScrollFade::scrolled);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &VenkalModalScrollFade::scrolled);
    refreshMask();
}

void VenkalModalScrollFade::scrolled() {
    // A scroll area's content has no inset above it; the offset is the bar's position.
    m_model.scrollGeometryChanged(m_area->verticalScrollBar()->value(), 0.0);
    m_shown.animateTo(m_model.progress(), TimingCurve::easeOut(VenkalModalScrollFadeModel::animationDuration));
    refreshMask();
    if (m_shown.isAnimating()) {
        m_tick->start();
    }
}

qreal VenkalModalScrollFade::maskOpacityAt(qreal y) const {
    const qreal top = VenkalModalScrollFadeModel::topOpacity(m_shown.value());
    const qreal h = m_model.height();
    if (y >= h || h <= 0.0) {
        return 1.0;
    }
    const qreal t = std::clamp(y / h, 0.0, 1.0);
    return top + (1.0 - top) * t;
}

void VenkalModalScrollFade::refreshMask() {
    const qreal top = VenkalModalScrollFadeModel::topOpacity(m_shown.value());
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, std::max<qreal>(m_model.height(), 0.001)));
    QColor from(Qt::black);
    from.setAlphaF(static_cast<float>(top));
    gradient.setColorAt(0.0, from);
    gradient.setColorAt(1.0, Qt::black);
    gradient.setSpread(QGradient::PadSpread);
    m_effect->setOpacityMask(QBrush(gradient));
    m_area->viewport()->update();
}

}  // namespace venkal

#include "moc_venkal_modal_scroll_fade.cpp"
