#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// The providers the connection settings offer, in declaration order. The raw value of a preset
// is its case name.
enum class MCPSettingsConnectorPreset {
    flomo,
    obsidian,
    appleNotes,
    appleMail,
    appleReminders,
    appleCalendar,
    todoist,
    things,
    notion,
    gmail,
    googleCalendar,
    slack,
    linear,
    customMCP,
};

// What the settings screen shows of a provider before any connector of it exists. Pure values.
namespace mcp_settings_preset {

using Preset = MCPSettingsConnectorPreset;

// The ten presets the screen lists, in its order (not the declaration order): the Google
// services, Slack and Linear are no card of their own.
const std::array<Preset, 10>& allCases();
QString id(Preset preset);
// Exactly the fourteen raw values, case-sensitive.
std::optional<Preset> fromRawValue(const QString& text);
VoiceWorkflowConnectorKind kind(Preset preset);
// The name of the application's own icon resource; none for the custom server.
std::optional<QString> officialIconResourceName(Preset preset);
QColor brandColor(Preset preset);
// The provider's setup page; none for the vault, the desktop's applications and a custom server.
std::optional<QUrl> setupURL(Preset preset);
// The preset a recovery for the kind opens: a remote server the custom one, otherwise the first
// listed preset of the kind, else the custom one.
Preset presetForKind(VoiceWorkflowConnectorKind kind);

QString title(Preset preset, InterfaceLanguage language);
QString connectionMethodLabel(Preset preset, InterfaceLanguage language);
QString endpointLabel(Preset preset, InterfaceLanguage language);
QString endpointPlaceholder(Preset preset, InterfaceLanguage language);
QString setupButtonTitle(Preset preset, InterfaceLanguage language);
QString setupHint(Preset preset, InterfaceLanguage language);

// Whether a draft's token is the connector's secret (every other preset's secret is empty).
bool isSecretBearing(Preset preset);
// The desktop's own applications and Things: nothing to type in.
bool isLocalApp(Preset preset);

} // namespace mcp_settings_preset

// The editable, not yet saved state of one connector.
struct MCPSettingsConnectorDraft {
    QUuid connectorID;
    bool wasPresent = false;
    bool isPresent = false;
    QString displayName;
    QString endpointOrWebhook;
    QString bearerToken;
    VoiceWorkflowTransport transport = VoiceWorkflowTransport::streamableHTTP;
    bool autoDispatchPersonalCapture = false;
    bool isEnabled = true;
    std::optional<VoiceWorkflowNotionInbox> notionInbox;
    QDateTime createdAt;
    std::optional<QDateTime> validatedAt;
    std::optional<QString> validationError;
    std::optional<qint64> lastKnownToolCount;
    // The stored secret could not be read (a locked or unreachable keyring, not a missing item):
    // the empty token then stands for nothing known, and a commit must leave the stored secret
    // alone rather than replace it with the empty text. Not part of the draft's equality.
    bool storedSecretUnread = false;

    bool operator==(const MCPSettingsConnectorDraft& other) const;
    // The name, endpoint or token (each trimmed) or the transport changed.
    bool connectionDetailsDiffer(const MCPSettingsConnectorDraft& other) const;
};

// The identity a draft is staged under: the preset, and for Flomo the transport (its webhook
// and its MCP connector are separate drafts).
struct MCPSettingsConnectorEditorKey {
    MCPSettingsConnectorPreset preset = MCPSettingsConnectorPreset::appleNotes;
    std::optional<ConnectedAppTransportKind> flomoTransport;

    bool operator==(const MCPSettingsConnectorEditorKey&) const = default;
    // The order a commit visits keys in: the preset's raw value, then the transport's raw value
    // (none as the empty text), each by plain text comparison.
    static bool commitsBefore(const MCPSettingsConnectorEditorKey& a, const MCPSettingsConnectorEditorKey& b);
};
size_t qHash(const MCPSettingsConnectorEditorKey& key, size_t seed = 0);
QString connectedAppTransportRawValue(ConnectedAppTransportKind transport);

// Where the settings view is shown.
enum class MCPSettingsPresentation { formSection, embedded, studio };

// Every saved Flomo connector together, for the Flomo card.
struct FlomoAppConnectionPresentation {
    explicit FlomoAppConnectionPresentation(const QList<VoiceWorkflowConnectorConfig>& connectors);
    bool isConnected = false;
    bool isEnabled = false;
};

} // namespace venkal
