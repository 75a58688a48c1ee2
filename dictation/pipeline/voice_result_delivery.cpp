#include "dictation/pipeline/voice_result_delivery.h"

#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent.h"
#include "dictation/recording/voice_writeback_route_decision.h"
#include "dictation/pipeline/voice_pipeline_driver.h"
#include "dictation/pipeline/voice_reinsert_typing.h"
#include "dictation/writeback/expression_writeback_lifecycle.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/identity/writeback_raw_values.h"
#include "insertion/writeback/outcome/voice_delivery_feedback.h"
#include "insertion/writeback/outcome/voice_delivery_outcome_disposition.h"
#include "insertion/writer/unicode_typing.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

Q_DECLARE_LOGGING_CATEGORY(lcVoicePipeline)

namespace venkal {

namespace {

using interface_language::localized;

QString deliveryCouldNotEnterTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("无法输入文本"), QStringLiteral("Couldn’t enter text"));
}

QString deliveryCopiedTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("已复制"), QStringLiteral("Copied"));
}

QString deliveryInputCompleteTitle(InterfaceLanguage language)
{
    return VoiceDeliveryFeedback::autoInserted(language).title;
}

void setOrErase(AnalyticsParameters& parameters, const QString& key, const std::optional<QString>& value)
{
    if (value)
        parameters.insert_or_assign(key, AnalyticsValue(*value));
    else
        parameters.erase(key);
}

std::optional<QString> homeOnly(const std::optional<QString>& value, const std::optional<QString>& surface)
{
    return surface && *surface == QLatin1String("home_dashboard") ? value : std::nullopt;
}

VoiceCaptureFeedbackEvent feedbackEvent(const VoiceCaptureOperation& operation, std::optional<QString> text,
    VoiceCaptureFeedbackEvent::Kind kind)
{
    VoiceCaptureFeedbackEvent event;
    event.token = QUuid::createUuid();
    event.operation = operation;
    event.text = std::move(text);
    event.kind = std::move(kind);
    return event;
}

} // namespace

namespace VoiceResultDelivery {

AnalyticsParameters outputDeliveryCompletedParameters(const QString& route, const QString& status,
    std::optional<qint64> durationMilliseconds, qint64 outputLength, std::optional<QString> manualCopyReason,
    std::optional<QString> entrySource, std::optional<QString> surface, std::optional<QString> blockReason,
    std::optional<QString> focusOwner, std::optional<QString> pasteReceipt)
{
    auto text = [](const std::optional<QString>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(*value)) : std::nullopt;
    };
    return AnalyticsParameters {
        { QStringLiteral("delivery_route"), AnalyticsValue(route) },
        { QStringLiteral("status"), AnalyticsValue(status) },
        { QStringLiteral("duration_ms"),
            durationMilliseconds ? std::optional(AnalyticsValue(*durationMilliseconds)) : std::nullopt },
        { QStringLiteral("output_len"), AnalyticsValue(outputLength) },
        { QStringLiteral("manual_copy_reason"), text(manualCopyReason) },
        { QStringLiteral("entry_source"), text(entrySource) },
        { QStringLiteral("surface"), text(surface) },
        { QStringLiteral("delivery_block_reason"), text(blockReason) },
        { QStringLiteral("focus_owner"), text(focusOwner) },
        { QStringLiteral("paste_receipt"), text(pasteReceipt) },
    };
}

std::optional<qint64> outputDeliveryDurationMilliseconds(const AnalyticsParameters& parameters)
{
    const auto found = parameters.find(QStringLiteral("duration_ms"));
    if (found == parameters.end() || !found->second || found->second->kind != AnalyticsValue::Kind::integer)
        return std::nullopt;
    return found->second->integer;
}

