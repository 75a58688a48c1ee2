#include "app/workflows/voice_workflow_connector_kind.h"

namespace venkal {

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
