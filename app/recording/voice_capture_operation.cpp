#include "app/recording/voice_capture_operation.h"

#include <QHashFunctions>

namespace venkal {

std::optional<WritingStyle> VoiceCaptureOperation::writingStyle() const
{
    if (const auto* style = std::get_if<WritingStyle>(&m_payload))
        return *style;
    return std::nullopt;
}

std::optional<SmartReplyStyle> VoiceCaptureOperation::smartReplyStyle() const
{
    if (const auto* style = std::get_if<SmartReplyStyle>(&m_payload))
        return *style;
    return std::nullopt;
}

std::optional<TranslationTargetLanguage> VoiceCaptureOperation::targetLanguage() const
{
    if (const auto* language = std::get_if<TranslationTargetLanguage>(&m_payload))
        return *language;
    return std::nullopt;
}

size_t qHash(const VoiceCaptureOperation& operation, size_t seed)
{
    seed = qHashMulti(seed, static_cast<int>(operation.kind()));
    if (const auto style = operation.writingStyle())
        return qHashMulti(seed, rawValue(*style));
    if (const auto style = operation.smartReplyStyle())
        return qHashMulti(seed, rawValue(*style));
    if (const auto language = operation.targetLanguage())
        return qHashMulti(seed, rawValue(*language));
    return seed;
}

} // namespace venkal
