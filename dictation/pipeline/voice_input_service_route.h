#pragma once

#include "app/recording/voice_capture_operation.h"

#include <QString>

namespace venkal {

struct ExpressionAgent;

// Which backend function serves a recording, as analytics names it ("service_path") and as
// its endpoint.
namespace VoiceInputServiceRoute {

QString voiceInputServicePath(const ExpressionAgent& agent, const VoiceCaptureOperation& operation);
QString voiceInputServiceURL(const ExpressionAgent& agent, const VoiceCaptureOperation& operation);
// The backend function whose endpoint voiceInputServiceURL gives.
QString voiceInputServiceFunctionName(const ExpressionAgent& agent, const VoiceCaptureOperation& operation);

// Whether a translate or smart-processing assistant's text goes to the smart translate
// function: every such assistant but the built-in voice translation one.
bool shouldUseSmartTranslateService(const ExpressionAgent& agent);

} // namespace VoiceInputServiceRoute

} // namespace venkal
