#pragma once

#include "app/analytics/analytics_service.h"
#include "app/delivery/voice_insert_fallback_state.h"
#include "app/localization/interface_language.h"
#include "app/recording/recording_session.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "dictation/writeback/expression_writeback_terminal_finalizer.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/coordinator/voice_delivery_foreground_authority.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct ExpressionAgent;

// What the fallback panel shows for one offer.
struct VoiceFallbackPanelOffer {
    InterfaceLanguage language = InterfaceLanguage::english;
    QString title;
    std::optional<QString> detail;
    QString text;
    bool showsExpandedPreview = false;
    // Empty: no re-insert action.
    std::function<void()> onReinsert;
    std::function<void()> onCopy;
    std::function<void()> onClose;
};

enum class TextInjectorError;

// Why re-inserting an offered result by typing failed; the status line shows its description
// (`VoiceReinsertTyping::failureDescription`) in the interface language of the moment.
struct VoiceReinsertFailure {
    TextInjectorError error;
};

// What delivering a voice result reads and changes outside itself: the hub's delivery state,
// the status HUD and the fallback panel, the text injector, the clipboard and analytics. The
// application implements it over its hub; tests script it. GUI thread.
class VoiceResultDeliveryHost {
public:
    virtual ~VoiceResultDeliveryHost() = default;

    virtual QDateTime now() const = 0;
    virtual quint64 uptimeNanoseconds() const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const = 0;
    virtual AnalyticsParameters analyticsAgentParameters(const ExpressionAgent& agent) const = 0;
    virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    virtual void hideStatusHUD() = 0;
    // The short success HUD: success kind, hidden after 1.8 s.
    virtual void showDeliveryStatusHUD(const QString& title) = 0;
    virtual void showFallbackPanel(VoiceFallbackPanelOffer offer) = 0;
    virtual void hideFallbackPanel() = 0;

    virtual const std::optional<VoiceInsertFallbackState>& voiceInsertFallbackState() const = 0;
    virtual void setVoiceInsertFallbackState(const std::optional<VoiceInsertFallbackState>& state) = 0;
    virtual void setLastVoiceCaptureFeedback(const VoiceCaptureFeedbackEvent& event) = 0;
    virtual QString lastTranscript() const = 0;
    virtual QString lastCorrectedTranscript() const = 0;
    virtual QString lastOutput() const = 0;
    virtual void clearLastDictationTexts() = 0;
    virtual void setLastOutput(const QString& text) = 0;

    // Result-time writeback state of the hub.
    virtual std::optional<RecordingSession> pendingVoiceDeliverySession() const = 0;
    virtual ExpressionWritebackFinalizationRegistry& expressionWritebackFinalizationRegistry() = 0;
    virtual void cancelExpressionWritebackPrewarm(const QUuid& recordingID) = 0;
    virtual std::optional<WritebackEffectKey> frozenResultTimeWritebackKey() const = 0;
    virtual void setFrozenResultTimeWritebackKey(const std::optional<WritebackEffectKey>& key) = 0;
    virtual void clearPendingExpressionMouseAnchorRecapture(const QUuid& requestID) = 0;
    virtual VoiceDeliveryForegroundAuthority voiceDeliveryForegroundAuthority() const = 0;
    virtual void setVoiceDeliveryForegroundAuthority(const VoiceDeliveryForegroundAuthority& authority) = 0;
    virtual QCoro::Task<void> awaitHandledInteractions(
        quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) = 0;
    // The delivery port; none while no writeback coordinator is in the build.
    virtual std::shared_ptr<ExpressionWritebackCoordinating> expressionWritebackCoordinator() = 0;
    // Correction learning: whether consent was never asked, the observation's registration
    // and the consent question.
    virtual bool correctionLearningConsentEnabled() const { return false; }
    virtual bool correctionLearningConsentNotAsked() const { return false; }
    virtual bool registerCorrectionObservation(const WritebackEffectKey& key) { Q_UNUSED(key); return false; }
    virtual void presentCorrectionLearningConsent() { }

    // The text injector's per-request writeback state; nothing while no injector exists.
    virtual void prepareExpressionWriteback(const QUuid& requestID) { Q_UNUSED(requestID); }
    virtual void finishExpressionWriteback(const QUuid& requestID) { Q_UNUSED(requestID); }
    // "frontmost_process", "venkal", "other_process" or "unreadable"; none when unknown.
    virtual std::optional<QString> systemPasteFocusOwner(const QUuid& requestID) const { Q_UNUSED(requestID); return std::nullopt; }
    // "received", "not_observed" or "unavailable"; none when unknown.
    virtual std::optional<QString> pasteReceiptState(const QUuid& requestID) const { Q_UNUSED(requestID); return std::nullopt; }

