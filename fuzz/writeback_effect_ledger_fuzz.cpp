// The effect ledger's file decoder: any bytes either decode into a store that encodes and
// decodes again to the same store, or are refused.
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = venkal::FileWritebackEffectLedger::decodeStore(text);
    if (!decoded)
        return 0;
    const auto again = venkal::FileWritebackEffectLedger::decodeStore(venkal::FileWritebackEffectLedger::encodeStore(*decoded));
    if (!again || !(*again == *decoded))
        std::abort();
    for (const auto& record : *decoded) {
        if (record.terminalOutcome)
            (void)record.terminalOutcome->deliveryOutcome();
    }
    return 0;
}
