// What the connector settings ask of a connector before and after it is saved: validation with
// the secret just typed, the permission prompt at set-up, the read-only health check and the
// connection test. None of them writes, except the provider tests that leave a marked entry.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_draft.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QFileInfo>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Error = MCPClientManagerError;

ConnectorFailure mailFailure(const AppleMailFailure& failure)
{
    if (const auto* native = std::get_if<AppleMailNativeError>(&failure))
        return ConnectorFailure(*native);
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return ConnectorFailure(ConnectorCancelled {});
    // Discovery prepares no draft; a preparation refusal here is the automation misbehaving.
    return ConnectorFailure(Error::invalidResponse(QStringLiteral("Mail account discovery was refused.")));
}

bool hasEnabledAccountWithAddress(const QList<AppleMailAccount>& accounts)
{
    for (const AppleMailAccount& account : accounts) {
        if (account.isEnabled && !account.emailAddresses.isEmpty())
            return true;
    }
    return false;
}

} // namespace

// One enabled Mail account with an address, asked of the automation; nothing is written.
static QCoro::Task<MCPClientManager::Outcome<Done>> mailAccountsQualify(std::shared_ptr<AppleMailAutomating> mail)
{
    if (!mail)
        co_return Unexpected { ConnectorFailure(AppleMailNativeError(AppleMailNativeError::Case::unavailable)) };
    auto discovering = mail->discoverAccounts();
    const auto accounts = co_await discovering;
    if (!accounts)
        co_return Unexpected { mailFailure(accounts.error()) };
    if (!hasEnabledAccountWithAddress(*accounts))
        co_return Unexpected { ConnectorFailure(AppleMailNativeError(AppleMailNativeError::Case::noEnabledAccounts)) };
    co_return Done {};
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::validate(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> secret) const
{
    switch (connector.kind) {
    case Kind::flomoMCP: {
        auto resolving = flomoConnection(connector, secret);
        const Outcome<FlomoConnection> connection = co_await resolving;
        if (!connection)
            co_return Unexpected { connection.error() };
        // A webhook is proved by its address alone: nothing is sent to it.
        if (connection->kind == FlomoConnection::Kind::webhook)
            co_return Done {};
        m_remoteRuntime->invalidateToolCatalog(connector.id);
        m_remoteRuntime->removeSession(connector.id);
        auto qualifying = flomoMCPQualification(connector, secret);
        const Outcome<FlomoMCPQualification> qualification = co_await qualifying;
        if (!qualification)
            co_return Unexpected { qualification.error() };
        co_return Done {};
    }
    case Kind::obsidianVault: {
        const QString path = connector.endpointURLString.trimmed();
        if (path.isEmpty() || !QFileInfo(path).isDir())
            co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Choose a valid Obsidian vault folder."), VoiceWorkflowConnectorKind::obsidianVault)) };
        co_return Done {};
    }
    case Kind::appleMail:
    case Kind::appleNotes:
    case Kind::appleReminders:
    case Kind::appleCalendar:
    case Kind::thingsURLScheme:
        co_return Done {};
    case Kind::todoistAPI:
    case Kind::notionAPI: {
        // Only the secret being entered counts, never the stored one.
        const QString token = secret.value_or(QString()).trimmed();
        if (token.isEmpty())
            co_return Unexpected { ConnectorFailure(Error::missingCredential(connector.effectiveDisplayName())) };
        auto checking = connector.kind == Kind::todoistAPI ? validateTodoistToken(token) : validateNotionToken(token);
        const Outcome<Done> checked = co_await checking;
        if (!checked)
            co_return Unexpected { checked.error() };
        co_return Done {};
    }
    case Kind::gmailAPI:
    case Kind::googleCalendarAPI: {
        const std::shared_ptr<GoogleWorkspaceConnectionService> google
            = m_googleConnection ? m_googleConnection : GoogleWorkspaceConnectionService::shared();
        auto asking = google->accessToken(GoogleWorkspaceConnectionService::requiredScopes(
            connector.kind == Kind::gmailAPI ? GoogleWorkspaceConnectorProduct::gmail : GoogleWorkspaceConnectorProduct::calendar));
        const Result<QString, GoogleWorkspaceConnectionError> token = co_await asking;
        if (!token)
            co_return Unexpected { ConnectorFailure(token.error()) };
        co_return Done {};
    }
    case Kind::remoteMCP: {
        m_remoteRuntime->invalidateToolCatalog(connector.id);
        m_remoteRuntime->removeSession(connector.id);
        auto fetching = remoteToolDescriptors(connector, secret, RemoteMCPToolDescriptorFetchMode::fresh);
        const Outcome<QList<VoiceWorkflowToolDescriptor>> tools = co_await fetching;
        if (!tools)
            co_return Unexpected { tools.error() };
        co_return Done {};
    }
    }
    co_return Done {};
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::prewarmPermissions(VoiceWorkflowConnectorKind kind) const
{
    switch (kind) {
    case Kind::appleMail: {
        auto qualifying = mailAccountsQualify(m_appleMail);
        co_return co_await qualifying;
    }
    case Kind::appleNotes: {
        if (!m_appleNotes)
            co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::localNotesAutomationDenied)) };
        auto locating = m_appleNotes->defaultDestination();
        const Outcome<AppleNotesDestination> destination = co_await locating;
        if (!destination)
            co_return Unexpected { destination.error() };
        co_return Done {};
    }
    case Kind::appleReminders:
    case Kind::appleCalendar: {
        auto opening = accessibleCalendarStore(kind == Kind::appleReminders ? CalendarEntityType::reminder : CalendarEntityType::event);
        const Outcome<std::shared_ptr<CalendarStore>> store = co_await opening;
        if (!store)
            co_return Unexpected { store.error() };
        co_return Done {};
    }
    default:
        co_return Done {};
    }
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::checkConnectionReadOnly(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> secret, CancellationToken cancellation) const
{
    if (cancellation.isCancelled())
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    auto validating = validate(connector, secret);
    const Outcome<Done> validated = co_await validating;
    if (!validated)
        co_return Unexpected { validated.error() };
    switch (connector.kind) {
    case Kind::obsidianVault:
        if (!QFileInfo(connector.endpointURLString.trimmed()).isWritable())
            co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(connector.effectiveDisplayName())) };
        break;
    case Kind::appleMail: {
        auto qualifying = mailAccountsQualify(m_appleMail);
        const Outcome<Done> qualified = co_await qualifying;
        if (!qualified)
            co_return Unexpected { qualified.error() };
        break;
    }
    case Kind::appleNotes: {
        if (!m_appleNotes)
            co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::localNotesAutomationDenied)) };
        auto locating = m_appleNotes->defaultDestination();
        const Outcome<AppleNotesDestination> destination = co_await locating;
        if (!destination)
            co_return Unexpected { destination.error() };
        if (!destination->isValid())
            co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::localNotesAutomationDenied)) };
        break;
    }
    case Kind::appleReminders: {
        auto locating = defaultReminderListTarget(connector);
        const Outcome<ReminderListTarget> list = co_await locating;
        if (!list)
            co_return Unexpected { list.error() };
        break;
    }
    case Kind::appleCalendar: {
        auto listing = writableAppleCalendarTargets(connector.id.toString(QUuid::WithoutBraces).toLower());
        const Outcome<QList<VoiceCommandCalendarTarget>> targets = co_await listing;
        if (!targets)
            co_return Unexpected { targets.error() };
        if (targets->isEmpty())
            co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::localCalendarPermissionDenied)) };
        break;
    }
    case Kind::thingsURLScheme: {
        const Outcome<MCPConnectionTestResult> handler = runTestThings(connector);
        if (!handler)
            co_return Unexpected { handler.error() };
        break;
    }
    default:
        break;
    }
    if (cancellation.isCancelled())
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    co_return Done {};
}

