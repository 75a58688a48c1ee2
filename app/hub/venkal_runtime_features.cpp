#include "app/hub/venkal_runtime_features.h"

#include "platform/system/process/environment.h"
#include "platform/system/process/info_dictionary.h"

#include <optional>

namespace venkal::VenkalRuntimeFeatures {
namespace {

std::optional<bool> parseSwitchWord(const QString& raw)
{
    const QString word = raw.trimmed().toLower();
    if (word == u"1" || word == u"true" || word == u"yes" || word == u"on")
        return true;
    if (word == u"0" || word == u"false" || word == u"no" || word == u"off")
        return false;
    return std::nullopt;
}

} // namespace

bool boolOverride(const QString& infoKey, const QString& envKey, bool defaultValue)
{
    if (const std::optional<bool> fromInfo = InfoDictionary::main().boolean(infoKey))
        return *fromInfo;
    const std::optional<QString> fromEnvironment = Environment::value(envKey);
    if (!fromEnvironment)
        return defaultValue;
    return parseSwitchWord(*fromEnvironment).value_or(defaultValue);
}

bool internalTestMode()
{
    return boolOverride(QStringLiteral("VenkalInternalTestMode"), QStringLiteral("VENKAL_INTERNAL_TEST_MODE"), false);
}

bool internalTestUIVisible()
{
    return boolOverride(
        QStringLiteral("VenkalInternalTestUIVisible"), QStringLiteral("VENKAL_INTERNAL_TEST_UI_VISIBLE"), false);
}

bool showsInternalTestUI()
{
    return internalTestMode() && internalTestUIVisible();
}

bool unifiedVoiceWritebackEmergencyStop()
{
    return boolOverride(QStringLiteral("VenkalUnifiedVoiceWritebackEmergencyStop"),
        QStringLiteral("VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP"), false);
}

bool dictionaryAutoPromotion()
{
    return boolOverride(
        QStringLiteral("VenkalDictionaryAutoPromotion"), QStringLiteral("VENKAL_DICTIONARY_AUTO_PROMOTION"), true);
}

bool localLivePreview()
{
    return boolOverride(QStringLiteral("VenkalLocalLivePreview"), QStringLiteral("VENKAL_LOCAL_LIVE_PREVIEW"), true);
}

bool correctionPlainLayoutObservation()
{
    return boolOverride(QStringLiteral("VenkalCorrectionPlainLayoutObservation"),
        QStringLiteral("VENKAL_CORRECTION_PLAIN_LAYOUT_OBSERVATION"), true);
}

UnifiedVoiceWritebackRollout unifiedVoiceWritebackRollout(const QHash<QString, QString>& environment)
{
    const auto found = environment.constFind(QStringLiteral("VENKAL_UNIFIED_VOICE_WRITEBACK"));
    if (found == environment.constEnd())
        return UnifiedVoiceWritebackRollout::enabled;
    const QString word = found->trimmed().toLower();
    // The scope names ("expression_polish", "polish", "both", "all") all mean the same as any
    // other value: on. Only an explicit off word disables.
    if (word == u"disabled" || word == u"off" || word == u"false" || word == u"0")
        return UnifiedVoiceWritebackRollout::disabled;
    return UnifiedVoiceWritebackRollout::enabled;
}

} // namespace venkal::VenkalRuntimeFeatures
