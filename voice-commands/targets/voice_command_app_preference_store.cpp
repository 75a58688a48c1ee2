#include "voice-commands/targets/voice_command_app_preference_store.h"

#include "app/storage/raw_value_enum.h"
#include "platform/system/user_defaults.h"
#include "voice-commands/models/preview/voice_command_field_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>

namespace venkal {

namespace {

bool isBlankText(const QString& text) { return text.trimmed().isEmpty(); }

QJsonObject encodedAppPreference(const VoiceCommandStoredAppPreference& preference)
{
    return QJsonObject { { QStringLiteral("key"),
                             QJsonObject { { QStringLiteral("accountScope"), preference.key.accountScope },
                                 { QStringLiteral("environment"), preference.key.environment },
                                 { QStringLiteral("outcomeKind"), rawValue(preference.key.outcomeKind) },
                                 { QStringLiteral("context"), rawValue(preference.key.context) } } },
        { QStringLiteral("profileID"), preference.profileID }, { QStringLiteral("connectorID"), preference.connectorID },
        { QStringLiteral("connectorInstanceID"), preference.connectorInstanceID },
        { QStringLiteral("capabilityRevision"), preference.capabilityRevision },
        { QStringLiteral("targetToken"), preference.targetToken },
        { QStringLiteral("updatedAt"), preference.updatedAt.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("selectionMode"), rawValue(preference.selectionMode) } };
}

std::optional<VoiceCommandStoredAppPreference> decodedAppPreference(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonObject key = object.value(QStringLiteral("key")).toObject();
    for (const QJsonValue& text : { key.value(QStringLiteral("accountScope")), key.value(QStringLiteral("environment")),
             object.value(QStringLiteral("profileID")), object.value(QStringLiteral("connectorID")),
             object.value(QStringLiteral("connectorInstanceID")), object.value(QStringLiteral("capabilityRevision")),
             object.value(QStringLiteral("targetToken")) }) {
        if (!text.isString())
            return std::nullopt;
    }
    const std::optional<VoiceCommandOutcomeKind> kind
        = fromRawValue<VoiceCommandOutcomeKind>(key.value(QStringLiteral("outcomeKind")).toString());
    const std::optional<VoiceCommandPreferenceContext> context
        = fromRawValue<VoiceCommandPreferenceContext>(key.value(QStringLiteral("context")).toString());
    const std::optional<VoiceCommandPreferenceSelectionMode> mode
        = fromRawValue<VoiceCommandPreferenceSelectionMode>(object.value(QStringLiteral("selectionMode")).toString());
    if (!kind || !context || !mode)
        return std::nullopt;
    VoiceCommandStoredAppPreference preference;
    preference.key = { key.value(QStringLiteral("accountScope")).toString(), key.value(QStringLiteral("environment")).toString(),
        *kind, *context };
    preference.profileID = object.value(QStringLiteral("profileID")).toString();
    preference.connectorID = object.value(QStringLiteral("connectorID")).toString();
    preference.connectorInstanceID = object.value(QStringLiteral("connectorInstanceID")).toString();
    preference.capabilityRevision = object.value(QStringLiteral("capabilityRevision")).toString();
    preference.targetToken = object.value(QStringLiteral("targetToken")).toString();
    preference.updatedAt = QDateTime::fromString(object.value(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs);
    preference.selectionMode = *mode;
    return preference;
}

} // namespace

bool VoiceCommandAppPreferenceStore::valid(const VoiceCommandAppPreferenceKey& key)
{
    return !isBlankText(key.accountScope) && !isBlankText(key.environment);
}

UserDefaultsVoiceCommandAppPreferenceStore::UserDefaultsVoiceCommandAppPreferenceStore(
    std::shared_ptr<UserDefaults> defaults, QString storageNamespace)
    : m_defaults(std::move(defaults))
    , m_namespace(std::move(storageNamespace))
{
}

QList<VoiceCommandStoredAppPreference> UserDefaultsVoiceCommandAppPreferenceStore::load() const
{
    QList<VoiceCommandStoredAppPreference> preferences;
    if (!m_defaults)
        return preferences;
    const QJsonArray list = QJsonDocument::fromJson(m_defaults->object(storageKey()).toByteArray()).array();
    for (const QJsonValue& value : list) {
        if (std::optional<VoiceCommandStoredAppPreference> preference = decodedAppPreference(value))
            preferences.append(std::move(*preference));
    }
    return preferences;
}

void UserDefaultsVoiceCommandAppPreferenceStore::save(const QList<VoiceCommandStoredAppPreference>& preferences)
{
    if (!m_defaults)
        return;
    QJsonArray list;
    for (const VoiceCommandStoredAppPreference& preference : preferences)
        list.append(encodedAppPreference(preference));
    m_defaults->set(storageKey(), QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void UserDefaultsVoiceCommandAppPreferenceStore::clear(const VoiceCommandAppPreferenceKey& key)
{
    QList<VoiceCommandStoredAppPreference> preferences = load();
    preferences.removeIf([&](const VoiceCommandStoredAppPreference& preference) { return preference.key == key; });
    save(preferences);
}

void UserDefaultsVoiceCommandAppPreferenceStore::recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key,
    const QString& profileID, const QString& connectorID, const QString& connectorInstanceID, const QString& capabilityRevision,
    const QString& targetToken, const QDateTime& now)
{
    if (!valid(key) || isBlankText(profileID) || isBlankText(connectorID) || isBlankText(connectorInstanceID) || isBlankText(capabilityRevision)
        || isBlankText(targetToken))
        return;
    QList<VoiceCommandStoredAppPreference> preferences = load();
    const bool explicitChoice = std::any_of(preferences.cbegin(), preferences.cend(), [&](const VoiceCommandStoredAppPreference& p) {
        return p.key == key && p.selectionMode == VoiceCommandPreferenceSelectionMode::explicit_;
    });
    if (explicitChoice)
        return;
    preferences.removeIf([&](const VoiceCommandStoredAppPreference& preference) { return preference.key == key; });
    preferences.append({ key, profileID, connectorID, connectorInstanceID, capabilityRevision, targetToken, now,
        VoiceCommandPreferenceSelectionMode::history });
    save(preferences);
}

QList<VoiceCommandAppPreference> UserDefaultsVoiceCommandAppPreferenceStore::requestPreferences(
    const QString& accountScope, const QString& environment, const VoiceCommandCapabilitySnapshot& snapshot) const
{
    QList<VoiceCommandAppPreference> found;
    for (const VoiceCommandStoredAppPreference& stored : load()) {
        if (stored.key.accountScope != accountScope || stored.key.environment != environment)
            continue;
        // Only a choice the request's connections can still carry out is sent.
        const bool offered = std::any_of(snapshot.connections.cbegin(), snapshot.connections.cend(),
            [&](const VoiceCommandCapabilityConnection& connection) {
                return connection.enabled && connection.connectorInstanceID == stored.connectorInstanceID
                    && connection.targetTokens.contains(stored.targetToken);
            });
        if (!offered)
            continue;
        found.append({ stored.key.outcomeKind, stored.profileID, stored.connectorID, stored.connectorInstanceID,
            stored.capabilityRevision, stored.targetToken, stored.key.context, stored.selectionMode });
    }
    return found;
}

} // namespace venkal