QCoro::Task<MCPClientManager::Outcome<QList<VoiceWorkflowNotionInbox>>> MCPClientManager::notionInboxCandidates(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> secretOverride) const
{
    if (connector.kind != Kind::notionAPI || !connector.isEnabled)
        co_return Unexpected { ConnectorFailure(Error::missingCredential(connector.effectiveDisplayName())) };
    QString token = secretOverride.value_or(QString()).trimmed();
    if (token.isEmpty()) {
        auto loading = connectorSecret(m_credentialStore, connector.id);
        token = (co_await loading).value_or(QString()).trimmed();
    }
    if (token.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::missingCredential(connector.effectiveDisplayName())) };
    auto discovering = discoverNotionInboxCandidates(token);
    Outcome<QList<VoiceWorkflowNotionInbox>> found = co_await discovering;
    // Reaching nothing is an answer for the inbox choice: the settings list no parent to pick.
    if (!found) {
        const auto* error = found.error().as<Error>();
        if (error && error->errorCase() == Error::Case::notionNoWritableParent)
            co_return QList<VoiceWorkflowNotionInbox> {};
    }
    co_return found;
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runConnectionTest(
    VoiceWorkflowConnectorConfig connector, InterfaceLanguage language) const
{
    switch (connector.kind) {
    case Kind::obsidianVault: {
        auto testing = runTestObsidian(connector, language);
        co_return co_await testing;
    }
    case Kind::appleNotes: {
        auto testing = runTestAppleNotes(connector, language);
        co_return co_await testing;
    }
    case Kind::appleReminders: {
        auto testing = runTestAppleReminder(connector, language);
        co_return co_await testing;
    }
    case Kind::appleCalendar: {
        auto testing = runTestAppleCalendar(connector, language);
        co_return co_await testing;
    }
    case Kind::todoistAPI: {
        auto testing = runTestTodoist(connector, language);
        co_return co_await testing;
    }
    case Kind::notionAPI: {
        auto testing = runTestNotion(connector, language);
        co_return co_await testing;
    }
    case Kind::gmailAPI: {
        auto testing = runTestGmail(connector, language);
        co_return co_await testing;
    }
    case Kind::googleCalendarAPI: {
        auto testing = runTestGoogleCalendar(connector, language);
        co_return co_await testing;
    }
    case Kind::flomoMCP: {
        // The webhook's memo, or the official server's two tools; the same choice as a write.
        auto testing = runTestFlomo(connector, language);
        co_return co_await testing;
    }
    case Kind::appleMail: {
        // The accounts are looked at; no draft is made.
        auto qualifying = mailAccountsQualify(m_appleMail);
        const Outcome<Done> qualified = co_await qualifying;
        if (!qualified)
            co_return Unexpected { qualified.error() };
        co_return MCPConnectionTestResult::dryRun(connector.effectiveDisplayName(), 1);
    }
    case Kind::thingsURLScheme:
        co_return runTestThings(connector);
    case Kind::remoteMCP: {
        auto fetching = remoteToolDescriptors(connector, std::nullopt, RemoteMCPToolDescriptorFetchMode::fresh);
        const Outcome<QList<VoiceWorkflowToolDescriptor>> tools = co_await fetching;
        if (!tools)
            co_return Unexpected { tools.error() };
        co_return MCPConnectionTestResult::dryRun(connector.effectiveDisplayName(), int(tools->size()));
    }
    }
    co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::missingConnector)) };
}

} // namespace venkal
