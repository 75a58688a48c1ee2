#include "discover/discover_flow_host.h"

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shortcuts/shortcut_conflicts.h"
#include "app/shortcuts/shortcut_validation_scope.h"

#include <QUuid>

namespace venkal {

using interface_language::textInRow;

std::optional<QString> discover_add_copy::failureMessage(DiscoverAddResult result, InterfaceLanguage language)
{
    switch (result) {
    case DiscoverAddResult::added:
        return std::nullopt;
    case DiscoverAddResult::catalogPaused:
        return textInRow(language,
            { "New extensions can't be added right now.", "No se pueden añadir extensiones nuevas en este momento.",
                "Neue Erweiterungen können gerade nicht hinzugefügt werden.",
                "Impossible d'ajouter de nouvelles extensions pour le moment.",
                "Não é possível adicionar novas extensões agora.", "新的扩展暂不可添加",
                "新しい拡張機能は現在追加できません。", "지금은 새 확장 기능을 추가할 수 없습니다." });
    case DiscoverAddResult::invalidConfiguration:
        return textInRow(language,
            { "Finish this action's settings, then add it.", "Completa los ajustes de esta acción y luego añádela.",
                "Schließe die Einstellungen dieser Aktion ab und füge sie dann hinzu.",
                "Terminez les réglages de cette action, puis ajoutez-la.",
                "Conclua as configurações desta ação e depois adicione-a.", "请先完成这个动作的设置，再添加。",
                "このアクションの設定を完了してから追加してください。", "이 동작의 설정을 마친 다음 추가하세요." });
    case DiscoverAddResult::noLongerAvailable:
        return textInRow(language,
            { "This is no longer available. Choose another in Discover.",
                "Ya no está disponible. Elige otra opción en Descubrir.",
                "Nicht mehr verfügbar. Unter Entdecken etwas anderes wählen.",
                "Cet élément n’est plus disponible. Choisissez-en un autre dans Découvrir.",
                "Já não está disponível. Escolha outra opção em Descobrir.", "已不再提供，请在“发现”中选择其他扩展。",
                "この項目は提供を終了しました。「見つける」で別の項目を選んでください。",
                "더 이상 제공되지 않습니다. 발견에서 다른 항목을 선택하세요." });
    case DiscoverAddResult::failed:
        break;
    }
    return textInRow(language,
        { "Couldn't add it. Please try again in a moment.", "No se pudo añadir. Inténtalo de nuevo en un momento.",
            "Hinzufügen fehlgeschlagen. Bitte versuche es gleich noch einmal.",
            "Impossible de l'ajouter. Réessayez dans un instant.",
            "Não foi possível adicionar. Tente novamente em instantes.", "添加失败，请稍后再试。",
            "追加できませんでした。しばらくしてからもう一度お試しください。",
            "추가하지 못했습니다. 잠시 후 다시 시도하세요." });
}

QString discoverSurfaceName(DiscoverSurface surface)
{
    return rawValue(surface);
}

DiscoverFlowHost::DiscoverFlowHost(Dependencies dependencies) : m_dependencies(std::move(dependencies)) { }

void DiscoverFlowHost::attach(AppState& hub)
{
    m_hub = &hub;
    if (!m_dependencies.fetcher)
        m_dependencies.fetcher = std::make_shared<OfficialCatalogService>(hub.sharedNetworkSession());
    if (!m_dependencies.idToken)
        m_dependencies.idToken = [&hub] { return hub.currentFirebaseIDToken(false); };
    // The hub asks for the start-up sync while it is being made, before it can be reached.
    if (m_startupPending) {
        m_startupPending = false;
        scheduleDiscoverStartupSyncIfNeeded();
    }
}

const ExpressionWorkspace& DiscoverFlowHost::workspace() const
{
    static const ExpressionWorkspace none;
    return m_hub ? m_hub->userData().workspace() : none;
}

void DiscoverFlowHost::setWorkspace(const ExpressionWorkspace& workspace)
{
    if (m_hub)
        m_hub->userData().setWorkspace(workspace);
}

QDateTime DiscoverFlowHost::now() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

QString DiscoverFlowHost::discoverAccountScope() const
{
    if (!m_hub)
        return QString();
    return m_hub->account().agentAccountGeneration().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|')
        + m_hub->firebaseDataNamespace().value_or(QString());
}

InterfaceLanguage DiscoverFlowHost::discoverInterfaceLanguage() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

void DiscoverFlowHost::trackDiscoverEvent(const DiscoverAnalytics::Event& event)
{
    if (m_hub)
        m_hub->analytics().logEvent(event.name, event.parameters);
}

void DiscoverFlowHost::contentActionConfigurationDidChange(
    const QString& changeKind, const std::optional<QString>& officialActionID)
{
    if (!m_hub)
        return;
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace());
    AnalyticsParameters parameters {
        { QStringLiteral("change_kind"), AnalyticsValue(changeKind) },
        { QStringLiteral("custom_action_count"), AnalyticsValue(qint64(configuration.userAuthoredActionCount())) },
        { QStringLiteral("pinned_action_count"), AnalyticsValue(qint64(configuration.pinnedActionIDs.size())) },
        { QStringLiteral("official_action_id"), officialActionID ? std::optional(AnalyticsValue(*officialActionID)) : std::nullopt },
    };
    m_hub->analytics().logEvent(QStringLiteral("content_action_configuration_changed"), parameters);
}

