#pragma once

#include "app/localization/interface_language.h"
#include "app/settings/dictation_mode.h"

#include <QString>

namespace venkal::dictation_mode {

// The mode's name ("Fast", "Enhanced"), its one-line description and its longer summary, and
// the title of the setting that offers the two modes, in the interface language.
QString title(DictationMode mode, InterfaceLanguage language);
QString valueDescription(DictationMode mode, InterfaceLanguage language);
QString summary(DictationMode mode, InterfaceLanguage language);
QString enhancementTitle(InterfaceLanguage language);

} // namespace venkal::dictation_mode
