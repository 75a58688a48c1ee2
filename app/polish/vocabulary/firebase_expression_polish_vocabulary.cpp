// The texts of the small request and answer vocabularies of the polish clients.
#include "app/polish/vocabulary/firebase_expression_polish_mode.h"
#include "app/polish/vocabulary/firebase_expression_polish_output_policy.h"
#include "app/polish/vocabulary/firebase_expression_polish_result_usage.h"
#include "app/polish/vocabulary/firebase_expression_polish_tiers.h"

namespace venkal {

QString FirebaseExpressionPolishOutputPolicies::text(FirebaseExpressionPolishOutputPolicy policy)
{
    return policy == FirebaseExpressionPolishOutputPolicy::explicitTarget ? QStringLiteral("explicit_target")
                                                                           : QStringLiteral("preserve_source");
}

std::optional<FirebaseExpressionPolishOutputPolicy> FirebaseExpressionPolishOutputPolicies::fromText(const QString& text)
{
    if (text == QLatin1String("preserve_source"))
        return FirebaseExpressionPolishOutputPolicy::preserveSource;
    if (text == QLatin1String("explicit_target"))
        return FirebaseExpressionPolishOutputPolicy::explicitTarget;
    return std::nullopt;
}

QString FirebaseExpressionPolishResultUsages::text(FirebaseExpressionPolishResultUsage usage)
{
    return usage == FirebaseExpressionPolishResultUsage::internalInstruction ? QStringLiteral("internal_instruction")
                                                                              : QStringLiteral("user_visible");
}

QString FirebaseExpressionPolishTiers::text(FirebaseExpressionPolishProcessingTier tier)
{
    return tier == FirebaseExpressionPolishProcessingTier::asr ? QStringLiteral("asr") : QStringLiteral("l1");
}

QString FirebaseExpressionPolishTiers::text(FirebaseExpressionPolishDeliveredTier tier)
{
    switch (tier) {
    case FirebaseExpressionPolishDeliveredTier::asr:
        return QStringLiteral("asr");
    case FirebaseExpressionPolishDeliveredTier::l0:
        return QStringLiteral("l0");
    case FirebaseExpressionPolishDeliveredTier::l1:
        break;
    }
    return QStringLiteral("l1");
}

std::optional<FirebaseExpressionPolishProcessingTier> FirebaseExpressionPolishTiers::processingTier(const QString& text)
{
    if (text == QLatin1String("asr"))
        return FirebaseExpressionPolishProcessingTier::asr;
    if (text == QLatin1String("l1"))
        return FirebaseExpressionPolishProcessingTier::l1;
    return std::nullopt;
}

std::optional<FirebaseExpressionPolishDeliveredTier> FirebaseExpressionPolishTiers::deliveredTier(const QString& text)
{
    if (text == QLatin1String("asr"))
        return FirebaseExpressionPolishDeliveredTier::asr;
    if (text == QLatin1String("l0"))
        return FirebaseExpressionPolishDeliveredTier::l0;
    if (text == QLatin1String("l1"))
        return FirebaseExpressionPolishDeliveredTier::l1;
    return std::nullopt;
}

QString FirebaseExpressionPolishModes::text(FirebaseExpressionPolishMode mode)
{
    switch (mode) {
    case FirebaseExpressionPolishMode::automatic:
        return QStringLiteral("auto");
    case FirebaseExpressionPolishMode::lite:
        return QStringLiteral("lite");
    case FirebaseExpressionPolishMode::pro:
        break;
    }
    return QStringLiteral("pro");
}

QString FirebaseExpressionPolishModes::dictationModeText(DictationMode mode)
{
    return mode == DictationMode::fast ? QStringLiteral("fast") : QStringLiteral("enhanced");
}

} // namespace venkal
