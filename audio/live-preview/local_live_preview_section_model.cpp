#include "audio/live-preview/local_live_preview_section_model.h"

#include "audio/live-preview/status_hud_live_preview.h"

#include <QEasingCurve>
#include <QPointF>

#include <cmath>

namespace venkal {

namespace {

// The ease-in-out timing curve of the pulse: a cubic Bézier through (0.42, 0) and (0.58, 1).
const QEasingCurve& sectionPulseCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return bezier;
    }();
    return curve;
}

} // namespace

LocalLivePreviewSectionModel::LocalLivePreviewSectionModel(const StatusHUDLivePreview& preview, bool reduceMotion)
    : m_preview(preview), m_reduceMotion(reduceMotion)
{
}

LocalLivePreviewSectionModel::Header LocalLivePreviewSectionModel::header() const
{
    return m_preview.isProcessing() ? Header::finalizing : Header::listening;
}

QString LocalLivePreviewSectionModel::badgeText() const
{
    return m_preview.copy().badge;
}

QString LocalLivePreviewSectionModel::hintText() const
{
    return m_preview.copy().hint;
}

QString LocalLivePreviewSectionModel::finalizingText() const
{
    return m_preview.copy().finalizing;
}

bool LocalLivePreviewSectionModel::showsPlaceholder() const
{
    return m_preview.finalized().isEmpty() && m_preview.volatileText().isEmpty();
}

QString LocalLivePreviewSectionModel::placeholderText() const
{
    return m_preview.isProcessing() ? QStringLiteral(" ") : m_preview.copy().listening;
}

QString LocalLivePreviewSectionModel::transcriptText() const
{
    return m_preview.finalized() + m_preview.volatileText();
}

int LocalLivePreviewSectionModel::volatileStart() const
{
    return int(m_preview.finalized().size());
}

int LocalLivePreviewSectionModel::volatileLength() const
{
    return int(m_preview.volatileText().size());
}

qreal LocalLivePreviewSectionModel::textOpacity() const
{
    return m_preview.isProcessing() ? kProcessingTextOpacity : 1.0;
}

bool LocalLivePreviewSectionModel::showsShimmer() const
{
    return m_preview.isProcessing() && !m_reduceMotion;
}

qreal LocalLivePreviewSectionModel::pulseDotOpacity(qreal seconds, bool animates)
{
    if (!animates || seconds <= 0)
        return 1.0;
    const qreal cycles = seconds / kPulseHalfPeriod;
    const qreal whole = std::floor(cycles);
    qreal fraction = cycles - whole;
    // Odd half-periods run back from dimmed to full.
    if (std::fmod(whole, 2.0) >= 1.0)
        fraction = 1.0 - fraction;
    const qreal progress = sectionPulseCurve().valueForProgress(fraction);
    return 1.0 + (kDotDimmedOpacity - 1.0) * progress;
}

qreal LocalLivePreviewSectionModel::shimmerPhase(qreal seconds)
{
    const qreal within = std::fmod(seconds, kShimmerPeriod);
    return (within < 0 ? within + kShimmerPeriod : within) / kShimmerPeriod;
}

qreal LocalLivePreviewSectionModel::shimmerBandWidth(qreal containerWidth)
{
    return containerWidth * kShimmerBandFraction;
}

qreal LocalLivePreviewSectionModel::shimmerOffset(qreal containerWidth, qreal phase)
{
    const qreal band = shimmerBandWidth(containerWidth);
    return (containerWidth + band) * phase - band;
}

} // namespace venkal
