#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The account data namespace and assistant a recording started under, so a late result is
// counted for them.
struct HomeWorkflowActivityProjectionScope {
    std::optional<QString> firebaseDataNamespace;
    std::optional<QUuid> agentID;

    bool operator==(const HomeWorkflowActivityProjectionScope&) const = default;
};

} // namespace venkal
