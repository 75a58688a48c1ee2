#pragma once

#include "dictation/polish/processed_captured_audio_result.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/captured_audio_input.h"
#include "dictation/routes/voice_route_error.h"

#include <qcoro/qcorotask.h>

namespace venkal {

class DictationRoutesHost;

// Turns one finished recording into text by its operation and assistant: AI dictation through
// the polish function, the built-in voice translation through the voice translation function,
// official and write-mode assistants through the professional assistant, smart reply and other
// translations through a transcript and a text step. A voice workflow is refused. Shows and
// logs nothing itself; route errors come back unchanged. GUI thread.
class CapturedAudioRoutes {
public:
    using RouteResult = Result<ProcessedCapturedAudioResult, VoiceRouteError>;

    // `analysis` replaces the quality analysis of every route (tests).
    explicit CapturedAudioRoutes(DictationRoutesHost& host, AudioQualityEstimateTask::Analysis analysis = {})
        : m_host(host), m_analysis(std::move(analysis))
    {
    }

    QCoro::Task<RouteResult> processCapturedAudio(CapturedAudioInput input);

private:
    DictationRoutesHost& m_host;
    AudioQualityEstimateTask::Analysis m_analysis;
};

} // namespace venkal
