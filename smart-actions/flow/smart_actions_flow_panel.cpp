// The draft panel: its presentation from the draft, the rows and every edit the panel calls
// back with.

#include "smart-actions/flow/smart_actions_flow.h"

#include "discover/discover_flow_host.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/catalog/official_catalog.h"
#include "app/home/discover_state.h"
#include "app/localization/text_characters.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <QJsonArray>

namespace venkal {

namespace draft_ops = smart_actions_draft;

namespace {

QString smartActionsHelpText(const ContentActionDefinition& definition, InterfaceLanguage language)
{
    if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(definition.kind))
        return title(*action, language);
    if (definition.kind == ContentActionKind::castWorkflow)
        return interface_language::textInRow(language,
            { "Turn to-dos, reminders and events in this text into new items in your apps",
                "Convierte las tareas, recordatorios y eventos de este texto en nuevos elementos en tus apps",
                "Aufgaben, Erinnerungen und Termine aus diesem Text als neue Einträge in deinen Apps anlegen",
                "Transformez les tâches, rappels et événements de ce texte en nouveaux éléments dans vos apps",
                "Transforme as tarefas, lembretes e eventos deste texto em novos itens nas suas apps",
                "把这段文字里的待办、提醒和日程，建成你 App 里的新条目",
                "このテキストの ToDo・リマインダー・予定を、アプリの新しい項目として作成します",
                "이 텍스트의 할 일, 미리 알림, 일정을 앱의 새 항목으로 만듭니다" });
    return definition.title;
}

// The catalog entry's parameters as the panel's pickers take them.
std::vector<OfficialCatalogParameter> smartActionsEntryParameters(const OfficialCatalogEntry& entry)
{
    return std::vector<OfficialCatalogParameter>(entry.parameters.cbegin(), entry.parameters.cend());
}

// Whether the values are acceptable to the entry: every given key declared, an enumeration
// value listed, a flag a flag.
bool smartActionsParametersAccepted(const OfficialCatalogEntry& entry, const draft_ops::OfficialValues& values)
{
    const QList<OfficialCatalogParameter>& declared = entry.parameters;
    for (const auto& [key, value] : values) {
        const auto found = std::find_if(declared.begin(), declared.end(),
            [&wanted = key](const OfficialCatalogParameter& parameter) { return parameter.key == wanted; });
        if (found == declared.end())
            return false;
        if (found->type == OfficialCatalogParameter::ValueType::boolean) {
            if (!std::holds_alternative<bool>(value))
                return false;
        } else if (!std::holds_alternative<QString>(value) || !found->values.contains(std::get<QString>(value))) {
            return false;
        }
    }
    return true;
}

draft_ops::OfficialValues smartActionsSavedParameters(const DiscoverState& discover, const QString& id)
{
    draft_ops::OfficialValues values;
    if (const AddedOfficialItem* item = discover.addedItem(id))
        for (auto it = item->parameters.cbegin(); it != item->parameters.cend(); ++it)
            values[it.key()] = *it;
    return values;
}

} // namespace

ContentActionPresentationItem SmartActionsFlow::presentationItem(const ContentActionDefinition& definition) const
{
    ContentActionPresentationItem item;
    item.definition = definition;
    item.definition.helpText = smartActionsHelpText(definition, language());
    if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(definition.kind))
        item.title = title(*action, language());
    else
        item.title = definition.title;
    // A stored official title keeps the first 60 characters of the catalog's name: the chip says
    // it is cut, and names the item whole, as its tip and description do.
    if (definition.origin == ContentActionOrigin::official) {
        const std::shared_ptr<const OfficialCatalog>& catalog = m_hub->userData().workspace().discover.cachedCatalog;
        const OfficialCatalogEntry* entry = catalog ? catalog->entry(definition.id) : nullptr;
        const std::optional<OfficialCatalogCopy> copy
            = entry ? entry->localizedCopy(OfficialCatalog::languageCode(language())) : std::nullopt;
        const QString name = copy ? copy->name.trimmed() : QString();
        if (TextCharacters::count(name) > TextCharacters::count(item.title) && TextCharacters::prefix(name, 60) == item.title) {
            item.wholeTitle = name;
            if (item.definition.helpText == item.title)
                item.definition.helpText = name;
            item.title += QStringLiteral("…");
        }
    }
    return item;
}

