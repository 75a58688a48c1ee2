#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include <memory>

namespace venkal {

class AppState;
class ExpressionWritebackInteractionRevisionTracker;
class SyntheticKeyboard;
struct ExpressionWorkspace;

// The roles of the result-time writeback that come from features of their own: the text
// writer (focus observation, write, confirmation, settlement, passive paste witness), the
// capability classifier, the effect ledger, correction learning and the lifecycle. A role left
// empty is filled from the hub where it has one: the lifecycle from the dictation's pending
// delivery, the text writer over the hub's injector typing with
// `keyboard`, the classifier with selected-text writes switched off, the hub's effect
// ledger, correction learning's starter from the hub's learning feature (none without it)
// and the hub's authorization registry.
struct ExpressionWritebackFeatureRoles {
    std::shared_ptr<ExpressionWritebackLifecycleValidating> lifecycle;
    std::shared_ptr<CurrentFocusObserving> focusObserver;
    std::shared_ptr<InputCapabilityClassifying> classifier;
    std::shared_ptr<WriteExecuting> writer;
    std::shared_ptr<WriteConfirmationObserving> confirmationObserver;
    std::shared_ptr<WriteSettlementFinalizing> settlementFinalizer;
    std::shared_ptr<WritebackEffectLedger> effectLedger;
    std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter;
    std::shared_ptr<CorrectionObservationAuthorizationRegistry> correctionObservationAuthorizationRegistry;
    std::shared_ptr<CorrectionObservationWitnessPreparing> correctionObservationWitnessPreparer;
    // What the hub's text writer types with (the session's keyboard); without it, and
    // without a writer of the caller's, no writer role is filled.
    std::shared_ptr<SyntheticKeyboard> keyboard;
};

// The coordinator's dependency record, filled role by role from the hub. The hub's roles
// hold it weakly: once it is gone the lifecycle answers superseded and performed effects are
// acknowledged to nobody. The emergency stop is read at every call; the internal test mode
// once, here. `revisions` is the interaction anchors' tracker (it outlives the hub).
ExpressionWritebackCoordinatorDependencies makeExpressionWritebackCoordinator(
    AppState& hub, const ExpressionWritebackInteractionRevisionTracker* revisions, ExpressionWritebackFeatureRoles roles = {});

// Whether the user has not yet been asked about correction learning: the workspace's stored
// consent ("not_asked", "enabled", "disabled") is "not_asked" or absent. The terminal
// finalizer offers the consent only then.
bool correctionLearningConsentIsNotAsked(const ExpressionWorkspace& workspace);

} // namespace venkal
