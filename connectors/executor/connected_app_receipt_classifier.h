#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "connectors/executor/connected_app_dispatch_receipt.h"

#include <QSet>

#include <optional>

namespace venkal {

class ConnectorFailure;
struct MCPDispatchResult;

// Turns the executor's answer into a receipt: created, only accepted, certainly not written, or
// possibly written.
class ConnectedAppReceiptClassifier {
public:
    static ConnectedAppDispatchReceipt classify(const MCPDispatchResult& result);
    // `writeAuthorizationGranted`: the caller's authorize-write step had returned for this write
    // (the flag of its MCPDispatchWritePhase).
    static ConnectedAppDispatchReceipt classify(const ConnectorFailure& error, bool writeAuthorizationGranted);
};

// Chooses one transport among those an application offers.
class ConnectedAppTransportSelectionPolicy {
public:
    // The explicit choice when it is offered, else MCP, else the first offered in declaration
    // order; none when nothing is offered. An explicit choice not offered is ignored.
    static std::optional<ConnectedAppTransportKind> resolve(
        std::optional<ConnectedAppTransportKind> explicitChoice, const QSet<ConnectedAppTransportKind>& available);
};

} // namespace venkal
