#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_connection_recovery_option.h"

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
