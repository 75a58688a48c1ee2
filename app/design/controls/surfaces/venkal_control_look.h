#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <vector>

class QScrollBar;

namespace venkal {

// What the controls and surfaces read from the palette, the colour tokens and the
// typography, gathered where they are read: every call answers for the appearance that is
// current at that moment, so widgets call these while they paint and keep nothing.
namespace VenkalControlLook {

bool isCreative();

QColor content();
QColor outline();
QColor textPrimary();
QColor textSecondary();
QColor textTertiary();
QColor subtleSurface();
QColor card();
QColor neutralFill();
QColor warning();
// The colour of what cannot be undone (a destructive choice).
QColor danger();
// The design tokens' brand colour of the current palette family (the switch's tint).
QColor brandDefault();
QColor keycapFill();
QColor keycapLabel();
QColor inputSurface();
QColor inputOutline();
QColor modalSubtitle();
// The accent (caret and selection) of editable text.
QColor editableAccent();
// The ring around the control that holds the keyboard focus.
QColor focusRing();
VenkalButtonPaletteColours buttonColours();

// Layers from bottom to top.
std::vector<QColor> hudSurfaceLayers();
std::vector<QColor> modalBackdropLayers();

enum class Weight { regular, medium, semibold };
QFont figtree(Weight weight, qreal pixelSize);
QFont sourceSerif(Weight weight, qreal pixelSize);
// The font of the key-cap glyph's text style.
QFont filterControlFont();
// The regular Figtree face for text views, or the system font when it did not register.
QFont textViewFont(qreal pixelSize);

// A named symbol as a font and a code point; an empty font family means no glyph.
struct Symbol {
    QFont font;
    char32_t codepoint = 0;
};
Symbol symbol(const QString& name, qreal pixelSize);

// A fill in the brand's colour under words in accentWords(): the brand itself where they read
// on it, else shifted just until they do (white words on the brand blue fall under the floor).
// Every brand fill with words on it takes this pair.
QColor accentFill();
QColor accentWords();
// The warning's amber as words on `surface`: the bare amber reads only on dark surfaces.
QColor warningOn(const QColor& surface);

// Runs `action` on every change of the appearance mode while `context` lives.
void onAppearanceChange(QObject* context, std::function<void()> action);

// The thumb of a scroll bar on the appearance's surfaces: a faded colour of its words.
QColor scrollThumb();
// Draws `bar` the kit's way (OverlayScrollBar) in the current appearance's thumb, again after
// every change of it: the desktop style's bar is a light trough on the dark surfaces.
void followAppearanceScrollBar(QScrollBar& bar);

}  // namespace VenkalControlLook

}  // namespace venkal
