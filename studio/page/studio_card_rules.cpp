#include "studio/page/studio_card_rules.h"

#include "app/localization/fixed_texts.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"

#include <algorithm>
#include <cmath>

namespace venkal {

QString studioCardUsageLabel(int count, InterfaceLanguage language)
{
    const QString label = interface_language::textInRow(language,
        { "Used {0}x", "Usado {0} veces", "{0}× verwendet", "Utilisé {0} fois", "Usado {0} vezes", "已使用 {0} 次",
            "{0} 回使用", "{0}회 사용" });
    return fixed_texts::fillPlaceholders(label, { QString::number(std::max(count, 0)) });
}

QString studioCardKindLabel(bool isAgent, InterfaceLanguage language)
{
    if (isAgent)
        return interface_language::localized(language, QStringLiteral("Agent"), QStringLiteral("Agent"));
    return interface_language::localized(language, QString::fromUtf8("扩展"), QStringLiteral("Extension"));
}

StudioSurfaceStyle::StudioSurfaceStyle(TarvoAppearanceMode mode)
{
    const TarvoAppearanceMode folded = TarvoPalette::folded(mode);
    m_group = folded == TarvoAppearanceMode::dark ? Group::dark
        : folded == TarvoAppearanceMode::creative ? Group::creative
                                                  : Group::light;
}

QColor StudioSurfaceStyle::panel() const
{
    switch (m_group) {
    case Group::light:
        return QColor(245, 245, 245);
    case Group::dark:
        return QColor(25, 25, 25);
    case Group::creative:
        return QColor::fromRgbF(7 / 255.0, 16 / 255.0, 11 / 255.0, 0.62);
    }
    return {};
}

QColor StudioSurfaceStyle::card() const
{
    switch (m_group) {
    case Group::light:
        return QColor(255, 255, 255);
    case Group::dark:
        return QColor(35, 35, 35);
    case Group::creative:
        return QColor::fromRgbF(21 / 255.0, 30 / 255.0, 24 / 255.0, 0.91);
    }
    return {};
}

QColor StudioSurfaceStyle::iconColor(bool isAgent) const
{
    switch (m_group) {
    case Group::light:
        return isAgent ? QColor(115, 80, 181) : QColor(23, 107, 180);
    case Group::dark:
        return isAgent ? QColor(182, 153, 245) : QColor(75, 166, 245);
    case Group::creative:
        return isAgent ? QColor(182, 160, 225) : QColor(120, 181, 232);
    }
    return {};
}

double StudioGridMeasurements::height(double spacing) const
{
    double total = 0;
    for (const double row : rowHeights)
        total += row;
    return rowHeights.isEmpty() ? 0 : total + spacing * double(rowHeights.size() - 1);
}

namespace studio_grid {

StudioGridMeasurements measure(double proposedWidth, double spacing, int count,
    const std::function<double(int)>& idealWidth, const std::function<double(int, double)>& heightAt)
{
    StudioGridMeasurements result;
    double width = proposedWidth;
    if (std::isnan(proposedWidth)) {
        width = 0;
    } else if (proposedWidth < 0) {
        width = 0;
        for (int i = 0; i < count; ++i)
            width = std::max(width, idealWidth(i));
    }
    if (!(width >= 0))
        width = 0;
    result.width = width;
    result.columns = width >= StudioGridMeasurements::twoColumnWidth ? 2 : 1;
    const int rows = (count + result.columns - 1) / result.columns;
    result.columnWidth = std::max(0.0, (width - spacing * (result.columns - 1)) / result.columns);
    for (int row = 0; row < rows; ++row)
        result.rowHeights.append(0);
    for (int i = 0; i < count; ++i) {
        double& row = result.rowHeights[i / result.columns];
        row = std::max(row, heightAt(i, result.columnWidth));
    }
    return result;
}

}  // namespace studio_grid

}  // namespace venkal
