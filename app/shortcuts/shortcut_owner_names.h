#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal::shortcut_owner_names {

// The names of the features that own a global shortcut, as the registration issues and the
// conflict messages show them. One table for both, so that the two never drift apart.
QString base(InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
QString voiceInput(InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
// Written in all eight interface languages.
QString smartActions(InterfaceLanguage language);
QString commonTexts(InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
// An assistant is named as the user sees it; a name of nothing but blanks is kept as stored
// rather than shown empty.
QString agent(const QString& name);

} // namespace venkal::shortcut_owner_names
