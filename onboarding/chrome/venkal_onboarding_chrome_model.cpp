#include "onboarding/chrome/venkal_onboarding_chrome_model.h"

namespace venkal {

qreal VenkalOnboardingActionBar::minimumLabelWidth(VenkalButtonKind kind, qsizetype primaryCount)
{
    const qreal base = primaryCount <= 1 ? 280.0 : 240.0;
    switch (kind) {
    case VenkalButtonKind::filled:
    case VenkalButtonKind::onMedia:
        return base - 32.0;
    case VenkalButtonKind::outline:
    case VenkalButtonKind::gray:
        return base - 16.0;
    }
    return base - 32.0;
}

qreal VenkalOnboardingProgressBar::width() const
{
    const int segments = segmentCount();
    return segments == 0 ? 0.0 : segments * segmentWidth + (segments - 1) * spacing;
}

QString VenkalOnboardingChromeModel::progressAccessibilityLabel() const
{
    if (stepAccessibilityLabel)
        return *stepAccessibilityLabel;
    return QString::number(stepIndex + 1) + QLatin1Char('/') + QString::number(stepCount);
}

QStringList VenkalOnboardingChromeModel::brandImageCandidates() const
{
    if (usesLightArtwork)
        return { QStringLiteral("VenkalMenuBarIcon"), QStringLiteral("VenkalMenuBarIconDark") };
    return { QStringLiteral("VenkalPanelLogoWhite"), QStringLiteral("VenkalMenuBarIconDark"),
        QStringLiteral("VenkalMenuBarIcon") };
}

} // namespace venkal
