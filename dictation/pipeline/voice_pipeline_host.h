#pragma once

#include "app/analytics/analytics_service.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/learning/applied_dictionary_correction.h"
#include "app/localization/interface_language.h"
#include "app/recording/recording_session.h"
#include "app/settings/translation_target_language.h"
#include "audio/analysis/audio_boundary_trim_result.h"
#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_restore_result.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "dictation/pipeline/voice_pipeline_error.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class CaughtError;
struct ExpressionAgent;
class VoiceProcessingCancellationOwner;

// A delivery-context task taken out of the hub when the recording stops: its value, and its
// cancellation at the run's end.
struct PendingDeliveryContext {
    std::function<QCoro::Task<VoiceDeliveryContext>()> value;
    std::function<void()> cancel;
};

// What one successful run hands to the success accounting.
struct VoiceSuccessRecord {
    QString transcript;
    double recordingDuration = 0;
    QString insertedText;
    // What reached the field when only the start of insertedText did (a field that cut it):
    // the time saved counts this.
    std::optional<QString> arrivedText;
    std::optional<QUuid> agentID;
    std::optional<PipelineTimingSnapshot> pipelineTiming;
    std::optional<AudioProcessingDuration> audioProcessingDuration;
    bool workflowFlow = false;
    std::optional<QString> deliveryAppIdentifier;
    // How the polish produced the text: made only while the internal test pages are on.
    std::optional<ExpressionPolishQualityAttribution> expressionPolishQualityAttribution;
    bool confirmedInsertion = false;
    bool savingsDeliveryEligible = false;
    QUuid completionID;
    HomeWorkflowActivityProjectionScope accountingScope;
};

// The "ai_flow_completed" facts of one run's end.
struct AIFlowCompletion {
    VoiceCaptureOperation operation = VoiceCaptureOperation::voiceWorkflow();
    QString status;
    std::optional<qint64> durationMilliseconds;
    std::optional<qint64> outputLength;
    std::optional<QString> route;
    std::optional<QString> errorCode;
    std::optional<QUuid> agentID;
    std::optional<QString> entrySource;
    std::optional<QString> surface;
};

// Everything the dictation pipeline reads or changes outside itself: the hub's recording
// state, the recorder and the audio measures, the routes, the personal dictionary, the HUD,
// analytics, the error center and the three deliveries. The application implements it over
// its state hub; tests script it. A feature missing from the build keeps the default below,
// which answers as an empty feature would. GUI thread.
class VoicePipelineHost {
public:
    virtual ~VoicePipelineHost() = default;

    // --- Clock and settings ----------------------------------------------------------------
    virtual QDateTime now() const = 0;
    // Seconds of CLOCK_MONOTONIC.
    virtual double uptimeSeconds() const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual bool isInternalTestMode() const = 0;
    // The stored account is held back by the keyring (its unlock prompt waiting, or no answer
    // yet): a request that found no token then waited for the keyring, not for the network.
    virtual bool isWaitingForKeyring() const { return false; }
    virtual std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const = 0;

    // --- Hub recording state ---------------------------------------------------------------
    virtual std::optional<RecordingSession> session() const = 0;
    // isRecording false and no session.
    virtual void endRecordingSession() = 0;
    virtual std::optional<QUuid> voiceProcessingTaskID() const = 0;
    virtual std::optional<RecordingSession> pendingVoiceDeliverySession() const = 0;
    virtual void setPendingVoiceDeliverySession(std::optional<RecordingSession> session) = 0;
    virtual QUuid agentAccountGeneration() const = 0;
    virtual VoiceProcessingCancellationOwner& voiceProcessingCancellations() = 0;
    virtual std::optional<PendingDeliveryContext> takeDeliveryContextTask(const QUuid& recordingID) = 0;
    // The auto-stop and silence monitors end.
    virtual void cancelRecordingMonitors() = 0;
    // Voice activity, meter and silence monitor end; a live preview not processing goes.
    virtual void stopRecordingHUD() = 0;
    virtual void finishLivePreviewSpeaking(const QUuid& recordingID) { Q_UNUSED(recordingID); }
    virtual void beginTrackedVoiceProcessingBusy(const QUuid& taskID) = 0;
    virtual void finishTrackedVoiceProcessingBusy(const QUuid& taskID) = 0;
    virtual void installVoiceCancellationHotkeyIfNeeded() = 0;
    virtual void presentProcessingHUD(const RecordingSession& session) = 0;
    // The assistant's own processing line; none for the operation's default.
    virtual std::optional<QString> agentProcessingStatusMessage(const ExpressionAgent& agent) const
    {
        Q_UNUSED(agent);
        return std::nullopt;
    }
    // The exit clean-up's hub steps: token and prewarm tasks, admission, the injector's
    // writeback state, the live preview and the onboarding demo.
    virtual void finishRecordingRun(const RecordingSession& session, bool cancelled) = 0;

