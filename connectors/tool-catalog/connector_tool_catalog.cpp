// The planner's catalog of connector tools: the built-in connectors' tools with the device-side
// destinations they can write into right now, then the remote servers' create-only tools.

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connectors/apple-mail/apple_mail_draft.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/tool-catalog/built_in_tool_texts.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "platform/session/desktop_handlers.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;

// The largest number of Mail targets offered; more than that and the tool is not offered at all.
constexpr qsizetype mailTargetLimit = 32;

QString lowerID(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.id.toString(QUuid::WithoutBraces).toLower();
}

QString hashedToken(const QString& prefix, const QString& key)
{
    return prefix
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).left(16).toHex());
}

QString vaultPath(const VoiceWorkflowConnectorConfig& connector)
{
    return QDir::cleanPath(QFileInfo(connector.endpointURLString.trimmed()).absoluteFilePath());
}

VoiceWorkflowToolDescriptor builtIn(const VoiceWorkflowConnectorConfig& connector, const BuiltInToolText& text)
{
    VoiceWorkflowToolDescriptor descriptor;
    descriptor.serverID = lowerID(connector);
    descriptor.serverName = connector.effectiveDisplayName();
    descriptor.providerID = text.providerID;
    descriptor.toolName = text.toolName;
    descriptor.toolDescription = text.description;
    descriptor.inputSchemaJSON = text.inputSchemaJSON;
    descriptor.safetyPolicy = text.safetyPolicy;
    descriptor.transport = VoiceWorkflowTransport::streamableHTTP;
    return descriptor;
}

bool isWritableDirectory(const QString& trimmedPath)
{
    if (trimmedPath.isEmpty())
        return false;
    const QFileInfo info(trimmedPath);
    return info.isDir() && info.isWritable();
}

bool hasUsableNotionInbox(const VoiceWorkflowConnectorConfig& connector)
{
    if (!connector.notionInbox)
        return false;
    const QString& type = connector.notionInbox->type;
    const bool knownType = type == QLatin1String("page_id") || type == QLatin1String("database_id")
        || type == QLatin1String("data_source_id");
    return knownType && !connector.notionInbox->id.isEmpty();
}

} // namespace

QString MCPClientManager::obsidianTargetToken(const VoiceWorkflowConnectorConfig& connector)
{
    return hashedToken(QStringLiteral("obsidian-target-"), lowerID(connector) + QChar(0x1F) + vaultPath(connector));
}

VoiceWorkflowToolDescriptor MCPClientManager::obsidianToolDescriptor(const VoiceWorkflowConnectorConfig& connector)
{
    VoiceWorkflowToolDescriptor descriptor = builtIn(connector, built_in_tools::obsidian());
    const QString path = vaultPath(connector);
    const QString token = obsidianTargetToken(connector);
    descriptor.targetCatalog = QList { VoiceWorkflowToolTargetDescriptor { token, QFileInfo(path).fileName(), std::nullopt, true } };
    descriptor.deviceDefaultTarget = token;
    descriptor.localTargetBindings = { VoiceWorkflowLocalTargetBinding { token, path } };
    return descriptor;
}

QString MCPClientManager::appleMailTargetToken(const VoiceWorkflowConnectorConfig& connector, const QString& bindingJSON)
{
    return hashedToken(QStringLiteral("mail-target-"), lowerID(connector) + bindingJSON);
}

VoiceWorkflowToolDescriptor MCPClientManager::appleMailToolDescriptor(
    const VoiceWorkflowConnectorConfig& connector, const QList<AppleMailAccount>& accounts)
{
    QList<AppleMailAccount> enabled;
    for (const AppleMailAccount& account : accounts) {
        if (account.isEnabled)
            enabled.append(account);
    }
    QList<VoiceWorkflowToolTargetDescriptor> targets;
    QList<VoiceWorkflowLocalTargetBinding> bindings;
    for (const AppleMailAccount& account : enabled) {
        for (const QString& address : account.emailAddresses) {
            // An address two accounts share could send from either: never offered.
            qsizetype owners = 0;
            for (const AppleMailAccount& other : enabled) {
                if (other.emailAddresses.contains(address, Qt::CaseInsensitive))
                    ++owners;
            }
            if (owners != 1)
                continue;
            const QString binding = QString::fromUtf8(AppleMailTarget { account.id, address }.encoded());
            const QString token = appleMailTargetToken(connector, binding);
            targets.append(VoiceWorkflowToolTargetDescriptor { token, account.name, address, false });
            bindings.append(VoiceWorkflowLocalTargetBinding { token, binding });
        }
    }
    if (targets.size() > mailTargetLimit) {
        targets.clear();
        bindings.clear();
    }
    VoiceWorkflowToolDescriptor descriptor = builtIn(connector, built_in_tools::appleMail());
    if (targets.size() == 1)
        descriptor.deviceDefaultTarget = targets.first().targetToken;
    descriptor.targetCatalog = targets;
    descriptor.localTargetBindings = bindings;
    return descriptor;
}

