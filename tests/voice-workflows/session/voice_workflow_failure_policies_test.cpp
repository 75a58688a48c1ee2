// What a failed resolution call or connector write turns into, what the recovery panel's text
// means, and the recovery copy.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowExecutionRecoveryKind;
using Disposition = VoiceWorkflowExecutionFailureDisposition;

TEST(VoiceWorkflowFailurePolicies, ResolutionFailures)
{
    const struct {
        const char* code;
        int status;
        bool retryable;
        Disposition expected;
    } cases[] = {
        { "voice_workflow_resolution_stale", 400, true, { Kind::missingInformation, false } },
        { "  VOICE_WORKFLOW_RESOLUTION_STALE ", 400, false, { Kind::missingInformation, false } },
        { "voice_workflow_resolution_invalid_custom_value", 400, false, { Kind::missingInformation, false } },
        { "voice_workflow_resolution_invalid_event", 400, false, { Kind::missingInformation, false } },
        { "voice_workflow_resolution_integrity_expired", 409, false, { Kind::invalidPlan, false } },
        { "voice_workflow_resolution_integrity_invalid", 409, false, { Kind::invalidPlan, false } },
        { "voice_workflow_resolution_catalog_changed", 409, false, { Kind::connectorUnavailable, false } },
        { "voice_workflow_resolution_integrity_unavailable", 400, false, { Kind::planningServiceUnavailable, false } },
        { "voice_workflow_resolution_something_new", 409, true, { Kind::invalidPlan, false } },
        { "other_conflict", 409, false, { Kind::policyBlocked, false } },
        { "unlisted", 503, true, { Kind::planningServiceUnavailable, false } },
        { "unlisted", 408, true, { Kind::planningServiceUnavailable, false } },
        { "unlisted", 418, true, { Kind::retryableFailure, true } },
        { "unlisted", 418, false, { Kind::policyBlocked, false } },
        { "voice_workflow_plan_failed", 200, true, { Kind::planningServiceUnavailable, false } },
        { "invalid_auth_token", 200, true, { Kind::authenticationRequired, false } },
        { "", 401, true, { Kind::authenticationRequired, false } },
        { "forbidden", 200, true, { Kind::accessDenied, false } },
        { "", 429, false, { Kind::rateLimited, true } },
    };
    for (const auto& c : cases) {
        const VoiceWorkflowResolutionServiceError error { QString::fromLatin1(c.code), QStringLiteral("server text"),
            c.status, c.retryable };
        EXPECT_EQ(VoiceWorkflowResolutionFailurePolicy::disposition(error), c.expected) << c.code << " " << c.status;
    }
}

