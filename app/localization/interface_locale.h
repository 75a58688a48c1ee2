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

// Formats Qt writes whole for every locale. A locale's own formats may hold fields Qt does not
// write (zh_TW's flexible day period "B", left as a letter) and the zone in brackets ("[t]");
// these keep the locale's order, separators and hour cycle and leave such fields out, a day
// period Qt cannot write taken as the one it can ("AP").
// The long date without the weekday, the month by its short name: "MMM d, yyyy", "d. MMM yyyy".
QString mediumDateFormat(const QLocale& locale);
// The locale's time, with or without seconds, never the zone: "h:mm:ss AP", "HH:mm".
QString timeFormat(const QLocale& locale, bool withSeconds);

} // namespace venkal::interface_language
