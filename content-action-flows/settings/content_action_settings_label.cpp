#include "content-action-flows/settings/content_action_settings_label.h"

#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "ui-kit/text/tracked_text.h"

namespace venkal {

TrackedTextLabel* contentActionSettingsLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
    QColor TarvoPaletteValues::*colour, int maxLines)
{
    auto* label = new TrackedTextLabel(parent);
    label->setObjectName(name);
    TrackedTextStyle style = label->textStyle();
    style.font = font;
    style.maxLines = maxLines;
    label->setTextStyle(style);
    label->setColourSource([colour] { return TarvoPalette::shared().current().*colour; });
    label->setText(text);
    return label;
}

} // namespace venkal
