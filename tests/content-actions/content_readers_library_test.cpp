// The readers' module as the content actions load it: found where the build put it, and a
// missing or broken one answered as unavailable instead of a crash.

#include "content-actions/content_readers_library.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ContentReadersLibraryTest, TheProgramsModuleIsFoundAndComplete)
{
    const ContentReadersLibrary& library = ContentReadersLibrary::shared();
    EXPECT_TRUE(library.isLoaded()) << library.error().toStdString();
    EXPECT_TRUE(library.error().isEmpty());
    EXPECT_EQ(&library, &ContentReadersLibrary::shared());
}

TEST(ContentReadersLibraryTest, AMissingOrBrokenModuleAnswersUnavailable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModule = folder.filePath(QStringLiteral("libvenkal-content-readers.so"));
    QFile file(notAModule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    file.close();

    for (const QString& path : { folder.filePath(QStringLiteral("missing/libvenkal-content-readers.so")), notAModule }) {
        const ContentReadersLibrary library = ContentReadersLibrary::load(path);
        EXPECT_FALSE(library.isLoaded()) << path.toStdString();
        EXPECT_TRUE(library.error().contains(path)) << library.error().toStdString();

        bool pageDelivered = false;
        EXPECT_EQ(library.pdfPages("%PDF-1.4", [&](const QString&) { return pageDelivered = true; }),
            ContentReadersLibrary::PdfReading::unreadable);
        EXPECT_FALSE(pageDelivered);
        const uchar pixels[4] = { 0, 255, 255, 0 };
        EXPECT_FALSE(library.recognise(pixels, 2, 2, 2));
        EXPECT_FALSE(library.language("Dies ist ein deutscher Satz."));
    }
}

} // namespace
} // namespace venkal
