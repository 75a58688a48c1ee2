#pragma once

#include "learning/card-views/learning_card_speech.h"

namespace venkal {

// The desktop's speech service (speech-dispatcher) behind the card reader. One connection for
// the life of the process, made, used and listed on a thread of its own: connecting lists every
// voice of every module (seconds with a large module) and every later call waits on the
// service, so the GUI thread only hands it texts and hears back when a voice begins and ends.
// Without the service there are no voices.
LearningCardSpeech::Engine learningCardDesktopSpeechEngine();

} // namespace venkal