DeliveryReceipt canceledReceipt(const WritebackEffectKey& key, std::optional<ExpressionWritebackInvocationContext> context)
{
    DeliveryReceipt receipt;
    receipt.requestKey = key;
    receipt.sourceFlow = context.value_or(ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone);
    receipt.outcome = DeliveryOutcome::canceledIgnored();
    receipt.writeState = DeliveryWriteState::notIssued;
    receipt.writeCount = 0;
    receipt.confirmation = DeliveryConfirmation::none;
    receipt.clipboardDisposition = DeliveryClipboardDisposition::unchanged;
    receipt.stableReason = DeliveryStableReason { DeliveryStableReason::Kind::canceled, std::nullopt };
    receipt.transportState = DeliveryTransportState::notStarted;
    receipt.observerActivation = WriteObserverActivationState::notRequested();
    receipt.durationMilliseconds = 0;
    return receipt;
}

DeliveryReceipt unifiedDeliveryDisabledReceipt(const ExpressionWritebackRequest& request)
{
    DeliveryReceipt receipt = canceledReceipt(request.effectKey(), request.invocationContext);
    receipt.outcome = DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::unifiedDeliveryDisabled);
    receipt.stableReason
        = DeliveryStableReason { DeliveryStableReason::Kind::targetRejected, DeliveryTargetRejection::unifiedDeliveryDisabled };
    receipt.transportState = DeliveryTransportState::rejectedBeforeEffect;
    return receipt;
}

std::optional<qsizetype> keptStartOf(const QString& text, const QString& field)
{
    if (text.isEmpty() || field.contains(text))
        return std::nullopt;
    // The longest start of the text the field holds: a start held means each shorter one is.
    qsizetype held = 0;
    qsizetype missing = text.size();
    while (missing - held > 1) {
        const qsizetype middle = held + (missing - held) / 2;
        if (field.contains(QStringView(text).left(middle)))
            held = middle;
        else
            missing = middle;
    }
    if (held < cutCheckMinimumCharacters / 2)
        return std::nullopt;
    return held;
}

ManualCopyReason manualCopyReason(const std::optional<DeliveryTargetRejection>& rejection)
{
    if (!rejection)
        return ManualCopyReason::insertionNotConfirmed;
    switch (*rejection) {
    case DeliveryTargetRejection::sessionInactive:
    case DeliveryTargetRejection::targetConflict:
    case DeliveryTargetRejection::targetChangedBeforeCommit:
    case DeliveryTargetRejection::anchorRecaptureFailed:
        return ManualCopyReason::inputTargetChanged;
    case DeliveryTargetRejection::noExternalFocus:
    case DeliveryTargetRejection::venkalOwnedFocus:
    case DeliveryTargetRejection::nonInputFocus:
    case DeliveryTargetRejection::capabilityUnqualified:
    case DeliveryTargetRejection::adapterRevalidationRequired:
    case DeliveryTargetRejection::recordingTargetUnavailable:
    case DeliveryTargetRejection::windowReadUnavailable:
        return ManualCopyReason::noFocusedEditableElement;
    case DeliveryTargetRejection::protectedInput:
        return ManualCopyReason::secureInput;
    case DeliveryTargetRejection::protectionUnknown:
        return ManualCopyReason::protectionUndetermined;
    case DeliveryTargetRejection::accessibilityUnavailable:
        return ManualCopyReason::noAccessibilityPermission;
    case DeliveryTargetRejection::effectLedgerUnavailable:
    case DeliveryTargetRejection::emergencyStopActive:
    case DeliveryTargetRejection::unifiedDeliveryDisabled:
        return ManualCopyReason::deliveryTemporarilyUnavailable;
    case DeliveryTargetRejection::keyboardLayoutUnavailable:
    case DeliveryTargetRejection::writerRejected:
        return ManualCopyReason::writeFailed;
    case DeliveryTargetRejection::focusObservationTimedOut:
    case DeliveryTargetRejection::writebackDeadlineExceeded:
        return ManualCopyReason::deliveryTimedOut;
    case DeliveryTargetRejection::terminalLineBreak:
        return ManualCopyReason::terminalLineBreak;
    }
    return ManualCopyReason::insertionNotConfirmed;
}

