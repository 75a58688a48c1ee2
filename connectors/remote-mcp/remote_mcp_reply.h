#pragma once

#include "connectors/errors/connector_failure.h"
#include "platform/system/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// Reads the one JSON-RPC 2.0 reply to one POST of a Streamable HTTP MCP exchange: a single
// JSON body, or an event stream whose events may carry notifications, requests and replies to
// other calls before the wanted one.
class RemoteMCPReplyReader {
public:
    // `expectedID` none: any reply (a notification's answer). `allowsEmptyBody`: an empty JSON
    // body is an empty object.
    RemoteMCPReplyReader(std::optional<QString> expectedID, bool allowsEmptyBody);

    // The reply once the bytes so far hold it: the envelope, or the failure that ends the
    // read. None while more is needed. `finished` says no more bytes will come.
    std::optional<Result<QJsonObject, ConnectorFailure>> read(
        const QByteArray& contentType, const QByteArray& body, bool finished) const;

private:
    std::optional<Result<QJsonObject, ConnectorFailure>> envelope(const QByteArray& bytes, bool permitsOtherMessages) const;

    std::optional<QString> m_expectedID;
    bool m_allowsEmptyBody = false;
};

} // namespace venkal
