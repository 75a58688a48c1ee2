#include "connector-settings/view/mcp_settings_labels.h"

#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "ui-kit/text/plain_label.h"

#include <QLabel>
#include <QPalette>

namespace venkal::mcp_settings_labels {

QLabel* secondary(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, TarvoPalette::shared().current().textSecondary);
    label->setPalette(colours);
    return label;
}

QLabel* styled(const QString& text, VenkalTextStyle style, const QString& name, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(name);
    label->setFont(VenkalTypography::font(style));
    return label;
}

} // namespace venkal::mcp_settings_labels
