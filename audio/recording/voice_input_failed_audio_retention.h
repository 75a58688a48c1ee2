#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// Keeps copies of recordings whose processing failed, in internal test mode only, so that
// testers can listen to what the backend received. The folder stays small: at most eight
// kept recordings, none older than a day.
//
// Only files named the way this code names them ("voice-input-<ms>-<UUID>.<ext>") count
// as kept recordings; anything else a user or another tool puts in the folder is left alone.
namespace VoiceInputFailedAudioRetention {

inline constexpr int kMaximumFiles = 8;
inline constexpr qint64 kMaximumAgeSeconds = 86400;

// "Venkal/failed-audio" under the library logs folder.
QString defaultFolder();

// Copies the source into the folder and answers the copy's path; none outside internal
// test mode or on any failure. The source is never moved or changed.
std::optional<QString> retain(const QString& sourcePath, const QString& folder, bool isInternalTestMode,
                              const QDateTime& now);

// Absolute paths of the kept recordings in the folder, in no particular order; empty when
// the folder cannot be listed.
QStringList retainedFiles(const QString& folder);

}  // namespace VoiceInputFailedAudioRetention

}  // namespace venkal
