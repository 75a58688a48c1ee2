#include "voice-command-flow/voice_command_clarification_bundle.h"

#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

const QString kContractV2 = QStringLiteral("venkal.voice-command.v2");

constexpr Row kHeading { "Complete {0} required details once", "Completa {0} datos necesarios de una vez",
    "{0} erforderliche Angaben einmal ergänzen", "Renseignez {0} informations en une fois",
    "Preencha {0} detalhes necessários de uma vez", "一次补齐 {0} 项必要信息", "必要な {0} 項目を一度に入力",
    "필수 정보 {0}개를 한 번에 입력" };
constexpr Row kDateExample { "For example: tomorrow or 2026-08-05", "Ej.: mañana o 2026-08-05", "Z. B. morgen oder 2026-08-05",
    "Ex. : demain ou 2026-08-05", "Ex.: amanhã ou 2026-08-05", "例如：明天或 2026-08-05", "例：明日、2026-08-05",
    "예: 내일 또는 2026-08-05" };
constexpr Row kTimeExample { "For example: 15:00 or 1 hour", "Ej.: 15:00 o 1 hora", "Z. B. 15:00 oder 1 Stunde",
    "Ex. : 15:00 ou 1 heure", "Ex.: 15:00 ou 1 hora", "例如：15:00 或 1 小时", "例：15:00、1時間", "예: 15:00 또는 1시간" };
constexpr Row kMissingDetail { "Enter the missing detail", "Introduce el dato que falta", "Fehlende Angabe eingeben",
    "Saisir l’information manquante", "Insira o detalhe ausente", "输入缺少的信息", "不足している情報を入力", "누락된 정보 입력" };
constexpr Row kSurfaceTitle { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale", "Comandos de voz", "语音指令",
    "音声コマンド", "음성 명령" };
constexpr Row kCancel { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消", "キャンセル", "취소" };
constexpr Row kContinue { "Complete and continue", "Completar y continuar", "Vervollständigen und fortfahren",
    "Terminer et continuer", "Concluir e continuar", "完成并继续", "入力して続ける", "완료하고 계속" };
constexpr Row kInvalidBundle {
    "Vozudi Ridi returned an incomplete clarification bundle. Nothing was written; say the complete command again.",
    "Vozudi Ridi devolvió un conjunto de aclaraciones incompleto. No se escribió nada; vuelve a decir el comando completo.",
    "Vozudi Ridi hat ein unvollständiges Rückfragenpaket zurückgegeben. Es wurde nichts geschrieben; sprich den vollständigen "
    "Befehl erneut.",
    "Vozudi Ridi a renvoyé un ensemble de précisions incomplet. Rien n’a été écrit ; répétez la commande complète.",
    "O Vozudi Ridi devolveu um conjunto de esclarecimentos incompleto. Nada foi gravado; diga novamente o comando completo.",
    "Vozudi Ridi 返回的补充信息不完整。没有写入任何内容；请重新说出完整指令。",
    "Vozudi Ridi から不完全な確認情報が返されました。書き込みは行われていません。完全な指示をもう一度話してください。",
    "Vozudi Ridi가 불완전한 확인 정보 묶음을 반환했습니다. 아무것도 작성되지 않았습니다. 전체 명령을 다시 말해 주세요." };

} // namespace

bool VoiceCommandClarificationBundle::isEligible(const VoiceWorkflowWorkflow& workflow)
{
    return workflow.outcomeContractVersion == kContractV2 && workflow.clarificationBundle
        && workflow.clarificationBundle->items.size() >= 2;
}

