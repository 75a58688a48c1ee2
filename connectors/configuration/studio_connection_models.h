#pragma once

#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AdmissionClock;
class ConnectorFailure;
enum class InterfaceLanguage;

// The studio's connected-apps page's vocabulary for one app's connection: its health, the
// class of a failed check, the evidence of a check, the connected-app count, the category
// filter and the page's texts. Plain values and pure functions, but for the wait of a check.

// The health of an app's connection; raw values are the case names.
enum class StudioConnectionHealth { notConnected, configured, tested, disabled, needsAttention };

template <> struct RawValueTable<StudioConnectionHealth> {
    static constexpr std::array<const char*, 5> names { "notConnected", "configured", "tested", "disabled", "needsAttention" };
};

// The health from the stored state of the app's saved connectors alone: none saved, a stored
// validation error, the switches, then whether every connector keeps a stored proof of a check
// (only Todoist, Notion, remote servers and Flomo over MCP do).
StudioConnectionHealth resolveStudioConnectionHealth(const QList<VoiceWorkflowConnectorConfig>& connectors);

// The class of a failed connection check, which picks the status line shown after it.
enum class StudioConnectionTestFailure { permission, credentials, destination, configuration, appMissing, network, retry };

// Never fails: what it does not know is `retry`. A time-out of the transport is `network`; a
// transport failure that only its text describes cannot be told from a store's and is `retry`.
StudioConnectionTestFailure classifyStudioConnectionTestFailure(const ConnectorFailure& failure);

// What one read-only check of one saved connector recorded. It counts only while the saved
// connector still equals `configuration` in every field.
struct StudioConnectionTestEvidence {
    VoiceWorkflowConnectorConfig configuration;
    StudioConnectionHealth health = StudioConnectionHealth::configured;
    std::optional<StudioConnectionTestFailure> failure;

    // The app's health: each connector's by its evidence while that still holds, else by its
    // stored state; one that needs attention, or some switched off, make the app need it.
    static StudioConnectionHealth healthOf(
        const QList<VoiceWorkflowConnectorConfig>& connections, const QHash<QUuid, StudioConnectionTestEvidence>& evidence);
};

// The connected-app count of the agents page: distinct kinds among all saved connectors.
struct StudioConnectionSummary {
    explicit StudioConnectionSummary(const QList<VoiceWorkflowConnectorConfig>& connectors);
    int connectedAppCount = 0;
};

// The page's category filter; raw values are the case names.
enum class StudioAppCategory { all, notes, tasks, calendar, drafts, advanced };

template <> struct RawValueTable<StudioAppCategory> {
    static constexpr std::array<const char*, 6> names { "all", "notes", "tasks", "calendar", "drafts", "advanced" };
};

// The one category of the kind besides `all`.
StudioAppCategory studioAppCategory(VoiceWorkflowConnectorKind kind);

// The page's texts, eight languages a key, never from the shared catalog.
struct StudioConnectionCopy {
    enum class Key {
        title, apps, preferences, search, all, notes, tasks, calendar, drafts, advanced, notConnected, configured, tested,
        disabled, needsAttention, noResults, close, save, discard, cancel, unsaved, disconnect, disconnectMessage, connect,
        test, checking, checkPermissions, checkCredentials, checkDestination, checkSettings, installApp, checkNetwork,
        testFailed, defaultInbox, notSet, manageConnections, loading, chooseInbox, page, database, appFound, webhookChecked,
        accessChecked, saveConnection, saved, chooseDestination,
    };
    static QString text(Key key, InterfaceLanguage language);
    // The key of a health value or a category: the one of the same name.
    static Key key(StudioConnectionHealth health);
    static Key key(StudioAppCategory category);
    // The status line after a check: its failure's message, or the success message of the kind.
    static Key checkResult(const VoiceWorkflowConnectorConfig& connector, std::optional<StudioConnectionTestFailure> failure);
};

template <> struct RawValueTable<StudioConnectionCopy::Key> {
    static constexpr std::array<const char*, 46> names { "title", "apps", "preferences", "search", "all", "notes", "tasks",
        "calendar", "drafts", "advanced", "notConnected", "configured", "tested", "disabled", "needsAttention", "noResults",
        "close", "save", "discard", "cancel", "unsaved", "disconnect", "disconnectMessage", "connect", "test", "checking",
        "checkPermissions", "checkCredentials", "checkDestination", "checkSettings", "installApp", "checkNetwork", "testFailed",
        "defaultInbox", "notSet", "manageConnections", "loading", "chooseInbox", "page", "database", "appFound",
        "webhookChecked", "accessChecked", "saveConnection", "saved", "chooseDestination" };
};

// A running check stays visible for at least 1.5 s of the continuous clock (CLOCK_BOOTTIME,
// which counts on while the machine sleeps).
struct StudioConnectionTestPresentation {
    static constexpr double minimumVisibleSeconds = 1.5;
    // The continuous clock's now, in seconds, for `since`.
    static double now(const std::shared_ptr<AdmissionClock>& clock = {});
    // True once 1.5 s have passed since `since`, at once when they have; false when
    // `cancellation` was cancelled before, during or after the wait.
    static QCoro::Task<bool> waitForResult(
        double since, CancellationToken cancellation = {}, std::shared_ptr<AdmissionClock> clock = {});
};

} // namespace venkal
