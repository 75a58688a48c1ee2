#pragma once

#include <QColor>

#include <array>

namespace venkal {

enum class ExpressionAgentAccent;
enum class TarvoAppearanceMode;

namespace expression_agent_accent {

// The accent's gradient, start then end, for the palette the mode folds onto: fixed colours
// in the light and creative palettes, fields of the dark palette in dark and sunset.
std::array<QColor, 2> colors(ExpressionAgentAccent accent, TarvoAppearanceMode mode);
// For the palette's current mode.
std::array<QColor, 2> colors(ExpressionAgentAccent accent);

}  // namespace expression_agent_accent

}  // namespace venkal
