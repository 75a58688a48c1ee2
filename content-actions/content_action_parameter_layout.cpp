#include "content-actions/content_action_parameter_layout.h"

#include "app/design/venkal_typography.h"
#include "app/localization/text_characters.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace venkal {

QFont ContentActionParameterLayout::chipFont()
{
    return VenkalTypography::textViewFont(12, PlatformFontWeight::semibold);
}

int ContentActionParameterLayout::optionWidth(const QString& label)
{
    const QFontMetricsF metrics(chipFont());
    const int measured = int(std::ceil(metrics.horizontalAdvance(label))) + 24;
    const int floor = TextCharacters::count(label) * 7 + 24;
    return std::max(measured, floor);
}

int ContentActionParameterLayout::sideBySideBudget(const QStringList& siblingLabels)
{
    int budget = rowBudget;
    for (const QString& label : siblingLabels)
        budget -= optionWidth(label) + 8;
    return budget;
}

int ContentActionLanguageShortlist::inlineCapacity(
    const QStringList& languageLabels, const QStringList& siblingLabels, int reservedWidth)
{
    const int available = ContentActionParameterLayout::sideBySideBudget(siblingLabels) - reservedWidth;
    int used = 76;
    int capacity = 0;
    for (const QString& label : languageLabels) {
        used += ContentActionParameterLayout::optionWidth(label) + 8;
        if (used > available)
            break;
        ++capacity;
    }
    return std::clamp(capacity, 1, 4);
}

} // namespace venkal
