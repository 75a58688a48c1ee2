#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace venkal {

enum class VoiceWorkflowConnectorKind;

// An item of a confirmed plan that waits to be written or resumed: it may already have been
// written into its app, so it is named wherever the record of what was written is lost.
struct VoiceCommandWaitingItem {
    QString headline;
    VoiceWorkflowConnectorKind app {};
    bool operator==(const VoiceCommandWaitingItem&) const = default;
};

// A voice-command task parked in the preview recovery store that the user can resume.
struct VoiceCommandPreviewPendingEntry {
    QUuid id;
    QDateTime createdAt;
    // What it holds: the headline of each item it would create (text from the plan, shown as
    // plain text).
    QStringList headlines;
    // Its confirmed items, which may have been written before it was parked.
    QList<VoiceCommandWaitingItem> waiting;

    bool operator==(const VoiceCommandPreviewPendingEntry&) const = default;
};

// The open request to connect an application that a voice-command preview outcome needs. The
// connector feature owns the parts; the hub holds the request and compares it by value.
struct VozudiRidiConnectionRecoveryRequest {
    QVariant request;
    QVariant session;
    std::optional<QString> accountScope;
    QVariant environment;
    QVariant plan;
    QVariant outcome;
    QVariant outcomeKind;
    QVariant recoveryAction;
    std::optional<QVariant> connector;
    std::optional<QVariant> connectorInstance;
    QVariant options;

    bool operator==(const VozudiRidiConnectionRecoveryRequest&) const = default;
};

} // namespace venkal
