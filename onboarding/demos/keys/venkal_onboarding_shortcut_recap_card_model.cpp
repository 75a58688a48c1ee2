#include "onboarding/demos/keys/venkal_onboarding_shortcut_recap_card_model.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace venkal {

qreal VenkalOnboardingShortcutRecapCard::chipWidth(qreal textWidth)
{
    return std::max(chipMinimumWidth, std::ceil(textWidth) + 2 * chipPadding);
}

QString VenkalOnboardingShortcutRecapCard::accessibilityLabel() const
{
    QStringList names;
    for (const VenkalOnboardingKeyCaps::Cap& cap : caps)
        names << cap.symbol;
    return title + QStringLiteral(". ") + detail + QStringLiteral(". ") + names.join(QLatin1Char(' '));
}

} // namespace venkal
