#pragma once

#include "app/design/venkal_background_style.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette_values.h"

#include <QColor>
#include <QObject>

#include <array>

namespace venkal {

// The process-wide colour palette of the windows. Eight appearance modes fold onto three
// palettes; the current palette follows the last applied mode, and every colour getter reads
// it at the moment of the call. Views read it while they paint and keep no colour.
// GUI thread only (the three palettes themselves are immutable and built once, thread-safe).
class TarvoPalette : public QObject {
    Q_OBJECT
public:
    // dark and sunset are dark; creative stays creative; every other mode is light.
    static TarvoAppearanceMode folded(TarvoAppearanceMode mode);

    // The three palettes, each built once on first use. valuesFor folds the mode first.
    static const TarvoPaletteValues& light();
    static const TarvoPaletteValues& dark();
    static const TarvoPaletteValues& creative();
    static const TarvoPaletteValues& valuesFor(TarvoAppearanceMode mode);

    static TarvoPalette& shared();

    // Starts dark. Always one of dark, light or creative.
    TarvoAppearanceMode mode() const { return m_mode; }
    // Folds the mode and, when that differs from the current one, makes it current and then
    // announces the change synchronously (an observer already reads the new palette);
    // otherwise does nothing and announces nothing.
    void apply(TarvoAppearanceMode mode);

    const TarvoPaletteValues& current() const { return valuesFor(m_mode); }
    static constexpr bool usesRedesignStructure() { return true; }
    // True in the dark and creative palettes.
    bool usesDarkHUDSurface() const { return m_mode != TarvoAppearanceMode::light; }

    // The window background (the current palette's appBackgroundTop).
    QColor appBackgroundTop() const;

    // Named colours of the shell and shared controls. `outline`, `highlightStroke` and
    // `success` follow their own rules and differ from the fields of current() of the same
    // names (clear outlines in the light palette; brighter success in dark and creative).
    QColor sidebarSelectionBackground() const;
    QColor sidebarSecondaryForeground() const;
    QColor outline() const;
    QColor highlightStroke() const;
    QColor success() const;
    QColor primaryActionBackground() const;
    QColor primaryActionForeground() const;
    QColor keycapFill() const;
    QColor keycapLabel() const;
    QColor inputSurface() const;
    QColor inputOutline() const;
    QColor modalSubtitle() const;
    VenkalBackgroundStyle tutorialCardBackground() const;

    // Named colours of the floating panels.
    QColor hudBackground() const;
    QColor hudLightRecordingSurface() const;
    QColor hudStatusBackground() const;
    QColor hudLightAccent() const;
    QColor hudLightSecondaryAccent() const;
    QColor hudLightOutline() const;
    QColor hudLightAccentOutline() const;
    QColor hudRecordingTitle() const;
    QColor hudRecordingIconButtonBackground() const;
    QColor hudProcessingLabel() const;
    QColor hudSurfacePlaceholder() const;
    QColor hudBadgeForeground() const;
    QColor hudIconButtonBackground() const;
    QColor hudIconButtonOutline() const;
    QColor hudFieldBackground() const;
    QColor hudFieldOutline() const;
    QColor hudResultCardBackground() const;
    QColor hudResultCardOutline() const;
    // A HUD's card or field as it shows over the panel, and the words that read on it: the
    // creative look's words are white and those surfaces near white, so they take the inverse
    // words there.
    QColor hudSurfaceShown(const QColor& fill) const;
    QColor hudWordsOn(const QColor& surface) const;
    QColor hudDetailOn(const QColor& surface) const;
    QColor hudStatusIconBackground() const;
    QColor hudStatusIconForeground() const;
    QColor hudStatusTitle() const;
    QColor hudStatusCloseForeground() const;
    QColor hudToastBackground() const;
    // The three stops of the processing progress bar, in order.
    std::array<QColor, 3> hudProgressGradient() const;

signals:
    // The "venkal.appearanceModeDidChange" notice.
    void appearanceModeDidChange();

private:
    TarvoAppearanceMode m_mode = TarvoAppearanceMode::dark;
};

} // namespace venkal
