#include "dictation/writeback/expression_writeback_coordinator_assembly.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/hub/app_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/venkal_runtime_features.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writer/text_writer_roles.h"
#include "learning/cards/learning_card_display_environment.h"
#include "platform/input/synthetic_keyboard.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/expression_writeback_lifecycle.h"
#include "platform/session/desktop_session.h"

#include <QPointer>

#include <limits>

namespace venkal {
namespace {

quint32 clampedCounter(std::uint64_t value)
{
    return quint32(std::min<std::uint64_t>(value, std::numeric_limits<quint32>::max()));
}

} // namespace

ExpressionWritebackCoordinatorDependencies makeExpressionWritebackCoordinator(
    AppState& hub, const ExpressionWritebackInteractionRevisionTracker* revisions, ExpressionWritebackFeatureRoles roles)
{
    const QPointer<AppState> weakHub(&hub);
    ExpressionWritebackCoordinatorDependencies dependencies;
    dependencies.clock = std::make_shared<SystemExpressionWritebackClock>();
    dependencies.lifecycle = roles.lifecycle ? std::move(roles.lifecycle)
                                             : std::make_shared<ClosureExpressionWritebackLifecycleValidator>(
                                                 [weakHub](const WritebackEffectKey& key) {
                                                     if (!weakHub)
                                                         return ExpressionWritebackLifecycleStatus::superseded;
                                                     return ExpressionWritebackLifecycle::status(
                                                         weakHub->recording().pendingVoiceDeliverySession(), key, false);
                                                 });
    // The text writer over the hub's injector, unless the caller brings its own writer.
    std::optional<TextWriterRoles> hubWriter;
    if (!roles.writer && hub.sharedTextInjector() && roles.keyboard)
        hubWriter = makeTextWriterRoles(hub.sharedTextInjector(), roles.keyboard);
    dependencies.focusObserver = roles.focusObserver ? std::move(roles.focusObserver)
        : hubWriter                                  ? hubWriter->focusObserver
                                                     : nullptr;
    dependencies.resolver = std::make_shared<DefaultDeliveryTargetResolverRole>();
    // Selected-text writes over accessibility ship switched off.
    dependencies.classifier = roles.classifier ? std::move(roles.classifier)
                                               : std::make_shared<DefaultInputCapabilityClassifier>();
    dependencies.writer = hubWriter ? hubWriter->writer : std::move(roles.writer);
    dependencies.confirmationObserver = hubWriter ? hubWriter->confirmationObserver : std::move(roles.confirmationObserver);
    dependencies.settlementFinalizer = hubWriter ? hubWriter->settlementFinalizer : std::move(roles.settlementFinalizer);
    dependencies.effectLedger = roles.effectLedger ? std::move(roles.effectLedger) : hub.expressionWritebackEffectLedger();
    dependencies.emergencyStopIsActive = [] {
        return VenkalRuntimeFeatures::boolOverride(QStringLiteral("VenkalUnifiedVoiceWritebackEmergencyStop"),
            QStringLiteral("VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP"), false);
    };
    // Any thread: the tracker takes its own lock.
    dependencies.currentInteractionRevision = [revisions]() -> std::optional<quint64> {
        return revisions ? revisions->currentRevision() : 0;
    };
    // The session's counters; zeros when the desktop (or the hub that holds it) has none to
    // give, never nothing.
    dependencies.currentPhysicalInputSnapshot = [weakHub]() -> std::optional<ExpressionWritebackPhysicalInputSnapshot> {
        ExpressionWritebackPhysicalInputSnapshot snapshot;
        DesktopSession* session = weakHub ? weakHub->desktopSession() : nullptr;
        if (const std::optional<PhysicalInputCounters> counters = session ? session->physicalInputCounters() : std::nullopt) {
            snapshot.keyDown = clampedCounter(counters->keyDown);
            snapshot.leftMouseDown = clampedCounter(counters->leftMouseDown);
            snapshot.rightMouseDown = clampedCounter(counters->rightMouseDown);
            snapshot.otherMouseDown = clampedCounter(counters->otherMouseDown);
        }
        return snapshot;
    };
    dependencies.effectPerformed = [weakHub](const WritebackEffectKey& key, WriteStrategy) {
        if (!weakHub)
            return;
        bool accepted = false;
        weakHub->recording().modifyVoiceDeliveryForegroundAuthority(
            [&](VoiceDeliveryForegroundAuthority& authority) { accepted = authority.acknowledgeEffect(key); });
        if (accepted && weakHub->services().panels)
            weakHub->services().panels->hideStatusHUD();
    };
    if (VenkalRuntimeFeatures::boolOverride(
            QStringLiteral("VenkalInternalTestMode"), QStringLiteral("VENKAL_INTERNAL_TEST_MODE"), false))
        dependencies.installedMatrixShadowSink = std::make_shared<ClosureInstalledMatrixWeakEvidenceRecorder>(
            [](const QUuid&, const WeakShadowConfirmationEvaluation&) { });
    // Where a learning card may go later: the display environment's counters at resolution.
    // The environment is made with the coordinator (at a recording's start): made by the first
    // resolution, its desktop notices (a display connection of their own) were set up inside
    // the first delivery's writeback window.
    LearningCardDisplayEnvironment::shared();
    dependencies.learningCardEpochs = [] { return LearningCardDisplayEnvironment::shared().epochs(); };
    // Correction learning's starter and the hub's registry, unless the caller brings its own.
    LearningHubService* learning = hub.services().learning.get();
    dependencies.correctionObservationStarter = roles.correctionObservationStarter
        ? std::move(roles.correctionObservationStarter)
        : learning ? learning->correctionObservationStarter()
                   : nullptr;
    dependencies.correctionObservationAuthorizationRegistry = roles.correctionObservationAuthorizationRegistry
        ? std::move(roles.correctionObservationAuthorizationRegistry)
        : hub.correctionObservationAuthorizationRegistry();
    dependencies.correctionObservationWitnessPreparer = roles.correctionObservationWitnessPreparer
        ? std::move(roles.correctionObservationWitnessPreparer)
        : hubWriter ? hubWriter->witnessPreparer
                    : nullptr;
    return dependencies;
}

bool correctionLearningConsentIsNotAsked(const ExpressionWorkspace& workspace)
{
    return workspace.inputPreferences.correctionLearningConsent == CorrectionLearningConsent::notAsked;
}

} // namespace venkal
