// Submitting the panel: routing the selected action, the built-in submission's checks, the
// parameters an action runs with, and the row click with its delayed run.

#include "smart-actions/flow/smart_actions_flow.h"

#include "discover/discover_flow_host.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/actions/content_action_create_request.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "catalog/official_parameter_labels.h"
#include "app/catalog/official_catalog.h"
#include "smart-actions/official/official_action_analytics.h"
#include "smart-actions/official/official_actions_flow.h"
#include "app/localization/text_characters.h"
#include "content-actions/policies/content_action_voice_plan_policy.h"
#include "dictation/recording/recording_clock.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "platform/session/desktop_session.h"
#include "platform/system/process/info_dictionary.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"

#include <qcoro/qcorotimer.h>

namespace venkal {

namespace draft_ops = smart_actions_draft;

QString smartActionsSourceKindName(ContentActionSourceKind kind)
{
    switch (kind) {
    case ContentActionSourceKind::selectedText:
        return QStringLiteral("selected_text");
    case ContentActionSourceKind::manualText:
        return QStringLiteral("manual_text");
    case ContentActionSourceKind::textFile:
        return QStringLiteral("text_file");
    case ContentActionSourceKind::pdfText:
        return QStringLiteral("pdf_text");
    case ContentActionSourceKind::imageOCR:
        return QStringLiteral("image_ocr");
    }
    return QString();
}

TranslationTargetLanguage SmartActionsFlow::resolvedTranslationTarget(const ExpressionAgent& agent) const
{
    if (agent.translationTargetLanguage)
        return *agent.translationTargetLanguage;
    const std::optional<TranslationTargetLanguage> preferred
        = m_hub->userData().workspace().inputPreferences.preferredAgentOutputLanguage();
    if (agent.isBuiltIn
        && built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::crossLanguage)
        return preferred == TranslationTargetLanguage::english ? TranslationTargetLanguage::spanish
                                                               : TranslationTargetLanguage::chinese;
    return preferred.value_or(defaultTranslationTarget());
}

ContentActionParameterValues SmartActionsFlow::smartActionParameters(const ContentActionDefinition& definition) const
{
    const ContentActionParameterValues defaults
        = contentActionConfiguration().effectiveParameters(definition, defaultTranslationTarget());
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (draft) {
        const draft_ops::PendingParameters pending = draft_ops::pendingParameters(*draft);
        if (pending.contains(definition.id))
            return pending.value(definition.id).over(defaults).filtered(definition.kind);
    }
    return defaults;
}

QString SmartActionsFlow::processingStatusMessage(const ExpressionAgent& agent) const
{
    return smart_actions_texts::processingStatus(language(), agent.mode, agent.name);
}

void SmartActionsFlow::quietPanelForSubmission()
{
    if (LearningHubService* learning = m_hub->services().learning.get())
        learning->stopLearningCardSpeech();
    m_hub->panels().cancelSmartReplyIntent();
    cancelSelectionTask();
}

QCoro::Task<void> SmartActionsFlow::submitSelectedContentAction(ExpressionAgent agent)
{
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    quietPanelForSubmission();
    const std::optional<SmartTranslateDraftState> draft = panels.smartTranslateDraft();
    if (!draft || draft->agentID != agent.id)
        co_return;
    if (m_dependencies.panel) {
        m_hub->statusHUD().setPlacementContext(m_dependencies.panel->placementContext());
        m_hub->voiceInsertFallbackHUD().setPlacementContext(m_dependencies.panel->placementContext());
    }
    const std::optional<ContentActionDefinition> definition = contentActionConfiguration().hudActionForSubmission(
        draft->selectedActionID, m_hub->userData().workspace().discover);
    if (!definition) {
        const QString message = OfficialParameterLabels::keyLabel(QStringLiteral("action_unavailable"), language());
        setStatusMessage(message);
        presentSmartTranslateDraftHUD(true, std::nullopt, message);
        co_return;
    }
    if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(definition->kind)) {
        QCoro::Task<void> submitting = submitBuiltInSmartTranslate(agent, *action);
        co_await std::move(submitting);
        co_return;
    }
    QCoro::Task<void> submitting = submitCustomContentAction(*definition, agent);
    co_await std::move(submitting);
}

