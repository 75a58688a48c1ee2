#include "app/localization/interface_locale.h"

namespace venkal::interface_language {

QLocale displayLocale(InterfaceLanguage language)
{
    // The default locale is the system's unless a test has set another.
    return displayLocale(language, QLocale());
}

QLocale displayLocale(InterfaceLanguage language, const QLocale& desktop)
{
    if (desktop.language() != QLocale::C && matchedSystemLanguage(desktop.name()) == language)
        return desktop;
    return QLocale(regionDefaultLocale(language));
}

} // namespace venkal::interface_language
