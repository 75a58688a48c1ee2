#include "smart-actions/reply/smart_reply_flow.h"

#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/backend_diagnostics_parameters.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_task_handle.h"
#include "app/hub/hub_user_data_state.h"
#include "app/permissions/permissions_manager.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "catalog/agent_text_execution_configuration.h"
#include "app/localization/text_characters.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/routes/smart_text_clients.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "learning/dictionary/personal_dictionary_engine.h"
#include "smart-actions/flow/recording_toggle_refusal.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/flow/text_run_failure.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

namespace venkal {

Q_LOGGING_CATEGORY(smartReplyFlowLog, "venkal.smart-reply")

using interface_language::localized;

namespace {

// The assistant's name goes into the texts as written, never into a catalog key.
QString named(InterfaceLanguage language, const QString& chinese, const QString& english, const QString& name)
{
    QString text = localized(language, chinese, english);
    return text.replace(QStringLiteral("{0}"), name);
}

QString placeholderText(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("输入或选中想要回复的消息"), QStringLiteral("Type or select the message you want to reply to"));
}

QString replyStyleName(SmartReplyStyle style)
{
    return rawValue(style);
}

} // namespace

SmartReplyFlow::SmartReplyFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_clock(m_dependencies.clock ? m_dependencies.clock : RecordingClock::system())
{
}

SmartReplyFlow::~SmartReplyFlow() = default;

void SmartReplyFlow::attach(AppState& hub)
{
    m_hub = &hub;
}

InterfaceLanguage SmartReplyFlow::language() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

void SmartReplyFlow::setStatusMessage(const QString& message)
{
    m_hub->runtimeStatus().setStatusMessage(message);
}

std::optional<ExpressionAgent> SmartReplyFlow::orderedAgent(const QUuid& id) const
{
    return m_hub ? m_hub->expressionAgent(id) : std::nullopt;
}

void SmartReplyFlow::armCooldown()
{
    m_hub->panels().setSmartReplyTriggerCooldownUntil(m_clock->now().addMSecs(600));
}

void SmartReplyFlow::toggleBuiltInSmartReply(const QUuid& agentID)
{
    if (!m_hub)
        return;
    if (const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID))
        QCoro::connect(toggle(*agent), this, [] { });
}

void SmartReplyFlow::dismissSmartReplyDraft()
{
    if (!m_hub)
        return;
    // A pending delayed close would otherwise land on whatever the panel shows next.
    if (const std::optional<HubTaskHandle> dismissing = m_hub->panels().smartReplyDismissTask()) {
        dismissing->cancel();
        m_hub->panels().setSmartReplyDismissTask(std::nullopt);
    }
    m_hub->panels().setSmartReplyDraft(std::nullopt);
    m_hub->panels().setSmartReplyResult(std::nullopt);
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
}

void SmartReplyFlow::dismissSmartReplyResultHUD()
{
    if (!m_hub)
        return;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    armCooldown();
    m_hub->panels().setSmartReplyResult(std::nullopt);
    if (!m_hub->panels().smartReplyDraft() && m_dependencies.panel)
        m_dependencies.panel->hide();
}

QCoro::Task<std::optional<QString>> SmartReplyFlow::readSelection()
{
    if (m_dependencies.readSelection) {
        QCoro::Task<std::optional<QString>> reading = m_dependencies.readSelection();
        co_return co_await std::move(reading);
    }
    if (!m_hub || !m_hub->selectedTextReader())
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> reading = m_hub->selectedTextReader()->readSelectedText(true, false);
    co_return co_await std::move(reading);
}

