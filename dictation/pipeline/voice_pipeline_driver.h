#pragma once

#include "app/analytics/analytics_service.h"
#include "app/localization/interface_language.h"
#include "app/recording/recording_session.h"
#include "dictation/pipeline/voice_pipeline_error.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class VoicePipelineHost;
class VoiceProcessingCancellationOwner;
struct VoiceInputAudioDiagnostics;
struct AudioInputDeviceInfo;

// One stopped recording, from the request to stop it to a delivered and accounted result:
// the body of the single tracked processing task. It ends the recording machinery and shows
// the processing state before it waits for the recorder, discards empty and early-silent
// captures, measures and prepares the file, routes it, corrects and gates the result,
// delivers it as the recording's delivery context says and records the success; every
// failure and cancellation ends in one failure path. GUI thread.
//
// After every suspension the run checks that its task is neither cancelled nor replaced:
// until the file has been measured a stale run deletes it and ends silently; from then on a
// cancellation goes to the failure path, which presents only while the run is current.
class VoicePipelineDriver {
public:
    // Short captures are measured before the discard decision.
    static constexpr double kShortCaptureLimitSeconds = 0.35;
    static constexpr double kDoubleTapCaptureLimitSeconds = 0.5;
    static constexpr double kQualityToastSeconds = 2.4;
    static constexpr double kFailureHUDSeconds = 2.6;
    // Long enough to be read; not the wait's whole length, as a toast outlives the presentation
    // it was put on (a keyring that answers brings the words, whose HUD must not say it waits).
    static constexpr double kKeyringWaitToastSeconds = 5.0;

    // The host is held weakly: once it is gone the run stops at its next step.
    static QCoro::Task<void> run(std::weak_ptr<VoicePipelineHost> host, QUuid taskID, QDateTime stopRequestedAt,
        double stopRequestedUptime, CancellationToken cancellation);
    // A kept recording of a failed dictation sent again: the same dictation (its session and
    // its field), from a copy of the kept file, which stays kept until the result is delivered.
    static QCoro::Task<void> resend(std::weak_ptr<VoicePipelineHost> host, QUuid taskID, RecordingSession session,
        QString keptRecording, CancellationToken cancellation);
    // Whether a failure keeps its recording for the person: a dictation's recognition that
    // failed (the service, the network, the sign-in), never a cancel or a silent recording.
    static bool keepsRecordingOf(const VoicePipelineError& error, const RecordingSession& session);
    // What the person reads when a recording to keep could not be kept (the system's error
    // number: a full disk is named).
    static QString unkeptRecordingText(int error, InterfaceLanguage language);
    // Told beside a failure whose recording was kept by discarding the oldest kept one.
    static QString displacedRecordingText(InterfaceLanguage language);
    // What the person reads when a kept recording could not be sent again (a full disk is named).
    static QString unsentRecordingText(int error, InterfaceLanguage language);

    static QString operationName(const VoiceCaptureOperation& operation);
    static QString processingStatusMessage(
        const VoicePipelineHost& host, const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID);
    // The per-device quality record of a measured recording.
    static void recordAudioInputQuality(VoicePipelineHost& host, const VoiceInputAudioDiagnostics& diagnostics,
        const std::optional<AudioInputDeviceInfo>& device, const RecordingSession& session);
    static void presentAudioInputQualityToastIfNeeded(
        VoicePipelineHost& host, const VoiceInputAudioDiagnostics& diagnostics, const std::optional<AudioInputDeviceInfo>& device);
    // The detail of the failure raised when the final delivery gate refuses a polished result.
    static QString finalTextUnverifiedDetail();
    // Whether a run's end may be shown: the task is not cancelled, its entry has no recorded
    // cause and the same account generation and recording, it is still the current task and
    // no other recording is in progress.
    static bool presentsTerminal(const VoiceProcessingCancellationOwner& owner, bool taskCancelled, const QUuid& taskID,
        const QUuid& recordingID, const std::optional<QUuid>& activeTaskID, const std::optional<QUuid>& activeRecordingID,
        const QUuid& accountGeneration);
    // Keeps a failed recording in internal test mode, in a private folder; the kept copy's path.
    static std::optional<QString> preserveFailedAudio(
        VoicePipelineHost& host, const QString& filePath, const VoicePipelineError& error);
};

} // namespace venkal
