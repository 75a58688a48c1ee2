#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace venkal {

// One running application as a writeback target: its process, which launch of that process
// (a reused process id is told apart by it) and its application identifier.
struct WritebackProcessIdentity {
    qint32 pid = 0;
    // The launch time in whole milliseconds since 1970; 0 when unknown.
    quint64 launchGeneration = 0;
    std::optional<QString> bundleIdentifier;

    bool operator==(const WritebackProcessIdentity&) const = default;

    // "pid", "launchGeneration" and, when present, "bundleIdentifier".
    QJsonObject toJson() const;
    static WritebackDecoded<WritebackProcessIdentity> fromJson(const QJsonValue& value);
};

inline size_t qHash(const WritebackProcessIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.pid, identity.launchGeneration, identity.bundleIdentifier.has_value(),
        identity.bundleIdentifier.value_or(QString()));
}

} // namespace venkal
