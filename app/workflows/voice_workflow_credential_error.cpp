#include "app/workflows/voice_workflow_credential_error.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal {

QString VoiceWorkflowCredentialError::message(InterfaceLanguage language) const
{
    // Columns in the order of InterfaceLanguage; each row's text stops before the status code.
    // The secret service is the desktop's keyring; a locked keyring is what refuses a write.
    static const std::array<std::array<const char*, 8>, 2> before { {
        { "Could not save the connector credential. Check that the desktop keyring is unlocked and try again. (",
            "No se pudo guardar la credencial del conector. Comprueba que el depósito de claves del escritorio esté desbloqueado e inténtalo de nuevo. (",
            "Die Connector-Zugangsdaten konnten nicht gespeichert werden. Prüfe, ob der Schlüsselbund des Desktops entsperrt ist, und versuche es erneut. (",
            "Impossible d'enregistrer l'identifiant du connecteur. Vérifiez que le trousseau de clés du bureau est déverrouillé puis réessayez. (",
            "Não foi possível salvar a credencial do conector. Verifique se o chaveiro da área de trabalho está desbloqueado e tente novamente. (",
            "无法保存连接器凭据，请确认桌面密钥环已解锁后重试。（",
            "接続資格情報を保存できませんでした。デスクトップのキーリングがロック解除されていることを確認して再試行してください。（",
            "연결 자격 증명을 저장하지 못했습니다. 데스크톱 키링이 잠금 해제되어 있는지 확인한 뒤 다시 시도하세요. (" },
        { "Could not delete the connector credential. Check that the desktop keyring is unlocked and try again. (",
            "No se pudo eliminar la credencial del conector. Comprueba que el depósito de claves del escritorio esté desbloqueado e inténtalo de nuevo. (",
            "Die Connector-Zugangsdaten konnten nicht gelöscht werden. Prüfe, ob der Schlüsselbund des Desktops entsperrt ist, und versuche es erneut. (",
            "Impossible de supprimer l'identifiant du connecteur. Vérifiez que le trousseau de clés du bureau est déverrouillé puis réessayez. (",
            "Não foi possível apagar a credencial do conector. Verifique se o chaveiro da área de trabalho está desbloqueado e tente novamente. (",
            "无法删除连接器凭据，请确认桌面密钥环已解锁后重试。（",
            "接続資格情報を削除できませんでした。デスクトップのキーリングがロック解除されていることを確認して再試行してください。（",
            "연결 자격 증명을 삭제하지 못했습니다. 데스크톱 키링이 잠금 해제되어 있는지 확인한 뒤 다시 시도하세요. (" },
    } };
    const bool fullWidth = language == InterfaceLanguage::chinese || language == InterfaceLanguage::japanese;
    return QString::fromUtf8(before[static_cast<std::size_t>(errorCase)][static_cast<std::size_t>(language)])
        + QString::number(status) + (fullWidth ? QStringLiteral("\uFF09") : QStringLiteral(")"));
}

QString VoiceWorkflowCredentialError::errorDescription() const
{
    const QString verb = errorCase == Case::saveFailed ? QStringLiteral("save") : QStringLiteral("delete");
    return QStringLiteral("Unable to %1 Daved Irodedo credential (%2).").arg(verb).arg(status);
}

} // namespace venkal
