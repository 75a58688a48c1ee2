#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"

#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"

namespace venkal {

namespace {

const QString ambiguousDestination = QStringLiteral("ambiguous_destination");

// The store's list, read once for all the steps of one resolution and only when a step may use it.
class PreferenceLookup {
public:
    explicit PreferenceLookup(const MCPIntentPreferenceStore* store)
        : m_store(store)
    {
    }
    bool available() const { return m_store != nullptr; }
    std::optional<MCPIntentPreference> preference(VoiceWorkflowIntentCategory category, const QString& actionKind)
    {
        if (!m_loaded)
            m_loaded = m_store->load();
        return MCPIntentPreferenceStore::preference(*m_loaded, category, actionKind);
    }

private:
    const MCPIntentPreferenceStore* m_store;
    std::optional<QList<MCPIntentPreference>> m_loaded;
};

std::optional<VoiceWorkflowCandidate> rememberedCandidate(const VoiceWorkflowPlanStep& step, PreferenceLookup& store)
{
    if (!step.requiresConfirmation || step.confirmationReasons.isEmpty())
        return std::nullopt;
    for (const QString& reason : step.confirmationReasons) {
        if (reason != ambiguousDestination)
            return std::nullopt;
    }
    if (step.routeCandidates.size() < 2 || !store.available())
        return std::nullopt;
    const std::optional<MCPIntentPreference> preference = store.preference(step.intentCategory(), step.kind);
    if (!preference)
        return std::nullopt;
    const QString server = voiceWorkflowNormalizedIdentifier(preference->mcpServerID);
    for (const VoiceWorkflowCandidate& candidate : step.routeCandidates) {
        if (voiceWorkflowNormalizedIdentifier(candidate.serverID) == server && candidate.toolName == preference->toolName)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

VoiceWorkflowPlanStep VoiceWorkflowPlanStep::selectingRoute(const VoiceWorkflowCandidate& candidate, const QString& source) const
{
    VoiceWorkflowPlanStep step = *this;
    step.target = VoiceWorkflowPlanStepTarget { candidate.serverID, candidate.serverName, candidate.toolName, candidate.displayName };
    step.fields = candidate.arguments;
    step.arguments = candidate.arguments;
    step.safetyPolicy = candidate.safetyPolicy;
    QStringList reasons;
    for (const QString& reason : confirmationReasons) {
        if (reason != ambiguousDestination)
            reasons.append(reason);
    }
    for (const QString& reason : candidate.confirmationReasons.value_or(QStringList())) {
        if (!reasons.contains(reason))
            reasons.append(reason);
    }
    step.confirmationReasons = reasons;
    step.requiresConfirmation = !reasons.isEmpty();
    step.actionMode = candidate.actionMode ? candidate.actionMode : actionMode;
    step.formatProfile = candidate.formatProfile ? candidate.formatProfile : formatProfile;
    step.contentPreview = candidate.contentPreview ? candidate.contentPreview : contentPreview;
    if (!candidate.reason.isEmpty())
        step.reason = candidate.reason;
    step.score = candidate.score;
    step.routeConfidence = candidate.score;
    step.decision = reasons.isEmpty() ? VoiceWorkflowStepDecision::autoExecute : VoiceWorkflowStepDecision::clarifyField;
    step.decisionSource = source;
    return step;
}

bool VoiceWorkflowPlanStepResolver::connectorIsAvailable(const VoiceWorkflowPlanStep& step, const VoiceWorkflowCandidate& candidate,
    const QList<VoiceWorkflowConnectorConfig>& connectors, bool requiresLockedDestinationBinding)
{
    if (!step.destinationBinding) {
        if (requiresLockedDestinationBinding)
            return false;
        return VoiceWorkflowConnectorMatch::preferredConnector(candidate, connectors).has_value();
    }
    const VoiceWorkflowDestinationBinding& binding = *step.destinationBinding;
    if (!binding.hasLockedExactRoute() || !binding.serverID || !binding.toolName)
        return false;
    if (binding.serverID->compare(step.target.serverID, Qt::CaseInsensitive) != 0 || *binding.toolName != step.target.toolName
        || binding.operationKind != step.kind)
        return false;
    return VoiceWorkflowConnectorMatch::exactConnector(*binding.serverID, connectors).has_value();
}

VoiceWorkflowPlanResolvedSteps VoiceWorkflowPlanStepResolver::resolve(const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore* preferenceStore,
    bool requiresLockedDestinationBinding)
{
    VoiceWorkflowPlanResolvedSteps resolved;
    PreferenceLookup preferences(preferenceStore);
    for (const VoiceWorkflowPlanStep& original : steps) {
        const std::optional<VoiceWorkflowCandidate> remembered = rememberedCandidate(original, preferences);
        VoiceWorkflowPlanStep step = remembered ? original.selectingRoute(*remembered, QStringLiteral("explicit_preference")) : original;
        bool ready = step.status == VoiceWorkflowPlanStepStatus::ready && !step.needsClarification && step.isDispatchable;
        if (ready) {
            const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
            ready = candidate && !candidate->needsCalendarDateTimeBeforeDispatch()
                && connectorIsAvailable(step, *candidate, connectors, requiresLockedDestinationBinding);
        }
        (ready ? resolved.readySteps : resolved.attentionSteps).append(std::move(step));
    }
    return resolved;
}

} // namespace venkal
