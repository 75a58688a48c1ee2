#include "dictation/pipeline/pipeline_timing_json.h"

#include "dictation/pipeline/pipeline_timing_snapshot.h"

#include <QJsonValue>

#include <optional>

namespace venkal {

namespace {

template <class T> void insertTimingIfPresent(QJsonObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.insert(QLatin1String(key), QJsonValue(*value));
}

void insertTimingStepIfPresent(QJsonObject& object, const char* key, const std::optional<PipelineStepTiming>& step)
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
    insertTimingIfPresent(object, "hotkeyIngressToRecordingStartedSeconds", client.hotkeyIngressToRecordingStartedSeconds);
    insertTimingIfPresent(object, "recordingStartedToStopRequestedSeconds", client.recordingStartedToStopRequestedSeconds);
    insertTimingIfPresent(object, "recorderStoppedOffsetSeconds", client.recorderStoppedOffsetSeconds);
    insertTimingIfPresent(object, "audioDiagnosticsDoneOffsetSeconds", client.audioDiagnosticsDoneOffsetSeconds);
    insertTimingIfPresent(object, "audioPrepareDoneOffsetSeconds", client.audioPrepareDoneOffsetSeconds);
    insertTimingIfPresent(object, "authTokenReadyOffsetSeconds", client.authTokenReadyOffsetSeconds);
    insertTimingIfPresent(object, "tokenWaitDurationSeconds", client.tokenWaitDurationSeconds);
    insertTimingIfPresent(object, "runtimePreparationWaitDurationSeconds", client.runtimePreparationWaitDurationSeconds);
    insertTimingIfPresent(object, "authorityPreparationDurationSeconds", client.authorityPreparationDurationSeconds);
    insertTimingIfPresent(object, "authorityPreparationOutcome", client.authorityPreparationOutcome);
    insertTimingIfPresent(object, "anonymousPreparationDurationSeconds", client.anonymousPreparationDurationSeconds);
    insertTimingIfPresent(object, "anonymousPreparationOutcome", client.anonymousPreparationOutcome);
    insertTimingIfPresent(object, "multipartReadyOffsetSeconds", client.multipartReadyOffsetSeconds);
    insertTimingIfPresent(object, "uploadStartedOffsetSeconds", client.uploadStartedOffsetSeconds);
    insertTimingIfPresent(object, "responseReceivedOffsetSeconds", client.responseReceivedOffsetSeconds);
    insertTimingIfPresent(object, "responseDecodedOffsetSeconds", client.responseDecodedOffsetSeconds);
    insertTimingIfPresent(object, "deliveryGateDoneOffsetSeconds", client.deliveryGateDoneOffsetSeconds);
    insertTimingIfPresent(object, "effectIssuedOffsetSeconds", client.effectIssuedOffsetSeconds);
    insertTimingIfPresent(object, "insertionTerminalOffsetSeconds", client.insertionTerminalOffsetSeconds);
    return object;
}

QJsonObject serverTimingJson(const PipelineServerTimingV5& server)
{
    QJsonObject object;
    insertTimingIfPresent(object, "requestParseMilliseconds", server.requestParseMilliseconds);
    insertTimingIfPresent(object, "versionGateMilliseconds", server.versionGateMilliseconds);
    insertTimingIfPresent(object, "authGateMilliseconds", server.authGateMilliseconds);
    insertTimingIfPresent(object, "sttMilliseconds", server.sttMilliseconds);
    insertTimingIfPresent(object, "generationMilliseconds", server.generationMilliseconds);
    insertTimingIfPresent(object, "serverTotalMilliseconds", server.serverTotalMilliseconds);
    insertTimingIfPresent(object, "providerAttemptCount", server.providerAttemptCount);
    insertTimingIfPresent(object, "pipelinePath", server.pipelinePath);
    insertTimingIfPresent(object, "generationEngine", server.generationEngine);
    insertTimingIfPresent(object, "functionRevision", server.functionRevision);
    insertTimingIfPresent(object, "admissionMode", server.admissionMode);
    insertTimingIfPresent(object, "admissionJoinWaitMilliseconds", server.admissionJoinWaitMilliseconds);
    insertTimingIfPresent(object, "admissionCompletedNoLaterThanSTT", server.admissionCompletedNoLaterThanSTT);
    return object;
}

} // namespace

QJsonObject pipelineTimingJson(const PipelineTimingSnapshot& timing)
{
    QJsonObject object;
    insertTimingIfPresent(object, "measurementVersion", timing.measurementVersion);
    object.insert(QStringLiteral("totalDurationSeconds"), timing.totalDurationSeconds);
    insertTimingStepIfPresent(object, "transcription", timing.transcription);
    insertTimingStepIfPresent(object, "rewrite", timing.rewrite);
    insertTimingStepIfPresent(object, "delivery", timing.delivery);
    insertTimingIfPresent(object, "backendEnvironment", timing.backendEnvironment);
    insertTimingIfPresent(object, "polishPath", timing.polishPath);
    insertTimingIfPresent(object, "fastPathUsed", timing.fastPathUsed);
    insertTimingIfPresent(object, "fastPathReason", timing.fastPathReason);
    insertTimingIfPresent(object, "cloudSTTProvider", timing.cloudSTTProvider);
    if (timing.client)
        object.insert(QStringLiteral("client"), clientTimingJson(*timing.client));
    if (timing.server)
        object.insert(QStringLiteral("server"), serverTimingJson(*timing.server));
    return object;
}

} // namespace venkal
