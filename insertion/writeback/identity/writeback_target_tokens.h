#pragma once

#include "insertion/writeback/identity/writeback_process_identity.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// Opaque identity of the focused window, minted by the text writer: equal places give equal
// strings, another window another string. JSON: {"rawValue": text}.
struct WritebackWindowToken {
    QString rawValue;

    bool operator==(const WritebackWindowToken&) const = default;
    QJsonObject toJson() const { return { { QStringLiteral("rawValue"), rawValue } }; }
    static WritebackDecoded<WritebackWindowToken> fromJson(const QJsonValue& value);
};

// Opaque identity of the focused editable surface inside a window; same rules as the window.
struct WritebackSurfaceToken {
    QString rawValue;

    bool operator==(const WritebackSurfaceToken&) const = default;
    QJsonObject toJson() const { return { { QStringLiteral("rawValue"), rawValue } }; }
    static WritebackDecoded<WritebackSurfaceToken> fromJson(const QJsonValue& value);
};

inline size_t qHash(const WritebackWindowToken& token, size_t seed = 0)
{
    return qHash(token.rawValue, seed);
}

inline size_t qHash(const WritebackSurfaceToken& token, size_t seed = 0)
{
    return qHash(token.rawValue, seed);
}

// One resolved place to write: which process, window and surface, from which focus
// observation and interaction. Never stored.
struct TargetToken {
    // The identifier the caller passed to the resolver (the request's session).
    QUuid requestID;
    WritebackProcessIdentity processIdentity;
    WritebackWindowToken windowToken;
    WritebackSurfaceToken surfaceToken;
    quint64 observationGeneration = 0;
    std::optional<quint64> interactionEpoch;

    bool operator==(const TargetToken&) const = default;
};

inline size_t qHash(const TargetToken& token, size_t seed = 0)
{
    return qHashMulti(seed, token.requestID, token.processIdentity, token.windowToken, token.surfaceToken,
        token.observationGeneration, token.interactionEpoch.has_value(), token.interactionEpoch.value_or(0));
}

} // namespace venkal
