#include "audio/fvad.h"

#include <new>

// The audio processing library exports its detector without installing a header; these
// five declarations are the whole of what we use of it.
extern "C" {
typedef struct WebRtcVadInst VadInst;
VadInst* WebRtcVad_Create(void);
int WebRtcVad_Init(VadInst* handle);
int WebRtcVad_set_mode(VadInst* handle, int mode);
int WebRtcVad_Process(VadInst* handle, int fs, const int16_t* audio_frame, size_t frame_length);
void WebRtcVad_Free(VadInst* handle);
}

namespace venkal {

struct Fvad {
    VadInst* core = nullptr;
    int sampleRate = 8000;
};

namespace {

constexpr int kDefaultSampleRate = 8000;

bool validRate(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

}  // namespace

Fvad* fvad_new()
{
    auto* inst = new (std::nothrow) Fvad;
    if (!inst)
        return nullptr;
    inst->core = WebRtcVad_Create();
    if (!inst->core || WebRtcVad_Init(inst->core) != 0) {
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
        WebRtcVad_Free(inst->core);
    delete inst;
}

void fvad_reset(Fvad* inst)
{
    if (!inst || !inst->core)
        return;
    // Init also puts the core back into its default mode 0.
    WebRtcVad_Init(inst->core);
    inst->sampleRate = kDefaultSampleRate;
}

int fvad_set_mode(Fvad* inst, int mode)
{
    if (!inst || !inst->core || mode < 0 || mode > 3)
        return -1;
    return WebRtcVad_set_mode(inst->core, mode) == 0 ? 0 : -1;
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
    const int result = WebRtcVad_Process(inst->core, inst->sampleRate, frame, length);
    if (result < 0)
        return -1;
    return result > 0 ? 1 : 0;
}

}  // namespace venkal
