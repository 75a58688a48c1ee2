#include "connectors/executor/mcp_client_manager.h"

#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-notes/apple_notes_automation.h"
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

MCPClientManager MCPClientManager::withDesktopAutomations(QNetworkAccessManager* session,
    std::shared_ptr<ConnectedAppCredentialReading> credentialStore, CalendarStoreFactory calendarStores,
    SystemAppleMailAutomation::EffectReceiptLookup mailReceipts)
{
    MCPClientManager manager(session, std::move(credentialStore), std::move(calendarStores));
    manager.setAppleNotesAutomation(std::make_shared<SystemAppleNotesAutomation>());
    manager.setAppleMailAutomation(std::make_shared<SystemAppleMailAutomation>(nullptr, 256, std::move(mailReceipts)));
    return manager;
}

} // namespace venkal
