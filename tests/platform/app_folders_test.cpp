#include "platform/system/files/app_folders.h"
#include "platform/system/process/info_dictionary.h"

#include <QDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The test main points every XDG folder into one temporary root; nothing the folders
// name may escape it, or tests would write into the real profile.
TEST(AppFolders, EveryFolderLandsUnderTheTemporaryXdgFolders)
{
    const QString bundle = InfoDictionary::main().bundleIdentifier().value_or(QString());
    const struct {
        const char* name;
        QString path;
        const char* variable;
        QString suffix;
    } folders[] = {
        { "applicationSupport", AppFolders::applicationSupport(), "XDG_DATA_HOME", QString() },
        { "libraryLogs", AppFolders::libraryLogs(), "XDG_STATE_HOME",
            QLatin1Char('/') + bundle + QStringLiteral("/logs") },
        { "defaultsFolder", AppFolders::defaultsFolder(), "XDG_CONFIG_HOME", QLatin1Char('/') + bundle },
        { "temporary", AppFolders::temporary(), "TMPDIR", QString() },
    };
    for (const auto& folder : folders) {
        const QString root = QDir::cleanPath(qEnvironmentVariable(folder.variable));
        ASSERT_FALSE(root.isEmpty()) << folder.variable;
        EXPECT_EQ(QDir::cleanPath(folder.path), root + folder.suffix) << folder.name;
    }
}

} // namespace
} // namespace venkal