QCoro::Task<void> SmartReplyFlow::toggle(ExpressionAgent agent)
{
    QPointer<SmartReplyFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    const InterfaceLanguage lang = language();
    if (const std::optional<QDateTime> cooldown = panels.smartReplyTriggerCooldownUntil(); cooldown && *cooldown > m_clock->now())
        co_return;
    if (refusedWhileRecording(*m_hub, lang, agent.name))
        co_return;
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::busyRefusal(lang));
        if (m_dependencies.recordingControl)
            m_dependencies.recordingControl->presentBusyInterruptionToast();
        co_return;
    }
    bool trusted = false;
    if (m_dependencies.isAccessibilityTrusted) {
        QCoro::Task<bool> asking = m_dependencies.isAccessibilityTrusted();
        trusted = co_await std::move(asking);
    } else if (PermissionsManager* permissions = m_hub->permissionsManager()) {
        QCoro::Task<bool> asking = permissions->accessibilityTrust(false);
        trusted = co_await std::move(asking);
    }
    if (!self || !m_hub)
        co_return;
    {
        QCoro::Task<void> refresh = m_hub->refreshPermissions(false, QStringLiteral("status_refresh"), false);
        co_await std::move(refresh);
        if (!self || !m_hub)
            co_return;
    }
    if (!trusted) {
        setStatusMessage(named(lang, QStringLiteral("{0} 需要辅助功能权限来读取选中文本并写回回复。"),
            QStringLiteral("{0} needs Accessibility to read the selected text and insert the reply."), agent.name));
        const QString title = localized(lang, QStringLiteral("缺少辅助功能权限"), QStringLiteral("Accessibility permission missing."));
        const QString detail = named(lang, QStringLiteral("请先为 Venkal 开启辅助功能权限，然后再使用{0}。"),
            QStringLiteral("Allow Accessibility for Venkal before using {0}."), agent.name);
        m_hub->errorCenter().recordAppError(title, detail, QStringLiteral("general"), std::nullopt, {});
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = detail;
        m_hub->statusHUD().show(std::move(presentation), 2.6, true);
        co_return;
    }
    // Clear the way; closing an earlier result arms the cool-down against a doubled press.
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    if (ProfessionalAssistantFlowHubService* assistant = m_hub->services().professionalAssistantFlow.get()) {
        assistant->dismissProfessionalAssistantDraft();
        assistant->dismissProfessionalAssistantResultHUD();
    }
    dismissSmartReplyResultHUD();
    m_hub->recording().setVoiceInsertFallbackState(std::nullopt);
    m_hub->voiceInsertFallbackHUD().hide();

    if (panels.smartReplyDraft() && panels.smartReplyDraft()->agentID == agent.id) {
        QCoro::Task<void> submitting = submit(agent);
        co_await std::move(submitting);
        co_return;
    }
    QCoro::Task<std::optional<QString>> reading = readSelection();
    const std::optional<QString> selection = co_await std::move(reading);
    if (!self || !m_hub)
        co_return;
    const QString message = selection.value_or(QString());
    panels.setSmartReplyDraft(SmartReplyDraftState { agent.id, message, AgentDraftTextSource::automatic });
    AnalyticsParameters opened = m_hub->analyticsAgentParameters(agent);
    opened[QStringLiteral("selection_present")] = AnalyticsValue(!message.isEmpty());
    opened[QStringLiteral("text_source")] = AnalyticsValue(message.isEmpty() ? QStringLiteral("empty") : QStringLiteral("selected_text"));
    opened[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_reply_hud"));
    m_hub->analytics().logEvent(QStringLiteral("smart_reply_draft_open"), opened);
    qCInfo(smartReplyFlowLog) << "draft opened, message length" << TextCharacters::count(message);
    if (!message.isEmpty())
        setStatusMessage(named(lang, QStringLiteral("已捕获待回复消息。按 Enter 或再次按下快捷键即可用 {0} 生成回复。"),
            QStringLiteral("Captured the message. Press Enter or the shortcut again to draft a reply with {0}."), agent.name));
    else
        setStatusMessage(localized(lang, QStringLiteral("未检测到选中文本。请直接在状态栏里输入要回复的消息。"),
            QStringLiteral("No selected text found. Type the message you want to reply to in the HUD.")));
    presentSmartReplyDraftHUD(false, std::nullopt, std::nullopt);
}

