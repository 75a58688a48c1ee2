#pragma once

#include "app/localization/interface_language.h"

#include <QLocale>

namespace venkal::interface_language {

// The locale dates, times and numbers are shown in beside the interface's texts: the
// desktop's own when it speaks the interface language (its region's order and hour cycle
// stay), else the language's usual region, so that a Chinese page never reads "5 Mar 2026"
// because the desktop is English.
QLocale displayLocale(InterfaceLanguage language);
// The same, for a given desktop locale (the one above passes the default, the system's).
QLocale displayLocale(InterfaceLanguage language, const QLocale& desktop);

} // namespace venkal::interface_language
