#pragma once

#include "dictation/pipeline/voice_success_accounting.h"

namespace venkal {

class AppState;
struct VoiceSuccessRecord;

// The hub's records a delivered run is counted in, for that one run: the time savings are
// recorded under the account the run was recorded for. The pipeline timing statistics are
// not kept in this build, so their sink stays empty.
VoiceSuccessSinks hubVoiceSuccessSinks(AppState& hub, const VoiceSuccessRecord& record);

} // namespace venkal
