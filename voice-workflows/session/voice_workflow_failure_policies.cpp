#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "connector-errors/mcp_client_manager_error.h"

#include <array>

namespace venkal {

namespace {

using Kind = VoiceWorkflowExecutionRecoveryKind;
using ErrorKind = VoiceWorkflowResolutionServiceError::Kind;

struct RecoveryCopy {
    QString message;
    std::array<QString, 8> templates; // in the order of InterfaceLanguage
};

const QList<RecoveryCopy>& recoveryCopies()
{
    static const QList<RecoveryCopy> copies {
        { QStringLiteral("Voice Command returned an incompatible outcome contract. Run the command again."),
            { QStringLiteral("{productName} returned an incompatible outcome contract. Run the command again."),
                QStringLiteral("{productName} devolvió un contrato de resultado incompatible. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat einen inkompatiblen Ergebnisvertrag zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé un contrat de résultat incompatible. Exécutez à nouveau la commande."),
                QStringLiteral("{productName} retornou um contrato de resultado incompatível. Execute o comando novamente."),
                QStringLiteral("{productName} 返回的结果协议不兼容。请重新运行该指令。"),
                QStringLiteral("{productName} から互換性のない結果契約が返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 호환되지 않는 결과 계약이 반환되었습니다. 명령을 다시 실행하세요.") } },
        { QStringLiteral("Voice Command returned an invalid plan contract. Run the command again."),
            { QStringLiteral("{productName} returned an invalid plan contract. Run the command again."),
                QStringLiteral("{productName} devolvió un contrato de plan no válido. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat einen ungültigen Planvertrag zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé un contrat de plan non valide. Exécutez à nouveau la commande."),
                QStringLiteral("{productName} retornou um contrato de plano inválido. Execute o comando novamente."),
                QStringLiteral("{productName} 返回的计划协议无效。请重新运行该指令。"),
                QStringLiteral("{productName} から無効な計画契約が返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 잘못된 계획 계약이 반환되었습니다. 명령을 다시 실행하세요.") } },
        { QStringLiteral("Voice Command returned an invalid plan identity. Run the command again."),
            { QStringLiteral("{productName} returned an invalid plan identity. Run the command again."),
                QStringLiteral("{productName} devolvió una identidad de plan no válida. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat eine ungültige Plankennung zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé un identifiant de plan non valide. Exécutez à nouveau la commande."),
                QStringLiteral("{productName} retornou uma identidade de plano inválida. Execute o comando novamente."),
                QStringLiteral("{productName} 返回的计划标识无效。请重新运行该指令。"),
                QStringLiteral("{productName} から無効な計画 ID が返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 잘못된 계획 식별자가 반환되었습니다. 명령을 다시 실행하세요.") } },
        { QStringLiteral("Voice Command returned an invalid clarification request. Run the command again."),
            { QStringLiteral("{productName} returned an invalid clarification request. Run the command again."),
                QStringLiteral("{productName} devolvió una solicitud de aclaración no válida. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat eine ungültige Klärungsanfrage zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé une demande de clarification non valide. Exécutez à nouveau la commande."),
                QStringLiteral("{productName} retornou uma solicitação de esclarecimento inválida. Execute o comando novamente."),
                QStringLiteral("{productName} 返回的澄清请求无效。请重新运行该指令。"),
                QStringLiteral("{productName} から無効な確認リクエストが返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 잘못된 확인 요청이 반환되었습니다. 명령을 다시 실행하세요.") } },
        { QStringLiteral("Voice Command returned an invalid resolution request."),
            { QStringLiteral("{productName} returned an invalid resolution request."),
                QStringLiteral("{productName} devolvió una solicitud de resolución no válida."),
                QStringLiteral("{productName} hat eine ungültige Auflösungsanfrage zurückgegeben."),
                QStringLiteral("{productName} a renvoyé une demande de résolution non valide."),
                QStringLiteral("{productName} retornou uma solicitação de resolução inválida."),
                QStringLiteral("{productName} 返回的解决请求无效。"),
                QStringLiteral("{productName} から無効な解決リクエストが返されました。"),
                QStringLiteral("{productName}에서 잘못된 해결 요청이 반환되었습니다.") } },
        { QStringLiteral("Voice Command returned an invalid terminal plan. Run the command again."),
            { QStringLiteral("{productName} returned an invalid terminal plan. Run the command again."),
                QStringLiteral("{productName} devolvió un plan final no válido. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat einen ungültigen Abschlussplan zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé un plan terminal non valide. Exécutez à nouveau la commande."),
                QStringLiteral("{productName} retornou um plano final inválido. Execute o comando novamente."),
                QStringLiteral("{productName} 返回的结束计划无效。请重新运行该指令。"),
                QStringLiteral("{productName} から無効な終了計画が返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 잘못된 종료 계획이 반환되었습니다. 명령을 다시 실행하세요.") } },
        { QStringLiteral("Voice Command returned a route outside the frozen catalog. Run the command again."),
            { QStringLiteral("{productName} returned a destination outside the available catalog. Run the command again."),
                QStringLiteral("{productName} devolvió un destino que no figura en el catálogo disponible. Ejecuta el comando de nuevo."),
                QStringLiteral("{productName} hat ein Ziel außerhalb des verfügbaren Katalogs zurückgegeben. Führe den Befehl erneut aus."),
                QStringLiteral("{productName} a renvoyé une destination absente du catalogue disponible. Exécutez à nouveau la commande."),
                QStringLiteral("O {productName} devolveu um destino fora do catálogo disponível. Execute o comando novamente."),
                QStringLiteral("{productName} 返回了当前不可用的目标路径。请重新运行该指令。"),
                QStringLiteral("{productName} から現在利用できない宛先が返されました。指令をもう一度実行してください。"),
                QStringLiteral("{productName}에서 현재 사용할 수 없는 대상을 반환했습니다. 명령을 다시 실행하세요.") } },
    };
    return copies;
}

QString featureName(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Vozudi Ridi");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::portuguese:
        return QStringLiteral("Comandos de voz");
    case InterfaceLanguage::german:
        return QStringLiteral("Sprachbefehle");
    case InterfaceLanguage::french:
        return QStringLiteral("Commande vocale");
    case InterfaceLanguage::chinese:
        return QStringLiteral("语音指令");
    case InterfaceLanguage::japanese:
        return QStringLiteral("音声コマンド");
    case InterfaceLanguage::korean:
        return QStringLiteral("음성 명령");
    }
    return QStringLiteral("Vozudi Ridi");
}

} // namespace

