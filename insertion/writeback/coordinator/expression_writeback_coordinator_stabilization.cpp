#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"

namespace venkal {

namespace {

constexpr qint64 stabilizationBudgetMilliseconds = 240;
constexpr qint64 stabilizationRetryMilliseconds = 40;

// Rejections that may clear by themselves within the acquisition budget.
bool stabilizationRetryable(DeliveryTargetRejection rejection)
{
    using R = DeliveryTargetRejection;
    switch (rejection) {
    case R::noExternalFocus:
    case R::venkalOwnedFocus:
    case R::nonInputFocus:
    case R::protectionUnknown:
    case R::targetConflict:
    case R::capabilityUnqualified:
    case R::accessibilityUnavailable:
    case R::adapterRevalidationRequired:
    case R::windowReadUnavailable:
        return true;
    default:
        return false;
    }
}

qint64 stabilizationMillisecondsUntil(quint64 now, quint64 deadline)
{
    return now >= deadline ? 0 : qint64((deadline - now) / 1'000'000);
}

} // namespace

QCoro::Task<ExpressionWritebackCoordinator::StableTargetResult> ExpressionWritebackCoordinator::resolveStableTarget(
    const ExpressionWritebackRequest& request, const WritebackEffectKey& key, const ExpressionWritebackDeadline& deadline,
    DeliveryTrace& trace, CancellationToken cancellation)
{
    const auto& deps = m_dependencies;
    const QDateTime startedAt = deps.clock->now();
    const quint64 acquisitionEnd = deadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition);
    StableTargetResult result;
    const auto done = [&](StableTargetKind kind) {
        result.kind = kind;
        result.durationMilliseconds = elapsedMilliseconds(startedAt, deps.clock->now());
        return result;
    };
    for (;;) {
        if (!isAdmitted(key))
            co_return done(StableTargetKind::inactive);
        const qint64 elapsed = elapsedMilliseconds(startedAt, deps.clock->now());
        const qint64 budget = std::min(stabilizationMillisecondsUntil(deps.clock->uptimeNanoseconds(), acquisitionEnd),
            stabilizationBudgetMilliseconds - elapsed);
        if (budget < 1) {
            result.rejection = trace.lastAcquisitionRejection.value_or(DeliveryTargetRejection::writebackDeadlineExceeded);
            result.check = "stabilization_budget";
            co_return done(StableTargetKind::rejected);
        }
        std::optional<FocusObservation> observation;
        if (deps.focusObserver) {
            auto observing = deps.focusObserver->observeCurrentExternalFocus(request, int(budget));
            observation = co_await observing;
        }
        ++result.observationCount;
        if (!isAdmitted(key))
            co_return done(StableTargetKind::inactive);
        if (!observation) {
            result.rejection = deps.clock->uptimeNanoseconds() >= acquisitionEnd ? DeliveryTargetRejection::writebackDeadlineExceeded
                                                                                 : DeliveryTargetRejection::focusObservationTimedOut;
            result.check = "focus_observation";
            co_return done(StableTargetKind::rejected);
        }
        trace.applicationProfile = observation->applicationProfile;
        if (!trace.applicationProfile && m_profileFromBundle)
            trace.applicationProfile = m_profileFromBundle(
                observation->processIdentity ? observation->processIdentity->bundleIdentifier : std::nullopt);

        const TargetResolution resolution = deps.resolver->resolve(*observation, request.sessionID);
        if (!resolution.resolved) {
            const DeliveryTargetRejection rejection = resolution.rejection;
            if (!trace.firstAcquisitionRejection)
                trace.firstAcquisitionRejection = rejection;
            trace.lastAcquisitionRejection = rejection;
            const quint64 now = deps.clock->uptimeNanoseconds();
            if (stabilizationRetryable(rejection) && now < acquisitionEnd) {
                const qint64 wait = std::min(stabilizationMillisecondsUntil(now, acquisitionEnd),
                    stabilizationBudgetMilliseconds - elapsedMilliseconds(startedAt, deps.clock->now()));
                if (wait >= 1) {
                    auto pause = deps.clock->sleep(int(std::min(wait, stabilizationRetryMilliseconds)), cancellation);
                    co_await pause;
                    continue;
                }
            }
            result.rejection = rejection;
            result.check = "target_resolution";
            co_return done(StableTargetKind::rejected);
        }
        if (request.requiresDestinationIntent && request.destinationIntent
            && !destinationIntentPermits(*request.destinationIntent, *resolution.resolved, request)) {
            result.rejection = DeliveryTargetRejection::targetChangedBeforeCommit;
            result.check = "destination_intent_at_resolution";
            co_return done(StableTargetKind::rejected);
        }
        result.target = resolution.resolved;
        co_return done(StableTargetKind::resolved);
    }
}

} // namespace venkal
