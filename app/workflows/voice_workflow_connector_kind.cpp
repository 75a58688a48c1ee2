#include "app/workflows/voice_workflow_connector_kind.h"

#include "app/workflows/voice_workflow_connector_config.h"

namespace venkal {

QString VoiceWorkflowConnectorConfig::effectiveDisplayName() const
{
    const QString trimmed = displayName.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    static const std::array<const char*, 12> fixedNames { "Flomo", "Obsidian", "Mail drafts", "Notes", "Tasks",
        "Calendar", "Things 3", "Todoist", "Notion", "Gmail", "Google Calendar", "Remote MCP" };
    return QString::fromLatin1(fixedNames[static_cast<std::size_t>(kind)]);
}

JsonResult<VoiceWorkflowConnectorKind> decodeVoiceWorkflowConnectorKind(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    if (const auto kind = fromRawValue<VoiceWorkflowConnectorKind>(text))
        return *kind;
    if (text == QLatin1String("flomo_webhook"))
        return VoiceWorkflowConnectorKind::flomoMCP;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Unsupported connector kind: ") + text) };
}

} // namespace venkal
