#include "audio/analysis/audio_boundary_trim_result.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace venkal {

Q_LOGGING_CATEGORY(lcBoundaryTrimResult, "AudioBoundaryTrimmer")

QString rawValue(AudioBoundaryTrimOutcome outcome)
{
    switch (outcome) {
    case AudioBoundaryTrimOutcome::trimmed:
        return QStringLiteral("trimmed");
    case AudioBoundaryTrimOutcome::unchangedSourcePreserved:
        return QStringLiteral("unchanged_source_preserved");
    case AudioBoundaryTrimOutcome::unchangedNoConfidentSpeech:
        return QStringLiteral("unchanged_no_confident_speech");
    case AudioBoundaryTrimOutcome::unchangedInsufficientTrim:
        return QStringLiteral("unchanged_insufficient_trim");
    case AudioBoundaryTrimOutcome::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

std::optional<AudioProcessingDuration> AudioBoundaryTrimResult::audioProcessingDuration() const
{
    if (!originalDurationMilliseconds || !processedDurationMilliseconds)
        return std::nullopt;
    const double original = static_cast<double>(*originalDurationMilliseconds) / 1000.0;
    const double processed = static_cast<double>(*processedDurationMilliseconds) / 1000.0;
    const double originalSeconds = original > 0 ? original : 0;
    const double processedSeconds = std::min(processed > 0 ? processed : 0, originalSeconds);
    return AudioProcessingDuration {originalSeconds, processedSeconds};
}

void AudioBoundaryTrimResult::cleanup() const
{
    if (!ownsProcessedFile || processedFilePath.isEmpty() || processedFilePath == sourceFilePath)
        return;
    const QByteArray path = QFile::encodeName(processedFilePath);
    if (std::remove(path.constData()) == 0 || errno == ENOENT)
        return;
    qCCritical(lcBoundaryTrimResult).noquote()
        << QStringLiteral("trimmed_audio_cleanup_failed file=%1 error=%2")
               .arg(QFileInfo(processedFilePath).fileName(), QString::fromLocal8Bit(strerror(errno)));
}

}  // namespace venkal