QList<ContentActionDefinition> SmartActionsFlow::smartActionRow(const SmartTranslateDraftState& draft) const
{
    const QList<ContentActionDefinition> base
        = contentActionConfiguration().hudOrderedActions(m_hub->userData().workspace().discover);
    if (draft.frozenActionOrder.isEmpty())
        return base;
    QList<ContentActionDefinition> rows;
    QStringList taken;
    for (const QString& id : draft.frozenActionOrder) {
        for (const ContentActionDefinition& definition : base) {
            if (definition.id == id) {
                if (!taken.contains(id)) {
                    rows << definition;
                    taken << id;
                }
                break;
            }
        }
    }
    for (const ContentActionDefinition& definition : base) {
        if (!taken.contains(definition.id)) {
            rows << definition;
            taken << definition.id;
        }
    }
    return rows;
}

std::optional<OfficialCatalogEntry> SmartActionsFlow::officialHUDEntry(const ContentActionDefinition& definition) const
{
    if (definition.origin != ContentActionOrigin::official)
        return std::nullopt;
    const DiscoverState& discover = m_hub->userData().workspace().discover;
    if (!discover.isAdded(definition.id) || !discover.cachedCatalog)
        return std::nullopt;
    const OfficialCatalogEntry* entry = discover.cachedCatalog->entry(definition.id);
    if (!entry || entry->host != QLatin1String("smart_actions"))
        return std::nullopt;
    return *entry;
}

bool SmartActionsFlow::isExpandable(const ContentActionDefinition& definition) const
{
    if (!parameterKinds(definition.kind).empty())
        return true;
    const std::optional<OfficialCatalogEntry> entry = officialHUDEntry(definition);
    return entry && !entry->parameters.isEmpty();
}

