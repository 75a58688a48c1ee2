#include "voice-workflows/clarification/voice_workflow_field_clarification_presenter.h"

#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-workflows/answers/voice_workflow_calendar_resolution.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <array>
#include <utility>

namespace venkal {

namespace {

using Presentation = VoiceWorkflowClarificationHUDPresentation;
using Row = std::array<const char*, 8>;

constexpr Row kTooFewChoices { "There aren't enough reliable choices. Enter the correct full command.",
    "No hay suficientes opciones fiables. Escribe el comando completo correcto.",
    "Es gibt nicht genug verlässliche Auswahlmöglichkeiten. Gib den richtigen vollständigen Befehl ein.",
    "Il n’y a pas assez de choix fiables. Saisissez la commande complète correcte.",
    "Não há opções fiáveis suficientes. Introduza o comando completo correto.", "没有足够的合理候选项，请输入正确的完整指令。",
    "信頼できる候補が足りません。正しいコマンド全体を入力してください。",
    "신뢰할 수 있는 선택지가 부족합니다. 올바른 전체 명령을 입력하세요." };
constexpr Row kAddOneDetail { "Add one detail", "Añade un dato", "Eine Angabe ergänzen", "Ajoutez une précision",
    "Adicione um detalhe", "补充一项信息", "情報を1つ追加してください", "정보 하나를 추가하세요" };
constexpr Row kEnterFullCommand { "Enter the correct full command", "Escribe el comando completo correcto",
    "Richtigen vollständigen Befehl eingeben", "Saisissez la commande complète correcte",
    "Introduza o comando completo correto", "输入正确的完整指令", "正しいコマンド全体を入力", "올바른 전체 명령 입력" };
constexpr Row kEnterSomethingElse { "Enter something else…", "Escribe otra cosa…", "Etwas anderes eingeben…",
    "Saisissez autre chose…", "Introduza outra coisa…", "输入其他内容…", "別の内容を入力…", "다른 내용 입력…" };
constexpr Row kSomethingElseAction { "Something else…", "Otra cosa…", "Etwas anderes…", "Autre chose…", "Outra coisa…",
    "其他内容…", "その他の内容…", "다른 내용…" };
constexpr Row kAnotherApp { "Another app…", "Otra app…", "Andere App…", "Une autre app…", "Outra app…", "其他 App…",
    "別のアプリ…", "다른 앱…" };
constexpr Row kSomethingElse { "Something else…", "Otra cosa…", "Etwas anderes…", "Autre chose…", "Outra coisa…", "其他…",
    "その他…", "기타…" };
constexpr Row kSkipField { "Skip this field", "Omitir este campo", "Dieses Feld überspringen", "Ignorer ce champ",
    "Ignorar este campo", "跳过此项", "この項目をスキップ", "이 항목 건너뛰기" };
constexpr Row kRemove { "Remove this", "Quitar esto", "Dies entfernen", "Retirer ceci", "Remover isto", "移除这项",
    "これを削除", "이 항목 제거" };
constexpr Row kCancel { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消", "キャンセル", "취소" };
constexpr Row kContinue { "Continue", "Continuar", "Weiter", "Continuer", "Continuar", "继续", "続ける", "계속" };

const QString kContractVersion = QStringLiteral("venkal.voice-command.v2");

// What one render derives from the open question, never stored.
struct Derived {
    std::optional<VoiceWorkflowResolutionRequest> request;
    std::optional<VoiceWorkflowExecutionSession> session;
    bool versionedSessionMode = false;
    std::optional<VoiceWorkflowFieldClarification> clarification;
    QList<VoiceWorkflowResolutionOption> options;
    bool tooFewChoices = false;
    std::optional<VoiceCommandV2ClarificationItem> bundleItem;
};

bool isChoiceKind(const QString& kind)
{
    return kind == QLatin1String("action_choice") || kind == QLatin1String("destination_choice")
        || kind == QLatin1String("transcript_choice");
}

Derived derive(const VoiceWorkflowPendingFieldClarification& pending, const std::optional<VoiceWorkflowExecutionSession>& parked)
{
    Derived derived;
    derived.request = voice_workflow_pending::resolutionRequestOf(pending);
    if (parked && parked->runID == pending.runID)
        derived.session = parked;
    const bool contractSession = derived.session && derived.session->usesVoiceCommandV2HUDContract();
    derived.versionedSessionMode = derived.request && derived.request->hasVersionedResolutionContext() && contractSession;
    if (pending.step && !derived.versionedSessionMode)
        derived.clarification = pending.step->clarification;
    if (derived.request) {
        const QList<VoiceWorkflowResolutionOption> grounded = derived.request->groundedOptions();
        if (grounded.size() >= 2)
            derived.options = grounded;
        derived.tooFewChoices = isChoiceKind(derived.request->kind) && derived.options.isEmpty()
            && !derived.request->hasVersionedResolutionContext();
        if (pending.response && pending.response->workflow.outcomeContractVersion == kContractVersion
            && pending.response->workflow.clarificationBundle) {
            for (const VoiceCommandV2ClarificationItem& item : pending.response->workflow.clarificationBundle->items) {
                if (item.itemID == derived.request->id) {
                    derived.bundleItem = item;
                    break;
                }
            }
        }
    }
    return derived;
}

} // namespace

VoiceWorkflowFieldClarificationPresenter::VoiceWorkflowFieldClarificationPresenter(
    VoiceWorkflowFieldClarificationHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
}

VoiceWorkflowFieldClarificationPresenter::~VoiceWorkflowFieldClarificationPresenter() = default;

InterfaceLanguage VoiceWorkflowFieldClarificationPresenter::language() const
{
    return m_host.interfaceLanguage ? m_host.interfaceLanguage() : InterfaceLanguage::english;
}

QString VoiceWorkflowFieldClarificationPresenter::lifecycleID(const VoiceWorkflowPendingFieldClarification& pending)
{
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending);
    const std::optional<VoiceWorkflowResolutionIdentity> identity = voice_workflow_pending::resolutionIdentityOf(pending);
    const QString subject = request ? request->id : (pending.step ? pending.step->id : QString());
    return QStringLiteral("voice_workflow_field_clarification_") + pending.runID.toString(QUuid::WithoutBraces).toUpper()
        + QLatin1Char('_') + subject + QLatin1Char('_') + QString::number(identity ? identity->lifecycleGeneration : 0);
}

VoiceWorkflowClarificationHUDPresentation VoiceWorkflowFieldClarificationPresenter::presentation(
    const VoiceWorkflowPendingFieldClarification& pending)
{
    const InterfaceLanguage lang = language();
    const auto text = [lang](const Row& row) { return interface_language::textInRow(lang, row); };
    const Derived derived = derive(pending, m_host.pendingSession ? m_host.pendingSession() : std::nullopt);
    const std::optional<VoiceWorkflowResolutionRequest>& request = derived.request;

    QString question;
    if (derived.tooFewChoices)
        question = text(kTooFewChoices);
    else if (derived.bundleItem && m_host.bundleItemQuestion)
        question = m_host.bundleItemQuestion(*request, *derived.bundleItem);
    else if (request)
        question = request->prompt;
    else if (derived.clarification)
        question = derived.clarification->prompt;
    else
        question = text(kAddOneDetail);

    QString placeholder;
    const auto hasContent = [](const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); };
    if (derived.tooFewChoices) {
        placeholder = text(kEnterFullCommand);
    } else if (derived.versionedSessionMode) {
        if (derived.bundleItem && m_host.bundleItemPlaceholder)
            placeholder = m_host.bundleItemPlaceholder(*derived.bundleItem, *request);
        else if (!derived.bundleItem && hasContent(request->inputHint))
            placeholder = *request->inputHint;
        else
            placeholder = text(kEnterSomethingElse);
    }
    if (placeholder.isEmpty() && !derived.tooFewChoices && !derived.versionedSessionMode && !derived.options.isEmpty()) {
        if (request->kind == QLatin1String("action_choice"))
            placeholder = text(kSomethingElseAction);
        else if (request->kind == QLatin1String("destination_choice"))
            placeholder = text(kAnotherApp);
        else if (request->kind == QLatin1String("transcript_choice"))
            placeholder = text(kEnterFullCommand);
    }
    if (placeholder.isEmpty() && !derived.tooFewChoices && !derived.versionedSessionMode) {
        const QDateTime now = m_host.now ? m_host.now() : QDateTime::currentDateTime();
        if (derived.clarification && derived.clarification->field == QLatin1String("start_date") && pending.step)
            placeholder = voiceWorkflowCalendarDateInputHint(lang, pending.step->calendarDateClarificationAllowsToday(now));
        else if (request && request->inputHint)
            placeholder = *request->inputHint;
        else if (derived.clarification && derived.clarification->inputHint)
            placeholder = *derived.clarification->inputHint;
        else
            placeholder = text(kSomethingElse);
    }

