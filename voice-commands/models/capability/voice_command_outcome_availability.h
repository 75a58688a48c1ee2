#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// Whether a destination application or connection can be used now.
enum class VoiceCommandCapabilityAvailability {
    ready,
    connectRequired,
    setupRequired,
    permissionRequired,
    reconnectRequired,
    chooseTarget,
    temporarilyUnavailable,
    stale,
    notSupported,
    cancelled,
};

template <> struct RawValueTable<VoiceCommandCapabilityAvailability> {
    static constexpr std::array<const char*, 10> names { "ready", "connect_required", "setup_required",
        "permission_required", "reconnect_required", "choose_target", "temporarily_unavailable", "stale",
        "not_supported", "cancelled" };
};

// What the user can do to make a destination usable. It travels as text (an action outside the
// vocabulary still decodes) and is parsed with fromRawValue.
enum class VoiceCommandRecoveryAction { connectApp, completeSetup, allowAccess, reconnect, chooseTarget, retryCheck, refresh, remove };

template <> struct RawValueTable<VoiceCommandRecoveryAction> {
    static constexpr std::array<const char*, 8> names { "connect_app", "complete_setup", "allow_access", "reconnect",
        "choose_target", "retry_check", "refresh", "remove" };
};

// A connector through which a destination can be made usable.
struct VoiceCommandConnectionRecoveryOption {
    QString connectorID;
    std::optional<QString> connectorInstanceID;
    QString action;

    bool operator==(const VoiceCommandConnectionRecoveryOption&) const = default;
    static JsonResult<VoiceCommandConnectionRecoveryOption> decode(const QJsonValue& value, const QString& path);
    // "connector_instance_id" always, null without an instance.
    OrderedJsonObject encode() const;
};

// The availability the backend attaches to a preview outcome.
struct VoiceCommandOutcomeAvailability {
    VoiceCommandCapabilityAvailability state = VoiceCommandCapabilityAvailability::ready;
    std::optional<QString> action;
    std::optional<QString> reason;
    QList<VoiceCommandConnectionRecoveryOption> recoveryOptions;

    bool operator==(const VoiceCommandOutcomeAvailability&) const = default;
    static JsonResult<VoiceCommandOutcomeAvailability> decode(const QJsonValue& value, const QString& path);
    // "state", "recovery_options" only when there are options, "action" and "reason" always
    // (null when absent).
    OrderedJsonObject encode() const;
};

} // namespace venkal
