#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace venkal::testing {

// Rests the pointer on `widget` as a person does: the widget gets the help event Qt sends after
// the pointer has stayed a moment, and shows its tooltip. Returns the words the shown tip draws
// (read as Qt's tip reads its text: markup when it looks like it), or nullopt when no tip shows.
// The tip is hidden again before returning.
std::optional<QString> hoveredToolTip(QWidget& widget);

// What a screen reader gets as the widget's description (Qt's accessible interface).
QString accessibleDescription(QWidget& widget);

} // namespace venkal::testing
