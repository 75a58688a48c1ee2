#include "connector-errors/google_workspace_connection_error.h"

namespace venkal {

QString GoogleWorkspaceConnectionError::message(InterfaceLanguage language) const
{
    using interface_language::textInRow;
    switch (errorCase) {
    case Case::missingRequiredScopes:
        return textInRow(language,
            { "Google authorization is missing required access. Reauthorize Gmail/Calendar.",
                "Faltan permisos requeridos de Google. Vuelve a autorizar Gmail/Calendar.",
                "Der Google-Autorisierung fehlen erforderliche Zugriffe. Autorisiere Gmail/Calendar erneut.",
                "L'autorisation Google n'inclut pas les accès requis. Réautorisez Gmail/Calendar.",
                "Faltam acessos exigidos do Google. Autorize Gmail/Calendar novamente.",
                "Google 授权范围不完整，请重新授权 Gmail/Calendar。",
                "Google の認可範囲が不足しています。Gmail/Calendar を再認可してください。",
                "Google 인증 범위가 부족합니다. Gmail/Calendar를 다시 승인하세요." });
    case Case::authorizationFailed:
        return textInRow(language,
            { "Google authorization failed. Try again in a moment.",
                "La autorización de Google falló. Inténtalo de nuevo en un momento.",
                "Die Google-Autorisierung ist fehlgeschlagen. Versuche es gleich erneut.",
                "L'autorisation Google a échoué. Réessayez dans un instant.",
                "A autorização Google falhou. Tente novamente em instantes.", "Google 授权失败，请稍后重试。",
                "Google 認可に失敗しました。少し後でもう一度お試しください。", "Google 인증에 실패했습니다. 잠시 후 다시 시도하세요." });
    case Case::missingClientID:
        return textInRow(language,
            { "Google connection is missing client configuration. Update the app and try again.",
                "Falta la configuración de cliente para Google. Actualiza la app e inténtalo de nuevo.",
                "Für die Google-Verbindung fehlt die Client-Konfiguration. Aktualisiere die App und versuche es erneut.",
                "La connexion Google n'a pas de configuration client. Mettez l'app à jour puis réessayez.",
                "A conexão Google não tem configuração de cliente. Atualize o app e tente novamente.",
                "Google 连接缺少客户端配置，请更新应用后重试。",
                "Google 接続のクライアント設定がありません。アプリを更新して再試行してください。",
                "Google 연결 클라이언트 설정이 없습니다. 앱을 업데이트한 뒤 다시 시도하세요." });
    case Case::missingPresentingWindow:
        return textInRow(language,
            { "No window is available for Google authorization. Reopen Settings and try again.",
                "No hay una ventana disponible para autorizar Google. Reabre Ajustes e inténtalo de nuevo.",
                "Für die Google-Autorisierung ist kein Fenster verfügbar. Öffne die Einstellungen erneut und versuche "
                "es wieder.",
                "Aucune fenêtre n'est disponible pour l'autorisation Google. Rouvrez les réglages puis réessayez.",
                "Nenhuma janela está disponível para autorizar o Google. Reabra Ajustes e tente novamente.",
                "没有可用于 Google 授权的窗口，请重新打开设置后再试。",
                "Google 認可に使えるウィンドウがありません。設定を開き直して再試行してください。",
                "Google 인증에 사용할 창이 없습니다. 설정을 다시 열고 시도하세요." });
    case Case::missingGoogleUser:
    case Case::missingAccessToken:
        break;
    }
    return textInRow(language,
        { "Google authorization did not return a usable account. Reconnect it.",
            "La autorización de Google no devolvió una cuenta utilizable. Vuelve a conectarla.",
            "Die Google-Autorisierung hat kein nutzbares Konto zurückgegeben. Verbinde es erneut.",
            "L'autorisation Google n'a pas renvoyé de compte utilisable. Reconnectez-le.",
            "A autorização Google não retornou uma conta utilizável. Reconecte-a.", "Google 授权没有返回可用账号，请重新连接。",
            "Google 認可で利用可能なアカウントが返りませんでした。再接続してください。",
            "Google 인증에서 사용할 수 있는 계정이 반환되지 않았습니다. 다시 연결하세요." });
}

QString GoogleWorkspaceConnectionError::errorDescription() const
{
    switch (errorCase) {
    case Case::missingRequiredScopes:
        return QStringLiteral("Google authorization is missing required scopes: ") + scopes.join(QStringLiteral(", "))
            + QLatin1Char('.');
    case Case::authorizationFailed:
        return QStringLiteral("Google authorization failed: ") + reason;
    case Case::missingClientID:
        return QStringLiteral("Google Client ID is missing.");
    case Case::missingPresentingWindow:
        return QStringLiteral("No window is available for Google authorization.");
    case Case::missingGoogleUser:
        return QStringLiteral("Google authorization did not return a user.");
    case Case::missingAccessToken:
        return QStringLiteral("Google authorization did not return an access token.");
    }
    return {};
}

} // namespace venkal
