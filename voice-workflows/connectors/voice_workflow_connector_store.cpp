#include "voice-workflows/connectors/voice_workflow_connector_store.h"

#include "platform/system/files/user_defaults.h"
#include "voice-workflows/connectors/voice_workflow_stored_records.h"

namespace venkal {

namespace stored = voice_workflow_stored_records;

QString VoiceWorkflowConnectorStore::key(const QString& storeNamespace)
{
    return QStringLiteral("venkal.voiceWorkflow.connectors.") + storeNamespace;
}

VoiceWorkflowConnectorStore::VoiceWorkflowConnectorStore(std::shared_ptr<UserDefaults> defaults, const QString& storeNamespace)
    : m_defaults(std::move(defaults))
    , m_key(key(storeNamespace))
{
}

QList<VoiceWorkflowConnectorConfig> VoiceWorkflowConnectorStore::load() const
{
    return stored::load<VoiceWorkflowConnectorConfig>(*m_defaults, m_key);
}

void VoiceWorkflowConnectorStore::save(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    stored::save(*m_defaults, m_key, connectors);
}

const QString& MCPIntentPreferenceStore::globalKey()
{
    static const QString key = QStringLiteral("venkal.voiceWorkflow.intentPreferences.global");
    return key;
}

MCPIntentPreferenceStore::MCPIntentPreferenceStore(std::shared_ptr<UserDefaults> defaults, QString key, Clock clock)
    : m_defaults(std::move(defaults))
    , m_key(std::move(key))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QList<MCPIntentPreference> MCPIntentPreferenceStore::load() const
{
    return stored::load<MCPIntentPreference>(*m_defaults, m_key);
}

std::optional<MCPIntentPreference> MCPIntentPreferenceStore::preference(
    VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind) const
{
    return preference(load(), category, actionKind);
}

std::optional<MCPIntentPreference> MCPIntentPreferenceStore::preference(
    const QList<MCPIntentPreference>& preferences, VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind)
{
    const bool named = actionKind && !actionKind->isEmpty();
    for (const MCPIntentPreference& preference : preferences) {
        if (preference.intentCategory != category)
            continue;
        if (named ? preference.actionKind == actionKind : !preference.actionKind.has_value())
            return preference;
    }
    return std::nullopt;
}

void MCPIntentPreferenceStore::record(VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind,
    const QString& serverID, const QString& toolName)
{
    QList<MCPIntentPreference> preferences = load();
    const auto samePair = [&](const MCPIntentPreference& preference) {
        return preference.intentCategory == category && preference.actionKind == actionKind;
    };
    qint64 previousHits = 0;
    for (const MCPIntentPreference& preference : preferences) {
        if (samePair(preference) && preference.mcpServerID == serverID && preference.toolName == toolName) {
            previousHits = preference.hitCount;
            break;
        }
    }
    preferences.removeIf(samePair);
    preferences.append(MCPIntentPreference { category, actionKind, serverID, toolName, m_clock(), previousHits + 1 });
    save(preferences);
}

void MCPIntentPreferenceStore::clear(VoiceWorkflowIntentCategory category)
{
    QList<MCPIntentPreference> preferences = load();
    preferences.removeIf([category](const MCPIntentPreference& preference) { return preference.intentCategory == category; });
    save(preferences);
}

void MCPIntentPreferenceStore::save(const QList<MCPIntentPreference>& preferences)
{
    stored::save(*m_defaults, m_key, preferences);
}

} // namespace venkal