void applyOwnedUnifiedDeliveryReceipt(WeakHost weakHost, const DeliveryReceipt& receipt, const QString& text,
    const RecordingSession& session, const AnalyticsParameters& successParameters)
{
    const std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        return;
    const VoiceDeliveryOutcomeDisposition disposition = VoiceDeliveryOutcomeDisposition::unifiedDelivery(receipt);
    const VoiceDeliveryTerminalHUDRoute route = disposition.hudRoute;
    const std::optional<ManualCopyReason> reason = receipt.outcome.kind == DeliveryOutcome::Kind::manualCopyReady
        ? std::optional(manualCopyReason(receipt.outcome.reason))
        : std::nullopt;
    const std::optional<QString> entrySource = homeOnly(session.analyticsEntrySource, session.analyticsSurface);
    const std::optional<QString> surface = homeOnly(session.analyticsSurface, session.analyticsSurface);

    if (const std::optional<VoiceDeliveryAnalyticsProjection> projection = disposition.analyticsProjection()) {
        AnalyticsParameters delivery = successParameters;
        delivery.insert_or_assign(QStringLiteral("delivery_method"), AnalyticsValue(projection->deliveryMethod));
        delivery.insert_or_assign(QStringLiteral("delivery_success"), AnalyticsValue(projection->deliverySuccess));
        setOrErase(delivery, QStringLiteral("delivery_confidence"), projection->deliveryConfidence);
        setOrErase(delivery, QStringLiteral("delivery_backup"), projection->deliveryBackup);
        setOrErase(delivery, QStringLiteral("error_code"),
            !projection->deliverySuccess && reason ? std::optional(analyticsManualCopyReason(*reason)) : std::nullopt);
        host->logEvent(QStringLiteral("voice_delivery"), delivery);
        host->logEvent(QStringLiteral("output_delivery_completed"),
            outputDeliveryCompletedParameters(projection->outputRoute, projection->outputStatus,
                outputDeliveryDurationMilliseconds(successParameters), analyticsCharacterCount(text),
                reason ? std::optional(analyticsManualCopyReason(*reason)) : std::nullopt, entrySource, surface,
                receipt.outcome.kind == DeliveryOutcome::Kind::manualCopyReady && receipt.outcome.reason
                    ? std::optional(writebackRawValue(*receipt.outcome.reason))
                    : std::nullopt,
                host->systemPasteFocusOwner(session.id), host->pasteReceiptState(session.id)));
    }

    switch (receipt.outcome.kind) {
    case DeliveryOutcome::Kind::manualCopyReady:
        host->setLastVoiceCaptureFeedback(
            feedbackEvent(session.operation, text, VoiceCaptureFeedbackEvent::ManualCopy { *reason, false, false }));
        break;
    case DeliveryOutcome::Kind::insertedSoft:
    case DeliveryOutcome::Kind::insertedStrong:
        host->setLastVoiceCaptureFeedback(feedbackEvent(session.operation, text, VoiceCaptureFeedbackEvent::Delivered {}));
        break;
    case DeliveryOutcome::Kind::writeUnverified:
    case DeliveryOutcome::Kind::outcomeUnknown:
        host->setLastVoiceCaptureFeedback(
            feedbackEvent(session.operation, text, VoiceCaptureFeedbackEvent::WriteUnverified {}));
        break;
    case DeliveryOutcome::Kind::canceledIgnored:
        break;
    }

    const InterfaceLanguage language = host->interfaceLanguage();
    // Only the start went in: how much, and what did not. A typing stopped on the way offers the
    // rest, to copy or to re-insert where the typing ended: the whole would repeat the start.
    // A field that kept only the start of the whole offers the whole, never re-inserted.
    if (receipt.partialWrite) {
        qCInfo(lcVoicePipeline).noquote() << "delivery partial:"
                                          << receipt.partialWrite->causeName()
                                          << receipt.partialWrite->deliveredUnits << "of" << receipt.partialWrite->totalUnits
                                          << "uncertain" << receipt.partialWrite->uncertainUnits;
        const VoiceDeliveryFeedbackPresentation partial = VoiceDeliveryFeedback::partial(*receipt.partialWrite, language);
        host->setStatusMessage(partial.statusMessage);
        const bool restOffered = !receipt.partialWrite->rest.isEmpty();
        presentVoiceInsertFallbackHUD(weakHost, restOffered ? receipt.partialWrite->rest : text, partial.title, partial.detail,
            ManualCopyReason::insertionNotConfirmed, nullptr, true, restOffered, receipt.requestKey, entrySource, surface,
            receipt.partialWrite->intoTerminal);
        return;
    }
    switch (route) {
    case VoiceDeliveryTerminalHUDRoute::inputComplete:
        presentVoiceDeliveryStatusHUD(weakHost, deliveryInputCompleteTitle(language));
        break;
    case VoiceDeliveryTerminalHUDRoute::silentDismiss:
        host->hideStatusHUD();
        break;
    case VoiceDeliveryTerminalHUDRoute::none:
        break;
    case VoiceDeliveryTerminalHUDRoute::recoveryPanel: {
        const ManualCopyReason offered = reason.value_or(ManualCopyReason::insertionNotConfirmed);
        QString title;
        std::optional<QString> detail;
        bool reinsert = false;
        if (receipt.writeState == DeliveryWriteState::notIssued) {
            title = deliveryCouldNotEnterTitle(language);
            detail = VoiceDeliveryFeedback::failureDetail(offered, language);
            // A re-insert would type the same line breaks into the same terminal.
            reinsert = offered != ManualCopyReason::terminalLineBreak;
        } else {
            // The text may already be in the field: no re-insert, and the whole text to compare.
            const VoiceDeliveryFeedbackPresentation unconfirmed = VoiceDeliveryFeedback::unconfirmed(language);
            title = unconfirmed.title;
            detail = unconfirmed.detail;
        }
        host->setStatusMessage(title);
        presentVoiceInsertFallbackHUD(
            weakHost, text, title, detail, offered, nullptr, !reinsert, reinsert, receipt.requestKey, entrySource, surface);
        break;
    }
    }
}

