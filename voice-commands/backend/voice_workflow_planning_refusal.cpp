#include "voice-commands/backend/voice_workflow_planning_refusal.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/text/server_display_text.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_operational_failure_kind.h"
#include "app/workflows/voice_workflow_plan_service_error.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"

namespace venkal {

namespace {

using Kind = VoiceWorkflowOperationalFailureKind;

VoiceWorkflowPlanServiceError asPlanServiceError(const VoiceWorkflowPlanningRefusal& refusal)
{
    VoiceWorkflowPlanServiceError error;
    error.code = refusal.code;
    error.statusCode = refusal.statusCode;
    return error;
}

bool planningServiceDown(int statusCode)
{
    return statusCode == 408 || (statusCode >= 500 && statusCode <= 599);
}

} // namespace

std::optional<VoiceWorkflowPlanningRefusal> VoiceWorkflowPlanningRefusal::of(const VoiceCommandPreviewBackendFailure& failure)
{
    VoiceWorkflowPlanningRefusal refusal;
    if (const auto* service = failure.as<FirebaseAuthenticatedServiceError>()) {
        if (service->kind() != FirebaseAuthenticatedServiceKind::voiceWorkflowPlan
            || service->errorCase() != FirebaseAuthenticatedServiceError::Case::serverError || !service->server())
            return std::nullopt;
        const FirebaseAuthenticatedServiceError::ServerFailure& server = *service->server();
        refusal.statusCode = server.statusCode;
        refusal.detail = server.detail;
        // Only a code the answer's body names: the server's message alone is no code.
        if (const std::optional<QString> code = FirebaseAuthenticatedServiceError::parseServerErrorCode(server.detail, std::nullopt))
            refusal.code = code->trimmed();
        return refusal;
    }
    if (const auto* plan = failure.as<VoiceWorkflowPlanServiceError>()) {
        refusal.code = plan->code;
        refusal.statusCode = plan->statusCode;
        return refusal;
    }
    return std::nullopt;
}

QString VoiceWorkflowPlanningRefusal::message(InterfaceLanguage language) const
{
    const QString normal = voice_workflow_failure::normalizedCode(code);
    if (normal == QLatin1String("no_ready_notes_app")) {
        static const std::array<const char*, 8> noNotesApp {
            "No notes app is ready for Vozudi Ridi. Start Gnote once, then run Vozudi Ridi again.",
            "Ninguna app de notas está lista para Vozudi Ridi. Abre Gnote una vez y vuelve a ejecutar Vozudi Ridi.",
            "Für Vozudi Ridi ist keine Notiz-App bereit. Starte Gnote einmal und führe Vozudi Ridi erneut aus.",
            "Aucune app de notes n’est prête pour Vozudi Ridi. Lancez Gnote une fois, puis relancez Vozudi Ridi.",
            "Nenhuma app de notas está pronta para o Vozudi Ridi. Abra o Gnote uma vez e execute o Vozudi Ridi novamente.",
            "没有可供 Vozudi Ridi 使用的笔记 app。请先启动一次 Gnote，然后重新运行 Vozudi Ridi。",
            "Vozudi Ridi で使えるメモアプリがありません。Gnote を一度起動してから、もう一度 Vozudi Ridi を実行してください。",
            "Vozudi Ridi에서 사용할 수 있는 메모 앱이 없습니다. Gnote를 한 번 실행한 뒤 Vozudi Ridi를 다시 실행하세요." };
        return interface_language::textInRow(language, noNotesApp);
    }
    // Trying again cannot help a version the planner no longer serves.
    if (voice_workflow_failure::asksForUpdate(code, statusCode))
        return interface_language::localized(language, QStringLiteral("当前版本的 Venkal 无法再使用 Vozudi Ridi。请更新 Venkal 后重新运行 Vozudi Ridi。"),
            QStringLiteral("This version of Venkal can no longer use Vozudi Ridi. Update Venkal, then run Vozudi Ridi again."));
    const Kind kind = voice_workflow_failure::classify(code, statusCode);
    if (kind != Kind::unavailable)
        return voice_workflow_failure::message(kind, language);
    // The planner is down (a 503 "voice_command_preview_unavailable", any 5xx, or it gave up in
    // time): the instruction lacked nothing, another run can succeed.
    if (planningServiceDown(statusCode))
        return voice_workflow_failure::message(Kind::planningUnavailable, language);
    if (const std::optional<QString> said = firebaseLocalizedServerMessage(detail, language))
        return ServerDisplayText::message(*said);
    return voice_workflow_failure::message(Kind::unavailable, language);
}

std::optional<QString> VoiceWorkflowPlanningRefusal::title(InterfaceLanguage language) const
{
    if (!voice_workflow_failure::asksForUpdate(code, statusCode) && voice_workflow_failure::normalizedCode(code) == QLatin1String("no_ready_notes_app"))
        return interface_language::localized(language, QStringLiteral("启动 Gnote"), QStringLiteral("Start Gnote"));
    return voice_workflow_failure::actionTitle(code, statusCode, language);
}

QString VoiceWorkflowPlanningRefusal::analyticsCode() const
{
    return asPlanServiceError(*this).stableCode();
}

std::optional<QString> VoiceWorkflowPlanningRefusal::serverDebugDetail() const
{
    return asPlanServiceError(*this).diagnosticDetail() + QStringLiteral("\nstatus: ") + QString::number(statusCode);
}

} // namespace venkal
