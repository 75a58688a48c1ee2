// The remote MCP client's fixed rules as tables: which input schemas the system can fill, the
// tools a listing gives and their hints' defaults, the error texts of JSON-RPC and tool errors,
// and an event stream read in two chunks cut at every byte.

#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_tool_fact.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(RemoteMCPInputSchemas, OnlyObjectsWhoseRequiredPropertiesAreAllStringsAreSupported)
{
    struct Row {
        const char* schema;
        bool supported;
    };
    for (const Row& row : std::initializer_list<Row> {
             { R"({"type":"object","properties":{"title":{"type":"string"}},"required":["title"]})", true },
             { R"({"type":"OBJECT","properties":{"title":{"type":"String"}},"required":["title"]})", true },
             { R"({"type":"object"})", true },
             // Properties that are not required are not examined.
             { R"({"type":"object","properties":{"count":{"type":"integer"}}})", true },
             { R"({"type":"object","properties":{"count":{"type":"integer"}},"required":["count"]})", false },
             { R"({"type":"object","properties":{"title":{"type":"string"}},"required":[1]})", false },
             { R"({"type":"object","required":["title"]})", false },
             { R"({"type":"object","properties":{"title":"string"},"required":["title"]})", false },
             { R"({"type":"object","properties":[],"required":[]})", false },
             { R"({"type":"object","required":"title"})", false },
             { R"({"properties":{}})", false },
             { R"({"type":["object"]})", false },
             { R"([{"type":"object"}])", false },
             { "not json", false },
         }) {
        EXPECT_EQ(remote_mcp::hasSupportedRemoteInputSchema(QString::fromUtf8(row.schema)), row.supported) << row.schema;
    }
    EXPECT_FALSE(remote_mcp::hasSupportedRemoteInputSchema(std::nullopt));
    EXPECT_TRUE(remote_mcp::schemaHasStringProperty(QStringLiteral(R"({"type":"Object","properties":{"content":{"type":"STRING"}}})"),
        QStringLiteral("content")));
    EXPECT_FALSE(remote_mcp::schemaHasStringProperty(
        QStringLiteral(R"({"type":"object","properties":{"content":{"type":"array"}}})"), QStringLiteral("content")));
    EXPECT_FALSE(remote_mcp::schemaObject(QStringLiteral(R"({"type":"array"})")));
}

TEST(RemoteMCPToolListing, EntriesSchemasAndHintDefaults)
{
    const QJsonArray entries {
        QJsonObject { { "name", "  create_page \n" }, { "description", "  Makes a page.  " },
            { "inputSchema", QJsonObject { { "type", "object" }, { "required", QJsonArray { "title" } },
                                 { "properties", QJsonObject { { "title", QJsonObject { { "type", "string" } } } } } } },
            { "outputSchema", QJsonObject() } },
        QJsonObject { { "name", "   " } },
        QJsonObject { { "description", "no name" } },
        QJsonObject { { "name", "add_task" }, { "description", "   " }, { "input_schema", QJsonObject { { "type", "object" } } },
            { "output_schema", QJsonObject { { "type", "object" } } },
            { "annotations", QJsonObject { { "readOnlyHint", "yes" }, { "read_only", true }, { "destructive", false },
                                 { "idempotentHint", true }, { "idempotent", false }, { "open_world", false } } } },
        QJsonObject { { "name", "create_page" }, { "inputSchema", QJsonArray { 1, 2 } } },
        QJsonObject { { "name", "make_note" }, { "inputSchema", "a plain text" }, { "outputSchema", QJsonObject() } },
    };
    const QList<RemoteTool> tools
        = remote_mcp::extractTools(QJsonObject { { "result", QJsonObject { { "tools", entries } } } });
    ASSERT_EQ(tools.size(), 4);
    EXPECT_EQ(tools[0].name, QStringLiteral("create_page"));
    EXPECT_EQ(tools[0].description, QStringLiteral("Makes a page."));
    // Compact, keys sorted: the same schema always gives the same text.
    EXPECT_EQ(tools[0].inputSchemaJSON,
        QStringLiteral(R"({"properties":{"title":{"type":"string"}},"required":["title"],"type":"object"})"));
    EXPECT_EQ(tools[1].description, QString());
    EXPECT_EQ(tools[1].inputSchemaJSON, QStringLiteral(R"({"type":"object"})"));
    EXPECT_EQ(tools[2].inputSchemaJSON, QStringLiteral("[1,2]"));
    EXPECT_FALSE(remote_mcp::hasSupportedRemoteInputSchema(tools[2].inputSchemaJSON));
    // A plain text is no schema: neither its text nor its value.
    EXPECT_FALSE(tools[3].inputSchemaJSON);
    EXPECT_FALSE(tools[3].inputSchema);

    // A list under a top-level "tools" is read too; one entry that is not an object spoils it.
    EXPECT_EQ(remote_mcp::extractTools(QJsonObject { { "tools", entries } }).size(), 4);
    EXPECT_TRUE(remote_mcp::extractTools(QJsonObject { { "tools", QJsonArray { entries.first(), 7 } } }).isEmpty());
    EXPECT_TRUE(remote_mcp::extractTools(QJsonObject { { "result", QJsonObject { { "tools", "none" } } } }).isEmpty());

    // Facts need both schemas (an empty output schema is one); a hint takes its first key that
    // holds a Boolean, else its default.
    const QList<VoiceCommandRemoteToolFact> facts = remote_mcp::remoteToolFacts(tools);
    ASSERT_EQ(facts.size(), 2);
    EXPECT_EQ(facts[0].name, QStringLiteral("create_page"));
    const VoiceCommandToolAnnotations defaults = facts[0].annotations;
    EXPECT_EQ((std::array { defaults.readOnly, defaults.destructive, defaults.idempotent, defaults.openWorld }),
        (std::array { false, true, false, true }));
    const VoiceCommandToolAnnotations given = facts[1].annotations;
    EXPECT_EQ((std::array { given.readOnly, given.destructive, given.idempotent, given.openWorld }),
        (std::array { true, false, true, false }));
}