std::variant<VoiceCommandClarificationBundle::Invalid, VoiceCommandClarificationBundle::Prepared>
VoiceCommandClarificationBundle::prepare(const VoiceWorkflowWorkflow& workflow, InterfaceLanguage language)
{
    if (!workflow.clarificationBundle)
        return Invalid {};
    const VoiceCommandV2ClarificationBundle& bundle = *workflow.clarificationBundle;

    // Each item with the request of its own id, in bundle order. Requests that share an id are
    // not told apart: the first one is the item's.
    QHash<QString, VoiceWorkflowResolutionRequest> requests;
    for (const VoiceWorkflowResolutionRequest& request : workflow.resolutionRequests) {
        if (!requests.contains(request.id))
            requests.insert(request.id, request);
    }
    QList<std::pair<VoiceCommandV2ClarificationItem, VoiceWorkflowResolutionRequest>> paired;
    for (const VoiceCommandV2ClarificationItem& item : bundle.items) {
        if (const auto found = requests.constFind(item.itemID); found != requests.constEnd())
            paired.append({ item, *found });
    }
    Invalid invalid;
    if (!paired.isEmpty())
        invalid.stepID = paired.first().second.stepID;
    if (paired.size() != bundle.items.size())
        return invalid;
    QSet<QString> distinct;
    for (const auto& [item, request] : paired) {
        distinct.insert(request.id);
        if (!request.hasVersionedResolutionContext())
            return invalid;
    }
    if (distinct.size() != bundle.items.size())
        return invalid;
    const VoiceWorkflowResolutionRequest& first = paired.first().second;
    const auto step = std::find_if(workflow.steps.cbegin(), workflow.steps.cend(),
        [&](const VoiceWorkflowPlanStep& candidate) { return candidate.id == first.stepID; });
    if (step == workflow.steps.cend())
        return invalid;

    Prepared prepared;
    prepared.firstRequest = first;
    prepared.step = *step;
    prepared.lifecycleID = lifecycleID(bundle);
    QSet<QString> outcomes;
    QMap<QString, qint64> reasons;
    for (const auto& [item, request] : paired) {
        BundleItem card;
        card.id = item.itemID;
        card.question = VoiceCommandPreviewCopy::clarificationQuestion(request.kind, request.field, item.fieldName,
            VoiceCommandPreviewCopy::affectedActionKinds(item.outcomeIDs, workflow.steps), language);
        for (const VoiceWorkflowResolutionOption& option : request.groundedOptions())
            card.options.append({ option.optionID, option.label, option.subtitle });
        card.inputPlaceholder = inputPlaceholder(item, request, language);
        card.allowsCustomInput = request.allowCustom;
        prepared.cards.append(card);
        for (const QString& outcome : item.outcomeIDs)
            outcomes.insert(outcome);
        ++reasons[item.reasonCode];
    }
    prepared.heading = heading(prepared.cards.size(), language);
    prepared.itemCount = bundle.items.size();
    prepared.affectedOutcomeCount = outcomes.size();
    QStringList counted;
    for (auto reason = reasons.cbegin(); reason != reasons.cend(); ++reason)
        counted.append(QStringLiteral("%1:%2").arg(reason.key()).arg(reason.value()));
    prepared.reasonCounts = counted.join(QLatin1Char(','));
    return prepared;
}

QString VoiceCommandClarificationBundle::lifecycleID(const VoiceCommandV2ClarificationBundle& bundle)
{
    return QStringLiteral("voice_command_bundle_%1_%2").arg(bundle.bundleID).arg(bundle.planRevision);
}

QString VoiceCommandClarificationBundle::inputPlaceholder(
    const VoiceCommandV2ClarificationItem& item, const VoiceWorkflowResolutionRequest& request, InterfaceLanguage language)
{
    // A hint naming a token or a provider is the backend's own vocabulary, never shown.
    const QString hint = request.inputHint.value_or(QString()).trimmed();
    if (!hint.isEmpty() && !hint.contains(QLatin1String("_token")) && !hint.contains(QLatin1String("provider")))
        return hint;
    if (item.answerMode == QLatin1String("date"))
        return interface_language::textInRow(language, kDateExample);
    if (item.answerMode == QLatin1String("time") || item.answerMode == QLatin1String("duration"))
        return interface_language::textInRow(language, kTimeExample);
    return interface_language::textInRow(language, kMissingDetail);
}

QString VoiceCommandClarificationBundle::heading(qsizetype count, InterfaceLanguage language)
{
    return interface_language::textInRow(language, kHeading).replace(QStringLiteral("{0}"), QString::number(count));
}

QString VoiceCommandClarificationBundle::invalidBundleMessage(InterfaceLanguage language)
{
    return interface_language::textInRow(language, kInvalidBundle);
}

VoiceCommandClarificationBundle::PanelTexts VoiceCommandClarificationBundle::panelTexts(InterfaceLanguage language)
{
    return { interface_language::textInRow(language, kSurfaceTitle), interface_language::textInRow(language, kCancel),
        interface_language::textInRow(language, kContinue) };
}

} // namespace venkal
