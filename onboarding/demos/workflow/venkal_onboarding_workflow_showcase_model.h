#pragma once

#include "app/localization/interface_language.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace venkal {

// The animated picture that opens the voice-workflow step: a microphone between two live
// waveforms, a speech bubble with a spoken request, an arrow, and a row of app cards of which
// one at a time is highlighted. Decorative; it reads the highlighted index, the appearance and
// the language, and keeps no state.
struct VenkalOnboardingWorkflowShowcase {
    struct App {
        QString title;
        std::optional<QString> resourceName;
        QString fallbackSystemName;
    };
    // One waveform bar: its rectangle in the canvas and the opacity of its colour.
    struct Bar {
        QRectF rect;
        qreal opacity = 1;
    };

    // Inputs.
    qsizetype activeIndex = 0;
    bool isLightMode = false;
    InterfaceLanguage language = InterfaceLanguage::english;

    // Layout, in logical pixels.
    static constexpr qreal maximumWidth = 1020;
    static constexpr qreal rowSpacing = 12;
    static constexpr qreal microphoneRowHeight = 60;
    static constexpr qreal microphoneGap = 112;
    static constexpr qreal discSize = 60;
    static constexpr qreal ringSize = 74;
    static constexpr qreal microphoneGlyph = 28;
    static constexpr qreal bubbleMaximumWidth = 640;
    static constexpr qreal bubbleMinimumHeight = 46;
    static constexpr qreal bubblePaddingX = 28;
    static constexpr qreal bubbleTextSize = 15;
    static constexpr qreal bubbleMinimumScale = 0.62;
    static constexpr qreal quoteSize = 24;
    static constexpr qreal quoteInset = 18;
    static constexpr qreal tailWidth = 24;
    static constexpr qreal tailHeight = 14;
    static constexpr qreal tailRise = 13;
    static constexpr qreal arrowSize = 24;
    static constexpr qreal arrowHeight = 22;
    static constexpr qreal deckSpacing = 14;
    static constexpr qreal deckPadding = 10;
    static constexpr qreal deckMinimumHeight = 76;
    static constexpr qreal cardSize = 56;
    static constexpr qreal iconSize = 36;
    static constexpr qreal activeScale = 1.02;
    static constexpr double deckSeconds = 0.34;
    static constexpr double cardSeconds = 0.28;
    static constexpr int barCount = 18;

    // The seven app cards in the interface language, built afresh on every call.
    static QList<App> apps(InterfaceLanguage language);
    // The spoken request of the bubble.
    static QString speechPrompt(InterfaceLanguage language);
    // The highlighted card: the index modulo the number of cards (0 for none).
    static qsizetype activeCard(qsizetype index, qsizetype count);
    // The bars of one waveform drawn in a canvas of `size` at `seconds` since 2001-01-01 UTC;
    // `leading` is the left one, whose bars nearest the microphone (its right end) weigh most.
    static QList<Bar> waveformBars(double seconds, const QSizeF& size, bool leading);
};

} // namespace venkal
