#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "dictation/recording/voice_processing_cancellation_owner.h"
#include "app/errors/caught_error.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "dictation/pipeline/voice_pipeline_host.h"
#include "dictation/pipeline/voice_reinsert_typing.h"
#include "dictation/pipeline/voice_result_delivery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <memory>
#include <vector>

namespace venkal::testing {

// A hub for the pipeline that records what the pipeline does to it and answers from a script.
class ScriptedVoicePipelineHost : public VoicePipelineHost, public VoiceResultDeliveryHost {
public:
    struct LoggedEvent {
        QString name;
        AnalyticsParameters parameters;
    };
    struct RecordedError {
        QString title;
        QString detail;
        QString area;
        QMap<QString, QString> context;
        QMap<QString, QString> localContext;
        bool carriesServiceError = false;
    };
    struct ManualCopyOffer {
        QString text;
        ManualCopyReason reason;
    };

    // --- Script -----------------------------------------------------------------------------------
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    double uptime = 1000;
    InterfaceLanguage language = InterfaceLanguage::english;
    bool internalTestMode = false;
    bool waitingForKeyring = false;
    std::optional<RecordingSession> currentSession;
    std::optional<QUuid> taskID;
    QUuid accountGeneration = QUuid::createUuid();
    VoiceProcessingCancellationOwner cancellations;
    QList<ExpressionAgent> agents;
    // The recorder's file; none: nothing captured.
    std::optional<QString> recordedFile;
    // Runs while the recorder stops (a cancel, an account change...).
    std::function<void()> duringStop;
    VoiceInputAudioDiagnostics diagnostics;
    std::optional<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processed;
    std::function<void()> duringProcessing;
    std::function<void()> duringManualCopy;
    std::optional<DeliveryReceipt> writebackReceipt;
    bool internalEditorAccepts = true;
    // Whether the account's History took a run's words (false: the run counts for no account here).
    bool accountsSuccesses = true;
    std::shared_ptr<ExpressionWritebackCoordinating> coordinator;
    std::optional<QString> failedAudioFolder;
    // Where failed dictations' recordings are kept for the person; none: this host keeps none.
    std::optional<QString> keptRecordingsFolder;
    // Set: keeping a recording fails with this system error (a full disk, a folder refused).
    std::optional<int> keepFailure;
    // Set: the working copy of a kept recording sent again fails with this system error.
    std::optional<int> sendingCopyFailure;

    // --- Record -----------------------------------------------------------------------------------
    std::vector<LoggedEvent> events;
    std::vector<RecordedError> errors;
    // What the required-update check was asked, and what it answers.
    int requiredUpdateChecks = 0;
    bool requiresUpdate = false;
    QStringList failureHUDs;
    QStringList failureHUDMessages;
    // Kept recordings offered with "Send again" and "Discard" (their dictations), and those sent.
    QList<QUuid> keptRecordingOffers;
    QList<bool> keptRecordingSendAgainOffers;
    QList<QUuid> removedKeptRecordings;
    QStringList cancelledHUDs;
    QStringList errorHUDs;
    QStringList statusMessages;
    // What the panel of a spoken instruction was told of its failure.
    QStringList instructionFailuresTold;
    QStringList toasts;
    int processCalls = 0;
    int voiceCommandCalls = 0;
    std::optional<VoiceRouteError> voiceCommandFailure;
    // Set: the Smart Actions panel is open on this content, taking the voice workflow's
    // recordings as its spoken instruction; those it was handed, and what it answers.
    std::optional<VoiceInstructionContent> panelContent;
    QList<RecordingSession> instructionSessions;
    std::optional<VoiceRouteError> instructionFailure;
    // The sessions the pipeline asked to keep, as it asked.
    QList<RecordingSession> keptSessions;
    int learningConsumed = 0;
    std::optional<RecordingSession> pending;
    std::vector<ManualCopyOffer> manualCopies;
    // The records handed to the ledger with each result-time delivery.
    std::vector<QJsonObject> keptRecords;
    // The pending delivery session each write into another application met.
    std::vector<std::optional<RecordingSession>> pendingAtDelivery;
    std::vector<DeliveryReceipt> canceledOffers;
    QStringList internalEditorTexts;
    QStringList completedSuccesses;
    std::vector<VoiceSuccessRecord> successes;
    QList<std::optional<QUuid>> busyOwners;
    std::optional<QUuid> busyOwner;
    QString lastTranscriptText;
    QString lastCorrectedText;
    QString lastOutputText = QStringLiteral("earlier output");
    std::optional<VoiceInsertFallbackState> fallback;
    std::vector<VoiceFallbackPanelOffer> panels;
    std::optional<VoiceCaptureFeedbackEvent> feedback;
    ExpressionWritebackFinalizationRegistry registry;
    VoiceDeliveryForegroundAuthority authority;
    std::optional<WritebackEffectKey> frozenKey;
    QStringList deliveryStatusHUDs;
    int statusHUDHides = 0;
    bool clipboardWorks = true;
    QStringList copied;
    QStringList primarySelections;
    // Re-insert types through it when set; without it no focus ever arrives.
    UnicodeTypingWriter* typingWriter = nullptr;
    std::vector<std::optional<QString>> devicesUpdated;

