#include "connectors/configuration/studio_preference_catalog.h"

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

bool sameDestination(const StudioPreferenceOption& option, const VoiceCommandStoredAppPreference& saved)
{
    return option.outcomeKind == saved.key.outcomeKind && option.profileID == saved.profileID && option.connectorID == saved.connectorID
        && option.connectorInstanceID == saved.connectorInstanceID && option.capabilityRevision == saved.capabilityRevision
        && option.targetToken == saved.targetToken;
}

const std::array<std::array<const char*, 8>, 7> preferenceTexts { {
    { "No preference", "Sin preferencia", "Keine Präferenz", "Aucune préférence", "Sem preferência", "无偏好", "指定なし", "설정 없음" },
    { "Choose again", "Elegir de nuevo", "Neu auswählen", "Choisir à nouveau", "Escolher novamente", "重新选择", "再選択", "다시 선택" },
    { "Refresh", "Actualizar", "Aktualisieren", "Actualiser", "Atualizar", "刷新", "更新", "새로 고침" },
    { "Clear preference", "Borrar preferencia", "Präferenz löschen", "Effacer la préférence", "Limpar preferência", "清除偏好", "設定をクリア",
        "설정 지우기" },
    { "Couldn’t load preferences", "No se pudieron cargar las preferencias", "Präferenzen nicht geladen",
        "Chargement des préférences impossible", "Não foi possível carregar as preferências", "无法加载偏好", "設定を読み込めませんでした",
        "설정을 불러오지 못했습니다" },
    { "No available destinations", "No hay destinos disponibles", "Keine verfügbaren Ziele", "Aucune destination disponible",
        "Nenhum destino disponível", "暂无可用目标", "利用可能な保存先なし", "사용 가능한 대상 없음" },
    { "Saved destination", "Destino guardado", "Gespeichertes Ziel", "Destination enregistrée", "Destino salvo", "已保存的目标",
        "保存済みの保存先", "저장된 대상" },
} };

} // namespace

size_t qHash(const StudioPreferenceOption& option, size_t seed)
{
    return qHashMulti(seed, rawValue(option.outcomeKind), option.profileID, option.connectorID, option.connectorInstanceID,
        option.capabilityRevision, option.targetToken);
}

std::optional<VoiceWorkflowConnectorConfig> studioPreferenceConnector(
    const QString& connectorInstanceID, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const QString wanted = connectorInstanceID.toLower();
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.id.toString(QUuid::WithoutBraces).toLower() == wanted)
            return connector;
    }
    return std::nullopt;
}

std::optional<VoiceCommandStoredAppPreference> StudioPreferenceCatalog::savedPreference(VoiceCommandOutcomeKind kind) const
{
    const auto found = std::find_if(saved.begin(), saved.end(), [kind](const VoiceCommandStoredAppPreference& preference) {
        return preference.key.outcomeKind == kind && preference.key.context == VoiceCommandPreferenceContext::default_;
    });
    return found == saved.end() ? std::nullopt : std::optional(*found);
}

std::optional<VoiceWorkflowConnectorConfig> StudioPreferenceCatalog::savedConnector(
    VoiceCommandOutcomeKind kind, const QList<VoiceWorkflowConnectorConfig>& connectors) const
{
    const std::optional<VoiceCommandStoredAppPreference> preference = savedPreference(kind);
    return preference ? studioPreferenceConnector(preference->connectorInstanceID, connectors) : std::nullopt;
}

QString StudioPreferenceCatalog::selectionTitle(
    VoiceCommandOutcomeKind kind, const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const
{
    const std::optional<VoiceCommandStoredAppPreference> preference = savedPreference(kind);
    if (!preference)
        return StudioPreferenceCopy::text(StudioPreferenceCopy::Key::noPreference, language);
    const auto offered = std::find_if(options.begin(), options.end(),
        [&](const StudioPreferenceOption& option) { return sameDestination(option, *preference); });
    if (offered != options.end()) {
        if (const auto label = labels.constFind(*offered); label != labels.constEnd())
            return *label;
    }
    if (const std::optional<VoiceWorkflowConnectorConfig> connector = studioPreferenceConnector(preference->connectorInstanceID, connectors))
        return connector->effectiveDisplayName();
    return StudioPreferenceCopy::text(StudioPreferenceCopy::Key::savedDestination, language);
}

StudioPreferenceCatalog::Labelled StudioPreferenceCatalog::labelled(const QList<StudioPreferenceOption>& offered,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const VoiceCommandCapabilitySnapshot& snapshot,
    const QMap<QString, QString>& targetLabels)
{
    // Lookups made once, so that labelling stays linear in the options and connections.
    QHash<QString, QString> names;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        const QString key = connector.id.toString(QUuid::WithoutBraces).toLower();
        if (!names.contains(key))
            names.insert(key, connector.effectiveDisplayName());
    }
    QHash<QString, QSet<QString>> listedTokens;
    for (const VoiceCommandCapabilityConnection& connection : snapshot.connections) {
        QSet<QString>& tokens = listedTokens[connection.connectorInstanceID];
        for (const QString& token : connection.targetTokens)
            tokens.insert(token);
    }
    QHash<QString, QSet<QString>> offeredTokens;
    for (const StudioPreferenceOption& option : offered)
        offeredTokens[option.connectorInstanceID].insert(option.targetToken);

    Labelled result;
    for (const StudioPreferenceOption& option : offered) {
        const auto name = names.constFind(option.connectorInstanceID.toLower());
        if (name == names.constEnd())
            continue;
        const auto listed = listedTokens.constFind(option.connectorInstanceID);
        if (listed == listedTokens.constEnd() || !listed->contains(option.targetToken))
            continue;
        QString label;
        if (const auto target = targetLabels.constFind(option.targetToken); target != targetLabels.constEnd())
            label = *name + QStringLiteral(" \u00B7 ") + *target;
        else if (offeredTokens.value(option.connectorInstanceID).size() == 1)
            label = *name;
        else
            continue;
        result.options.append(option);
        result.labels.insert(option, label);
    }
    return result;
}

QList<VoiceCommandStoredAppPreference> StudioPreferenceCatalog::explicitPreferences(
    const QList<VoiceCommandStoredAppPreference>& stored, const VoiceCommandCapabilityProfileScope& scope)
{
    QList<VoiceCommandStoredAppPreference> kept;
    for (const VoiceCommandStoredAppPreference& preference : stored) {
        if (preference.key.accountScope == scope.accountScope && preference.key.environment == scope.environment
            && preference.selectionMode == VoiceCommandPreferenceSelectionMode::explicit_)
            kept.append(preference);
    }
    return kept;
}

QString StudioPreferenceCopy::text(Key key, InterfaceLanguage language)
{
    return interface_language::textInRow(language, preferenceTexts[static_cast<std::size_t>(key)]);
}

} // namespace venkal
