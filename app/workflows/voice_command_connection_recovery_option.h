#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

// What the user can do to make a destination usable. It travels as text (an action outside the
// vocabulary still decodes) and is parsed with fromRawValue.
enum class VoiceCommandRecoveryAction { connectApp, completeSetup, allowAccess, reconnect, chooseTarget, retryCheck, refresh, remove };

template <> struct RawValueTable<VoiceCommandRecoveryAction> {
    static constexpr std::array<const char*, 8> names { "connect_app", "complete_setup", "allow_access", "reconnect",
        "choose_target", "retry_check", "refresh", "remove" };
};

// Whether the action connects, sets up, authorizes or chooses: the five actions that lead into
// the connector settings and may stand on a preview panel's header. A re-check, a refresh and a
// removal do neither.
bool voiceCommandRecoveryActionConnects(VoiceCommandRecoveryAction action);

// A connector through which a destination can be made usable, as the backend names it: the
// connected application's identifier and, where the backend means one saved connector, that
// connector's identifier. Kept beside the connection recovery request, which carries a list of
// them into the connector settings.
struct VoiceCommandConnectionRecoveryOption {
    QString connectorID;
    std::optional<QString> connectorInstanceID;
    QString action;

    bool operator==(const VoiceCommandConnectionRecoveryOption&) const = default;
    static JsonResult<VoiceCommandConnectionRecoveryOption> decode(const QJsonValue& value, const QString& path);
    // "connector_instance_id" always, null without an instance.
    OrderedJsonObject encode() const;
};

} // namespace venkal
