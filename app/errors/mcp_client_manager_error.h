#pragma once

#include "app/workflows/voice_workflow_connector_kind.h"

#include <QString>

#include <optional>

namespace venkal {

// The failure of one connector write.
//
// The cases that wrap another error keep that error's description only: callers decide on the
// case and show the text, they never inspect the inner error's type.
class MCPClientManagerError {
public:
    enum class Case {
        preflightFailure,
        outcomeUnknownWithReference,
        missingCredential,
        invalidEndpoint,
        invalidResponse,
        remoteMCPNoTools,
        unsupportedWorkflowCapability,
        httpError,
        connectorHTTPError,
        missingConnector,
        localCalendarPermissionDenied,
        localRemindersPermissionDenied,
        localNotesAutomationDenied,
        thingsNotInstalled,
        calendarTimeMissingOrAmbiguous,
        notionParentRequired,
        notionNoWritableParent,
    };

    static MCPClientManagerError preflightFailure(QString underlyingError);
    static MCPClientManagerError outcomeUnknownWithReference(QString reference, QString underlyingError);
    static MCPClientManagerError missingCredential(QString detail);
    static MCPClientManagerError invalidEndpoint(QString detail);
    static MCPClientManagerError invalidResponse(QString detail);
    static MCPClientManagerError remoteMCPNoTools(QString detail);
    static MCPClientManagerError unsupportedWorkflowCapability(QString detail);
    static MCPClientManagerError httpError(int status, QString message);
    static MCPClientManagerError connectorHTTPError(int status, QString message, VoiceWorkflowConnectorKind kind);
    // A case without payload; `errorCase` must be one of them.
    static MCPClientManagerError plain(Case errorCase);

    Case errorCase() const { return m_case; }
    // The string payload of the single-string cases, the reference of `outcomeUnknownWithReference`.
    const QString& text() const { return m_text; }
    // The inner error's description for `preflightFailure` and `outcomeUnknownWithReference`.
    const QString& underlyingError() const { return m_underlying; }
    // Set for `httpError` and `connectorHTTPError`.
    std::optional<int> status() const { return m_status; }
    const QString& message() const { return m_message; }
    std::optional<VoiceWorkflowConnectorKind> connectorKind() const { return m_connectorKind; }

    bool operator==(const MCPClientManagerError&) const = default;

private:
    explicit MCPClientManagerError(Case errorCase)
        : m_case(errorCase)
    {
    }

    Case m_case;
    QString m_text;
    QString m_underlying;
    std::optional<int> m_status;
    QString m_message;
    std::optional<VoiceWorkflowConnectorKind> m_connectorKind;
};

}  // namespace venkal
