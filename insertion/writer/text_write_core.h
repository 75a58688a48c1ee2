#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/injector/native_paste_writer_diagnostics.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writer/expression_writeback_execution_record.h"
#include "insertion/writer/selected_text_ax_write_target.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace venkal {

class ExpressionProtectionAssessor;
class SyntheticKeyboard;
class TextInjector;

// The current target of a write, or why there is none to write into.
using ExpressionCommitTargetResult = std::variant<FocusedExternalTarget, DeliveryTargetRejection>;

// The writer of result-time writeback: carries out one planned attempt through the attempt's
// single-issue gate (a direct selected-text write, or typing), stores what it saw for the
// confirmation, and settles afterwards. Keeps its per-request records in the injector's
// records. GUI thread; typed keys are posted from a worker thread.
//
// The paste road types: a clipboard paste with its settlement is not part of this writer, so
// a plan for it takes the typing fallback at once, recorded as such in the diagnostics.
class TextWriteCore final : public WriteExecuting, public WriteConfirmationObserving, public WriteSettlementFinalizing {
public:
    struct Dependencies {
        TextInjector* injector = nullptr;
        std::shared_ptr<SyntheticKeyboard> keyboard;
        // By default a RoleProtectionAssessor.
        std::shared_ptr<ExpressionProtectionAssessor> protection;
        // The field now focused, checked against the plan's token; by default the injector's.
        std::function<ExpressionCommitTargetResult(const WritePlan&, bool allowingExpectedContentChange)> resolveCommitTarget;
        // Trust, no secure input and the request's recorded focus authority; by default the
        // injector's.
        std::function<bool(const QUuid& requestID, const FocusedExternalTarget&)> recordedWriteAuthorityPermits;
        // Posts the pieces of a typed text; by default typeUnicode on a worker thread.
        std::function<QCoro::Task<bool>(QString text)> type;
    };

    static constexpr quint64 axFocusBudgetNanoseconds = 20'000'000'000ULL;

    explicit TextWriteCore(Dependencies dependencies);

    QCoro::Task<WriteExecutionReceipt> execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& correctionObservationAuthorization) override;
    QCoro::Task<ConfirmationEvidence> confirmation(
        const WritePlan& plan, const WriterResult& writerResult, const std::shared_ptr<WriteAttemptGate>& gate) override;
    QCoro::Task<void> awaitSettlementFloor(const WritePlan& plan) override;
    QCoro::Task<DeliveryClipboardDisposition> finalizeSettlement(const WritePlan& plan, const DeliveryOutcome& terminalOutcome) override;

    // A refusal before any effect, recording where the paste road refused.
    WriterResult nativePasteRejection(
        const WritePlan& plan, NativePasteWriterRejectionPoint point, std::optional<DeliveryTargetRejection> receiverRejection);

    QCoro::Task<WriterResult> executeExpressionSelectedTextAXWrite(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
        std::shared_ptr<CorrectionObservationAuthorizationToken> correctionObservationAuthorization);
    QCoro::Task<WriteExecutionReceipt> executeExpressionTypingFallbackReceipt(
        const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate, WriteObserverActivationState activation);
    QCoro::Task<WriterResult> executeExpressionTypingFallback(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
        std::function<void(const FocusedExternalTarget&)> onEffectTarget);

    // The field the plan's token names, as the writer checks it before and right at the effect.
    ExpressionCommitTargetResult resolveExpressionCommitTargetResult(const WritePlan& plan, bool allowingExpectedContentChange);

    std::shared_ptr<const ExpressionWritebackExecutionRecord> executionRecord(const QUuid& requestID) const;

private:
    static WriteEffectCommitState effectCommitStateOf(const WriteAttemptGate& gate);
    void storeRecord(const QUuid& requestID, ExpressionWritebackExecutionRecord record);
    bool frontmostMatches(const FocusedExternalTarget& target);
    QCoro::Task<bool> typeOnWorker(QString text);

    Dependencies m_dependencies;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace venkal
