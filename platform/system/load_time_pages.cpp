#include "platform/system/load_time_pages.h"

#include <cstdint>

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

// The program's relocation records, when they lie within one of its read-only segments.
int findProgramRelocationRecords(dl_phdr_info* info, std::size_t, void* data)
{
    auto* found = static_cast<LoadTimeRange*>(data);
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (!dynamic)
        return 1;
    std::uintptr_t records = 0;
    std::uintptr_t size = 0;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_RELA)
            records = entry->d_un.d_ptr;
        else if (entry->d_tag == DT_RELASZ)
            size = entry->d_un.d_val;
    }
    if (records == 0 || size == 0)
        return 1;
    // Depending on the C library, the loader has made the address absolute or left it
    // relative to where the program was loaded.
    if (records < info->dlpi_addr)
        records += info->dlpi_addr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        // Only a segment that is never written: a written page given back would lose what was
        // written to it.
        if (segment.p_type == PT_LOAD && !(segment.p_flags & PF_W) && records >= begin
            && records + size <= begin + segment.p_filesz) {
            found->start = records;
            found->end = records + size;
        }
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        // The part made read-only after its relocation was written to: never given back.
        if (segment.p_type == PT_GNU_RELRO && found->start < begin + segment.p_memsz && begin < found->end)
            *found = {};
    }
    // The first object is the program itself.
    return 1;
}

} // namespace

LoadTimePages::Range LoadTimePages::relocationRecordPages()
{
    LoadTimeRange records;
    dl_iterate_phdr(findProgramRelocationRecords, &records);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (records.end <= records.start || pageSize <= 0)
        return {};
    const std::uintptr_t page = std::uintptr_t(pageSize);
    const std::uintptr_t start = (records.start + page - 1) / page * page;
    const std::uintptr_t end = records.end / page * page;
    if (end <= start)
        return {};
    return Range { reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(end) };
}

std::size_t LoadTimePages::releaseRelocationRecords()
{
    const Range pages = relocationRecordPages();
    if (!pages.begin)
        return 0;
    const std::size_t length = std::size_t(pages.end - pages.begin);
    // The mapping is the file's, never written: its pages come back from the file if read.
    if (::madvise(const_cast<unsigned char*>(pages.begin), length, MADV_DONTNEED) != 0)
        return 0;
    return length;
}
#else
LoadTimePages::Range LoadTimePages::relocationRecordPages()
{
    return {};
}

std::size_t LoadTimePages::releaseRelocationRecords()
{
    return 0;
}
#endif

} // namespace venkal
