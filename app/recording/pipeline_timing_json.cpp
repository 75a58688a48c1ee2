#include "app/recording/pipeline_timing_json.h"

#include "app/recording/pipeline_timing_snapshot.h"

#include <QJsonValue>

#include <limits>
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


// Reads the optional fields of one record in turn; the first failure is kept and the rest is
// skipped.
struct FieldReader {
    const QJsonObject& object;
    QString path;
    std::optional<JsonDecodingError> error;

    template <class T, class Read> void optional(std::optional<T>& field, const char* key, Read&& read)
    {
        if (error)
            return;
        auto value = json::readOptional(object, QLatin1String(key), path, std::forward<Read>(read));
        if (!value)
            error = value.error();
        else
            field = std::move(*value);
    }
    void seconds(std::optional<double>& field, const char* key) { optional(field, key, json::readDouble); }
    void milliseconds(std::optional<qint64>& field, const char* key) { optional(field, key, json::readInt64); }
    void text(std::optional<QString>& field, const char* key) { optional(field, key, json::readString); }
};

JsonResult<PipelineStepTiming> decodeStep(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    JsonResult<QString> name = json::readRequired(*object, QStringLiteral("modelName"), path, json::readString);
    if (!name)
        return Unexpected { name.error() };
    const JsonResult<double> duration = json::readRequired(*object, QStringLiteral("durationSeconds"), path, json::readDouble);
    if (!duration)
        return Unexpected { duration.error() };
    return PipelineStepTiming { std::move(*name), *duration };
}

JsonResult<PipelineClientTimingV5> decodeClient(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    PipelineClientTimingV5 client;
    FieldReader read { *object, path, std::nullopt };
    read.seconds(client.hotkeyIngressToRecordingStartedSeconds, "hotkeyIngressToRecordingStartedSeconds");
    read.seconds(client.recordingStartedToStopRequestedSeconds, "recordingStartedToStopRequestedSeconds");
    read.seconds(client.recorderStoppedOffsetSeconds, "recorderStoppedOffsetSeconds");
    read.seconds(client.audioDiagnosticsDoneOffsetSeconds, "audioDiagnosticsDoneOffsetSeconds");
    read.seconds(client.audioPrepareDoneOffsetSeconds, "audioPrepareDoneOffsetSeconds");
    read.seconds(client.authTokenReadyOffsetSeconds, "authTokenReadyOffsetSeconds");
    read.seconds(client.tokenWaitDurationSeconds, "tokenWaitDurationSeconds");
    read.seconds(client.runtimePreparationWaitDurationSeconds, "runtimePreparationWaitDurationSeconds");
    read.seconds(client.authorityPreparationDurationSeconds, "authorityPreparationDurationSeconds");
    read.text(client.authorityPreparationOutcome, "authorityPreparationOutcome");
    read.seconds(client.anonymousPreparationDurationSeconds, "anonymousPreparationDurationSeconds");
    read.text(client.anonymousPreparationOutcome, "anonymousPreparationOutcome");
    read.seconds(client.multipartReadyOffsetSeconds, "multipartReadyOffsetSeconds");
    read.seconds(client.uploadStartedOffsetSeconds, "uploadStartedOffsetSeconds");
    read.seconds(client.responseReceivedOffsetSeconds, "responseReceivedOffsetSeconds");
    read.seconds(client.responseDecodedOffsetSeconds, "responseDecodedOffsetSeconds");
    read.seconds(client.deliveryGateDoneOffsetSeconds, "deliveryGateDoneOffsetSeconds");
    read.seconds(client.effectIssuedOffsetSeconds, "effectIssuedOffsetSeconds");
    read.seconds(client.insertionTerminalOffsetSeconds, "insertionTerminalOffsetSeconds");
    if (read.error)
        return Unexpected { *read.error };
    return client;
}

JsonResult<PipelineServerTimingV5> decodeServer(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    PipelineServerTimingV5 server;
    FieldReader read { *object, path, std::nullopt };
    read.milliseconds(server.requestParseMilliseconds, "requestParseMilliseconds");
    read.milliseconds(server.versionGateMilliseconds, "versionGateMilliseconds");
    read.milliseconds(server.authGateMilliseconds, "authGateMilliseconds");
    read.milliseconds(server.sttMilliseconds, "sttMilliseconds");
    read.milliseconds(server.generationMilliseconds, "generationMilliseconds");
    read.milliseconds(server.serverTotalMilliseconds, "serverTotalMilliseconds");
    read.milliseconds(server.providerAttemptCount, "providerAttemptCount");
    read.text(server.pipelinePath, "pipelinePath");
    read.text(server.generationEngine, "generationEngine");
    read.text(server.functionRevision, "functionRevision");
    read.text(server.admissionMode, "admissionMode");
    read.milliseconds(server.admissionJoinWaitMilliseconds, "admissionJoinWaitMilliseconds");
    read.optional(server.admissionCompletedNoLaterThanSTT, "admissionCompletedNoLaterThanSTT", json::readBool);
    if (read.error)
        return Unexpected { *read.error };
    return server;
}

JsonResult<int> readVersion(const QJsonValue& value, const QString& path)
{
    const JsonResult<qint64> number = json::readInt64(value, path);
    if (!number)
        return Unexpected { number.error() };
    if (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return Unexpected { json::dataCorrupted(path, QStringLiteral("The version does not fit an integer.")) };
    return int(*number);
}

std::optional<PipelineStepTiming> serverStep(
    const std::optional<qint64>& milliseconds, const char* name, const std::optional<PipelineStepTiming>& fallback)
{
    if (milliseconds && *milliseconds >= 0)
        return PipelineStepTiming { QString::fromLatin1(name), double(*milliseconds) / 1000.0 };
    return fallback;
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

std::optional<PipelineStepTiming> PipelineTimingSnapshot::serverSTT() const
{
    return serverStep(server ? server->sttMilliseconds : std::nullopt, "cloud_stt", transcription);
}

std::optional<PipelineStepTiming> PipelineTimingSnapshot::serverGeneration() const
{
    return serverStep(server ? server->generationMilliseconds : std::nullopt, "generation", rewrite);
}

JsonResult<PipelineTimingSnapshot> decodePipelineTiming(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    PipelineTimingSnapshot timing;
    const JsonResult<double> total
        = json::readRequired(*object, QStringLiteral("totalDurationSeconds"), path, json::readDouble);
    if (!total)
        return Unexpected { total.error() };
    timing.totalDurationSeconds = *total;
    FieldReader read { *object, path, std::nullopt };
    read.optional(timing.measurementVersion, "measurementVersion", readVersion);
    read.optional(timing.transcription, "transcription", decodeStep);
    read.optional(timing.rewrite, "rewrite", decodeStep);
    read.optional(timing.delivery, "delivery", decodeStep);
    read.text(timing.backendEnvironment, "backendEnvironment");
    read.text(timing.polishPath, "polishPath");
    read.optional(timing.fastPathUsed, "fastPathUsed", json::readBool);
    read.text(timing.fastPathReason, "fastPathReason");
    read.text(timing.cloudSTTProvider, "cloudSTTProvider");
    read.optional(timing.client, "client", decodeClient);
    read.optional(timing.server, "server", decodeServer);
    if (read.error)
        return Unexpected { *read.error };
    return timing;
}

} // namespace venkal