VoiceWorkflowToolDescriptor MCPClientManager::appleNotesToolDescriptor(
    const VoiceWorkflowConnectorConfig& connector, const AppleNotesDestination& destination)
{
    VoiceWorkflowToolDescriptor descriptor = builtIn(connector, built_in_tools::appleNotes());
    const QString token = appleNotesTargetToken(connector.id, destination);
    descriptor.targetCatalog
        = QList { VoiceWorkflowToolTargetDescriptor { token, destination.folderName, destination.accountName, true } };
    descriptor.deviceDefaultTarget = token;
    descriptor.localTargetBindings
        = { VoiceWorkflowLocalTargetBinding { token, destination.accountID + QChar(0x1F) + destination.folderID } };
    return descriptor;
}

VoiceWorkflowToolDescriptor MCPClientManager::appleCalendarToolDescriptor(
    const VoiceWorkflowConnectorConfig& connector, const QList<VoiceCommandCalendarTarget>& targets)
{
    VoiceWorkflowToolDescriptor descriptor = builtIn(connector, built_in_tools::appleCalendarVoiceCommand());
    QStringList tokens;
    QList<VoiceWorkflowToolTargetDescriptor> catalog;
    for (const VoiceCommandCalendarTarget& target : targets) {
        tokens.append(target.targetToken);
        catalog.append(VoiceWorkflowToolTargetDescriptor {
            target.targetToken, target.displayName, target.sourceName, target.isOfficialDefault });
        descriptor.localTargetBindings.append(VoiceWorkflowLocalTargetBinding { target.targetToken, target.calendarIdentifier });
        if (target.isOfficialDefault && !descriptor.deviceDefaultTarget)
            descriptor.deviceDefaultTarget = target.targetToken;
    }
    descriptor.inputSchemaJSON = built_in_tools::appleCalendarVoiceCommandSchema(tokens);
    descriptor.targetCatalog = catalog;
    return descriptor;
}

