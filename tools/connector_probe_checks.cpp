// The connector settings' checks and the preview's capability presentation, on this desktop:
//
//   venkal-connector-probe presentation --kind RAW [--kind RAW ...] [--vault PATH] [--endpoint URL]
//   venkal-connector-probe validate --kind RAW [--connector ID] [--vault PATH] [--endpoint URL]
//   venkal-connector-probe prewarm --kind RAW
//   venkal-connector-probe check --kind RAW [--connector ID] [--vault PATH] [--endpoint URL]
//   venkal-connector-probe test --kind RAW [--connector ID] [--vault PATH] [--endpoint URL] [--language L]
//
// RAW is a connector kind's stored value (apple_reminders, obsidian_vault, remote_mcp, ...). The
// secret validated or checked is standard input's first line with --secret-stdin, else none; the
// other commands read the keyring's item of the connector ID, as the program saved it.

#include "tools/connector_probe_checks.h"

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "platform/linux/desktop_stores.h"
#include "platform/system/tasks/wait_for_result.h"
#include "tools/connector_probe_web.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace venkal {
namespace {

VoiceWorkflowConnectorConfig probeConnector(const QCommandLineParser& parser, VoiceWorkflowConnectorKind kind, int index)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = parser.isSet(QStringLiteral("connector")) && index == 0
        ? QUuid::fromString(parser.value(QStringLiteral("connector")))
        : QUuid::fromString(QStringLiteral("{5e1a0c1e-0000-4000-8000-%1}").arg(index + 0xb1, 12, 16, QLatin1Char('0')));
    connector.kind = kind;
    connector.endpointURLString = kind == VoiceWorkflowConnectorKind::obsidianVault ? parser.value(QStringLiteral("vault"))
                                                                                     : parser.value(QStringLiteral("endpoint"));
    connector.updatedAt = QDateTime::currentDateTimeUtc();
    connector.createdAt = connector.updatedAt;
    return connector;
}

std::optional<ConnectorFailure> failureOf(const MCPClientManager::Outcome<Done>& outcome)
{
    return outcome ? std::nullopt : std::optional(outcome.error());
}

} // namespace

std::optional<int> runConnectorProbeCheckCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeCheckPrinters& printers)
{
    static const QStringList commands { QStringLiteral("presentation"), QStringLiteral("validate"), QStringLiteral("prewarm"),
        QStringLiteral("check"), QStringLiteral("test") };
    if (!commands.contains(command))
        return std::nullopt;
    QList<VoiceWorkflowConnectorKind> kinds;
    for (const QString& raw : parser.values(QStringLiteral("kind"))) {
        const std::optional<VoiceWorkflowConnectorKind> kind = fromRawValue<VoiceWorkflowConnectorKind>(raw);
        if (!kind) {
            if (command == QLatin1String("test"))
                return std::nullopt;
            QTextStream(stderr) << "venkal-connector-probe: unknown connector kind " << raw << "\n";
            return 2;
        }
        kinds.append(*kind);
    }
    if (kinds.isEmpty() || (command != QLatin1String("presentation") && kinds.size() != 1)) {
        if (command == QLatin1String("test"))
            return std::nullopt;
        QTextStream(stderr) << "venkal-connector-probe: " << command << " needs " << (command == QLatin1String("presentation") ? "--kind" : "one --kind") << "\n";
        return 2;
    }

    const bool typedSecret = parser.isSet(QStringLiteral("secret-stdin"));
    const std::optional<QString> secret = typedSecret ? std::optional(QTextStream(stdin).readLine()) : std::nullopt;
    std::shared_ptr<ConnectedAppCredentialReading> credentials;
    if (secret)
        credentials = std::make_shared<ProbeSecret>(*secret);
    else
        credentials = std::make_shared<VoiceWorkflowCredentialStore>();
    QNetworkAccessManager network;
    const MCPClientManager manager = MCPClientManager::withDesktopAutomations(
        &network, credentials, &makeDesktopCalendarStore);
    const VoiceWorkflowConnectorConfig connector = probeConnector(parser, kinds.first(), 0);

    if (command == QLatin1String("presentation")) {
        QList<VoiceWorkflowConnectorConfig> connectors;
        for (qsizetype index = 0; index < kinds.size(); ++index)
            connectors.append(probeConnector(parser, kinds.at(index), int(index)));
        auto presenting = manager.voiceCommandPreviewCapabilityPresentation(connectors, {}, InterfaceLanguage::english);
        const VoiceCommandCapabilityPresentation presented = waitForResult(presenting);
        QJsonObject labels;
        for (auto it = presented.targetLabels.constBegin(); it != presented.targetLabels.constEnd(); ++it)
            labels.insert(it.key(), it.value());
        const QJsonObject out { { QStringLiteral("snapshot"), QJsonDocument::fromJson(presented.snapshot.encode().toJson()).object() },
            { QStringLiteral("targetLabels"), labels } };
        QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
        return 0;
    }
    if (command == QLatin1String("validate")) {
        auto validating = manager.validate(connector, secret);
        return printers.done(failureOf(waitForResult(validating)));
    }
    if (command == QLatin1String("prewarm")) {
        auto prewarming = manager.prewarmPermissions(connector.kind);
        return printers.done(failureOf(waitForResult(prewarming)));
    }
    if (command == QLatin1String("check")) {
        auto checking = manager.checkConnectionReadOnly(connector, secret);
        return printers.done(failureOf(waitForResult(checking)));
    }
    const std::optional<InterfaceLanguage> language = parser.isSet(QStringLiteral("language"))
        ? fromRawValue<InterfaceLanguage>(parser.value(QStringLiteral("language")))
        : std::optional(InterfaceLanguage::english);
    if (!language) {
        QTextStream(stderr) << "venkal-connector-probe: unknown language " << parser.value(QStringLiteral("language")) << "\n";
        return 2;
    }
    auto testing = manager.runConnectionTest(connector, *language);
    return printers.test(waitForResult(testing));
}

} // namespace venkal
