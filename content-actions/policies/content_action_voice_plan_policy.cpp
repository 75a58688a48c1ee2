#include "content-actions/policies/content_action_voice_plan_policy.h"

#include "content-actions/content_action_definition.h"

namespace venkal {

namespace ContentActionVoicePlanPolicy {

namespace {

const QStringList& structuralCapabilities()
{
    static const QStringList capabilities { QStringLiteral("capture_destination"),
        QStringLiteral("multiple_content_action_outcomes"), QStringLiteral("workflow_step_overflow") };
    return capabilities;
}

const QStringList& executionExceptionReasons()
{
    static const QStringList reasons { QStringLiteral("unsafe_capability"), QStringLiteral("external_tool_unverified"),
        QStringLiteral("forbidden_arguments"), QStringLiteral("forbidden_existing_content_action") };
    return reasons;
}

bool isStructural(const std::optional<QString>& missingCapability)
{
    return missingCapability && structuralCapabilities().contains(missingCapability->trimmed());
}

} // namespace

std::optional<ContentActionVoiceMissingCapabilityDisposition> missingCapabilityDisposition(
    const std::optional<QString>& missingCapability)
{
    using Disposition = ContentActionVoiceMissingCapabilityDisposition;
    if (!missingCapability)
        return std::nullopt;
    const QString capability = missingCapability->trimmed();
    if (capability.isEmpty())
        return std::nullopt;
    if (structuralCapabilities().contains(capability))
        return Disposition::handoffToSmartWorkflow;
    if (capability == QLatin1String("content_action_processed_output"))
        return Disposition::invalidPayload;
    if (capability == QLatin1String("calendar_all_day"))
        return Disposition::unsupportedCalendarCapability;
    return Disposition::connectorUnavailable;
}

std::optional<QString> executionExceptionReason(const ContentActionVoicePlanStep& step)
{
    using Disposition = ContentActionVoiceMissingCapabilityDisposition;
    if (const auto disposition = missingCapabilityDisposition(step.missingCapability)) {
        switch (*disposition) {
        case Disposition::connectorUnavailable:
            return QStringLiteral("connector_unavailable");
        case Disposition::invalidPayload:
            return QStringLiteral("invalid_content_action_payload");
        case Disposition::unsupportedCalendarCapability:
            return QStringLiteral("calendar_all_day_unsupported");
        case Disposition::handoffToSmartWorkflow:
            return std::nullopt;
        }
    }
    for (const QString& reason : step.confirmationReasons) {
        if (executionExceptionReasons().contains(reason))
            return reason;
    }
    if (step.decision == ContentActionVoicePlanStep::Decision::exception)
        return QStringLiteral("content_action_execution_exception");
    return std::nullopt;
}

ContentActionVoicePlanDecision decision(
    bool isMultiMode, const QList<ContentActionVoicePlanStep>& steps, const QStringList& resolutionRequestStepIDs)
{
    using Decision = ContentActionVoicePlanDecision;
    using StepDecision = ContentActionVoicePlanStep::Decision;
    if (steps.isEmpty())
        return Decision::noAction;
    if (steps.size() > 1 || isMultiMode)
        return Decision::handoffToSmartWorkflow;
    const ContentActionVoicePlanStep& step = steps.first();
    if (step.decision == StepDecision::noAction)
        return Decision::noAction;
    if (executionExceptionReason(step))
        return Decision::executionException;
    if (step.decision == StepDecision::clarify || isStructural(step.missingCapability))
        return Decision::handoffToSmartWorkflow;
    if (resolutionRequestStepIDs.contains(step.id))
        return Decision::handoffToSmartWorkflow;
    if (step.isReady && step.isDispatchable && !step.needsClarification)
        return Decision::prepareReview;
    return Decision::handoffToSmartWorkflow;
}

} // namespace ContentActionVoicePlanPolicy

ContentActionVoiceTextFallbackDisposition ContentActionVoiceTextFallbackDisposition::of(
    const std::optional<QString>& intentRouteReason, bool hasResolutionRequests)
{
    if (intentRouteReason == QStringLiteral("forbidden_existing_content_action"))
        return { Kind::blocked, *intentRouteReason };
    return { hasResolutionRequests ? Kind::handoffToSmartWorkflow : Kind::fallbackToText, QString() };
}

ContentActionCreatePresentation contentActionCreatePresentation(VoiceWorkflowConnectorKind kind)
{
    if (ContentActionDefinition::exactCaptureConnectorKinds().contains(kind))
        return ContentActionCreatePresentation::directExecution;
    if (ContentActionDefinition::reviewedDocumentConnectorKinds().contains(kind))
        return ContentActionCreatePresentation::review;
    if (ContentActionDefinition::structuredConnectorKinds().contains(kind))
        return ContentActionCreatePresentation::calendarPlanning;
    return ContentActionCreatePresentation::unsupported;
}

ContentActionSmartWorkflowHandoffRoute contentActionSmartWorkflowHandoffRoute(const std::optional<QUuid>& draftSourceSnapshotID,
    const std::optional<QUuid>& draftAgentID, const QUuid& planningSourceSnapshotID, const QUuid& agentID)
{
    return draftSourceSnapshotID == planningSourceSnapshotID && draftAgentID == agentID
        ? ContentActionSmartWorkflowHandoffRoute::currentDraft
        : ContentActionSmartWorkflowHandoffRoute::previewRequired;
}

QString contentActionAnalyticsValue(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
        return QStringLiteral("flomo");
    case VoiceWorkflowConnectorKind::obsidianVault:
        return QStringLiteral("obsidian");
    case VoiceWorkflowConnectorKind::appleMail:
        return QStringLiteral("apple_mail");
    case VoiceWorkflowConnectorKind::appleNotes:
        return QStringLiteral("apple_notes");
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("apple_reminders");
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("apple_calendar");
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return QStringLiteral("things");
    case VoiceWorkflowConnectorKind::todoistAPI:
        return QStringLiteral("todoist");
    case VoiceWorkflowConnectorKind::notionAPI:
        return QStringLiteral("notion");
    case VoiceWorkflowConnectorKind::gmailAPI:
        return QStringLiteral("gmail");
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
        return QStringLiteral("google_calendar");
    case VoiceWorkflowConnectorKind::remoteMCP:
        return QStringLiteral("remote_mcp");
    }
    return {};
}

} // namespace venkal
