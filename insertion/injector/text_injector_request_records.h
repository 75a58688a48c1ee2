#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/injector/confirmed_writeback_range_seed_store.h"
#include "insertion/injector/text_injector_passive_paste_witness.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "insertion/injector/native_paste_writer_diagnostics.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_destination_intent.h"
#include "insertion/writeback/identity/writeback_process_identity.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"
#include "insertion/writeback/outcome/confirmation_evidence.h"
#include "insertion/writeback/target/focus_observation.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// Defined by the write core, which alone writes and reads them; the injector only keeps and
// drops them per request.
struct ExpressionWritebackExecutionRecord;
struct PendingExpressionNativePasteSettlement;

// One read of the receiver a paste would reach that found it, and when it ran (uptime): the
// check a commit lease is issued on, and what the writer's first look at the field is while
// that lease holds.
struct PasteReceiverRead {
    FocusedExternalTarget target;
    quint64 startedAtUptimeNanoseconds = 0;
    quint64 endedAtUptimeNanoseconds = 0;
};

// The process (and, once the capture found it, the window) that had the focus when a
// recording started: a later paste must land in that process, and a direct write in that window.
struct ExpressionSystemPasteFocusGuard {
    WritebackProcessIdentity processIdentity;
    std::optional<WritebackWindowToken> windowToken;
    std::optional<AccessibilityElement> windowElement;
    // The field focused when the recording started: the result is for it, and another field
    // of the same window is another target.
    std::optional<AccessibilityElement> focusedElement;

    bool operator==(const ExpressionSystemPasteFocusGuard&) const = default;
};

// What a recording start found out about its destination before the result exists. Nothing
// records one yet; the core reads it when it resolves a direct-write target.
struct ExpressionWritebackPrewarmCandidate {
    std::optional<ExpressionWritebackDestinationIntent> destinationIntent;

    bool operator==(const ExpressionWritebackPrewarmCandidate&) const = default;
};

// The selection seen when a recording started, for a later replacement of it.
struct ExpressionWritebackStartSelectionState {
    WritebackEffectKey requestKey;
    std::optional<ExternalFocusSnapshot> selectionSnapshot;

    bool operator==(const ExpressionWritebackStartSelectionState&) const = default;
};

// Everything the injector keeps per writeback request, keyed by the request ID (the
// recording's identifier). Lifecycle: begin clears, prepare seeds, finish releases; the four
// diagnostic maps outlive finish and are bounded at begin instead. The write core reads and
// writes these directly through `TextInjector::requestRecords()`.
struct TextInjectorRequestRecords {
    QHash<QUuid, InteractionAnchorSnapshot> expressionWritebackAnchors;
    QHash<QUuid, QHash<WritebackSurfaceToken, FocusedExternalTarget>> expressionWritebackTargets;
    QHash<QUuid, std::shared_ptr<const ExpressionWritebackExecutionRecord>> expressionWritebackExecutionRecords;
    ConfirmedWritebackRangeSeedStore confirmedWritebackRangeSeedStore;
    QHash<QUuid, TextInjectorPassivePasteWitness> passivePasteWitnesses;
    // The focused field a recording's paste is expected to land in, read while the user spoke.
    QHash<QUuid, FocusedExternalTarget> passivePasteWitnessFields;
    QHash<QUuid, ExpressionNativePasteDispatchMode> expressionNativePasteDispatchModes;
    QHash<QUuid, std::shared_ptr<PendingExpressionNativePasteSettlement>> pendingExpressionNativePasteSettlements;
    QHash<QUuid, ExpressionWritebackPrewarmCandidate> expressionWritebackPrewarmCandidates;
    QHash<QUuid, ExpressionWritebackStartSelectionState> expressionWritebackStartSelectionStates;
    QHash<QUuid, ExpressionSystemPasteFocusGuard> expressionSystemPasteFocusGuards;
    QHash<QUuid, DeliveryTargetRejection> expressionSystemPasteCaptureFailures;
    QHash<QUuid, SystemPasteFocusOwner> systemPasteFocusOwners;
    QHash<QUuid, NativePasteReceiverRole> systemPasteReceiverRoles;
    // The latest read of the receiver, while it is the latest and found one: a read that is
    // begun removes it, a read that finds the receiver puts it back.
    QHash<QUuid, PasteReceiverRead> latestPasteReceiverReads;
    QHash<QUuid, PasteReceiptState> pasteReceiptStates;
    QHash<QUuid, NativePasteWriterDiagnostics> nativePasteWriterDiagnostics;
    QHash<QUuid, QUuid> pendingSystemPasteCaptureTokens;
    QHash<QUuid, QDateTime> expressionWritebackPrewarmInvalidatedAt;
};

} // namespace venkal
