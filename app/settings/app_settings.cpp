#include "app/settings/app_settings.h"

#include <QHashFunctions>
#include <QSet>

namespace venkal {

namespace {

QString resolvedLaunchLocale(const QStringList& preferredLanguages, InterfaceLanguage interfaceLanguage)
{
    const auto identifier = interface_language::firstSupportedPreferredLanguageIdentifier(preferredLanguages);
    if (!identifier)
        return interface_language::regionDefaultLocale(interfaceLanguage);
    const QString normalized = identifier->trimmed().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (normalized.contains(QLatin1Char('-')))
        return normalized;
    return interface_language::regionDefaultLocale(interfaceLanguage);
}

} // namespace

AppSettings AppSettings::launchDefaults(const QStringList& preferredLanguages)
{
    AppSettings settings;
    const auto identifier = interface_language::firstSupportedPreferredLanguageIdentifier(preferredLanguages);
    settings.interfaceLanguage
        = identifier ? interface_language::matchedSystemLanguage(*identifier).value() : InterfaceLanguage::english;
    settings.localLocale = resolvedLaunchLocale(preferredLanguages, settings.interfaceLanguage);
    return settings;
}

AppSettings AppSettings::sanitizedHotkeys() const
{
    const VoiceInputModuleSettings voiceFallback;
    const SmartReplyModuleSettings replyFallback;
    const TranslationModuleSettings translationFallback;

    AppSettings result = *this;
    result.baseHotkey = Hotkey::doubleTapCommand();

    // Defaults of earlier versions, judged on the record as it came in.
    const Hotkey& voice = voiceInputModule.shortcut;
    if (voice == Hotkey::modifierChord(Hotkey::control | Hotkey::option) || voice == Hotkey { 18, Hotkey::control })
        result.voiceInputModule.shortcut = Hotkey::modifierChord(Hotkey::command | Hotkey::option);
    const Hotkey& translation = translationModule.shortcut;
    if (translation == Hotkey { 49, Hotkey::option } || translation == Hotkey { 20, Hotkey::control })
        result.translationModule.shortcut = Hotkey::modifierChord(Hotkey::shift | Hotkey::control);

    struct Slot {
        Hotkey* shortcut;
        Hotkey fallback;
    };
    const Slot repairs[] = {
        { &result.baseHotkey, Hotkey::doubleTapCommand() },
        { &result.voiceInputModule.shortcut, voiceFallback.shortcut },
        { &result.smartReplyModule.shortcut, replyFallback.shortcut },
        { &result.translationModule.shortcut, translationFallback.shortcut },
    };
    for (const Slot& slot : repairs) {
        if (slot.shortcut->validationIssue())
            *slot.shortcut = slot.fallback;
    }
    // A fallback is not checked again: it may still equal an earlier shortcut.
    QSet<Hotkey> seen;
    for (const Slot& slot : repairs) {
        if (seen.contains(*slot.shortcut))
            *slot.shortcut = slot.fallback;
        seen.insert(*slot.shortcut);
    }
    return result;
}

bool AppSettings::hotkeysChanged(const AppSettings& other) const
{
    return baseHotkey != other.baseHotkey || voiceInputModule.shortcut != other.voiceInputModule.shortcut
        || smartReplyModule.shortcut != other.smartReplyModule.shortcut
        || translationModule.shortcut != other.translationModule.shortcut;
}

size_t qHash(const AppSettings& settings, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(settings.appearanceMode), static_cast<int>(settings.interfaceLanguage),
        settings.localLocale, settings.baseHotkey, static_cast<int>(settings.voiceInputModule.defaultStyle),
        settings.voiceInputModule.shortcut, static_cast<int>(settings.smartReplyModule.defaultStyle),
        settings.smartReplyModule.shortcut, static_cast<int>(settings.translationModule.targetLanguage),
        settings.translationModule.shortcut, settings.localInputModule.shortcut, settings.aiConfig,
        settings.rewriteConfig);
}

} // namespace venkal
