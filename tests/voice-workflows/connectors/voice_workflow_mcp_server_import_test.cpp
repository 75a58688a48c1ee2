// Pasted MCP client configurations and single pasted values.

#include "voice-workflows/connectors/voice_workflow_mcp_server_import.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Parser = VoiceWorkflowMCPServerImportParser;
using Skip = VoiceWorkflowMCPServerImportSkip;
using Reason = Skip::Reason;

TEST(VoiceWorkflowMCPServerImport, TheWholeTextIsRefusedWhenItHoldsNoServerMap)
{
    const Skip invalid { QStringLiteral("mcpServers"), Reason::invalidJSON };
    const Skip missing { QStringLiteral("mcpServers"), Reason::missingMCPServers };
    for (const char* text : { "", "plain words", "[1,2]", "\"mcpServers\"" })
        EXPECT_EQ(Parser::parse(QString::fromLatin1(text)).skipped, QList<Skip> { invalid }) << text;
    for (const char* text : { "{}", R"({"mcpServers":[]})", R"({"servers":{}})" })
        EXPECT_EQ(Parser::parse(QString::fromLatin1(text)).skipped, QList<Skip> { missing }) << text;
    EXPECT_EQ(Parser::parse(QStringLiteral(R"({"mcpServers":{}})")), VoiceWorkflowMCPServerImportResult {});
}

TEST(VoiceWorkflowMCPServerImport, EachServerGivesOneCandidateOrOneSkipInTheOrderOfTheirNames)
{
    const QString text = QStringLiteral(R"({"mcpServers":{
        "beta": {"url":" https://beta.example.com/api ", "headers": {"authorization": "Bearer   tok-1 "}},
        "Alpha": {"url":"https://alpha.example.com/mcp", "command":"npx", "headers": {"Authorization": "Basic abc"}},
        "alpha-2": {"url":"https://alpha2.example.com/mcp", "headers": {"Authorization": "Bearer"}},
        "local": {"command":"node", "args":["server.js"]},
        "numbered": {"url": 5, "args": []},
        "blank": {"url":"  "},
        "private": {"url":"https://192.168.1.10/mcp"},
        "plain": {"url":"http://mcp.example.com/mcp"},
        "loopback": {"url":"http://127.0.0.1:8080/mcp"},
        "broken": "https://example.com",
        "__--__": {"url":"https://x.example.com/"}
    }})");
    const VoiceWorkflowMCPServerImportResult result = Parser::parse(text);
    QStringList names;
    for (const auto& candidate : result.candidates)
        names << candidate.name + QLatin1Char('=') + candidate.endpointURLString + QLatin1Char('=') + candidate.bearerToken;
    EXPECT_EQ(names, (QStringList { QStringLiteral("Remote MCP=https://x.example.com/="), QStringLiteral("Alpha=https://alpha.example.com/mcp="),
                         QStringLiteral("Alpha 2=https://alpha2.example.com/mcp="), QStringLiteral("Beta=https://beta.example.com/api=tok-1"),
                         QStringLiteral("Loopback=http://127.0.0.1:8080/mcp=") }));
    const QList<Skip> skipped { { QStringLiteral("blank"), Reason::missingURL }, { QStringLiteral("broken"), Reason::malformedServer },
        { QStringLiteral("local"), Reason::unsupportedStdio }, { QStringLiteral("numbered"), Reason::unsupportedStdio },
        { QStringLiteral("plain"), Reason::invalidEndpoint }, { QStringLiteral("private"), Reason::invalidEndpoint } };
    EXPECT_EQ(result.skipped, skipped);
    EXPECT_EQ(Skip::rawValue(Reason::unsupportedStdio), QStringLiteral("unsupportedStdio"));
    EXPECT_EQ(Parser::friendlyServerName(QStringLiteral("my_notion-server")), QStringLiteral("My Notion Server"));
    EXPECT_EQ(Parser::friendlyServerName(QStringLiteral("GitHub")), QStringLiteral("Github"));
}

TEST(VoiceWorkflowSmartPaste, TokensEndpointsAndFolders)
{
    using Kind = VoiceWorkflowSmartPasteSuggestion::Kind;
    using Detector = VoiceWorkflowConnectorSmartPasteDetector;
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("note.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto kindOf = [](const QString& text) -> std::optional<Kind> {
        const auto suggestion = Detector::suggestion(text);
        return suggestion ? std::optional<Kind>(suggestion->kind) : std::nullopt;
    };
    EXPECT_EQ(Detector::suggestion(QStringLiteral("  ntn_abc123 \n")), (VoiceWorkflowSmartPasteSuggestion { Kind::notionToken, QStringLiteral("ntn_abc123") }));
    EXPECT_EQ(kindOf(QStringLiteral("secret_https://mcp.example.com/mcp")), Kind::notionToken);
    EXPECT_EQ(kindOf(QStringLiteral("https://mcp.example.com/api/MCP")), Kind::remoteMCPEndpoint);
    EXPECT_EQ(kindOf(QStringLiteral("https://mcp.example.com/v1/mcp/tools")), Kind::remoteMCPEndpoint);
    EXPECT_EQ(kindOf(QStringLiteral("https://mcp.example.com/mcp-server")), std::nullopt);
    EXPECT_EQ(kindOf(QStringLiteral("https://10.0.0.1/mcp")), std::nullopt);
    EXPECT_EQ(kindOf(QStringLiteral(R"({"url":"https://mcp.example.com/mcp"})")), std::nullopt);
    EXPECT_EQ(kindOf(dir.path()), Kind::obsidianVaultPath);
    EXPECT_EQ(kindOf(file.fileName()), std::nullopt);
    EXPECT_EQ(kindOf(QStringLiteral("~/")), std::nullopt);
    EXPECT_EQ(kindOf(QStringLiteral("   ")), std::nullopt);
}

} // namespace
} // namespace venkal
