#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// A voice workflow that could not write to its connected app. `name` is the connector's
// display name for the cases that carry one.
struct VoiceWorkflowClientError {
    enum class Case {
        connectorUnavailable,
        invalidDestinationBinding,
        catalogChanged,
        autoWriteDisabled,
        outcomeUnknown,
        partialWorkflowFailure,
        noConnectors,
        noTools,
        noCandidates,
    };
    Case errorCase = Case::noCandidates;
    QString name;
    // `partialWorkflowFailure` only, but `underlyingMessage`, which `outcomeUnknown` also carries:
    // the connector's own words on the write, when it had any.
    int completedSteps = 0;
    int total = 0;
    QString underlyingMessage;
    QString recoveryKind;
    bool retryable = false;

    // The user's text. The eight languages are carried here, but for noTools and noCandidates,
    // whose other six languages come from the catalog (English without an entry).
    QString message(InterfaceLanguage language) const;
    // A shorter English description, for logs and the error center.
    QString errorDescription() const;

    bool operator==(const VoiceWorkflowClientError&) const = default;
};

} // namespace venkal
