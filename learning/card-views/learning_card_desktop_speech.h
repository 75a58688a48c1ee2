#pragma once

#include "learning/card-views/learning_card_speech.h"

namespace venkal {

// The desktop's speech service (speech-dispatcher) behind the card reader: the voices of every
// locale it offers, listed by an engine of the worker's own (its first connection to the
// service blocks), and a reading per voice. Without the service there are no voices.
LearningCardSpeech::Engine learningCardDesktopSpeechEngine();

// The service's voices as (name, locale name such as "en_US"); empty when it cannot be reached.
// Blocks: call it off the GUI thread.
QList<LearningCardVoice> learningCardDesktopVoices();

} // namespace venkal
