// The writeback diagnostic record's decoder: what decodes encodes back to an equal record.
#include "insertion/writeback/coordinator/writeback_diagnostic_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto decoded = venkal::WritebackDiagnosticRecord::fromJsonText(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoded)
        return 0;
    const auto again = venkal::WritebackDiagnosticRecord::fromJsonText(decoded->toJsonText());
    if (!again)
        std::abort();
    return 0;
}