    const LoggedEvent* event(const QString& name) const
    {
        for (const LoggedEvent& logged : events) {
            if (logged.name == name)
                return &logged;
        }
        return nullptr;
    }
    int eventCount(const QString& name) const
    {
        int count = 0;
        for (const LoggedEvent& logged : events)
            count += logged.name == name ? 1 : 0;
        return count;
    }

    // --- Shared -----------------------------------------------------------------------------------
    QDateTime now() const override { return clock; }
    double uptimeSeconds() const override { return uptime; }
    quint64 uptimeNanoseconds() const override { return quint64(uptime * 1e9); }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    bool isInternalTestMode() const override { return internalTestMode; }
    bool isWaitingForKeyring() const override { return waitingForKeyring; }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        for (const ExpressionAgent& agent : agents) {
            if (id && agent.id == *id)
                return agent;
        }
        return std::nullopt;
    }
    AnalyticsParameters analyticsAgentParameters(const ExpressionAgent& agent) const override
    {
        return VoicePipelineHost::analyticsAgentParameters(agent);
    }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override { events.push_back({ name, parameters }); }
    void setStatusMessage(const QString& message) override { statusMessages << message; }
    void hideStatusHUD() override { ++statusHUDHides; }
    void setLastOutput(const QString& text) override { lastOutputText = text; }
    std::optional<RecordingSession> pendingVoiceDeliverySession() const override { return pending; }

    // --- Recording state --------------------------------------------------------------------------
    std::optional<RecordingSession> session() const override { return currentSession; }
    void endRecordingSession() override { currentSession.reset(); }
    std::optional<QUuid> voiceProcessingTaskID() const override { return taskID; }
    void setPendingVoiceDeliverySession(std::optional<RecordingSession> session) override { pending = std::move(session); }
    QUuid agentAccountGeneration() const override { return accountGeneration; }
    VoiceProcessingCancellationOwner& voiceProcessingCancellations() override { return cancellations; }
    std::optional<PendingDeliveryContext> takeDeliveryContextTask(const QUuid&) override { return std::nullopt; }
    void cancelRecordingMonitors() override { }
    void stopRecordingHUD() override { }
    void beginTrackedVoiceProcessingBusy(const QUuid& id) override
    {
        if (taskID == id) {
            busyOwner = id;
            busyOwners << id;
        }
    }
    void finishTrackedVoiceProcessingBusy(const QUuid& id) override
    {
        if (busyOwner == id)
            busyOwner.reset();
    }
    void installVoiceCancellationHotkeyIfNeeded() override { }
    void presentProcessingHUD(const RecordingSession&) override { }
    void finishRecordingRun(const RecordingSession&, bool) override { }

    // --- Recorder and audio -----------------------------------------------------------------------
    // The recorder's finalisation takes a loop turn unless it is instant.
    bool instantRecorder = false;
    QCoro::Task<std::optional<QString>> stopRecorder() override
    {
        if (!instantRecorder)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (duringStop)
            duringStop();
        co_return recordedFile;
    }
    // The recording ended without the person's stop.
    bool endedByItself = false;
    bool recordingEndedByItself() const override { return endedByItself; }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return std::nullopt; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    QCoro::Task<VoiceInputAudioDiagnostics> captureAudioDiagnostics(QString, std::optional<AudioInputDeviceInfo>) override
    {
        co_return diagnostics;
    }
    QCoro::Task<AudioBoundaryTrimResult> prepareAudio(QString filePath) override
    {
        AudioBoundaryTrimResult result;
        result.sourceFilePath = filePath;
        result.processedFilePath = filePath;
        co_return result;
    }
    void updateInputDeviceHistory(const std::optional<QString>& uid, bool, const std::optional<QString>&,
        const std::optional<QString>&) override
    {
        devicesUpdated.push_back(uid);
    }
    std::optional<QString> failedAudioDirectory() const override { return failedAudioFolder; }

