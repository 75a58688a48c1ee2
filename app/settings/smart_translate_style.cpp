#include "app/settings/smart_translate_style.h"

namespace venkal {

QString title(SmartTranslateStyle style, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    switch (style) {
    case SmartTranslateStyle::internet:
        return localizedPair(QStringLiteral("Internet"), QStringLiteral("网络"), language, catalog);
    case SmartTranslateStyle::colloquial:
        return localizedPair(QStringLiteral("Colloquial"), QStringLiteral("口语"), language, catalog);
    case SmartTranslateStyle::formal:
        return localizedPair(QStringLiteral("Formal"), QStringLiteral("正式"), language, catalog);
    }
    return QString();
}

} // namespace venkal
