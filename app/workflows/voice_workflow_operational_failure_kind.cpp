#include "app/workflows/voice_workflow_operational_failure_kind.h"

#include <QSet>

namespace venkal::voice_workflow_failure {
namespace {

using Kind = VoiceWorkflowOperationalFailureKind;
using Row = std::array<const char*, 8>;

bool among(const QString& code, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (code == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

QString normalizedCode(const QString& code)
{
    return code.trimmed().toLower();
}

Kind classify(const QString& code, int statusCode)
{
    const QString normal = normalizedCode(code);
    if (among(normal, { "unauthorized", "authentication_required", "invalid_auth_token" }))
        return Kind::authenticationRequired;
    if (among(normal, { "device_access_denied", "internal_test_access_denied", "access_denied", "forbidden" }))
        return Kind::accessDenied;
    if (among(normal, { "voice_workflow_rate_limited", "rate_limited", "too_many_requests" }))
        return Kind::rateLimited;
    if (among(normal, { "voice_workflow_plan_contract_shape_invalid", "voice_workflow_plan_evidence_invalid",
            "voice_workflow_plan_contract_invalid" }))
        return Kind::planSafetyRejected;
    if (among(normal, { "voice_workflow_plan_parse_failed", "voice_command_preview_discovery_failed",
            "voice_workflow_plan_configuration_unavailable", "voice_workflow_plan_structured_output_unsupported",
            "voice_workflow_plan_failed" }))
        return Kind::planningUnavailable;
    switch (statusCode) {
    case 401:
        return Kind::authenticationRequired;
    case 403:
        return Kind::accessDenied;
    case 429:
        return Kind::rateLimited;
    default:
        return Kind::unavailable;
    }
}

bool asksForUpdate(const QString& code, int statusCode)
{
    return statusCode == 426 || among(normalizedCode(code), { "voice_workflow_client_upgrade_required", "client_version_unsupported" });
}

std::optional<QString> actionTitle(const QString& code, int statusCode, InterfaceLanguage language)
{
    using interface_language::localized;
    if (asksForUpdate(code, statusCode))
        return localized(language, QStringLiteral("请更新 Venkal"), QStringLiteral("Update Venkal"));
    switch (classify(code, statusCode)) {
    case Kind::authenticationRequired:
        return localized(language, QStringLiteral("请重新登录"), QStringLiteral("Sign in again"));
    case Kind::accessDenied:
        return localized(language, QStringLiteral("请检查访问权限"), QStringLiteral("Check your access"));
    case Kind::rateLimited:
        return localized(language, QStringLiteral("请稍候"), QStringLiteral("Wait a moment"));
    case Kind::planSafetyRejected:
    case Kind::planningUnavailable:
    case Kind::unavailable:
        break;
    }
    return std::nullopt;
}

QString message(Kind kind, InterfaceLanguage language)
{
    static const Row authenticationRequired { "Your sign-in has expired. Sign in again and retry.",
        "Tu sesión ha caducado. Vuelve a iniciar sesión e inténtalo de nuevo.",
        "Deine Anmeldung ist abgelaufen. Melde dich erneut an und versuche es noch einmal.",
        "Votre session a expiré. Reconnectez-vous, puis réessayez.",
        "Sua sessão expirou. Entre novamente e tente outra vez.",
        "登录状态已失效。请重新登录后再试。",
        "ログインの有効期限が切れました。もう一度ログインして再試行してください。",
        "로그인이 만료되었습니다. 다시 로그인한 후 재시도해 주세요." };
    static const Row accessDenied { "This account or computer can’t access Vozudi Ridi. Check the account and device access.",
        "Esta cuenta u ordenador no puede acceder a Vozudi Ridi. Revisa el acceso de la cuenta y del dispositivo.",
        "Dieses Konto oder dieser Computer hat keinen Zugriff auf Vozudi Ridi. Prüfe den Zugriff von Konto und Gerät.",
        "Ce compte ou cet ordinateur n’a pas accès à Vozudi Ridi. Vérifiez l’accès du compte et de l’appareil.",
        "Esta conta ou este computador não tem acesso ao Vozudi Ridi. Verifique o acesso da conta e do dispositivo.",
        "当前账号或这台电脑无法访问 Vozudi Ridi。请检查账号与设备权限。",
        "このアカウントまたはコンピュータは Vozudi Ridi を利用できません。アカウントとデバイスのアクセス権を確認してください。",
        "이 계정 또는 컴퓨터에서는 Vozudi Ridi를 사용할 수 없습니다. 계정과 기기 접근 권한을 확인하세요." };
    static const Row rateLimited { "Too many requests were made. Wait a moment and retry.",
        "Se hicieron demasiadas solicitudes. Espera un momento y vuelve a intentarlo.",
        "Es wurden zu viele Anfragen gesendet. Warte einen Moment und versuche es erneut.",
        "Trop de demandes ont été envoyées. Patientez un instant, puis réessayez.",
        "Foram feitos demasiados pedidos. Aguarde um momento e tente novamente.",
        "请求过于频繁。请稍等片刻后重试。",
        "リクエストが多すぎます。しばらく待ってから再試行してください。",
        "요청이 너무 많습니다. 잠시 기다린 뒤 다시 시도하세요." };
    static const Row planSafetyRejected { "Venkal couldn’t safely verify this Vozudi Ridi request, so nothing was created. Try again in a moment.",
        "Venkal no pudo verificar esta solicitud de Vozudi Ridi de forma segura, así que no se creó nada. Inténtalo de nuevo en un momento.",
        "Venkal konnte diese Vozudi-Ridi-Anfrage nicht sicher prüfen, daher wurde nichts erstellt. Versuche es gleich noch einmal.",
        "Venkal n’a pas pu vérifier cette demande Vozudi Ridi en toute sécurité ; rien n’a été créé. Réessayez dans un instant.",
        "O Venkal não conseguiu verificar este pedido do Vozudi Ridi em segurança, por isso nada foi criado. Tente novamente dentro de momentos.",
        "Venkal 无法安全核验这次 Vozudi Ridi，因此没有创建任何内容。请稍后重试。",
        "Venkal はこの Vozudi Ridi リクエストを安全に確認できなかったため、何も作成しませんでした。しばらくしてからもう一度お試しください。",
        "Venkal이 이 Vozudi Ridi 요청을 안전하게 확인하지 못해 아무것도 만들지 않았습니다. 잠시 후 다시 시도하세요." };
    static const Row planningUnavailable { "The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not missing information; run Vozudi Ridi again.",
        "El servicio de planificación de Vozudi Ridi no está disponible temporalmente. A tu instrucción no le falta información; vuelve a ejecutar Vozudi Ridi.",
        "Der Planungsdienst von Vozudi Ridi ist vorübergehend nicht verfügbar. Deiner Anweisung fehlen keine Angaben; führe Vozudi Ridi erneut aus.",
        "Le service de planification de Vozudi Ridi est temporairement indisponible. Il ne manque rien à votre instruction ; relancez Vozudi Ridi.",
        "O serviço de planeamento do Vozudi Ridi está temporariamente indisponível. Não falta informação na sua instrução; execute o Vozudi Ridi novamente.",
        "Vozudi Ridi 规划服务暂时不可用。这不是因为你的指令缺少信息；请重新运行 Vozudi Ridi。",
        "Vozudi Ridi の計画サービスは一時的に利用できません。指示に不足している情報はありません。もう一度 Vozudi Ridi を実行してください。",
        "Vozudi Ridi 계획 서비스를 일시적으로 사용할 수 없습니다. 지시에 빠진 정보는 없으니 Vozudi Ridi를 다시 실행하세요." };
    static const Row unavailable { "Vozudi Ridi could not continue. Please try again.",
        "Vozudi Ridi no pudo continuar. Inténtalo de nuevo.",
        "Vozudi Ridi konnte nicht fortfahren. Bitte versuche es erneut.",
        "Vozudi Ridi n’a pas pu continuer. Veuillez réessayer.",
        "O Vozudi Ridi não conseguiu continuar. Tente novamente.",
        "Vozudi Ridi 暂时无法继续。请重试。",
        "Vozudi Ridi を続行できませんでした。もう一度お試しください。",
        "Vozudi Ridi를 계속할 수 없습니다. 다시 시도하세요." };
    switch (kind) {
    case Kind::authenticationRequired:
        return interface_language::textInRow(language, authenticationRequired);
    case Kind::accessDenied:
        return interface_language::textInRow(language, accessDenied);
    case Kind::rateLimited:
        return interface_language::textInRow(language, rateLimited);
    case Kind::planSafetyRejected:
        return interface_language::textInRow(language, planSafetyRejected);
    case Kind::planningUnavailable:
        return interface_language::textInRow(language, planningUnavailable);
    case Kind::unavailable:
        break;
    }
    return interface_language::textInRow(language, unavailable);
}

} // namespace venkal::voice_workflow_failure
