#include "audio/analysis/fvad.h"

#include "audio/system-libraries/sound_libraries.h"

#include <QLoggingCategory>

#include <new>

namespace venkal {

struct Fvad {
    // The library's table: a detector exists only where the library was loaded.
    const VoiceDetectorLibrary* vad = nullptr;
    VadInst* core = nullptr;
    int sampleRate = 8000;
};

namespace {

Q_LOGGING_CATEGORY(lcVoiceDetector, "venkal.audio.vad")

constexpr int kDefaultSampleRate = 8000;

bool validRate(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

}  // namespace

QString fvadLibraryError()
{
    return systemLibrary<VoiceDetectorLibrary>().error;
}

Fvad* fvad_new()
{
    const LateLoadedLibrary<VoiceDetectorLibrary>& library = systemLibrary<VoiceDetectorLibrary>();
    if (!library.functions) {
        // Said once: every later recording finds the same library missing.
        [[maybe_unused]] static const bool logged = [&] {
            qCWarning(lcVoiceDetector) << "The voice activity detector is missing:" << library.error;
            return true;
        }();
        return nullptr;
    }
    auto* inst = new (std::nothrow) Fvad;
    if (!inst)
        return nullptr;
    inst->vad = library.functions;
    inst->core = inst->vad->Create();
    if (!inst->core || inst->vad->Init(inst->core) != 0) {
        fvad_free(inst);
        return nullptr;
    }
    return inst;
}

void fvad_free(Fvad* inst)
{
    if (!inst)
        return;
    if (inst->core)
        inst->vad->Free(inst->core);
    delete inst;
}

void fvad_reset(Fvad* inst)
{
    if (!inst || !inst->core)
        return;
    // Init also puts the core back into its default mode 0.
    inst->vad->Init(inst->core);
    inst->sampleRate = kDefaultSampleRate;
}

int fvad_set_mode(Fvad* inst, int mode)
{
    if (!inst || !inst->core || mode < 0 || mode > 3)
        return -1;
    return inst->vad->set_mode(inst->core, mode) == 0 ? 0 : -1;
}

int fvad_set_sample_rate(Fvad* inst, int sampleRate)
{
    if (!inst || !validRate(sampleRate))
        return -1;
    inst->sampleRate = sampleRate;
    return 0;
}

int fvad_process(Fvad* inst, const int16_t* frame, size_t length)
{
    if (!inst || !inst->core || !frame)
        return -1;
    // Only 10, 20 and 30 ms frames; the core checks this too, but its answer for a bad
    // length is not guaranteed to be -1 across versions.
    const size_t per10ms = static_cast<size_t>(inst->sampleRate / 100);
    if (length != per10ms && length != 2 * per10ms && length != 3 * per10ms)
        return -1;
    const int result = inst->vad->Process(inst->core, inst->sampleRate, frame, length);
    if (result < 0)
        return -1;
    return result > 0 ? 1 : 0;
}

}  // namespace venkal
