// The connector kinds' vocabulary, the saved record's JSON form, and the endpoint screening.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;

QJsonValue parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

TEST(VoiceWorkflowConnectorKind, DecodesTheLegacyFlomoKindAndRefusesOtherTexts)
{
    const auto legacy = decodeVoiceWorkflowConnectorKind(QJsonValue(QStringLiteral("flomo_webhook")), QStringLiteral("kind"));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(*legacy, ConnectorKind::flomoMCP);
    EXPECT_EQ(rawValue(*legacy), QStringLiteral("flomo_mcp"));
    EXPECT_EQ(fromRawValue<ConnectorKind>(u"flomo_webhook"), std::nullopt);
    for (const QString& text : { QStringLiteral("NOTION_API"), QStringLiteral("flomo"), QString() }) {
        const auto refused = decodeVoiceWorkflowConnectorKind(QJsonValue(text), QStringLiteral("kind"));
        ASSERT_FALSE(refused) << text.toStdString();
        EXPECT_EQ(refused.error().kind, JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(refused.error().message, QStringLiteral("Unsupported connector kind: ") + text);
    }
    for (const ConnectorKind kind : allCases<ConnectorKind>())
        EXPECT_EQ(decodeVoiceWorkflowConnectorKind(QJsonValue(rawValue(kind)), {}).value(), kind);
}

TEST(VoiceWorkflowConnectorKind, ToolNamesAliasesAndIdentities)
{
    const std::vector<std::pair<QString, std::optional<ConnectorKind>>> tools {
        { QStringLiteral("  THINGS.Add_Todo \n"), ConnectorKind::thingsURLScheme },
        { QStringLiteral("memo_create"), ConnectorKind::flomoMCP },
        { QStringLiteral("google-calendar.create_event"), ConnectorKind::googleCalendarAPI },
        { QStringLiteral("gcal.create_event"), std::nullopt },
        { QStringLiteral(".notion.create_page"), ConnectorKind::notionAPI },
        { QStringLiteral("Apple-Notes.anything"), ConnectorKind::appleNotes },
        { QStringLiteral("notes.create_note"), std::nullopt },
        { QStringLiteral("remote_mcp.whatever_tool"), ConnectorKind::remoteMCP },
        { QStringLiteral("."), std::nullopt },
        { QStringLiteral("   "), std::nullopt },
    };
    for (const auto& [name, kind] : tools)
        EXPECT_EQ(voiceWorkflowKindForToolName(name), kind) << name.toStdString();

    EXPECT_EQ(voiceWorkflowServerAliases(ConnectorKind::appleMail), QSet<QString> { QStringLiteral("apple_mail") });
    EXPECT_EQ(voiceWorkflowServerAliases(ConnectorKind::thingsURLScheme),
        (QSet<QString> { QStringLiteral("things"), QStringLiteral("things3"), QStringLiteral("things_3"), QStringLiteral("things_url_scheme") }));
    EXPECT_EQ(voiceWorkflowNormalizedIdentifier(QStringLiteral("  Apple - Mail/ ")), QStringLiteral("apple_mail"));
    EXPECT_EQ(voiceWorkflowNormalizedIdentifier(QStringLiteral("___")), QString());
    EXPECT_EQ(voiceWorkflowNormalizedIdentifier(QStringLiteral("Ünïcode 日历 Ω")), QStringLiteral("ünïcode_日历_ω"));

    EXPECT_EQ(connectedAppID(ConnectorKind::thingsURLScheme), ConnectedAppID::things);
    EXPECT_EQ(connectedAppID(ConnectorKind::googleCalendarAPI), ConnectedAppID::googleCalendar);
    EXPECT_EQ(connectedAppID(ConnectorKind::flomoMCP), ConnectedAppID::flomo);
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>())
        EXPECT_EQ(voiceWorkflowTitle(ConnectorKind::remoteMCP, language), QStringLiteral("Remote MCP"));
    EXPECT_EQ(voiceWorkflowTitle(ConnectorKind::obsidianVault, InterfaceLanguage::spanish), QStringLiteral("Vault de Obsidian"));
    EXPECT_EQ(voiceWorkflowTitle(ConnectorKind::appleMail, InterfaceLanguage::japanese), QStringLiteral("メールの下書き"));
}

VoiceWorkflowConnectorConfig sampleConnector()
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    connector.displayName = QStringLiteral("Work");
    connector.kind = ConnectorKind::notionAPI;
    connector.endpointURLString = QStringLiteral("https://example.com/mcp");
    connector.createdAt = QDateTime::fromSecsSinceEpoch(978307200 + 60, Qt::UTC);
    connector.updatedAt = connector.createdAt.addSecs(30);
    return connector;
}

TEST(VoiceWorkflowConnectorConfig, EncodesTenKeysWithoutOptionalsAndDecodesBack)
{
    const VoiceWorkflowConnectorConfig connector = sampleConnector();
    const OrderedJsonObject encoded = connector.encode();
    // Every required field, nothing of the absent optionals (nine keys: the record has nine
    // required fields of its fourteen).
    EXPECT_EQ(encoded.keys(),
        (QStringList { "id", "displayName", "kind", "endpointURLString", "transport", "isEnabled", "autoDispatchPersonalCapture",
            "createdAt", "updatedAt" }));
    EXPECT_TRUE(encoded.toJson().contains("\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\""));
    EXPECT_TRUE(encoded.toJson().contains("\"createdAt\":60,"));
    const auto decoded = VoiceWorkflowConnectorConfig::decode(parsed(encoded.toJson()));
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_EQ(*decoded, connector);

    VoiceWorkflowConnectorConfig full = connector;
    full.connectedAppTransport = ConnectedAppTransportKind::mcp;
    full.validatedAt = connector.updatedAt;
    full.validationError = QStringLiteral("refused");
    full.lastKnownToolCount = 4;
    full.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("page"), QStringLiteral("abc"), QStringLiteral("Inbox"), std::nullopt };
    const auto again = VoiceWorkflowConnectorConfig::decode(parsed(full.encode().toJson()));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, full);
    EXPECT_NE(qHash(*again), qHash(connector));
}

