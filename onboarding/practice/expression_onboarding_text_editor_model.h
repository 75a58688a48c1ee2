#pragma once

#include <QColor>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// The practice's result editor as plain rules: its look, and the focus a new trigger asks for,
// tried on the next turns until the editor is in a window. GUI thread.
class ExpressionOnboardingTextEditorModel {
public:
    struct Inputs {
        qreal insetHeight = 0;
        bool isEditable = true;
        std::optional<QUuid> focusTrigger;
        bool usesLightPalette = true;
        bool isPreferredInsertionTarget = true;
    };

    static inline const QColor lightText = QColor(17, 18, 20);
    static inline const QColor darkText = QColor(245, 247, 250);
    static constexpr qreal fontPixelSize = 13.0;
    static constexpr double attemptInterval = 0.03;
    static constexpr int attemptsAfterTheFirst = 8;

    static QColor textColour(bool usesLightPalette) { return usesLightPalette ? lightText : darkText; }

    // An update with these inputs: whether it starts a focus sequence (a new trigger of an
    // editable editor), and its token.
    std::optional<QUuid> focusSequenceFor(const Inputs& inputs);
    // One attempt of the sequence `token`: whether it may still act (no newer trigger or success).
    bool isCurrent(const QUuid& token) const { return m_pendingFocusTrigger == token; }
    void succeeded() { m_pendingFocusTrigger.reset(); }

private:
    std::optional<QUuid> m_lastFocusTrigger;
    std::optional<QUuid> m_pendingFocusTrigger;
};

} // namespace venkal
