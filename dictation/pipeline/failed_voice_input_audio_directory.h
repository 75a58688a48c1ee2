#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The folder where internal test mode keeps the recordings of failed dictations:
// "failed-audio" inside the application's log folder. Nothing when there is no usable log
// folder; the folder is not created here, the writer makes it.
std::optional<QString> failedVoiceInputAudioDirectoryURL();
// The same inside the given log folder (empty or relative gives nothing).
std::optional<QString> failedVoiceInputAudioDirectoryURL(const QString& libraryLogsFolder);

} // namespace venkal