TEST(VoiceWorkflowConnectorConfig, DecodingRefusesIncompleteRecords)
{
    const QByteArray base = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","displayName":"","kind":"flomo_webhook",
        "endpointURLString":"","transport":"sse","isEnabled":true,"autoDispatchPersonalCapture":false,"createdAt":1.5,"updatedAt":2)";
    const auto legacy = VoiceWorkflowConnectorConfig::decode(parsed(base + "}"));
    ASSERT_TRUE(legacy) << legacy.error().description().toStdString();
    EXPECT_EQ(legacy->kind, ConnectorKind::flomoMCP);
    EXPECT_TRUE(legacy->encode().toJson().contains("\"kind\":\"flomo_mcp\""));
    EXPECT_EQ(legacy->effectiveDisplayName(), QStringLiteral("Flomo"));

    for (const char* broken : { R"({"isEnabled":true})", R"({"transport":"http"})", R"({"id":"not-a-uuid"})",
             R"({"notionInbox":{"id":"a","displayName":"b"}})", R"({"connectedAppTransport":"carrier_pigeon"})" }) {
        QJsonObject object = parsed(base + "}").toObject();
        const QJsonObject change = parsed(broken).toObject();
        for (auto it = change.begin(); it != change.end(); ++it)
            object.insert(it.key(), it.value());
        if (QByteArray(broken) == R"({"isEnabled":true})")
            object.remove(QStringLiteral("isEnabled"));
        EXPECT_FALSE(VoiceWorkflowConnectorConfig::decode(object)) << broken;
    }
    QJsonObject inbox = parsed(base + R"(,"notionInbox":{"type":"database","id":"a","displayName":"b","titlePropertyName":null}})").toObject();
    const auto withInbox = VoiceWorkflowConnectorConfig::decode(inbox);
    ASSERT_TRUE(withInbox);
    EXPECT_EQ(withInbox->notionInbox->titlePropertyName, std::nullopt);
}

TEST(VoiceWorkflowConnectorConfig, EffectiveDisplayNameTrimsOrFallsBackToTheKindsName)
{
    VoiceWorkflowConnectorConfig connector;
    connector.kind = ConnectorKind::obsidianVault;
    connector.displayName = QStringLiteral(" \n ");
    EXPECT_EQ(connector.effectiveDisplayName(), QStringLiteral("Obsidian"));
    EXPECT_EQ(voiceWorkflowTitle(ConnectorKind::obsidianVault, InterfaceLanguage::english), QStringLiteral("Obsidian Vault"));
    connector.displayName = QStringLiteral("  Work vault ");
    EXPECT_EQ(connector.effectiveDisplayName(), QStringLiteral("Work vault"));
}

TEST(VoiceWorkflowRemoteEndpoint, AllowsPublicHTTPSAndLoopbackHTTPOnly)
{
    const std::vector<std::pair<const char*, bool>> cases {
        { "https://mcp.example.com/v1/mcp?team=1", true },
        { "HTTPS://MCP.EXAMPLE.COM/", true },
        { "https://user:secret@mcp.example.com/", false },
        { "https://user@mcp.example.com/", false },
        { "https://@mcp.example.com/", false },
        { "http://localhost:8080/mcp", true },
        { "http://127.0.0.1/", true },
        { "http://[::1]:3000/", true },
        { "http://127.0.0.2/", false },
        { "http://example.com/", false },
        { "https://localhost/", false },
        { "https://printer.local/", false },
        { "https://router.lan/", false },
        { "https://db.internal/", false },
        { "https://app.localhost/", false },
        { "https://10.1.2.3/", false },
        { "https://172.31.255.255/", false },
        { "https://192.168.0.1/", false },
        { "https://169.254.1.1/", false },
        { "https://100.64.0.1/", false },
        { "https://198.19.0.1/", false },
        { "https://0.1.2.3/", false },
        { "https://127.0.0.1/", false },
        { "https://224.0.0.1/", false },
        { "https://172.32.0.1/", true },
        { "https://100.128.0.1/", true },
        { "https://198.20.0.1/", true },
        { "https://8.8.8.8/", true },
        { "https://[::1]/", false },
        { "https://[::]/", false },
        { "https://[fd00::1]/", false },
        { "https://[fe80::1]/", false },
        { "https://[febf::1]/", false },
        { "https://[ff02::1]/", false },
        { "https://[fec0::1]/", true },
        { "https://[2001:db8::1]/", true },
        { "https://[::ffff:192.168.1.1]/", false },
        { "https://[::ffff:8.8.8.8]/", true },
        { "wss://mcp.example.com/", false },
        { "file:///etc/passwd", false },
        { "mcp.example.com/mcp", false },
        // Spellings that reach a private address or a local name all the same.
        { "https://127.1/", false },
        { "https://2130706433/", false },
        { "https://0x7f000001/", false },
        { "https://0177.0.0.1/", false },
        { "https://localhost./", false },
        { "http://localhost./", true },
        { "https://printer.local./", false },
        { "https://[fe80::1%25eth0]/", false },
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(QUrl(QString::fromLatin1(text))), allowed) << text;
}

} // namespace
} // namespace venkal
