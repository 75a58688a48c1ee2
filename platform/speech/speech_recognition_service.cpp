#include "platform/speech/speech_recognition_service.h"

namespace venkal {

SpeechAnalysis::~SpeechAnalysis() = default;
SpeechRecognitionService::~SpeechRecognitionService() = default;

} // namespace venkal
