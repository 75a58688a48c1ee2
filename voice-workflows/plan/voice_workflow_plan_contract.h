#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The first break of the quick-command contract that a decoded plan shows (see
// VoiceWorkflowPlanResponse::quickCommandPlanContractIssue). `identifier` carries the case's
// string: the step or request identifier, the contract version found (or "missing"), the
// optional step of an invalid outcome graph; `optionID` only for a duplicate option.
struct VoiceWorkflowQuickCommandPlanContractIssue {
    enum class Kind {
        duplicateStepID,
        duplicateRequestID,
        orphanedRequest,
        invalidRequestIdentity,
        // Raised by the execution session, never by the check: a request that cannot be shown.
        invalidRequestPresentation,
        duplicateOptionID,
        contradictoryStepRequestState,
        unsupportedOutcomeContract,
        invalidOutcomeGraph,
        incompleteEnvelope,
        invalidTerminalShape,
        invalidResolutionReceipt,
    };

    Kind kind = Kind::incompleteEnvelope;
    std::optional<QString> identifier;
    QString optionID;

    static VoiceWorkflowQuickCommandPlanContractIssue of(Kind kind, std::optional<QString> identifier = std::nullopt)
    {
        return { kind, std::move(identifier), {} };
    }

    // The code the session ends the run with; it depends on the case only.
    QString errorCode() const;

    bool operator==(const VoiceWorkflowQuickCommandPlanContractIssue&) const = default;
};

inline constexpr const char* kVoiceCommandOutcomeContractVersion = "venkal.voice-command.v2";

} // namespace venkal
