#pragma once

#include "insertion/hud/status_hud_controller.h"

#include <QRectF>
#include <QSize>

#include <optional>

namespace venkal {

// What the status HUD view draws for one presentation, apart from colours: which body, which
// leading visual, which colour role each part takes, and where the parts sit in the panel.
// QtCore only; the widget reads the palette for each role while it paints.
struct StatusHUDViewModel {
    enum class Body { processingBar, compactCard, expandedCard };
    enum class LeadingVisual { applicationIcon, levelBars, glyph };
    // Accent of the leading glyph: the light-surface HUD accent, the brand, success or danger.
    enum class AccentRole { hudLightAccent, brand, success, danger };
    enum class TitleRole { hudStatusTitle, hudRecordingTitle, textPrimary };
    enum class CancelStyle { statusChrome, iconButton };

    StatusHUDController::Presentation presentation;
    QSize panelSize;
    int basePanelHeight = StatusHUDController::compactBaseHeight;
    int livePreviewHeight = 0;
    // An enclosing card (the live-preview card) already draws the surface.
    bool surfaceIsShared = false;
    // The height of the expanded body's stack (header, detail, field, rows, actions) as the
    // view measured its texts: the expanded card hugs it at the panel's bottom. None: the
    // card fills the body.
    std::optional<double> expandedContentHeight;

    static constexpr int toastMaximumWidth = 236;
    static constexpr int stackSpacing = 8;
    static constexpr int expandedCardWidth = 312;
    static constexpr int cardCornerRadius = 8;
    static constexpr int controlCornerRadius = 4;
    static constexpr int maximumVisibleCandidateRows = 4;
    static constexpr int candidateRowHeight = 58;
    static constexpr int textFieldHeight = 30;
    static constexpr int actionHeight = 30;
    static constexpr int expandedVerticalPadding = 9;
    static constexpr int expandedStackSpacing = 12;
    static constexpr double entranceSeconds = 0.16;
    static constexpr double entranceScale = 0.98;

    Body body() const;
    LeadingVisual leadingVisual() const;
    // The phase symbol: the presentation's own, else the kind's.
    QString symbolName() const;
    static QString defaultSymbol(StatusHUDController::Kind kind);
    AccentRole accentRole(bool lightPalette) const;
    TitleRole titleRole() const;
    CancelStyle cancelStyle() const;
    // The leading glyph takes the status-chip colours only in the compact chrome.
    bool glyphUsesLightStatusStyle() const;
    bool showsLivePreviewCard() const { return livePreviewHeight > 0; }
    bool showsDetail() const;
    int cardWidth() const;
    // The area below the toast: the live-preview card or the body, at the panel's bottom.
    QRectF contentRect() const;
    // The body's rectangle (inside the live-preview card when it shows).
    QRectF bodyRect() const;
    // The default card inside the body, centred; compact chrome is exactly 44 high.
    QRectF cardRect() const;
};

} // namespace venkal
