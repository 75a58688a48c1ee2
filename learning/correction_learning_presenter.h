#pragma once

#include "app/learning/correction_candidate.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace venkal {

class VenkalHUDScreenContext;

// The four states of the correction-learning card. The card decides nothing: every button runs
// the action it was handed, on the GUI thread.
namespace correction_learning_card {

// The one-time question whether correction learning may run.
struct Consent {
    std::function<void()> onEnable;
    std::function<void()> onNotNow;
};

// A learned correction waiting for the user's answer.
struct Candidate {
    CorrectionCandidate candidate;
    // The number of the confirmation being asked for (1 or 2).
    int stage = 1;
    // The application the corrected text lives in, when known.
    std::optional<QString> destinationAppDisplayName;
    // Further candidates of the same observation that went to the review list.
    int additionalPendingCount = 0;
    std::function<void()> onRemember;
    std::function<void()> onReject;
    std::function<void()> onDisable;
};

// The dictionary learned a correction; undo takes it back.
struct Updated {
    CorrectionCandidate candidate;
    std::function<void()> onUndo;
};

// A learned term became an automatic replacement; undo takes it back.
struct Promoted {
    CorrectionCandidate candidate;
    std::function<void()> onUndo;
};

} // namespace correction_learning_card

// Alternatives in the card's state order (consent, candidate, updated, promoted).
using CorrectionLearningHUDPresentation = std::variant<correction_learning_card::Consent,
    correction_learning_card::Candidate, correction_learning_card::Updated, correction_learning_card::Promoted>;

// What correction learning shows: the floating card and the personal dictionary manager.
// The learning service holds one; the program hands it the card and the manager window.
// GUI thread only.
class CorrectionLearningPresenter {
public:
    virtual ~CorrectionLearningPresenter() = default;

    // Replaces whatever the card showed. The card times out `Updated` and `Promoted` itself
    // after 10 seconds; `Consent` and `Candidate` stay until hidden.
    virtual void show(const CorrectionLearningHUDPresentation& presentation, InterfaceLanguage language) = 0;
    // Harmless when nothing is shown.
    virtual void hide() = 0;
    // The screen choice of the next shows: the status HUD's context before a candidate and
    // before the consent question at its first opportunity, a fresh one otherwise. A null
    // context means a fresh one.
    virtual void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) = 0;
    // Brings the personal dictionary manager window forward (made on first use), titled
    // "Personal Dictionary" in `language`, and activates the application.
    virtual void openPersonalDictionaryManager(InterfaceLanguage language) = 0;
};

} // namespace venkal
