#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The server's tier that processed a dictation: speech recognition alone, or the rewriting
// tier after it.
enum class FirebaseExpressionPolishProcessingTier { asr, l1 };

// The tier whose text was delivered; `l0` is the rewriting tier's fallback to the transcript.
enum class FirebaseExpressionPolishDeliveredTier { asr, l0, l1 };

// Tiers travel as their texts, matched exactly and case-sensitively.
namespace FirebaseExpressionPolishTiers {
QString text(FirebaseExpressionPolishProcessingTier tier);
QString text(FirebaseExpressionPolishDeliveredTier tier);
std::optional<FirebaseExpressionPolishProcessingTier> processingTier(const QString& text);
std::optional<FirebaseExpressionPolishDeliveredTier> deliveredTier(const QString& text);
} // namespace FirebaseExpressionPolishTiers

} // namespace venkal