    // --- Routes -------------------------------------------------------------------------------------
    QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processCapturedAudio(
        QString, RecordingSession, QDateTime, double, PipelineClientTimingV5) override
    {
        ++processCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (duringProcessing)
            duringProcessing();
        co_return *processed;
    }
    bool isSmartProcessingVoiceCommandSession(const RecordingSession& session) const override
    {
        return session.operation.isVoiceWorkflow() && (panelContent || session.voiceInstruction);
    }
    std::optional<VoiceInstructionContent> smartProcessingVoiceCommandContent(const RecordingSession&) const override
    {
        return panelContent;
    }
    void tellSmartProcessingVoiceCommandFailure(const QString& message) override { instructionFailuresTold << message; }
    QCoro::Task<std::optional<VoiceRouteError>> processSmartProcessingVoiceCommandRecording(
        QString, RecordingSession session, QDateTime, double, std::optional<AudioProcessingDuration>) override
    {
        instructionSessions << session;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return instructionFailure;
    }
    // A voice command's planning: what `voiceCommandFailure` says (none: the plan is shown).
    QCoro::Task<std::optional<VoiceRouteError>> processVoiceCommandPreviewRecording(QString, RecordingSession) override
    {
        ++voiceCommandCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return voiceCommandFailure;
    }
    std::optional<TranslationTargetLanguage> fixedInputDictionaryLanguage() const override { return std::nullopt; }
    std::optional<TranslationTargetLanguage> resolvedOutputLanguage(
        const VoiceCaptureOperation&, const std::optional<QUuid>&, const QString&) const override
    {
        return std::nullopt;
    }
    std::function<PersonalDictionaryCorrectionResult(const QString&)> dictionary;
    PersonalDictionaryCorrectionResult applyDictionaryCorrections(
        const QString& text, const std::optional<TranslationTargetLanguage>&) const override
    {
        return dictionary ? dictionary(text) : PersonalDictionaryCorrectionResult { text, {} };
    }
    QList<QList<AppliedDictionaryCorrection>> recordedCorrections;
    void recordAppliedDictionaryCorrections(const QList<AppliedDictionaryCorrection>& corrections) override
    {
        recordedCorrections << corrections;
    }
    void consumeTranslationLearning(const ProcessedCapturedAudioResult&, const RecordingSession&, double) override
    {
        ++learningConsumed;
    }
    void setLastTranscript(const QString& text) override { lastTranscriptText = text; }
    void setLastCorrectedTranscript(const QString& text) override { lastCorrectedText = text; }

    // --- Presentation -------------------------------------------------------------------------------
    void showToast(const QString& text, double) override { toasts << text; }
    void presentErrorHUD(const QString& title, const QString& detail, const QString& area) override
    {
        errorHUDs << title;
        errors.push_back({ title, detail, area, {} });
    }
    void presentVoiceFailureHUD(const QString& title, const QString& message) override
    {
        failureHUDs << title;
        failureHUDMessages << message;
    }
    void presentInputCancelledHUD(const QString& lifecycleID) override { cancelledHUDs << lifecycleID; }
    std::optional<QString> keepFailedRecording(
        const QString& filePath, const RecordingSession& session, int& error, int& displaced) override
    {
        keptSessions << session;
        error = keepFailure.value_or(0);
        displaced = 0;
        if (!keptRecordingsFolder || keepFailure)
            return std::nullopt;
        return FailedRecordingStore(*keptRecordingsFolder).keep(filePath, session.id, now(), {}, &error, &displaced);
    }
    int copyKeptRecordingForSending(const QString& keptRecording, const QString& copy) override
    {
        return sendingCopyFailure ? *sendingCopyFailure : VoicePipelineHost::copyKeptRecordingForSending(keptRecording, copy);
    }
    void removeFailedRecording(const RecordingSession& session) override
    {
        removedKeptRecordings << session.id;
        if (keptRecordingsFolder)
            FailedRecordingStore(*keptRecordingsFolder).remove(session.id);
    }
    void presentKeptRecordingFailureHUD(
        const QString& title, const QString& message, const RecordingSession& session, bool offersSendAgain) override
    {
        presentVoiceFailureHUD(title, message);
        keptRecordingOffers << session.id;
        keptRecordingSendAgainOffers << offersSendAgain;
    }
    void setFailureFeedback(const RecordingSession& session, const QString& message, bool silentAudio) override
    {
        VoiceCaptureFeedbackEvent event;
        event.operation = session.operation;
        event.kind = VoiceCaptureFeedbackEvent::Failed { message, silentAudio };
        feedback = event;
    }
    void recordAppError(const QString& title, const QString& detail, const QString& area,
        const QMap<QString, QString>& context, const QMap<QString, QString>& localContext,
        const std::optional<CaughtError>& serviceError) override
    {
        errors.push_back({ title, detail, area, context, localContext, serviceError.has_value() });
    }
    bool applyRequiredUpdateIfNeeded(const CaughtError&) override
    {
        ++requiredUpdateChecks;
        return requiresUpdate;
    }

