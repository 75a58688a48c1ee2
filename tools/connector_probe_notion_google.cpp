// The Notion and Google commands of venkal-connector-probe:
//
//   venkal-connector-probe notion --connector ID --parent-type page_id|database_id|data_source_id --parent PID
//                                 --title T --content C [--tags "a b"]
//   venkal-connector-probe notion-inboxes --connector ID
//   venkal-connector-probe test-notion --connector ID
//   venkal-connector-probe google-authorize --product gmail|calendar
//   venkal-connector-probe test-gmail | test-google-calendar [--language L]
//
// The Notion token is the keyring's item of the connector ID, or with --secret-stdin the first
// line of standard input; never an argument. Google access comes from the process's Google
// sign-in: google-authorize opens the browser for it (and keeps its refresh token in the
// keyring), the Google tests then use it without one.

#include "tools/connector_probe_notion_google.h"

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "platform/system/tasks/wait_for_result.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace venkal {
namespace {

void printProviderAnswer(const QJsonObject& object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QJsonObject failureJson(const ConnectorFailure& failure)
{
    QJsonObject error { { QStringLiteral("description"), failure.description() } };
    if (const auto* google = failure.as<GoogleWorkspaceConnectionError>())
        error.insert(QStringLiteral("message"), google->message(InterfaceLanguage::english));
    else if (const auto* connector = failure.as<MCPClientManagerError>())
        error.insert(QStringLiteral("message"), connector->message(InterfaceLanguage::english));
    return error;
}

} // namespace

QStringList connectorProbeNotionGoogleOptions()
{
    return { QStringLiteral("parent-type"), QStringLiteral("parent"), QStringLiteral("product") };
}

std::optional<int> runConnectorProbeNotionGoogleCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeWebPrinters& printers)
{
    static const QStringList commands { QStringLiteral("notion"), QStringLiteral("notion-inboxes"),
        QStringLiteral("test-notion"), QStringLiteral("google-authorize"), QStringLiteral("test-gmail"),
        QStringLiteral("test-google-calendar") };
    if (!commands.contains(command))
        return std::nullopt;

    std::shared_ptr<ConnectedAppCredentialReading> credentials;
    if (parser.isSet(QStringLiteral("secret-stdin")))
        credentials = std::make_shared<ProbeSecret>(QTextStream(stdin).readLine());
    else
        credentials = std::make_shared<VoiceWorkflowCredentialStore>();
    QNetworkAccessManager network;
    MCPClientManager manager(&network, credentials, {});
    VoiceWorkflowConnectorConfig connector;
    connector.id = parser.isSet(QStringLiteral("connector")) ? QUuid::fromString(parser.value(QStringLiteral("connector")))
                                                             : QUuid::createUuid();
    const std::optional<InterfaceLanguage> language = parser.isSet(QStringLiteral("language"))
        ? fromRawValue<InterfaceLanguage>(parser.value(QStringLiteral("language")))
        : std::optional(InterfaceLanguage::english);
    if (!language) {
        QTextStream(stderr) << "venkal-connector-probe: unknown language " << parser.value(QStringLiteral("language")) << "\n";
        return 2;
    }

    if (command == QLatin1String("google-authorize")) {
        const QString product = parser.value(QStringLiteral("product"));
        if (product != QLatin1String("gmail") && product != QLatin1String("calendar")) {
            QTextStream(stderr) << "venkal-connector-probe: google-authorize needs --product gmail or calendar\n";
            return 2;
        }
        auto authorizing = GoogleWorkspaceConnectionService::shared()->authorize(
            product == QLatin1String("gmail") ? GoogleWorkspaceConnectorProduct::gmail : GoogleWorkspaceConnectorProduct::calendar,
            QCoreApplication::instance());
        const auto record = waitForResult(authorizing);
        if (!record) {
            printProviderAnswer({ { QStringLiteral("error"), failureJson(ConnectorFailure(record.error())) } });
            return 1;
        }
        printProviderAnswer({ { QStringLiteral("record"), QJsonDocument::fromJson(record->encoded()).object() } });
        return 0;
    }
    if (command == QLatin1String("test-gmail") || command == QLatin1String("test-google-calendar")) {
        const bool gmail = command == QLatin1String("test-gmail");
        connector.kind = gmail ? VoiceWorkflowConnectorKind::gmailAPI : VoiceWorkflowConnectorKind::googleCalendarAPI;
        auto test = gmail ? manager.runTestGmail(connector, *language) : manager.runTestGoogleCalendar(connector, *language);
        return printers.test(waitForResult(test));
    }

    connector.kind = VoiceWorkflowConnectorKind::notionAPI;
    if (command == QLatin1String("test-notion")) {
        auto test = manager.runTestNotion(connector, *language);
        return printers.test(waitForResult(test));
    }
    if (command == QLatin1String("notion-inboxes")) {
        auto loading = credentials->loadSecret(connector.id);
        const QString token = waitForResult(loading).value_or(QString()).trimmed();
        if (token.isEmpty()) {
            printProviderAnswer({ { QStringLiteral("error"),
                failureJson(ConnectorFailure(MCPClientManagerError::missingCredential(connector.effectiveDisplayName()))) } });
            return 1;
        }
        auto discovering = manager.discoverNotionInboxCandidates(token);
        const auto inboxes = waitForResult(discovering);
        if (!inboxes) {
            printProviderAnswer({ { QStringLiteral("error"), failureJson(inboxes.error()) } });
            return 1;
        }
        QJsonArray list;
        for (const VoiceWorkflowNotionInbox& inbox : *inboxes) {
            QJsonObject entry { { QStringLiteral("type"), inbox.type }, { QStringLiteral("id"), inbox.id },
                { QStringLiteral("displayName"), inbox.displayName } };
            if (inbox.titlePropertyName)
                entry.insert(QStringLiteral("titlePropertyName"), *inbox.titlePropertyName);
            list.append(entry);
        }
        printProviderAnswer({ { QStringLiteral("inboxes"), list } });
        return 0;
    }

    connector.notionInbox = VoiceWorkflowNotionInbox { parser.value(QStringLiteral("parent-type")),
        parser.value(QStringLiteral("parent")), parser.value(QStringLiteral("parent")), std::nullopt };
    VoiceWorkflowCandidate candidate;
    candidate.toolName = QStringLiteral("notion.create_page");
    for (const char* key : { "title", "content", "tags" })
        if (parser.isSet(QString::fromLatin1(key)))
            candidate.arguments.insert(QString::fromLatin1(key), parser.value(QString::fromLatin1(key)));
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    auto write = manager.dispatchNotion(connector, candidate, std::nullopt, std::nullopt, QStringLiteral("Venkal"),
        [] { return std::optional<ConnectorFailure>(); }, phase);
    return printers.write(waitForResult(write), phase->authorizationGranted());
}

} // namespace venkal
