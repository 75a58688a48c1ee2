#include "voice-commands/flow/voice_command_preview_flow_texts.h"

#include <array>

namespace venkal::voice_command_flow_texts {

namespace {

using Row = std::array<const char*, 8>;

constexpr Row kNoClearAction { "No clear action found", "No se encontró una acción clara", "Keine klare Aktion",
    "Aucune action claire", "Nenhuma ação clara", "未识别到明确操作", "明確な操作なし", "명확한 작업 없음" };
constexpr Row kCreated { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" };
constexpr Row kCompleted { "Completed", "Completado", "Abgeschlossen", "Terminé", "Concluído", "已完成", "完了", "완료됨" };
constexpr Row kUnverified { "Unverified", "Sin verificar", "Ungeprüft", "Non vérifié", "Não verificado", "待核实", "未確認", "미확인" };
constexpr Row kConfirmationExpired { "Confirmation expired", "Confirmación caducada", "Bestätigung abgelaufen",
    "Confirmation expirée", "Confirmação expirada", "确认已过期", "確認の期限切れ", "확인 만료" };
constexpr Row kCreationFailed { "Creation failed", "Error al crear", "Erstellen fehlgeschlagen", "Échec de la création",
    "Falha na criação", "创建失败", "作成に失敗しました", "생성 실패" };
constexpr Row kNotCreated { "Not created", "No creado", "Nicht erstellt", "Non créé", "Não criado", "未创建", "未作成", "생성되지 않음" };

} // namespace

QString noClearAction(InterfaceLanguage language) { return interface_language::textInRow(language, kNoClearAction); }

QString confirmationExpired(InterfaceLanguage language)
{
    return interface_language::textInRow(language, kConfirmationExpired);
}

bool hasExpiredConfirmation(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.evidenceKind == QLatin1String("confirmation_expired"))
            return true;
    }
    return false;
}

QString executionEnd(const VoiceCommandEffectResult& result, InterfaceLanguage language)
{
    switch (result.aggregateState) {
    case VoiceCommandAggregateEffectState::created:
        return interface_language::textInRow(language, kCreated);
    case VoiceCommandAggregateEffectState::completed:
        return interface_language::textInRow(language, kCompleted);
    case VoiceCommandAggregateEffectState::outcomeUnknown:
        return interface_language::textInRow(language, kUnverified);
    case VoiceCommandAggregateEffectState::cancelled:
        return hasExpiredConfirmation(result) ? confirmationExpired(language) : QString();
    case VoiceCommandAggregateEffectState::partial:
    case VoiceCommandAggregateEffectState::failed:
        break;
    }
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.state == VoiceCommandEffectState::failed)
            return interface_language::textInRow(language, kCreationFailed);
    }
    return interface_language::textInRow(language, kNotCreated);
}

} // namespace venkal::voice_command_flow_texts
