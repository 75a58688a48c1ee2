#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace venkal {

// The voice activity detector behind the six operations of the libfvad interface. Debian
// does not package libfvad, but it ships the same WebRTC detector inside the audio
// processing library; these functions put libfvad's contract on top of it so the rest of
// the code never sees the library's own symbols.
struct Fvad;

// A new detector in quality mode 0 at 8000 Hz, or nullptr when memory runs out or the audio
// processing library cannot be loaded (it is opened by the first detector; fvadLibraryError()
// then says why, and the first such detector logs it).
Fvad* fvad_new();
// Why the audio processing library cannot be loaded (asking loads it); empty when it is.
QString fvadLibraryError();
// Frees the detector; nullptr is allowed.
void fvad_free(Fvad* inst);
// Clears all state and returns mode and sample rate to those of a new detector.
void fvad_reset(Fvad* inst);
// Mode 0 (least aggressive) to 3; 0 on success, -1 for any other mode.
int fvad_set_mode(Fvad* inst, int mode);
// 8000, 16000, 32000 or 48000 Hz; 0 on success, -1 for any other rate.
int fvad_set_sample_rate(Fvad* inst, int sampleRate);
// Classifies one frame of 10, 20 or 30 ms at the configured rate: 1 voice, 0 no voice,
// -1 for an invalid frame length or a missing detector.
int fvad_process(Fvad* inst, const int16_t* frame, size_t length);

}  // namespace venkal
