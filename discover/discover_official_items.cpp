#include "discover/discover_flow_host.h"

#include "app/actions/smart_panel_states.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "catalog/discover_presentation.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_workspace_edits.h"

#include <QVariant>

#include <algorithm>
#include <map>

namespace venkal {
namespace {

// The kinds of item an official entry adds.
enum class ExtensionSlotKind { officialAction, officialExtension, officialAgent, customAction };

std::optional<ExtensionSlotKind> extensionSlotKind(const QString& slotKind)
{
    if (slotKind == QLatin1String("official_action"))
        return ExtensionSlotKind::officialAction;
    if (slotKind == QLatin1String("official_extension"))
        return ExtensionSlotKind::officialExtension;
    if (slotKind == QLatin1String("official_agent"))
        return ExtensionSlotKind::officialAgent;
    if (slotKind == QLatin1String("custom_action"))
        return ExtensionSlotKind::customAction;
    return std::nullopt;
}

// The panel's pending official values, as the Smart Actions draft carries them.
using DiscoverPendingOfficialValues = QMap<QString, std::map<QString, OfficialParameterValue>>;

bool isOfficialPanelAction(const ExpressionWorkspace& workspace, const QString& id)
{
    const QList<ContentActionDefinition> actions
        = ContentActionConfiguration::of(workspace).hudOrderedActions(workspace.discover);
    return std::any_of(actions.cbegin(), actions.cend(), [&id](const ContentActionDefinition& definition) {
        return definition.id == id && definition.origin == ContentActionOrigin::official;
    });
}

// The panel allows an edit only of the expanded action, while nothing else goes on in it.
bool panelAcceptsEdit(const std::optional<SmartTranslateDraftState>& draft, const QString& id, bool isBusy)
{
    return draft && draft->expandedActionID == id && draft->isPhaseReady && !draft->isRecordingCommand && !isBusy
        && !draft->isResolvingSelection;
}

} // namespace

QCoro::Task<DiscoverAddResult> DiscoverFlowHost::addOfficialItem(
    OfficialCatalogEntry entry, OfficialParameterSelectionMap parameters, std::optional<Hotkey> shortcut, DiscoverSurface surface)
{
    if (!m_hub)
        co_return DiscoverAddResult::failed;
    HubUserDataState& userData = m_hub->userData();
    // 1-4.
    if (workspace().discover.isAdded(entry.id))
        co_return DiscoverAddResult::added;
    const OfficialParameterSelectionMap selection = entry.host == QLatin1String("smart_actions")
        ? parameters
        : OfficialParameterSelection::validated(entry, parameters);
    const auto typed = entry.typedParameters(selection);
    if (!typed)
        co_return DiscoverAddResult::invalidConfiguration;
    const std::optional<ExtensionSlotKind> kind = extensionSlotKind(entry.slotKind);
    if (!kind || *kind == ExtensionSlotKind::customAction)
        co_return DiscoverAddResult::failed;
    // 5. The assistant's shortcut: the given one, the existing assistant's own, else a default.
    std::optional<Hotkey> effective;
    if (*kind == ExtensionSlotKind::officialAgent) {
        const std::optional<ExpressionAgent> existing = localOfficialAgent(entry.id);
        if (shortcut)
            effective = shortcut;
        else if (!existing)
            effective = entry.id == QLatin1String("official.agent.voice_prompt") ? Hotkey { 35, Hotkey::option }
                : entry.id == QLatin1String("official.agent.email_writer")      ? Hotkey { 46, Hotkey::option }
                                                                                 : Hotkey::off();
        if (effective && !effective->isOff()
            && discoverShortcutFeedback(*effective, existing ? std::optional(existing->id) : std::nullopt))
            co_return DiscoverAddResult::failed;
    }
    const DiscoverAnalytics::ItemKind analytics
        = DiscoverAnalytics::itemKind(entry.slotKind).value_or(DiscoverAnalytics::ItemKind::officialExtension);
    // 7-8. The key and the attempt guard the item from here on.
    const QString key = QStringLiteral("official:") + entry.id;
    DiscoverFlowRuntimeState runtime = userData.discoverRuntime();
    if (runtime.inFlightKeys.contains(key))
        co_return DiscoverAddResult::failed;
    runtime.inFlightKeys.insert(key);
    const OfficialAddAttempt attempt { QUuid::createUuid(), false };
    runtime.officialAddAttempts.insert(entry.id, attempt);
    userData.setDiscoverRuntime(runtime);
    const QString scope = discoverAccountScope();
    const auto finish = [&](DiscoverAddResult result) {
        // Never clears what a newer attempt owns.
        DiscoverFlowRuntimeState current = userData.discoverRuntime();
        const auto held = current.officialAddAttempts.constFind(entry.id);
        if (held != current.officialAddAttempts.cend() && held->id == attempt.id) {
            current.officialAddAttempts.remove(entry.id);
            current.inFlightKeys.remove(key);
            userData.setDiscoverRuntime(current);
        }
        return result;
    };
    // 9.
    const auto held = userData.discoverRuntime().officialAddAttempts.constFind(entry.id);
    if (discoverAccountScope() != scope || held == userData.discoverRuntime().officialAddAttempts.cend()
        || held->id != attempt.id || held->isCancelled)
        co_return finish(DiscoverAddResult::failed);
    // 10. One copy, one assignment.
    ExpressionWorkspace changed = workspace();
    if (*kind == ExtensionSlotKind::officialAgent) {
        auto existing = std::find_if(changed.agents.begin(), changed.agents.end(), [&entry](const ExpressionAgent& agent) {
            return agent.origin == ExpressionAgentOrigin::officialAgent && agent.officialAgentID == entry.id;
        });
        if (existing != changed.agents.end()) {
            if (shortcut)
                existing->shortcut = *shortcut;
        } else {
            ExpressionAgent agent;
            agent.id = QUuid::createUuid();
            agent.name = officialTitle(entry);
            agent.shortcut = effective.value_or(Hotkey::off());
            agent.mode = ExpressionAgentMode::write;
            agent.inputLanguage = ExpressionInputLanguage::automatic;
            agent.outputLength = ExpressionOutputLength::balanced;
            agent.dictationMode = DictationMode::fast;
            agent.remoteSyncState = ExpressionAgentRemoteSyncState::synced;
            agent.accent = ExpressionAgentAccent::amber;
            agent.symbol = OfficialItemIcon::systemImageName(entry.id);
            agent.origin = ExpressionAgentOrigin::officialAgent;
            agent.officialAgentID = entry.id;
            agent.createdAt = now();
            qint64 highest = -1;
            for (const ExpressionAgent& other : changed.agents)
                highest = std::max(highest, other.sortOrder);
            agent.sortOrder = highest + 1;
            changed.agents.append(agent);
        }
    } else if (*kind == ExtensionSlotKind::officialAction) {
        ContentActionConfiguration configuration = ContentActionConfiguration::of(changed);
        configuration.upsertOfficialAction(entry.id, officialTitle(entry), OfficialItemIcon::systemImageName(entry.id));
        const bool stored = std::any_of(configuration.customActions.cbegin(), configuration.customActions.cend(),
            [&entry](const ContentActionDefinition& definition) {
                return definition.id == entry.id && definition.origin == ContentActionOrigin::official;
            });
        if (!stored)
            co_return finish(DiscoverAddResult::failed);
        changed = configuration.storedIn(changed);
    }
    changed.discover.added.insert(entry.id,
        AddedOfficialItem { entry.id, discover_items::normalizeExplanationLanguage(*typed, entry.id), now(), true, false });
    setWorkspace(changed);
    // 11-13.
    const std::shared_ptr<const OfficialCatalog>& cached = workspace().discover.cachedCatalog;
    trackDiscoverEvent(DiscoverAnalytics::added(
        analytics, entry.id, surface, cached ? std::optional<qint64>(cached->catalogVersion) : std::nullopt));
    if (*kind == ExtensionSlotKind::officialAction)
        contentActionConfigurationDidChange(QStringLiteral("official_added"), entry.id);
    co_return finish(DiscoverAddResult::added);
}

QCoro::Task<bool> DiscoverFlowHost::removeOfficialItem(QString officialID, DiscoverSurface surface)
{
    if (!m_hub)
        co_return false;
    HubUserDataState& userData = m_hub->userData();
    DiscoverFlowRuntimeState runtime = userData.discoverRuntime();
    if (const auto attempt = runtime.officialAddAttempts.find(officialID); attempt != runtime.officialAddAttempts.end()) {
        attempt->isCancelled = true;
        userData.setDiscoverRuntime(runtime);
    }
    if (!workspace().discover.added.contains(officialID))
        co_return false;
    const DiscoverAnalytics::ItemKind kind = analyticsKind(officialID);
    ExpressionWorkspace changed = workspace();
    changed.discover.added.remove(officialID);
    ContentActionConfiguration configuration = ContentActionConfiguration::of(changed);
    configuration.removeOfficialAction(officialID);
    changed = configuration.storedIn(changed);
    discover_edits::removeOfficialAssistants(changed, officialID);
    setWorkspace(changed);
    if (kind == DiscoverAnalytics::ItemKind::officialAction)
        contentActionConfigurationDidChange(QStringLiteral("official_removed"), officialID);
    trackDiscoverEvent(DiscoverAnalytics::removed(kind, officialID, surface));
    co_return true;
}

bool DiscoverFlowHost::updateOfficialItemParameters(
    const QString& officialID, const OfficialParameterSelectionMap& parameters, DiscoverSurface surface)
{
    const DiscoverState& discover = workspace().discover;
    const AddedOfficialItem* item = discover.addedItem(officialID);
    if (!item || !discover.cachedCatalog)
        return false;
    const OfficialCatalogEntry* entry = discover.cachedCatalog->entry(officialID);
    if (!entry)
        return false;
    const OfficialParameterSelectionMap old = item->parameters;
    const OfficialParameterSelectionMap candidate
        = entry->host == QLatin1String("smart_actions") ? parameters : OfficialParameterSelection::validated(*entry, parameters);
    const auto typed = entry->typedParameters(candidate);
    if (!typed)
        return false;
    if (*typed == old)
        return true;
    const QList<OfficialCatalogParameter> declared = entry->parameters;
    ExpressionWorkspace changed = workspace();
    changed.discover.added[officialID].parameters = discover_items::normalizeExplanationLanguage(*typed, officialID);
    setWorkspace(changed);
    for (const auto& [key, value] : DiscoverAnalytics::changedEnumParameters(old, *typed, declared))
        trackDiscoverEvent(DiscoverAnalytics::parameterChanged(officialID, key, value, surface));
    if (analyticsKind(officialID) == DiscoverAnalytics::ItemKind::officialAction)
        contentActionConfigurationDidChange(QStringLiteral("parameter_changed"), officialID);
    return true;
}

bool DiscoverFlowHost::applyOfficialHUDParameterEdit(const QString& id, const OfficialParameterSelectionMap& parameters,
    const std::optional<SmartTranslateDraftState>& draft, bool isBusy)
{
    if (!panelAcceptsEdit(draft, id, isBusy))
        return false;
    const DiscoverState& discover = workspace().discover;
    if (!discover.added.contains(id) || !discover.cachedCatalog)
        return false;
    const OfficialCatalogEntry* entry = discover.cachedCatalog->entry(id);
    if (!entry || entry->host != QLatin1String("smart_actions") || entry->parameters.isEmpty())
        return false;
    if (!isOfficialPanelAction(workspace(), id))
        return false;
    return updateOfficialItemParameters(id, parameters, DiscoverSurface::hudSettings);
}

bool DiscoverFlowHost::stageOfficialHUDParameterEdit(
    const QString& id, const OfficialParameterSelectionMap& parameters, SmartTranslateDraftState& draft, bool isBusy)
{
    if (!panelAcceptsEdit(draft, id, isBusy) || !workspace().discover.added.contains(id))
        return false;
    const std::shared_ptr<const OfficialCatalog>& cached = workspace().discover.cachedCatalog;
    const OfficialCatalogEntry* entry = cached ? cached->entry(id) : nullptr;
    if (!entry || entry->host != QLatin1String("smart_actions"))
        return false;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (std::none_of(entry->parameters.cbegin(), entry->parameters.cend(),
                [&it](const OfficialCatalogParameter& parameter) { return parameter.key == it.key(); }))
            return false;
    if (!isOfficialPanelAction(workspace(), id))
        return false;
    for (const OfficialCatalogParameter& parameter : entry->parameters) {
        const OfficialParameterValue value = parameters.value(parameter.key, parameter.typedDefault);
        if (parameter.type == OfficialCatalogParameter::ValueType::boolean) {
            if (!std::holds_alternative<bool>(value))
                return false;
        } else {
            const auto* text = std::get_if<QString>(&value);
            if (!text || parameter.values.isEmpty() || !parameter.values.contains(*text))
                return false;
        }
    }
    DiscoverPendingOfficialValues pending = draft.pendingOfficialParameters.value<DiscoverPendingOfficialValues>();
    pending.insert(id, std::map<QString, OfficialParameterValue>(parameters.toStdMap()));
    draft.pendingOfficialParameters = QVariant::fromValue(pending);
    if (entry->typedParameters(parameters))
        applyOfficialHUDParameterEdit(id, parameters, draft, false);
    return true;
}

void DiscoverFlowHost::setOfficialItemEnabled(const QString& officialID, bool enabled, DiscoverSurface surface)
{
    ExpressionWorkspace changed = workspace();
    if (!changed.discover.setItemEnabled(officialID, enabled))
        return;
    setWorkspace(changed);
    trackDiscoverEvent(DiscoverAnalytics::toggled(analyticsKind(officialID), officialID, enabled, surface));
}

void DiscoverFlowHost::setLearningLevel(const QString& level, TranslationTargetLanguage language)
{
    ExpressionWorkspace changed = workspace();
    if (changed.discover.setLearningLevel(level, language))
        setWorkspace(changed);
}

void DiscoverFlowHost::dismissRetiredOfficialItemNotices()
{
    if (workspace().discover.retiredItemNotices.isEmpty())
        return;
    ExpressionWorkspace changed = workspace();
    changed.discover.retiredItemNotices.clear();
    setWorkspace(changed);
}

} // namespace venkal
