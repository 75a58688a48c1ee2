#include "connectors/configuration/studio_connection_models.h"

#include "account/admission/broker/admission_clock.h"
#include "app/localization/interface_language.h"
#include "connector-errors/connector_failure.h"
#include "tests/support/runner/test_wait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectionHealth = StudioConnectionHealth;
using CheckFailure = StudioConnectionTestFailure;
using Kind = VoiceWorkflowConnectorKind;
using ManagerError = MCPClientManagerError;

TEST(StudioConnectionTestFailure, ClassifiesEachCheckErrorIntoTheMessageItShows)
{
    const struct {
        const char* name;
        ConnectorFailure failure;
        CheckFailure expected;
    } cases[] = {
        { "a transport time-out", ConnectorFailure(ConnectorTimedOut {}), CheckFailure::network },
        { "a wrapped time-out", ConnectorFailure(ManagerError::preflightFailure(ConnectorFailure(ConnectorTimedOut {}))), CheckFailure::network },
        { "a wrapped missing token", ConnectorFailure(ManagerError::preflightFailure(ConnectorFailure(ManagerError::missingCredential(QStringLiteral("N"))))),
            CheckFailure::credentials },
        { "a wrapped unknown failure", ConnectorFailure(ManagerError::preflightFailure(ConnectorFailure(ConnectorStoreFailure { QStringLiteral("x") }))),
            CheckFailure::retry },
        { "missing token", ConnectorFailure(ManagerError::missingCredential(QStringLiteral("N"))), CheckFailure::credentials },
        { "bad endpoint", ConnectorFailure(ManagerError::invalidEndpoint(QStringLiteral("x"))), CheckFailure::configuration },
        { "401", ConnectorFailure(ManagerError::httpError(401, {})), CheckFailure::credentials },
        { "403", ConnectorFailure(ManagerError::httpError(403, {})), CheckFailure::permission },
        { "404", ConnectorFailure(ManagerError::httpError(404, {})), CheckFailure::retry },
        { "500 of a connector", ConnectorFailure(ManagerError::connectorHTTPError(500, {}, Kind::notionAPI)), CheckFailure::retry },
        { "401 of a connector", ConnectorFailure(ManagerError::connectorHTTPError(401, {}, Kind::notionAPI)), CheckFailure::credentials },
        { "calendar access", ConnectorFailure(ManagerError::plain(ManagerError::Case::localCalendarPermissionDenied)), CheckFailure::permission },
        { "notes automation", ConnectorFailure(ManagerError::plain(ManagerError::Case::localNotesAutomationDenied)), CheckFailure::permission },
        { "Things missing", ConnectorFailure(ManagerError::plain(ManagerError::Case::thingsNotInstalled)), CheckFailure::appMissing },
        { "no Notion parent", ConnectorFailure(ManagerError::plain(ManagerError::Case::notionNoWritableParent)), CheckFailure::destination },
        { "missing connector", ConnectorFailure(ManagerError::plain(ManagerError::Case::missingConnector)), CheckFailure::retry },
        { "calendar time", ConnectorFailure(ManagerError::plain(ManagerError::Case::calendarTimeMissingOrAmbiguous)), CheckFailure::retry },
        { "mail access", ConnectorFailure(AppleMailNativeError(AppleMailNativeError::Case::permissionDenied)), CheckFailure::permission },
        { "no mail account", ConnectorFailure(AppleMailNativeError(AppleMailNativeError::Case::noEnabledAccounts)), CheckFailure::destination },
        { "mail write", ConnectorFailure(AppleMailNativeError(AppleMailNativeError::Case::writeFailed)), CheckFailure::retry },
        { "anything else", ConnectorFailure(ConnectorCancelled {}), CheckFailure::retry },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyStudioConnectionTestFailure(c.failure), c.expected);
    }
}

