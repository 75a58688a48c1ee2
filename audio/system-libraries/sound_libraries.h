#pragma once

#include "platform/linux/loadable_module.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <sndfile.h>
#include <soxr.h>

#include <cstddef>
#include <cstdint>

// The audio processing library exports its voice activity detector without installing a
// header; these five declarations are the whole of what we use of it.
extern "C" {
typedef struct WebRtcVadInst VadInst;
VadInst* WebRtcVad_Create(void);
int WebRtcVad_Init(VadInst* handle);
int WebRtcVad_set_mode(VadInst* handle, int mode);
int WebRtcVad_Process(VadInst* handle, int fs, const int16_t* audio_frame, size_t frame_length);
void WebRtcVad_Free(VadInst* handle);
}

// The sound libraries are opened at the first use of what needs them (systemLibrary<Table>()),
// never linked: linked, every start maps them and what they link. Each table's entries are
// listed once; the declarations are the libraries' own, so a wrong signature fails to compile.

namespace venkal {

// The sound server's client, for the recording and the device lists. It brings the sound-file
// library and its codecs (FLAC, Vorbis, Opus, MPEG), about 1.9 MiB of resident memory. Each
// entry is the library's function without its `pa_` prefix.
#define VENKAL_PULSE_CLIENT_FUNCTIONS(F)                                                                   \
    F(threaded_mainloop_new) F(threaded_mainloop_free) F(threaded_mainloop_start) F(threaded_mainloop_stop) \
    F(threaded_mainloop_lock) F(threaded_mainloop_unlock) F(threaded_mainloop_wait)                         \
    F(threaded_mainloop_signal) F(threaded_mainloop_get_api) F(threaded_mainloop_set_name)                  \
    F(context_new) F(context_unref) F(context_connect) F(context_disconnect) F(context_get_state)           \
    F(context_errno) F(context_set_state_callback) F(context_set_subscribe_callback) F(context_subscribe)  \
    F(context_get_server_info) F(context_get_source_info_by_name) F(context_get_source_info_list)          \
    F(context_get_sink_info_by_name) F(context_set_default_source)                                          \
    F(operation_get_state) F(operation_set_state_callback) F(operation_cancel) F(operation_unref)          \
    F(stream_new) F(stream_unref) F(stream_connect_record) F(stream_disconnect) F(stream_get_state)        \
    F(stream_set_state_callback) F(stream_set_read_callback) F(stream_readable_size) F(stream_peek)        \
    F(stream_drop) F(channel_map_init_extend) F(usec_to_bytes) F(proplist_gets) F(strerror)                \
    F(gettimeofday) F(timeval_add)

struct PulseClientLibrary {
    static constexpr auto soname = "libpulse.so.0";
    static void lookUpAll(void* handle, PulseClientLibrary& table, QStringList& missing);
#define VENKAL_SOUND_LIBRARY_SLOT(name) decltype(&::pa_##name) name = nullptr;
    VENKAL_PULSE_CLIENT_FUNCTIONS(VENKAL_SOUND_LIBRARY_SLOT)
#undef VENKAL_SOUND_LIBRARY_SLOT
};

// The sound-file library, for reading a recording back. Each entry is the library's function
// without its `sf_` prefix.
#define VENKAL_SOUND_FILE_FUNCTIONS(F) F(open_fd) F(close) F(seek) F(readf_float) F(error) F(strerror)

struct SoundFileLibrary {
    static constexpr auto soname = "libsndfile.so.1";
    static void lookUpAll(void* handle, SoundFileLibrary& table, QStringList& missing);
#define VENKAL_SOUND_LIBRARY_SLOT(name) decltype(&::sf_##name) name = nullptr;
    VENKAL_SOUND_FILE_FUNCTIONS(VENKAL_SOUND_LIBRARY_SLOT)
#undef VENKAL_SOUND_LIBRARY_SLOT
};

// The sample-rate converter, for a recording's conversion and the live preview. Each entry
// keeps the library's own name (`soxr_delete` could lose no prefix: `delete` is a keyword).
#define VENKAL_RESAMPLER_FUNCTIONS(F) F(soxr_io_spec) F(soxr_quality_spec) F(soxr_create) F(soxr_process) F(soxr_delete)

struct ResamplerLibrary {
    static constexpr auto soname = "libsoxr.so.0";
    static void lookUpAll(void* handle, ResamplerLibrary& table, QStringList& missing);
#define VENKAL_SOUND_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
    VENKAL_RESAMPLER_FUNCTIONS(VENKAL_SOUND_LIBRARY_SLOT)
#undef VENKAL_SOUND_LIBRARY_SLOT
};

// The audio processing library, for the voice activity detector of a recording (audio/analysis/fvad.h):
// about 0.3 MiB of resident memory that a start which records nothing does not need. Each
// entry is the library's function without its `WebRtcVad_` prefix.
#define VENKAL_VOICE_DETECTOR_FUNCTIONS(F) F(Create) F(Init) F(set_mode) F(Process) F(Free)

struct VoiceDetectorLibrary {
    static constexpr auto soname = "libwebrtc_audio_processing.so.1";
    static void lookUpAll(void* handle, VoiceDetectorLibrary& table, QStringList& missing);
#define VENKAL_SOUND_LIBRARY_SLOT(name) decltype(&::WebRtcVad_##name) name = nullptr;
    VENKAL_VOICE_DETECTOR_FUNCTIONS(VENKAL_SOUND_LIBRARY_SLOT)
#undef VENKAL_SOUND_LIBRARY_SLOT
};

}  // namespace venkal
