#include "platform/system/load_time_pages.h"

#include <QDirIterator>
#include <QResource>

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

// What the program's own headers say: where its relocation records lie, and its segments.
struct ProgramSegments {
    LoadTimeRange records;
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
        else if (segment.p_type == PT_DYNAMIC) {
            std::uintptr_t records = 0;
            std::uintptr_t size = 0;
            for (const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(begin); entry->d_tag != DT_NULL; ++entry) {
                if (entry->d_tag == DT_RELA)
                    records = entry->d_un.d_ptr;
                else if (entry->d_tag == DT_RELASZ)
                    size = entry->d_un.d_val;
            }
            // Depending on the C library, the loader has made the address absolute or left it
            // relative to where the program was loaded.
            if (records != 0 && records < info->dlpi_addr)
                records += info->dlpi_addr;
            if (records != 0 && size != 0)
                found->records = { records, records + size };
        }
    }
    // The first object is the program itself.
    return 1;
}

// The whole pages of the bytes, when they lie in one segment of the program that is never
// written: a written page given back would lose what was written to it.
LoadTimePages::Range programFilePages(LoadTimeRange bytes, const ProgramSegments& segments)
{
    if (bytes.end <= bytes.start)
        return {};
    const bool inReadOnly = std::any_of(segments.readOnly.begin(), segments.readOnly.end(),
        [&](const LoadTimeRange& segment) { return bytes.start >= segment.start && bytes.end <= segment.end; });
    const bool relocated = std::any_of(segments.relocatedReadOnly.begin(), segments.relocatedReadOnly.end(),
        [&](const LoadTimeRange& segment) { return bytes.start < segment.end && segment.start < bytes.end; });
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!inReadOnly || relocated || pageSize <= 0)
        return {};
    const std::uintptr_t page = std::uintptr_t(pageSize);
    const std::uintptr_t start = (bytes.start + page - 1) / page * page;
    const std::uintptr_t end = bytes.end / page * page;
    if (end <= start)
        return {};
    return { reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(end) };
}

ProgramSegments programSegments()
{
    ProgramSegments segments;
    dl_iterate_phdr(readProgramSegments, &segments);
    return segments;
}

std::size_t giveBack(const LoadTimePages::Range& pages)
{
    if (!pages.begin)
        return 0;
    const std::size_t length = std::size_t(pages.end - pages.begin);
    // The mapping is the file's, never written: its pages come back from the file if read.
    if (::madvise(const_cast<unsigned char*>(pages.begin), length, MADV_DONTNEED) != 0)
        return 0;
    return length;
}

} // namespace

LoadTimePages::Range LoadTimePages::relocationRecordPages()
{
    const ProgramSegments segments = programSegments();
    return programFilePages(segments.records, segments);
}

LoadTimePages::Range LoadTimePages::compiledResourcePages(const char* folder)
{
    LoadTimeRange bytes { UINTPTR_MAX, 0 };
    QDirIterator files(QString::fromUtf8(folder), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QResource resource(files.next());
        // A compressed file's bytes are its compressed form: what the blob holds.
        const auto start = reinterpret_cast<std::uintptr_t>(resource.data());
        if (!resource.isValid() || start == 0)
            continue;
        bytes.start = std::min(bytes.start, start);
        bytes.end = std::max(bytes.end, start + std::uintptr_t(resource.size()));
    }
    return programFilePages(bytes, programSegments());
}

std::size_t LoadTimePages::releaseRelocationRecords()
{
    return giveBack(relocationRecordPages());
}

std::size_t LoadTimePages::releaseCompiledResources(const char* folder)
{
    return giveBack(compiledResourcePages(folder));
}
#else
LoadTimePages::Range LoadTimePages::relocationRecordPages()
{
    return {};
}

LoadTimePages::Range LoadTimePages::compiledResourcePages(const char*)
{
    return {};
}

std::size_t LoadTimePages::releaseRelocationRecords()
{
    return 0;
}

std::size_t LoadTimePages::releaseCompiledResources(const char*)
{
    return 0;
}
#endif

} // namespace venkal
