#include "app/assistants/suggested_expression_agent_blueprint.h"

#include <QJsonArray>

namespace venkal {

ExpressionAgent SuggestedExpressionAgentBlueprint::asExpressionAgent(const Hotkey& shortcut, const QDateTime& now) const
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = name;
    agent.shortcut = shortcut;
    agent.mode = mode;
    agent.origin = ExpressionAgentOrigin::custom;
    agent.isBuiltIn = false;
    agent.createdAt = now;
    agent.sortOrder = -1;
    // The settings the record does not model yet, in their stored form.
    agent.otherFields = QJsonObject {
        { QStringLiteral("summary"), summary },
        { QStringLiteral("instructions"), instructions },
        { QStringLiteral("translationTargetLanguage"),
            translationTargetLanguage ? QJsonValue(rawValue(*translationTargetLanguage)) : QJsonValue() },
        { QStringLiteral("inputLanguage"), QStringLiteral("automatic") },
        { QStringLiteral("scenarioHint"), QString() },
        { QStringLiteral("audienceHint"), QString() },
        { QStringLiteral("guardrails"), QString() },
        { QStringLiteral("signaturePhrases"), QString() },
        { QStringLiteral("outputLength"), QStringLiteral("balanced") },
        { QStringLiteral("enhancedPolishEnabled"), false },
        { QStringLiteral("dictationMode"), QStringLiteral("fast") },
        { QStringLiteral("remoteSyncState"), QStringLiteral("localOnly") },
        { QStringLiteral("accent"), accent },
        { QStringLiteral("symbol"), symbol },
        { QStringLiteral("usageCount"), 0 },
        { QStringLiteral("workflowAppsEnabled"), mode == ExpressionAgentMode::workflow },
        { QStringLiteral("workflowAllowedConnectorKinds"), QJsonArray {} },
    };
    return agent;
}

} // namespace venkal
