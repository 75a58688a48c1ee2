// The preview contract's two backend answers, the preview plan and the confirmed plan: their
// validating decoders never crash, and what decodes encodes to JSON that decodes equal. Its seeds,
// fuzz/corpus/voice_command_preview, are a link to the backend answers of
// tests/voice-commands/models/corpus (one valid answer and one per broken rule), which its tests
// hold to the decoders' answers.
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <class Record> static void roundTrip(const QByteArray& document)
{
    const auto decoded = Record::decode(document);
    if (!decoded)
        return;
    const auto again = Record::decode(decoded->encode().toJson());
    if (!again || !(*again == *decoded))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip<venkal::VoiceCommandPreviewPlan>(document);
    roundTrip<venkal::VoiceCommandConfirmedPlan>(document);
    return 0;
}
