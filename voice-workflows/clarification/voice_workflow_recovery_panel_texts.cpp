#include "voice-workflows/clarification/voice_workflow_recovery_panel_texts.h"

#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"

#include <array>

namespace venkal::voice_workflow_recovery_panel_texts {

namespace {

using Row = std::array<const char*, 8>;

QString inRow(InterfaceLanguage language, const Row& row)
{
    return interface_language::textInRow(language, row);
}

// The two counts go into one template, each language keeping its own word order.
QString filled(const QString& pattern, int first, int second)
{
    return pattern.arg(QString::number(first), QString::number(second));
}

} // namespace

QString planRetryTitle(InterfaceLanguage language)
{
    static constexpr Row row { "Partly completed — safe retry available", "Completado en parte: reintento seguro disponible",
        "Teilweise abgeschlossen – sicherer Neuversuch möglich", "Terminé en partie — nouvel essai sûr disponible",
        "Concluído em parte — nova tentativa segura disponível", "部分完成，可安全重试", "一部完了 — 安全に再試行できます",
        "일부 완료 — 안전하게 다시 시도할 수 있음" };
    return inRow(language, row);
}

QString planRetryDetail(int completed, int remaining, InterfaceLanguage language)
{
    static constexpr Row row { "%1 action(s) completed. Retry runs only the %2 action(s) not yet successful.",
        "%1 acción(es) completada(s). El reintento solo ejecuta la(s) %2 acción(es) que aún no tuvieron éxito.",
        "%1 Aktion(en) abgeschlossen. Der Neuversuch führt nur die %2 noch nicht erfolgreiche(n) Aktion(en) aus.",
        "%1 action(s) terminée(s). Le nouvel essai n’exécute que la ou les %2 action(s) pas encore réussie(s).",
        "%1 ação(ões) concluída(s). A nova tentativa executa apenas a(s) %2 ação(ões) ainda sem sucesso.",
        "已完成 %1 个动作。重试只会执行 %2 个尚未成功的动作。",
        "%1 件のアクションが完了しました。再試行では、まだ成功していない %2 件のアクションだけを実行します。",
        "%1개 작업을 완료했습니다. 다시 시도하면 아직 성공하지 않은 %2개 작업만 실행합니다." };
    return filled(inRow(language, row), completed, remaining);
}

QString planRetryCloseAction(InterfaceLanguage language)
{
    static constexpr Row row { "Close", "Cerrar", "Schließen", "Fermer", "Fechar", "关闭", "閉じる", "닫기" };
    return inRow(language, row);
}

QString planRetryUnfinishedAction(InterfaceLanguage language)
{
    static constexpr Row row { "Retry unfinished only", "Reintentar solo lo pendiente", "Nur Unerledigtes erneut versuchen",
        "Réessayer seulement l’inachevé", "Tentar de novo só o que falta", "仅重试未完成", "未完了のみ再試行",
        "미완료 항목만 다시 시도" };
    return inRow(language, row);
}

QString recoveryTitle(VoiceWorkflowExecutionRecoveryKind kind, InterfaceLanguage language)
{
    using Kind = VoiceWorkflowExecutionRecoveryKind;
    static constexpr Row missingInformation { "More information needed", "Se necesita más información",
        "Weitere Angaben erforderlich", "Informations supplémentaires requises", "São necessárias mais informações",
        "需要补充信息", "追加の情報が必要です", "추가 정보 필요" };
    static constexpr Row connectorUnavailable { "Destination app unavailable", "App de destino no disponible",
        "Ziel-App nicht verfügbar", "App de destination indisponible", "App de destino indisponível", "目标 App 暂不可用",
        "対象アプリを利用できません", "대상 앱을 사용할 수 없음" };
    static constexpr Row authenticationRequired { "Sign-in required", "Es necesario iniciar sesión", "Anmeldung erforderlich",
        "Connexion requise", "É necessário iniciar sessão", "需要重新登录", "サインインが必要です", "로그인 필요" };
    static constexpr Row accessDenied { "Access unavailable", "Acceso no disponible", "Kein Zugriff",
        "Accès indisponible", "Acesso indisponível", "当前账号或设备无权访问", "アクセスできません", "액세스할 수 없음" };
    static constexpr Row rateLimited { "Too many requests", "Demasiadas solicitudes", "Zu viele Anfragen",
        "Trop de demandes", "Pedidos em excesso", "请求过于频繁", "リクエストが多すぎます", "요청이 너무 많음" };
    static constexpr Row planningServiceUnavailable { "Vozudi Ridi service unavailable", "Servicio de Vozudi Ridi no disponible",
        "Vozudi Ridi-Dienst nicht verfügbar", "Service Vozudi Ridi indisponible", "Serviço do Vozudi Ridi indisponível",
        "Vozudi Ridi 服务暂时不可用", "Vozudi Ridi サービスを利用できません", "Vozudi Ridi 서비스를 사용할 수 없음" };
    static constexpr Row invalidPlan { "Run Vozudi Ridi again", "Vuelve a ejecutar Vozudi Ridi", "Vozudi Ridi erneut ausführen",
        "Relancez Vozudi Ridi", "Execute o Vozudi Ridi novamente", "请重新运行 Vozudi Ridi", "Vozudi Ridi をもう一度実行してください",
        "Vozudi Ridi를 다시 실행하세요" };
    static constexpr Row multipleOutcomes { "Use Vozudi Ridi", "Usa Vozudi Ridi", "Vozudi Ridi verwenden", "Utilisez Vozudi Ridi",
        "Use o Vozudi Ridi", "请改用 Vozudi Ridi", "Vozudi Ridi を使ってください", "Vozudi Ridi를 사용하세요" };
    static constexpr Row policyBlocked { "This action can’t be run directly", "Esta acción no se puede ejecutar directamente",
        "Diese Aktion kann nicht direkt ausgeführt werden", "Cette action ne peut pas être exécutée directement",
        "Esta ação não pode ser executada diretamente", "这个动作不能直接执行", "このアクションは直接実行できません",
        "이 작업은 바로 실행할 수 없습니다" };
    static constexpr Row stepOverflow { "More actions remain", "Quedan más acciones", "Weitere Aktionen ausstehend",
        "D’autres actions restent à faire", "Ainda há ações pendentes", "还有动作待处理", "まだ残りのアクションがあります",
        "남은 작업이 있습니다" };
    static constexpr Row retryableFailure { "This step isn’t complete", "Este paso no está completo",
        "Dieser Schritt ist nicht abgeschlossen", "Cette étape n’est pas terminée", "Esta etapa não está concluída",
        "这一步尚未完成", "このステップは完了していません", "이 단계가 완료되지 않았습니다" };
    static constexpr Row noAction { "Add or revise the instruction", "Añade o revisa la instrucción",
        "Anweisung ergänzen oder ändern", "Complétez ou modifiez l’instruction", "Adicione ou revise a instrução",
        "请补充或修改指令", "指示を追加または修正してください", "지시를 추가하거나 수정하세요" };
    switch (kind) {
    case Kind::missingInformation: return inRow(language, missingInformation);
    case Kind::connectorUnavailable: return inRow(language, connectorUnavailable);
    case Kind::authenticationRequired: return inRow(language, authenticationRequired);
    case Kind::accessDenied: return inRow(language, accessDenied);
    case Kind::rateLimited: return inRow(language, rateLimited);
    case Kind::planningServiceUnavailable: return inRow(language, planningServiceUnavailable);
    case Kind::invalidPlan: return inRow(language, invalidPlan);
    case Kind::multipleOutcomes: return inRow(language, multipleOutcomes);
    case Kind::policyBlocked: return inRow(language, policyBlocked);
    case Kind::stepOverflow: return inRow(language, stepOverflow);
    case Kind::retryableFailure: return inRow(language, retryableFailure);
    case Kind::outcomeUnknown: return VoiceWorkflowUnknownOutcomeHUDCopy::localized(language).title;
    case Kind::noAction: return inRow(language, noAction);
    }
    return inRow(language, retryableFailure);
}

QString missingDetailPlaceholder(InterfaceLanguage language)
{
    static constexpr Row row { "Enter the missing detail", "Introduce el dato que falta", "Fehlende Angabe eingeben",
        "Saisissez l’information manquante", "Insira a informação em falta", "输入缺少的信息", "不足している情報を入力",
        "누락된 정보를 입력하세요" };
    return inRow(language, row);
}

QString completeInstructionPlaceholder(InterfaceLanguage language)
{
    static constexpr Row row { "Enter the complete create instruction", "Introduce la instrucción de creación completa",
        "Vollständige Erstellungsanweisung eingeben", "Saisissez l’instruction de création complète",
        "Insira a instrução de criação completa", "输入完整的创建指令", "作成の指示をすべて入力", "전체 생성 지시를 입력하세요" };
    return inRow(language, row);
}

} // namespace venkal::voice_workflow_recovery_panel_texts