std::optional<HotkeyValidationFeedback> DiscoverFlowHost::discoverShortcutFeedback(
    const Hotkey& hotkey, const std::optional<QUuid>& excluding) const
{
    if (!m_hub)
        return std::nullopt;
    const std::optional<ShortcutValidationScope> scope
        = excluding ? std::optional(ShortcutValidationScope::agent(*excluding)) : std::nullopt;
    return shortcut_conflicts::shortcutValidationFeedback(
        hotkey, m_hub->shortcutConflictDisplayName(hotkey, scope), discoverInterfaceLanguage());
}

QString DiscoverFlowHost::officialTitle(const OfficialCatalogEntry& entry) const
{
    const std::optional<OfficialCatalogCopy> copy = entry.localizedCopy(OfficialCatalog::languageCode(discoverInterfaceLanguage()));
    const QString name = copy ? copy->name.trimmed() : QString();
    return name.isEmpty() ? entry.id : name;
}

std::optional<ExpressionAgent> DiscoverFlowHost::localOfficialAgent(const QString& officialID) const
{
    for (const ExpressionAgent& agent : workspace().agents)
        if (agent.origin == ExpressionAgentOrigin::officialAgent && agent.officialAgentID == officialID)
            return agent;
    return std::nullopt;
}

DiscoverFlowHost::OfficialAgentQuickAddDecision DiscoverFlowHost::officialAgentQuickAddDecision(
    const QString& officialEntryID, const std::optional<Hotkey>& draftShortcut) const
{
    std::optional<ExpressionAgent> existing;
    for (const ExpressionAgent& agent : workspace().agents) {
        if (agent.origin == ExpressionAgentOrigin::officialAgent && agent.sourceOfficialAgentID == officialEntryID) {
            existing = agent;
            break;
        }
    }
    std::optional<Hotkey> shortcut = draftShortcut;
    if (!shortcut && existing)
        shortcut = existing->shortcut;
    if (!shortcut && officialEntryID == QStringLiteral("official.agent.voice_prompt"))
        shortcut = Hotkey { 35, Hotkey::option };
    if (!shortcut && officialEntryID == QStringLiteral("official.agent.email_writer"))
        shortcut = Hotkey { 46, Hotkey::option };
    if (!shortcut)
        return {};
    if (discoverShortcutFeedback(*shortcut, existing ? std::optional(existing->id) : std::nullopt))
        return {};
    return { shortcut };
}

namespace {

const ContentActionDefinition* customActionWithID(const ContentActionConfiguration& configuration, const QString& id)
{
    for (const ContentActionDefinition& definition : configuration.customActions) {
        if (definition.id == id)
            return &definition;
    }
    return nullptr;
}

} // namespace

