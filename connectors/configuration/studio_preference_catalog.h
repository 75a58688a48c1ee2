#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-commands/models/capability/studio_preference_option.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// Over all six fields, the outcome kind by its wire text.
size_t qHash(const StudioPreferenceOption& option, size_t seed = 0);

// The saved connector an option's instance names: the first whose identifier, as UUID text,
// equals it ignoring case; enabled or not.
std::optional<VoiceWorkflowConnectorConfig> studioPreferenceConnector(
    const QString& connectorInstanceID, const QList<VoiceWorkflowConnectorConfig>& connectors);

// One snapshot of the studio's preference data of one account scope: the destinations the
// backend offers that could be labelled, their labels, and the explicit preferences of the
// scope. A local catalog holds no options.
struct StudioPreferenceCatalog {
    VoiceCommandCapabilityProfileScope scope;
    QList<StudioPreferenceOption> options;
    QHash<StudioPreferenceOption, QString> labels;
    QList<VoiceCommandStoredAppPreference> saved;

    bool operator==(const StudioPreferenceCatalog&) const = default;

    // The first saved preference of the kind in the default context.
    std::optional<VoiceCommandStoredAppPreference> savedPreference(VoiceCommandOutcomeKind kind) const;
    std::optional<VoiceWorkflowConnectorConfig> savedConnector(
        VoiceCommandOutcomeKind kind, const QList<VoiceWorkflowConnectorConfig>& connectors) const;
    // What the kind's row shows as its choice: the label of the first offered option equal to
    // the saved preference, else the saved connector's name, else "Saved destination"; "No
    // preference" without one.
    QString selectionTitle(
        VoiceCommandOutcomeKind kind, const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const;

    // The offered options that can be named, in the backend's order, each with its label: the
    // connector's name, " · " and the destination's label; the bare name when the connector's
    // options all share one destination that has no label; none (the option left out) for a
    // connector not saved or a destination the snapshot does not list for it.
    struct Labelled {
        QList<StudioPreferenceOption> options;
        QHash<StudioPreferenceOption, QString> labels;
    };
    static Labelled labelled(const QList<StudioPreferenceOption>& offered, const QList<VoiceWorkflowConnectorConfig>& connectors,
        const VoiceCommandCapabilitySnapshot& snapshot, const QMap<QString, QString>& targetLabels);

    // The stored preferences that belong to the scope's `saved` list: its account and
    // environment, chosen explicitly, in stored order.
    static QList<VoiceCommandStoredAppPreference> explicitPreferences(
        const QList<VoiceCommandStoredAppPreference>& stored, const VoiceCommandCapabilityProfileScope& scope);
};

// Why a studio catalog could not be built or a choice not made: nobody signed in, or a choice
// the backend does not offer (`authorizationFailed`); the account, environment or connectors
// changed meanwhile, or the caller's catalog is another scope's (`cancelled`: nothing stored);
// no ID token; the backend's request failed.
struct StudioPreferenceCatalogError {
    enum class Case { authorizationFailed, cancelled, idToken, backend };
    Case errorCase = Case::backend;
    bool operator==(const StudioPreferenceCatalogError&) const = default;
};

// The preference view's texts, eight languages a key, never from the shared catalog.
struct StudioPreferenceCopy {
    enum class Key { noPreference, chooseAgain, refresh, clearPreference, loadFailed, noAvailableDestinations, savedDestination };
    static QString text(Key key, InterfaceLanguage language);
};

} // namespace venkal
