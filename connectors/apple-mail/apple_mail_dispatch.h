#pragma once

#include "connector-errors/connector_failure.h"
#include "voice-commands/models/effects/voice_command_effect_adapting.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// The destination binding of a mail target: the account that owns the draft and its sender.
struct AppleMailTarget {
    QString accountID;
    QString sender;

    // "accountID" then "sender".
    QByteArray encoded() const;
    // Other members are ignored; either key missing or not a string fails.
    static std::optional<AppleMailTarget> decode(const QByteArray& json);

    bool operator==(const AppleMailTarget&) const = default;
};

// The mail dispatch's failures: the adapter's vocabulary, a cancel, or the caller's own
// authorize-write failure passed back unchanged.
using AppleMailDispatchFailure = std::variant<VoiceCommandEffectAdapterError, ConnectorCancelled, ConnectorFailure>;

} // namespace venkal
