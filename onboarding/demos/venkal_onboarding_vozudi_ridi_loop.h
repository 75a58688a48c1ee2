#pragma once

#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/venkal_onboarding_example_list.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>


namespace venkal {

// The watched voice-command demo: the example requests played one after another, each as the
// request said, the listening line, the working line and the item it created, then round again.
struct VenkalOnboardingVozudiRidiLoop {
    enum class Phase { utterance, listening, working, created };
    struct Frame {
        qsizetype example = 0;
        Phase phase = Phase::utterance;
        // 0 at the phase's start, 1 at its end.
        double progress = 0.0;
        bool operator==(const Frame&) const = default;
    };

    // How long each phase of one request lasts, in seconds.
    static constexpr double utteranceSeconds = 1.2;
    static constexpr double listeningSeconds = 1.6;
    static constexpr double workingSeconds = 1.2;
    static constexpr double createdSeconds = 2.4;
    static constexpr double exampleSeconds = utteranceSeconds + listeningSeconds + workingSeconds + createdSeconds;

    QList<VenkalOnboardingExampleList::Example> examples;
    QString previewLabel;
    QString listeningLabel;
    QString workingLabel;
    // The "created" line for an app's name.
    std::function<QString(const QString& appName)> createdLabel;
    // Seconds into the timeline at which the demo stands still.
    std::optional<double> frozenElapsed;

    // Where the timeline stands `elapsed` seconds in; before the start, at the start.
    Frame frameAt(double elapsed) const;
    // What a still demo shows: the first request with everything it made.
    static Frame stillFrame() { return Frame { 0, Phase::created, 1.0 }; }
    // The lines shown in a frame, top to bottom, as assistive tools read them.
    QStringList linesOf(const Frame& frame) const;
};

// The demo drawn on a card, moving on the animation clock unless the desktop asks for reduced
// motion or the timeline is frozen.
class VenkalOnboardingVozudiRidiLoopWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingVozudiRidiLoopWidget(VenkalOnboardingVozudiRidiLoop loop, QWidget* parent = nullptr);

    const VenkalOnboardingVozudiRidiLoop& loop() const { return m_loop; }
    bool isAnimating() const;
    VenkalOnboardingVozudiRidiLoop::Frame currentFrame() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    VenkalOnboardingVozudiRidiLoop m_loop;
    VenkalOnboardingDemoPlayback m_playback;
    std::optional<VenkalOnboardingVozudiRidiLoop::Frame> m_shown;
};

} // namespace venkal
