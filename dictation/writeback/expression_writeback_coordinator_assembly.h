#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include <memory>

namespace venkal {

class AppState;
class ExpressionWritebackInteractionRevisionTracker;
struct ExpressionWorkspace;

// The roles of the result-time writeback that come from features of their own: the text
// writer (focus observation, write, confirmation, settlement, passive paste witness), the
// capability classifier, the effect ledger and correction learning. A build without one
// leaves its role empty; without an effect ledger of its own the hub's is used.
struct ExpressionWritebackFeatureRoles {
    std::shared_ptr<CurrentFocusObserving> focusObserver;
    std::shared_ptr<InputCapabilityClassifying> classifier;
    std::shared_ptr<WriteExecuting> writer;
    std::shared_ptr<WriteConfirmationObserving> confirmationObserver;
    std::shared_ptr<WriteSettlementFinalizing> settlementFinalizer;
    std::shared_ptr<WritebackEffectLedger> effectLedger;
    std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter;
    std::shared_ptr<CorrectionObservationAuthorizationRegistry> correctionObservationAuthorizationRegistry;
    std::shared_ptr<CorrectionObservationWitnessPreparing> correctionObservationWitnessPreparer;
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
