#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// Example voice requests, one row each: the target app's icon, its name in an aligned column,
// and the spoken request; one row can be highlighted.
struct VenkalOnboardingExampleList {
    struct Field {
        QString label;
        QString value;
        bool operator==(const Field&) const = default;
    };
    struct Example {
        VoiceWorkflowConnectorKind kind;
        QString appName;
        QString utterance;
        // The fields of the item the request creates (the voice-command loop shows them).
        QList<Field> result;
        // The name and the request together: the examples of one list differ in it.
        QString id() const { return appName + utterance; }
    };

    // Inputs, in declared order.
    QList<Example> examples;
    // On a media backdrop the texts take the creative set's on-media colour.
    bool onMedia = false;
    std::optional<qsizetype> highlightedIndex;

    // Layout, in logical pixels.
    static constexpr qreal rowSpacing = 12;
    static constexpr qreal columnSpacing = 12;
    static constexpr qreal iconSize = 24;
    static constexpr qreal rowPaddingX = 8;
    static constexpr qreal rowPaddingY = 4;
    static constexpr qreal rowRadius = 4;
    static constexpr qreal highlightOpacity = 0.12;
    static constexpr double highlightSeconds = 0.3;
    static constexpr qreal onMediaNameOpacity = 0.72;
    static constexpr qreal iconCornerRadius = 4;
    static constexpr qreal iconFallbackFontSize = 10;

    // View state: the width of the name column, learnt from measuring; it only grows.
    std::optional<qreal> nameWidth;

    bool isHighlighted(qsizetype row) const { return highlightedIndex && *highlightedIndex == row && row >= 0 && row < examples.size(); }
    // The widest name measured now.
    void reportNameWidth(qreal widest);
    // The name column's width for a name `ownWidth` wide.
    qreal nameColumnWidth(qreal ownWidth) const { return nameWidth.value_or(ownWidth); }

    // The voice-command demo's three requests (a note, a task, an event) in a language.
    static QList<Example> voiceCommandExamples(InterfaceLanguage language);
};

} // namespace venkal
