#include "platform/system/process/load_time_pages.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace venkal {

#if defined(__linux__)
namespace {

struct LoadTimeRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// What the program's own headers say of its segments.
struct ProgramSegments {
    // Mapped from the file and never written.
    std::vector<LoadTimeRange> readOnly;
    // Made read-only after its relocation was written to.
    std::vector<LoadTimeRange> relocatedReadOnly;
};

int readProgramSegments(dl_phdr_info* info, std::size_t, void* data)
{
    auto* found = static_cast<ProgramSegments*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && !(segment.p_flags & PF_W))
            found->readOnly.push_back({ begin, begin + segment.p_filesz });
        else if (segment.p_type == PT_GNU_RELRO)
            found->relocatedReadOnly.push_back({ begin, begin + segment.p_memsz });
    }
    // The first object is the program itself.
    return 1;
}

// The whole pages of a never-written segment; none when the segment overlaps the part made
// read-only after relocation: a written page given back would lose what was written to it.
LoadTimePages::Range wholeUnwrittenPages(LoadTimeRange bytes, const ProgramSegments& segments, std::uintptr_t page)
{
    const bool relocated = std::any_of(segments.relocatedReadOnly.begin(), segments.relocatedReadOnly.end(),
        [&](const LoadTimeRange& segment) { return bytes.start < segment.end && segment.start < bytes.end; });
    const std::uintptr_t start = (bytes.start + page - 1) / page * page;
    const std::uintptr_t end = bytes.end / page * page;
    if (relocated || end <= start)
        return {};
    return { reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(end) };
}

// Whether a debugger or another tracer is attached (the TracerPid line of the process's status).
bool isTraced()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return true;
}

} // namespace

std::vector<LoadTimePages::Range> LoadTimePages::programFilePages()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || isTraced())
        return {};
    ProgramSegments segments;
    dl_iterate_phdr(readProgramSegments, &segments);
    std::vector<Range> pages;
    for (const LoadTimeRange& segment : segments.readOnly) {
        const Range whole = wholeUnwrittenPages(segment, segments, std::uintptr_t(pageSize));
        if (whole.begin)
            pages.push_back(whole);
    }
    return pages;
}

std::size_t LoadTimePages::releaseProgramFilePages()
{
    std::size_t released = 0;
    for (const Range& pages : programFilePages()) {
        const std::size_t length = std::size_t(pages.end - pages.begin);
        // The mapping is the file's, never written: its pages come back from the file when used.
        if (::madvise(const_cast<unsigned char*>(pages.begin), length, MADV_DONTNEED) == 0)
            released += length;
    }
    return released;
}
#else
std::vector<LoadTimePages::Range> LoadTimePages::programFilePages()
{
    return {};
}

std::size_t LoadTimePages::releaseProgramFilePages()
{
    return 0;
}
#endif

} // namespace venkal