QCoro::Task<bool> SmartActionsFlow::readSelectionIntoEmptyDraft(SmartTranslateDraftState& draft)
{
    QPointer<SmartActionsFlow> self(this);
    if (!draft.sourceText.trimmed().isEmpty() || draft.textSource == AgentDraftTextSource::manual || !m_hub->selectedTextReader())
        co_return true;
    std::optional<RunningApplication> front;
    if (DesktopSession* session = m_hub->desktopSession()) {
        QCoro::Task<std::optional<RunningApplication>> asking = session->frontmostApplication();
        front = co_await std::move(asking);
        if (!self || !m_hub)
            co_return false;
    }
    const std::optional<QString> frontBundle = front ? front->bundleIdentifier : std::nullopt;
    QCoro::Task<std::optional<ContentActionSourceRepresentation>> reading = m_hub->selectedTextReader()->readSourceRepresentation(
        SelectedTextReader::shouldUseClipboardFallback(true, frontBundle, InfoDictionary::main().bundleIdentifier()),
        SelectedTextReader::prefersClipboardSelection(frontBundle, front ? front->localizedName : std::nullopt), std::nullopt, true);
    const std::optional<ContentActionSourceRepresentation> read = co_await std::move(reading);
    if (!self || !m_hub)
        co_return false;
    // Nothing read: the draft stays as it was, and the caller's empty-text warning shows.
    if (!read)
        co_return true;
    // The panel moved on to another source while the selection was read.
    const std::optional<SmartTranslateDraftState>& stored = m_hub->panels().smartTranslateDraft();
    if (!stored || stored->sourceSnapshotID != draft.sourceSnapshotID)
        co_return false;
    draft_ops::applySourceRepresentation(draft, *read, read->rawText.trimmed());
    draft.textSource = AgentDraftTextSource::automatic;
    m_hub->panels().setSmartTranslateDraft(draft);
    co_return true;
}

