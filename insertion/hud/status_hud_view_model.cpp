#include "insertion/hud/status_hud_view_model.h"

#include <algorithm>

namespace venkal {

using StatusViewModelKind = StatusHUDController::Kind;

StatusHUDViewModel::Body StatusHUDViewModel::body() const
{
    if (presentation.showsProcessingBar())
        return Body::processingBar;
    return presentation.isExpanded() ? Body::expandedCard : Body::compactCard;
}

StatusHUDViewModel::LeadingVisual StatusHUDViewModel::leadingVisual() const
{
    if (presentation.hasApplicationIcon())
        return LeadingVisual::applicationIcon;
    return presentation.kind == StatusViewModelKind::recording ? LeadingVisual::levelBars : LeadingVisual::glyph;
}

QString StatusHUDViewModel::defaultSymbol(StatusViewModelKind kind)
{
    switch (kind) {
    case StatusViewModelKind::uploading: return QStringLiteral("tray.and.arrow.up.fill");
    case StatusViewModelKind::transcribing: return QStringLiteral("waveform");
    case StatusViewModelKind::polishing: return QStringLiteral("sparkles");
    case StatusViewModelKind::candidateSelection: return QStringLiteral("arrow.up.arrow.down");
    case StatusViewModelKind::success: return QStringLiteral("checkmark");
    case StatusViewModelKind::error: return QStringLiteral("exclamationmark");
    case StatusViewModelKind::recording: break;
    }
    return QString();
}

QString StatusHUDViewModel::symbolName() const
{
    if (presentation.isProcessingKind() && presentation.symbolName)
        return *presentation.symbolName;
    return defaultSymbol(presentation.kind);
}

StatusHUDViewModel::AccentRole StatusHUDViewModel::accentRole(bool lightPalette) const
{
    if (presentation.kind == StatusViewModelKind::error)
        return AccentRole::danger;
    if (lightPalette)
        return AccentRole::hudLightAccent;
    return presentation.kind == StatusViewModelKind::success ? AccentRole::success : AccentRole::brand;
}

StatusHUDViewModel::TitleRole StatusHUDViewModel::titleRole() const
{
    if (presentation.usesCompactStatusChrome())
        return TitleRole::hudStatusTitle;
    return presentation.kind == StatusViewModelKind::recording ? TitleRole::hudRecordingTitle : TitleRole::textPrimary;
}

StatusHUDViewModel::CancelStyle StatusHUDViewModel::cancelStyle() const
{
    return presentation.usesCompactStatusChrome() ? CancelStyle::statusChrome : CancelStyle::iconButton;
}

bool StatusHUDViewModel::glyphUsesLightStatusStyle() const
{
    return presentation.usesCompactStatusChrome();
}

bool StatusHUDViewModel::showsDetail() const
{
    return presentation.showsDetail && !presentation.detail.isEmpty();
}

int StatusHUDViewModel::cardWidth() const
{
    return presentation.isExpanded() ? expandedCardWidth : panelSize.width();
}

QRectF StatusHUDViewModel::contentRect() const
{
    const double height = livePreviewHeight + basePanelHeight
        + (presentation.textInput && body() != Body::processingBar ? StatusHUDController::textInputExtraHeight : 0);
    const double clamped = std::min<double>(height, panelSize.height());
    return QRectF(0, panelSize.height() - clamped, panelSize.width(), clamped);
}

QRectF StatusHUDViewModel::bodyRect() const
{
    QRectF content = contentRect();
    if (showsLivePreviewCard())
        content.setTop(content.top() + livePreviewHeight);
    return content;
}

QRectF StatusHUDViewModel::cardRect() const
{
    const QRectF area = bodyRect();
    if (body() == Body::processingBar)
        return QRectF(area.left(), area.bottom() - StatusHUDController::compactBaseHeight, area.width(),
            StatusHUDController::compactBaseHeight);
    const double width = cardWidth();
    const double left = area.left() + (area.width() - width) / 2;
    if (presentation.usesCompactStatusChrome())
        return QRectF(left, area.bottom() - StatusHUDController::compactBaseHeight, width,
            StatusHUDController::compactBaseHeight);
    if (!presentation.isExpanded()) {
        // An error without extras: the one-line row with 9 px above and below.
        const double height = 20 + 18;
        return QRectF(left, area.bottom() - height, width, height);
    }
    if (expandedContentHeight) {
        // The card is as tall as what it holds, on the panel's bottom edge; the panel's
        // fixed height above it stays see-through.
        const double height = std::min(area.height(), *expandedContentHeight + 2 * expandedVerticalPadding);
        return QRectF(left, area.bottom() - height, width, height);
    }
    return QRectF(left, area.top(), width, area.height());
}

} // namespace venkal