VoiceWorkflowConnectorConfig connector(Kind kind, bool enabled = true, bool validated = false, std::optional<QString> error = std::nullopt,
    std::optional<ConnectedAppTransportKind> transport = std::nullopt)
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.isEnabled = enabled;
    if (validated)
        made.validatedAt = QDateTime::fromSecsSinceEpoch(100, QTimeZone::utc());
    made.validationError = error;
    made.connectedAppTransport = transport;
    return made;
}

TEST(StudioConnectionHealth, ResolvesTheStoredStateOfAnAppsConnectors)
{
    const struct {
        const char* name;
        QList<VoiceWorkflowConnectorConfig> connectors;
        ConnectionHealth expected;
    } cases[] = {
        { "none", {}, ConnectionHealth::notConnected },
        { "a desktop app validated keeps no proof", { connector(Kind::appleNotes, true, true) }, ConnectionHealth::configured },
        { "Todoist validated", { connector(Kind::todoistAPI, true, true) }, ConnectionHealth::tested },
        { "Todoist not validated", { connector(Kind::todoistAPI) }, ConnectionHealth::configured },
        { "Flomo over MCP", { connector(Kind::flomoMCP, true, true, std::nullopt, ConnectedAppTransportKind::mcp) }, ConnectionHealth::tested },
        { "Flomo without a transport", { connector(Kind::flomoMCP, true, true) }, ConnectionHealth::tested },
        { "Flomo over its webhook", { connector(Kind::flomoMCP, true, true, std::nullopt, ConnectedAppTransportKind::webhook) },
            ConnectionHealth::configured },
        { "an empty error is none", { connector(Kind::notionAPI, true, true, QString()) }, ConnectionHealth::tested },
        { "an error, even switched off", { connector(Kind::notionAPI, false, true, QStringLiteral("x")) }, ConnectionHealth::needsAttention },
        { "one of two servers off", { connector(Kind::remoteMCP, true, true), connector(Kind::remoteMCP, false, true) },
            ConnectionHealth::needsAttention },
        { "both off", { connector(Kind::remoteMCP, false, true), connector(Kind::remoteMCP, false, true) }, ConnectionHealth::disabled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveStudioConnectionHealth(c.connectors), c.expected);
    }
}

TEST(StudioConnectionHealth, EvidenceCountsOnlyWhileTheSavedConnectorIsUnchanged)
{
    const VoiceWorkflowConnectorConfig notes = connector(Kind::appleNotes, true, true);
    const QHash<QUuid, StudioConnectionTestEvidence> evidence { { notes.id, { notes, ConnectionHealth::tested, std::nullopt } } };
    VoiceWorkflowConnectorConfig edited = notes;
    edited.displayName = QStringLiteral("Renamed");
    const VoiceWorkflowConnectorConfig failingServer = connector(Kind::remoteMCP, true, true);
    const VoiceWorkflowConnectorConfig goodServer = connector(Kind::remoteMCP, true, true);
    const QHash<QUuid, StudioConnectionTestEvidence> failed { { failingServer.id,
        { failingServer, ConnectionHealth::needsAttention, CheckFailure::network } } };
    const VoiceWorkflowConnectorConfig off = connector(Kind::remoteMCP, false, true);
    const struct {
        const char* name;
        QList<VoiceWorkflowConnectorConfig> connections;
        QHash<QUuid, StudioConnectionTestEvidence> evidence;
        ConnectionHealth expected;
    } cases[] = {
        { "none", {}, evidence, ConnectionHealth::notConnected },
        { "matching evidence", { notes }, evidence, ConnectionHealth::tested },
        { "the connector changed since", { edited }, evidence, ConnectionHealth::configured },
        { "one failed check marks the app", { goodServer, failingServer }, failed, ConnectionHealth::needsAttention },
        { "all servers fine", { goodServer }, failed, ConnectionHealth::tested },
        { "some off", { goodServer, off }, {}, ConnectionHealth::needsAttention },
        { "all off", { off }, {}, ConnectionHealth::disabled },
        { "tested and configured", { goodServer, connector(Kind::remoteMCP) }, {}, ConnectionHealth::configured },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StudioConnectionTestEvidence::healthOf(c.connections, c.evidence), c.expected);
    }
}

