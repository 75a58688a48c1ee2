#include "voice-commands/targets/voice_command_app_preference_store.h"

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "platform/system/files/user_defaults.h"
#include "voice-commands/targets/voice_command_stored_entries.h"

#include <QJsonObject>

#include <algorithm>

namespace venkal {

namespace {

namespace stored = voice_command_stored_entries;
using Entries = VoiceCommandStoredEntries<VoiceCommandStoredAppPreference>;

bool isBlankText(const QString& text) { return text.trimmed().isEmpty(); }

QJsonValue encodedAppPreference(const VoiceCommandStoredAppPreference& preference)
{
    QJsonObject object { { QStringLiteral("key"),
                             QJsonObject { { QStringLiteral("accountScope"), preference.key.accountScope },
                                 { QStringLiteral("environment"), preference.key.environment },
                                 { QStringLiteral("outcomeKind"), rawValue(preference.key.outcomeKind) },
                                 { QStringLiteral("context"), rawValue(preference.key.context) } } },
        { QStringLiteral("profileID"), preference.profileID }, { QStringLiteral("connectorID"), preference.connectorID },
        { QStringLiteral("connectorInstanceID"), preference.connectorInstanceID },
        { QStringLiteral("capabilityRevision"), preference.capabilityRevision },
        { QStringLiteral("targetToken"), preference.targetToken }, { QStringLiteral("updatedAt"), stored::date(preference.updatedAt) } };
    if (preference.selectionMode == VoiceCommandPreferenceSelectionMode::explicit_)
        object.insert(QStringLiteral("selectionMode"), rawValue(preference.selectionMode));
    return object;
}

// An optional enumeration member: absent or null is `fallback`, any text but a case fails.
template <class E> std::optional<E> optionalAppCase(const QJsonObject& object, const char* name, E fallback)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        return std::nullopt;
    return fromRawValue<E>(value.toString());
}

std::optional<VoiceCommandStoredAppPreference> decodedAppPreference(const QJsonValue& value)
{
    const std::optional<stored::StoredEntryObjects> read = stored::objects(value);
    if (!read)
        return std::nullopt;
    const QJsonObject& object = read->entry;
    const QJsonObject& key = read->key;
    const auto accountScope = stored::string(key, "accountScope");
    const auto environment = stored::string(key, "environment");
    const auto kind = stored::outcomeKind(key);
    const auto context = optionalAppCase(key, "context", VoiceCommandPreferenceContext::default_);
    const auto profileID = stored::string(object, "profileID");
    const auto connectorID = stored::string(object, "connectorID");
    const auto connectorInstanceID = stored::string(object, "connectorInstanceID");
    const auto capabilityRevision = stored::string(object, "capabilityRevision");
    const auto targetToken = stored::string(object, "targetToken");
    const auto updatedAt = stored::date(object.value(QStringLiteral("updatedAt")));
    const auto mode = optionalAppCase(object, "selectionMode", VoiceCommandPreferenceSelectionMode::history);
    if (!accountScope || !environment || !kind || !context || !profileID || !connectorID || !connectorInstanceID
        || !capabilityRevision || !targetToken || !updatedAt || !mode)
        return std::nullopt;
    return VoiceCommandStoredAppPreference { { *accountScope, *environment, *kind, *context }, *profileID, *connectorID,
        *connectorInstanceID, *capabilityRevision, *targetToken, *updatedAt, *mode };
}

// The earlier builds stored ISO dates and wrote "selectionMode" for history entries too.
QJsonValue appFromLegacy(const QJsonValue& value)
{
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    object.insert(QStringLiteral("updatedAt"), stored::dateFromLegacy(object.value(QStringLiteral("updatedAt"))));
    if (object.value(QStringLiteral("selectionMode")) == QJsonValue(QStringLiteral("history")))
        object.remove(QStringLiteral("selectionMode"));
    return object;
}

Entries readAppEntries(UserDefaults& defaults, const QString& key)
{
    return stored::decode<VoiceCommandStoredAppPreference>(
        stored::read(defaults, key, UserDefaultsVoiceCommandAppPreferenceStore::legacyStorageKey(), appFromLegacy),
        decodedAppPreference);
}

bool sameAppKey(const VoiceCommandAppPreferenceKey& a, const VoiceCommandAppPreferenceKey& b)
{
    return a.outcomeKind == b.outcomeKind && a.context == b.context && stored::sameText(a.accountScope, b.accountScope)
        && stored::sameText(a.environment, b.environment);
}

bool validAppEntry(const VoiceCommandStoredAppPreference& preference) { return VoiceCommandAppPreferenceStore::valid(preference.key); }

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
    if (!m_defaults)
        return {};
    return readAppEntries(*m_defaults, storageKey()).entries(validAppEntry);
}