void acknowledgePerformedWritebackEffect(VoiceResultDeliveryHost& host, const WritebackEffectKey& key)
{
    VoiceDeliveryForegroundAuthority authority = host.voiceDeliveryForegroundAuthority();
    if (!authority.acknowledgeEffect(key))
        return;
    host.setVoiceDeliveryForegroundAuthority(authority);
    // The processing HUD goes as soon as the text is written, before its confirmation.
    host.hideStatusHUD();
}

QCoro::Task<DeliveryReceipt> performAdmittedResultTimeExpressionWriteback(WeakHost weakHost, QString text,
    RecordingSession session, QDateTime resultReadyAt, quint64 resultReadyInteractionRevision,
    ExpressionWritebackPhysicalInputSnapshot resultReadyPhysicalInputSnapshot,
    std::optional<DeliveryTargetRejection> preflightRejection, AnalyticsParameters successParameters,
    ExpressionWritebackInvocationContext context, ExpressionWritebackDeadline deadline, QJsonObject keptRecord,
    ExpressionWritebackFinalizationRegistry::Admission admission)
{
    const WritebackEffectKey key = admission.key;
    std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        co_return canceledReceipt(key, context);
    host->cancelExpressionWritebackPrewarm(session.id);
    host->setFrozenResultTimeWritebackKey(key);
    CancellationToken waitCancellation;
    QCoro::Task<void> waiting = host->awaitHandledInteractions(resultReadyInteractionRevision, deadline, waitCancellation);
    host.reset();
    co_await std::move(waiting);
    host = weakHost.lock();
    if (!host)
        co_return canceledReceipt(key, context);

    ExpressionWritebackRequest request;
    request.sessionID = session.id;
    request.lifecycleGeneration = session.writebackGeneration;
    request.resultText = text;
    request.resultReadyAt = resultReadyAt;
    request.invocationContext = context;
    request.requiresDestinationIntent = false;
    request.resultReadyInteractionRevision = resultReadyInteractionRevision;
    request.resultReadyPhysicalInputSnapshot = resultReadyPhysicalInputSnapshot;
    request.deliveryDeadline = deadline;
    request.preflightRejection = preflightRejection;
    request.keptRecord = keptRecord;

    const bool active = ExpressionWritebackLifecycle::status(host->pendingVoiceDeliverySession(), key, false)
        == ExpressionWritebackLifecycleStatus::active;
    std::optional<ExpressionWritebackOwnerResult> ownerResult;
    DeliveryReceipt receipt;
    std::shared_ptr<ExpressionWritebackCoordinating> coordinator = host->expressionWritebackCoordinator();
    if (active) {
        if (context != ExpressionWritebackInvocationContext::agentMicrophone && host->correctionLearningConsentEnabled())
            request.correctionObservationAuthorizedAtWriteStart = host->registerCorrectionObservation(key);
        host->setVoiceDeliveryForegroundAuthority(VoiceDeliveryForegroundAuthority { key, std::nullopt, std::nullopt });
        host->prepareExpressionWriteback(session.id);
    }
    if (coordinator) {
        QCoro::Task<DeliveryReceipt> delivering = coordinator->deliver(request);
        host.reset();
        receipt = co_await std::move(delivering);
        host = weakHost.lock();
        if (!host)
            co_return receipt;
    } else {
        receipt = unifiedDeliveryDisabledReceipt(request);
    }
    // A field may take a long paste and keep only its start (a line edit keeps 32,767
    // characters): read back, a cut is told with how much went in, and the whole text offered.
    if (receipt.outcome.kind == DeliveryOutcome::Kind::writeUnverified && !receipt.partialWrite
        && text.size() >= VoiceResultDelivery::cutCheckMinimumCharacters) {
        QCoro::Task<std::optional<QString>> reading = host->focusedFieldText();
        host.reset();
        const std::optional<QString> field = co_await std::move(reading);
        host = weakHost.lock();
        if (!host)
            co_return receipt;
        if (field) {
            if (const std::optional<qsizetype> kept = VoiceResultDelivery::keptStartOf(text, *field))
                receipt.partialWrite = DeliveryPartialWrite { DeliveryPartialWrite::Cause::fieldKept, *kept, text.size() };
        }
    }
    ExpressionWritebackFinalizationRegistry& registry = host->expressionWritebackFinalizationRegistry();
    if (active) {
        VoiceDeliveryForegroundAuthority authority = host->voiceDeliveryForegroundAuthority();
        const bool consumed = authority.consumeTerminal(receipt.requestKey);
        if (consumed)
            host->setVoiceDeliveryForegroundAuthority(authority);
        ownerResult = registry.complete(admission, consumed);
    } else {
        ownerResult = registry.complete(admission, false);
    }
    if (!ownerResult) {
        if (active)
            host->finishExpressionWriteback(session.id);
        registry.abandon(admission);
    } else {
        ExpressionWritebackTerminalFinalizer finalizer;
        finalizer.unifiedDeliveryRoute = &VoiceDeliveryOutcomeDisposition::receiptRoute;
        finalizer.applyHUD = [&](VoiceDeliveryTerminalHUDRoute) {
            applyOwnedUnifiedDeliveryReceipt(weakHost, receipt, text, session, successParameters);
        };
        finalizer.presentCorrectionConsent = [&] { host->presentCorrectionLearningConsent(); };
        finalizer.finalize(receipt, *ownerResult, host->correctionLearningConsentNotAsked());
        if (active)
            host->finishExpressionWriteback(session.id);
    }
    if (host->frozenResultTimeWritebackKey() == key)
        host->setFrozenResultTimeWritebackKey(std::nullopt);
    host->clearPendingExpressionMouseAnchorRecapture(session.id);
    co_return receipt;
}

