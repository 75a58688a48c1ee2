#include "connector-errors/connector_failure.h"
#include "voice-workflows/voice_workflow_client_execution_policy.h"
#include "voice-workflows/voice_workflow_connector_identity.h"

#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;
using Transport = ConnectedAppTransportKind;

constexpr ConnectorKind kAllKinds[] = { ConnectorKind::flomoMCP, ConnectorKind::obsidianVault, ConnectorKind::appleMail, ConnectorKind::appleNotes,
    ConnectorKind::appleReminders, ConnectorKind::appleCalendar, ConnectorKind::thingsURLScheme, ConnectorKind::todoistAPI, ConnectorKind::notionAPI,
    ConnectorKind::gmailAPI, ConnectorKind::googleCalendarAPI, ConnectorKind::remoteMCP };

TEST(ConnectedAppTransport, FlomoSecretDecidesBetweenWebhookAndMcp)
{
    struct Case {
        const char* secret;
        Transport expected;
    };
    const Case cases[] = {
        { "https://flomoapp.com/iwh/abc/def/", Transport::webhook },
        { "  \n https://flomoapp.com/iwh/abc/ \t", Transport::webhook },
        { "HTTPS://FLOMOAPP.COM/IWH/ABC/", Transport::webhook },
        { "http://flomoapp.com/iwh/abc/", Transport::mcp },
        { "https://flomoapp.com/mcp", Transport::mcp },
        { "https://flomoapp.com/iwh", Transport::mcp },
        { "https://api.flomoapp.com/iwh/abc/", Transport::mcp },
        { "https://flomoapp.com.evil.example/iwh/abc/", Transport::mcp },
        { "https://evil.example/iwh/flomoapp.com/", Transport::mcp },
        { "not a url at all", Transport::mcp },
        { "", Transport::mcp },
        { "https:///iwh/abc", Transport::mcp },
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectedAppTransport(ConnectorKind::flomoMCP, QString::fromUtf8(c.secret)), c.expected) << c.secret;
}

TEST(ConnectedAppTransport, OtherKindsHaveNoTransportWhateverTheSecret)
{
    for (ConnectorKind kind : kAllKinds) {
        if (kind == ConnectorKind::flomoMCP)
            continue;
        EXPECT_EQ(connectedAppTransport(kind, QStringLiteral("https://flomoapp.com/iwh/abc/")), std::nullopt);
        EXPECT_EQ(connectedAppTransport(kind, QStringLiteral("not a url")), std::nullopt);
    }
}

TEST(ConnectorProductKey, RemoteMcpKeyFoldsTheDisplayName)
{
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::remoteMCP, QStringLiteral("  My\nServer"), std::nullopt),
        QStringLiteral("remote_mcp:my server"));
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::remoteMCP, QStringLiteral("\tA  \r\n b "), Transport::webhook),
        QStringLiteral("remote_mcp:a b"));
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::remoteMCP, QString(), std::nullopt),
        QStringLiteral("remote_mcp:remote mcp"));
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::remoteMCP, QStringLiteral(" \n "), std::nullopt),
        QStringLiteral("remote_mcp:remote mcp"));
}

TEST(ConnectorProductKey, FlomoKeyFollowsTheTransportOnly)
{
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::flomoMCP, QStringLiteral("Mine"), std::nullopt),
        QStringLiteral("flomo:mcp"));
    const std::pair<Transport, const char*> words[] = { { Transport::nativeAPI, "flomo:native_api" },
        { Transport::localFile, "flomo:local_file" }, { Transport::webhook, "flomo:webhook" },
        { Transport::oauthAPI, "flomo:oauth_api" }, { Transport::mcp, "flomo:mcp" } };
    for (const auto& [transport, key] : words)
        EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::flomoMCP, QString(), transport), QLatin1String(key));
}

