#pragma once

#include "app/localization/interface_language.h"
#include "learning/correction_learning_presenter.h"

#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The correction-learning card for one presentation, as plain values: which of the four
// states it is, its size, every text in the interface language, and the button actions.
// The widget draws from it; tests read it without a window. GUI thread.
class CorrectionLearningHUDViewModel {
public:
    enum class State { consent, candidate, updated, promoted };

    static constexpr int panelWidth = 392;
    static constexpr int contentInset = 16;
    static constexpr int cornerRadius = 12;
    static constexpr int phraseBlockMaximumHeight = 132;

    CorrectionLearningHUDViewModel(CorrectionLearningHUDPresentation presentation, InterfaceLanguage language,
        QUuid presentationID = QUuid::createUuid());

    const CorrectionLearningHUDPresentation& presentation() const { return m_presentation; }
    InterfaceLanguage interfaceLanguage() const { return m_language; }
    // The card's identity: every show draws a new one, so every show starts from a fresh view.
    QUuid presentationID() const { return m_presentationID; }

    State state() const;
    static int panelHeight(State state);
    QSize panelSize() const { return { panelWidth, panelHeight(state()) }; }
    // Only the two notices hide by themselves.
    bool autoHides() const { return state() == State::updated || state() == State::promoted; }

    // The state's title, also the accessibility label of the card's content.
    QString title() const;
    QString consentDetail() const;
    // Candidate: "First confirmation" below stage 2, else "Second confirmation".
    QString stageText() const;
    // The destination line when a name with more than white space was given, built from the
    // name exactly as passed.
    std::optional<QString> destinationText() const;
    QString candidateDetail() const;
    // Only for one or more further candidates.
    std::optional<QString> additionalPendingText() const;
    // The candidate's two texts, exactly as the candidate carries them.
    QString observed() const;
    QString preferred() const;
    // The phrase block as one accessible element: observed, ", ", preferred.
    QString phraseAccessibilityLabel() const;
    // The updated notice's second line: observed, " → ", preferred.
    QString updatedLine() const;

    QString turnOnTitle() const;
    QString notNowTitle() const;
    QString rememberTitle() const;
    QString undoTitle() const;
    QString turnOffTitle() const;
    QString dontSuggestTitle() const;

    // The buttons: each runs the action the presentation carries for it, nothing else; an
    // action the state lacks does nothing.
    void enable() const;
    void notNow() const;
    void remember() const;
    void reject() const;
    void disable() const;
    void undo() const;

private:
    const CorrectionCandidate* candidate() const;

    CorrectionLearningHUDPresentation m_presentation;
    InterfaceLanguage m_language;
    QUuid m_presentationID;
};

} // namespace venkal
