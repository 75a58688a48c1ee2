#pragma once

#include "insertion/hud/processing_hud_bar_model.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace venkal {

// The processing phases' card: glyph, title and progress track. It redraws at most 30 times a
// second, and only while it is on screen; each frame reads the clock and the available width.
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
    // The fill width of the frame at the current time.
    double currentFillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ProcessingHUDBarModel m_model;
    bool m_surfaceIsShared = false;
    std::function<QDateTime()> m_now;
    QTimer m_frames;
};

} // namespace venkal
