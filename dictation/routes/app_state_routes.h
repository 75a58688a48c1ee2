#pragma once

#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/routes/captured_audio_input.h"
#include "app/settings/translation_target_language.h"
#include "dictation/routes/voice_route_error.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AppState;
class DictationRoutesHost;

// Turns a finished recording into text by its operation and assistant, over the hub's
// workspace, history, dictionary, token front and admission; route errors come back
// unchanged. GUI thread, inside the processing task; `hub` must outlive the call.
QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processCapturedAudio(
    AppState& hub, CapturedAudioInput input);

// The hub as the routes read it; `hub` must outlive it.
std::unique_ptr<DictationRoutesHost> makeHubDictationRoutesHost(AppState& hub);

// The language an assistant's text run writes in, by the routes' one rule; the workspace's
// preferred output language for an assistant that is gone.
std::optional<TranslationTargetLanguage> resolvedOutputLanguage(AppState& hub, const QUuid& agentID);

} // namespace venkal
