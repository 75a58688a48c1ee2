#pragma once

#include "tests/support/services/loopback_http_server.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace venkal::testing {

// An MCP server over Streamable HTTP on a loopback server's path: the initialize handshake with
// session ids, 404 for a session it no longer knows, "tools/list" and "tools/call" of scripted
// tools, answers as JSON or as an event stream, and the ways a real server goes wrong.
class FakeMCPServer {
public:
    // The "result" of one call, made from its "arguments".
    using ToolHandler = std::function<QJsonObject(const QJsonObject& arguments)>;
    enum class AnswerForm {
        json,
        // An event stream: a notification, a reply to another id, then the reply; closed.
        eventStream,
        // The same, left open after the reply, as a server that keeps streaming.
        openEventStream,
    };

    explicit FakeMCPServer(LoopbackHttpServer& server, QByteArray path = QByteArrayLiteral("/mcp"));

    QUrl endpoint() const { return m_server.url(QString::fromLatin1(m_path)); }
    // A tool as "tools/list" shows it, and what calling it answers.
    void addTool(QJsonObject listing, ToolHandler handler);
    void setAnswerForm(AnswerForm form) { m_form = form; }
    // No session ids: the handshake answers without "MCP-Session-Id".
    void setIssuesSessions(bool issues) { m_issuesSessions = issues; }
    // "initialize" answered with JSON-RPC error -32601: the client must go bare.
    void setRefusesInitialize(bool refuses) { m_refusesInitialize = refuses; }
    // Every request must carry "Authorization: Bearer <token>", else 401 with a body that
    // echoes the header.
    void setRequiredToken(std::optional<QString> token) { m_requiredToken = std::move(token); }
    // Forgets every session: requests carrying one get 404.
    void expireSessions() { m_sessions.clear(); }
    // The next call of the tool is applied, then the connection drops without an answer.
    void dropAnswerOfNextCall(const QString& toolName) { m_dropNextCall.insert(toolName); }

    // "tools/list" answered slowly (in pieces of 8 bytes with this pause between them), or
    // with status 500.
    void setToolsListPause(std::chrono::milliseconds pause) { m_toolsListPause = pause; }
    void setFailsToolsList(bool fails) { m_failsToolsList = fails; }

    int initializeCount() const { return m_initializeCount; }
    int toolsListCount() const { return m_toolsListCount; }
    // The "params" of each "tools/call" applied, in order.
    const QList<QJsonObject>& calls() const { return m_calls; }
    int callCount(const QString& toolName) const;
    // The requests the server saw with their headers ("tools/list", "tools/call" and the handshake).
    const QList<LoopbackHttpRequest>& requests() const { return m_requests; }

private:
    LoopbackHttpResponse answer(const LoopbackHttpRequest& request);
    LoopbackHttpResponse reply(const QJsonObject& envelope, const QByteArray& sessionID = {}) const;

    LoopbackHttpServer& m_server;
    QByteArray m_path;
    QList<QPair<QJsonObject, ToolHandler>> m_tools;
    AnswerForm m_form = AnswerForm::json;
    bool m_issuesSessions = true;
    bool m_refusesInitialize = false;
    std::optional<QString> m_requiredToken;
    QSet<QString> m_sessions;
    QSet<QString> m_dropNextCall;
    int m_initializeCount = 0;
    int m_toolsListCount = 0;
    std::chrono::milliseconds m_toolsListPause { 0 };
    bool m_failsToolsList = false;
    int m_sessionCounter = 0;
    QList<QJsonObject> m_calls;
    QList<LoopbackHttpRequest> m_requests;
};

} // namespace venkal::testing
