#pragma once

#include "platform/system/cancellation_token.h"

#include <QDateTime>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace venkal {

class AppState;
class InteractionAnchorRecordingService;
class RecordingControlService;
class VoiceProcessingCancellationOwner;

// The dictation pipeline on the application's hub: the body of the single tracked
// processing task that recording control starts when a recording stops. The hub's
// pipeline state (delivery registry, writeback coordinator, fallback offer) lives in an
// object the hub owns, so a run that outlives the hub stops at its next step.
QCoro::Task<void> runHubVoicePipeline(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors, QUuid taskID,
    QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation);

// The cancel of a result-time writeback reaches the coordinator, when the hub has made one.
void cancelHubExpressionWriteback(AppState& hub, const QUuid& sessionID, quint64 generation);

} // namespace venkal
