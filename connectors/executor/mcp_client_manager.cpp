#include "connectors/executor/mcp_client_manager.h"

#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"

namespace venkal {

MCPClientManager::MCPClientManager(QNetworkAccessManager* session,
    std::shared_ptr<ConnectedAppCredentialReading> credentialStore, CalendarStoreFactory calendarStores)
    : m_session(session)
    , m_credentialStore(std::move(credentialStore))
    , m_calendarStores(std::move(calendarStores))
    , m_remoteRuntime(std::make_shared<RemoteMCPRuntimeStore>())
{
}

} // namespace venkal