QCoro::Task<DeliveryReceipt> deliverResultTimeExpressionWriteback(WeakHost weakHost, QString text, RecordingSession session,
    QDateTime resultReadyAt, quint64 resultReadyUptimeNanoseconds, quint64 resultReadyInteractionRevision,
    ExpressionWritebackPhysicalInputSnapshot resultReadyPhysicalInputSnapshot,
    std::optional<DeliveryTargetRejection> preflightRejection, AnalyticsParameters successParameters,
    CancellationToken callerCancellation, QJsonObject keptRecord)
{
    const WritebackEffectKey key { session.id, session.writebackGeneration };
    const std::optional<ExpressionWritebackInvocationContext> context
        = VoiceWritebackInvocationContextPolicy::context(session.agentID, session.operation);
    std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!context || !host)
        co_return canceledReceipt(key, context);
    const ExpressionWritebackDeadline deadline = ExpressionWritebackDeadline::startingAt(resultReadyUptimeNanoseconds);
    const std::optional<RecordingSession> pending = host->pendingVoiceDeliverySession();
    const bool callerCancelled = callerCancellation.isCancelled();
    auto lifecycleIsActive = [pending, callerCancelled](const WritebackEffectKey& candidate) {
        return ExpressionWritebackLifecycle::status(pending, candidate, callerCancelled) == ExpressionWritebackLifecycleStatus::active;
    };
    auto operation = [=](ExpressionWritebackFinalizationRegistry::Admission admission) {
        return performAdmittedResultTimeExpressionWriteback(weakHost, text, session, resultReadyAt,
            resultReadyInteractionRevision, resultReadyPhysicalInputSnapshot, preflightRejection, successParameters,
            *context, deadline, keptRecord, admission);
    };
    const ExpressionWritebackFinalizationRegistry::AdmissionResult admitted
        = host->expressionWritebackFinalizationRegistry().admit(key, lifecycleIsActive, operation);
    host.reset();
    if (!admitted.task)
        co_return canceledReceipt(key, context);
    const ExpressionWritebackFinalizationRegistry::Delivery delivery = *admitted.task;
    DeliveryReceipt receipt = co_await delivery;
    co_return receipt;
}