QCoro::Task<void> SmartReplyFlow::submit(ExpressionAgent agent)
{
    QPointer<SmartReplyFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    panels.cancelSmartReplyIntent();
    std::optional<SmartReplyDraftState> draft = panels.smartReplyDraft();
    if (!draft || draft->agentID != agent.id)
        co_return;
    const InterfaceLanguage lang = language();
    // Busy first: closing the draft before a run that cannot start would lose what was typed.
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::busyRefusal(lang));
        if (m_dependencies.recordingControl)
            m_dependencies.recordingControl->presentBusyInterruptionToast();
        co_return;
    }
    if (draft->sourceMessage.trimmed().isEmpty() && draft->textSource == AgentDraftTextSource::automatic) {
        QCoro::Task<std::optional<QString>> reading = readSelection();
        const std::optional<QString> selection = co_await std::move(reading);
        if (!self || !m_hub)
            co_return;
        draft = m_hub->panels().smartReplyDraft();
        if (!draft || draft->agentID != agent.id)
            co_return;
        if (selection) {
            draft->sourceMessage = *selection;
            draft->textSource = AgentDraftTextSource::automatic;
            m_hub->panels().setSmartReplyDraft(draft);
        }
    }
    if (draft->sourceMessage.trimmed().isEmpty()) {
        setStatusMessage(localized(lang, QStringLiteral("请先输入内容，或选中要回复的消息。"),
            QStringLiteral("Type a message first, or select the message you want to reply to.")));
        presentSmartReplyDraftHUD(true, placeholderText(lang),
            localized(lang, QStringLiteral("在状态栏里输入内容，或先选中消息，再按 Enter 或快捷键生成回复。"),
                QStringLiteral("Type in the HUD, or select a message first, then press Enter or the shortcut again.")));
        co_return;
    }
    const QString message = draft->sourceMessage;
    AnalyticsParameters submitted = m_hub->analyticsAgentParameters(agent);
    submitted[QStringLiteral("text_source")] = AnalyticsValue(
        draft->textSource == AgentDraftTextSource::manual ? QStringLiteral("hud_manual") : QStringLiteral("selected_text"));
    submitted[QStringLiteral("input_len")] = AnalyticsValue(qint64(TextCharacters::count(message)));
    submitted[QStringLiteral("reply_style")] = AnalyticsValue(replyStyleName(
        AgentTextExecutionConfiguration::reply(agent, std::nullopt).style));
    submitted[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_reply"));
    submitted[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_reply_hud"));
    m_hub->analytics().logEvent(QStringLiteral("smart_reply_submit"), submitted);
    if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
        m_hub->analytics().logEvent(QStringLiteral("official_agent_submitted"), submitted);
    dismissSmartReplyDraft();
    QCoro::Task<void> running = runBuiltInSmartReply(agent, message);
    co_await std::move(running);
}

std::pair<std::optional<QString>, bool> SmartReplyFlow::smartReplyHUDPreview(const QString& text, InterfaceLanguage language)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { std::nullopt, false };
    const QString collapsed = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    const bool multiLine = trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r'));
    const qsizetype collapsedCount = TextCharacters::count(collapsed);
    if (!multiLine && collapsedCount < 93)
        return { std::nullopt, false };
    const QString snippet
        = collapsedCount < 59 ? collapsed : TextCharacters::prefix(collapsed, 57) + QStringLiteral("...");
    QString line = localized(language, QStringLiteral("已选中 {0} 字 · {1}"), QStringLiteral("{0} chars selected · {1}"));
    // One pass: the snippet is the user's text and may hold "{0}" itself.
    const qsizetype countAt = line.indexOf(QStringLiteral("{0}"));
    if (countAt >= 0)
        line.replace(countAt, 3, QString::number(TextCharacters::count(trimmed)));
    const qsizetype snippetAt = line.indexOf(QStringLiteral("{1}"));
    if (snippetAt >= 0)
        line.replace(snippetAt, 3, snippet);
    return { line, true };
}

void SmartReplyFlow::presentSmartReplyDraftHUD(
    bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint)
{
    if (!m_hub)
        return;
    const std::optional<SmartReplyDraftState> draft = m_hub->panels().smartReplyDraft();
    if (!draft)
        return;
    m_hub->panels().setSmartReplyResult(std::nullopt);
    const InterfaceLanguage lang = language();
    SmartReplyHUDPresentation presentation;
    presentation.mode = SmartReplyHUDPresentation::Mode::draft;
    presentation.messageText = draft->sourceMessage;
    const auto [preview, readOnly] = smartReplyHUDPreview(draft->sourceMessage, lang);
    presentation.messagePreviewText = preview;
    presentation.isMessagePreviewReadOnly = readOnly;
    presentation.placeholder = placeholder.value_or(placeholderText(lang));
    if (hint)
        presentation.hint = hint;
    else if (!draft->sourceMessage.isEmpty())
        presentation.hint = localized(lang, QStringLiteral("按 Enter 或再次按下快捷键智能回复"),
            QStringLiteral("Press Enter or the shortcut again to draft the reply"));
    presentation.interfaceLanguage = lang;
    presentation.isWarning = isWarning;
    presentation.allowsTextEditing = true;
    presentation.shouldFocusInput = true;
    QPointer<SmartReplyFlow> self(this);
    const QUuid agentID = draft->agentID;
    presentation.onTextChange = [self, agentID](const QString& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, agentID, text] {
                if (self)
                    self->updateSmartReplyText(text, agentID);
            },
            Qt::QueuedConnection);
    };
    presentation.onSubmit = [self, agentID] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, agentID] {
                if (!self)
                    return;
                if (const std::optional<ExpressionAgent> agent = self->orderedAgent(agentID))
                    QCoro::connect(self->submit(*agent), self.data(), [] { });
            },
            Qt::QueuedConnection);
    };
    presentation.onClose = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->dismissSmartReplyDraft();
            },
            Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

