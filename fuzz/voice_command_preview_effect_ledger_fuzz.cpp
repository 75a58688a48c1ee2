// The preview effect ledger's file decoder: any bytes either open under the key into a store
// that encodes and decodes again to the same store, or are refused; the plaintext decoder alone
// holds to the same.
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Ledger = venkal::FileVoiceCommandPreviewEffectLedger;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray key(venkal::VoiceCommandPreviewCipherEnvelope::keyLength, 'f');
    const auto checkRoundTrip = [&](const Ledger::Receipts& receipts) {
        const auto again = Ledger::decodeStore(Ledger::encodeStore(receipts));
        if (!again || !(*again == receipts))
            std::abort();
    };
    if (const auto decoded = Ledger::decodeStore(bytes))
        checkRoundTrip(*decoded);
    if (const auto opened = Ledger::openFile(bytes, key))
        checkRoundTrip(*opened);
    // The same bytes sealed under the key reach the store decoder through the envelope.
    if (const auto sealed = venkal::VoiceCommandPreviewCipherEnvelope::sealWithNonce(bytes, key, QByteArray(12, 'n'))) {
        const auto opened = Ledger::openFile(*sealed, key);
        if (opened.has_value() != bool(Ledger::decodeStore(bytes)))
            std::abort();
    }
    return 0;
}
