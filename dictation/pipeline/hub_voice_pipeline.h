#pragma once

#include "audio/analysis/audio_processing_duration.h"
#include "app/recording/voice_instruction_content.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QObject;

namespace venkal {

class AppState;
class KeptRecordingsNotifier;
class InteractionAnchorRecordingService;
class RecordingControlService;
class VoiceProcessingCancellationOwner;
class VoiceRouteError;
struct FirebaseLocalDataScope;
struct ProcessedCapturedAudioResult;
struct RecordingSession;

// The Smart Actions panel's spoken instruction, which a feature above the pipeline serves: which
// recordings are one, the panel's own processing and reset, and the run of a prepared recording.
// `transcribe` sends the recording for the session it is given as an instruction the user never
// sees ("internal_instruction"). Without a route no recording is one.
struct HubVoiceInstructionRoute {
    using Transcriber = std::function<QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>>(RecordingSession session)>;
    std::function<bool(const RecordingSession& session)> accepts;
    std::function<std::optional<VoiceInstructionContent>(const RecordingSession& session)> content;
    std::function<void(const QUuid& agentID)> presentProcessing;
    std::function<void()> resetRecordingState;
    // The instruction's recording was cancelled (Escape, the panel's own cancel) before it
    // was processed: the panel is the person's again.
    std::function<void(const QUuid& agentID)> recordingCancelled;
    // The instruction failed after it was recorded, for this reason (told in its own HUD).
    std::function<void(const QString& message)> failed;
    std::function<QCoro::Task<std::optional<VoiceRouteError>>(RecordingSession session, QDateTime pipelineStartedAt,
        double recordingDuration, std::optional<AudioProcessingDuration> audioProcessingDuration, Transcriber transcribe)>
        process;
};
// The hub's one route; a later call replaces it.
void setHubVoiceInstructionRoute(AppState& hub, HubVoiceInstructionRoute route);
// Tells the route that the recording of an instruction of that assistant was cancelled.
void tellHubVoiceInstructionRecordingCancelled(AppState& hub, const QUuid& agentID);

// The dictation pipeline on the application's hub: the body of the single tracked
// processing task that recording control starts when a recording stops. The hub's
// pipeline state (delivery registry, writeback coordinator, fallback offer) lives in an
// object the hub owns, so a run that outlives the hub stops at its next step.
QCoro::Task<void> runHubVoicePipeline(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors, QUuid taskID,
    QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation);
// The kept recording of a failed dictation sent again, as the tracked processing task's work.
QCoro::Task<void> resendHubFailedRecording(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors, QUuid taskID,
    RecordingSession session, CancellationToken cancellation);

// What the recording's delivery would otherwise make inside its writeback window (the writer
// over the desktop, its X connections and the clipboard's counter, the coordinator), made
// while the user speaks; once a hub.
void prepareHubVoiceDelivery(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors);

// The recordings an earlier run kept for the current account: the newest that can be sent
// again is offered in the fallback panel, with "Send again" and "Discard".
void offerHubKeptRecordings(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors);

// The account's data scope is set: the kept recordings of the data it takes over (its
// migration source) and those of the folder of no account move into its own folder, so that
// they are offered, listed and bounded there; once the program runs, the newest that can be
// sent is offered.
void takeOverHubKeptRecordings(AppState& hub, const FirebaseLocalDataScope& scope);

// A recording an earlier run left in the temporary folder (killed or asked to quit while it was
// recorded or processed): kept with the account it was spoken for when it holds sound. True
// when the sweep must leave it (kept, or sound that could not be kept); may run off the GUI
// thread. Once the sweep is done, offerHubLeftoverRecordings tells History and offers them.
bool keepHubLeftoverRecording(const QString& recordingPath);
void offerHubLeftoverRecordings(AppState& hub);

// Keeps a take whose account went while it was recorded, for whoever is signed in next (see
// the pipeline's keep), and tells History; false when it could not be kept.
bool keepHubRecording(AppState& hub, const QString& filePath, const RecordingSession& session);

// The current account's kept recordings, newest first, for History.
struct HubKeptRecording {
    QUuid id;
    QDateTime recordedAt;
    // False when what it was for cannot be sent by this build: listed to discard all the same,
    // never holding one of the places out of the person's reach.
    bool canBeSent = true;
    // Sent again while the start still reads the earlier runs' History records: it goes once
    // they are read.
    bool waitsToBeSent = false;
};
QList<HubKeptRecording> hubKeptRecordings(AppState& hub);
// The wait of a kept recording sent again before the start read those records: a child of the
// hub's EarlierRunsHistoryRecovery by this name while it lasts.
QString hubKeptRecordingWaitName(const QUuid& id);
// That wait among `waits`' children while it lasts; null otherwise.
QObject* hubKeptRecordingWait(const QObject& waits, const QUuid& id);
// Something is being recorded or processed (a panel left for the person aside).
bool hubTakeUnderWay(AppState& hub);
// `then` once nothing is being recorded or processed (at once when nothing is), unless
// `context` goes first. A turn later than the change that freed it: the task that ended still
// clears its own slot.
void whenHubVoiceIsIdle(AppState& hub, QObject* context, std::function<void()> then);
// A panel of a feature above the pipeline (a voice command's preview waiting for its
// confirmation) that holds what the person must act on: while `awaitsThePerson` answers true,
// nothing in the line and no start's offer takes the screen. `changed` is connected, with the
// wait as its context, to whatever tells that the answer may have changed. Gone with `panel`.
void addHubVoicePanelThatAwaitsThePerson(AppState& hub, QObject& panel, std::function<bool()> awaitsThePerson,
    std::function<void(QObject& context, std::function<void()> changed)> whenChanged);
// History's "Send again" and "Discard" of one of them.
void sendHubKeptRecordingAgain(AppState& hub, const QUuid& id);
void discardHubKeptRecording(AppState& hub, const QUuid& id);
// The Cancel of a kept recording's wait to be sent (either wait, from its card or History's
// row): the take stays kept and offered, its card goes. Nothing when it does not wait.
void cancelHubKeptRecordingWait(AppState& hub, const QUuid& id);
// Changes whenever a recording is kept, sent or discarded.
KeptRecordingsNotifier& hubKeptRecordingsNotifier(AppState& hub);

// The cancel of a result-time writeback reaches the coordinator, when the hub has made one.
void cancelHubExpressionWriteback(AppState& hub, const QUuid& sessionID, quint64 generation);

} // namespace venkal