void SmartActionsFlow::presentSmartTranslateDraftHUD(
    bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    const std::optional<SmartTranslateDraftState> open = panels.smartTranslateDraft();
    if (!open)
        return;
    const SmartTranslateDraftState& d = *open;
    panels.setSmartTranslateResult(std::nullopt);
    panels.setWritingCheckResult(std::nullopt);
    const InterfaceLanguage lang = language();
    const bool automaticSelection = draft_ops::hasAutomaticSelection(d);
    const bool previewReadOnly = !d.isPhaseReady || d.isRecordingCommand || automaticSelection || d.attachmentLabel;
    const bool allowsEditing = draft_ops::allowsTextEditing(d);
    uninstallSmartTranslateSubmitHotkeysIfNeeded();

    const ContentActionConfiguration configuration = contentActionConfiguration();
    const DiscoverState& discover = m_hub->userData().workspace().discover;
    const bool noActions = configuration.hudOrderedActions(discover).isEmpty();
    std::optional<QString> shownHint = hint;
    if (!shownHint)
        shownHint = d.warningMessage;
    if (!shownHint && noActions)
        shownHint = smart_actions_texts::noActionAvailable(lang);

    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::draft;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::contentActions;
    presentation.messageText = d.sourceText;
    if (previewReadOnly) {
        QString preview = d.sourceText;
        preview.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        preview = preview.trimmed();
        presentation.messagePreviewText = preview.size() <= 20 ? preview : preview.left(20) + QStringLiteral("…");
    }
    presentation.isMessagePreviewReadOnly = previewReadOnly;
    presentation.placeholder = placeholder.value_or(smart_actions_texts::typeOrSelectPlaceholder(lang));
    presentation.hint = shownHint;
    presentation.resultPresentationID = QUuid::createUuid();
    const QList<ContentActionDefinition> rows = smartActionRow(d);
    for (const ContentActionDefinition& definition : rows)
        presentation.actionOptions.push_back(presentationItem(definition));
    presentation.selectedAction = draft_ops::action(d);
    presentation.selectedActionID = d.selectedActionID;
    presentation.isWarning = isWarning || noActions || d.warningMessage.has_value();
    presentation.interfaceLanguage = lang;
    presentation.allowsTextEditing = allowsEditing;
    presentation.shouldFocusInput = allowsEditing && !d.isRecordingCommand;
    presentation.isResolvingInput = d.isResolvingSelection;
    presentation.isInputExpanded = d.isInputExpanded;
    presentation.isRecordingCommand = d.isRecordingCommand;
    presentation.hasAutomaticSelection = automaticSelection;
    presentation.expandedActionID = d.expandedActionID;
    const draft_ops::PendingOfficialParameters pendingOfficial = draft_ops::pendingOfficialParameters(d);
    for (const ContentActionDefinition& definition : rows) {
        if (d.expandedActionID && definition.id == *d.expandedActionID)
            presentation.expandedParameters = smartActionParameters(definition);
        if (definition.origin != ContentActionOrigin::official)
            continue;
        const std::optional<OfficialCatalogEntry> entry = officialHUDEntry(definition);
        if (entry)
            presentation.officialParametersByActionID.insert(definition.id, smartActionsEntryParameters(*entry));
        const draft_ops::OfficialValues values = pendingOfficial.contains(definition.id)
            ? pendingOfficial.value(definition.id)
            : smartActionsSavedParameters(discover, definition.id);
        if (!entry || !smartActionsParametersAccepted(*entry, values))
            presentation.invalidOfficialParameterActionIDs.insert(definition.id);
        if (entry && d.expandedActionID && definition.id == *d.expandedActionID)
            presentation.expandedOfficialParameters = values;
    }
    // The default of the language shortlist is the built-in translation's effective target.
    TranslationTargetLanguage shortlistDefault = TranslationTargetLanguage::english;
    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns()) {
        if (definition.kind == ContentActionKind::translate) {
            shortlistDefault = configuration.effectiveParameters(definition, defaultTranslationTarget())
                                   .targetLanguage.value_or(TranslationTargetLanguage::english);
            break;
        }
    }
    QList<TranslationTargetLanguage> candidates = configuration.recentTargetLanguages;
    candidates << shortlistDefault;
    if (const std::optional<TranslationTargetLanguage> own = fromRawValue<TranslationTargetLanguage>(rawValue(lang)))
        candidates << *own;
    candidates << TranslationTargetLanguage::english << TranslationTargetLanguage::chinese
               << TranslationTargetLanguage::spanish << TranslationTargetLanguage::japanese;
    for (const TranslationTargetLanguage language : allCases<TranslationTargetLanguage>())
        candidates << language;
    for (const TranslationTargetLanguage language : candidates) {
        if (presentation.languageShortlist.size() == 4)
            break;
        if (std::find(presentation.languageShortlist.begin(), presentation.languageShortlist.end(), language)
            == presentation.languageShortlist.end())
            presentation.languageShortlist.push_back(language);
    }
    presentation.commandPhase = draft_ops::phase(d);
    presentation.attachmentLabel = d.attachmentLabel;
    presentation.uploadButtonLabel = smart_actions_texts::importFileLabel(lang);
    presentation.sourceCaptureOwnerID = d.sourceSnapshotID;

    // The callbacks hold the flow weakly and act on the draft they were built for.
    QPointer<SmartActionsFlow> self(this);
    const QUuid agentID = d.agentID;
    const QUuid snapshot = d.sourceSnapshotID;
    presentation.onOfficialParameterChange = [self](const QString& id, const std::map<QString, OfficialParameterValue>& values) {
        if (self)
            self->updateOfficialHUDParameters(id, values);
    };
    presentation.onToggleActionExpansion = [self](const ContentActionPresentationItem& item) {
        if (self)
            self->toggleSmartActionExpansion(item);
    };
    presentation.onParameterChange = [self](const ContentActionParameterValues& values) {
        if (self)
            self->updateSmartActionParameters(values);
    };
    presentation.onTextChange = [self, agentID](const QString& text) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, agentID, text] { if (self) self->updateSmartTranslateText(text, agentID); }, Qt::QueuedConnection);
    };
    presentation.onPasteSource = [self, agentID, snapshot](const ContentActionSourceRepresentation& source) {
        if (self)
            self->pasteSource(source, agentID, snapshot);
    };
    presentation.onPasteSourceFormats = [self, agentID](const ContentActionSourceRepresentation& source, const QUuid& owner) {
        if (self)
            self->pasteSourceFormats(source, agentID, owner);
    };
    presentation.canAcceptPastedSource = [self, agentID, snapshot] {
        return self && self->canAcceptPastedSource(agentID, snapshot);
    };
    presentation.onActionExecute = [self, agentID](const ContentActionPresentationItem& item) {
        if (self)
            QCoro::connect(self->selectContentActionThenExecute(item.definition, agentID), self.data(), [] { });
    };
    presentation.onUpload = [self, agentID] {
        if (self)
            QCoro::connect(self->selectSmartProcessingInputFile(agentID), self.data(), [] { });
    };
    presentation.onVoiceInstruction = [self, agentID] {
        if (!self)
            return;
        if (const std::optional<ExpressionAgent> agent = self->orderedAgent(agentID))
            QCoro::connect(self->startSmartProcessingVoiceCommand(*agent), self.data(), [] { });
    };
    presentation.onExpandInput = [self, agentID] {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, agentID] { if (self) self->toggleSmartTranslateInputExpansion(agentID); }, Qt::QueuedConnection);
    };
    presentation.onMoveActionSelection = [self, agentID](int step) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, agentID, step] { if (self) self->moveSmartTranslateActionSelection(step, agentID); },
            Qt::QueuedConnection);
    };
    presentation.onSubmit = [self, agentID] {
        if (!self)
            return;
        if (const std::optional<ExpressionAgent> agent = self->orderedAgent(agentID))
            QCoro::connect(self->submitSelectedContentAction(*agent), self.data(), [] { });
    };
    presentation.onClose = [self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->dismissSmartTranslateDraft(false); }, Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
    if (allowsEditing)
        installSmartActionPanelHotkeysIfNeeded(agentID);
    else
        installSmartTranslateSubmitHotkeysIfNeeded(agentID);
}

