#include "platform/system/load_time_pages.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace venkal {
namespace {

// How many of the pages are in this process's page tables (the present bit of
// /proc/self/pagemap); -1 when it cannot be read.
long presentLoadTimePages(const LoadTimePages::Range& range)
{
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (!pagemap.open(QIODevice::ReadOnly))
        return -1;
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    long present = 0;
    for (std::uintptr_t at = std::uintptr_t(range.begin); at < std::uintptr_t(range.end); at += page) {
        std::uint64_t entry = 0;
        if (!pagemap.seek(qint64(at / page * sizeof entry)) || pagemap.read(reinterpret_cast<char*>(&entry), sizeof entry) != qint64(sizeof entry))
            return -1;
        present += (entry >> 63) & 1;
    }
    return present;
}

// What the start alone reads, in this test program as in the program: its relocation records,
// and the catalog's tables compiled in as the program compiles them. Each is found, given back
// (out of the page tables), and the same bytes when read again.
TEST(LoadTimePages, TheStartsOwnPagesAreGivenBackAndReadAgainUnchanged)
{
    const struct {
        const char* what;
        LoadTimePages::Range (*range)();
        std::size_t (*release)();
    } kinds[] = {
        { "relocation records", &LoadTimePages::relocationRecordPages, &LoadTimePages::releaseRelocationRecords },
        { "compiled-in resources", [] { return LoadTimePages::compiledResourcePages(":/localization"); },
            [] { return LoadTimePages::releaseCompiledResources(":/localization"); } },
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const LoadTimePages::Range range = kind.range();
        ASSERT_NE(range.begin, nullptr) << "no whole page found in a read-only segment";
        ASSERT_LT(range.begin, range.end);
        const std::vector<unsigned char> before(range.begin, range.end);
        const long pages = presentLoadTimePages(range);
        ASSERT_GT(pages, 0) << "the copy just read them";

        EXPECT_EQ(kind.release(), std::size_t(range.end - range.begin));
        EXPECT_EQ(presentLoadTimePages(range), 0);
        EXPECT_EQ(std::memcmp(before.data(), range.begin, before.size()), 0) << "read again from the file, not as zeroes";
        EXPECT_EQ(presentLoadTimePages(range), pages);
    }
}

TEST(LoadTimePages, AResourceReadAfterItsPagesWentBackIsWhole)
{
    QFile table(QStringLiteral(":/localization/manual_exact.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray first = table.readAll();
    ASSERT_GT(first.size(), 100000) << "the table, unpacked";
    table.close();
    ASSERT_GT(LoadTimePages::releaseCompiledResources(":/localization"), std::size_t(0));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(table.readAll(), first);
    // A folder the program does not hold has no pages.
    EXPECT_EQ(LoadTimePages::compiledResourcePages(":/no-such-folder").begin, nullptr);
    EXPECT_EQ(LoadTimePages::releaseCompiledResources(":/no-such-folder"), std::size_t(0));
}

} // namespace
} // namespace venkal
