#pragma once

#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connector-errors/connector_network_failure.h"
#include "connector-errors/google_workspace_connection_error.h"
#include "connector-errors/mcp_client_manager_error.h"

#include <QString>

#include <type_traits>
#include <variant>

namespace venkal {

class CaughtError;

// The provider itself refused or failed the write it was asked for (the store refused to save,
// the file system refused to create the file).
struct MCPExplicitProviderFailure {
    static QString description();
    bool operator==(const MCPExplicitProviderFailure&) const = default;
};

// A note was created, but reading it back did not prove it: it may exist under `noteID`.
struct AppleNotesOutcomeUnknownError {
    QString noteID;
    QString reason;
    bool operator==(const AppleNotesOutcomeUnknownError&) const = default;
};

// The caller cancelled while the executor waited.
struct ConnectorCancelled {
    bool operator==(const ConnectorCancelled&) const = default;
};

// A bounded wait on the store ran out before it answered.
struct ConnectorTimedOut {
    bool operator==(const ConnectorTimedOut&) const = default;
};

// A failure of a store, a transport or the file system that only its own text describes.
struct ConnectorStoreFailure {
    QString description;
    bool operator==(const ConnectorStoreFailure&) const = default;
};

// Every failure a connector write can end with, as one closed value: the executor's own error
// and the few foreign failures its providers meet (the Google account connection's among them:
// a Gmail or Calendar request that gets no access token ends with it, nothing sent). Whatever a provider path fails with is one
// of these, so a wrapper keeps it whole and a classifier can tell them apart.
class ConnectorFailure {
public:
    using Value = std::variant<MCPClientManagerError, MCPExplicitProviderFailure, AppleNotesOutcomeUnknownError,
        ConnectorCancelled, ConnectorTimedOut, ConnectorStoreFailure, AppleMailNativeError,
        GoogleWorkspaceConnectionError, ConnectorNetworkFailure>;

    template <typename Failure>
        requires std::is_constructible_v<Value, Failure>
    ConnectorFailure(Failure failure) // NOLINT(google-explicit-constructor): every failure converts
        : m_value(std::move(failure))
    {
    }

    const Value& value() const { return m_value; }
    template <typename Failure> const Failure* as() const { return std::get_if<Failure>(&m_value); }
    // An English description, for logs and diagnostics.
    QString description() const;

    bool operator==(const ConnectorFailure&) const = default;

private:
    Value m_value;
};

// A connector failure as the application reports it: the executor's own error, the Google
// account connection's and a request's network failure as themselves, every other failure by
// its description.
CaughtError caughtConnectorFailure(const ConnectorFailure& failure);

} // namespace venkal