TEST(StudioConnectionCopy, EveryKeyHasItsEightTextsAndHealthAndCategoryNameTheirKeys)
{
    EXPECT_EQ(StudioConnectionCopy::text(StudioConnectionCopy::Key::tested, InterfaceLanguage::japanese), QStringLiteral("接続済み"));
    EXPECT_EQ(StudioConnectionCopy::text(StudioConnectionCopy::Key::testFailed, InterfaceLanguage::german),
        QStringLiteral("Verbindung fehlgeschlagen. Erneut versuchen."));
    EXPECT_EQ(StudioConnectionCopy::text(StudioConnectionCopy::Key::disconnectMessage, InterfaceLanguage::chinese),
        QStringLiteral("请为使用此连接的偏好选择其他保存位置。"));
    for (int key = 0; key < 46; ++key) {
        for (int language = 0; language < 8; ++language)
            EXPECT_FALSE(StudioConnectionCopy::text(StudioConnectionCopy::Key(key), InterfaceLanguage(language)).isEmpty());
    }
    EXPECT_FALSE(fromRawValue<StudioConnectionCopy::Key>(QStringLiteral("Tested")));
    EXPECT_EQ(fromRawValue<StudioConnectionCopy::Key>(QStringLiteral("disconnectMessage")), StudioConnectionCopy::Key::disconnectMessage);
    EXPECT_EQ(StudioConnectionCopy::key(ConnectionHealth::needsAttention), StudioConnectionCopy::Key::needsAttention);
    EXPECT_EQ(StudioConnectionCopy::key(StudioAppCategory::drafts), StudioConnectionCopy::Key::drafts);
    EXPECT_EQ(studioAppCategory(Kind::gmailAPI), StudioAppCategory::drafts);
    EXPECT_EQ(studioAppCategory(Kind::remoteMCP), StudioAppCategory::advanced);
    EXPECT_EQ(StudioConnectionCopy::checkResult(connector(Kind::thingsURLScheme), std::nullopt), StudioConnectionCopy::Key::appFound);
    EXPECT_EQ(StudioConnectionCopy::checkResult(
                  connector(Kind::flomoMCP, true, false, std::nullopt, ConnectedAppTransportKind::webhook), std::nullopt),
        StudioConnectionCopy::Key::webhookChecked);
    EXPECT_EQ(StudioConnectionCopy::checkResult(connector(Kind::notionAPI), CheckFailure::appMissing), StudioConnectionCopy::Key::installApp);

    EXPECT_EQ(StudioConnectionSummary({ connector(Kind::notionAPI), connector(Kind::notionAPI), connector(Kind::appleMail, false) })
                  .connectedAppCount,
        2);
    EXPECT_EQ(StudioConnectionSummary({}).connectedAppCount, 0);
}

// A continuous clock that stands still: a wait on it would never end.
struct StoppedClock final : AdmissionClock {
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    double uptime() const override { return 10.0; }
    double continuousNow() const override { return 10.0; }
};

TEST(StudioConnectionTestPresentation, ACheckStaysVisibleForOneAndAHalfSecondsUnlessCancelled)
{
    const auto stopped = std::make_shared<StoppedClock>();
    EXPECT_TRUE(testing::resultOf(StudioConnectionTestPresentation::waitForResult(8.0, {}, stopped))) << "past the minimum: no wait";

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(testing::resultOf(StudioConnectionTestPresentation::waitForResult(StudioConnectionTestPresentation::now())));
    EXPECT_GE(elapsed.elapsed(), 1490) << "held back to the minimum";

    CancellationToken cancellation;
    QTimer::singleShot(100, [cancellation] { cancellation.cancel(); });
    EXPECT_FALSE(testing::resultOf(StudioConnectionTestPresentation::waitForResult(10.0, cancellation, stopped)))
        << "cancelled during the wait";
    CancellationToken already;
    already.cancel();
    EXPECT_FALSE(testing::resultOf(StudioConnectionTestPresentation::waitForResult(8.0, already, stopped)));
}

} // namespace
} // namespace venkal
