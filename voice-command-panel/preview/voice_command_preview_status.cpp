#include "voice-command-panel/preview/voice_command_preview_status.h"

#include "app/localization/venkal_copy.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <array>

namespace venkal::VoiceCommandPreviewStatus {

namespace {

using StatusRow = std::array<const char*, 8>;

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
constexpr StatusRow kProgressNotSaved { "Progress not saved", "Progreso sin guardar", "Fortschritt nicht gespeichert",
    "Progression non enregistrée", "Progresso não salvo", "进度未保存", "進行状況未保存", "진행 상황 미저장" };
constexpr StatusRow kInvalidConfirmation { "Invalid confirmation", "Confirmación no válida", "Ungültige Bestätigung",
    "Confirmation invalide", "Confirmação inválida", "确认无效", "無効な確認", "유효하지 않은 확인" };
constexpr StatusRow kConfirmationPending { "Confirmation pending", "Confirmación pendiente", "Bestätigung ausstehend",
    "Confirmation en attente", "Confirmação pendente", "确认待核实", "確認待ち", "확인 대기" };
constexpr StatusRow kPreviewExpired { "Preview expired", "Vista previa caducada", "Vorschau abgelaufen", "Aperçu expiré",
    "Prévia expirada", "预览已过期", "プレビュー期限切れ", "미리보기 만료" };
constexpr StatusRow kChangesNotSaved { "Changes not saved", "Cambios sin guardar", "Änderungen nicht gespeichert",
    "Modifications non enregistrées", "Alterações não salvas", "更改未保存", "変更未保存", "변경 사항 미저장" };
constexpr StatusRow kConfirmationFailed { "Confirmation failed", "Confirmación fallida", "Bestätigung fehlgeschlagen",
    "Échec de confirmation", "Falha na confirmação", "确认失败", "確認失敗", "확인 실패" };
constexpr StatusRow kReconnect { "Reconnect", "Vuelve a conectar", "Neu verbinden", "Reconnecter", "Reconectar", "需要重新连接",
    "再接続が必要", "다시 연결" };
constexpr StatusRow kNoPlan { "No clear action found", "No se encontró una acción clara", "Keine klare Aktion",
    "Aucune action claire", "Nenhuma ação clara", "未识别到明确操作", "明確な操作なし", "명확한 작업 없음" };

// What keeps the session's record from being sealed, in the words the program tells a missing or
// locked keyring with elsewhere; none for any other failure.
std::optional<QString> keyringInTheWay(const VoiceCommandPreviewStore& store, InterfaceLanguage language)
{
    using Keys = KeychainVoiceCommandPreviewRecoveryKeyProvider;
    const std::optional<qint32> status = store.recordKeyringStatus();
    const VenkalCopy copy(language);
    if (status == Keys::unavailableStatus)
        return copy.text(QStringLiteral("没有运行中的密钥环"), QStringLiteral("No keyring is running"));
    if (status == Keys::deniedStatus)
        return copy.text(QStringLiteral("密钥环已锁定"), QStringLiteral("Keyring locked"));
    return std::nullopt;
}

} // namespace

std::optional<QString> message(const VoiceCommandPreviewStore& store, InterfaceLanguage language)
{
    using State = VoiceCommandPreviewStore::ConfirmState;
    const auto say = [language](const StatusRow& row) { return std::optional<QString>(interface_language::textInRow(language, row)); };
    switch (store.confirmState()) {
    case State::persistenceFailed:
        return say(kProgressNotSaved);
    case State::invalidReceipt:
        return say(kInvalidConfirmation);
    case State::unknown:
        return say(kConfirmationPending);
    case State::stale:
        return say(kPreviewExpired);
    case State::idle:
    case State::submitting:
    case State::confirmed:
    case State::failed:
        break;
    }
    // An edit not kept for want of the keyring is told by the keyring, not as a save gone wrong.
    if (store.hasDraftPersistenceFailure())
        return keyringInTheWay(store, language).value_or(*say(kChangesNotSaved));
    if (const std::optional<VoiceCommandPreviewUIError> error = store.error()) {
        switch (*error) {
        case VoiceCommandPreviewUIError::recoveryFailed:
            // Nothing was confirmed: a record the keyring cannot seal is why nothing can be.
            if (std::optional<QString> keyring = keyringInTheWay(store, language))
                return keyring;
            return say(kConfirmationFailed);
        case VoiceCommandPreviewUIError::noPlan:
        case VoiceCommandPreviewUIError::mutationFailed:
        case VoiceCommandPreviewUIError::confirmationFailed:
            return say(kConfirmationFailed);
        case VoiceCommandPreviewUIError::connectionRecoveryFailed:
            // While a recovery is offered again, its own view speaks for it.
            if (store.connectionRecoveryRequest())
                return std::nullopt;
            return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionFailed, language);
        case VoiceCommandPreviewUIError::draftPersistenceFailed:
            return keyringInTheWay(store, language).value_or(*say(kChangesNotSaved));
        case VoiceCommandPreviewUIError::authorizationFailed:
            return say(kReconnect);
        }
        return std::nullopt;
    }
    if (!store.plan())
        return std::nullopt;
    if (store.plan()->state == QLatin1String("over_limit"))
        return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::overLimit, language);
    if (store.plan()->state == QLatin1String("partially_supported"))
        return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::partiallySupported, language);
    return std::nullopt;
}

QString noPlanText(InterfaceLanguage language) { return interface_language::textInRow(language, kNoPlan); }

} // namespace venkal::VoiceCommandPreviewStatus
