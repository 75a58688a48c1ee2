#pragma once

#include <cstddef>

namespace venkal {

// Pages of the program's own file that only its start reads. The loader applies the program's
// relocation records (`.rela.dyn`: about 22,000 of them, half a megabyte, nearly all the
// toolkit's virtual functions in our classes' tables) once, before main(), and never reads them
// again; the compiled-in resources (the catalog's tables, the assistants' texts) are parsed once
// into their tables. Both stay resident for the life of the process all the same.
struct LoadTimePages {
    // Whole pages of the program's file, in a read-only segment; empty (both null) when there
    // are none.
    struct Range {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
    };
    static Range relocationRecordPages();
    // The whole pages of the program's compiled-in resources below a resource folder
    // (":/localization"), from the first file's bytes to the last one's.
    static Range compiledResourcePages(const char* folder);

    // Gives back the whole pages of the program's relocation records (they lie in a read-only
    // segment mapped from the file: should anything read them again, the same bytes come back
    // from the file). Lazy binding's records (`.rela.plt`) stay. The bytes given back; 0 when
    // the records fill no whole page or do not lie in a read-only segment.
    static std::size_t releaseRelocationRecords();
    // The same for the compiled-in resources below the folder: a file read again after this
    // comes back from the program's file, unchanged.
    static std::size_t releaseCompiledResources(const char* folder);
};

} // namespace venkal
