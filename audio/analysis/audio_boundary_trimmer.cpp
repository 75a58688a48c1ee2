#include "audio/analysis/audio_boundary_trimmer.h"

#include "audio/recording/recorded_audio_file.h"
#include "platform/system/tasks/program_pool.h"

#include <QCoro/QCoroFuture>

#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace venkal::AudioBoundaryTrimmer {

Q_LOGGING_CATEGORY(lcBoundaryTrimmer, "AudioBoundaryTrimmer")

namespace {

int64_t durationMilliseconds(int64_t frameCount, double sampleRate)
{
    if (frameCount <= 0 || !(sampleRate > 0))
        return 0;
    // std::llround rounds halves away from zero.
    return std::llround(static_cast<double>(frameCount) / sampleRate * 1000.0);
}

std::optional<int64_t> audioDurationMilliseconds(const QString& filePath)
{
    auto file = RecordedAudioFile::open(filePath);
    if (!file)
        return std::nullopt;
    const auto& opened = *file;
    if (opened->sampleRate() <= 0 || opened->frames() <= 0)
        return std::nullopt;
    return durationMilliseconds(opened->frames(), opened->sampleRate());
}

}  // namespace

AudioBoundaryTrimResult prepare(const QString& filePath)
{
    AudioBoundaryTrimResult result;
    result.sourceFilePath = filePath;
    result.processedFilePath = filePath;
    if (const auto duration = audioDurationMilliseconds(filePath)) {
        result.outcome = AudioBoundaryTrimOutcome::unchangedSourcePreserved;
        result.originalDurationMilliseconds = duration;
        result.processedDurationMilliseconds = duration;
        return result;
    }
    qCCritical(lcBoundaryTrimmer).noquote()
        << QStringLiteral("source_preserving_audio_prepare_failed file=%1").arg(QFileInfo(filePath).fileName());
    result.outcome = AudioBoundaryTrimOutcome::failed;
    return result;
}

QCoro::Task<AudioBoundaryTrimResult> prepareInBackground(QString filePath)
{
    auto promise = std::make_shared<QPromise<AudioBoundaryTrimResult>>();
    QFuture<AudioBoundaryTrimResult> future = promise->future();
    promise->start();
    programPool()->start([promise, filePath] {
        promise->addResult(prepare(filePath));
        promise->finish();
    });
    co_return co_await future;
}

}  // namespace venkal::AudioBoundaryTrimmer
