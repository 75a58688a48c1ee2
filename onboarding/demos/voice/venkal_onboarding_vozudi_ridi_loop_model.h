#pragma once

#include "onboarding/demos/voice/venkal_onboarding_example_list_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The self-running voice-command demo: one example request at a time on a small stage, heard
// (a waveform while it is typed out), worked on (a spinning arc), then created (the app's icon
// with a check mark and the item's fields); every 8 s the next example. Everything shown is a
// function of the time since the demo began.
struct VenkalOnboardingVozudiRidiLoop {
    struct Beat {
        enum class Kind { listening, working, created };
        Kind kind = Kind::created;
        // Listening only: the share of the request typed so far, 0 to 1.
        double progress = 0.0;
        bool operator==(const Beat&) const = default;
    };
    struct Frame {
        qsizetype index = 0;
        Beat beat;
        bool operator==(const Frame&) const = default;
    };

    // Inputs, in declared order.
    QList<VenkalOnboardingExampleList::Example> examples;
    QString previewLabel;
    QString listeningLabel;
    QString workingLabel;
    std::function<QString(const QString& appName)> createdLabel;
    // The one moment drawn, without motion; absent, the demo plays.
    std::optional<double> frozenElapsed;

    static constexpr double cycleSeconds = 8.0;
    static constexpr double createdFrom = 5.0;
    static constexpr double workingFrom = 3.8;
    static constexpr double typingFrom = 0.6;
    static constexpr double typingSeconds = 2.6;

    // Layout, in logical pixels.
    static constexpr qreal spacing = 24;
    static constexpr qreal stageHeight = 64;
    static constexpr qreal stagePadding = 16;
    static constexpr qreal stageSpacing = 12;
    static constexpr qreal leadingWidth = 44;
    static constexpr qreal leadingHeight = 32;
    static constexpr qreal lineSpacing = 2;
    static constexpr qreal chipPaddingX = 8;
    static constexpr qreal chipPaddingY = 2;
    static constexpr qreal listPadding = 16;
    static constexpr qreal spinnerSize = 18;
    static constexpr qreal spinnerLength = 0.7;
    static constexpr qreal spinnerWidth = 2;
    static constexpr qreal appIconSize = 28;
    static constexpr qreal badgeSize = 12;
    static constexpr qreal badgeDisc = 10;
    static constexpr qreal badgeOffset = 3;
    static constexpr qreal plainCheckSize = 20;
    static constexpr qreal fieldSpacing = 16;
    static constexpr qreal fieldLabelSpacing = 4;
    static constexpr double createdFadeSeconds = 0.25;
    // The listening beat's waveform.
    static constexpr int waveBars = 7;
    static constexpr qreal waveSpacing = 3;
    static constexpr qreal waveBarWidth = 3;
    static constexpr qreal waveHeight = 22;

    // The frame at `elapsed` seconds; a negative or undefined time counts as 0.
    static Frame frame(double elapsed, qsizetype exampleCount, bool reduceMotion);
    // The request as typed so far: whole characters only, and a zero-width space while nothing
    // is typed yet, so the line keeps its height.
    static QString typedUtterance(const QString& utterance, double progress);
    // The spinner's angle in degrees: a turn a second, still under reduced motion.
    static double spinnerAngle(double elapsed, bool reduceMotion);

    // The lines of the stage in a frame: the header, then the second line (the fields as
    // "label value" when the created item has them).
    QString header(const Frame& frame) const;
    QString secondLine(const Frame& frame) const;
    // What assistive tools read for the stage, in every beat.
    QString stageAccessibilityLabel(qsizetype index) const;
};

} // namespace venkal
