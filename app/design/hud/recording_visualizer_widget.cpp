#include "app/design/hud/recording_visualizer_widget.h"

#include "app/shell/tarvo_palette.h"
#include "insertion/hud/recording_visualizer_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace venkal {

RecordingVisualizerWidget::RecordingVisualizerWidget(StatusHUDRecordingLevel& level, QWidget* parent)
    : QWidget(parent), m_level(level), m_fromLevel(level.value()), m_toLevel(level.value())
{
    setObjectName(QStringLiteral("RecordingVisualizerView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&level, &StatusHUDRecordingLevel::valueChanged, this, &RecordingVisualizerWidget::levelChanged);
}

double RecordingVisualizerWidget::shownLevel() const
{
    if (m_reduceMotion)
        return m_toLevel;
    const double progress = std::clamp(
        (AnimationClock::shared().now() - m_changedAt) / RecordingVisualizerModel::animationSeconds, 0.0, 1.0);
    return m_fromLevel + (m_toLevel - m_fromLevel) * progress;
}

void RecordingVisualizerWidget::levelChanged()
{
    m_fromLevel = shownLevel();
    m_toLevel = m_level.value();
    m_changedAt = AnimationClock::shared().now();
    update();
    if (!m_reduceMotion) {
        // One more frame at the end of the 0.1 s ramp; the level itself changes every ~55 ms.
        QTimer::singleShot(int(RecordingVisualizerModel::animationSeconds * 1000) + 5, this, qOverload<>(&QWidget::update));
    }
}

void RecordingVisualizerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const QRectF chip = rect();
    const QPainterPath clip = continuousRoundedRect(chip, RecordingVisualizerModel::cornerRadius);
    painter.setClipPath(clip);
    paintRoundedSurface(painter, chip, RecordingVisualizerModel::cornerRadius, palette.hudStatusIconBackground(),
        palette.usesDarkHUDSurface() ? palette.outline() : QColor(Qt::transparent));
    const double level = shownLevel();
    QColor bar = palette.hudStatusIconForeground();
    bar.setAlphaF(float(bar.alphaF() * RecordingVisualizerModel::barOpacity(level)));
    double x = chip.center().x() - RecordingVisualizerModel::rowWidth() / 2;
    for (const double height : RecordingVisualizerModel::barHeights(level)) {
        const QRectF barRect(x, chip.center().y() - height / 2, RecordingVisualizerModel::barWidth, height);
        painter.fillPath(continuousRoundedRect(barRect, RecordingVisualizerModel::barWidth / 2), bar);
        x += RecordingVisualizerModel::barWidth + RecordingVisualizerModel::barSpacing;
    }
}

} // namespace venkal

#include "moc_recording_visualizer_widget.cpp"
