#pragma once

#include "ui-kit/animation/animated_value.h"

#include <QAbstractButton>
#include <QPointF>

#include <functional>
#include <optional>

namespace venkal {

// The 1-point line between the sidebar and the page column, with a hit area 10 points wider on
// every side. Hovering shows the fold handle and the resize cursor (set on this widget alone,
// so leaving it restores the cursor of whatever lies under the pointer); the movement from
// press to release is handed to `onGestureEnded`. For the keyboard and assistive technology
// it is the button that folds and unfolds the sidebar: Space, Return or a press action hand
// `onGestureEnded` a movement of nothing, which is a click.
class TarvoSidebarDividerWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit TarvoSidebarDividerWidget(QWidget* parent = nullptr);

    void setHovering(bool hovering);
    bool isHovering() const { return m_hovering; }
    qreal handleOpacity() const { return m_handleOpacity.value(); }

    std::function<void(bool hovering)> onHoverChanged;
    std::function<void(QPointF translation)> onGestureEnded;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hovering = false;
    AnimatedValue m_handleOpacity { 0.0 };
    std::optional<QPointF> m_pressPosition;
};

}  // namespace venkal
