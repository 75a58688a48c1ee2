#include "audio/system-libraries/sound_libraries.h"

namespace venkal {

void PulseClientLibrary::lookUpAll(void* handle, PulseClientLibrary& table, QStringList& missing)
{
#define VENKAL_SOUND_LIBRARY_LOOKUP(name) lookUpFunction(handle, "pa_" #name, table.name, missing);
    VENKAL_PULSE_CLIENT_FUNCTIONS(VENKAL_SOUND_LIBRARY_LOOKUP)
#undef VENKAL_SOUND_LIBRARY_LOOKUP
}

void SoundFileLibrary::lookUpAll(void* handle, SoundFileLibrary& table, QStringList& missing)
{
#define VENKAL_SOUND_LIBRARY_LOOKUP(name) lookUpFunction(handle, "sf_" #name, table.name, missing);
    VENKAL_SOUND_FILE_FUNCTIONS(VENKAL_SOUND_LIBRARY_LOOKUP)
#undef VENKAL_SOUND_LIBRARY_LOOKUP
}

void ResamplerLibrary::lookUpAll(void* handle, ResamplerLibrary& table, QStringList& missing)
{
#define VENKAL_SOUND_LIBRARY_LOOKUP(name) lookUpFunction(handle, #name, table.name, missing);
    VENKAL_RESAMPLER_FUNCTIONS(VENKAL_SOUND_LIBRARY_LOOKUP)
#undef VENKAL_SOUND_LIBRARY_LOOKUP
}

void VoiceDetectorLibrary::lookUpAll(void* handle, VoiceDetectorLibrary& table, QStringList& missing)
{
#define VENKAL_SOUND_LIBRARY_LOOKUP(name) lookUpFunction(handle, "WebRtcVad_" #name, table.name, missing);
    VENKAL_VOICE_DETECTOR_FUNCTIONS(VENKAL_SOUND_LIBRARY_LOOKUP)
#undef VENKAL_SOUND_LIBRARY_LOOKUP
}

}  // namespace venkal
