#pragma once

#include "connector-errors/connector_failure.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// How the client talks to one connector's MCP server: after the "initialize" handshake, with
// its protocol version and session id on every request, or bare, for a server that takes no
// part in the handshake.
struct RemoteMCPSessionMode {
    enum class Kind { initialized, legacyBare };
    Kind kind = Kind::legacyBare;
    std::optional<QString> sessionID;
    QString protocolVersion;

    static RemoteMCPSessionMode initialized(std::optional<QString> sessionID, QString protocolVersion)
    {
        return { Kind::initialized, std::move(sessionID), std::move(protocolVersion) };
    }
    static RemoteMCPSessionMode legacyBare() { return {}; }
    // An initialized session with a session id, whose 404 means the server forgot it.
    bool hasSessionID() const { return kind == Kind::initialized && sessionID && !sessionID->isEmpty(); }

    bool operator==(const RemoteMCPSessionMode&) const = default;
};

// A JSON-RPC error reply: its integer code when it has one, and its message (at most 300
// characters).
struct RemoteMCPJSONRPCError {
    std::optional<qint64> code;
    QString message;
    bool operator==(const RemoteMCPJSONRPCError&) const = default;
};

// What the JSON-RPC exchange fails with: a JSON-RPC error reply, which each caller turns into
// its own failure, or any other failure as it is.
class RemoteMCPFailure {
public:
    RemoteMCPFailure(ConnectorFailure failure) // NOLINT(google-explicit-constructor)
        : m_value(std::move(failure))
    {
    }
    RemoteMCPFailure(RemoteMCPJSONRPCError error) // NOLINT(google-explicit-constructor)
        : m_value(std::move(error))
    {
    }
    template <typename Failure>
        requires std::is_constructible_v<ConnectorFailure::Value, Failure>
    RemoteMCPFailure(Failure failure) // NOLINT(google-explicit-constructor)
        : m_value(ConnectorFailure(std::move(failure)))
    {
    }

    const RemoteMCPJSONRPCError* jsonRPC() const { return std::get_if<RemoteMCPJSONRPCError>(&m_value); }
    const ConnectorFailure* failure() const { return std::get_if<ConnectorFailure>(&m_value); }
    // The HTTP status of an `httpError` or `connectorHTTPError`, else none.
    std::optional<int> httpStatus() const;
    // A JSON-RPC error as `invalidResponse` with its message; any other failure as it is.
    ConnectorFailure asConnectorFailure() const;

private:
    std::variant<ConnectorFailure, RemoteMCPJSONRPCError> m_value;
};

// One tool of a remote MCP server, as its "tools/list" entry gives it.
struct RemoteTool {
    QString name;
    QString description;
    // The input schema as compact JSON text with sorted keys; none when the entry had no
    // schema or one that is no JSON container (a plain text, a number).
    std::optional<QString> inputSchemaJSON;
    // Both schemas as listed, whatever their JSON type; none when the entry has none.
    std::optional<QJsonValue> inputSchema;
    std::optional<QJsonValue> outputSchema;
    QJsonObject annotations;
    bool operator==(const RemoteTool&) const = default;
};

} // namespace venkal