    // The text of the field that has the keyboard focus now, read through the accessibility
    // bus within its bounded read; none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<QString>> focusedFieldText();
    // Writes the text as the clipboard's only content; true when it verifiably got there.
    virtual QCoro::Task<bool> copyTextToClipboard(QString text) = 0;
    // Makes the text the primary selection too: what a terminal pastes on Shift+Insert or a
    // middle click (xterm's bindings paste nothing else). Nothing where the desktop has none.
    virtual void copyTextToPrimarySelection(const QString&) { }
    // Waits up to 300 ms for another application's keyboard focus, then types the text.
    virtual QCoro::Task<std::optional<VoiceReinsertFailure>> typeIntoFocusedApplication(QString text);
};

// The application side of result delivery: result-time writeback through the finalization
// registry and the writeback coordinator with the feedback of its receipt, the success
// feedback of deliveries made without the coordinator, and the manual-copy fallback panel
// with its re-insert and copy. Operations that outlive a call hold the host weakly and stop
// once it is gone. GUI thread.
namespace VoiceResultDelivery {

using WeakHost = std::weak_ptr<VoiceResultDeliveryHost>;

// --- Result-time writeback -----------------------------------------------------------------
QCoro::Task<DeliveryReceipt> deliverResultTimeExpressionWriteback(WeakHost host, QString text, RecordingSession session,
    QDateTime resultReadyAt, quint64 resultReadyUptimeNanoseconds, quint64 resultReadyInteractionRevision,
    ExpressionWritebackPhysicalInputSnapshot resultReadyPhysicalInputSnapshot,
    std::optional<DeliveryTargetRejection> preflightRejection, AnalyticsParameters successParameters,
    CancellationToken callerCancellation = {}, QJsonObject keptRecord = {});
// The receipt given when a delivery is refused before the coordinator runs.
DeliveryReceipt canceledReceipt(const WritebackEffectKey& key, std::optional<ExpressionWritebackInvocationContext> context);
// The answer of an empty delivery port: nothing written, rejected before any effect.
DeliveryReceipt unifiedDeliveryDisabledReceipt(const ExpressionWritebackRequest& request);
ManualCopyReason manualCopyReason(const std::optional<DeliveryTargetRejection>& rejection);

// A result this long is read back from its field after an unconfirmed write, for a field that
// kept only its start; shorter ones go below every field limit a desktop has.
inline constexpr qsizetype cutCheckMinimumCharacters = 4'096;
// How much of the text's start the field holds when it holds only a start of it, at least half
// the length above (a shorter match says nothing of a cut); none when it holds all or no such
// start.
std::optional<qsizetype> keptStartOf(const QString& text, const QString& field);
void applyOwnedUnifiedDeliveryReceipt(WeakHost host, const DeliveryReceipt& receipt, const QString& text,
    const RecordingSession& session, const AnalyticsParameters& successParameters);
void acknowledgePerformedWritebackEffect(VoiceResultDeliveryHost& host, const WritebackEffectKey& key);

// --- Deliveries without the coordinator ----------------------------------------------------
void completeVoiceDeliverySuccess(WeakHost host, const QString& insertedText, const AnalyticsParameters& successParameters,
    const QString& deliveryMethod, const std::optional<VoiceCaptureOperation>& operation, bool shouldPresentHUD,
    const std::optional<QString>& entrySource, const std::optional<QString>& surface);

// --- Manual-copy fallback ------------------------------------------------------------------
bool deliverVoiceResultViaManualCopy(WeakHost host, const QString& text, const std::optional<RecordingSession>& session,
    ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe);
void presentVoiceInsertFallbackHUD(WeakHost host, const QString& text, const QString& title,
    const std::optional<QString>& detail, ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe,
    bool showsExpandedPreview, bool allowsReinsert, const std::optional<WritebackEffectKey>& primaryRequestKey,
    const std::optional<QString>& entrySource, const std::optional<QString>& surface, bool forTerminal = false);
QCoro::Task<void> reinsertVoiceInsertFallbackResult(WeakHost host);
QCoro::Task<void> copyVoiceInsertFallbackResult(WeakHost host);
void presentVoiceDeliveryStatusHUD(WeakHost host, const QString& title);

// --- Delivery analytics ----------------------------------------------------------------------
// "output_delivery_completed" always carries these ten keys; absent values are not sent.
AnalyticsParameters outputDeliveryCompletedParameters(const QString& route, const QString& status,
    std::optional<qint64> durationMilliseconds, qint64 outputLength, std::optional<QString> manualCopyReason,
    std::optional<QString> entrySource, std::optional<QString> surface, std::optional<QString> blockReason,
    std::optional<QString> focusOwner, std::optional<QString> pasteReceipt);
// The integer under "duration_ms"; a fractional value truncated toward zero; else none.
std::optional<qint64> outputDeliveryDurationMilliseconds(const AnalyticsParameters& parameters);

} // namespace VoiceResultDelivery

} // namespace venkal
