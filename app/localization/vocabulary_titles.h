#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/localization/interface_language.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"
#include "app/shell/tarvo_appearance_mode.h"

#include <QString>

namespace venkal {

// Display titles of the shared vocabularies in an interface language. Translation targets
// and the voice workflow carry a fixed text per language; the others are Chinese and
// English pairs resolved through the catalog.
QString title(TarvoAppearanceMode mode, InterfaceLanguage language);
QString title(TranslationTargetLanguage target, InterfaceLanguage language);
// "Auto detect" through the catalog; every other spoken language by its fixed title.
QString title(ExpressionInputLanguage spoken, InterfaceLanguage language);
QString title(WritingStyle style, InterfaceLanguage language);
QString title(SmartReplyStyle style, InterfaceLanguage language);
// Depends on the case only, never on its style or target language.
QString title(const VoiceCaptureOperation& operation, InterfaceLanguage language);
QString title(PersonalDictionaryEntrySource source, InterfaceLanguage language);
QString title(PersonalDictionaryApplicationMode mode, InterfaceLanguage language);

} // namespace venkal
