// The encrypted preview snapshots read from disk: the envelope's reader and the snapshot record's
// decoder never crash, an envelope opens only under the key it was sealed with, and a record that
// decodes encodes to JSON that decodes equal. The input is tried both as an envelope file and as
// the plaintext inside one; the seeds in fuzz/corpus/voice_command_preview_snapshot are a draft,
// a submission and a confirmed snapshot, each plain and sealed under `fuzzKey`.
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray fuzzKey(32, '\x5a');

void roundTrip(const QByteArray& plaintext)
{
    const auto decoded = venkal::VoiceCommandPreviewRecoverySnapshot::decode(plaintext);
    if (!decoded)
        return;
    (void)decoded->satisfiesInvariants();
    const auto encoded = decoded->encode();
    if (!encoded)
        return;
    const auto again = venkal::VoiceCommandPreviewRecoverySnapshot::decode(*encoded);
    if (!again || !(*again == *decoded))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto opened = venkal::VoiceCommandPreviewCipherEnvelope::open(input, fuzzKey))
        roundTrip(*opened);
    roundTrip(input);
    // What is sealed opens again, and under no other key.
    const auto sealed = venkal::VoiceCommandPreviewCipherEnvelope::seal(input, fuzzKey);
    if (!sealed || venkal::VoiceCommandPreviewCipherEnvelope::open(*sealed, fuzzKey) != input
        || venkal::VoiceCommandPreviewCipherEnvelope::open(*sealed, QByteArray(32, '\x00')))
        std::abort();
    return 0;
}
