#pragma once

#include <cstddef>

namespace venkal {

// Pages of the program's own file that only its loading reads. The loader applies the
// program's relocation records (`.rela.dyn`: about 22,000 of them, half a megabyte, nearly all
// the toolkit's virtual functions in our classes' tables) once, before main(), and never reads
// them again; they stay resident for the life of the process all the same.
struct LoadTimePages {
    // The whole pages of the program's relocation records in a read-only segment; empty (both
    // null) when there are none.
    struct Range {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
    };
    static Range relocationRecordPages();

    // Gives back the whole pages of the program's relocation records (they lie in a read-only
    // segment mapped from the file: should anything read them again, the same bytes come back
    // from the file). Lazy binding's records (`.rela.plt`) stay. The bytes given back; 0 when
    // the records fill no whole page or do not lie in a read-only segment.
    static std::size_t releaseRelocationRecords();
};

} // namespace venkal