    // --- Delivery -------------------------------------------------------------------------------------
    bool insertIntoInternalEditor(const QString& text, const VoiceDeliveryContext::InternalEditor&) override
    {
        internalEditorTexts << text;
        return internalEditorAccepts;
    }
    ExpressionWritebackPhysicalInputSnapshot physicalInputSnapshot() const override { return {}; }
    quint64 interactionRevision() const override { return 0; }
    QCoro::Task<DeliveryReceipt> deliverResultTimeExpressionWriteback(QString, RecordingSession, QDateTime, quint64,
        quint64, ExpressionWritebackPhysicalInputSnapshot, std::optional<DeliveryTargetRejection>, AnalyticsParameters,
        QJsonObject keptRecord) override
    {
        keptRecords.push_back(keptRecord);
        pendingAtDelivery.push_back(pending);
        co_return *writebackReceipt;
    }
    void deliverVoiceResultViaManualCopy(const QString& text, const std::optional<RecordingSession>&, ManualCopyReason reason,
        std::shared_ptr<const VoiceInsertionProbe>) override
    {
        manualCopies.push_back({ text, reason });
        if (duringManualCopy)
            duringManualCopy();
    }
    void completeVoiceDeliverySuccess(const QString& insertedText, const AnalyticsParameters&, const QString&,
        const RecordingSession&) override
    {
        completedSuccesses << insertedText;
    }
    void offerCanceledDeliveryResult(const QString&, const RecordingSession&, const DeliveryReceipt& receipt) override
    {
        canceledOffers.push_back(receipt);
    }
    QString successDetail(const VoiceCaptureOperation&, const std::optional<QUuid>&, qint64) const override { return {}; }
    bool recordSuccessfulVoiceInput(const VoiceSuccessRecord& record) override
    {
        successes.push_back(record);
        return accountsSuccesses;
    }

    // --- Result delivery host ---------------------------------------------------------------------------
    void showDeliveryStatusHUD(const QString& title) override { deliveryStatusHUDs << title; }
    void showFallbackPanel(VoiceFallbackPanelOffer offer) override { panels.push_back(std::move(offer)); }
    void hideFallbackPanel() override { }
    const std::optional<VoiceInsertFallbackState>& voiceInsertFallbackState() const override { return fallback; }
    void setVoiceInsertFallbackState(const std::optional<VoiceInsertFallbackState>& state) override { fallback = state; }
    void setLastVoiceCaptureFeedback(const VoiceCaptureFeedbackEvent& event) override { feedback = event; }
    QString lastTranscript() const override { return lastTranscriptText; }
    QString lastCorrectedTranscript() const override { return lastCorrectedText; }
    QString lastOutput() const override { return lastOutputText; }
    void clearLastDictationTexts() override
    {
        lastTranscriptText.clear();
        lastCorrectedText.clear();
        lastOutputText.clear();
    }
    ExpressionWritebackFinalizationRegistry& expressionWritebackFinalizationRegistry() override { return registry; }
    void cancelExpressionWritebackPrewarm(const QUuid&) override { }
    std::optional<WritebackEffectKey> frozenResultTimeWritebackKey() const override { return frozenKey; }
    void setFrozenResultTimeWritebackKey(const std::optional<WritebackEffectKey>& key) override { frozenKey = key; }
    void clearPendingExpressionMouseAnchorRecapture(const QUuid&) override { }
    VoiceDeliveryForegroundAuthority voiceDeliveryForegroundAuthority() const override { return authority; }
    void setVoiceDeliveryForegroundAuthority(const VoiceDeliveryForegroundAuthority& value) override { authority = value; }
    QCoro::Task<void> awaitHandledInteractions(quint64, ExpressionWritebackDeadline, CancellationToken) override { co_return; }
    std::shared_ptr<ExpressionWritebackCoordinating> expressionWritebackCoordinator() override { return coordinator; }
    void copyTextToPrimarySelection(const QString& text) override { primarySelections << text; }
    QCoro::Task<bool> copyTextToClipboard(QString text) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (clipboardWorks)
            copied << text;
        co_return clipboardWorks;
    }
    QCoro::Task<std::optional<VoiceReinsertFailure>> typeIntoFocusedApplication(QString text) override
    {
        if (!typingWriter) {
            QCoro::Task<std::optional<VoiceReinsertFailure>> refusing = VoiceResultDeliveryHost::typeIntoFocusedApplication(text);
            co_return co_await std::move(refusing);
        }
        QCoro::Task<std::optional<VoiceReinsertFailure>> typing = VoiceReinsertTyping::type(*typingWriter, text);
        co_return co_await std::move(typing);
    }
};

} // namespace venkal::testing