TEST(VoiceWorkflowFailurePolicies, ConnectorFailures)
{
    using Case = MCPClientManagerError::Case;
    const struct {
        MCPClientManagerError error;
        Disposition expected;
    } cases[] = {
        { MCPClientManagerError::invalidResponse("x"), { Kind::retryableFailure, true } },
        { MCPClientManagerError::missingCredential("Notion"), { Kind::connectorUnavailable, false } },
        { MCPClientManagerError::invalidEndpoint("x"), { Kind::connectorUnavailable, false } },
        { MCPClientManagerError::remoteMCPNoTools("x"), { Kind::connectorUnavailable, false } },
        { MCPClientManagerError::unsupportedWorkflowCapability("x"), { Kind::policyBlocked, false } },
        { MCPClientManagerError::httpError(401, {}), { Kind::authenticationRequired, false } },
        { MCPClientManagerError::httpError(403, {}), { Kind::accessDenied, false } },
        { MCPClientManagerError::connectorHTTPError(429, {}, VoiceWorkflowConnectorKind::notionAPI), { Kind::rateLimited, true } },
        { MCPClientManagerError::connectorHTTPError(404, {}, VoiceWorkflowConnectorKind::notionAPI), { Kind::retryableFailure, true } },
        { MCPClientManagerError::httpError(500, {}), { Kind::retryableFailure, true } },
        { MCPClientManagerError::plain(Case::missingConnector), { Kind::connectorUnavailable, false } },
        { MCPClientManagerError::plain(Case::thingsNotInstalled), { Kind::connectorUnavailable, false } },
        { MCPClientManagerError::plain(Case::calendarTimeMissingOrAmbiguous), { Kind::policyBlocked, false } },
        { MCPClientManagerError::plain(Case::localCalendarPermissionDenied), { Kind::accessDenied, false } },
        { MCPClientManagerError::plain(Case::localNotesAutomationDenied), { Kind::accessDenied, false } },
        { MCPClientManagerError::plain(Case::notionNoWritableParent), { Kind::connectorUnavailable, false } },
        // Silent before anything was sent: tried again. Silent once the write was sent: it may
        // still be made, so a retry could make it twice.
        { MCPClientManagerError::appDidNotAnswer("Gnote"), { Kind::retryableFailure, true } },
        { MCPClientManagerError::sentRequestUnanswered("Gnote"), { Kind::outcomeUnknown, false } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceWorkflowConnectorFailurePolicy::disposition(c.error), c.expected) << c.error.errorDescription().toStdString();
    EXPECT_FALSE(VoiceWorkflowExecutionRecovery::defaultAllowsRetry(Kind::outcomeUnknown));
    EXPECT_FALSE(VoiceWorkflowExecutionRecovery::defaultAllowsRetry(Kind::noAction));
    EXPECT_TRUE(VoiceWorkflowExecutionRecovery::defaultAllowsRetry(Kind::rateLimited));
}

TEST(VoiceWorkflowFailurePolicies, RecoveryInput)
{
    using Input = VoiceWorkflowRecoveryInputApplication;
    const struct {
        Kind kind;
        bool contentAction;
        std::optional<QString> code;
        Input expected;
    } cases[] = {
        { Kind::invalidPlan, true, std::nullopt, Input::none },
        { Kind::planningServiceUnavailable, false, std::nullopt, Input::none },
        { Kind::outcomeUnknown, false, std::nullopt, Input::none },
        { Kind::missingInformation, true, std::nullopt, Input::clarificationAnswer },
        { Kind::missingInformation, false, std::nullopt, Input::replacementInstruction },
        { Kind::policyBlocked, false, QStringLiteral("voice_command_contract_invalid_plan_identity"), Input::none },
        { Kind::policyBlocked, false, QStringLiteral("Voice_command_contract_invalid_plan_identity"), Input::replacementInstruction },
        { Kind::connectorUnavailable, true, std::nullopt, Input::replacementInstruction },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceWorkflowRecoveryInputPolicy::application(c.kind, c.contentAction, c.code), c.expected)
            << rawValue(c.kind).toStdString();
}

TEST(VoiceWorkflowFailurePolicies, RecoveryCopy)
{
    const QString resolution = QStringLiteral("Voice Command returned an invalid resolution request.");
    EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(resolution, InterfaceLanguage::german),
        QStringLiteral("Sprachbefehle hat eine ungültige Auflösungsanfrage zurückgegeben."));
    EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(resolution, InterfaceLanguage::english),
        QStringLiteral("Vozudi Ridi returned an invalid resolution request."));
    const QString route = QStringLiteral("Voice Command returned a route outside the frozen catalog. Run the command again.");
    EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(route, InterfaceLanguage::portuguese),
        QStringLiteral("O Comandos de voz devolveu um destino fora do catálogo disponível. Execute o comando novamente."));
    EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(route, InterfaceLanguage::english),
        QStringLiteral("Vozudi Ridi returned a destination outside the available catalog. Run the command again."));
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(resolution + QLatin1Char(' '), language), resolution + QLatin1Char(' '));
        EXPECT_EQ(VoiceWorkflowRecoveryHUDCopy::displayMessage(QStringLiteral("Notion said no"), language),
            QStringLiteral("Notion said no"));
        EXPECT_FALSE(VoiceWorkflowRecoveryHUDCopy::displayMessage(
            QStringLiteral("Voice Command returned an invalid plan identity. Run the command again."), language)
                         .contains(QStringLiteral("{productName}")));
    }
}

} // namespace
} // namespace venkal
