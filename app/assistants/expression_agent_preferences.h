#pragma once

#include "app/settings/expression_input_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/smart_translate_style.h"
#include "app/settings/translation_target_language.h"

#include <optional>

namespace venkal {

struct ExpressionAgent;

// An assistant's own language and style choices, kept among its stored fields ("inputLanguage",
// "translationTargetLanguage", "translateStyle", "replyStyle"). Every reader goes through `of`:
// a missing value, one of another type or an unknown word reads as not chosen.
struct ExpressionAgentPreferences {
    // Automatic when not chosen.
    ExpressionInputLanguage inputLanguage = ExpressionInputLanguage::automatic;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    std::optional<SmartTranslateStyle> translateStyle;
    std::optional<SmartReplyStyle> replyStyle;

    static ExpressionAgentPreferences of(const ExpressionAgent& agent);

    bool operator==(const ExpressionAgentPreferences&) const = default;
};

} // namespace venkal
