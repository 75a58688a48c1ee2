#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"

#include <array>
#include <initializer_list>

namespace venkal {

using Phase = OnboardingVozudiRidiLifecycle::Phase;

void OnboardingVozudiRidiLifecycle::arm(const QUuid& agent)
{
    if (agentID == agent)
        return;
    phase = Phase::teaching;
    activationID = QUuid::createUuid();
    agentID = agent;
    recordingID.reset();
    processingTaskID.reset();
    runID.reset();
}

void OnboardingVozudiRidiLifecycle::recordingStarted(
    const QUuid& recording, const std::optional<QUuid>& agent, const QUuid& activation)
{
    if (!agentID || !agent || *agent != *agentID || activation != activationID)
        return;
    phase = Phase::recording;
    recordingID = recording;
    processingTaskID.reset();
    runID.reset();
}

void OnboardingVozudiRidiLifecycle::recordingEnded(const QUuid& recording, bool cancelled)
{
    if (recordingID != recording || phase != Phase::recording)
        return;
    phase = cancelled ? Phase::cancelled : Phase::failed;
}

void OnboardingVozudiRidiLifecycle::processingStarted(const QUuid& recording, const QUuid& task)
{
    if (recordingID != recording || phase != Phase::recording)
        return;
    phase = Phase::processing;
    processingTaskID = task;
}

void OnboardingVozudiRidiLifecycle::processingEnded(const QUuid& recording, bool cancelled)
{
    if (recordingID != recording || phase != Phase::processing)
        return;
    phase = cancelled ? Phase::cancelled : Phase::failed;
    runID.reset();
}

void OnboardingVozudiRidiLifecycle::processingCancelled(const QUuid& task)
{
    if (processingTaskID != task || !recordingID)
        return;
    processingEnded(*recordingID, true);
}

void OnboardingVozudiRidiLifecycle::bindRun(const QUuid& recording, const QString& run)
{
    if (recordingID != recording || phase != Phase::processing)
        return;
    runID = run;
}

void OnboardingVozudiRidiLifecycle::previewChanged(const QString& run, PreviewConfirmState state)
{
    if (!holdsRun(run) || phase == Phase::completed)
        return;
    phase = phaseForConfirmState(state);
}

void OnboardingVozudiRidiLifecycle::previewCancelled(const QString& run)
{
    if (!holdsRun(run))
        return;
    switch (phase) {
    case Phase::executing:
    case Phase::confirmationUnknown:
    case Phase::outcomeUnknown:
    case Phase::completed:
        // The confirmation may have taken effect: a closed preview does not undo it.
        return;
    default:
        break;
    }
    phase = Phase::cancelled;
    runID.reset();
}

void OnboardingVozudiRidiLifecycle::observeEffects(
    const QString& run, const QList<EffectReceipt>& receipts, const QSet<QString>& outcomeIDs, bool settled)
{
    if (!holdsRun(run) || phase == Phase::completed)
        return;
    phase = phaseForEffects(receipts, outcomeIDs, settled);
}

Phase OnboardingVozudiRidiLifecycle::phaseForConfirmState(PreviewConfirmState state)
{
    switch (state) {
    case PreviewConfirmState::idle:
        return Phase::awaitingConfirmation;
    case PreviewConfirmState::submitting:
        return Phase::confirming;
    case PreviewConfirmState::unknown:
    case PreviewConfirmState::persistenceFailed:
        return Phase::confirmationUnknown;
    case PreviewConfirmState::invalidReceipt:
    case PreviewConfirmState::stale:
    case PreviewConfirmState::failed:
        return Phase::failed;
    case PreviewConfirmState::confirmed:
        return Phase::awaitingExecution;
    }
    return Phase::failed;
}

Phase OnboardingVozudiRidiLifecycle::phaseForEffects(
    const QList<EffectReceipt>& receipts, const QSet<QString>& outcomeIDs, bool settled)
{
    const Phase running = settled ? Phase::outcomeUnknown : Phase::executing;
    if (outcomeIDs.isEmpty())
        return running;
    QList<VoiceCommandEffectState> states;
    QSet<QString> seen;
    for (const EffectReceipt& receipt : receipts) {
        if (!outcomeIDs.contains(receipt.outcomeID))
            continue;
        states.append(receipt.state);
        seen.insert(receipt.outcomeID);
    }
    // A receipt missing, or one outcome reported twice, leaves the outcome open.
    if (seen != outcomeIDs || states.size() != outcomeIDs.size())
        return running;
    const auto any = [&](std::initializer_list<VoiceCommandEffectState> wanted) {
        for (VoiceCommandEffectState state : states) {
            for (VoiceCommandEffectState one : wanted) {
                if (state == one)
                    return true;
            }
        }
        return false;
    };
    using State = VoiceCommandEffectState;
    if (any({ State::outcomeUnknown }))
        return Phase::outcomeUnknown;
    if (any({ State::prepared, State::dispatching }))
        return running;
    if (any({ State::created, State::accepted }))
        return Phase::completed;
    if (any({ State::failedBeforeWrite, State::failed }))
        return Phase::failed;
    return Phase::cancelled;
}

QString OnboardingVozudiRidiLifecycle::statusText(Phase phase, InterfaceLanguage language)
{
    using Row = std::array<const char*, 8>;
    static constexpr Row awaitingConfirmation { "Review and confirm the actions in Vozudi Ridi.",
        "Revisa y confirma las acciones en Vozudi Ridi.", "Prüfe und bestätige die Aktionen in Vozudi Ridi.",
        "Vérifiez et confirmez les actions dans Vozudi Ridi.", "Revise e confirme as ações no Vozudi Ridi.",
        "请在 Vozudi Ridi 中查看并确认操作。", "Vozudi Ridi で操作を確認してください。",
        "Vozudi Ridi에서 작업을 검토하고 확인하세요." };
    static constexpr Row confirming { "Confirming…", "Confirmando…", "Wird bestätigt…", "Confirmation…", "Confirmando…",
        "确认中…", "確認中…", "확인 중…" };
    static constexpr Row creating { "Creating and checking…", "Creando y comprobando…", "Wird erstellt und geprüft…",
        "Création et vérification…", "Criando e verificando…", "创建并核对中…", "作成して確認中…", "생성 및 확인 중…" };
    static constexpr Row confirmationUnknown { "Confirmation pending", "Confirmación pendiente", "Bestätigung ausstehend",
        "Confirmation en attente", "Confirmação pendente", "确认待核实", "確認待ち", "확인 대기" };
    static constexpr Row outcomeUnknown { "Unverified · Check app", "Sin verificar · Ver app", "Ungeprüft · App prüfen",
        "Non vérifié · Voir l’app", "Não verificado · Ver app", "待核实 · 查看 App", "未確認 · Appで確認", "미확인 · 앱 확인" };
    static constexpr Row failed { "This attempt ended. Try again or continue.",
        "Este intento terminó. Vuelve a intentarlo o continúa.",
        "Dieser Versuch ist beendet. Versuche es erneut oder fahre fort.",
        "Cette tentative est terminée. Réessayez ou continuez.", "Esta tentativa terminou. Tente novamente ou continue.",
        "本次尝试已结束。可以重试或继续。", "今回の試行は終了しました。再試行するか、次に進んでください。",
        "이번 시도가 종료되었습니다. 다시 시도하거나 계속하세요." };
    static constexpr Row cancelled { "Cancelled", "Cancelado", "Abgebrochen", "Annulé", "Cancelado", "已取消",
        "キャンセル済み", "취소됨" };
    switch (phase) {
    case Phase::teaching:
    case Phase::recording:
    case Phase::processing:
    case Phase::completed:
        return {};
    case Phase::awaitingConfirmation:
        return interface_language::textInRow(language, awaitingConfirmation);
    case Phase::confirming:
        return interface_language::textInRow(language, confirming);
    case Phase::awaitingExecution:
    case Phase::executing:
        return interface_language::textInRow(language, creating);
    case Phase::confirmationUnknown:
        return interface_language::textInRow(language, confirmationUnknown);
    case Phase::outcomeUnknown:
        return interface_language::textInRow(language, outcomeUnknown);
    case Phase::failed:
        return interface_language::textInRow(language, failed);
    case Phase::cancelled:
        return interface_language::textInRow(language, cancelled);
    }
    return {};
}

} // namespace venkal