void SmartReplyFlow::updateSmartReplyText(const QString& text, const QUuid& agentID)
{
    if (!m_hub)
        return;
    std::optional<SmartReplyDraftState> draft = m_hub->panels().smartReplyDraft();
    if (!draft || draft->agentID != agentID)
        return;
    if (draft->sourceMessage == text && draft->textSource == AgentDraftTextSource::manual)
        return;
    draft->sourceMessage = text;
    draft->textSource = AgentDraftTextSource::manual;
    m_hub->panels().setSmartReplyDraft(draft);
}

bool SmartReplyFlow::isRunCurrent(const QUuid& scopeID, const QUuid& generation) const
{
    if (!m_hub)
        return false;
    const HubRecordingState& recording = m_hub->recording();
    return m_hub->account().agentAccountGeneration() == generation
        && recording.activeHUDProcessingCancellationID() == scopeID
        && !recording.cancelledHUDProcessingCancellationIDs().contains(scopeID);
}

void SmartReplyFlow::finishRunExit(const QUuid& scopeID, const QUuid& generation)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (m_hub->account().agentAccountGeneration() == generation && recording.agentTextBusyOwnerID() == scopeID) {
        recording.setAgentTextBusyOwnerID(std::nullopt);
        recording.setIsBusy(false);
    }
    if (m_dependencies.recordingControl)
        m_dependencies.recordingControl->finishHUDProcessingCancellationScope(scopeID);
}