QCoro::Task<DiscoverAddResult> DiscoverFlowHost::createCustomContentAction(
    ContentActionDefinition definition, DiscoverSurface surface)
{
    if (!m_hub)
        co_return DiscoverAddResult::failed;
    HubUserDataState& userData = m_hub->userData();
    ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace());
    if (const ContentActionDefinition* existing = customActionWithID(configuration, definition.id)) {
        if (existing->origin == ContentActionOrigin::official)
            co_return DiscoverAddResult::failed;
        configuration.upsertCustomAction(definition);
        setWorkspace(configuration.storedIn(workspace()));
        contentActionConfigurationDidChange(QStringLiteral("custom_saved"), std::nullopt);
        co_return DiscoverAddResult::added;
    }
    if (configuration.userAuthoredActionCount() >= 20)
        co_return DiscoverAddResult::failed;
    const QString key = QStringLiteral("custom:") + definition.id;
    DiscoverFlowRuntimeState runtime = userData.discoverRuntime();
    if (runtime.inFlightKeys.contains(key))
        co_return DiscoverAddResult::failed;
    runtime.inFlightKeys.insert(key);
    userData.setDiscoverRuntime(runtime);
    const QString scope = discoverAccountScope();
    DiscoverAddResult result = DiscoverAddResult::failed;
    if (discoverAccountScope() == scope) {
        configuration = ContentActionConfiguration::of(workspace());
        configuration.upsertCustomAction(definition);
        if (const ContentActionDefinition* stored = customActionWithID(configuration, definition.id);
            stored && stored->origin != ContentActionOrigin::official) {
            setWorkspace(configuration.storedIn(workspace()));
            trackDiscoverEvent(DiscoverAnalytics::added(DiscoverAnalytics::ItemKind::customAction, std::nullopt, surface, std::nullopt));
            contentActionConfigurationDidChange(QStringLiteral("custom_saved"), std::nullopt);
            result = DiscoverAddResult::added;
        }
    }
    // A key of another account's work was emptied with that account's runtime record.
    if (discoverAccountScope() == scope) {
        runtime = userData.discoverRuntime();
        runtime.inFlightKeys.remove(key);
        userData.setDiscoverRuntime(runtime);
    }
    co_return result;
}

QCoro::Task<DiscoverAddResult> DiscoverFlowHost::duplicateCustomContentAction(
    QString key, std::function<ContentActionDefinition(const QString& id)> make)
{
    if (!m_hub)
        co_return DiscoverAddResult::failed;
    HubUserDataState& userData = m_hub->userData();
    DiscoverFlowRuntimeState runtime = userData.discoverRuntime();
    QString id = runtime.pendingDuplicateActionIDs.value(key);
    if (id.isEmpty())
        id = QStringLiteral("custom.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    runtime.pendingDuplicateActionIDs.insert(key, id);
    userData.setDiscoverRuntime(runtime);
    QCoro::Task<DiscoverAddResult> creating = createCustomContentAction(make(id), DiscoverSurface::smartActionsEditor);
    const DiscoverAddResult result = co_await std::move(creating);
    if (result == DiscoverAddResult::added && userData.discoverRuntime().pendingDuplicateActionIDs.value(key) == id) {
        runtime = userData.discoverRuntime();
        runtime.pendingDuplicateActionIDs.remove(key);
        userData.setDiscoverRuntime(runtime);
    }
    co_return result;
}

QCoro::Task<bool> DiscoverFlowHost::removeCustomContentAction(QString id, DiscoverSurface surface)
{
    if (!m_hub)
        co_return false;
    ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace());
    const ContentActionDefinition* existing = customActionWithID(configuration, id);
    if (!existing || existing->origin == ContentActionOrigin::official)
        co_return false;
    configuration.removeCustomAction(id);
    setWorkspace(configuration.storedIn(workspace()));
    contentActionConfigurationDidChange(QStringLiteral("custom_removed"), std::nullopt);
    trackDiscoverEvent(DiscoverAnalytics::removed(DiscoverAnalytics::ItemKind::customAction, std::nullopt, surface));
    co_return true;
}

} // namespace venkal