    // Voice commands spoken in the smart actions panel: none in a build without the panel.
    virtual bool isSmartProcessingVoiceCommandSession(const RecordingSession& session) const
    {
        Q_UNUSED(session);
        return false;
    }
    // What such a command is about (the panel's content), carried by its recording so that,
    // kept after a failure, it is sent again as the same command.
    virtual std::optional<VoiceInstructionContent> smartProcessingVoiceCommandContent(const RecordingSession& session) const
    {
        Q_UNUSED(session);
        return std::nullopt;
    }
    virtual void presentSmartProcessingVoiceCommandProcessingHUD(const QUuid& agentID) { Q_UNUSED(agentID); }
    virtual void resetSmartProcessingVoiceCommandRecordingState() { }
    // The command failed after it was recorded: its panel, shown again, says why.
    virtual void tellSmartProcessingVoiceCommandFailure(const QString& message) { Q_UNUSED(message); }

    // --- Recorder and audio ----------------------------------------------------------------
    // The recorded file's path; none when nothing was captured.
    virtual QCoro::Task<std::optional<QString>> stopRecorder() = 0;
    // Whether the file the last stopRecorder() gave is of a recording that ended without the
    // person's stop (the microphone gone, the disk full): its length is then no gesture of theirs.
    virtual bool recordingEndedByItself() const { return false; }
    virtual std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const = 0;
    virtual AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const = 0;
    virtual QCoro::Task<VoiceInputAudioDiagnostics> captureAudioDiagnostics(
        QString filePath, std::optional<AudioInputDeviceInfo> device) = 0;
    virtual QCoro::Task<AudioBoundaryTrimResult> prepareAudio(QString filePath) = 0;
    virtual void updateInputDeviceHistory(const std::optional<QString>& uid, bool isGood,
        const std::optional<QString>& badReason, const std::optional<QString>& selectedBy) = 0;
    // Where failed recordings are kept in internal test mode; none without a logs folder.
    virtual std::optional<QString> failedAudioDirectory() const = 0;

    // --- Routes ----------------------------------------------------------------------------
    virtual QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processCapturedAudio(QString filePath,
        RecordingSession session, QDateTime sessionStartedAt, double stopRequestedUptime, PipelineClientTimingV5 clientTiming)
        = 0;
    // The two voice-command flows; without them a voice command has nowhere to go.
    virtual QCoro::Task<std::optional<VoiceRouteError>> processSmartProcessingVoiceCommandRecording(QString filePath,
        RecordingSession session, QDateTime pipelineStartedAt, double recordingDuration,
        std::optional<AudioProcessingDuration> audioProcessingDuration);
    virtual QCoro::Task<std::optional<VoiceRouteError>> processVoiceCommandPreviewRecording(
        QString filePath, RecordingSession session);
    // The signed-in user's guest preparation timing (internal test mode only).
    virtual std::optional<std::pair<double, QString>> anonymousPreparationTiming() const { return std::nullopt; }

    // --- Personal dictionary and learning -----------------------------------------------------
    // With no dictionary in the build there are no entries: the text comes back unchanged.
    virtual PersonalDictionaryCorrectionResult applyDictionaryCorrections(
        const QString& text, const std::optional<TranslationTargetLanguage>& language) const
    {
        Q_UNUSED(language);
        return { text, {} };
    }
    virtual bool validatesCorrectionResult(const QString& original, const PersonalDictionaryCorrectionResult& result) const
    {
        return result.corrections.isEmpty() && result.text == original;
    }
    virtual void recordAppliedDictionaryCorrections(const QList<AppliedDictionaryCorrection>& corrections)
    {
        Q_UNUSED(corrections);
    }
    virtual std::optional<TranslationTargetLanguage> fixedInputDictionaryLanguage() const = 0;
    virtual std::optional<TranslationTargetLanguage> resolvedOutputLanguage(
        const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID, const QString& transcript) const = 0;
    virtual void consumeTranslationLearning(
        const ProcessedCapturedAudioResult& result, const RecordingSession& session, double recordingDuration)
    {
        Q_UNUSED(result);
        Q_UNUSED(session);
        Q_UNUSED(recordingDuration);
    }
    virtual void setLastTranscript(const QString& text) = 0;
    virtual void setLastCorrectedTranscript(const QString& text) = 0;
    virtual void setLastOutput(const QString& text) = 0;

