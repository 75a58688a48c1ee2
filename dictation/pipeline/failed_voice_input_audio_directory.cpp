#include "dictation/pipeline/failed_voice_input_audio_directory.h"

#include "platform/system/files/app_folders.h"

#include <QDir>

namespace venkal {

std::optional<QString> failedVoiceInputAudioDirectoryURL()
{
    return failedVoiceInputAudioDirectoryURL(AppFolders::libraryLogs());
}

std::optional<QString> failedVoiceInputAudioDirectoryURL(const QString& libraryLogsFolder)
{
    // A relative folder would land wherever the process happens to run.
    if (libraryLogsFolder.isEmpty() || !QDir::isAbsolutePath(libraryLogsFolder))
        return std::nullopt;
    return QDir::cleanPath(libraryLogsFolder) + QStringLiteral("/failed-audio");
}

} // namespace venkal
