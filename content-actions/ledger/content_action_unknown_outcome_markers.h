#pragma once

#include "app/workflows/voice_workflow_connector_kind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class UserDefaults;

// The earlier record of a content-action write whose outcome was unknown. Nothing writes new
// ones: the markers of the signed-in account are moved into the effect ledger and removed.
struct ContentActionUnknownOutcomeMarker {
    int version = 1;
    QUuid runID;
    std::optional<QString> accountNamespace;
    QUuid connectorID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    QDateTime connectorUpdatedAt;
    QString reviewFingerprint;
    std::optional<QUuid> agentID;
    QDateTime startedAt;

    bool operator==(const ContentActionUnknownOutcomeMarker&) const = default;
};

// One JSON list in a data value of the standard defaults, read and shrunk only. Used from the
// GUI thread; every call reads the defaults entry.
class ContentActionUnknownOutcomeMarkerStore {
public:
    static QString standardStorageKey();

    ContentActionUnknownOutcomeMarkerStore(UserDefaults& defaults, QString storageKey = standardStorageKey());

    // The version-1 markers in stored order; empty when the value is missing or any element
    // does not decode.
    QList<ContentActionUnknownOutcomeMarker> load() const;
    // The markers of that namespace (an absent one matches markers without one), oldest first.
    QList<ContentActionUnknownOutcomeMarker> pending(const std::optional<QString>& accountNamespace) const;
    // Writes back what loading kept, less that run's markers.
    void remove(const QUuid& runID);

    static QByteArray encode(const QList<ContentActionUnknownOutcomeMarker>& markers);

private:
    bool persist(const QList<ContentActionUnknownOutcomeMarker>& markers);

    UserDefaults& m_defaults;
    QString m_storageKey;
};

} // namespace venkal
