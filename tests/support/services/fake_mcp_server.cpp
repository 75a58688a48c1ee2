#include "tests/support/services/fake_mcp_server.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal::testing {

FakeMCPServer::FakeMCPServer(LoopbackHttpServer& server, QByteArray path)
    : m_server(server)
    , m_path(std::move(path))
{
    m_server.route("POST", m_path, [this](const LoopbackHttpRequest& request) { return answer(request); });
}

void FakeMCPServer::addTool(QJsonObject listing, ToolHandler handler)
{
    m_tools.append({ std::move(listing), std::move(handler) });
}

int FakeMCPServer::callCount(const QString& toolName) const
{
    int count = 0;
    for (const QJsonObject& call : m_calls)
        count += call.value(QStringLiteral("name")).toString() == toolName ? 1 : 0;
    return count;
}

LoopbackHttpResponse FakeMCPServer::reply(const QJsonObject& envelope, const QByteArray& sessionID) const
{
    const QByteArray json = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    if (m_form == AnswerForm::json) {
        LoopbackHttpResponse response = LoopbackHttpResponse::json(200, json);
        if (!sessionID.isEmpty())
            response.headers.emplaceBack("mcp-session-id", sessionID);
        return response;
    }
    // What a streaming server sends first: a notification and a reply meant for another call.
    const QByteArray stream = ": keep-alive\r\n\r\n"
                              "event: message\r\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{}}\r\n\r\n"
                              "data: {\"jsonrpc\":\"2.0\",\"id\":\"someone-else\",\"result\":{}}\n\n"
                              "data: "
        + json + "\n\n";
    if (m_form == AnswerForm::eventStream) {
        LoopbackHttpResponse response;
        response.status = 200;
        response.headers.emplaceBack("Content-Type", "text/event-stream; charset=utf-8");
        if (!sessionID.isEmpty())
            response.headers.emplaceBack("mcp-session-id", sessionID);
        response.body = stream;
        return response;
    }
    LoopbackHttpResponse open = LoopbackHttpResponse::malformed("HTTP/1.1 200 OK\r\nContent-Type: Text/Event-Stream\r\n"
        + (sessionID.isEmpty() ? QByteArray() : "mcp-session-id: " + sessionID + "\r\n") + "Cache-Control: no-cache\r\n\r\n"
        + stream);
    open.keepOpenAfterRaw = true;
    return open;
}

LoopbackHttpResponse FakeMCPServer::answer(const LoopbackHttpRequest& request)
{
    m_requests.append(request);
    if (m_requiredToken) {
        const QByteArray expected = "Bearer " + m_requiredToken->toUtf8();
        if (request.header("Authorization") != expected)
            return LoopbackHttpResponse::json(401,
                R"({"error":"unauthorized","echo":"Authorization: )" + request.header("Authorization").value_or("") + "\"}");
    }
    const QJsonObject message = QJsonDocument::fromJson(request.body).object();
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonValue id = message.value(QStringLiteral("id"));

    if (method == QLatin1String("initialize")) {
        ++m_initializeCount;
        if (m_refusesInitialize) {
            return reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id },
                { "error", QJsonObject { { "code", -32601 }, { "message", "Method not found" } } } });
        }
        QByteArray session;
        if (m_issuesSessions) {
            // Sent named in lower case: header names are not case-sensitive.
            session = "session-" + QByteArray::number(++m_sessionCounter);
            m_sessions.insert(QString::fromUtf8(session));
        }
        return reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id },
                         { "result", QJsonObject { { "protocolVersion", "2025-06-18" }, { "capabilities", QJsonObject() } } } },
            session);
    }
    if (const std::optional<QByteArray> session = request.header("MCP-Session-Id")) {
        if (!m_sessions.contains(QString::fromUtf8(*session)))
            return LoopbackHttpResponse::json(404, R"({"error":"session not found"})");
    }
    if (method == QLatin1String("notifications/initialized")) {
        LoopbackHttpResponse accepted;
        accepted.status = 202;
        return accepted;
    }
    if (method == QLatin1String("tools/list")) {
        ++m_toolsListCount;
        if (m_failsToolsList)
            return LoopbackHttpResponse::json(500, R"({"error":"unavailable"})");
        QJsonArray tools;
        for (const auto& [listing, handler] : m_tools)
            tools.append(listing);
        LoopbackHttpResponse listed
            = reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id }, { "result", QJsonObject { { "tools", tools } } } });
        if (m_toolsListPause.count() > 0) {
            listed.chunkSize = 8;
            listed.chunkDelay = m_toolsListPause;
        }
        return listed;
    }
    if (method == QLatin1String("tools/call")) {
        const QJsonObject params = message.value(QStringLiteral("params")).toObject();
        const QString name = params.value(QStringLiteral("name")).toString();
        for (const auto& [listing, handler] : m_tools) {
            if (listing.value(QStringLiteral("name")).toString() != name)
                continue;
            m_calls.append(params);
            const QJsonObject result = handler(params.value(QStringLiteral("arguments")).toObject());
            if (m_dropNextCall.remove(name))
                return LoopbackHttpResponse::malformed({});
            return reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id }, { "result", result } });
        }
        return reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id },
            { "error", QJsonObject { { "code", -32602 }, { "message", "Unknown tool" } } } });
    }
    return reply(QJsonObject { { "jsonrpc", "2.0" }, { "id", id },
        { "error", QJsonObject { { "code", -32601 }, { "message", "Method not found" } } } });
}

} // namespace venkal::testing
