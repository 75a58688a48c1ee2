#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace venkal {

class UserDefaults;

// The saved connector list: one data value under "venkal.voiceWorkflow.connectors." and the
// namespace ("global" in the application: the same list whatever account is signed in). Used
// on the main thread only.
class VoiceWorkflowConnectorStore {
public:
    static QString key(const QString& storeNamespace);

    VoiceWorkflowConnectorStore(std::shared_ptr<UserDefaults> defaults, const QString& storeNamespace);

    // Every stored record that decodes, in stored order; the empty list without a stored value.
    QList<VoiceWorkflowConnectorConfig> load() const;
    // Replaces the stored list; a stored value that was not read in full is kept aside first.
    void save(const QList<VoiceWorkflowConnectorConfig>& connectors);

private:
    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_key;
};

// The learned destination of each intent category and action kind, one data value under
// "venkal.voiceWorkflow.intentPreferences.global". Each operation loads, changes and saves the
// whole list; used on the main thread only.
class MCPIntentPreferenceStore {
public:
    static const QString& globalKey();
    using Clock = std::function<QDateTime()>;

    // The clock gives the time a route is recorded at (the current time without one).
    explicit MCPIntentPreferenceStore(std::shared_ptr<UserDefaults> defaults, QString key = globalKey(), Clock clock = {});

    QList<MCPIntentPreference> load() const;
    // With a non-empty action kind, the route learned for exactly that kind; otherwise the
    // category's own route. A category-wide route never answers for an action kind.
    std::optional<MCPIntentPreference> preference(VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind) const;
    // The same lookup in a list loaded once, for callers that ask for several steps at a time.
    static std::optional<MCPIntentPreference> preference(const QList<MCPIntentPreference>& preferences,
        VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind);
    // Stores the route at the end of the list, replacing the pair's former one; the hit count
    // goes on from the former route only when it was this same route.
    void record(VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind, const QString& serverID,
        const QString& toolName);
    // Removes every route of the category, with or without an action kind.
    void clear(VoiceWorkflowIntentCategory category);

private:
    void save(const QList<MCPIntentPreference>& preferences);

    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_key;
    const Clock m_clock;
};

} // namespace venkal
