#pragma once

#include "audio/analysis/audio_boundary_trim_result.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace venkal {

// Prepares a stopped recording for upload. Preparation preserves the source: it measures
// the file and hands it back unchanged, so the upload is exactly what was recorded.
namespace AudioBoundaryTrimmer {

// Never fails: an unreadable or empty file gives the `failed` outcome with the source as
// the file to upload.
AudioBoundaryTrimResult prepare(const QString& filePath);

// The same, read on a worker thread while the caller waits.
QCoro::Task<AudioBoundaryTrimResult> prepareInBackground(QString filePath);

}  // namespace AudioBoundaryTrimmer

}  // namespace venkal
