#pragma once

#include "app/settings/ai_config.h"
#include "app/shortcuts/hotkey.h"
#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/settings/smart_reply_style.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/settings/text_rewrite_config.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"

#include <QByteArray>
#include <QStringList>

namespace venkal {

// The settings of the feature modules. When a module object is stored, all of its keys
// are required.
struct VoiceInputModuleSettings {
    WritingStyle defaultStyle = WritingStyle::concise;
    Hotkey shortcut = Hotkey::modifierChord(Hotkey::command | Hotkey::option);

    bool operator==(const VoiceInputModuleSettings&) const = default;
};

struct SmartReplyModuleSettings {
    SmartReplyStyle defaultStyle = SmartReplyStyle::highEQ;
    Hotkey shortcut = { 19, Hotkey::control }; // Control-2

    bool operator==(const SmartReplyModuleSettings&) const = default;
};

struct TranslationModuleSettings {
    TranslationTargetLanguage targetLanguage = TranslationTargetLanguage::english;
    Hotkey shortcut = Hotkey::modifierChord(Hotkey::shift | Hotkey::control);

    bool operator==(const TranslationModuleSettings&) const = default;
};

struct LocalInputModuleSettings {
    Hotkey shortcut = { 23, Hotkey::control }; // Control-5

    bool operator==(const LocalInputModuleSettings&) const = default;
};

// The user's settings as one value, stored as one JSON document. A default-made value is
// the launch defaults of a system without preferred languages.
struct AppSettings {
    TarvoAppearanceMode appearanceMode = TarvoAppearanceMode::light;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString localLocale = QStringLiteral("en-US");
    Hotkey baseHotkey = Hotkey::doubleTapCommand();
    VoiceInputModuleSettings voiceInputModule;
    SmartReplyModuleSettings smartReplyModule;
    TranslationModuleSettings translationModule;
    LocalInputModuleSettings localInputModule;
    AIConfig aiConfig;
    TextRewriteConfig rewriteConfig;

    // The settings of a first launch for the user's preferred languages, most preferred first.
    static AppSettings launchDefaults(const QStringList& preferredLanguages);

    // A copy whose base, voice-input, smart-reply and translation shortcuts are repaired:
    // the base is always double-tap Command, old defaults are replaced, refused shortcuts
    // and later duplicates take their fallback.
    AppSettings sanitizedHotkeys() const;
    // Whether the base, voice-input, smart-reply or translation shortcut differs.
    bool hotkeysChanged(const AppSettings& other) const;

    // Reads a stored document. Missing keys (and JSON null) take their documented values,
    // which for the interface language and the local locale come from `systemPreferredLanguages`;
    // a present value that cannot be read fails the whole record.
    static JsonResult<AppSettings> decode(const QJsonObject& object, const QStringList& systemPreferredLanguages);
    // All ten keys, in the stored order; compact JSON.
    QByteArray encode() const;

    bool operator==(const AppSettings&) const = default;
};

size_t qHash(const AppSettings& settings, size_t seed = 0);

} // namespace venkal
