#include "app/workflows/voice_workflow_credential_error.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal {

QString VoiceWorkflowCredentialError::message(InterfaceLanguage language) const
{
    // Columns in the order of InterfaceLanguage; each row's text stops before the status code.
    static const std::array<std::array<const char*, 8>, 2> before { {
        { "Could not save the connector credential. Check Keychain access and try again. (",
            "No se pudo guardar la credencial del conector. Revisa el acceso al llavero e inténtalo de nuevo. (",
            "Die Connector-Zugangsdaten konnten nicht gespeichert werden. Prüfe den Schlüsselbundzugriff und versuche es erneut. (",
            "Impossible d'enregistrer l'identifiant du connecteur. Vérifiez l'accès au trousseau puis réessayez. (",
            "Não foi possível salvar a credencial do conector. Verifique o acesso ao Chaves e tente novamente. (",
            "连接凭证保存失败，请检查钥匙串权限后重试。（",
            "接続資格情報を保存できませんでした。キーチェーン権限を確認して再試行してください。（",
            "연결 자격 증명을 저장하지 못했습니다. 키체인 권한을 확인한 뒤 다시 시도하세요. (" },
        { "Could not delete the connector credential. Check Keychain access and try again. (",
            "No se pudo eliminar la credencial del conector. Revisa el acceso al llavero e inténtalo de nuevo. (",
            "Die Connector-Zugangsdaten konnten nicht gelöscht werden. Prüfe den Schlüsselbundzugriff und versuche es erneut. (",
            "Impossible de supprimer l'identifiant du connecteur. Vérifiez l'accès au trousseau puis réessayez. (",
            "Não foi possível apagar a credencial do conector. Verifique o acesso ao Chaves e tente novamente. (",
            "连接凭证删除失败，请检查钥匙串权限后重试。（",
            "接続資格情報を削除できませんでした。キーチェーン権限を確認して再試行してください。（",
            "연결 자격 증명을 삭제하지 못했습니다. 키체인 권한을 확인한 뒤 다시 시도하세요. (" },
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
