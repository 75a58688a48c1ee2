#include "connectors/executor/mcp_client_manager.h"

#include "voice-workflows/connectors/connected_app_credential_reading.h"

namespace venkal {

MCPClientManager::MCPClientManager(QNetworkAccessManager* session,
    std::shared_ptr<ConnectedAppCredentialReading> credentialStore, CalendarStoreFactory calendarStores)
    : m_session(session)
    , m_credentialStore(std::move(credentialStore))
    , m_calendarStores(std::move(calendarStores))
{
}

} // namespace venkal
