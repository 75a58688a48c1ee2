#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

class AppState;
class ScreenEnvironment;
class SecretStore;
class VenkalHUDScreenContext;
struct VozudiRidiConnectionRecoveryRequest;
class VoiceWorkflowCredentialStore;
struct HubServices;
enum class InterfaceLanguage;

// The saved connector list with a commit's changes applied: the deletions dropped, each change
// in place of the connector with its identifier or appended, and when products are replaced
// every other connector of a change's kind and product key dropped too (the identifiers
// dropped that way join `removed`). Sorted stably by creation time, then by name ignoring case.
struct VoiceWorkflowConnectorSettingsMerge {
    QList<VoiceWorkflowConnectorConfig> connectors;
    QSet<QUuid> removed;

    static VoiceWorkflowConnectorSettingsMerge of(const QList<VoiceWorkflowConnectorConfig>& saved,
        const QList<VoiceWorkflowConnectorSettingsMutation>& mutations, const QSet<QUuid>& deletedConnectorIDs,
        bool replacesProducts);
};

// The product key of a connector as it stands: its effective display name and its transport,
// or the kind's default where it names none.
QString voiceWorkflowConnectorProductKey(const VoiceWorkflowConnectorConfig& connector);

// Whether the connector kind keeps a secret of its own in the keyring (Flomo, Todoist, Notion,
// the Google services' account record, remote servers).
bool voiceWorkflowConnectorKeepsSecret(VoiceWorkflowConnectorKind kind);

// Stable: by creation time, then by effective display name, case-insensitively in the locale.
void sortVoiceWorkflowConnectors(QList<VoiceWorkflowConnectorConfig>& connectors);

// The voice-command feature's name that begins the connector status lines.
QString voiceWorkflowConnectorStatusLabel(InterfaceLanguage language);

// The connector credential store of the hub's voice workflows, else one over `secrets`.
std::shared_ptr<VoiceWorkflowCredentialStore> voiceWorkflowConnectorCredentials(
    HubServices& services, const std::shared_ptr<SecretStore>& secrets);

// Where a connector operation's panels appear: on the screen of the preview panel that owns the
// recovery request, else (no request, or no such panel) on the screen under the pointer now.
std::shared_ptr<VenkalHUDScreenContext> voiceWorkflowConnectorPanelPlacement(HubServices& services, ScreenEnvironment* screens,
    const std::optional<VozudiRidiConnectionRecoveryRequest>& recoveryRequest);

// What a connector marked with an unconfirmed secret says: after the failed commit that left
// it (`afterFailedSave`), or wherever it is looked at later (its test, its settings).
QString voiceWorkflowConnectorUnconfirmedSecretMessage(
    InterfaceLanguage language, const QStringList& connectorNames, bool afterFailedSave);

// The list shown and saved: the hub's panel state and the connector store, in that order.
void publishVoiceWorkflowConnectors(AppState& state, const QList<VoiceWorkflowConnectorConfig>& connectors);

} // namespace venkal
