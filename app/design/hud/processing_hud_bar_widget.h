#pragma once

#include "insertion/hud/processing_hud_bar_model.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

// The processing phases' card: glyph, title and progress track. Its frames come at most 30
// times a second, and only while it is on screen; each reads the clock and the available width,
// and repaints the track only when the fill has moved to another device pixel. Once the curve
// creeps, most frames would draw what is already on screen, and each repaint of a window whose
// last frame the X server has not yet taken waits for a round trip to it: on a busy desktop
// that wait falls inside a delivery's short window.
class ProcessingHUDBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProcessingHUDBarWidget(ProcessingHUDBarModel model, QWidget* parent = nullptr);

    const ProcessingHUDBarModel& model() const { return m_model; }
    void setModel(ProcessingHUDBarModel model);
    void setSurfaceIsShared(bool shared);
    // The wall clock of the progress curve; tests and the render tool pin it.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    bool isTicking() const { return m_frames.isActive(); }
    // The fill width of the frame at the current time, in whole device pixels.
    double currentFillWidth() const;
    // One frame, as the frame timer runs it: asks a repaint of the track when its fill moved.
    void showNextFrame();
    // The track's rectangle in the widget, where a frame repaints.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ProcessingHUDBarModel m_model;
    bool m_surfaceIsShared = false;
    std::function<QDateTime()> m_now;
    QTimer m_frames;
    // The fill of the frame last painted; none before the first paint.
    std::optional<double> m_paintedFill;
};

} // namespace venkal
