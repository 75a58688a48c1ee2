#pragma once

#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/captured_audio_input.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/firebase_cross_language_audio_result.h"
#include "dictation/routes/voice_route_error.h"

#include <QObject>

#include <memory>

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

    // The voice translation's timings: version 5 with a stop uptime and client timing, else 4.
    struct VoiceTranslationTimingInputs {
        QDateTime sessionStartedAt;
        QDateTime requestStartedAt;
        QDateTime respondedAt;
        std::optional<double> stopRequestedUptime;
        std::optional<PipelineClientTimingV5> clientTiming;
        double tokenReadyUptime = 0;
        double nowUptime = 0;
        bool internalTestMode = false;
    };
    static PipelineTimingSnapshot voiceTranslationTiming(
        const FirebaseCrossLanguageAudioResult& response, const VoiceTranslationTimingInputs& inputs);

private:
    QCoro::Task<RouteResult> professionalAssistant(CapturedAudioInput input, RouteAgentFacts agent);
    // Smart reply, and translations without the built-in voice translation assistant.
    QCoro::Task<RouteResult> transcriptThenText(CapturedAudioInput input, std::optional<RouteAgentFacts> agent);
    QCoro::Task<RouteResult> voiceTranslation(CapturedAudioInput input, RouteAgentFacts agent);
    TranscriptionEvidenceCollection startEvidence(const QString& filePath);

    DictationRoutesHost& m_host;
    AudioQualityEstimateTask::Analysis m_analysis;
    // Holds the evidence collections: they end with the routes.
    std::shared_ptr<QObject> m_evidenceOwner;
};

} // namespace venkal