void completeVoiceDeliverySuccess(WeakHost weakHost, const QString& insertedText, const AnalyticsParameters& successParameters,
    const QString& deliveryMethod, const std::optional<VoiceCaptureOperation>& operation, bool shouldPresentHUD,
    const std::optional<QString>& entrySource, const std::optional<QString>& surface)
{
    const std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        return;
    const bool ownEditor = deliveryMethod == QLatin1String("internal_editor_insert");
    AnalyticsParameters delivery = successParameters;
    delivery.insert_or_assign(QStringLiteral("delivery_method"),
        AnalyticsValue(ownEditor ? QStringLiteral("internal_editor_insert") : QStringLiteral("auto_insert")));
    delivery.insert_or_assign(QStringLiteral("delivery_success"), AnalyticsValue(true));
    host->logEvent(QStringLiteral("voice_delivery"), delivery);
    host->logEvent(QStringLiteral("output_delivery_completed"),
        outputDeliveryCompletedParameters(ownEditor ? QStringLiteral("refill") : QStringLiteral("insert"),
            QStringLiteral("succeeded"), outputDeliveryDurationMilliseconds(successParameters),
            analyticsCharacterCount(insertedText), std::nullopt, entrySource, surface, std::nullopt, std::nullopt,
            std::nullopt));
    if (operation)
        host->setLastVoiceCaptureFeedback(feedbackEvent(*operation, insertedText, VoiceCaptureFeedbackEvent::Delivered {}));
    if (shouldPresentHUD)
        presentVoiceDeliveryStatusHUD(weakHost, deliveryInputCompleteTitle(host->interfaceLanguage()));
}

bool deliverVoiceResultViaManualCopy(WeakHost weakHost, const QString& text, const std::optional<RecordingSession>& session,
    ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe)
{
    const std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        return true;
    const qint64 length = analyticsCharacterCount(text);
    AnalyticsParameters delivery {
        { QStringLiteral("output_len"), AnalyticsValue(length) },
        { QStringLiteral("delivery_success"), AnalyticsValue(false) },
        { QStringLiteral("delivery_method"), AnalyticsValue(QStringLiteral("manual_copy_hud")) },
        { QStringLiteral("error_code"), AnalyticsValue(analyticsManualCopyReason(reason)) },
    };
    std::optional<QString> entrySource;
    std::optional<QString> surface;
    if (session) {
        delivery.insert_or_assign(QStringLiteral("operation"), AnalyticsValue(VoicePipelineDriver::operationName(session->operation)));
        delivery.insert_or_assign(QStringLiteral("input_mode"), AnalyticsValue(QStringLiteral("ai")));
        if (const std::optional<ExpressionAgent> agent = host->expressionAgent(session->agentID)) {
            for (const auto& [key, value] : host->analyticsAgentParameters(*agent))
                delivery.insert_or_assign(key, value);
        }
        entrySource = session->homeAnalyticsEntrySource();
        surface = session->homeAnalyticsSurface();
    }
    host->logEvent(QStringLiteral("voice_delivery"), delivery);
    host->logEvent(QStringLiteral("output_delivery_completed"),
        outputDeliveryCompletedParameters(QStringLiteral("fallback_panel"), QStringLiteral("ready"), std::nullopt, length,
            analyticsManualCopyReason(reason), entrySource, surface, std::nullopt, std::nullopt, std::nullopt));
    if (session) {
        host->setLastVoiceCaptureFeedback(
            feedbackEvent(session->operation, text, VoiceCaptureFeedbackEvent::ManualCopy { reason, false, false }));
    }
    const QString title = deliveryCouldNotEnterTitle(host->interfaceLanguage());
    host->setStatusMessage(title);
    presentVoiceInsertFallbackHUD(weakHost, text, title, QString(), reason, std::move(probe), false, true, std::nullopt,
        entrySource, surface);
    return true;
}

