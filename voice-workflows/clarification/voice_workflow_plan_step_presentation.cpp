#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <array>

namespace venkal::voice_workflow_plan_step_presentation {

namespace {

QString firstNonBlank(std::initializer_list<std::optional<QString>> texts)
{
    for (const std::optional<QString>& text : texts) {
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return {};
}

} // namespace

QString title(const VoiceWorkflowPlanStep& step)
{
    const QString action = firstNonBlank({ step.target.displayName, step.target.toolName, step.kind });
    const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
    const QString primary = candidate ? candidate->homeWorkflowTopicPreview().value_or(QString()) : QString();
    if (primary.isEmpty())
        return action;
    return action + QStringLiteral(": ") + primary;
}

QStringList subtitleParts(const VoiceWorkflowPlanStep&, const QString& appName)
{
    QStringList parts;
    if (!appName.trimmed().isEmpty())
        parts.append(appName.trimmed());
    return parts;
}

QString preview(const VoiceWorkflowPlanStep& step)
{
    const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
    return candidate ? firstNonBlank({ candidate->contentPreview }) : QString();
}

QString badge(const VoiceWorkflowPlanStep&)
{
    return {};
}

QString appName(const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>&, InterfaceLanguage language)
{
    const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
    const QString name = firstNonBlank({ candidate ? std::optional(candidate->serverName) : std::nullopt,
        step.target.serverName, step.target.displayName, step.missingCapability });
    if (!name.isEmpty())
        return name;
    static constexpr std::array<const char*, 8> unconfigured { "Unconfigured app", "App sin configurar",
        "Nicht eingerichtete App", "App non configurée", "App não configurado", "未配置的 App", "未設定のアプリ",
        "구성되지 않은 앱" };
    return interface_language::textInRow(language, unconfigured);
}

} // namespace venkal::voice_workflow_plan_step_presentation
