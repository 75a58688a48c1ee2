#pragma once

#include <cstddef>
#include <vector>

namespace venkal {

// Pages of the program's own file that its start reads and the running program mostly does not.
// The loader applies the relocation records (`.rela.dyn`: about 22,000 of them, half a megabyte)
// once, before main(), and never reads them again; the start parses the compiled-in resources
// (the catalog's tables, the assistants' texts) once into their tables, and runs the code that
// builds the windows, loads the stores and compares the assistants once. All of it stays mapped
// for the life of the process, about 4 MiB of the resident set, although the program's idle
// minutes touch a fraction of it.
struct LoadTimePages {
    // Whole pages of the program's file, in a read-only segment.
    struct Range {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
    };
    // The whole pages of every segment of the program that is mapped from its file and never
    // written (its code, its read-only data and its headers with the relocation records); not
    // the part made read-only after relocation, which was written. Empty when the program has
    // none or no tracer may rely on them: a debugger's breakpoints and a probe's are written into
    // the code pages, and a page given back would come back from the file without them.
    static std::vector<Range> programFilePages();

    // Takes those pages out of the process's page tables. They are the file's, never written, so
    // whatever the program runs or reads there later comes back unchanged, from the page cache
    // while it still holds them. The bytes given back.
    static std::size_t releaseProgramFilePages();
};

} // namespace venkal
