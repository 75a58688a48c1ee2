#include "audio/recording/recording_temp_files.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "platform/session/desktop_appearance.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

std::atomic<int> compiledPatterns { 0 };

}  // namespace

// Every text pattern Qt compiles goes through the pattern library's compile call. This one, in
// the test program, comes first for Qt's calls: it counts them and hands each to the library's.
extern "C" __attribute__((visibility("default"))) void* pcre2_compile_16(
    const void* pattern, std::size_t length, std::uint32_t options, int* error, std::size_t* offset, void* context)
{
    using Compile = void* (*)(const void*, std::size_t, std::uint32_t, int*, std::size_t*, void*);
    static const auto library = reinterpret_cast<Compile>(::dlsym(RTLD_NEXT, "pcre2_compile_16"));
    ++compiledPatterns;
    return library ? library(pattern, length, options, error, offset, context) : nullptr;
}

namespace venkal {
namespace {

// What a start reads on its way to the window is read without a text pattern: one pattern
// matched compiles it to machine code and reads the pattern library's compiler in, some 0.4 MiB
// of the start's resident memory.
TEST(StartUpNames, AreReadWithoutCompilingATextPattern)
{
    // The count sees the patterns Qt compiles.
    const int unseen = compiledPatterns;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^counted-[0-9]+$")).match(QStringLiteral("counted-1")).hasMatch());
    ASSERT_EQ(compiledPatterns - unseen, 1) << "the count does not see the patterns Qt compiles";

    QTemporaryDir temporary;
    const QString identifier = QStringLiteral("Acme.App");
    for (const QString& name : { RecordingTempFiles::newRecordingURL(temporary.path(), identifier),
             temporary.filePath(QStringLiteral("someone-else.wav")) }) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* read;
        std::function<void()> run;
    } cases[] = {
        { "the folder of the account's kept recordings",
            [] { static_cast<void>(FailedRecordingStore::accountFolderName(QStringLiteral("guest/1 ü"))); } },
        { "the left-over recordings in the shared temporary folder",
            [&] { EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(temporary.path(), identifier, [] { return false; }), 1); } },
        { "the desktop's theme name", [] { EXPECT_EQ(DesktopAppearance::schemeOfGtkTheme(QStringLiteral("Arc-Dark_x y")), DesktopColorScheme::dark); } },
    };
    for (const auto& c : cases) {
        const int before = compiledPatterns;
        c.run();
        EXPECT_EQ(compiledPatterns - before, 0) << c.read << " compiled a text pattern";
    }
}

}  // namespace
}  // namespace venkal
