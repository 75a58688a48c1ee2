#include "voice-commands/targets/voice_command_target_preference_store.h"

#include "platform/system/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace venkal {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QJsonObject encoded(const VoiceCommandTargetPreference& preference)
{
    return QJsonObject { { QStringLiteral("key"),
                             QJsonObject { { QStringLiteral("accountScope"), preference.key.accountScope },
                                 { QStringLiteral("environment"), preference.key.environment },
                                 { QStringLiteral("actionFamily"), preference.key.actionFamily } } },
        { QStringLiteral("connectorInstanceID"), preference.connectorInstanceID },
        { QStringLiteral("targetContainerID"), preference.targetContainerID },
        { QStringLiteral("capabilityRevision"), preference.capabilityRevision },
        { QStringLiteral("updatedAt"), preference.updatedAt.toUTC().toString(Qt::ISODateWithMs) } };
}

std::optional<VoiceCommandTargetPreference> decoded(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonObject key = object.value(QStringLiteral("key")).toObject();
    for (const QJsonValue& text : { key.value(QStringLiteral("accountScope")), key.value(QStringLiteral("environment")),
             key.value(QStringLiteral("actionFamily")), object.value(QStringLiteral("connectorInstanceID")),
             object.value(QStringLiteral("targetContainerID")), object.value(QStringLiteral("capabilityRevision")) }) {
        if (!text.isString())
            return std::nullopt;
    }
    VoiceCommandTargetPreference preference;
    preference.key = { key.value(QStringLiteral("accountScope")).toString(), key.value(QStringLiteral("environment")).toString(),
        key.value(QStringLiteral("actionFamily")).toString() };
    preference.connectorInstanceID = object.value(QStringLiteral("connectorInstanceID")).toString();
    preference.targetContainerID = object.value(QStringLiteral("targetContainerID")).toString();
    preference.capabilityRevision = object.value(QStringLiteral("capabilityRevision")).toString();
    preference.updatedAt = QDateTime::fromString(object.value(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs);
    return preference;
}

} // namespace

bool VoiceCommandTargetPreferenceKey::isValid() const
{
    return !blank(accountScope) && !blank(environment) && !blank(actionFamily);
}

VoiceCommandTargetPreferenceStore::VoiceCommandTargetPreferenceStore(
    std::shared_ptr<UserDefaults> defaults, QString storageNamespace)
    : m_defaults(std::move(defaults))
    , m_namespace(std::move(storageNamespace))
{
}

QList<VoiceCommandTargetPreference> VoiceCommandTargetPreferenceStore::load() const
{
    QList<VoiceCommandTargetPreference> preferences;
    const QJsonArray list = QJsonDocument::fromJson(m_defaults->object(storageKey()).toByteArray()).array();
    for (const QJsonValue& value : list) {
        if (auto preference = decoded(value))
            preferences.append(std::move(*preference));
    }
    return preferences;
}

void VoiceCommandTargetPreferenceStore::record(const VoiceCommandTargetPreferenceKey& key,
    const QString& connectorInstanceID, const QString& targetContainerID, const QString& capabilityRevision,
    const QDateTime& now)
{
    if (!key.isValid() || blank(connectorInstanceID) || blank(targetContainerID) || blank(capabilityRevision))
        return;
    QList<VoiceCommandTargetPreference> preferences = load();
    preferences.removeIf([&](const VoiceCommandTargetPreference& stored) { return stored.key == key; });
    preferences.append({ key, connectorInstanceID, targetContainerID, capabilityRevision, now });
    save(preferences);
}

void VoiceCommandTargetPreferenceStore::clear(const VoiceCommandTargetPreferenceKey& key)
{
    QList<VoiceCommandTargetPreference> preferences = load();
    if (preferences.removeIf([&](const VoiceCommandTargetPreference& stored) { return stored.key == key; }) > 0)
        save(preferences);
}

void VoiceCommandTargetPreferenceStore::save(const QList<VoiceCommandTargetPreference>& preferences)
{
    QJsonArray list;
    for (const VoiceCommandTargetPreference& preference : preferences)
        list.append(encoded(preference));
    m_defaults->set(storageKey(), QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace venkal
