#pragma once

#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/loopback_http_server.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace venkal::testing {

// Flomo on a loopback server, both ways the connector reaches it: the incoming webhook
// "/iwh/<key>/", which keeps the memos posted to it (any other key finds nothing), and
// the MCP endpoint "/mcp" with the memo tools ("memo_create", "memo_batch_get" by slug)
// behind its token.
class FakeFlomoServer {
public:
    explicit FakeFlomoServer(LoopbackHttpServer& server);

    FakeMCPServer mcp;
    const QString webhookKey = QStringLiteral("SECRETHOOK");
    // The memos created over MCP, by id ("memo-<n>").
    QHash<QString, QString> memos;
    // False: a create answers with an id but keeps nothing, so the read-back finds nothing.
    bool keepsMemos = true;
    // The "content" of each memo posted to the webhook, in order.
    QStringList webhookMemos;

    QUrl webhookURL() const;
    void setToken(const QString& token) { mcp.setRequiredToken(token); }

private:
    LoopbackHttpServer& m_server;
};

} // namespace venkal::testing