    Presentation shown;
    shown.interfaceLanguage = lang;
    shown.surface = VoiceWorkflowPresentationSurface::voiceCommand;
    shown.surfaceTitle = VoiceWorkflowPresentationAssets::displayName(
        derived.session && derived.session->contentActionContext ? VoiceWorkflowPresentationSurface::contentActions
                                                                 : VoiceWorkflowPresentationSurface::voiceCommand,
        lang);
    shown.question = question;
    shown.validationMessage = pending.validationMessage;
    for (int index = 0; index < derived.options.size(); ++index) {
        const VoiceWorkflowResolutionOption& option = derived.options[index];
        shown.options.append({ option.id.isEmpty() ? QStringLiteral("option_") + QString::number(index) : option.id,
            option.label, option.subtitle });
    }
    shown.selectedIndex = pending.selectedOptionIndex;
    shown.inputText = pending.input;
    shown.inputPlaceholder = placeholder;
    shown.allowsCustomInput = request ? request->allowCustom : true;
    if (request && !request->required && request->skipAction == QLatin1String("skip_optional_field"))
        shown.skipTitle = text(kSkipField);
    if (request && pending.response && request->allowsOutcomeRemoval(pending.response->workflow.steps.size()))
        shown.removeTitle = text(kRemove);
    shown.cancelTitle = text(kCancel);
    shown.continueTitle = text(kContinue);
    shown.lifecycleID = lifecycleID(pending);

