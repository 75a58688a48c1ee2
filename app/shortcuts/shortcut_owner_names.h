#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {
struct ExpressionWorkspace;
class ShortcutValidationScope;
} // namespace venkal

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
// The owner of `scope` named in `language` now: an assistant by its current name in the
// workspace. None for an assistant the workspace no longer holds, and for the retired smart
// reply, which owns no shortcut of its own.
std::optional<QString> ofScope(
    const ShortcutValidationScope& scope, const ExpressionWorkspace& workspace, InterfaceLanguage language);

} // namespace venkal::shortcut_owner_names
