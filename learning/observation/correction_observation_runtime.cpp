#include "learning/observation/correction_observation_runtime.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "learning/correction_learning_operations.h"
#include "learning/observation/app_state_correction_observation_starter.h"
#include "learning/observation/system_correction_observation_clock.h"

#include <QPointer>

namespace venkal {

namespace {

QString durationBucket(qint64 milliseconds)
{
    if (milliseconds <= 499)
        return QStringLiteral("under_500_ms");
    if (milliseconds <= 1999)
        return QStringLiteral("500_1999_ms");
    if (milliseconds <= 4999)
        return QStringLiteral("2000_4999_ms");
    if (milliseconds <= 19999)
        return QStringLiteral("5000_19999_ms");
    return QStringLiteral("20000_ms_or_more");
}

QString readCountBucket(int count)
{
    if (count <= 0)
        return QStringLiteral("zero");
    if (count <= 2)
        return QStringLiteral("one_two");
    if (count <= 6)
        return QStringLiteral("three_six");
    return QStringLiteral("seven_twelve");
}

QString candidateCountBucket(int count)
{
    if (count <= 0)
        return QStringLiteral("zero");
    if (count == 1)
        return QStringLiteral("one");
    return QStringLiteral("two_three");
}

std::optional<QString> flowValue(ExpressionWritebackInvocationContext flow)
{
    switch (flow) {
    case ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone:
        return QStringLiteral("expression_polish");
    case ExpressionWritebackInvocationContext::builtInCrossLanguageMicrophone:
        return QStringLiteral("cross_language");
    case ExpressionWritebackInvocationContext::agentMicrophone:
        break;
    }
    return std::nullopt;
}

} // namespace

CorrectionObservationRuntime::CorrectionObservationRuntime(AppState& hub, CorrectionLearningOperations& operations)
    : m_hub(hub)
    , m_operations(operations)
    , m_clock(std::make_shared<SystemCorrectionObservationClock>())
    , m_extractCandidates(PostWritebackCorrectionObservationCoordinator::extractorOffMainThread())
{
}

CorrectionObservationRuntime::~CorrectionObservationRuntime() = default;

bool CorrectionObservationRuntime::isEnabled() const
{
    return m_operations.correctionLearningConsent() == CorrectionLearningConsent::enabled;
}

PostWritebackCorrectionObservationCoordinator& CorrectionObservationRuntime::correctionObservationCoordinator()
{
    if (!m_coordinator) {
        // The callbacks reach this runtime only while it exists: the coordinator it owns
        // never outlives it, and its tasks hold the coordinator weakly.
        QPointer<CorrectionObservationRuntime> self(this);
        // The program's fields are the hub's injector's: it exists by the first delivery,
        // though not yet when this runtime is made.
        if (!m_targetLeaseProvider)
            m_targetLeaseProvider = m_hub.sharedTextInjector();
        m_coordinator = std::make_unique<PostWritebackCorrectionObservationCoordinator>(m_clock, m_targetLeaseProvider,
            m_hub.correctionObservationAuthorizationRegistry(), m_extractCandidates,
            [self] { return self && self->isEnabled(); },
            [self](const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates) {
                if (self)
                    self->m_operations.handleCorrectionLearningCandidates(identity, candidates);
            },
            [self](const CorrectionObservationTerminalResult& result) {
                if (self)
                    self->handleCorrectionObservationTerminal(result);
            });
    }
    return *m_coordinator;
}

std::shared_ptr<PostWritebackCorrectionObservationStarting> CorrectionObservationRuntime::correctionObservationStarter()
{
    if (!m_starter) {
        QPointer<CorrectionObservationRuntime> self(this);
        m_starter = std::make_shared<AppStateCorrectionObservationStarter>(
            [self](const WritePlan& plan, const DeliveryReceipt& receipt) {
                if (self)
                    self->startCorrectionObservation(plan, receipt);
            },
            [self](CorrectionObservationCancellationReason reason) {
                if (self)
                    self->correctionObservationCoordinator().cancel(reason);
            });
    }
    return m_starter;
}

CorrectionLearningDeliveryContext CorrectionObservationRuntime::frozenCorrectionLearningDeliveryContext(
    const WritebackEffectKey& key) const
{
    Q_UNUSED(key);
    // Neither the application's identity nor its category is kept with the pending delivery
    // in this build, so every delivery is observed as "other".
    return CorrectionLearningDeliveryContext {};
}

void CorrectionObservationRuntime::startCorrectionObservation(const WritePlan& plan, const DeliveryReceipt& receipt)
{
    const CorrectionLearningDeliveryContext context = frozenCorrectionLearningDeliveryContext(receipt.requestKey);
    const bool enabled = isEnabled();
    const bool qualifies = receipt.transportState == DeliveryTransportState::effectProvenConsumed
        && receipt.observerActivation.kind == WriteObserverActivationState::Kind::bound && receipt.isConfirmedInsertion()
        && receipt.requestKey.sessionID == plan.requestID;
    if (enabled && qualifies) {
        PostWritebackCorrectionObservationCoordinator& coordinator = correctionObservationCoordinator();
        // A second write-back while one is observed: that observation ends first, reported
        // under its own context, so the new delivery keeps the context set for it below.
        if (coordinator.activeIdentity())
            coordinator.cancel(CorrectionObservationCancellationReason::stale);
        m_hub.userData().setActiveCorrectionLearningDeliveryContext(context);
        coordinator.start(plan, receipt);
        return;
    }
    m_hub.correctionObservationAuthorizationRegistry()->revoke(receipt.requestKey);
    logFinished(receipt.sourceFlow, QStringLiteral("canceled"),
        enabled ? QStringLiteral("ineligible") : QStringLiteral("feature_disabled"), 0, 0, 0, context.appCategory);
}

void CorrectionObservationRuntime::handleCorrectionObservationTerminal(const CorrectionObservationTerminalResult& result)
{
    HubUserDataState& userData = m_hub.userData();
    const std::optional<CorrectionLearningDeliveryContext> context = userData.activeCorrectionLearningDeliveryContext();
    const QString category = context ? context->appCategory : QStringLiteral("other");
    userData.setActiveCorrectionLearningDeliveryContext(std::nullopt);
    std::optional<QString> reason;
    if (result.cancellationReason)
        reason = writebackRawValue(*result.cancellationReason);
    logFinished(result.sourceFlow, writebackRawValue(result.outcome), reason, result.durationMilliseconds,
        result.readCount, result.candidateCount, category);
}

void CorrectionObservationRuntime::cancel(CorrectionObservationCancellationReason reason)
{
    if (m_coordinator)
        m_coordinator->cancel(reason);
    m_hub.userData().setActiveCorrectionLearningDeliveryContext(std::nullopt);
}

void CorrectionObservationRuntime::recordingDidStart()
{
    // A settlement the user finished before speaking again is learned before the waiting
    // question is put aside.
    correctionObservationCoordinator().cancel(CorrectionObservationCancellationReason::newRecording);
    m_hub.userData().setActiveCorrectionLearningDeliveryContext(std::nullopt);
    if (const auto pending = m_hub.userData().pendingCorrectionLearningCandidate())
        m_operations.deferPendingCorrectionLearningCandidate(pending->id);
}

void CorrectionObservationRuntime::logFinished(ExpressionWritebackInvocationContext flow, const QString& result,
    const std::optional<QString>& cancellationReason, qint64 durationMilliseconds, int readCount, int candidateCount,
    const QString& appCategory)
{
    auto text = [](const std::optional<QString>& value) -> std::optional<AnalyticsValue> {
        if (!value)
            return std::nullopt;
        return AnalyticsValue(*value);
    };
    m_hub.analytics().logEvent(QStringLiteral("correction_observation_finished"),
        AnalyticsParameters {
            { QStringLiteral("flow"), text(flowValue(flow)) },
            { QStringLiteral("result"), AnalyticsValue(result) },
            { QStringLiteral("cancellation_reason"), text(cancellationReason) },
            { QStringLiteral("duration_bucket"), AnalyticsValue(durationBucket(durationMilliseconds)) },
            { QStringLiteral("read_count_bucket"), AnalyticsValue(readCountBucket(readCount)) },
            { QStringLiteral("candidate_count_bucket"), AnalyticsValue(candidateCountBucket(candidateCount)) },
            { QStringLiteral("app_category"), AnalyticsValue(appCategory) },
        });
}

} // namespace venkal