    // --- Presentation --------------------------------------------------------------------------
    virtual void setStatusMessage(const QString& message) = 0;
    virtual void hideStatusHUD() = 0;
    virtual void showToast(const QString& text, double autoHideAfter) = 0;
    // The error presentation of the status HUD, also recorded in the error center.
    virtual void presentErrorHUD(const QString& title, const QString& detail, const QString& area) = 0;
    // The failure presentation of a voice run: error kind, detail hidden, 2.6 s.
    virtual void presentVoiceFailureHUD(const QString& title, const QString& message) = 0;
    virtual void presentInputCancelledHUD(const QString& lifecycleID) = 0;
    // A failed dictation's recording, kept for the person (the account's own folder) until it
    // is sent again or discarded; where it is kept, none when it could not be (or this host
    // keeps none), and then `error` says why (the system's error number; 0: nothing to keep).
    // `displaced`: how many older kept recordings the bound removed to make room. The
    // recording is moved, not copied.
    virtual std::optional<QString> keepFailedRecording(
        const QString& filePath, const RecordingSession& session, int& error, int& displaced)
    {
        Q_UNUSED(filePath);
        Q_UNUSED(session);
        error = 0;
        displaced = 0;
        return std::nullopt;
    }
    // The working copy a Send again sends (the pipeline removes the file it works on): 0, or
    // the system's error number when it could not be made (a full disk).
    virtual int copyKeptRecordingForSending(const QString& keptRecording, const QString& copy);
    // A kept recording discarded: it goes.
    virtual void removeFailedRecording(const RecordingSession& session) { Q_UNUSED(session); }
    // A kept recording sent again and accounted: it goes once nothing but it holds the words.
    virtual void releaseSentFailedRecording(const RecordingSession& session) { removeFailedRecording(session); }
    // The failure presentation of a run whose recording is kept: the cause, with "Send again"
    // (the same dictation, for the same field) where sending again can succeed, and "Discard".
    virtual void presentKeptRecordingFailureHUD(
        const QString& title, const QString& message, const RecordingSession& session, bool offersSendAgain)
    {
        Q_UNUSED(session);
        Q_UNUSED(offersSendAgain);
        presentVoiceFailureHUD(title, message);
    }
    virtual void setFailureFeedback(const RecordingSession& session, const QString& message, bool silentAudio) = 0;

    // --- Analytics and the error center --------------------------------------------------------
    virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
    virtual AnalyticsParameters analyticsAgentParameters(const ExpressionAgent& agent) const;
    virtual AnalyticsParameters audioInputAnalyticsParameters(
        const RecordingSession& session, const std::optional<AudioInputDeviceRestoreResult>& restore) const;
    virtual void trackAIFlowCompleted(const AIFlowCompletion& completion);
    virtual void trackOfficialAgentEvent(const QString& name, const ExpressionAgent& agent, const AnalyticsParameters& parameters)
    {
        Q_UNUSED(name);
        Q_UNUSED(agent);
        Q_UNUSED(parameters);
    }
    // `context` passes the error center's privacy allow-list; `localContext` names things on
    // this machine (a kept recording's path) and is kept whole beside it. `serviceError` is the
    // service's own error inside a route failure: its facts (status, server detail) go with it.
    virtual void recordAppError(const QString& title, const QString& detail, const QString& area,
        const QMap<QString, QString>& context, const QMap<QString, QString>& localContext,
        const std::optional<CaughtError>& serviceError) = 0;
    // Puts in force the update a service error asks for (the blocking overlay follows); whether
    // it asked for one.
    virtual bool applyRequiredUpdateIfNeeded(const CaughtError& serviceError) = 0;

    // --- Delivery --------------------------------------------------------------------------------
    // Into the application's own text view; false when the view, its window or owner changed.
    virtual bool insertIntoInternalEditor(const QString& text, const VoiceDeliveryContext::InternalEditor& editor) = 0;
    virtual ExpressionWritebackPhysicalInputSnapshot physicalInputSnapshot() const = 0;
    virtual quint64 interactionRevision() const = 0;
    virtual quint64 uptimeNanoseconds() const = 0;
    virtual QCoro::Task<DeliveryReceipt> deliverResultTimeExpressionWriteback(QString text, RecordingSession session,
        QDateTime resultReadyAt, quint64 resultReadyUptimeNanoseconds, quint64 resultReadyInteractionRevision,
        ExpressionWritebackPhysicalInputSnapshot resultReadyPhysicalInputSnapshot,
        std::optional<DeliveryTargetRejection> preflightRejection, AnalyticsParameters successParameters,
        QJsonObject keptRecord)
        = 0;
    virtual void deliverVoiceResultViaManualCopy(const QString& text, const std::optional<RecordingSession>& session,
        ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe)
        = 0;
    virtual void completeVoiceDeliverySuccess(const QString& insertedText, const AnalyticsParameters& successParameters,
        const QString& deliveryMethod, const RecordingSession& session)
        = 0;
    // The fallback offer of a result whose delivery was cancelled while its run was current.
    virtual void offerCanceledDeliveryResult(const QString& text, const RecordingSession& session, const DeliveryReceipt& receipt)
        = 0;

    // --- Accounting --------------------------------------------------------------------------------
    virtual QString successDetail(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID, qint64 characters)
        const = 0;
    // True when the run's words are in the account's History (written now or before).
    virtual bool recordSuccessfulVoiceInput(const VoiceSuccessRecord& record) = 0;
};

} // namespace venkal