void presentVoiceInsertFallbackHUD(WeakHost weakHost, const QString& text, const QString& title,
    const std::optional<QString>& detail, ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe,
    bool showsExpandedPreview, bool allowsReinsert, const std::optional<WritebackEffectKey>& primaryRequestKey,
    const std::optional<QString>& entrySource, const std::optional<QString>& surface, bool forTerminal)
{
    const std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        return;
    host->hideStatusHUD();
    VoiceInsertFallbackState state;
    state.id = QUuid::createUuid();
    state.text = text;
    state.reason = reason;
    state.probe = std::move(probe);
    state.primaryRequestKey = primaryRequestKey;
    state.analyticsEntrySource = entrySource;
    state.analyticsSurface = surface;
    state.forTerminal = forTerminal;
    host->setVoiceInsertFallbackState(state);

    VoiceFallbackPanelOffer offer;
    offer.language = host->interfaceLanguage();
    offer.title = title;
    offer.detail = detail;
    offer.text = text;
    offer.showsExpandedPreview = showsExpandedPreview;
    // Each action runs a loop turn later, as its own task, and does nothing once the hub is gone.
    auto later = [weakHost](std::function<QCoro::Task<void>(WeakHost)> action) {
        return [weakHost, action] {
            QTimer::singleShot(0, [weakHost, action] {
                if (weakHost.expired())
                    return;
                QCoro::Task<void> running = action(weakHost);
                QCoro::connect(std::move(running), QCoreApplication::instance(), [] { });
            });
        };
    };
    if (allowsReinsert)
        offer.onReinsert = later(&reinsertVoiceInsertFallbackResult);
    offer.onCopy = later(&copyVoiceInsertFallbackResult);
    offer.onClose = [weakHost] {
        QTimer::singleShot(0, [weakHost] {
            if (const std::shared_ptr<VoiceResultDeliveryHost> current = weakHost.lock()) {
                current->setVoiceInsertFallbackState(std::nullopt);
                current->hideFallbackPanel();
            }
        });
    };
    host->showFallbackPanel(std::move(offer));
}

QCoro::Task<void> reinsertVoiceInsertFallbackResult(WeakHost weakHost)
{
    std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host || !host->voiceInsertFallbackState())
        co_return;
    const VoiceInsertFallbackState state = *host->voiceInsertFallbackState();
    // The panel goes before typing starts, so the keys reach the field and not the panel.
    host->setVoiceInsertFallbackState(std::nullopt);
    host->hideFallbackPanel();
    QCoro::Task<std::optional<VoiceReinsertFailure>> typing = host->typeIntoFocusedApplication(state.text);
    host.reset();
    const std::optional<VoiceReinsertFailure> failed = co_await std::move(typing);
    host = weakHost.lock();
    if (!host)
        co_return;
    if (!failed) {
        host->setLastOutput(state.text);
        host->logEvent(QStringLiteral("output_delivery_completed"),
            outputDeliveryCompletedParameters(QStringLiteral("simulated_typing"), QStringLiteral("unverified"), std::nullopt,
                analyticsCharacterCount(state.text), analyticsManualCopyReason(state.reason), state.analyticsEntrySource,
                state.analyticsSurface, std::nullopt, std::nullopt, std::nullopt));
        co_return;
    }
    const QString failure = VoiceReinsertTyping::failureDescription(failed->error, host->interfaceLanguage());
    host->setStatusMessage(failure);
    // The field's program that stopped answering is told in the panel itself: the person looks
    // there for why the text they asked for is not in the field.
    const std::optional<QString> detail
        = failed->error == TextInjectorError::clientUnresponsive ? std::optional(failure) : std::nullopt;
    presentVoiceInsertFallbackHUD(weakHost, state.text, deliveryCouldNotEnterTitle(host->interfaceLanguage()), detail,
        state.reason, state.probe, false, failed->error == TextInjectorError::accessibilityDenied, state.primaryRequestKey, state.analyticsEntrySource,
        state.analyticsSurface, state.forTerminal);
}

