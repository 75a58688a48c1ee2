#pragma once

#include "connectors/remote-mcp/remote_mcp_session.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <mutex>
#include <optional>

namespace venkal {

// The admitted tools of one server and when they were listed.
struct RemoteMCPToolCatalogCache {
    QList<VoiceWorkflowToolDescriptor> tools;
    QDateTime fetchedAt;
};

// The remote MCP client's memory, shared by every copy of the executor: the session mode of
// each connector's server, its listed tools and whether a background listing is running. Each access is one step under the store's lock; no step spans a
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

    // Tools listed at most `ttlSeconds` before `now`; a listing dated after `now` (the clock
    // set back) still counts.
    std::optional<QList<VoiceWorkflowToolDescriptor>> validToolCatalog(
        const QUuid& connectorID, double ttlSeconds, const QDateTime& now) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_toolCatalogs.constFind(connectorID);
        if (found == m_toolCatalogs.constEnd())
            return std::nullopt;
        const double age = double(found->fetchedAt.msecsTo(now)) / 1000.0;
        if (age > ttlSeconds)
            return std::nullopt;
        return found->tools;
    }
    // Whatever was listed last, however old; entries are never evicted by age.
    std::optional<QList<VoiceWorkflowToolDescriptor>> staleToolCatalog(const QUuid& connectorID) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_toolCatalogs.constFind(connectorID);
        return found == m_toolCatalogs.constEnd() ? std::nullopt : std::optional(found->tools);
    }
    void recordToolCatalog(const QUuid& connectorID, QList<VoiceWorkflowToolDescriptor> tools, const QDateTime& fetchedAt)
    {
        std::lock_guard lock(m_mutex);
        m_toolCatalogs.insert(connectorID, RemoteMCPToolCatalogCache { std::move(tools), fetchedAt });
    }
    void invalidateToolCatalog(const QUuid& connectorID)
    {
        std::lock_guard lock(m_mutex);
        m_toolCatalogs.remove(connectorID);
    }
    // True when the mark was not set yet: the caller starts the refresh.
    bool markBackgroundRefresh(const QUuid& connectorID)
    {
        std::lock_guard lock(m_mutex);
        if (m_backgroundRefreshes.contains(connectorID))
            return false;
        m_backgroundRefreshes.insert(connectorID);
        return true;
    }
    void clearBackgroundRefresh(const QUuid& connectorID)
    {
        std::lock_guard lock(m_mutex);
        m_backgroundRefreshes.remove(connectorID);
    }
    bool isRefreshingInBackground(const QUuid& connectorID) const
    {
        std::lock_guard lock(m_mutex);
        return m_backgroundRefreshes.contains(connectorID);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QUuid, RemoteMCPSessionMode> m_sessions;
    QHash<QUuid, RemoteMCPToolCatalogCache> m_toolCatalogs;
    QSet<QUuid> m_backgroundRefreshes;
};

} // namespace venkal