    // Every callback carries the question as drawn: a late event from a replaced panel finds
    // another run or lifecycle and changes nothing.
    const QPointer<VoiceWorkflowFieldClarificationPresenter> weak(this);
    const QUuid runID = pending.runID;
    const std::optional<VoiceWorkflowResolutionIdentity> identity = voice_workflow_pending::resolutionIdentityOf(pending);
    shown.onOptionSelect = [weak, runID, identity](int index) {
        if (weak)
            weak->selectVoiceWorkflowClarificationOption(index, runID, identity);
    };
    shown.onSelectionChange = [weak, runID, identity](int index) {
        if (weak)
            weak->updateVoiceWorkflowClarificationSelection(index, runID, identity);
    };
    shown.onTextChange = [weak, pending](const QString& typed) {
        if (weak)
            weak->updateVoiceWorkflowClarificationInput(pending, typed);
    };
    const auto answer = [weak, runID, identity](VoiceWorkflowFieldClarificationHost::Answer VoiceWorkflowFieldClarificationHost::*which) {
        return [weak, runID, identity, which] {
            if (weak && weak->m_host.*which)
                (weak->m_host.*which)(runID, identity);
        };
    };
    shown.onSubmit = answer(&VoiceWorkflowFieldClarificationHost::confirm);
    if (shown.skipTitle)
        shown.onSkip = answer(&VoiceWorkflowFieldClarificationHost::skipOptionalField);
    if (shown.removeTitle)
        shown.onRemove = answer(&VoiceWorkflowFieldClarificationHost::removeStep);
    shown.onCancel = [weak, runID, identity] {
        if (weak && weak->m_host.cancel)
            weak->m_host.cancel(runID, identity, QStringLiteral("user_canceled"), true);
    };
    return shown;
}

void VoiceWorkflowFieldClarificationPresenter::renderVoiceWorkflowFieldClarificationHUD()
{
    if (!m_host.panels)
        return;
    const std::optional<VoiceWorkflowPendingFieldClarification> pending = m_host.panels->pendingVoiceWorkflowFieldClarification();
    if (!pending)
        return;
    if (m_host.transitionAuthorizationFailureIfNeeded
        && m_host.transitionAuthorizationFailureIfNeeded(pending->runID, pending->step ? pending->step->id : QString()))
        return;
    const Presentation shown = presentation(*pending);
    if (m_host.runtimeStatus)
        m_host.runtimeStatus->setStatusMessage(pending->validationMessage ? *pending->validationMessage : shown.question);
    if (m_host.statusHUD)
        m_host.statusHUD->hide(StatusHUDController::DismissReason::manual);
    if (m_host.clarificationHUD)
        m_host.clarificationHUD->show(shown);
}

bool VoiceWorkflowFieldClarificationPresenter::keepsOption(
    int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    if (!m_host.panels)
        return false;
    std::optional<VoiceWorkflowPendingFieldClarification> pending = m_host.panels->pendingVoiceWorkflowFieldClarification();
    if (!pending || pending->runID != expectedRunID || !voice_workflow_pending::answersResolution(expectedIdentity, *pending))
        return false;
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(*pending);
    if (!request)
        return false;
    const qsizetype grounded = request->groundedOptions().size();
    const qsizetype count = grounded >= 2 ? grounded : 0;
    if (index < 0 || index >= count)
        return false;
    pending->selectedOptionIndex = index;
    pending->input.clear();
    pending->validationMessage.reset();
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
    return true;
}

void VoiceWorkflowFieldClarificationPresenter::selectVoiceWorkflowClarificationOption(
    int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    if (keepsOption(index, expectedRunID, expectedIdentity) && m_host.confirm)
        m_host.confirm(expectedRunID, expectedIdentity);
}

void VoiceWorkflowFieldClarificationPresenter::updateVoiceWorkflowClarificationSelection(
    int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    keepsOption(index, expectedRunID, expectedIdentity);
}

void VoiceWorkflowFieldClarificationPresenter::updateVoiceWorkflowClarificationInput(
    const VoiceWorkflowPendingFieldClarification& drawnFor, const QString& text)
{
    if (!m_host.panels)
        return;
    std::optional<VoiceWorkflowPendingFieldClarification> pending = m_host.panels->pendingVoiceWorkflowFieldClarification();
    if (!pending || pending->runID != drawnFor.runID
        || !voice_workflow_pending::answersResolution(voice_workflow_pending::resolutionIdentityOf(drawnFor), *pending))
        return;
    pending->input = text;
    pending->validationMessage.reset();
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
}

} // namespace venkal

#include "moc_voice_workflow_field_clarification_presenter.cpp"