void SmartActionsFlow::toggleSmartActionExpansion(const ContentActionPresentationItem& item)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || !draft->isPhaseReady || draft->isRecordingCommand || draft->isResolvingSelection
        || m_hub->recording().isBusy())
        return;
    if (!isExpandable(item.definition))
        return;
    if (draft->expandedActionID == item.definition.id) {
        draft->expandedActionID.reset();
    } else {
        draft_ops::setPendingOfficialParameters(*draft, {});
        draft->expandedActionID = item.definition.id;
        draft->isInputExpanded = false;
        draft->selectedActionID = item.definition.id;
        if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(item.definition.kind))
            draft_ops::setAction(*draft, *action);
    }
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

void SmartActionsFlow::toggleSelectedSmartActionExpansion()
{
    const std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft)
        return;
    for (const ContentActionDefinition& definition :
        contentActionConfiguration().hudOrderedActions(m_hub->userData().workspace().discover)) {
        if (definition.id == draft->selectedActionID) {
            if (isExpandable(definition))
                toggleSmartActionExpansion(presentationItem(definition));
            return;
        }
    }
}

void SmartActionsFlow::collapseSmartActionExpansion()
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || !draft->expandedActionID)
        return;
    draft->expandedActionID.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

void SmartActionsFlow::updateSmartActionParameters(const ContentActionParameterValues& values)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || !draft->expandedActionID)
        return;
    draft_ops::PendingParameters pending = draft_ops::pendingParameters(*draft);
    pending.insert(*draft->expandedActionID, values);
    draft_ops::setPendingParameters(*draft, pending);
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