void UserDefaultsVoiceCommandAppPreferenceStore::save(const QList<VoiceCommandStoredAppPreference>& preferences)
{
    if (!m_defaults)
        return;
    // The elements no build of this program can read stay where they were, ahead of the list.
    Entries entries = readAppEntries(*m_defaults, storageKey());
    entries.elements.removeIf([](const Entries::Element& element) { return element.entry.has_value(); });
    for (const VoiceCommandStoredAppPreference& preference : preferences)
        entries.elements.append({ encodedAppPreference(preference), preference });
    stored::write(*m_defaults, storageKey(), stored::rawElements(entries));
}

void UserDefaultsVoiceCommandAppPreferenceStore::clear(const VoiceCommandAppPreferenceKey& key)
{
    if (!m_defaults)
        return;
    Entries entries = readAppEntries(*m_defaults, storageKey());
    entries.removeIf([&](const VoiceCommandStoredAppPreference& p) { return sameAppKey(p.key, key); }, validAppEntry);
    stored::write(*m_defaults, storageKey(), stored::rawElements(entries));
}

void UserDefaultsVoiceCommandAppPreferenceStore::write(const VoiceCommandStoredAppPreference& preference, bool replacesExplicit)
{
    if (!m_defaults || !valid(preference.key))
        return;
    for (const QString* text : { &preference.profileID, &preference.connectorID, &preference.connectorInstanceID,
             &preference.capabilityRevision, &preference.targetToken }) {
        if (isBlankText(*text))
            return;
    }
    Entries entries = readAppEntries(*m_defaults, storageKey());
    const QList<VoiceCommandStoredAppPreference> current = entries.entries(validAppEntry);
    // The user's explicit choice wins over what a creation taught.
    if (!replacesExplicit && std::any_of(current.cbegin(), current.cend(), [&](const VoiceCommandStoredAppPreference& p) {
            return sameAppKey(p.key, preference.key) && p.selectionMode == VoiceCommandPreferenceSelectionMode::explicit_;
        }))
        return;
    entries.removeIf([&](const VoiceCommandStoredAppPreference& p) { return sameAppKey(p.key, preference.key); }, validAppEntry);
    entries.elements.append({ encodedAppPreference(preference), preference });
    stored::write(*m_defaults, storageKey(), stored::rawElements(entries));
}

void UserDefaultsVoiceCommandAppPreferenceStore::recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key,
    const QString& profileID, const QString& connectorID, const QString& connectorInstanceID, const QString& capabilityRevision,
    const QString& targetToken, const QDateTime& now)
{
    write({ key, profileID, connectorID, connectorInstanceID, capabilityRevision, targetToken, now,
              VoiceCommandPreferenceSelectionMode::history },
        false);
}

void UserDefaultsVoiceCommandAppPreferenceStore::recordExplicit(const VoiceCommandAppPreferenceKey& key,
    const QString& profileID, const QString& connectorID, const QString& connectorInstanceID, const QString& capabilityRevision,
    const QString& targetToken, const QDateTime& now)
{
    write({ key, profileID, connectorID, connectorInstanceID, capabilityRevision, targetToken, now,
              VoiceCommandPreferenceSelectionMode::explicit_ },
        true);
}

QList<VoiceCommandAppPreference> UserDefaultsVoiceCommandAppPreferenceStore::requestPreferences(
    const QString& accountScope, const QString& environment, const VoiceCommandCapabilitySnapshot& snapshot) const
{
    QList<VoiceCommandAppPreference> found;
    for (const VoiceCommandStoredAppPreference& stored : load()) {
        if (!stored::sameText(stored.key.accountScope, accountScope) || !stored::sameText(stored.key.environment, environment))
            continue;
        // A learned choice goes only while the request's connections still offer its target;
        // the user's own choice always goes.
        const bool offered = stored.selectionMode == VoiceCommandPreferenceSelectionMode::explicit_
            || std::any_of(snapshot.connections.cbegin(), snapshot.connections.cend(),
                [&](const VoiceCommandCapabilityConnection& connection) {
                    return stored::sameText(connection.connectorInstanceID, stored.connectorInstanceID)
                        && std::any_of(connection.targetTokens.cbegin(), connection.targetTokens.cend(),
                            [&](const QString& token) { return stored::sameText(token, stored.targetToken); });
                });
        if (!offered)
            continue;
        found.append({ stored.key.outcomeKind, stored.profileID, stored.connectorID, stored.connectorInstanceID,
            stored.capabilityRevision, stored.targetToken, stored.key.context, stored.selectionMode });
    }
    return found;
}

} // namespace venkal
