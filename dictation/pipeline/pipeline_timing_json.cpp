#include "dictation/pipeline/pipeline_timing_json.h"

#include "dictation/pipeline/pipeline_timing_snapshot.h"

#include <QJsonValue>

#include <optional>

namespace venkal {

namespace {

template <class T> void insertIfPresent(QJsonObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.insert(QLatin1String(key), QJsonValue(*value));
}

void insertStepIfPresent(QJsonObject& object, const char* key, const std::optional<PipelineStepTiming>& step)
{
    if (!step)
        return;
    object.insert(QLatin1String(key),
        QJsonObject { { QStringLiteral("modelName"), step->modelName },
            { QStringLiteral("durationSeconds"), step->durationSeconds } });
}

QJsonObject clientTimingJson(const PipelineClientTimingV5& client)
{
    QJsonObject object;
    insertIfPresent(object, "hotkeyIngressToRecordingStartedSeconds", client.hotkeyIngressToRecordingStartedSeconds);
    insertIfPresent(object, "recordingStartedToStopRequestedSeconds", client.recordingStartedToStopRequestedSeconds);
    insertIfPresent(object, "recorderStoppedOffsetSeconds", client.recorderStoppedOffsetSeconds);
    insertIfPresent(object, "audioDiagnosticsDoneOffsetSeconds", client.audioDiagnosticsDoneOffsetSeconds);
    insertIfPresent(object, "audioPrepareDoneOffsetSeconds", client.audioPrepareDoneOffsetSeconds);
    insertIfPresent(object, "authTokenReadyOffsetSeconds", client.authTokenReadyOffsetSeconds);
    insertIfPresent(object, "tokenWaitDurationSeconds", client.tokenWaitDurationSeconds);
    insertIfPresent(object, "runtimePreparationWaitDurationSeconds", client.runtimePreparationWaitDurationSeconds);
    insertIfPresent(object, "authorityPreparationDurationSeconds", client.authorityPreparationDurationSeconds);
    insertIfPresent(object, "authorityPreparationOutcome", client.authorityPreparationOutcome);
    insertIfPresent(object, "anonymousPreparationDurationSeconds", client.anonymousPreparationDurationSeconds);
    insertIfPresent(object, "anonymousPreparationOutcome", client.anonymousPreparationOutcome);
    insertIfPresent(object, "multipartReadyOffsetSeconds", client.multipartReadyOffsetSeconds);
    insertIfPresent(object, "uploadStartedOffsetSeconds", client.uploadStartedOffsetSeconds);
    insertIfPresent(object, "responseReceivedOffsetSeconds", client.responseReceivedOffsetSeconds);
    insertIfPresent(object, "responseDecodedOffsetSeconds", client.responseDecodedOffsetSeconds);
    insertIfPresent(object, "deliveryGateDoneOffsetSeconds", client.deliveryGateDoneOffsetSeconds);
    insertIfPresent(object, "effectIssuedOffsetSeconds", client.effectIssuedOffsetSeconds);
    insertIfPresent(object, "insertionTerminalOffsetSeconds", client.insertionTerminalOffsetSeconds);
    return object;
}

QJsonObject serverTimingJson(const PipelineServerTimingV5& server)
{
    QJsonObject object;
    insertIfPresent(object, "requestParseMilliseconds", server.requestParseMilliseconds);
    insertIfPresent(object, "versionGateMilliseconds", server.versionGateMilliseconds);
    insertIfPresent(object, "authGateMilliseconds", server.authGateMilliseconds);
    insertIfPresent(object, "sttMilliseconds", server.sttMilliseconds);
    insertIfPresent(object, "generationMilliseconds", server.generationMilliseconds);
    insertIfPresent(object, "serverTotalMilliseconds", server.serverTotalMilliseconds);
    insertIfPresent(object, "providerAttemptCount", server.providerAttemptCount);
    insertIfPresent(object, "pipelinePath", server.pipelinePath);
    insertIfPresent(object, "generationEngine", server.generationEngine);
    insertIfPresent(object, "functionRevision", server.functionRevision);
    insertIfPresent(object, "admissionMode", server.admissionMode);
    insertIfPresent(object, "admissionJoinWaitMilliseconds", server.admissionJoinWaitMilliseconds);
    insertIfPresent(object, "admissionCompletedNoLaterThanSTT", server.admissionCompletedNoLaterThanSTT);
    return object;
}

} // namespace

QJsonObject pipelineTimingJson(const PipelineTimingSnapshot& timing)
{
    QJsonObject object;
    insertIfPresent(object, "measurementVersion", timing.measurementVersion);
    object.insert(QStringLiteral("totalDurationSeconds"), timing.totalDurationSeconds);
    insertStepIfPresent(object, "transcription", timing.transcription);
    insertStepIfPresent(object, "rewrite", timing.rewrite);
    insertStepIfPresent(object, "delivery", timing.delivery);
    insertIfPresent(object, "backendEnvironment", timing.backendEnvironment);
    insertIfPresent(object, "polishPath", timing.polishPath);
    insertIfPresent(object, "fastPathUsed", timing.fastPathUsed);
    insertIfPresent(object, "fastPathReason", timing.fastPathReason);
    insertIfPresent(object, "cloudSTTProvider", timing.cloudSTTProvider);
    if (timing.client)
        object.insert(QStringLiteral("client"), clientTimingJson(*timing.client));
    if (timing.server)
        object.insert(QStringLiteral("server"), serverTimingJson(*timing.server));
    return object;
}

} // namespace venkal
