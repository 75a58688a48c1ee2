#pragma once

#include "app/errors/reportable_error.h"

#include <QString>

#include <optional>

namespace venkal {

struct VoiceCommandPreviewBackendFailure;

// A planning request that got no answer it could use: the answer outgrew the client's limit, it
// came but could not be read as a plan (malformed, or holding more than a plan may), or none
// came in time. Each says so in its own words, so that the user knows whether a shorter request
// or only another try can help; every other failure keeps its own text.
struct VoiceWorkflowPlanningTransferError final : public ReportableError {
    enum class Case {
        answerTooLarge,
        noAnswerInTime,
        unreadableAnswer,
    };
    Case errorCase = Case::noAnswerInTime;

    // The failure the planning client reports for each case; none for any other.
    static std::optional<VoiceWorkflowPlanningTransferError> of(const VoiceCommandPreviewBackendFailure& failure);

    QString message(InterfaceLanguage language) const override;
    QString analyticsCode() const override;
    std::optional<QString> serverDebugDetail() const override { return message(InterfaceLanguage::english); }
    QString reportedTypeName() const override { return QStringLiteral("VoiceWorkflowPlanningTransferError"); }

    bool operator==(const VoiceWorkflowPlanningTransferError& other) const { return errorCase == other.errorCase; }
};

} // namespace venkal
