#include "content-actions/discover_flow_host.h"

#include "app/analytics/analytics_service.h"
#include "app/assistants/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"

#include <QJsonObject>
#include <QUuid>

#include <array>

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
                "Ya no está disponible. Elige otra en Descubrir.",
                "Nicht mehr verfügbar. Wähle unter „Entdecken“ eine andere aus.",
                "Cet élément n'est plus disponible. Choisissez-en un autre dans Découvrir.",
                "Não está mais disponível. Escolha outra em Descobrir.", "已不再提供，请在“发现”中选择其他扩展。",
                "この項目は提供されなくなりました。「発見」で別のものを選んでください。",
                "더 이상 제공되지 않습니다. 둘러보기에서 다른 항목을 선택하세요." });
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
    static constexpr std::array<const char*, 8> names { "studio_discover", "studio_mine", "extension_detail",
        "smart_actions_editor", "voice_translation_editor", "agent_editor", "hud_settings", "catalog_retired" };
    return QString::fromLatin1(names.at(std::size_t(surface)));
}

DiscoverFlowHost::DiscoverFlowHost(HubUserDataState& userData, AnalyticsService& analytics)
    : m_userData(userData)
    , m_analytics(analytics)
{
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
    ContentActionConfiguration configuration = ContentActionConfiguration::of(m_userData.workspace());
    if (const ContentActionDefinition* existing = customActionWithID(configuration, definition.id)) {
        if (existing->origin == ContentActionOrigin::official)
            co_return DiscoverAddResult::failed;
        configuration.upsertCustomAction(definition);
        m_userData.setWorkspace(configuration.storedIn(m_userData.workspace()));
        contentActionConfigurationDidChange(QStringLiteral("custom_saved"), std::nullopt);
        co_return DiscoverAddResult::added;
    }
    if (configuration.userAuthoredActionCount() >= 20)
        co_return DiscoverAddResult::failed;
    const QString key = QStringLiteral("custom:") + definition.id;
    if (m_inFlightKeys.contains(key))
        co_return DiscoverAddResult::failed;
    m_inFlightKeys.insert(key);
    configuration = ContentActionConfiguration::of(m_userData.workspace());
    configuration.upsertCustomAction(definition);
    DiscoverAddResult result = DiscoverAddResult::failed;
    if (customActionWithID(configuration, definition.id)) {
        m_userData.setWorkspace(configuration.storedIn(m_userData.workspace()));
        m_analytics.logEvent(QStringLiteral("extension_added"),
            { { QStringLiteral("item_kind"), AnalyticsValue(QStringLiteral("custom_action")) },
                { QStringLiteral("surface"), AnalyticsValue(discoverSurfaceName(surface)) } });
        contentActionConfigurationDidChange(QStringLiteral("custom_saved"), std::nullopt);
        result = DiscoverAddResult::added;
    }
    m_inFlightKeys.remove(key);
    co_return result;
}

QCoro::Task<DiscoverAddResult> DiscoverFlowHost::duplicateCustomContentAction(
    QString key, std::function<ContentActionDefinition(const QString& id)> make)
{
    QString id = m_pendingDuplicateActionIDs.value(key);
    if (id.isEmpty())
        id = QStringLiteral("custom.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_pendingDuplicateActionIDs.insert(key, id);
    QCoro::Task<DiscoverAddResult> creating = createCustomContentAction(make(id), DiscoverSurface::smartActionsEditor);
    const DiscoverAddResult result = co_await std::move(creating);
    if (result == DiscoverAddResult::added && m_pendingDuplicateActionIDs.value(key) == id)
        m_pendingDuplicateActionIDs.remove(key);
    co_return result;
}

QCoro::Task<bool> DiscoverFlowHost::removeCustomContentAction(QString id, DiscoverSurface surface)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::of(m_userData.workspace());
    const ContentActionDefinition* existing = customActionWithID(configuration, id);
    if (!existing || existing->origin == ContentActionOrigin::official)
        co_return false;
    configuration.removeCustomAction(id);
    m_userData.setWorkspace(configuration.storedIn(m_userData.workspace()));
    contentActionConfigurationDidChange(QStringLiteral("custom_removed"), std::nullopt);
    m_analytics.logEvent(QStringLiteral("extension_removed"),
        { { QStringLiteral("item_kind"), AnalyticsValue(QStringLiteral("custom_action")) },
            { QStringLiteral("surface"), AnalyticsValue(discoverSurfaceName(surface)) } });
    co_return true;
}

QCoro::Task<bool> DiscoverFlowHost::removeOfficialItem(QString, DiscoverSurface)
{
    co_return false;
}

bool DiscoverFlowHost::stageOfficialHUDParameterEdit(const QString&, const QJsonObject&, bool)
{
    return false;
}

void DiscoverFlowHost::contentActionConfigurationDidChange(
    const QString& changeKind, const std::optional<QString>& officialActionID)
{
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(m_userData.workspace());
    AnalyticsParameters parameters {
        { QStringLiteral("change_kind"), AnalyticsValue(changeKind) },
        { QStringLiteral("custom_action_count"), AnalyticsValue(qint64(configuration.userAuthoredActionCount())) },
        { QStringLiteral("pinned_action_count"), AnalyticsValue(qint64(configuration.pinnedActionIDs.size())) },
        { QStringLiteral("official_action_id"), officialActionID ? std::optional(AnalyticsValue(*officialActionID)) : std::nullopt },
    };
    m_analytics.logEvent(QStringLiteral("content_action_configuration_changed"), parameters);
}

} // namespace venkal