void SmartActionsFlow::updateSmartTranslateText(const QString& text, const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady)
        return;
    if (text.toUtf8() == draft->sourceText.toUtf8() && draft->textSource == AgentDraftTextSource::manual
        && !draft->attachmentLabel && !draft->warningMessage)
        return;
    ContentActionSourceRepresentation typed;
    typed.rawText = text;
    typed.sourceKind = ContentActionSourceKind::manualText;
    draft_ops::applySourceRepresentation(*draft, typed, text);
    draft->textSource = AgentDraftTextSource::manual;
    draft->isResolvingSelection = false;
    draft->attachmentLabel.reset();
    draft->warningMessage.reset();
    // The view already shows what was typed: no new showing, which would interrupt the edit.
    m_hub->panels().setSmartTranslateDraft(draft);
}

void SmartActionsFlow::toggleSmartTranslateInputExpansion(const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady || draft->sourceText.trimmed().isEmpty())
        return;
    draft->isInputExpanded = !draft->isInputExpanded;
    if (draft->isInputExpanded)
        draft->expandedActionID.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

void SmartActionsFlow::moveSmartTranslateActionSelection(int delta, const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady || draft->isRecordingCommand)
        return;
    cancelActionClickTask();
    const QList<ContentActionDefinition> rows = smartActionRow(*draft);
    if (rows.isEmpty())
        return;
    const int count = int(rows.size());
    int current = 0;
    for (int i = 0; i < count; ++i) {
        if (rows.at(i).id == draft->selectedActionID) {
            current = i;
            break;
        }
    }
    const ContentActionDefinition& next = rows.at(((current + delta) % count + count) % count);
    if (next.id != draft->selectedActionID)
        draft_ops::setPendingOfficialParameters(*draft, {});
    draft->selectedActionID = next.id;
    if (const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(next.kind))
        draft_ops::setAction(*draft, *action);
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

bool SmartActionsFlow::canAcceptPastedSource(const QUuid& agentID, const QUuid& presentedSnapshotID) const
{
    if (!m_hub)
        return false;
    const HubPanelState& panels = m_hub->panels();
    const std::optional<SmartTranslateDraftState>& draft = panels.smartTranslateDraft();
    return draft && draft->agentID == agentID && draft->sourceSnapshotID == presentedSnapshotID && draft->isPhaseReady
        && !draft->isResolvingSelection && !draft->isRecordingCommand && !panels.isSmartProcessingFilePickerPresented()
        && !panels.smartProcessingFileImportID();
}

void SmartActionsFlow::pasteSource(
    const ContentActionSourceRepresentation& source, const QUuid& agentID, const QUuid& presentedSnapshotID)
{
    if (!canAcceptPastedSource(agentID, presentedSnapshotID))
        return;
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    draft_ops::applySourceRepresentation(*draft, source, source.rawText);
    draft->textSource = AgentDraftTextSource::manual;
    draft->isResolvingSelection = false;
    draft->attachmentLabel.reset();
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
}

void SmartActionsFlow::pasteSourceFormats(
    const ContentActionSourceRepresentation& source, const QUuid& agentID, const QUuid& ownerID)
{
    if (!canAcceptPastedSource(agentID, ownerID))
        return;
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (draft->sourceText != source.rawText)
        return;
    draft_ops::applySourceRepresentation(*draft, source, source.rawText);
    m_hub->panels().setSmartTranslateDraft(draft);
}

void SmartActionsFlow::updateOfficialHUDParameters(const QString& id, const std::map<QString, OfficialParameterValue>& values)
{
    const std::optional<SmartTranslateDraftState> open = m_hub ? m_hub->panels().smartTranslateDraft() : std::nullopt;
    if (!m_discover || !open)
        return;
    SmartTranslateDraftState draft = *open;
    const OfficialParameterSelectionMap parameters(values);
    if (!m_discover->stageOfficialHUDParameterEdit(id, parameters, draft, m_hub->recording().isBusy()))
        return;
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

} // namespace venkal
