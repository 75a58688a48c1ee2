#include "app/workflows/voice_workflow_resolution_service_error.h"

#include "app/workflows/voice_workflow_plan_service_error.h"

namespace venkal {
namespace {

using ErrorKind = VoiceWorkflowResolutionServiceError::Kind;
using Row = std::array<const char*, 8>;

} // namespace

VoiceWorkflowResolutionServiceError VoiceWorkflowResolutionServiceError::fromFailureReply(int statusCode, const QByteArray& body)
{
    const VoiceWorkflowErrorPayload payload = VoiceWorkflowErrorPayload::decode(body).value_or(VoiceWorkflowErrorPayload {});
    VoiceWorkflowResolutionServiceError error;
    error.code = payload.codeOr(QStringLiteral("voice_workflow_resolution_failed"));
    error.serverMessage = payload.message.value_or(QString()).trimmed();
    error.statusCode = statusCode;
    error.retryable = payload.retryableFlag().value_or(
        statusCode == 408 || statusCode == 429 || (statusCode >= 500 && statusCode <= 599));
    return error;
}

ErrorKind VoiceWorkflowResolutionServiceError::kind() const
{
    const QString normal = voice_workflow_failure::normalizedCode(code);
    if (normal == QLatin1String("voice_workflow_resolution_invalid_custom_value"))
        return ErrorKind::invalidCustomValue;
    if (normal == QLatin1String("voice_workflow_resolution_stale"))
        return ErrorKind::stale;
    if (normal == QLatin1String("voice_workflow_resolution_integrity_expired"))
        return ErrorKind::integrityExpired;
    if (normal == QLatin1String("voice_workflow_resolution_catalog_changed"))
        return ErrorKind::catalogChanged;
    if (normal == QLatin1String("voice_workflow_resolution_invalid_binding")
        || normal == QLatin1String("voice_workflow_resolution_integrity_invalid"))
        return ErrorKind::invalidBinding;
    if (normal == QLatin1String("voice_workflow_resolution_invalid_event"))
        return ErrorKind::invalidEvent;
    if (normal == QLatin1String("voice_workflow_resolution_integrity_unavailable"))
        return ErrorKind::planningServiceUnavailable;
    switch (voice_workflow_failure::classify(code, statusCode)) {
    case VoiceWorkflowOperationalFailureKind::authenticationRequired:
        return ErrorKind::authenticationRequired;
    case VoiceWorkflowOperationalFailureKind::accessDenied:
        return ErrorKind::accessDenied;
    case VoiceWorkflowOperationalFailureKind::rateLimited:
        return ErrorKind::rateLimited;
    case VoiceWorkflowOperationalFailureKind::planSafetyRejected:
    case VoiceWorkflowOperationalFailureKind::planningUnavailable:
        return ErrorKind::planningServiceUnavailable;
    case VoiceWorkflowOperationalFailureKind::unavailable:
        break;
    }
    if (statusCode == 409 && normal.startsWith(QLatin1String("voice_workflow_resolution_")))
        return ErrorKind::invalidBinding;
    if (statusCode == 408 || (statusCode >= 500 && statusCode <= 599))
        return ErrorKind::planningServiceUnavailable;
    return ErrorKind::failed;
}

QString VoiceWorkflowResolutionServiceError::message(InterfaceLanguage language) const
{
    static const Row invalidCustomValue { "That answer doesn’t fit this field. Choose a suggestion or enter a more specific answer.",
        "Esa respuesta no encaja en este campo. Elige una sugerencia o escribe una respuesta más concreta.",
        "Diese Antwort passt nicht zu diesem Feld. Wähle einen Vorschlag oder gib eine genauere Antwort ein.",
        "Cette réponse ne convient pas à ce champ. Choisissez une suggestion ou saisissez une réponse plus précise.",
        "Essa resposta não se adequa a este campo. Escolha uma sugestão ou introduza uma resposta mais específica.",
        "这个回答不适用于当前字段。请选择推荐项，或输入更具体的内容。",
        "その回答はこの項目に合いません。候補を選ぶか、より具体的に入力してください。",
        "이 답변은 이 항목에 맞지 않습니다. 제안을 선택하거나 더 구체적으로 입력하세요." };
    static const Row stale { "The command changed while you were answering. Run the command again.",
        "El comando cambió mientras respondías. Vuelve a ejecutar el comando.",
        "Der Befehl hat sich geändert, während du geantwortet hast. Führe den Befehl erneut aus.",
        "La commande a changé pendant votre réponse. Relancez la commande.",
        "O comando mudou enquanto respondia. Execute o comando novamente.",
        "你回答期间指令已发生变化。请重新执行这条指令。",
        "回答中にコマンドが変更されました。もう一度コマンドを実行してください。",
        "답변하는 동안 명령이 바뀌었습니다. 명령을 다시 실행하세요." };
    static const Row integrityExpired { "This answer window expired, so your last answer was not applied. Completed items will not be created again; run Vozudi Ridi again for the unfinished item.",
        "El plazo para responder venció, así que tu última respuesta no se aplicó. Los elementos completados no se volverán a crear; vuelve a ejecutar Vozudi Ridi para el elemento pendiente.",
        "Das Antwortfenster ist abgelaufen, daher wurde deine letzte Antwort nicht übernommen. Abgeschlossene Einträge werden nicht erneut erstellt; führe Vozudi Ridi für den offenen Eintrag erneut aus.",
        "Le délai de réponse a expiré ; votre dernière réponse n’a pas été appliquée. Les éléments terminés ne seront pas recréés ; relancez Vozudi Ridi pour l’élément inachevé.",
        "O prazo para responder expirou, por isso a sua última resposta não foi aplicada. Os itens concluídos não voltarão a ser criados; execute o Vozudi Ridi novamente para o item por concluir.",
        "这次补充信息已过期，刚才的回答没有应用。已完成的项目不会重复创建；请为未完成的项目重新运行 Vozudi Ridi。",
        "回答の受付時間が過ぎたため、最後の回答は反映されませんでした。完了した項目は再作成されません。未完了の項目は Vozudi Ridi をもう一度実行してください。",
        "답변 가능 시간이 지나 마지막 답변이 적용되지 않았습니다. 완료된 항목은 다시 만들어지지 않으니, 완료되지 않은 항목은 Vozudi Ridi를 다시 실행하세요." };
    static const Row catalogChanged { "Available apps changed. Check the connection and try again.",
        "Las apps disponibles cambiaron. Revisa la conexión e inténtalo de nuevo.",
        "Die verfügbaren Apps haben sich geändert. Prüfe die Verbindung und versuche es erneut.",
        "Les apps disponibles ont changé. Vérifiez la connexion, puis réessayez.",
        "As apps disponíveis mudaram. Verifique a ligação e tente novamente.",
        "可用 App 已发生变化。请检查连接后重试。",
        "利用できるアプリが変わりました。接続を確認してからもう一度お試しください。",
        "사용 가능한 앱이 바뀌었습니다. 연결을 확인한 뒤 다시 시도하세요." };
    static const Row invalidBinding { "The current plan for this command could not be applied. Run the command again.",
        "No se pudo aplicar el plan actual de este comando. Vuelve a ejecutar el comando.",
        "Der aktuelle Plan für diesen Befehl konnte nicht angewendet werden. Führe den Befehl erneut aus.",
        "Le plan actuel de cette commande n’a pas pu être appliqué. Relancez la commande.",
        "Não foi possível aplicar o plano atual deste comando. Execute o comando novamente.",
        "无法继续应用这条指令的当前计划。请重新执行这条指令。",
        "このコマンドの現在の計画を適用できませんでした。もう一度コマンドを実行してください。",
        "이 명령의 현재 계획을 적용하지 못했습니다. 명령을 다시 실행하세요." };
    static const Row invalidEvent { "That answer could not be applied. Run the command again.",
        "No se pudo aplicar esa respuesta. Vuelve a ejecutar el comando.",
        "Diese Antwort konnte nicht übernommen werden. Führe den Befehl erneut aus.",
        "Cette réponse n’a pas pu être appliquée. Relancez la commande.",
        "Não foi possível aplicar essa resposta. Execute o comando novamente.",
        "无法应用这个回答。请重新执行这条指令。",
        "その回答を適用できませんでした。もう一度コマンドを実行してください。",
        "이 답변을 적용하지 못했습니다. 명령을 다시 실행하세요." };
    using Operational = VoiceWorkflowOperationalFailureKind;
    switch (kind()) {
    case ErrorKind::invalidCustomValue:
        return interface_language::textInRow(language, invalidCustomValue);
    case ErrorKind::stale:
        return interface_language::textInRow(language, stale);
    case ErrorKind::integrityExpired:
        return interface_language::textInRow(language, integrityExpired);
    case ErrorKind::catalogChanged:
        return interface_language::textInRow(language, catalogChanged);
    case ErrorKind::invalidBinding:
        return interface_language::textInRow(language, invalidBinding);
    case ErrorKind::invalidEvent:
        return interface_language::textInRow(language, invalidEvent);
    case ErrorKind::planningServiceUnavailable:
        return voice_workflow_failure::message(Operational::planningUnavailable, language);
    case ErrorKind::authenticationRequired:
        return voice_workflow_failure::message(Operational::authenticationRequired, language);
    case ErrorKind::accessDenied:
        return voice_workflow_failure::message(Operational::accessDenied, language);
    case ErrorKind::rateLimited:
        return voice_workflow_failure::message(Operational::rateLimited, language);
    case ErrorKind::failed:
        break;
    }
    return voice_workflow_failure::message(Operational::unavailable, language);
}

QString VoiceWorkflowResolutionServiceError::errorDescription() const
{
    return message(InterfaceLanguage::english);
}

} // namespace venkal
