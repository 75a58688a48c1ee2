#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// The words the outcome card writes itself, in the eight interface languages.
namespace VoiceCommandOutcomeCardTexts {

enum class Text {
    selectForCreation,
    required,
    needsCorrection,
    notCreated,
    retry,
    saving,
    mailAccount,
    chooseLocation,
    calendar,
    chooseApp,
    useTargetByDefault,
    clearDefault,
    targetDefaults,
};
QString text(Text text, InterfaceLanguage language);

} // namespace VoiceCommandOutcomeCardTexts

} // namespace venkal
