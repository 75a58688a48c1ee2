#pragma once

#include "app/localization/interface_language.h"
#include "catalog/official_structured_result.h"

namespace venkal::OfficialActionResultLayout {

inline constexpr int padding = 12;
inline constexpr int subjectSpacing = 6;
// The small design button's height.
inline constexpr int copyRowHeight = 32;
inline constexpr int copyRowSpacing = 10;

// The height the structured result view needs at a content width: the subject line (when
// there is one), the whole body, and the row of the copy button. Pure.
int preferredHeight(const OfficialStructuredResult& result, InterfaceLanguage language, int width);

} // namespace venkal::OfficialActionResultLayout
