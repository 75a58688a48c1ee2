#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"

#include <algorithm>

namespace venkal {

ExpressionOnboardingPaletteFamily expressionOnboardingPaletteFamily(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::sunset:
        return ExpressionOnboardingPaletteFamily::dark;
    case TarvoAppearanceMode::creative:
        return ExpressionOnboardingPaletteFamily::creative;
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
    case TarvoAppearanceMode::peach:
    case TarvoAppearanceMode::mosaic:
        break;
    }
    return ExpressionOnboardingPaletteFamily::light;
}

ExpressionOnboardingProgressPill ExpressionOnboardingProgressPill::of(ExpressionOnboardingSheetModel::Step step)
{
    return { ExpressionOnboardingSheetModel::setupProgressIndex(step), ExpressionOnboardingSheetModel::totalSteps };
}

bool ExpressionOnboardingProgressPill::isShown(ExpressionOnboardingSheetModel::Step step)
{
    return step != ExpressionOnboardingSheetModel::Step::coreValue;
}

QString ExpressionOnboardingProgressPill::counter() const
{
    return QStringLiteral("%1 / %2").arg(position).arg(total);
}

ExpressionOnboardingProgressPill::Segment ExpressionOnboardingProgressPill::segment(int offset) const
{
    const qint64 at = offset + 1;
    if (at == position)
        return Segment::current;
    return at < position ? Segment::done : Segment::ahead;
}

ExpressionOnboardingStepDots ExpressionOnboardingStepDots::of(ExpressionOnboardingSheetModel::Step step)
{
    return { int(std::max<qint64>(0, ExpressionOnboardingSheetModel::setupProgressIndex(step) - 1)) };
}

QList<QStringList> expressionOnboardingBrandCandidates(ExpressionOnboardingPaletteFamily family)
{
    if (family == ExpressionOnboardingPaletteFamily::light)
        return { { QStringLiteral("VenkalMenuBarIcon"), QStringLiteral("VenkalMenuBarIconDark") } };
    return { { QStringLiteral("VenkalPanelLogoWhite") }, { QStringLiteral("VenkalMenuBarIconDark"), QStringLiteral("VenkalMenuBarIcon") } };
}

ExpressionOnboardingWideButtonLook ExpressionOnboardingWideButtonLook::of(bool enabled, const Colours& colours)
{
    if (enabled)
        return { colours.primaryActionForeground, colours.primaryActionBackground, Qt::transparent };
    return { colours.textTertiary, colours.fillDefault, colours.outline };
}

ExpressionOnboardingCardLook ExpressionOnboardingCardLook::of(ExpressionOnboardingPaletteFamily family)
{
    switch (family) {
    case ExpressionOnboardingPaletteFamily::light:
        return {};
    case ExpressionOnboardingPaletteFamily::dark:
        return { true, true, 20.0, 8.0 };
    case ExpressionOnboardingPaletteFamily::creative:
        break;
    }
    return { true, true, 34.0, 18.0 };
}

} // namespace venkal
