#include "app/errors/mcp_client_manager_error.h"

#include <utility>

namespace venkal {

MCPClientManagerError MCPClientManagerError::preflightFailure(QString underlyingError)
{
    MCPClientManagerError error(Case::preflightFailure);
    error.m_underlying = std::move(underlyingError);
    return error;
}

MCPClientManagerError MCPClientManagerError::outcomeUnknownWithReference(QString reference, QString underlyingError)
{
    MCPClientManagerError error(Case::outcomeUnknownWithReference);
    error.m_text = std::move(reference);
    error.m_underlying = std::move(underlyingError);
    return error;
}

MCPClientManagerError MCPClientManagerError::missingCredential(QString detail)
{
    MCPClientManagerError error(Case::missingCredential);
    error.m_text = std::move(detail);
    return error;
}

MCPClientManagerError MCPClientManagerError::invalidEndpoint(QString detail)
{
    MCPClientManagerError error(Case::invalidEndpoint);
    error.m_text = std::move(detail);
    return error;
}

MCPClientManagerError MCPClientManagerError::invalidResponse(QString detail)
{
    MCPClientManagerError error(Case::invalidResponse);
    error.m_text = std::move(detail);
    return error;
}

MCPClientManagerError MCPClientManagerError::remoteMCPNoTools(QString detail)
{
    MCPClientManagerError error(Case::remoteMCPNoTools);
    error.m_text = std::move(detail);
    return error;
}

MCPClientManagerError MCPClientManagerError::unsupportedWorkflowCapability(QString detail)
{
    MCPClientManagerError error(Case::unsupportedWorkflowCapability);
    error.m_text = std::move(detail);
    return error;
}

MCPClientManagerError MCPClientManagerError::httpError(int status, QString message)
{
    MCPClientManagerError error(Case::httpError);
    error.m_status = status;
    error.m_message = std::move(message);
    return error;
}

MCPClientManagerError MCPClientManagerError::connectorHTTPError(
    int status, QString message, VoiceWorkflowConnectorKind kind)
{
    MCPClientManagerError error(Case::connectorHTTPError);
    error.m_status = status;
    error.m_message = std::move(message);
    error.m_connectorKind = kind;
    return error;
}

MCPClientManagerError MCPClientManagerError::plain(Case errorCase)
{
    return MCPClientManagerError(errorCase);
}

}  // namespace venkal
