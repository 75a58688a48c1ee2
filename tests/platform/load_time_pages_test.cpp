#include "platform/system/process/load_time_pages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QResource>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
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

long presentLoadTimePages(const std::vector<LoadTimePages::Range>& ranges)
{
    long present = 0;
    for (const auto& range : ranges)
        present += presentLoadTimePages(range);
    return present;
}

bool containedInLoadTimePages(const std::vector<LoadTimePages::Range>& ranges, const unsigned char* begin, const unsigned char* end)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) { return begin >= range.begin && end <= range.end; });
}

// The permissions (as /proc/self/maps writes them, "r-xp") of the mapping that holds the whole
// range; empty when no single mapping does.
QByteArray loadTimeMappingPermissions(const LoadTimePages::Range& range)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> bounds = fields.value(0).split('-');
        const std::uintptr_t start = bounds.value(0).toULongLong(nullptr, 16);
        const std::uintptr_t end = bounds.value(1).toULongLong(nullptr, 16);
        if (std::uintptr_t(range.begin) >= start && std::uintptr_t(range.end) <= end)
            return fields.value(1);
    }
    return {};
}

// A class whose table of virtual functions the loader relocated into the part of the program
// made read-only after relocation: given back, the table would come back from the file without
// its addresses and the call below would crash.
struct RelocatedTableOwner {
    virtual ~RelocatedTableOwner() = default;
    virtual int answer() const { return 42; }
};

// The program's code, its read-only data and its relocation records go back; nothing written
// does; what is used again comes back as it was.
TEST(LoadTimePages, TheProgramsFilePagesAreGivenBackAndWhatIsUsedAgainComesBackUnchanged)
{
    const std::vector<LoadTimePages::Range> ranges = LoadTimePages::programFilePages();
    ASSERT_FALSE(ranges.empty()) << "no whole page of a never-written segment found";
    for (const auto& range : ranges) {
        ASSERT_LT(range.begin, range.end);
        const QByteArray permissions = loadTimeMappingPermissions(range);
        EXPECT_TRUE(permissions == "r--p" || permissions == "r-xp") << permissions.toStdString();
    }

    // The catalog's table, compiled in as the program compiles it: read-only data.
    const QResource table(QStringLiteral(":/localization/manual_exact.tsv"));
    ASSERT_TRUE(table.isValid());
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto tableStart = reinterpret_cast<std::uintptr_t>(table.data());
    const LoadTimePages::Range tablePages {
        reinterpret_cast<const unsigned char*>((tableStart + page - 1) / page * page),
        reinterpret_cast<const unsigned char*>((tableStart + std::uintptr_t(table.size())) / page * page),
    };
    ASSERT_LT(tablePages.begin, tablePages.end) << "the table fills whole pages";
    EXPECT_TRUE(containedInLoadTimePages(ranges, tablePages.begin, tablePages.end));
    const std::vector<unsigned char> tableBytes(tablePages.begin, tablePages.end);
    ASSERT_EQ(presentLoadTimePages(tablePages), (tablePages.end - tablePages.begin) / long(page)) << "the copy just read them";
    // This test's own code.
    const auto* code = reinterpret_cast<const unsigned char*>(&loadTimeMappingPermissions);
    EXPECT_TRUE(containedInLoadTimePages(ranges, code, code + 1));

    // Made before and called after: its table must stay as the loader wrote it.
    volatile bool keepVirtual = true;
    const std::unique_ptr<RelocatedTableOwner> owner = keepVirtual ? std::make_unique<RelocatedTableOwner>() : nullptr;

    const long presentBefore = presentLoadTimePages(ranges);
    ASSERT_GT(presentBefore, 0);
    const std::size_t whole = std::accumulate(ranges.begin(), ranges.end(), std::size_t(0),
        [](std::size_t sum, const auto& range) { return sum + std::size_t(range.end - range.begin); });
    EXPECT_EQ(LoadTimePages::releaseProgramFilePages(), whole);

    EXPECT_EQ(presentLoadTimePages(tablePages), 0) << "nothing read the table since";
    // Only what ran since (this test, the page counting) is back.
    EXPECT_LT(presentLoadTimePages(ranges), presentBefore / 2);
    EXPECT_EQ(owner->answer(), 42);
    EXPECT_EQ(std::memcmp(tableBytes.data(), tablePages.begin, tableBytes.size()), 0) << "read again from the file, not as zeroes";
    EXPECT_EQ(presentLoadTimePages(tablePages), (tablePages.end - tablePages.begin) / long(page));
}

TEST(LoadTimePages, AResourceReadAfterItsPagesWentBackIsWhole)
{
    QFile table(QStringLiteral(":/localization/manual_exact.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray first = table.readAll();
    ASSERT_GT(first.size(), 100000) << "the table, unpacked";
    table.close();
    ASSERT_GT(LoadTimePages::releaseProgramFilePages(), std::size_t(0));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(table.readAll(), first);
}

} // namespace
} // namespace venkal