TEST(ConnectorProductKey, FixedKindsIgnoreNameAndTransportAndKeysAreDistinct)
{
    QSet<QString> keys;
    for (ConnectorKind kind : kAllKinds) {
        const QString key = voiceWorkflowConnectorProductKey(kind, QStringLiteral("Any"), std::nullopt);
        if (kind != ConnectorKind::flomoMCP && kind != ConnectorKind::remoteMCP) {
            EXPECT_EQ(voiceWorkflowConnectorProductKey(kind, QStringLiteral("Other"), Transport::webhook), key);
        }
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 12);
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::thingsURLScheme, QString(), std::nullopt),
        QStringLiteral("things"));
    EXPECT_EQ(voiceWorkflowConnectorProductKey(ConnectorKind::googleCalendarAPI, QString(), std::nullopt),
        QStringLiteral("google_calendar"));
}

TEST(DefaultToolName, EachKindHasItsOwnTool)
{
    EXPECT_EQ(defaultToolName(ConnectorKind::flomoMCP), QStringLiteral("memo_create"));
    EXPECT_EQ(defaultToolName(ConnectorKind::appleMail), QStringLiteral("apple_mail.create_draft"));
    EXPECT_EQ(defaultToolName(ConnectorKind::remoteMCP), QStringLiteral("remote_mcp.create"));
    QSet<QString> names;
    for (ConnectorKind kind : kAllKinds)
        names.insert(defaultToolName(kind));
    EXPECT_EQ(names.size(), 12);
}

TEST(FailedWriteLedgerStatus, DecidesWhetherTheItemMayExist)
{
    using Error = MCPClientManagerError;
    using Status = VoiceWorkflowPlanStepLedgerStatus;
    struct Case {
        const char* name;
        bool issued;
        std::optional<Error> error;
        Status expected;
    };
    const Case cases[] = {
        { "not issued, unknown outcome error", false, Error::outcomeUnknownWithReference("r", MCPExplicitProviderFailure {}), Status::failed },
        { "not issued, 500", false, Error::httpError(500, "x"), Status::failed },
        { "not issued, foreign error", false, std::nullopt, Status::failed },
        { "issued, foreign error", true, std::nullopt, Status::outcomeUnknown },
        { "unknown with reference", true, Error::outcomeUnknownWithReference("r", MCPExplicitProviderFailure {}), Status::outcomeUnknown },
        { "invalid response", true, Error::invalidResponse("x"), Status::outcomeUnknown },
        { "sent and unanswered", true, Error::sentRequestUnanswered("Gnote"), Status::outcomeUnknown },
        { "not sent, unanswered", false, Error::sentRequestUnanswered("Gnote"), Status::failed },
        { "unanswered before the write", true, Error::appDidNotAnswer("Gnote"), Status::failed },
        { "http 500", true, Error::httpError(500, "x"), Status::outcomeUnknown },
        { "http 400", true, Error::httpError(400, "x"), Status::outcomeUnknown },
        { "http 401", true, Error::httpError(401, "x"), Status::failed },
        { "http 403", true, Error::httpError(403, "x"), Status::failed },
        { "http 429", true, Error::httpError(429, "x"), Status::failed },
        { "connector 403", true, Error::connectorHTTPError(403, "x", ConnectorKind::notionAPI), Status::failed },
        { "connector 502", true, Error::connectorHTTPError(502, "x", ConnectorKind::notionAPI), Status::outcomeUnknown },
        { "preflight", true, Error::preflightFailure(ConnectorStoreFailure { "e" }), Status::failed },
        { "missing credential", true, Error::missingCredential("x"), Status::failed },
        { "invalid endpoint", true, Error::invalidEndpoint("x"), Status::failed },
        { "no tools", true, Error::remoteMCPNoTools("x"), Status::failed },
        { "unsupported", true, Error::unsupportedWorkflowCapability("x"), Status::failed },
        { "missing connector", true, Error::plain(Error::Case::missingConnector), Status::failed },
        { "things", true, Error::plain(Error::Case::thingsNotInstalled), Status::failed },
        { "notion parent", true, Error::plain(Error::Case::notionNoWritableParent), Status::failed },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceWorkflowClientExecutionPolicy::failedWriteLedgerStatus(c.issued, c.error), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace venkal
