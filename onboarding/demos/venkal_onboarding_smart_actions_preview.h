#pragma once

#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace venkal {

// The smart-actions demo's preview on the sample: the panel comes up with its actions, the
// first is picked with its target, the panel waits, shows the result and closes; then again.
struct VenkalOnboardingSmartActionsPreview {
    enum class Phase { panel, picked, waiting, result, closing };
    struct Frame {
        Phase phase = Phase::panel;
        // 0 at the phase's start, 1 at its end.
        double progress = 0.0;
        bool operator==(const Frame&) const = default;
    };

    static constexpr double panelSeconds = 1.0;
    static constexpr double pickedSeconds = 1.2;
    static constexpr double waitingSeconds = 1.0;
    static constexpr double resultSeconds = 2.8;
    static constexpr double closingSeconds = 0.6;
    static constexpr double cycleSeconds = panelSeconds + pickedSeconds + waitingSeconds + resultSeconds + closingSeconds;
    // The action the preview picks: the first, which the target label and the result are of.
    static constexpr qsizetype pickedAction = 0;

    QStringList actions;
    QString targetLabel;
    QString result;
    // Seconds into the timeline at which the preview stands still.
    std::optional<double> frozenElapsed;

    Frame frameAt(double elapsed) const;
    // What a still preview shows: the picked action with its result.
    static Frame stillFrame() { return Frame { Phase::result, 1.0 }; }
    // How much of the panel shows (0 gone, 1 whole) in a frame.
    static double panelOpacity(const Frame& frame);
    // The lines shown in a frame, top to bottom, as assistive tools read them.
    QStringList linesOf(const Frame& frame) const;
};

// The preview drawn as a small panel, moving on the animation clock unless the desktop asks
// for reduced motion or the timeline is frozen.
class VenkalOnboardingSmartActionsPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingSmartActionsPreviewWidget(VenkalOnboardingSmartActionsPreview preview, QWidget* parent = nullptr);

    const VenkalOnboardingSmartActionsPreview& preview() const { return m_preview; }
    bool isAnimating() const;
    VenkalOnboardingSmartActionsPreview::Frame currentFrame() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    VenkalOnboardingSmartActionsPreview m_preview;
    VenkalOnboardingDemoPlayback m_playback;
    std::optional<VenkalOnboardingSmartActionsPreview::Phase> m_shownPhase;
};

} // namespace venkal
