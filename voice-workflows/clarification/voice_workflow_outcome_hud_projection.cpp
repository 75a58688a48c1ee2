#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"

#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using TextRow = std::array<const char*, 8>;
using State = VoiceWorkflowOutcomeEffectState;

QString text(InterfaceLanguage language, const TextRow& row)
{
    return interface_language::textInRow(language, row);
}

// "Completed {0}/{1}. …" with the succeeded count as {0} and the row count as {1}; Japanese and
// Korean name the total first.
QString header(InterfaceLanguage language, qsizetype succeeded, qsizetype total)
{
    static constexpr TextRow row {
        "Completed {0}/{1}. App writes are independent; Venkal provides no cross-app undo.",
        "Completado {0}/{1}. Las escrituras en cada app son independientes; Venkal no ofrece deshacer entre apps.",
        "Abgeschlossen {0}/{1}. Schreibvorgänge in Apps sind unabhängig; Venkal bietet kein app-übergreifendes Rückgängig.",
        "Terminé {0}/{1}. Les écritures dans chaque app sont indépendantes ; Venkal ne propose pas d’annulation entre apps.",
        "Concluído {0}/{1}. As gravações em cada app são independentes; o Venkal não oferece desfazer entre apps.",
        "已完成 {0}/{1}。每个 App 的写入彼此独立；Venkal 不提供跨 App 撤销。",
        "{1} 件中 {0} 件完了。各アプリへの書き込みは独立しており、Venkal はアプリをまたいだ取り消しを提供しません。",
        "{1}개 중 {0}개 완료. 각 앱의 쓰기는 서로 독립적이며, Venkal은 앱 간 실행 취소를 제공하지 않습니다." };
    return text(language, row)
        .replace(QStringLiteral("{0}"), QString::number(succeeded))
        .replace(QStringLiteral("{1}"), QString::number(total));
}

QString titlePrefix(InterfaceLanguage language)
{
    static constexpr TextRow row { "Outcome ", "Resultado ", "Ergebnis ", "Résultat ", "Resultado ", "结果 ", "結果 ", "결과 " };
    return text(language, row);
}

} // namespace

QString VoiceWorkflowOutcomeHUDProjection::stateLabel(State state, InterfaceLanguage language)
{
    static constexpr TextRow ready { "Ready", "Listo", "Bereit", "Prêt", "Pronto", "可执行", "実行可能", "실행 가능" };
    static constexpr TextRow awaiting { "Needs information", "Falta información", "Angaben fehlen", "Informations requises",
        "Falta informação", "等待补充", "情報が必要", "정보 필요" };
    static constexpr TextRow blocked { "Blocked", "Bloqueado", "Blockiert", "Bloqué", "Bloqueado", "已阻止", "ブロック済み", "차단됨" };
    static constexpr TextRow dispatching { "Writing", "Escribiendo", "Wird geschrieben", "Écriture en cours", "Gravando", "写入中",
        "書き込み中", "쓰는 중" };
    static constexpr TextRow succeeded { "Completed", "Completado", "Abgeschlossen", "Terminé", "Concluído", "已完成", "完了",
        "완료" };
    static constexpr TextRow failed { "Failed before writing", "Falló antes de escribir", "Vor dem Schreiben fehlgeschlagen",
        "Échec avant l’écriture", "Falhou antes de gravar", "写入前失败", "書き込み前に失敗", "쓰기 전에 실패" };
    static constexpr TextRow unknown { "Outcome unknown", "Resultado desconocido", "Ergebnis unbekannt", "Résultat inconnu",
        "Resultado desconhecido", "结果不确定", "結果不明", "결과 불확실" };
    static constexpr TextRow removed { "Removed", "Eliminado", "Entfernt", "Supprimé", "Removido", "已移除", "削除済み", "제거됨" };
    static constexpr TextRow canceled { "Canceled", "Cancelado", "Abgebrochen", "Annulé", "Cancelado", "已取消", "キャンセル済み",
        "취소됨" };
    switch (state) {
    case State::ready: return text(language, ready);
    case State::awaitingClarification: return text(language, awaiting);
    case State::blocked: return text(language, blocked);
    case State::dispatching: return text(language, dispatching);
    case State::succeeded: return text(language, succeeded);
    case State::failedBeforeEffect: return text(language, failed);
    case State::outcomeUnknown: return text(language, unknown);
    case State::removed: return text(language, removed);
    case State::canceled: return text(language, canceled);
    }
    return {};
}

