#pragma once

#include <QColor>
#include <QLinearGradient>

#include <variant>

namespace venkal {

// A background that is either one colour or a linear gradient. Gradients are in
// QGradient::ObjectMode: their points are unit points of the filled rectangle.
using VenkalBackgroundStyle = std::variant<QColor, QLinearGradient>;

} // namespace venkal
