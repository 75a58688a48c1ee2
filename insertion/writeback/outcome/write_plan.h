#pragma once

#include "insertion/writeback/outcome/capability_descriptor.h"
#include "insertion/writeback/coordinator/delivery_transport_state.h"
#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_commit_lease.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

struct VoiceSelectionReplacementIntent;

enum class TextInsertionOperation { insertAtCaretOrReplaceSelection, replaceEmptySpreadsheetCell };
template <> struct WritebackRawValues<TextInsertionOperation> {
    static constexpr std::array<const char*, 2> names { "insert_at_caret_or_replace_selection", "replace_empty_spreadsheet_cell" };
};

// What to write, where and how; built once the target is stable and classified.
struct WritePlan {
    QUuid requestID;
    ExpressionWritebackInvocationContext sourceFlow = ExpressionWritebackInvocationContext::agentMicrophone;
    QString resultText;
    TargetToken targetToken;
    CapabilityDescriptor capability;
    // The capability's strategy, or native paste for the fallback write.
    WriteStrategy strategy = WriteStrategy::nativePaste;
    TextInsertionOperation operation = TextInsertionOperation::insertAtCaretOrReplaceSelection;
    std::shared_ptr<const VoiceSelectionReplacementIntent> selectionReplacementIntent;
    ExpressionWritebackDeadline deliveryDeadline;
    std::optional<ExpressionWritebackCommitLease> commitLease;
    bool correctionObservationAuthorizedAtWriteStart = false;

    bool operator==(const WritePlan&) const = default;
};

// What the writer reports about its one effect.
struct WriterResult {
    enum class Kind { rejectedBeforeEffect, accepted, effectAcceptedUnconfirmed, rejected, timedOut, canceledAfterIssue, unknown };

    Kind kind = Kind::unknown;
    // rejectedBeforeEffect only.
    DeliveryTargetRejection rejection = DeliveryTargetRejection::writerRejected;

    static WriterResult rejectedBeforeEffect(DeliveryTargetRejection reason) { return { Kind::rejectedBeforeEffect, reason }; }
    static WriterResult of(Kind kind) { return { kind, DeliveryTargetRejection::writerRejected }; }

    bool operator==(const WriterResult& other) const
    {
        return kind == other.kind && (kind != Kind::rejectedBeforeEffect || rejection == other.rejection);
    }
};

// What the writer returns after it issued, or refused to issue, the single effect.
struct WriteExecutionReceipt {
    WriterResult writerResult;
    WriteEffectCommitState effectCommitState = WriteEffectCommitState::notCommitted;
    CapabilityDescriptor effectiveCapability;
    WriteObserverActivationState observerActivation;
    std::optional<WritebackWindowToken> effectWindowToken;

    bool operator==(const WriteExecutionReceipt&) const = default;
};

} // namespace venkal