QCoro::Task<void> SmartActionsFlow::submitCustomContentAction(ContentActionDefinition definition, ExpressionAgent agent)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    quietPanelForSubmission();
    // A cast plans the draft's content itself, with or without a draft, and counts its own use.
    if (definition.kind == ContentActionKind::castWorkflow) {
        if (ContentActionHubService* contentActions = m_hub->services().contentActions.get()) {
            QCoro::Task<void> casting = contentActions->submitCast(agent.id, std::nullopt);
            co_await std::move(casting);
        }
        co_return;
    }
    std::optional<SmartTranslateDraftState> draft = panels.smartTranslateDraft();
    const bool official = definition.kind == ContentActionKind::official || definition.origin == ContentActionOrigin::official;
    if (!draft || draft->agentID != agent.id || !definition.isEnabled)
        co_return;
    // An official action the catalog asks to be added again does nothing until it is.
    if (definition.origin == ContentActionOrigin::official) {
        const QMap<QString, AddedOfficialItem>& added = m_hub->userData().workspace().discover.added;
        if (const auto item = added.constFind(definition.id); item != added.constEnd() && item->needsReAdd)
            co_return;
    }
    QCoro::Task<bool> reading = readSelectionIntoEmptyDraft(*draft);
    const bool goesOn = co_await std::move(reading);
    if (!self || !m_hub || !goesOn)
        co_return;

    const InterfaceLanguage lang = language();
    const QString text = draft->sourceText.trimmed();
    const auto warn = [&](const QString& message) {
        setStatusMessage(message);
        presentSmartTranslateDraftHUD(true, std::nullopt, message);
    };
    if (text.isEmpty()) {
        warn(smart_actions_texts::typeSomeTextFirst(lang));
        co_return;
    }
    if (TextCharacters::count(text) > 20000) {
        warn(smart_actions_texts::customActionLimit(lang));
        co_return;
    }

    // An official action's parameters typed against its catalog entry now: what the user picked
    // in the panel, else what was saved with the added item.
    std::optional<QMap<QString, OfficialParameterValue>> typed;
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*m_hub);
    if (definition.origin == ContentActionOrigin::official) {
        const OfficialCatalogEntry* entry = catalog ? catalog->entry(definition.id) : nullptr;
        std::optional<OfficialParameterError> refusal;
        if (!entry) {
            refusal = OfficialParameterError::unavailable;
        } else {
            QMap<QString, OfficialParameterValue> selection;
            const draft_ops::PendingOfficialParameters pending = draft_ops::pendingOfficialParameters(*draft);
            if (const auto chosen = pending.constFind(definition.id); chosen != pending.constEnd()) {
                for (const auto& [key, value] : *chosen)
                    selection.insert(key, value);
            } else if (const AddedOfficialItem* saved = m_hub->userData().workspace().discover.addedItem(definition.id)) {
                selection = saved->parameters;
            }
            if (auto fitted = entry->typedParameters(selection))
                typed = *fitted;
            else
                refusal = fitted.error();
        }
        if (refusal) {
            QString key = QStringLiteral("action_unavailable");
            if (*refusal != OfficialParameterError::unavailable) {
                // The action's settings opened in the panel, for the values to be chosen again.
                key = QStringLiteral("action_settings_invalid");
                if (draft->selectedActionID != definition.id)
                    draft_ops::setPendingOfficialParameters(*draft, {});
                draft->selectedActionID = definition.id;
                draft->expandedActionID = definition.id;
                draft->isInputExpanded = false;
                panels.setSmartTranslateDraft(draft);
            }
            warn(OfficialParameterLabels::keyLabel(key, lang));
            co_return;
        }
    }

    rememberContentActionUse(definition.id);
    const QString actionKind = contentActionKindWireValue(definition.kind);
    AnalyticsParameters invoked {
        { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
        { QStringLiteral("action_origin"), AnalyticsValue(rawValue(definition.origin)) },
        { QStringLiteral("source_kind"), AnalyticsValue(smartActionsSourceKindName(draft->sourceKind)) },
        { QStringLiteral("output_mode"),
            AnalyticsValue(definition.outputMode == ContentActionOutputMode::create ? QStringLiteral("create") : QStringLiteral("text")) },
        { QStringLiteral("input_length"), AnalyticsValue(qint64(TextCharacters::count(text))) },
    };
    if (definition.connectorKind)
        invoked[QStringLiteral("connector_kind")] = AnalyticsValue(contentActionAnalyticsValue(*definition.connectorKind));
    if (definition.origin == ContentActionOrigin::official) {
        const AnalyticsParameters officialParameters = OfficialActionAnalytics::officialActionParameters(
            definition.id, catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt);
        for (const auto& [key, value] : officialParameters)
            invoked[key] = value;
    }
    m_hub->analytics().logEvent(QStringLiteral("content_action_invoked"), invoked);

    // Creating in an app: the text goes to the content-action flows, which own the panel from
    // here on (the review, or the write of an exact capture).
    if (definition.kind == ContentActionKind::createInApp && definition.connectorKind) {
        ContentActionHubService* contentActions = m_hub->services().contentActions.get();
        if (!contentActions)
            co_return;
        auto request = std::make_shared<ContentActionCreateRequest>();
        request->agent = agent;
        request->actionID = definition.id;
        request->connectorKind = *definition.connectorKind;
        request->sourceText = text;
        request->sourceSnapshotID = draft->sourceSnapshotID;
        request->sourceKind = draft->sourceKind;
        QCoro::Task<void> creating = contentActions->startContentActionCreate(std::move(request));
        co_await std::move(creating);
        co_return;
    }
    if (official) {
        OfficialActionsFlow::Run run;
        run.definition = definition;
        run.agent = agent;
        run.sourceText = text;
        run.sourceRepresentation = draft_ops::currentSourceRepresentation(*draft);
        run.confirmedParameters = typed;
        dismissSmartTranslateDraft(false);
        QCoro::Task<void> running = m_official->runOfficialSmartAction(std::move(run));
        co_await std::move(running);
        co_return;
    }
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::previousTaskRunning(lang));
        co_return;
    }
    dismissSmartTranslateDraft(false);
    // A custom text action (or a create action naming no app) is an instructed request of the
    // built-in run.
    BuiltInRun run;
    run.agent = agent;
    run.sourceText = text;
    run.style = rawValue(agent.translateStyle.value_or(SmartTranslateStyle::colloquial));
    run.action = SmartProcessingAction::voiceCommand;
    run.commandInstruction = definition.instruction;
    run.actionTitleOverride = definition.title;
    run.resultTitleOverride = definition.title;
    run.contentActionKind = actionKind;
    QCoro::Task<void> running = runBuiltInSmartTranslate(std::move(run));
    co_await std::move(running);
}