TEST(RemoteMCPErrorTexts, JSONRPCAndToolErrors)
{
    const QString longMessage(500, QLatin1Char('m'));
    struct Row {
        QJsonValue error;
        QString detail;
    };
    for (const Row& row : std::initializer_list<Row> {
             { QJsonObject { { "code", -32000 }, { "message", "  Tool exploded \n" } }, QStringLiteral("Tool exploded") },
             { QJsonObject { { "code", 1 }, { "message", longMessage } }, QString(300, QLatin1Char('m')) },
             { QStringLiteral("  plain words "), QStringLiteral("plain words") },
             { QJsonObject { { "code", 5 }, { "message", "  " } }, QStringLiteral(R"({"code":5,"message":"  "})") },
         }) {
        EXPECT_EQ(remote_mcp::jsonRPCErrorDetail(row.error), row.detail);
    }
    const auto rpc = remote_mcp::jsonRPCError(QJsonObject { { "error", QJsonObject { { "code", -32601 }, { "message", "" } } } });
    ASSERT_TRUE(rpc);
    EXPECT_EQ(rpc->code, -32601);
    EXPECT_FALSE(remote_mcp::jsonRPCError(QJsonObject { { "result", QJsonObject() } }));
    EXPECT_FALSE(remote_mcp::jsonRPCError(QJsonObject { { "error", "text" } })->code);

    EXPECT_EQ(remote_mcp::jsonRPCIDString(QJsonValue(QStringLiteral("a-1"))), QStringLiteral("a-1"));
    EXPECT_EQ(remote_mcp::jsonRPCIDString(QJsonValue(42)), QStringLiteral("42"));
    EXPECT_EQ(remote_mcp::jsonRPCIDString(QJsonValue(1.5)), QStringLiteral("1.5"));
    EXPECT_FALSE(remote_mcp::jsonRPCIDString(QJsonValue(true)));

    const QString fallback = QStringLiteral("Remote MCP tool returned isError=true.");
    const auto content = [](const QJsonArray& entries) { return QJsonObject { { "isError", true }, { "content", entries } }; };
    EXPECT_EQ(remote_mcp::remoteToolErrorDetail(content({ QJsonObject { { "text", "  first  " } },
                  QJsonObject { { "type", "image" } }, QJsonObject { { "text", "second" } } })),
        QStringLiteral("first\nsecond"));
    EXPECT_EQ(remote_mcp::remoteToolErrorDetail(content({ QJsonObject { { "type", "image" } } })), fallback);
    EXPECT_EQ(remote_mcp::remoteToolErrorDetail(QJsonObject { { "isError", true } }), fallback);
    EXPECT_EQ(remote_mcp::remoteToolErrorDetail(content({ QJsonObject { { "text", QString(301, QLatin1Char('t')) } } })).size(), 300);

    // The Flomo provider's check: an explicit failure kept as such, or told as the tool's text.
    const QJsonObject failed { { "result", content({ QJsonObject { { "text", "quota" } } }) } };
    EXPECT_TRUE(remote_mcp::validatedRemoteToolResult(failed, true).error().as<MCPExplicitProviderFailure>());
    EXPECT_EQ(remote_mcp::validatedRemoteToolResult(failed, false).error().as<MCPClientManagerError>()->text(), QStringLiteral("quota"));
    EXPECT_EQ(remote_mcp::validatedRemoteToolResult(QJsonObject { { "result", 3 } }, false).error().as<MCPClientManagerError>()->text(),
        QStringLiteral("Flomo MCP tools/call returned no result object."));
    EXPECT_TRUE(remote_mcp::validatedRemoteToolResult(QJsonObject { { "result", QJsonObject { { "isError", "true" } } } }, false));
}

