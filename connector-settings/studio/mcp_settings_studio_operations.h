#pragma once

#include "connector-settings/view/mcp_settings_connector_preset.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connectors/configuration/studio_connection_models.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {


// The studio's operations on the one connection it shows (the settings view in its studio
// presentation): the apps it lists by category and search, an app's saved connections and
// health, the save of the shown connection, its disconnect and its read-only test. Each of the
// three reloads the editor from the saved connectors, so the editor shows the saved state
// afterwards; their outcomes reach the user through the studio's status line. A test always
// concerns the saved state (unsaved edits or a disabled connector refuse it), keeps "Testing…"
// for at least 1.5 s, and a cancelled or replaced test shows no result. GUI thread.
class MCPSettingsStudioOperations final : public QObject {
    Q_OBJECT
public:
    using Preset = MCPSettingsConnectorPreset;
    // The read-only check of a saved connector: evidence, or none when it was cancelled, the
    // account changed or the connector changed meanwhile.
    using ReadOnlyCheck = std::function<QCoro::Task<std::optional<StudioConnectionTestEvidence>>(
        VoiceWorkflowConnectorConfig connector, QString secret, CancellationToken cancellation)>;

    MCPSettingsStudioOperations(MCPSettingsViewModel& view, ReadOnlyCheck check, QObject* parent = nullptr);

    MCPSettingsViewModel& view() const { return *m_view; }
    static StudioAppCategory category(Preset preset);
    // The listed presets that pass the category and the search (as typed, case- and
    // accent-insensitive); the Google services, Slack and Linear are never listed, Things only
    // where the desktop has an application for "things:" addresses (or one is saved already).
    QList<Preset> studioPresets() const;
    // Whether the desktop's answer about "things:" addresses came, and what it was.
    std::optional<bool> thingsHandlerRegistered() const;
    // The saved connectors of the preset's kind, in list order; every remote server for the
    // custom one.
    QList<VoiceWorkflowConnectorConfig> studioConnections(Preset preset) const;
    StudioConnectionHealth health(Preset preset) const;
    // The status line's text after a test with this evidence of this connector.
    static StudioConnectionCopy::Key testResultKey(const VoiceWorkflowConnectorConfig& connector, const StudioConnectionTestEvidence& evidence);

    // True when the shown connection was saved; otherwise the status line says why.
    QCoro::Task<bool> commitStudioConnection();
    QCoro::Task<void> disconnectStudioConnection();
    // Starts the test (nothing when refused); the task ends with it.
    QCoro::Task<void> testStudioConnection();
    // The test button while a test runs: the test ends at once and shows nothing.
    void cancelStudioTest();

private:
    void setStatus(std::optional<StudioConnectionCopy::Key> key);
    void setFlags(std::optional<bool> saving, std::optional<bool> testing);
    // The shown key's drafts dropped and the editor reloaded from the saved connectors.
    QCoro::Task<void> reloadFromSaved(Preset preset);

    QPointer<MCPSettingsViewModel> m_view;
    ReadOnlyCheck m_check;
    // Asked once as the operations are made, off the GUI thread; none until it answers.
};

} // namespace venkal
