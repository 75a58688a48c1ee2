#include "dictation/routes/voice_translation_context.h"

#include "account/backend/exchange/backend_request_address.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"

namespace venkal {

namespace {

bool voiceTranslationBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QString> voiceTranslationBounded(const std::optional<QString>& text, int limit)
{
    if (!text)
        return std::nullopt;
    return ExpressionPolishL1ContextPolicy::boundedNonEmpty(*text, limit);
}

constexpr int kVoiceTranslationWindowTitleLimit = 120;
constexpr int kVoiceTranslationAppNameLimit = 80;

} // namespace

bool FirebaseCrossLanguageContext::isEmpty() const
{
    return appCategory == FirebaseCrossLanguageAppCategory::other && voiceTranslationBlank(windowTitle)
        && voiceTranslationBlank(conversationGoal) && voiceTranslationBlank(currentApp)
        && voiceTranslationBlank(identity) && recentOutputs.isEmpty();
}

bool FirebaseCrossLanguageUserProfile::isEmpty() const
{
    return voiceTranslationBlank(language) && voiceTranslationBlank(sourceRegionVariant)
        && voiceTranslationBlank(targetRegionVariant) && protectedTerms.isEmpty() && doNotTranslateTerms.isEmpty()
        && voiceTranslationBlank(defaultRegister);
}

std::optional<FirebaseCrossLanguageContext> crossLanguageContext(
    const VoiceDeliveryContext& delivery, const CrossLanguageContextInputs& inputs)
{
    FirebaseCrossLanguageContext context;
    const auto identity = ExpressionPolishL1ContextPolicy::boundedNonEmpty(
        inputs.profileIdentity.trimmed(), ExpressionPolishL1ContextPolicy::identityLimit);
    if (const auto* external = delivery.resultTimeExternal()) {
        const auto& source = external->sourceContext;
        context.appCategory = expressionPolishV2AppCategory(source ? source->appBundleIdentifier : std::nullopt,
            source ? source->appName : std::nullopt, source ? source->windowTitle : std::nullopt);
        const bool sharing = inputs.contextSharingEnabled && !(source && source->isSensitiveInput);
        if (sharing) {
            if (source) {
                context.windowTitle = voiceTranslationBounded(
                    firebaseTrimmedNonEmpty(source->windowTitle), kVoiceTranslationWindowTitleLimit);
                context.currentApp
                    = voiceTranslationBounded(firebaseTrimmedNonEmpty(source->appName), kVoiceTranslationAppNameLimit);
            }
            context.identity = identity;
            context.recentOutputs = ExpressionPolishL1ContextPolicy::recentOutputs(inputs.history,
                source ? source->appBundleIdentifier : std::nullopt, inputs.now,
                built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
        }
    } else if (inputs.contextSharingEnabled) {
        context.identity = identity;
    }
    if (context.isEmpty())
        return std::nullopt;
    return context;
}

std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile(
    const QString& languageCode, const QString& regionVariant, QStringList protectedTerms)
{
    FirebaseCrossLanguageUserProfile profile;
    const QString language = languageCode.trimmed();
    if (!language.isEmpty())
        profile.language = language;
    if (!regionVariant.isEmpty())
        profile.sourceRegionVariant = regionVariant;
    profile.protectedTerms = std::move(protectedTerms);
    if (profile.isEmpty())
        return std::nullopt;
    return profile;
}

} // namespace venkal
