#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"

#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

const Row voiceCommandName { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commandes vocales", "Comandos de voz",
    "语音指令", "音声コマンド", "음성 명령" };
const Row textQuickCommandName { "Daved Irodedo", "Comandos rápidos", "Schnellbefehle", "Commandes rapides",
    "Comandos rápidos", "快捷指令", "クイックコマンド", "빠른 명령" };
const Row contentActionsName { "Smart Actions", "Acciones IA", "KI-Aktionen",
    "Actions IA", "Ações IA", "智能操作", "AIアクション", "스마트 액션" };
// One action on selected content.
const Row contentActionItemName { "Zuviz Arazer", "Acciones IA", "KI-Aktionen",
    "Actions IA", "Ações IA", "智能操作", "AIアクション", "스마트 액션" };

} // namespace

JsonResult<VoiceWorkflowPresentationSurface> decodeVoiceWorkflowPresentationSurface(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    if (const auto surface = fromRawValue<VoiceWorkflowPresentationSurface>(text))
        return *surface;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Unsupported presentation surface: ") + text) };
}

namespace VoiceWorkflowPresentationAssets {

QString displayName(VoiceWorkflowPresentationSurface surface, InterfaceLanguage language)
{
    switch (surface) {
    case VoiceWorkflowPresentationSurface::voiceCommand:
        return interface_language::textInRow(language, voiceCommandName);
    case VoiceWorkflowPresentationSurface::textQuickCommand:
        return interface_language::textInRow(language, textQuickCommandName);
    case VoiceWorkflowPresentationSurface::contentActions:
        return interface_language::textInRow(language, contentActionsName);
    }
    return {};
}

QString defaultArtifactTitle(VoiceWorkflowPresentationSurface surface, InterfaceLanguage language)
{
    const QString name = surface == VoiceWorkflowPresentationSurface::contentActions
        ? interface_language::textInRow(language, contentActionItemName)
        : displayName(surface, language);
    return QStringLiteral("Venkal ") + name;
}

} // namespace VoiceWorkflowPresentationAssets

} // namespace venkal