QCoro::Task<void> SmartReplyFlow::runBuiltInSmartReply(ExpressionAgent agent, QString sourceMessage)
{
    QPointer<SmartReplyFlow> self(this);
    if (!m_hub || !m_dependencies.recordingControl)
        co_return;
    HubRecordingState& recording = m_hub->recording();
    if (recording.isBusy())
        co_return;
    recording.setIsBusy(true);
    const QUuid scopeID = m_dependencies.recordingControl->beginHUDProcessingCancellationScope();
    const QUuid generation = m_hub->account().agentAccountGeneration();
    recording.setAgentTextBusyOwnerID(scopeID);
    const QDateTime startedAt = m_clock->now();
    const QUuid completionID = QUuid::createUuid();
    const HomeWorkflowActivityProjectionScope scope { m_hub->firebaseDataNamespace(), agent.id };
    const InterfaceLanguage lang = language();
    const ExpressionInputPreferences preferences = m_hub->userData().workspace().inputPreferences;
    const std::optional<TranslationTargetLanguage> outputLanguage
        = AgentTextExecutionConfiguration::preferredOutputLanguage(agent, preferences.preferredAgentOutputLanguage());
    const ReplyExecutionConfiguration configuration = AgentTextExecutionConfiguration::reply(agent, outputLanguage);

    setStatusMessage(named(lang, QStringLiteral("正在用 {0} 生成回复..."), QStringLiteral("Drafting a reply with {0}..."), agent.name));
    m_dependencies.recordingControl->presentProcessingHUD(VoiceCaptureOperation::aiSmartReply(configuration.style), agent.id);

    const auto parameters = [&](bool success) {
        AnalyticsParameters values = m_hub->analyticsAgentParameters(agent);
        const qint64 duration = std::max<qint64>(0, startedAt.msecsTo(m_clock->now()));
        values[QStringLiteral("result")] = AnalyticsValue(success ? QStringLiteral("success") : QStringLiteral("failure"));
        values[QStringLiteral("reply_style")] = AnalyticsValue(replyStyleName(configuration.style));
        values[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_reply"));
        values[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_reply_hud"));
        values[QStringLiteral("input_len")] = AnalyticsValue(qint64(TextCharacters::count(sourceMessage)));
        values[QStringLiteral("duration_ms")] = AnalyticsValue(duration);
        values[QStringLiteral("client_duration_ms")] = AnalyticsValue(duration);
        return values;
    };
    const auto fail = [&](const TextRunFailure& failure) {
        if (!isRunCurrent(scopeID, generation))
            return;
        const QString message = failure.error ? m_hub->localizedErrorMessage(*failure.error)
                                              : VoiceRouteError::network(QString()).message(lang);
        AnalyticsParameters failed = parameters(false);
        failed[QStringLiteral("error_code")] = AnalyticsValue(failure.code);
        m_hub->analytics().logEvent(QStringLiteral("smart_reply_done"), failed);
        if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
            m_hub->analytics().logEvent(QStringLiteral("official_agent_completed"), failed);
        QString status = localized(lang, QStringLiteral("{0} 失败：{1}"), QStringLiteral("{0} failed: {1}"));
        status.replace(status.indexOf(QStringLiteral("{0}")), 3, agent.name);
        status.replace(status.indexOf(QStringLiteral("{1}")), 3, message);
        setStatusMessage(status);
        const QString title = named(lang, QStringLiteral("{0} 失败"), QStringLiteral("{0} failed."), agent.name);
        StatusHUDController::Presentation presentation;
        presentation.level = 0;
        presentation.progressStartedAt = m_clock->now();
        presentTextRunFailure(*m_hub, agent, QStringLiteral("smart_reply"), title, message, std::move(presentation));
        qCInfo(smartReplyFlowLog) << "run failed" << failure.code;
    };

    QCoro::Task<Result<QString, IdentityOperationError>> asking
        = m_dependencies.idToken ? m_dependencies.idToken() : m_hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!self || !m_hub)
        co_return;
    if (!isRunCurrent(scopeID, generation)) {
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (!token) {
        fail({ CaughtError(token.error()), QStringLiteral("identity_error") });
        finishRunExit(scopeID, generation);
        co_return;
    }
    const std::shared_ptr<FirebaseSmartReplyService> client = m_hub->firebaseSmartReplyService();
    if (!client) {
        fail(textRunFailure(VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartReply))));
        finishRunExit(scopeID, generation);
        co_return;
    }
    FirebaseSmartReplyService::Request request;
    request.question = sourceMessage.trimmed();
    request.style = configuration.style;
    request.targetLanguage = configuration.outputLanguage;
    request.candidateCount = configuration.candidateCount;
    request.idToken = *token;
    request.promptConfiguration = configuration.prompt;
    // The scope's cancellation (Escape, the panel's cancel) aborts the request.
    CancellationToken cancellation;
    const std::shared_ptr<AgentRuntimeOperationCancellation> scopeCancellation
        = m_hub->recording().hudAgentOperationCancellations().value(scopeID);
    QUuid observer;
    if (scopeCancellation)
        observer = scopeCancellation->observe([cancellation] { cancellation.cancel(); });
    request.cancellation = cancellation;
    qCInfo(smartReplyFlowLog) << "run started, input length" << TextCharacters::count(sourceMessage) << "candidates asked"
                              << configuration.candidateCount;
    QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> replying = client->generateReply(std::move(request));
    const Result<FirebaseSmartReplyResult, VoiceRouteError> answer = co_await std::move(replying);
    if (scopeCancellation && !observer.isNull())
        scopeCancellation->observers.remove(observer);
    if (!self || !m_hub)
        co_return;
    if (!isRunCurrent(scopeID, generation)) {
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (!answer) {
        fail(textRunFailure(answer.error()));
        finishRunExit(scopeID, generation);
        co_return;
    }

    QStringList candidates;
    QList<AppliedDictionaryCorrection> corrections;
    for (const QString& reply : answer->replies) {
        const PersonalDictionaryCorrectionResult corrected
            = PersonalDictionaryEngine().applyCorrections(reply, m_hub->userData().personalDictionaryEntries(), outputLanguage);
        corrections << corrected.corrections;
        const QString text = corrected.text.trimmed();
        if (!text.isEmpty())
            candidates << text;
    }
    if (!corrections.isEmpty())
        m_hub->recordAppliedDictionaryCorrections(corrections);
    if (candidates.isEmpty()) {
        fail(textRunFailure(VoiceRouteError::emptyOutput()));
        finishRunExit(scopeID, generation);
        co_return;
    }

    AnalyticsParameters done = parameters(true);
    done[QStringLiteral("candidate_count")] = AnalyticsValue(qint64(candidates.size()));
    appendBackendDiagnostics(answer->timingMilliseconds, answer->model, done);
    m_hub->analytics().logEvent(QStringLiteral("smart_reply_done"), done);
    if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
        m_hub->analytics().logEvent(QStringLiteral("official_agent_completed"), done);

    QString output;
    if (candidates.size() == 1) {
        output = candidates.first();
    } else {
        QStringList numbered;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            numbered << QString::number(i + 1) + QStringLiteral(". ") + candidates.at(i);
        output = numbered.join(QLatin1Char('\n'));
    }
    recording.setLastTranscript(sourceMessage);
    recording.setLastCorrectedTranscript(sourceMessage);
    recording.setLastOutput(output);
    AppState::ExpressionHistoryRecord record;
    record.transcript = sourceMessage;
    record.insertedText = output;
    record.agentID = agent.id;
    record.incrementsAgentUsageCount = true;
    record.completionID = completionID;
    record.accountingScope = scope;
    m_hub->recordExpressionHistory(record);

    QString drafted = localized(lang, QStringLiteral("{0} 已生成 {1} 条回复，可选一条复制。"), QStringLiteral("{0} drafted {1} replies. Pick one to copy."));
    drafted.replace(drafted.indexOf(QStringLiteral("{1}")), 3, QString::number(candidates.size()));
    drafted.replace(drafted.indexOf(QStringLiteral("{0}")), 3, agent.name);
    setStatusMessage(drafted);
    qCInfo(smartReplyFlowLog) << "run finished, candidates" << candidates.size();
    presentSmartReplyResultHUD(agent.id, candidates.mid(0, 3), localized(lang, QStringLiteral("回复结果"), QStringLiteral("Reply ready")),
        named(lang, QStringLiteral("已复制{0}结果。"), QStringLiteral("{0} copied."), agent.name));
    finishRunExit(scopeID, generation);
}

void SmartReplyFlow::presentSmartReplyResultHUD(const QUuid& agentID, const QStringList& candidates, const QString& title,
    const QString& copyCompletedStatusMessage)
{
    if (!m_hub)
        return;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    m_hub->panels().setSmartReplyDraft(std::nullopt);
    m_hub->panels().setSmartReplyResult(SmartReplyResultState { agentID, candidates });
    SmartReplyHUDPresentation presentation;
    presentation.mode = SmartReplyHUDPresentation::Mode::result;
    presentation.interfaceLanguage = language();
    presentation.resultTitle = title;
    presentation.replyCandidates = candidates;
    QPointer<SmartReplyFlow> self(this);
    presentation.onCopy = [self, copyCompletedStatusMessage](int index) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, index, copyCompletedStatusMessage] {
                if (self)
                    self->copySmartReplyResult(index, copyCompletedStatusMessage);
            },
            Qt::QueuedConnection);
    };
    presentation.onClose = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->dismissSmartReplyResultHUD();
            },
            Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

