#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

// The handle the voice-command panel is dragged by: it draws nothing, shows the open hand over
// itself and turns a drag with the left button into new origins of its window's frame, in
// screen coordinates (y grows downwards), handed to `onMove`; it never moves the window itself.
// Each step is the origin at the press moved by the pointer's travel since the press, so no step
// adds up the rounding of the one before. A click on a panel that is not active starts the drag
// at once. A move without a press, or after the release, reports nothing.
class VozudiRidiHUDDragRegion final : public QWidget {
    Q_OBJECT
public:
    using MoveHandler = std::function<void(QPoint)>;

    explicit VozudiRidiHUDDragRegion(QWidget* parent = nullptr);

    // Replaced at any time: the next step uses the newest.
    void setOnMove(MoveHandler onMove);
    bool isDragging() const { return m_pointerStart.has_value(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MoveHandler m_onMove = [](QPoint) { };
    std::optional<QPoint> m_pointerStart;
    std::optional<QPoint> m_originStart;
};

} // namespace venkal
