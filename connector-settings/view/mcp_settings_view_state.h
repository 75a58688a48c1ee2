#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "connector-settings/view/mcp_settings_connector_preset.h"
#include "connectors/configuration/studio_connection_models.h"
#include "platform/system/tasks/cancellation_token.h"
#include "voice-commands/models/capability/voice_command_capability_profile.h"
#include "voice-workflows/connectors/voice_workflow_mcp_server_import.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The connection settings view's own state, in its declared order, with its initial values.
// It lives as long as the view; everything else the view shows is derived from it and from the
// application state. The editor is the fields from `displayName` to `autoDispatchPersonalCapture`
// and those beginning with `editor`; `editorLoadedKey` says whose draft they hold.
struct MCPSettingsViewState {
    using Preset = MCPSettingsConnectorPreset;
    using EditorKey = MCPSettingsConnectorEditorKey;
    using Draft = MCPSettingsConnectorDraft;

    StudioAppCategory studioCategory = StudioAppCategory::all;
    QString studioSearch;
    bool studioShowsPreferences = false;
    std::optional<Preset> studioPendingPreset;
    bool studioConfirmsSwitch = false;
    bool studioConfirmsDisconnect = false;
    QHash<QUuid, StudioConnectionTestEvidence> studioTestEvidence;
    // The running studio connection test, cancelled through its token.
    std::optional<CancellationToken> studioOperationTask;
    QUuid studioOperationGeneration = QUuid::createUuid();
    std::optional<QString> studioStatus;
    Preset selectedPreset = Preset::appleNotes;
    ConnectedAppTransportKind selectedFlomoTransport = ConnectedAppTransportKind::mcp;
    QString displayName;
    QString endpointOrWebhook;
    // A secret: only ever shown in a masked field, never in a status or a log.
    QString bearerToken;
    VoiceWorkflowTransport transport = VoiceWorkflowTransport::streamableHTTP;
    bool autoDispatchPersonalCapture = true;
    bool isSaving = false;
    bool isTestingConnector = false;
    bool showsAdvancedMCPSettings = false;
    QString mcpServerImportText;
    QList<VoiceWorkflowMCPServerImportCandidate> mcpServerImportCandidates;
    QList<VoiceWorkflowMCPServerImportSkip> mcpServerImportSkipped;
    bool isLoadingNotionInboxes = false;
    QList<VoiceWorkflowNotionInbox> notionInboxCandidates;
    bool showsNotionInboxChoices = false;
    QHash<EditorKey, Draft> baselineDrafts;
    QHash<EditorKey, Draft> stagedDrafts;
    std::optional<EditorKey> editorLoadedKey;
    QUuid editorConnectorID = QUuid::createUuid();
    bool editorWasPresent = false;
    bool editorIsPresent = false;
    bool editorIsEnabled = true;
    std::optional<CancellationToken> notionLookupTask;
    QUuid notionLookupGeneration = QUuid::createUuid();
    bool notionLookupFailed = false;
    std::optional<VoiceWorkflowNotionInbox> editorNotionInbox;
    QDateTime editorCreatedAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> editorValidatedAt;
    std::optional<QString> editorValidationError;
    std::optional<qint64> editorLastKnownToolCount;
    bool pendingPreferenceReset = false;
    QSet<VoiceWorkflowIntentCategory> pendingClearedPreferenceCategories;
    QUuid saveCoordinatorOwnerID = QUuid::createUuid();
    bool isApplyingDraft = false;
    QList<VoiceCommandCapabilityProfileDraft> vozudiRidiProfileDrafts;
    QList<VoiceCommandCapabilityProfile> vozudiRidiApprovedProfiles;
    bool isInspectingVozudiRidiProfiles = false;
    std::optional<QString> vozudiRidiProfileError;
    // The editor's stored secret could not be read when its draft was loaded (see the draft's
    // field of the same name).
    bool editorStoredSecretUnread = false;
};

} // namespace venkal