QCoro::Task<void> SmartActionsFlow::submitBuiltInSmartTranslate(ExpressionAgent agent, SmartProcessingAction actionOverride)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    std::optional<SmartTranslateDraftState> copy = panels.smartTranslateDraft();
    if (!copy || copy->agentID != agent.id)
        co_return;
    if (LearningHubService* learning = m_hub->services().learning.get())
        learning->stopLearningCardSpeech();
    panels.cancelSmartReplyIntent();
    const InterfaceLanguage lang = language();
    const ContentActionConfiguration configuration = contentActionConfiguration();
    const DiscoverState discover = m_hub->userData().workspace().discover;
    const auto findDefinition = [&](const QString& id) -> std::optional<ContentActionDefinition> {
        for (const ContentActionDefinition& definition : configuration.hudOrderedActions(discover)) {
            if (definition.id == id)
                return definition;
        }
        return std::nullopt;
    };
    const std::optional<ContentActionDefinition> selected = findDefinition(copy->selectedActionID);
    const std::optional<ContentActionParameterValues> runParameters
        = selected ? std::optional(smartActionParameters(*selected)) : std::nullopt;
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::previousTaskRunning(lang));
        co_return;
    }
    if (draft_ops::phase(*copy).kind() == SmartProcessingHUDPhase::Case::listeningCommand
        && draft_ops::action(*copy) == SmartProcessingAction::voiceCommand) {
        QCoro::Task<void> stopping = startSmartProcessingVoiceCommand(agent);
        co_await std::move(stopping);
        co_return;
    }
    if (!copy->isPhaseReady) {
        // A spoken instruction owns the panel; its phases say what it is doing.
        setStatusMessage(processingStatusMessage(agent));
        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
        co_return;
    }
    if (draft_ops::action(*copy) != actionOverride) {
        draft_ops::setAction(*copy, actionOverride);
        panels.setSmartTranslateDraft(copy);
    }
    if (copy->isResolvingSelection) {
        setStatusMessage(smart_actions_texts::readingPleaseWait(lang));
        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
        co_return;
    }
    QCoro::Task<bool> reading = readSelectionIntoEmptyDraft(*copy);
    const bool goesOn = co_await std::move(reading);
    if (!self || !m_hub || !goesOn)
        co_return;
    if (copy->sourceText.trimmed().isEmpty()) {
        setStatusMessage(smart_actions_texts::typeSomeTextFirst(lang));
        presentSmartTranslateDraftHUD(
            true, smart_actions_texts::typeOrSelectPlaceholder(lang), smart_actions_texts::addTextHint(lang));
        co_return;
    }
    const int limit = actionOverride == SmartProcessingAction::summarize || actionOverride == SmartProcessingAction::explain
        ? 50000
        : 20000;
    const int characters = TextCharacters::count(copy->sourceText);
    if (characters > limit) {
        const QString message = smart_actions_texts::lengthLimit(lang, limit);
        setStatusMessage(message);
        presentSmartTranslateDraftHUD(true, std::nullopt, message);
        co_return;
    }
    const std::optional<ContentActionDefinition> builtInDefinition = findDefinition(copy->selectedActionID);
    rememberContentActionUse(copy->selectedActionID);

    const QString agentStyle = rawValue(agent.translateStyle.value_or(SmartTranslateStyle::colloquial));
    AnalyticsParameters submitted = m_hub->analyticsAgentParameters(agent);
    submitted[QStringLiteral("text_source")] = AnalyticsValue(copy->textSource == AgentDraftTextSource::manual
            ? QStringLiteral("hud_manual")
            : QStringLiteral("selected_text"));
    submitted[QStringLiteral("input_len")] = AnalyticsValue(qint64(characters));
    submitted[QStringLiteral("action")] = AnalyticsValue(rawValue(actionOverride));
    submitted[QStringLiteral("translate_style")] = AnalyticsValue(agentStyle);
    submitted[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_processing"));
    submitted[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_hud"));
    submitted[QStringLiteral("target_lang")] = AnalyticsValue(rawValue(resolvedTranslationTarget(agent)));
    m_hub->analytics().logEvent(QStringLiteral("smart_translate_submit"), submitted);
    if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
        m_hub->analytics().logEvent(QStringLiteral("official_agent_submitted"), submitted);
    m_hub->analytics().logEvent(QStringLiteral("content_action_invoked"),
        AnalyticsParameters {
            { QStringLiteral("action_kind"), AnalyticsValue(rawValue(actionOverride)) },
            { QStringLiteral("action_origin"), AnalyticsValue(QStringLiteral("built_in")) },
            { QStringLiteral("source_kind"), AnalyticsValue(smartActionsSourceKindName(copy->sourceKind)) },
            { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
            { QStringLiteral("input_length"), AnalyticsValue(qint64(characters)) },
        });

    dismissSmartTranslateDraft(false);
    const QString label = copy->attachmentLabel.value_or(QString()).trimmed();
    if (!label.isEmpty()) {
        presentSmartProcessingFileUploadHUD(label, std::nullopt);
        // One turn of the event loop so the upload panel shows before the run starts.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !m_hub)
            co_return;
    }
    // The style from the register the run uses; the assistant's own without one.
    QString style = agentStyle;
    if (runParameters && runParameters->register_) {
        switch (*runParameters->register_) {
        case ContentActionRegister::formal:
            style = QStringLiteral("formal");
            break;
        case ContentActionRegister::neutral:
            style = QStringLiteral("internet");
            break;
        case ContentActionRegister::casual:
            style = QStringLiteral("colloquial");
            break;
        }
    }
    BuiltInRun run;
    run.agent = agent;
    run.sourceText = copy->sourceText;
    run.style = style;
    run.action = actionOverride;
    run.runParameters = runParameters;
    run.builtInDefinition = builtInDefinition;
    QCoro::Task<void> running = runBuiltInSmartTranslate(std::move(run));
    co_await std::move(running);
}

// --- Click on a row ------------------------------------------------------------------------------

QCoro::Task<void> SmartActionsFlow::selectContentActionThenExecute(ContentActionDefinition definition, QUuid agentID)
{
    if (!m_hub)
        co_return;
    cancelSelectionTask();
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady || draft->isRecordingCommand
        || draft->isResolvingSelection)
        co_return;
    if (draft->selectedActionID != definition.id)
        draft_ops::setPendingOfficialParameters(*draft, {});
    draft->selectedActionID = definition.id;
    if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(definition.kind)) {
        draft_ops::setAction(*draft, *action);
        m_hub->panels().setSmartTranslateDraft(draft);
        selectSmartProcessingActionThenExecute(*action, agentID);
        co_return;
    }
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
    if (const std::optional<ExpressionAgent> agent = orderedAgent(agentID)) {
        QCoro::Task<void> submitting = submitCustomContentAction(definition, *agent);
        co_await std::move(submitting);
    }
}