QCoro::Task<void> copyVoiceInsertFallbackResult(WeakHost weakHost)
{
    std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host || !host->voiceInsertFallbackState())
        co_return;
    const VoiceInsertFallbackState state = *host->voiceInsertFallbackState();
    // Offered for a terminal, to paste there by hand (held back for its lines, or the rest of a
    // typing into it): the terminal's own paste reads the primary selection.
    if (state.reason == ManualCopyReason::terminalLineBreak || state.forTerminal)
        host->copyTextToPrimarySelection(state.text);
    QCoro::Task<bool> copying = host->copyTextToClipboard(state.text);
    host.reset();
    const bool copied = co_await std::move(copying);
    host = weakHost.lock();
    // An offer closed or replaced while copying gets no feedback.
    if (!host || !host->voiceInsertFallbackState() || host->voiceInsertFallbackState()->id != state.id)
        co_return;
    auto logClipboard = [&](const QString& status) {
        host->logEvent(QStringLiteral("output_delivery_completed"),
            outputDeliveryCompletedParameters(QStringLiteral("clipboard"),
                status == QLatin1String("copied") ? QStringLiteral("succeeded") : QStringLiteral("failed"), std::nullopt,
                analyticsCharacterCount(state.text), analyticsManualCopyReason(state.reason), state.analyticsEntrySource,
                state.analyticsSurface, std::nullopt, std::nullopt, std::nullopt));
    };
    if (copied) {
        logClipboard(QStringLiteral("copied"));
        host->setVoiceInsertFallbackState(std::nullopt);
        host->hideFallbackPanel();
        presentVoiceDeliveryStatusHUD(weakHost, deliveryCopiedTitle(host->interfaceLanguage()));
    } else {
        logClipboard(QStringLiteral("copy_failed"));
        host->setStatusMessage(localized(host->interfaceLanguage(), QStringLiteral("复制失败"), QStringLiteral("Copy failed")));
    }
}

void presentVoiceDeliveryStatusHUD(WeakHost weakHost, const QString& title)
{
    const std::shared_ptr<VoiceResultDeliveryHost> host = weakHost.lock();
    if (!host)
        return;
    host->setStatusMessage(title);
    host->showDeliveryStatusHUD(title);
    // The last texts are cleared 2 s later unless a newer result replaced them.
    const QString transcript = host->lastTranscript();
    const QString corrected = host->lastCorrectedTranscript();
    const QString output = host->lastOutput();
    QTimer::singleShot(2000, [weakHost, transcript, corrected, output] {
        const std::shared_ptr<VoiceResultDeliveryHost> current = weakHost.lock();
        if (current && current->lastTranscript() == transcript && current->lastCorrectedTranscript() == corrected
            && current->lastOutput() == output)
            current->clearLastDictationTexts();
    });
}

} // namespace VoiceResultDelivery

QCoro::Task<std::optional<QString>> VoiceResultDeliveryHost::focusedFieldText()
{
    co_return std::nullopt;
}

// A host without a way to type into other applications never sees another application take
// the keyboard: the offer comes back with its re-insert action.
QCoro::Task<std::optional<VoiceReinsertFailure>> VoiceResultDeliveryHost::typeIntoFocusedApplication(QString text)
{
    Q_UNUSED(text);
    co_return VoiceReinsertFailure { TextInjectorError::accessibilityDenied };
}

} // namespace venkal
