#pragma once

#include <QColor>
#include <QString>

class QFont;
class QWidget;

namespace venkal {

class TrackedTextLabel;
struct TarvoPaletteValues;

// A label of the content-action settings' views: a font, at most `maxLines` lines (0 for any)
// and a colour of the palette read when it paints, so it follows the appearance.
TrackedTextLabel* contentActionSettingsLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
    QColor TarvoPaletteValues::*colour, int maxLines);

} // namespace venkal
