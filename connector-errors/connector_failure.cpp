#include "connector-errors/connector_failure.h"

#include "app/errors/caught_error.h"

namespace venkal {

QString MCPExplicitProviderFailure::description()
{
    return QStringLiteral("The connected app rejected the operation.");
}

QString ConnectorFailure::description() const
{
    return std::visit(
        [](const auto& failure) -> QString {
            using T = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<T, MCPClientManagerError>)
                return failure.errorDescription();
            else if constexpr (std::is_same_v<T, MCPExplicitProviderFailure>)
                return MCPExplicitProviderFailure::description();
            else if constexpr (std::is_same_v<T, AppleNotesOutcomeUnknownError>)
                return QStringLiteral("The note ") + failure.noteID + QStringLiteral(" could not be verified: ")
                    + failure.reason;
            else if constexpr (std::is_same_v<T, ConnectorCancelled>)
                return QStringLiteral("The operation was cancelled.");
            else if constexpr (std::is_same_v<T, ConnectorTimedOut>)
                return QStringLiteral("The request timed out.");
            else if constexpr (std::is_same_v<T, AppleMailNativeError> || std::is_same_v<T, GoogleWorkspaceConnectionError>
                || std::is_same_v<T, ConnectorNetworkFailure>)
                return failure.errorDescription();
            else
                return failure.description;
        },
        m_value);
}

CaughtError caughtConnectorFailure(const ConnectorFailure& failure)
{
    if (const auto* error = failure.as<MCPClientManagerError>())
        return CaughtError(*error);
    if (const auto* error = failure.as<GoogleWorkspaceConnectionError>())
        return CaughtError(*error);
    if (const auto* error = failure.as<ConnectorNetworkFailure>())
        return CaughtError(*error);
    // Mail's own words for the person, never its case name ("no_enabled_accounts"), which stays
    // in the description the logs keep.
    if (const auto* error = failure.as<AppleMailNativeError>())
        return CaughtError(*error);
    return CaughtError(PlatformErrorDescription { failure.description() });
}

} // namespace venkal
