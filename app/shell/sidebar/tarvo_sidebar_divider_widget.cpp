#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace venkal {

namespace {

constexpr qreal dividerHandleWidth = 26.0;
constexpr qreal dividerHandleHeight = 40.0;
constexpr qreal dividerHandleSymbolSize = 9.0;
constexpr qreal dividerHoverFadeSeconds = 0.12;

}  // namespace

TarvoSidebarDividerWidget::TarvoSidebarDividerWidget(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sidebar-divider"));
    KeyboardFocus::enable(*this);
    // Only the keyboard and assistive technology click it: the pointer's press and release
    // are a gesture of their own (below).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onGestureEnded)
            onGestureEnded(QPointF());
    });
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The widget's own cursor: Qt shows it only while the pointer is over the hit area.
    setCursor(Qt::SplitHCursor);
    setFixedWidth(int(1 + 2 * TarvoSidebarRules::dividerHitOutset));
}

QSize TarvoSidebarDividerWidget::sizeHint() const
{
    return QSize(int(1 + 2 * TarvoSidebarRules::dividerHitOutset), 100);
}

void TarvoSidebarDividerWidget::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_handleOpacity.animateTo(hovering ? 1.0 : 0.0, TimingCurve::easeInOut(dividerHoverFadeSeconds));
    update();
}

void TarvoSidebarDividerWidget::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
    if (onHoverChanged)
        onHoverChanged(true);
}

void TarvoSidebarDividerWidget::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
    if (onHoverChanged)
        onHoverChanged(false);
}

void TarvoSidebarDividerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Window coordinates keep fractions of a point; Qt rounds the global position when it
    // delivers the event.
    m_pressPosition = event->scenePosition();
    event->accept();
}

void TarvoSidebarDividerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition)
        return QWidget::mouseReleaseEvent(event);
    const QPointF translation = event->scenePosition() - *m_pressPosition;
    m_pressPosition.reset();
    event->accept();
    if (onGestureEnded)
        onGestureEnded(translation);
}

void TarvoSidebarDividerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal centreX = width() / 2.0;
    painter.fillRect(QRectF(centreX - 0.5, 0, 1, height()), TarvoPalette::shared().current().outline);
    const qreal opacity = std::clamp(m_handleOpacity.value(), 0.0, 1.0);
    if (opacity > 0.0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const QColor handle(0x8E, 0xD2, 0xF5);
        const QRectF frame(centreX - dividerHandleWidth / 2.0, (height() - dividerHandleHeight) / 2.0,
            dividerHandleWidth, dividerHandleHeight);
        const QRectF left(frame.left(), frame.top(), frame.width() / 2.0, frame.height());
        const QRectF right(frame.center().x(), frame.top(), frame.width() / 2.0, frame.height());
        VenkalSymbolCatalog::shared().paint(painter, left, "arrowtriangle.left.fill"_symbol, handle, dividerHandleSymbolSize);
        VenkalSymbolCatalog::shared().paint(painter, right, "arrowtriangle.right.fill"_symbol, handle, dividerHandleSymbolSize);
    }
    if (KeyboardFocus::showsRing(*this)) {
        // The line is a single point: the ring marks the handle's place on it.
        painter.setOpacity(1.0);
        const QRectF frame(0, (height() - dividerHandleHeight) / 2.0, width(), dividerHandleHeight);
        KeyboardFocus::paintRing(painter, continuousRoundedRect(frame, 4), VenkalControlLook::focusRing());
    }
    if (m_handleOpacity.isAnimating())
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}

}  // namespace venkal

#include "moc_tarvo_sidebar_divider_widget.cpp"
