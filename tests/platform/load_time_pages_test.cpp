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

// This test program's own records stand for the program's: found, given back (out of the page
// tables), and the same bytes when read again.
TEST(LoadTimePages, TheProgramsRelocationRecordsAreGivenBackAndReadAgainUnchanged)
{
    const LoadTimePages::Range range = LoadTimePages::relocationRecordPages();
    ASSERT_NE(range.begin, nullptr) << "no whole page of relocation records found in a read-only segment";
    ASSERT_LT(range.begin, range.end);
    const std::vector<unsigned char> before(range.begin, range.end);
    const long pages = presentLoadTimePages(range);
    ASSERT_GT(pages, 0) << "the copy just read them";

    EXPECT_EQ(LoadTimePages::releaseRelocationRecords(), std::size_t(range.end - range.begin));
    EXPECT_EQ(presentLoadTimePages(range), 0);
    EXPECT_EQ(std::memcmp(before.data(), range.begin, before.size()), 0) << "read again from the file, not as zeroes";
    EXPECT_EQ(presentLoadTimePages(range), pages);
}

} // namespace
} // namespace venkal
