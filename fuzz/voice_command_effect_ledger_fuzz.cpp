// The voice-workflow effect ledger's file decoder: any bytes either decode into a store that
// encodes and decodes again to the same store, or are refused.
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Ledger = venkal::FileVoiceCommandEffectLedger;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = Ledger::decodeStore(text);
    if (!decoded)
        return 0;
    const auto again = Ledger::decodeStore(Ledger::encodeStore(*decoded));
    if (!again || !(*again == *decoded))
        std::abort();
    for (const auto& record : *decoded)
        (void)record.key.storageKey();
    return 0;
}