VoiceWorkflowOutcomeHUDProjection VoiceWorkflowOutcomeHUDProjection::make(const QList<VoiceWorkflowPlanStep>& steps,
    const VoiceWorkflowLedgerStatuses& ledgerStatuses, const QStringList& removedOutcomeIDs, InterfaceLanguage language)
{
    QList<VoiceWorkflowPlanStep> ordered = steps;
    std::stable_sort(ordered.begin(), ordered.end(), [](const VoiceWorkflowPlanStep& a, const VoiceWorkflowPlanStep& b) {
        return a.index != b.index ? a.index < b.index : a.id < b.id;
    });
    const QString prefix = titlePrefix(language);
    VoiceWorkflowOutcomeHUDProjection projection;
    const auto append = [&](const QString& outcomeID, State state) {
        Row row;
        row.outcomeID = outcomeID;
        row.ordinal = int(projection.rows.size()) + 1;
        row.state = state;
        row.title = prefix + QString::number(row.ordinal);
        row.stateLabel = stateLabel(state, language);
        projection.rows.append(row);
    };
    QSet<QString> stepIDs;
    for (const VoiceWorkflowPlanStep& step : ordered) {
        stepIDs.insert(step.id);
        const auto status = ledgerStatuses.constFind(step.id);
        append(step.id,
            voice_workflow_outcome_projection::projectedEffectState(
                step, status == ledgerStatuses.constEnd() ? std::nullopt : std::optional(*status)));
    }
    for (const QString& removed : removedOutcomeIDs) {
        if (!stepIDs.contains(removed))
            append(removed, State::removed);
    }
    projection.aggregate = voice_workflow_outcome_projection::project(ordered, ledgerStatuses, removedOutcomeIDs);
    const qsizetype succeeded = std::count_if(
        projection.rows.cbegin(), projection.rows.cend(), [](const Row& row) { return row.state == State::succeeded; });
    QStringList lines { header(language, succeeded, projection.rows.size()) };
    for (const Row& row : projection.rows)
        lines.append(row.title + QStringLiteral(": ") + row.stateLabel);
    projection.summary = lines.join(QLatin1Char('\n'));
    return projection;
}

VoiceWorkflowUnknownOutcomeHUDCopy VoiceWorkflowUnknownOutcomeHUDCopy::localized(InterfaceLanguage language)
{
    static constexpr TextRow title { "Write result unknown", "Resultado de escritura desconocido", "Schreibergebnis unbekannt",
        "Résultat d’écriture inconnu", "Resultado da gravação desconhecido", "写入结果不确定", "書き込み結果が不明です",
        "쓰기 결과를 알 수 없음" };
    static constexpr TextRow detail {
        "This write may have completed. Venkal will not retry it. Stop the remaining outcomes, or continue only outcomes proven to be unrelated.",
        "Es posible que esta escritura se haya completado. Venkal no la reintentará. Detén los resultados restantes o continúa solo con los que se ha demostrado que no están relacionados.",
        "Dieser Schreibvorgang ist möglicherweise abgeschlossen. Venkal wiederholt ihn nicht. Stoppe die übrigen Ergebnisse oder setze nur nachweislich unabhängige fort.",
        "Cette écriture a peut-être abouti. Venkal ne la réessaiera pas. Arrêtez les résultats restants ou poursuivez seulement ceux dont l’indépendance est prouvée.",
        "Esta gravação pode ter sido concluída. O Venkal não vai repeti-la. Pare os resultados restantes ou continue apenas os comprovadamente não relacionados.",
        "此写入可能已经完成。Venkal 不会重试；你可以停止剩余结果，或仅继续有独立性证明的结果。",
        "この書き込みは完了している可能性があります。Venkal は再試行しません。残りの結果を停止するか、無関係と確認できた結果だけを続けてください。",
        "이 쓰기는 이미 완료되었을 수 있습니다. Venkal은 다시 시도하지 않습니다. 남은 결과를 중지하거나, 관련이 없다고 확인된 결과만 계속하세요." };
    static constexpr TextRow stop { "Stop remaining", "Detener los restantes", "Übrige stoppen", "Arrêter le reste",
        "Parar os restantes", "停止剩余结果", "残りを停止", "남은 결과 중지" };
    static constexpr TextRow unrelated { "Continue unrelated", "Continuar los no relacionados", "Unabhängige fortsetzen",
        "Poursuivre les indépendants", "Continuar os não relacionados", "继续无关结果", "無関係な結果を続行", "관련 없는 결과 계속" };
    return { text(language, title), text(language, detail), text(language, stop), text(language, unrelated) };
}

} // namespace venkal