QCoro::Task<QList<VoiceWorkflowToolDescriptor>> MCPClientManager::toolCatalog(
    QList<VoiceWorkflowConnectorConfig> connectors, bool voiceCommandV2) const
{
    QList<VoiceWorkflowToolDescriptor> catalog;
    QList<VoiceWorkflowConnectorConfig> remote;
    for (const VoiceWorkflowConnectorConfig& connector : std::as_const(connectors)) {
        if (!connector.isEnabled)
            continue;
        std::optional<VoiceWorkflowToolDescriptor> descriptor;
        switch (connector.kind) {
        case Kind::gmailAPI:
        case Kind::googleCalendarAPI:
            break;
        case Kind::remoteMCP:
            remote.append(connector);
            break;
        case Kind::flomoMCP: {
            auto resolving = flomoConnection(connector);
            const Outcome<FlomoConnection> connection = co_await resolving;
            if (!connection)
                break;
            if (connection->kind == FlomoConnection::Kind::webhook) {
                descriptor = builtIn(connector, built_in_tools::flomoWebhook());
                break;
            }
            auto qualifying = flomoMCPQualification(connector);
            const Outcome<FlomoMCPQualification> qualification = co_await qualifying;
            if (!qualification)
                break;
            VoiceWorkflowToolDescriptor made = builtIn(connector, built_in_tools::flomoWebhook());
            made.toolName = qualification->create.name;
            made.toolDescription = built_in_tools::flomoMCPDescription();
            made.inputSchemaJSON = qualification->create.inputSchemaJSON;
            descriptor = std::move(made);
            break;
        }
        case Kind::obsidianVault:
            if (!voiceCommandV2 || isWritableDirectory(connector.endpointURLString.trimmed()))
                descriptor = obsidianToolDescriptor(connector);
            break;
        case Kind::appleMail: {
            if (!voiceCommandV2 || !m_appleMail)
                break;
            auto discovering = m_appleMail->discoverAccounts();
            const auto accounts = co_await discovering;
            if (!accounts)
                break;
            VoiceWorkflowToolDescriptor made = appleMailToolDescriptor(connector, *accounts);
            if (made.targetCatalog && !made.targetCatalog->isEmpty())
                descriptor = std::move(made);
            break;
        }
        case Kind::appleNotes: {
            if (!m_appleNotes)
                break;
            auto locating = m_appleNotes->defaultDestination();
            const Outcome<AppleNotesDestination> destination = co_await locating;
            if (destination)
                descriptor = appleNotesToolDescriptor(connector, *destination);
            break;
        }
        case Kind::appleReminders: {
            auto locating = defaultReminderListTarget(connector);
            const Outcome<ReminderListTarget> list = co_await locating;
            VoiceWorkflowToolDescriptor made = builtIn(connector, built_in_tools::appleReminders());
            if (list) {
                made.targetCatalog = QList { VoiceWorkflowToolTargetDescriptor { list->targetToken, list->listName, std::nullopt, true } };
                made.deviceDefaultTarget = list->targetToken;
                made.localTargetBindings = { VoiceWorkflowLocalTargetBinding { list->targetToken, list->listID } };
            }
            descriptor = std::move(made);
            break;
        }
        case Kind::appleCalendar: {
            if (!voiceCommandV2) {
                descriptor = builtIn(connector, built_in_tools::appleCalendarWorkflow());
                break;
            }
            auto listing = writableAppleCalendarTargets(lowerID(connector));
            const Outcome<QList<VoiceCommandCalendarTarget>> targets = co_await listing;
            if (targets && !targets->isEmpty())
                descriptor = appleCalendarToolDescriptor(connector, *targets);
            break;
        }
        case Kind::thingsURLScheme: {
            // A saved connector is offered to the planner only while the desktop can open its
            // addresses, asked at each listing as the connection views ask: without the
            // application no write could be made. Workflow mode describes without looking.
            bool handled = !voiceCommandV2;
            if (!handled) {
                auto asking = desktop_handlers::hasThingsHandler();
                handled = co_await asking;
            }
            if (handled)
                descriptor = builtIn(connector, built_in_tools::things());
            break;
        }
        case Kind::todoistAPI:
            descriptor = builtIn(connector, built_in_tools::todoist());
            break;
        case Kind::notionAPI: {
            if (!voiceCommandV2) {
                descriptor = builtIn(connector, built_in_tools::notion());
                break;
            }
            auto loading = connectorSecret(m_credentialStore, connector.id);
            const std::optional<QString> secret = co_await loading;
            if (secret && !secret->trimmed().isEmpty() && hasUsableNotionInbox(connector))
                descriptor = builtIn(connector, built_in_tools::notion());
            break;
        }
        }
        if (descriptor) {
            descriptor->localDestinationRevision = destinationRevision(connector);
            catalog.append(std::move(*descriptor));
        }
    }
    if (remote.isEmpty())
        co_return catalog;

    // Every server is asked before any answer is awaited, so the wait is the slowest server's;
    // awaiting in list order keeps the servers in list order whichever answers first.
    std::vector<QCoro::Task<Outcome<QList<VoiceWorkflowToolDescriptor>>>> reads;
    reads.reserve(size_t(remote.size()));
    for (const VoiceWorkflowConnectorConfig& connector : std::as_const(remote))
        reads.push_back(remoteToolDescriptors(connector, std::nullopt, RemoteMCPToolDescriptorFetchMode::cached));
    for (qsizetype index = 0; index < remote.size(); ++index) {
        Outcome<QList<VoiceWorkflowToolDescriptor>> tools = co_await std::move(reads[size_t(index)]);
        if (!tools)
            continue;
        const QString revision = destinationRevision(remote.at(index));
        for (VoiceWorkflowToolDescriptor& descriptor : *tools) {
            descriptor.localDestinationRevision = revision;
            catalog.append(std::move(descriptor));
        }
    }
    co_return catalog;
}

} // namespace venkal
