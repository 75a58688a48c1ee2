#pragma once

#include "connectors/remote-mcp/remote_mcp_session.h"

#include <QString>
#include <QUrl>

namespace venkal {

// How a Flomo connector reaches Flomo: its personal incoming webhook, or the official MCP
// endpoint with an access token. Never stored: resolved from the secret at each use.
struct FlomoConnection {
    enum class Kind { webhook, officialMCP };
    Kind kind = Kind::webhook;
    // The webhook's address; a secret, shown nowhere.
    QUrl webhook;
    QString token;
    bool operator==(const FlomoConnection&) const = default;
};

// The official server's tools the Flomo path relies on.
struct FlomoMCPQualification {
    RemoteTool create;
    RemoteTool readback;
    bool operator==(const FlomoMCPQualification&) const = default;
};

} // namespace venkal
