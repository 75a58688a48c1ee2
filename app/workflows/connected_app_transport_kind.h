#pragma once

namespace venkal {

// How a connected application is reached.
enum class ConnectedAppTransportKind {
    nativeAPI,
    localFile,
    webhook,
    oauthAPI,
    mcp,
};

}  // namespace venkal
