#pragma once

#include <QWidget>

namespace venkal {

class StatusHUDRecordingLevel;

// The recording HUD's level bars on their chip. It repaints on every change of the level
// model, animating heights linearly over 0.1 s unless reduce motion is on.
class RecordingVisualizerWidget : public QWidget {
    Q_OBJECT
public:
    explicit RecordingVisualizerWidget(StatusHUDRecordingLevel& level, QWidget* parent = nullptr);

    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    // The level the bars show at this moment (between the last two values while animating).
    double shownLevel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void levelChanged();

    StatusHUDRecordingLevel& m_level;
    bool m_reduceMotion = false;
    double m_fromLevel = 0;
    double m_toLevel = 0;
    double m_changedAt = 0;
};

} // namespace venkal
