#pragma once

#include "app/localization/interface_language.h"
#include "app/settings/dictation_mode.h"
#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

struct ExpressionAgent;
class VoiceCaptureOperation;

// The vocabulary of custom voice-translation assistants: their tones, the texts of their
// translation settings, and the prompt sent for them.
namespace CustomVoiceTranslation {

enum class Tone { preserve, natural, formal, legacyConcise };

// The settings' texts, in the order the editor shows them.
enum class Copy { translateTo, tone, advancedInstructions, configured, advancedInstructionsHint };

// Fixed in all eight languages; `legacyConcise` is titled as an existing setting.
QString title(Tone tone, InterfaceLanguage language);
QString title(Copy copy, InterfaceLanguage language);

// The faithful-translation instruction, and after a blank line the assistant's translation
// block within what is left of 1,500 characters; the instruction alone when the block is empty.
QString prompt(const ExpressionAgent& agent);

} // namespace CustomVoiceTranslation

template <> struct RawValueTable<CustomVoiceTranslation::Tone> {
    static constexpr std::array<const char*, 4> names { "preserve", "natural", "formal", "legacyConcise" };
};

namespace dictation_mode {

// The dictation mode of a new recording: none unless it is an AI voice input; fast without an
// assistant; the built-in AI dictation assistant's own mode; none for any other assistant.
std::optional<DictationMode> captureMode(const VoiceCaptureOperation& operation, const ExpressionAgent* agent);

} // namespace dictation_mode

} // namespace venkal
