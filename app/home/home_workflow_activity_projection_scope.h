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
    // Started while the stored session was still being read (no namespace yet): the account
    // it turns out to be is the one the recording was made under.
    bool awaitedStoredAccount = false;

    bool operator==(const HomeWorkflowActivityProjectionScope&) const = default;
};

} // namespace venkal
