#include "app/settings/smart_translate_style.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

QString title(SmartTranslateStyle style, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    switch (style) {
    case SmartTranslateStyle::internet:
        return VenkalCopy(language, catalog).text(QStringLiteral("网络"), QStringLiteral("Internet"));
    case SmartTranslateStyle::colloquial:
        return VenkalCopy(language, catalog).text(QStringLiteral("口语"), QStringLiteral("Colloquial"));
    case SmartTranslateStyle::formal:
        return VenkalCopy(language, catalog).text(QStringLiteral("正式"), QStringLiteral("Formal"));
    }
    return QString();
}

} // namespace venkal
