#pragma once

#include <QString>

namespace venkal {

class StatusHUDLivePreview;

// The live-preview card's content: a header (a pulsing badge and a hint while listening, a
// progress indicator and the finalizing text while processing) over the transcript, whose
// volatile tail is set apart. It only reads the HUD's live-preview model. The pulse and the
// shimmer are functions of time, so a view draws them from any clock.
class LocalLivePreviewSectionModel {
public:
    // Layout, in logical pixels.
    static constexpr qreal kStackSpacing = 8;
    static constexpr qreal kHeaderHeight = 18;
    static constexpr qreal kPaddingLeft = 14;
    static constexpr qreal kPaddingRight = 14;
    static constexpr qreal kPaddingTop = 12;
    static constexpr qreal kPaddingBottom = 10;
    static constexpr qreal kHeaderSpacing = 8;
    static constexpr qreal kBadgeSpacing = 6;
    static constexpr qreal kBadgePaddingHorizontal = 7;
    static constexpr qreal kBadgePaddingVertical = 1;
    static constexpr qreal kBadgeCornerRadius = 4;
    static constexpr qreal kBadgeFillOpacity = 0.28;
    static constexpr qreal kMiniProgressSize = 10;
    // Type: Figtree semibold 12 for the badge and the finalizing text, regular 12 for the hint,
    // regular 14 for the transcript and the placeholder.
    static constexpr qreal kHeaderFontSize = 12;
    static constexpr qreal kTextFontSize = 14;
    static constexpr qreal kFinalizingMinimumScale = 0.8;
    static constexpr qreal kHintMinimumScale = 0.75;
    static constexpr qreal kTextLineSpacing = 4;
    static constexpr int kTextMaxLines = 2;
    static constexpr qreal kProcessingTextOpacity = 0.7;
    // The pulse dot.
    static constexpr qreal kDotSize = 6;
    static constexpr qreal kDotDimmedOpacity = 0.35;
    static constexpr qreal kPulseHalfPeriod = 0.7;
    // The shimmer.
    static constexpr qreal kShimmerPeriod = 1.6;
    static constexpr qreal kShimmerBandFraction = 0.6;
    static constexpr qreal kShimmerFrameInterval = 1.0 / 30.0;
    static constexpr qreal kShimmerPeakOpacity = 0.75;

    enum class Header { listening, finalizing };

    // `reduceMotion` stops the pulse and the shimmer; off until the desktop's setting is read.
    explicit LocalLivePreviewSectionModel(const StatusHUDLivePreview& preview, bool reduceMotion = false);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    Header header() const;
    QString badgeText() const;
    QString hintText() const;
    QString finalizingText() const;

    // Without any transcript: a placeholder line (a single space while processing, so the
    // line keeps its place, else the listening text).
    bool showsPlaceholder() const;
    QString placeholderText() const;
    // The finalized text followed directly by the volatile text, which starts at volatileStart.
    QString transcriptText() const;
    int volatileStart() const;
    int volatileLength() const;

    qreal textOpacity() const;
    bool pulseAnimates() const { return !m_reduceMotion; }
    bool showsShimmer() const;

    // The dot's opacity `seconds` after it came on screen: eased between 1 and 0.35 over 0.7 s,
    // back and forth for ever; 1 without animation.
    static qreal pulseDotOpacity(qreal seconds, bool animates);
    // The shimmer's phase (0 to 1) at a time in seconds since a fixed reference.
    static qreal shimmerPhase(qreal seconds);
    static qreal shimmerBandWidth(qreal containerWidth);
    // The band's leading edge: from one band width before the container to its far end.
    static qreal shimmerOffset(qreal containerWidth, qreal phase);

private:
    const StatusHUDLivePreview& m_preview;
    bool m_reduceMotion = false;
};

} // namespace venkal
