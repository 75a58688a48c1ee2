#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace venkal {
enum class VenkalTextStyle;
}

namespace venkal::mcp_settings_labels {

// A wrapping plain-text label in the palette's secondary text colour. Names, titles and
// endpoints come from outside: never rich text.
QLabel* secondary(const QString& text, const QString& name, QWidget* parent);
// A plain-text label in a text style of the design system; its colour is the caller's.
QLabel* styled(const QString& text, VenkalTextStyle style, const QString& name, QWidget* parent);

} // namespace venkal::mcp_settings_labels
