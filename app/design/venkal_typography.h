#pragma once

#include "app/design/venkal_text_style.h"
#include "app/design/venkal_type_token.h"

#include <QFont>
#include <QString>

namespace venkal {

// A resolved text look: the font (sized in logical pixels, without tracking), the extra letter
// spacing and the extra line spacing, both in points. trackedFont() carries the tracking as
// absolute letter spacing, for text drawn without a layout of its own.
struct VenkalTextFormat {
    QFont font;
    qreal tracking = 0;
    qreal lineSpacing = 0;

    QFont trackedFont() const;
};

// Weights on the desktop text views' scale, -1 to 1 (regular is 0), for textViewFont.
namespace PlatformFontWeight {
inline constexpr double ultraLight = -0.8;
inline constexpr double thin = -0.6;
inline constexpr double light = -0.4;
inline constexpr double regular = 0.0;
inline constexpr double medium = 0.23;
inline constexpr double semibold = 0.3;
inline constexpr double bold = 0.4;
inline constexpr double heavy = 0.56;
inline constexpr double black = 0.62;
} // namespace PlatformFontWeight

// The theme fonts: Figtree (sans) and Source Serif 4 (serif), shipped as static faces in the
// resources' "Fonts" folder. Face names ("Figtree-SemiBold", "SourceSerif4Variable-Roman") are
// the API: each maps to a family and a weight that Qt can match, since Qt cannot pick named
// instances of a variable font. Chinese, Japanese and Korean fall back to WenQuanYi Micro Hei.
// Every font operation registers the theme fonts first. GUI thread.
namespace VenkalTypography {

inline constexpr const char* sansFamily = "Figtree";
inline constexpr const char* serifFamily = "Source Serif 4";
inline constexpr const char* cjkFallbackFamily = "WenQuanYi Micro Hei";

// Registers the theme fonts shipped in the resources' "Fonts" folder (every .ttf and .otf,
// by lower-cased extension) for this process. Runs once per process, at the first call (or
// on the thread of registerThemeFontsInBackground, which the call then waits for); a missing
// folder or a font that fails to register leaves the system fonts in use. Returns how many
// fonts were registered. The same step makes the symbol font's TrueType file the one Qt opens
// for its family (not a compressed web-font copy of it, which would be unpacked into memory).
int registerThemeFonts();
// Starts that registration on a thread of its own (QFontDatabase is thread-safe), for the
// program's entry: the hub is built meanwhile, and registerThemeFonts(), which every face
// lookup calls, waits for it. Later calls do nothing.
void registerThemeFontsInBackground();
// The step above for one folder, without the once-guard: how many files registered.
int registerFontFiles(const QString& folder);

// The face name of a weight: black and extra bold, bold, semibold, medium (Figtree only),
// light and lighter each have a face; any other weight takes the regular (roman) face.
QString figtreeFaceName(QFont::Weight weight);
QString sourceSerifFaceName(QFont::Weight weight);
// The face name of the role's family for the weight.
QString faceName(VenkalTypefaceRole role, QFont::Weight weight);

// A weight of the desktop scale (PlatformFontWeight) as a font weight: >= bold is bold,
// >= semibold semibold, >= medium medium, <= light light, anything else regular.
QFont::Weight fontWeight(double platformWeight);

// The family and weight Qt resolves a face name with; an unknown name gives the sans regular.
struct FaceFamilyWeight {
    QString family;
    QFont::Weight weight;
};
FaceFamilyWeight familyAndWeight(const QString& faceName);

// The font of a face name at a size in logical pixels, with the CJK fallback.
QFont faceFont(const QString& faceName, qreal size);

// A text style's font, without tracking and line spacing.
QFont font(VenkalTextStyle style);
// The face name a style resolves to (for tests and specimens).
QString faceName(VenkalTextStyle style);
// Figtree (sans) or Source Serif 4 (serif) face of the weight at the size.
QFont sans(qreal size, QFont::Weight weight);
QFont serif(qreal size, QFont::Weight weight);
// For the text views: the Figtree face of the converted weight, or the system font of that
// size and weight when the theme fonts did not register.
QFont textViewFont(qreal size, double platformWeight);

} // namespace VenkalTypography

// A style's font with the tracking and line spacing of its scale token (none without one).
VenkalTextFormat venkalFont(VenkalTextStyle style);
// A token applied directly: the face of the token's own role, never overridden.
VenkalTextFormat venkalType(VenkalTypeToken token);

} // namespace venkal
