#include "dictation/pipeline/failed_voice_input_audio_directory.h"

#include "platform/system/files/app_folders.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(FailedVoiceInputAudioDirectory, LivesInTheLogFolderWhenThereIsOne)
{
    EXPECT_EQ(failedVoiceInputAudioDirectoryURL(QStringLiteral("/home/u/.local/state/app/logs/")),
        QStringLiteral("/home/u/.local/state/app/logs/failed-audio"));
    EXPECT_EQ(failedVoiceInputAudioDirectoryURL(QString()), std::nullopt);
    EXPECT_EQ(failedVoiceInputAudioDirectoryURL(QStringLiteral("logs")), std::nullopt);

    const std::optional<QString> standard = failedVoiceInputAudioDirectoryURL();
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(*standard, AppFolders::libraryLogs() + QStringLiteral("/failed-audio"));
    EXPECT_FALSE(QFileInfo::exists(*standard)) << "the folder is made by its writer, not here";
}

} // namespace
} // namespace venkal
