#pragma once

#include "app/errors/reportable_error.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class ConnectorFailure;

// The one error of the connector executor and of every provider write, check and test behind
// it. A case says what went wrong; the type turns it into the user's text in each interface
// language, an English description, the analytics code and the error center's diagnostic text.
//
// `preflightFailure` and `outcomeUnknownWithReference` keep the whole failure they wrap, so the
// user's text and the receipt classifiers see the inner case, not a description of it.
class MCPClientManagerError final : public ReportableError {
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
        // Refused before anything was written, for a reason the person can act on (`refusal`).
        refusedBeforeWrite,
        // A desktop app (`text`: its name) took longer than the call's time-out to answer;
        // whether anything was written is as unknown as with an unreadable answer.
        appDidNotAnswer,
        // The write's request went out to a desktop app (`text`: its name) and was left
        // unanswered: it may still be carried out when the app wakes, so the person is told to
        // look before trying again, never only to try again.
        sentRequestUnanswered,
    };
    enum class Refusal {
        // The vault's inbox folder is a link to another place.
        vaultInboxIsALink,
        // The note is larger than the vault's read-back bound (`text`: the bound in bytes).
        noteTooLarge,
        // The text is longer than the action takes (`text`: its character count, `limit`).
        textTooLong,
        // The calendar cannot keep an item on this date (`text`: the date as the person reads it).
        dateOutOfRange,
        // The calendar the item was meant for is not among the writable ones: removed, or made
        // read-only, since it was chosen.
        calendarNotAvailable,
        // The same for a reminder's task list.
        taskListNotAvailable,
        // The reminder's due was given but is no date and time: saving it would drop the due.
        dueDateUnclear,
        // The event names no time zone, or one that is not a name of the time-zone database: its
        // clock times would be placed in a zone it never said.
        timeZoneUnknown,
    };

    // The capability name whose message says a confirmed Notes action lost its frozen formatting.
    static const QString& frozenFormattingCapability();

    static MCPClientManagerError preflightFailure(ConnectorFailure wrapped);
    static MCPClientManagerError outcomeUnknownWithReference(QString reference, ConnectorFailure cause);
    static MCPClientManagerError missingCredential(QString displayName);
    // `kind` names the connector whose endpoint it is, where its text differs: a vault's folder
    // is not a web address, and the address rule's text sent the person to look for one.
    static MCPClientManagerError invalidEndpoint(QString detail, std::optional<VoiceWorkflowConnectorKind> kind = std::nullopt);
    static MCPClientManagerError invalidResponse(QString detail);
    static MCPClientManagerError appDidNotAnswer(QString appName);
    static MCPClientManagerError sentRequestUnanswered(QString appName);
    // The desktop's calendar and task-list service, as its silence names it.
    static const QString& calendarServiceName();
    // `listedToolCount`: how many tools the server listed, all refused by the create-only rules;
    // 0 for a server that listed none.
    static MCPClientManagerError remoteMCPNoTools(QString displayName, int listedToolCount = 0);
    static MCPClientManagerError unsupportedWorkflowCapability(QString name);
    // `body` is the answer's first 300 bytes with secrets masked, as the thrower passes it.
    static MCPClientManagerError httpError(int status, QString body);
    static MCPClientManagerError connectorHTTPError(int status, QString body, VoiceWorkflowConnectorKind kind);
    // `detail` as each refusal names it; `limit` for `textTooLong`.
    static MCPClientManagerError refusedBeforeWrite(Refusal refusal, QString detail = {}, int limit = 0);
    // The calendar an event was meant for cannot be written now (removed or made read-only since
    // it was chosen): a refusal before the write, so another calendar may be chosen.
    static MCPClientManagerError calendarNotAvailable();
    // The same for the task list a reminder was meant for.
    static MCPClientManagerError taskListNotAvailable();
    // A case without payload; `errorCase` must be one of them.
    static MCPClientManagerError plain(Case errorCase);

    Case errorCase() const { return m_case; }
    // The text payload: the name, the detail, or the reference of `outcomeUnknownWithReference`.
    const QString& text() const { return m_text; }
    // The wrapped failure of `preflightFailure` and `outcomeUnknownWithReference`, else none.
    const ConnectorFailure* wrapped() const { return m_wrapped.get(); }
    // Set for `httpError` and `connectorHTTPError`.
    std::optional<int> status() const { return m_status; }
    const QString& body() const { return m_body; }
    // Set for `connectorHTTPError`, and for `invalidEndpoint` where its text depends on it.
    std::optional<VoiceWorkflowConnectorKind> connectorKind() const { return m_connectorKind; }
    // Set for `remoteMCPNoTools`.
    int listedToolCount() const { return m_listedToolCount; }
    // Set for `refusedBeforeWrite`.
    std::optional<Refusal> refusal() const { return m_refusal; }

    // The user's text; the eight languages are carried here, nothing comes from the catalog.
    QString message(InterfaceLanguage language) const override;
    // The code a refusal before the write travels under to where the person acted (a result's
    // stored receipt keeps no error object), "<code>" or "<code>:<detail>"; none for a failure
    // whose state says all there is.
    std::optional<QString> refusalReason() const;
    // The words of a refusal's code, in the person's language; none for a code of no refusal.
    static std::optional<QString> refusalText(const QString& reason, InterfaceLanguage language);
    // The short English description.
    QString errorDescription() const;
    QString analyticsCode() const override;
    std::optional<QString> serverDebugDetail() const override;
    QString reportedTypeName() const override;
    std::optional<int> reportedHTTPStatus() const override { return m_status; }

    bool operator==(const MCPClientManagerError& other) const;

private:
    QString refusalMessage(InterfaceLanguage language) const;

    explicit MCPClientManagerError(Case errorCase)
        : m_case(errorCase)
    {
    }

    Case m_case;
    QString m_text;
    std::shared_ptr<const ConnectorFailure> m_wrapped;
    std::optional<int> m_status;
    QString m_body;
    std::optional<VoiceWorkflowConnectorKind> m_connectorKind;
    int m_listedToolCount = 0;
    std::optional<Refusal> m_refusal;
};

} // namespace venkal
