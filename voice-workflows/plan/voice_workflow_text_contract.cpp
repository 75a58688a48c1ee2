// The authoritative-text contract of a plan: under the semantic contract, text the planner wrote
// for the user must reach the destination exactly as planned.
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_text_measure.h"

#include <array>

namespace venkal {

namespace {

constexpr const char* kSemanticContract = "venkal.voice-quick-command-semantics.v8";
constexpr qsizetype kTextBound = 8000; // Unicode scalar values

using Payload = QMap<QString, QString>;

struct ProductRule {
    const char* provider;
    std::array<std::pair<const char*, const char*>, 2> entries; // argument key -> payload key; null ends
};

const std::array<ProductRule, 5> kProductRules { {
    { "apple_calendar", { { { "title", "title" }, { "notes", "notes" } } } },
    { "apple_notes", { { { "title", "title" }, { "content", "body" } } } },
    { "flomo", { { { "content", "body" }, { nullptr, nullptr } } } },
    { "notion", { { { "title", "title" }, { "content", "body" } } } },
    { "obsidian", { { { "title", "title" }, { "content", "body" } } } },
} };

bool withinBound(const QString& text)
{
    return scalarCount(text) <= kTextBound;
}

bool isValidPayload(const Payload& payload)
{
    static const QStringList keys { "body", "notes", "subject", "title" };
    if (payload.keys() != keys)
        return false;
    return std::all_of(payload.begin(), payload.end(), withinBound);
}

bool isMarked(const VoiceWorkflowPlanStep& step, const QString& field)
{
    return step.fieldSources.value(field) == QLatin1String(kVoiceWorkflowAuthoritativeTextSource);
}

// Every field the planner marked as authoritative carries a text found in the payload.
bool markedFieldsKeepTheirText(const VoiceWorkflowPlanStep& step, const Payload& payload)
{
    for (auto it = step.fieldSources.constBegin(); it != step.fieldSources.constEnd(); ++it) {
        if (it.value() != QLatin1String(kVoiceWorkflowAuthoritativeTextSource))
            continue;
        const auto argument = step.arguments.constFind(it.key());
        if (argument == step.arguments.constEnd() || !payload.values().contains(*argument) || !withinBound(*argument))
            return false;
    }
    return true;
}

bool stepKeepsTheContract(const VoiceWorkflowPlanStep& step)
{
    if (!step.isDispatchable) {
        if (!step.canonicalTextPayload) {
            return std::none_of(step.fieldSources.begin(), step.fieldSources.end(),
                [](const QString& source) { return source == QLatin1String(kVoiceWorkflowAuthoritativeTextSource); });
        }
        return isValidPayload(*step.canonicalTextPayload) && markedFieldsKeepTheirText(step, *step.canonicalTextPayload);
    }
    if (!step.canonicalTextPayload || !isValidPayload(*step.canonicalTextPayload) || !step.destinationBinding
        || !step.destinationBinding->providerID)
        return false;
    const Payload& payload = *step.canonicalTextPayload;
    const QString& provider = *step.destinationBinding->providerID;
    const auto rule = std::find_if(kProductRules.begin(), kProductRules.end(),
        [&](const ProductRule& r) { return provider == QLatin1String(r.provider); });
    if (rule == kProductRules.end())
        return false;
    for (const auto& [argumentKey, payloadKey] : rule->entries) {
        if (!argumentKey)
            continue;
        const QString a = QLatin1String(argumentKey);
        const QString p = QLatin1String(payloadKey);
        if (!isMarked(step, a) || !step.arguments.contains(a) || !payload.contains(p))
            return false;
        const QString& text = step.arguments.value(a);
        if (text != payload.value(p) || !withinBound(text))
            return false;
    }
    return markedFieldsKeepTheirText(step, payload);
}

} // namespace

bool VoiceWorkflowPlanResponse::hasValidAuthoritativeTextV8Contract() const
{
    if (workflow.semanticContractVersion != QLatin1String(kSemanticContract))
        return false;
    for (const QList<VoiceWorkflowPlanStep>* steps : { &workflow.steps, &workflow.continuationSteps }) {
        for (const VoiceWorkflowPlanStep& step : *steps) {
            if (!stepKeepsTheContract(step))
                return false;
        }
    }
    return true;
}

} // namespace venkal
