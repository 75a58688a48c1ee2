#include "voice-workflows/execution/voice_workflow_execution_texts.h"

#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"

#include <array>

namespace venkal::voice_workflow_execution_texts {

namespace {

using Row = std::array<const char*, 8>;

QString pair(InterfaceLanguage language, const char* chinese, const char* english)
{
    return interface_language::localized(language, QString::fromUtf8(chinese), QString::fromUtf8(english));
}

} // namespace

QString unknownEndingTitle(InterfaceLanguage language)
{
    static constexpr Row row { "The result is still unknown", "El resultado sigue siendo incierto",
        "Das Ergebnis ist weiterhin unbekannt", "Le résultat reste inconnu", "O resultado continua incerto",
        "结果仍不确定", "結果はまだ不明です", "결과가 아직 확실하지 않음" };
    return interface_language::textInRow(language, row);
}

QString unknownEndingDetail(InterfaceLanguage language)
{
    static constexpr Row row {
        "Venkal did not retry the uncertain write. Check the destination app for the result.",
        "Venkal no volvió a intentar la escritura incierta. Comprueba el resultado en la app de destino.",
        "Venkal hat den unsicheren Schreibvorgang nicht wiederholt. Prüfe das Ergebnis in der Ziel-App.",
        "Venkal n’a pas réessayé l’écriture incertaine. Vérifiez le résultat dans l’app de destination.",
        "O Venkal não repetiu a gravação incerta. Verifique o resultado no app de destino.",
        "Venkal 没有重试不确定的写入。请在目标 App 中核对结果。",
        "Venkal は不明な書き込みを再試行していません。対象アプリで結果を確認してください。",
        "Venkal은 결과가 불확실한 쓰기를 다시 시도하지 않았습니다. 대상 앱에서 결과를 확인하세요." };
    return interface_language::textInRow(language, row);
}

QString closedRunTitle(VoiceWorkflowAggregateOutcomeStatus aggregate, InterfaceLanguage language)
{
    static constexpr Row completed { "Done", "Listo", "Fertig", "Terminé", "Concluído", "完成", "完了", "완료" };
    static constexpr Row partial { "Some outcomes completed", "Algunos resultados se completaron",
        "Einige Ergebnisse wurden abgeschlossen", "Certains résultats sont terminés", "Alguns resultados foram concluídos",
        "部分结果已完成", "一部の結果が完了しました", "일부 결과 완료" };
    static constexpr Row canceled { "Vozudi Ridi canceled", "Vozudi Ridi cancelado", "Vozudi Ridi abgebrochen",
        "Vozudi Ridi annulé", "Vozudi Ridi cancelado", "Vozudi Ridi 已取消", "Vozudi Ridi をキャンセルしました",
        "Vozudi Ridi가 취소되었습니다" };
    static constexpr Row failed { "Outcomes were not written", "Los resultados no se escribieron",
        "Ergebnisse wurden nicht geschrieben", "Les résultats n’ont pas été écrits", "Os resultados não foram gravados",
        "结果未写入", "結果は書き込まれませんでした", "결과가 기록되지 않음" };
    switch (aggregate) {
    case VoiceWorkflowAggregateOutcomeStatus::completed: return interface_language::textInRow(language, completed);
    case VoiceWorkflowAggregateOutcomeStatus::partiallyCompleted: return interface_language::textInRow(language, partial);
    case VoiceWorkflowAggregateOutcomeStatus::canceled: return interface_language::textInRow(language, canceled);
    default: return interface_language::textInRow(language, failed);
    }
}

QString nothingCreatedYet(InterfaceLanguage language)
{
    return pair(language, "还没有创建任何内容。请输入新的完整指令，我会继续完成。",
        "Nothing has been created yet. Enter a complete new instruction and I’ll continue.");
}

QString outcomeSummary(const QList<VoiceWorkflowPlanStep>& steps, const VoiceWorkflowLedgerStatuses& statuses,
    const QStringList& removedOutcomeIDs, InterfaceLanguage language)
{
    return VoiceWorkflowOutcomeHUDProjection::make(steps, statuses, removedOutcomeIDs, language).summary;
}

QString planChanged(InterfaceLanguage language)
{
    return pair(language, "计划内容已变化，请重新输入需要完成的动作。",
        "The plan changed. Enter the action you still want completed.");
}

QString invalidOption(InterfaceLanguage language)
{
    static constexpr Row row { "Vozudi Ridi returned an invalid option. Say the complete command again.",
        "Vozudi Ridi devolvió una opción no válida. Vuelve a decir el comando completo.",
        "Vozudi Ridi hat eine ungültige Option zurückgegeben. Sprich den vollständigen Befehl erneut.",
        "Vozudi Ridi a renvoyé une option non valide. Répétez la commande complète.",
        "O Vozudi Ridi devolveu uma opção inválida. Diga novamente o comando completo.",
        "Vozudi Ridi 返回了无效选项。请重新说出完整指令。",
        "Vozudi Ridi から無効な選択肢が返されました。完全な指示をもう一度話してください。",
        "Vozudi Ridi가 잘못된 옵션을 반환했습니다. 전체 명령을 다시 말해 주세요." };
    return interface_language::textInRow(language, row);
}

QString stepContent(InterfaceLanguage language)
{
    return pair(language, "请重新输入这一步的完整内容。", "Enter the complete content for this step again.");
}

QString invalidDestinationRequest(InterfaceLanguage language)
{
    static constexpr Row row {
        "Vozudi Ridi returned an invalid destination request. Say the complete command again to avoid an incorrect action.",
        "Vozudi Ridi devolvió una solicitud de destino no válida. Vuelve a decir el comando completo para evitar una acción incorrecta.",
        "Vozudi Ridi hat eine ungültige Zielanfrage zurückgegeben. Sprich den vollständigen Befehl erneut, um eine falsche Aktion zu vermeiden.",
        "Vozudi Ridi a renvoyé une demande de destination non valide. Répétez la commande complète pour éviter une action incorrecte.",
        "O Vozudi Ridi devolveu um pedido de destino inválido. Diga novamente o comando completo para evitar uma ação incorreta.",
        "Vozudi Ridi 返回了无效的目标选择请求。为避免错误执行，请重新说出完整指令。",
        "Vozudi Ridi から無効な保存先リクエストが返されました。誤った操作を防ぐため、完全な指示をもう一度話してください。",
        "Vozudi Ridi가 잘못된 대상 요청을 반환했습니다. 잘못된 작업을 방지하려면 전체 명령을 다시 말해 주세요." };
    return interface_language::textInRow(language, row);
}

QString noDestination(InterfaceLanguage language)
{
    return pair(language, "当前没有可用的目标 App。连接或启用目标后重试，也可以输入新的完整指令。",
        "No destination app is currently available. Connect or enable it and retry, or enter a complete new instruction.");
}

QString destinationAgain(InterfaceLanguage language)
{
    return pair(language, "请重新指定要写入的 App。", "Specify the app to write to again.");
}

QString describeAgain(InterfaceLanguage language)
{
    static constexpr Row row { "Describe what you want to create again.", "Describe de nuevo lo que quieres crear.",
        "Beschreibe erneut, was erstellt werden soll.", "Décrivez à nouveau ce que vous voulez créer.",
        "Descreva novamente o que deseja criar.", "请重新说明要创建什么。", "作成したい内容をもう一度説明してください。",
        "만들려는 내용을 다시 설명해 주세요." };
    return interface_language::textInRow(language, row);
}

QString confirmAgain(InterfaceLanguage language)
{
    return pair(language, "请重新确认要执行的动作。", "Confirm the actions to run again.");
}

QString executionStateChanged(InterfaceLanguage language)
{
    return pair(language, "执行状态发生变化。你可以重试，或输入新的完整指令继续。",
        "Execution state changed. Retry or enter a complete new instruction to continue.");
}

QString stepStillProcessing(InterfaceLanguage language)
{
    return pair(language, "当前步骤仍在处理中；完成后会继续这条指令。",
        "The current step is still processing; this command will continue when it finishes.");
}

QString enterMissingDetail(InterfaceLanguage language)
{
    return pair(language, "请输入缺少的信息。", "Enter the missing detail.");
}

QString enterCompleteContent(InterfaceLanguage language)
{
    return pair(language, "请输入你希望继续创建的完整内容。", "Enter the complete content you want to create.");
}

QString taskStillProcessing(InterfaceLanguage language)
{
    return pair(language, "当前任务仍在处理中，请稍后再次继续。", "The current task is still processing. Continue again shortly.");
}

QString finishAction(InterfaceLanguage language)
{
    static constexpr Row row { "Finish ⎋", "Terminar ⎋", "Beenden ⎋", "Terminer ⎋", "Concluir ⎋", "结束 ⎋", "終了 ⎋",
        "종료 ⎋" };
    return interface_language::textInRow(language, row);
}

QString retryAction(InterfaceLanguage language)
{
    static constexpr Row row { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试",
        "再試行", "다시 시도" };
    return interface_language::textInRow(language, row);
}

QString continueRemainingAction(InterfaceLanguage language)
{
    static constexpr Row row { "Continue remaining actions ↵", "Continuar con las acciones restantes ↵",
        "Verbleibende Aktionen fortsetzen ↵", "Poursuivre les actions restantes ↵", "Continuar as ações restantes ↵",
        "继续剩余动作 ↵", "残りのアクションを続行 ↵", "남은 작업 계속 ↵" };
    return interface_language::textInRow(language, row);
}

QString continueAnswerAction(InterfaceLanguage language)
{
    static constexpr Row row { "Continue ↵", "Continuar ↵", "Weiter ↵", "Continuer ↵", "Continuar ↵", "继续 ↵",
        "続行 ↵", "계속 ↵" };
    return interface_language::textInRow(language, row);
}

QString newInstructionSubmitAction(InterfaceLanguage language)
{
    static constexpr Row row { "New instruction ↵", "Nueva instrucción ↵", "Neue Anweisung ↵", "Nouvelle instruction ↵",
        "Nova instrução ↵", "新指令 ↵", "新しい指示 ↵", "새 지시 ↵" };
    return interface_language::textInRow(language, row);
}

QString newInstructionAction(InterfaceLanguage language)
{
    static constexpr Row row { "New instruction", "Nueva instrucción", "Neue Anweisung", "Nouvelle instruction",
        "Nova instrução", "新指令", "新しい指示", "새 지시" };
    return interface_language::textInRow(language, row);
}

QString stopRemainingAction(InterfaceLanguage language)
{
    static constexpr Row row { "Stop remaining", "Detener el resto", "Restliche stoppen", "Arrêter le reste",
        "Parar o restante", "停止其余", "残りを停止", "나머지 중지" };
    return interface_language::textInRow(language, row);
}

QString continueUnrelatedAction(InterfaceLanguage language)
{
    static constexpr Row row { "Continue unrelated", "Continuar lo no relacionado", "Unabhängige fortsetzen",
        "Poursuivre le reste indépendant", "Continuar o não relacionado", "继续无关项", "無関係な項目を続行",
        "관련 없는 항목 계속" };
    return interface_language::textInRow(language, row);
}

} // namespace venkal::voice_workflow_execution_texts