// Reads the stream as the exchange does: the bytes held so far, the events read let go.
std::optional<Result<QJsonObject, ConnectorFailure>> readInChunks(
    const RemoteMCPReplyReader& reader, const QList<QByteArray>& chunks)
{
    QByteArray held;
    qsizetype resumeAt = 0;
    bool released = false;
    for (const QByteArray& chunk : chunks) {
        held.append(chunk);
        if (auto read = reader.read("text/event-stream", held, false, &resumeAt, !released))
            return read;
        held.remove(0, resumeAt);
        released = released || resumeAt > 0;
        resumeAt = 0;
    }
    return reader.read("text/event-stream", held, true, &resumeAt, !released);
}

TEST(RemoteMCPReplyChunks, EveryCutGivesTheReplyOfTheWholeStream)
{
    const RemoteMCPReplyReader reader(QStringLiteral("want"), false);
    // A byte-order mark, CR, LF and CR LF line ends, a skipped notification and a reply to
    // another id, a data line without a space, a field line, and the wanted reply in two halves.
    const QByteArray stream = "\xEF\xBB\xBF"
                              "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\r\r"
                              "id: 4\n"
                              "data:{\"jsonrpc\":\"2.0\",\"id\":\"other\",\"result\":{}}\r\n\r\n"
                              "event: message\r\n"
                              "data: {\"jsonrpc\":\"2.0\",\"id\":\"want\",\r\n"
                              "data:  \"result\":{\"text\":\"caf\xC3\xA9\"}}\r\n\r\n"
                              "data: {\"jsonrpc\":\"2.0\",\"id\":\"want\",\"result\":{\"text\":\"late\"}}\n\n";
    const QJsonObject wanted = QJsonDocument::fromJson(
        "{\"jsonrpc\":\"2.0\",\"id\":\"want\",\n \"result\":{\"text\":\"caf\xC3\xA9\"}}").object();
    const auto whole = readInChunks(reader, { stream });
    ASSERT_TRUE(whole && whole->hasValue());
    EXPECT_EQ(whole->value(), wanted);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        const auto read = readInChunks(reader, { stream.left(cut), stream.mid(cut) });
        ASSERT_TRUE(read && read->hasValue()) << "cut at " << cut;
        EXPECT_EQ(read->value(), wanted) << "cut at " << cut;
    }
    // Byte by byte, too.
    QList<QByteArray> bytes;
    for (const char byte : stream)
        bytes.append(QByteArray(1, byte));
    const auto trickled = readInChunks(reader, bytes);
    ASSERT_TRUE(trickled && trickled->hasValue());
    EXPECT_EQ(trickled->value(), wanted);

    // A line that is not UTF-8 fails wherever it is cut; a stream without the reply ends so.
    const QByteArray broken = "data: {\"jsonrpc\":\"2.0\",\"method\":\"x\"}\n\n: \xC3\x28\n\n";
    for (qsizetype cut = 1; cut < broken.size(); ++cut) {
        const auto read = readInChunks(reader, { broken.left(cut), broken.mid(cut) });
        ASSERT_TRUE(read && !read->hasValue());
        EXPECT_EQ(read->error().as<MCPClientManagerError>()->text(), QStringLiteral("MCP response is not valid UTF-8.")) << "cut at " << cut;
    }
    const auto unanswered = readInChunks(reader, { "data: {\"jsonrpc\":\"2.0\",\"id\":\"other\",\"result\":{}}\r", "\n\r\n" });
    ASSERT_TRUE(unanswered && !unanswered->hasValue());
    EXPECT_EQ(unanswered->error().as<MCPClientManagerError>()->text(), QStringLiteral("MCP stream ended before its final response."));
}

} // namespace
} // namespace venkal
