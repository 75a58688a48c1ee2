#pragma once

#include "connectors/remote-mcp/remote_mcp_session.h"

#include <QHash>
#include <QUuid>

#include <mutex>
#include <optional>

namespace venkal {

// The remote MCP client's memory, shared by every copy of the executor: the session mode of
// each connector's server. Each access is one step under the store's lock; no step spans a
// network exchange, so two first requests may both run a handshake and the later write wins.
// Removing a session forces a new handshake on the next request.
class RemoteMCPRuntimeStore {
public:
    std::optional<RemoteMCPSessionMode> session(const QUuid& connectorID) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_sessions.constFind(connectorID);
        return found == m_sessions.constEnd() ? std::nullopt : std::optional(*found);
    }
    void setSession(const QUuid& connectorID, RemoteMCPSessionMode mode)
    {
        std::lock_guard lock(m_mutex);
        m_sessions.insert(connectorID, std::move(mode));
    }
    void removeSession(const QUuid& connectorID)
    {
        std::lock_guard lock(m_mutex);
        m_sessions.remove(connectorID);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QUuid, RemoteMCPSessionMode> m_sessions;
};

} // namespace venkal
