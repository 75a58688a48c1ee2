#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The budgets of one MCP reply. A stream may carry any number of other messages before the
// reply wanted: `bufferBytes` bounds what is held at once (the event being read, a JSON body or
// an error body), `totalBytes` every byte that came; `idleMilliseconds` the wait for the head
// or for more bytes, `totalMilliseconds` the whole exchange.
struct RemoteMCPReplyLimits {
    qint64 bufferBytes = 8LL * 1024 * 1024;
    qint64 totalBytes = 32LL * 1024 * 1024;
    int idleMilliseconds = 10 * 1000;
    int totalMilliseconds = 60 * 1000;

    bool operator==(const RemoteMCPReplyLimits&) const = default;
};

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
    // `resumeAt`, when given, is where an earlier read of the same growing stream stopped: the
    // end of its last complete event, which it moves on, so no byte is read twice.
    // `atStreamStart` false: `body` starts after bytes already read and released, so its first
    // line is not the stream's (no byte-order mark there).
    std::optional<Result<QJsonObject, ConnectorFailure>> read(const QByteArray& contentType, const QByteArray& body,
        bool finished, qsizetype* resumeAt = nullptr, bool atStreamStart = true) const;

private:
    std::optional<Result<QJsonObject, ConnectorFailure>> envelope(const QByteArray& bytes, bool permitsOtherMessages) const;

    std::optional<QString> m_expectedID;
    bool m_allowsEmptyBody = false;
};

} // namespace venkal