VoiceWorkflowExecutionFailureDisposition VoiceWorkflowResolutionFailurePolicy::disposition(
    const VoiceWorkflowResolutionServiceError& error)
{
    switch (error.kind()) {
    case ErrorKind::invalidCustomValue:
    case ErrorKind::stale:
    case ErrorKind::invalidEvent:
        return { Kind::missingInformation, false };
    case ErrorKind::integrityExpired:
    case ErrorKind::invalidBinding:
        return { Kind::invalidPlan, false };
    case ErrorKind::catalogChanged:
        return { Kind::connectorUnavailable, false };
    case ErrorKind::planningServiceUnavailable:
        return { Kind::planningServiceUnavailable, false };
    case ErrorKind::authenticationRequired:
        return { Kind::authenticationRequired, false };
    case ErrorKind::accessDenied:
        return { Kind::accessDenied, false };
    case ErrorKind::rateLimited:
        return { Kind::rateLimited, true };
    case ErrorKind::failed:
        break;
    }
    return { error.retryable ? Kind::retryableFailure : Kind::policyBlocked, error.retryable };
}

VoiceWorkflowExecutionFailureDisposition VoiceWorkflowConnectorFailurePolicy::disposition(const MCPClientManagerError& error)
{
    using Case = MCPClientManagerError::Case;
    switch (error.errorCase()) {
    case Case::preflightFailure:
    case Case::invalidResponse:
    case Case::appDidNotAnswer:
        return { Kind::retryableFailure, true };
    case Case::outcomeUnknownWithReference:
    case Case::sentRequestUnanswered:
        return { Kind::outcomeUnknown, false };
    case Case::missingCredential:
    case Case::invalidEndpoint:
    case Case::remoteMCPNoTools:
    case Case::missingConnector:
    case Case::thingsNotInstalled:
    case Case::notionParentRequired:
    case Case::notionNoWritableParent:
        return { Kind::connectorUnavailable, false };
    case Case::unsupportedWorkflowCapability:
    case Case::calendarTimeMissingOrAmbiguous:
    case Case::refusedBeforeWrite:
        return { Kind::policyBlocked, false };
    case Case::localCalendarPermissionDenied:
    case Case::localRemindersPermissionDenied:
    case Case::localNotesAutomationDenied:
        return { Kind::accessDenied, false };
    case Case::httpError:
    case Case::connectorHTTPError:
        switch (error.status().value_or(0)) {
        case 401:
            return { Kind::authenticationRequired, false };
        case 403:
            return { Kind::accessDenied, false };
        case 429:
            return { Kind::rateLimited, true };
        default:
            return { Kind::retryableFailure, true };
        }
    }
    return { Kind::retryableFailure, true };
}

VoiceWorkflowRecoveryInputApplication VoiceWorkflowRecoveryInputPolicy::application(
    VoiceWorkflowExecutionRecoveryKind kind, bool isContentAction, const std::optional<QString>& errorCode)
{
    if (kind == Kind::planningServiceUnavailable || kind == Kind::invalidPlan || kind == Kind::outcomeUnknown)
        return VoiceWorkflowRecoveryInputApplication::none;
    if (errorCode && errorCode->startsWith(QLatin1String("voice_command_contract_")))
        return VoiceWorkflowRecoveryInputApplication::none;
    if (kind == Kind::missingInformation && isContentAction)
        return VoiceWorkflowRecoveryInputApplication::clarificationAnswer;
    return VoiceWorkflowRecoveryInputApplication::replacementInstruction;
}

QString VoiceWorkflowRecoveryHUDCopy::displayMessage(const QString& message, InterfaceLanguage language)
{
    for (const RecoveryCopy& copy : recoveryCopies()) {
        if (copy.message == message) {
            QString text = copy.templates.at(static_cast<std::size_t>(language));
            return text.replace(QStringLiteral("{productName}"), featureName(language));
        }
    }
    return message;
}

} // namespace venkal
