#include "voice-commands/targets/voice_command_target_preference_store.h"

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "platform/system/files/user_defaults.h"
#include "voice-commands/targets/voice_command_stored_entries.h"

#include <QJsonObject>

namespace venkal {

namespace {

namespace stored = voice_command_stored_entries;

bool blankTargetText(const QString& text)
{
    return text.trimmed().isEmpty();
}

QJsonValue encodedTarget(const VoiceCommandTargetPreference& preference)
{
    return QJsonObject { { QStringLiteral("key"),
                             QJsonObject { { QStringLiteral("accountScope"), preference.key.accountScope },
                                 { QStringLiteral("environment"), preference.key.environment },
                                 { QStringLiteral("actionFamily"), preference.key.actionFamily } } },
        { QStringLiteral("connectorInstanceID"), preference.connectorInstanceID },
        { QStringLiteral("targetContainerID"), preference.targetContainerID },
        { QStringLiteral("capabilityRevision"), preference.capabilityRevision },
        { QStringLiteral("updatedAt"), stored::date(preference.updatedAt) } };
}

std::optional<VoiceCommandTargetPreference> decodedTarget(const QJsonValue& value)
{
    const std::optional<stored::StoredEntryObjects> read = stored::objects(value);
    if (!read)
        return std::nullopt;
    const QJsonObject& object = read->entry;
    const QJsonObject& key = read->key;
    const auto accountScope = stored::string(key, "accountScope");
    const auto environment = stored::string(key, "environment");
    const auto actionFamily = stored::string(key, "actionFamily");
    const auto instance = stored::string(object, "connectorInstanceID");
    const auto container = stored::string(object, "targetContainerID");
    const auto revision = stored::string(object, "capabilityRevision");
    const auto updatedAt = stored::date(object.value(QStringLiteral("updatedAt")));
    if (!accountScope || !environment || !actionFamily || !instance || !container || !revision || !updatedAt)
        return std::nullopt;
    return VoiceCommandTargetPreference { { *accountScope, *environment, *actionFamily }, *instance, *container, *revision, *updatedAt };
}

QJsonValue encodedPreviewTarget(const VoiceCommandPreviewTargetPreference& preference)
{
    return QJsonObject { { QStringLiteral("key"),
                             QJsonObject { { QStringLiteral("accountScope"), preference.key.accountScope },
                                 { QStringLiteral("environment"), preference.key.environment },
                                 { QStringLiteral("outcomeKind"), rawValue(preference.key.outcomeKind) },
                                 { QStringLiteral("connectorID"), preference.key.connectorID },
                                 { QStringLiteral("capabilityRevision"), preference.key.capabilityRevision } } },
        { QStringLiteral("targetToken"), preference.targetToken }, { QStringLiteral("updatedAt"), stored::date(preference.updatedAt) } };
}

std::optional<VoiceCommandPreviewTargetPreference> decodedPreviewTarget(const QJsonValue& value)
{
    const std::optional<stored::StoredEntryObjects> read = stored::objects(value);
    if (!read)
        return std::nullopt;
    const QJsonObject& object = read->entry;
    const QJsonObject& key = read->key;
    const auto accountScope = stored::string(key, "accountScope");
    const auto environment = stored::string(key, "environment");
    const auto kind = stored::outcomeKind(key);
    const auto connectorID = stored::string(key, "connectorID");
    const auto revision = stored::string(key, "capabilityRevision");
    const auto token = stored::string(object, "targetToken");
    const auto updatedAt = stored::date(object.value(QStringLiteral("updatedAt")));
    if (!accountScope || !environment || !kind || !connectorID || !revision || !token || !updatedAt)
        return std::nullopt;
    return VoiceCommandPreviewTargetPreference { { *accountScope, *environment, *kind, *connectorID, *revision }, *token, *updatedAt };
}

QJsonValue targetFromLegacy(const QJsonValue& value)
{
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    object.insert(QStringLiteral("updatedAt"), stored::dateFromLegacy(object.value(QStringLiteral("updatedAt"))));
    return object;
}

bool sameTargetKey(const VoiceCommandTargetPreferenceKey& a, const VoiceCommandTargetPreferenceKey& b)
{
    return stored::sameText(a.accountScope, b.accountScope) && stored::sameText(a.environment, b.environment)
        && stored::sameText(a.actionFamily, b.actionFamily);
}

bool sameTargetKey(const VoiceCommandPreviewTargetPreferenceKey& a, const VoiceCommandPreviewTargetPreferenceKey& b)
{
    return a.outcomeKind == b.outcomeKind && stored::sameText(a.accountScope, b.accountScope)
        && stored::sameText(a.environment, b.environment) && stored::sameText(a.connectorID, b.connectorID)
        && stored::sameText(a.capabilityRevision, b.capabilityRevision);
}

bool validTarget(const VoiceCommandTargetPreference& preference) { return preference.key.isValid(); }
bool validPreviewTarget(const VoiceCommandPreviewTargetPreference& preference)
{
    return VoiceCommandTargetPreferenceStore::valid(preference.key);
}

} // namespace

bool VoiceCommandTargetPreferenceKey::isValid() const
{
    return !blankTargetText(accountScope) && !blankTargetText(environment) && !blankTargetText(actionFamily);
}

bool VoiceCommandTargetPreferenceStore::valid(const VoiceCommandPreviewTargetPreferenceKey& key)
{
    return !blankTargetText(key.accountScope) && !blankTargetText(key.environment) && !blankTargetText(key.connectorID) && !blankTargetText(key.capabilityRevision);
}

VoiceCommandTargetPreferenceStore::VoiceCommandTargetPreferenceStore(
    std::shared_ptr<UserDefaults> defaults, QString storageNamespace)
    : m_defaults(std::move(defaults))
    , m_namespace(std::move(storageNamespace))
{
}

VoiceCommandStoredEntries<VoiceCommandTargetPreference> VoiceCommandTargetPreferenceStore::entries() const
{
    return stored::decode<VoiceCommandTargetPreference>(stored::read(*m_defaults, storageKey(), legacyStorageKey(), targetFromLegacy), decodedTarget);
}

VoiceCommandStoredEntries<VoiceCommandPreviewTargetPreference> VoiceCommandTargetPreferenceStore::previewEntries() const
{
    return stored::decode<VoiceCommandPreviewTargetPreference>(stored::read(*m_defaults, previewStorageKey(), {}, {}), decodedPreviewTarget);
}

QList<VoiceCommandTargetPreference> VoiceCommandTargetPreferenceStore::load() const
{
    return entries().entries(validTarget);
}

void VoiceCommandTargetPreferenceStore::record(const VoiceCommandTargetPreferenceKey& key,
    const QString& connectorInstanceID, const QString& targetContainerID, const QString& capabilityRevision,
    const QDateTime& now)
{
    if (!key.isValid() || blankTargetText(connectorInstanceID) || blankTargetText(targetContainerID) || blankTargetText(capabilityRevision))
        return;
    auto list = entries();
    list.removeIf([&](const VoiceCommandTargetPreference& stored) { return sameTargetKey(stored.key, key); }, validTarget);
    const VoiceCommandTargetPreference preference { key, connectorInstanceID, targetContainerID, capabilityRevision, now };
    list.elements.append({ encodedTarget(preference), preference });
    stored::write(*m_defaults, storageKey(), stored::rawElements(list));
}

void VoiceCommandTargetPreferenceStore::clear(const VoiceCommandTargetPreferenceKey& key)
{
    auto list = entries();
    list.removeIf([&](const VoiceCommandTargetPreference& stored) { return sameTargetKey(stored.key, key); }, validTarget);
    stored::write(*m_defaults, storageKey(), stored::rawElements(list));
}

void VoiceCommandTargetPreferenceStore::recordPreviewVerifiedCreated(
    const VoiceCommandPreviewTargetPreferenceKey& key, const QString& targetToken, const QDateTime& now)
{
    if (!valid(key) || blankTargetText(targetToken))
        return;
    auto list = previewEntries();
    list.removeIf([&](const VoiceCommandPreviewTargetPreference& stored) { return sameTargetKey(stored.key, key); }, validPreviewTarget);
    const VoiceCommandPreviewTargetPreference preference { key, targetToken, now };
    list.elements.append({ encodedPreviewTarget(preference), preference });
    stored::write(*m_defaults, previewStorageKey(), stored::rawElements(list));
}

QList<VoiceCommandPreviewTargetPreference> VoiceCommandTargetPreferenceStore::loadPreview() const
{
    return previewEntries().entries(validPreviewTarget);
}

} // namespace venkal