void SmartReplyFlow::copySmartReplyResult(int index, const QString& statusMessage)
{
    if (!m_hub)
        return;
    const std::optional<SmartReplyResultState> result = m_hub->panels().smartReplyResult();
    if (!result || index < 0 || index >= result->candidates.size())
        return;
    const QString candidate = result->candidates.at(index);
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    const bool copied = m_dependencies.copyText ? m_dependencies.copyText(candidate) : m_hub->copyTextToPasteboard(candidate);
    // A write that did not land says so and keeps the candidates for another try: no copy
    // record, no cool-down.
    if (!copied) {
        setStatusMessage(smart_actions_texts::copyFailed(language()));
        qCInfo(smartReplyFlowLog) << "copy failed";
        return;
    }
    if (const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(result->agentID)) {
        AnalyticsParameters values = m_hub->analyticsAgentParameters(*agent);
        values[QStringLiteral("candidate_index")] = AnalyticsValue(qint64(index + 1));
        values[QStringLiteral("candidate_count")] = AnalyticsValue(qint64(result->candidates.size()));
        values[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_reply"));
        values[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_reply_result_hud"));
        m_hub->analytics().logEvent(QStringLiteral("smart_reply_copy"), values);
        if (agent->sourceOfficialAgentID && !agent->sourceOfficialAgentID->trimmed().isEmpty())
            m_hub->analytics().logEvent(QStringLiteral("official_agent_result_copied"), values);
    }
    armCooldown();
    dismissSmartReplyResultHUD();
    setStatusMessage(statusMessage);
}

} // namespace venkal

#include "moc_smart_reply_flow.cpp"
