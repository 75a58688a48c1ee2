#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>

namespace venkal {

// One measured span of a voice run: what it measured and how long it took.
struct PipelineStepTiming {
    QString modelName;
    double durationSeconds = 0;

    bool operator==(const PipelineStepTiming&) const = default;
};

// Client marks of one run, in seconds from the stop request (system uptime).
struct PipelineClientTimingV5 {
    std::optional<double> hotkeyIngressToRecordingStartedSeconds;
    std::optional<double> recordingStartedToStopRequestedSeconds;
    std::optional<double> recorderStoppedOffsetSeconds;
    std::optional<double> audioDiagnosticsDoneOffsetSeconds;
    std::optional<double> audioPrepareDoneOffsetSeconds;
    std::optional<double> authTokenReadyOffsetSeconds;
    std::optional<double> tokenWaitDurationSeconds;
    std::optional<double> runtimePreparationWaitDurationSeconds;
    std::optional<double> authorityPreparationDurationSeconds;
    std::optional<QString> authorityPreparationOutcome;
    std::optional<double> anonymousPreparationDurationSeconds;
    std::optional<QString> anonymousPreparationOutcome;
    std::optional<double> multipartReadyOffsetSeconds;
    std::optional<double> uploadStartedOffsetSeconds;
    std::optional<double> responseReceivedOffsetSeconds;
    std::optional<double> responseDecodedOffsetSeconds;
    std::optional<double> deliveryGateDoneOffsetSeconds;
    std::optional<double> effectIssuedOffsetSeconds;
    std::optional<double> insertionTerminalOffsetSeconds;

    bool operator==(const PipelineClientTimingV5&) const = default;
};

// Server stage timings of one run.
struct PipelineServerTimingV5 {
    std::optional<qint64> requestParseMilliseconds;
    std::optional<qint64> versionGateMilliseconds;
    std::optional<qint64> authGateMilliseconds;
    std::optional<qint64> sttMilliseconds;
    std::optional<qint64> generationMilliseconds;
    std::optional<qint64> serverTotalMilliseconds;
    std::optional<qint64> providerAttemptCount;
    std::optional<QString> pipelinePath;
    std::optional<QString> generationEngine;
    std::optional<QString> functionRevision;
    std::optional<QString> admissionMode;
    std::optional<qint64> admissionJoinWaitMilliseconds;
    std::optional<bool> admissionCompletedNoLaterThanSTT;

    bool operator==(const PipelineServerTimingV5&) const = default;
};

// The timings of one voice run. Version 5 measures client marks from the stop request on the
// uptime clock; version 4 uses wall-clock dates. Every duration is clamped at 0.
struct PipelineTimingSnapshot {
    std::optional<int> measurementVersion;
    double totalDurationSeconds = 0;
    std::optional<PipelineStepTiming> transcription;
    std::optional<PipelineStepTiming> rewrite;
    std::optional<PipelineStepTiming> delivery;
    std::optional<QString> backendEnvironment;
    std::optional<QString> polishPath;
    std::optional<bool> fastPathUsed;
    std::optional<QString> fastPathReason;
    std::optional<QString> cloudSTTProvider;
    std::optional<PipelineClientTimingV5> client;
    std::optional<PipelineServerTimingV5> server;

    // Speech recognition as the server measured it ("cloud_stt", its milliseconds, zero
    // included), else the client's transcription step; a negative server value falls back.
    std::optional<PipelineStepTiming> serverSTT() const;
    // Generation as the server measured it ("generation"), else the client's rewrite step.
    std::optional<PipelineStepTiming> serverGeneration() const;

    bool operator==(const PipelineTimingSnapshot&) const = default;
};

// The members of the timings, in order, for their packed form in History (platform/system/compact_fields.h).
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, PipelineStepTiming>
void compactFields(Record& r, Fields& f)
{
    f(r.modelName);
    f(r.durationSeconds);
}
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, PipelineClientTimingV5>
void compactFields(Record& r, Fields& f)
{
    f(r.hotkeyIngressToRecordingStartedSeconds);
    f(r.recordingStartedToStopRequestedSeconds);
    f(r.recorderStoppedOffsetSeconds);
    f(r.audioDiagnosticsDoneOffsetSeconds);
    f(r.audioPrepareDoneOffsetSeconds);
    f(r.authTokenReadyOffsetSeconds);
    f(r.tokenWaitDurationSeconds);
    f(r.runtimePreparationWaitDurationSeconds);
    f(r.authorityPreparationDurationSeconds);
    f(r.authorityPreparationOutcome);
    f(r.anonymousPreparationDurationSeconds);
    f(r.anonymousPreparationOutcome);
    f(r.multipartReadyOffsetSeconds);
    f(r.uploadStartedOffsetSeconds);
    f(r.responseReceivedOffsetSeconds);
    f(r.responseDecodedOffsetSeconds);
    f(r.deliveryGateDoneOffsetSeconds);
    f(r.effectIssuedOffsetSeconds);
    f(r.insertionTerminalOffsetSeconds);
}
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, PipelineServerTimingV5>
void compactFields(Record& r, Fields& f)
{
    f(r.requestParseMilliseconds);
    f(r.versionGateMilliseconds);
    f(r.authGateMilliseconds);
    f(r.sttMilliseconds);
    f(r.generationMilliseconds);
    f(r.serverTotalMilliseconds);
    f(r.providerAttemptCount);
    f(r.pipelinePath);
    f(r.generationEngine);
    f(r.functionRevision);
    f(r.admissionMode);
    f(r.admissionJoinWaitMilliseconds);
    f(r.admissionCompletedNoLaterThanSTT);
}
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, PipelineTimingSnapshot>
void compactFields(Record& r, Fields& f)
{
    f(r.measurementVersion);
    f(r.totalDurationSeconds);
    f(r.transcription);
    f(r.rewrite);
    f(r.delivery);
    f(r.backendEnvironment);
    f(r.polishPath);
    f(r.fastPathUsed);
    f(r.fastPathReason);
    f(r.cloudSTTProvider);
    f(r.client);
    f(r.server);
}

} // namespace venkal
