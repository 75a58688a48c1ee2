#pragma once

#include "app/settings/smart_reply_style.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"

#include <cstddef>
#include <optional>
#include <variant>

namespace venkal {

// What a recording is for.
class VoiceCaptureOperation {
public:
    enum class Kind { aiVoiceInput, aiSmartReply, aiTranslation, voiceWorkflow };

    static VoiceCaptureOperation aiVoiceInput(WritingStyle style) { return VoiceCaptureOperation(style); }
    static VoiceCaptureOperation aiSmartReply(SmartReplyStyle style) { return VoiceCaptureOperation(style); }
    static VoiceCaptureOperation aiTranslation(TranslationTargetLanguage targetLanguage)
    {
        return VoiceCaptureOperation(targetLanguage);
    }
    static VoiceCaptureOperation voiceWorkflow() { return VoiceCaptureOperation(std::monostate {}); }

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    bool isVoiceWorkflow() const { return kind() == Kind::voiceWorkflow; }
    // The payload of the matching case, or nothing.
    std::optional<WritingStyle> writingStyle() const;
    std::optional<SmartReplyStyle> smartReplyStyle() const;
    std::optional<TranslationTargetLanguage> targetLanguage() const;

    bool operator==(const VoiceCaptureOperation&) const = default;

private:
    using Payload = std::variant<WritingStyle, SmartReplyStyle, TranslationTargetLanguage, std::monostate>;
    explicit VoiceCaptureOperation(Payload payload) : m_payload(payload) { }

    Payload m_payload;
};

// Feeds the case ordinal, then the payload's raw value for the three cases that have one.
size_t qHash(const VoiceCaptureOperation& operation, size_t seed = 0);

} // namespace venkal