void SmartActionsFlow::selectSmartProcessingActionThenExecute(SmartProcessingAction action, const QUuid& agentID)
{
    cancelActionClickTask();
    cancelSelectionTask();
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady || draft->isRecordingCommand
        || draft->isResolvingSelection)
        return;
    draft_ops::setAction(*draft, action);
    QString selected;
    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns()) {
        if (draft_ops::actionForKind(definition.kind) == action) {
            selected = definition.id;
            break;
        }
    }
    if (draft->selectedActionID != selected)
        draft_ops::setPendingOfficialParameters(*draft, {});
    draft->selectedActionID = selected;
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);

    const HubTaskHandle handle = HubTaskHandle::start();
    m_hub->panels().setSmartTranslateActionClickTask(handle);
    QPointer<SmartActionsFlow> self(this);
    auto delayed = [](QPointer<SmartActionsFlow> flow, std::shared_ptr<RecordingClock> clock, HubTaskHandle task,
                       SmartProcessingAction chosen, QUuid agent) -> QCoro::Task<void> {
        QCoro::Task<bool> sleeping = clock->sleep(std::chrono::milliseconds(500), task.token());
        const bool elapsed = co_await std::move(sleeping);
        if (!elapsed || task.isCancelled() || !flow)
            co_return;
        QCoro::Task<void> submitting = flow->submitDelayedSmartProcessingAction(chosen, agent);
        co_await std::move(submitting);
    };
    QCoro::connect(delayed(self, m_clock, handle, action, agentID), this, [] { });
}

QCoro::Task<void> SmartActionsFlow::submitDelayedSmartProcessingAction(SmartProcessingAction action, QUuid agentID)
{
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || draft_ops::action(*draft) != action)
        co_return;
    // The slot holds the task running this step: it is cleared, not cancelled.
    m_hub->panels().setSmartTranslateActionClickTask(std::nullopt);
    QCoro::Task<void> submitting = submitSmartProcessingAction(action, agentID);
    co_await std::move(submitting);
}

QCoro::Task<void> SmartActionsFlow::submitSmartProcessingAction(SmartProcessingAction action, QUuid agentID)
{
    const std::optional<ExpressionAgent> agent = orderedAgent(agentID);
    if (!agent)
        co_return;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (draft && draft->agentID == agentID && !draft->isPhaseReady)
        co_return;
    QCoro::Task<void> submitting = submitBuiltInSmartTranslate(*agent, action);
    co_await std::move(submitting);
}

// --- Configuration -------------------------------------------------------------------------------

void SmartActionsFlow::rememberContentActionUse(const QString& id)
{
    ContentActionConfiguration configuration = contentActionConfiguration();
    bool changed = false;
    if (configuration.lastUsedActionID != id) {
        configuration.rememberUsedAction(id);
        changed = true;
    }
    std::optional<ContentActionDefinition> definition;
    for (const ContentActionDefinition& candidate :
        configuration.hudOrderedActions(m_hub->userData().workspace().discover)) {
        if (candidate.id == id) {
            definition = candidate;
            break;
        }
    }
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (definition && draft && draft_ops::pendingParameters(*draft).contains(id)) {
        const ContentActionParameterValues effective
            = configuration.effectiveParameters(*definition, defaultTranslationTarget());
        const ContentActionParameterValues merged
            = draft_ops::pendingParameters(*draft).value(id).over(effective).filtered(definition->kind);
        if (merged != effective) {
            configuration.rememberExecutedParameters(merged, *definition);
            changed = true;
        }
    }
    if (changed)
        saveContentActionConfiguration(configuration);
}

namespace {

std::optional<QString> officialContentActionID(const ContentActionConfiguration& configuration, const QString& id)
{
    const bool official = std::any_of(configuration.customActions.begin(), configuration.customActions.end(),
        [&id](const ContentActionDefinition& d) { return d.id == id && d.origin == ContentActionOrigin::official; });
    return official ? std::optional(id) : std::nullopt;
}

} // namespace

void SmartActionsFlow::moveContentAction(const QString& id, int offset)
{
    ContentActionConfiguration configuration = contentActionConfiguration();
    const qsizetype index = configuration.orderedActionIDs.indexOf(id);
    if (index < 0)
        return;
    configuration.moveAction(id, int(index) + offset);
    saveContentActionConfiguration(configuration);
    if (m_discover)
        m_discover->contentActionConfigurationDidChange(QStringLiteral("reordered"), officialContentActionID(configuration, id));
}

void SmartActionsFlow::setContentActionHidden(bool hidden, const QString& id)
{
    ContentActionConfiguration configuration = contentActionConfiguration();
    configuration.setHidden(hidden, id);
    saveContentActionConfiguration(configuration);
    if (m_discover)
        m_discover->contentActionConfigurationDidChange(
        hidden ? QStringLiteral("hidden") : QStringLiteral("shown"), officialContentActionID(configuration, id));
}

void SmartActionsFlow::resetContentActions()
{
    ContentActionConfiguration configuration = contentActionConfiguration();
    configuration.resetBuiltInActions();
    saveContentActionConfiguration(configuration);
    if (m_discover)
        m_discover->contentActionConfigurationDidChange(QStringLiteral("reset"), std::nullopt);
}

} // namespace venkal
