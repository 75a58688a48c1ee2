#include "voice-command-panel/editors/voice_command_editor_look.h"

#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

namespace venkal::voice_command_editor_look {

void styleField(QPlainTextEdit& field)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const QString style = QStringLiteral("QPlainTextEdit { background: %1; color: %2; selection-background-color: %3;"
                                         " border: 1px solid %4; border-radius: 4px; padding: 8px; }")
                              .arg(tokens.fillDefault.name(QColor::HexArgb), colours.textPrimary.name(QColor::HexArgb),
                                  colours.brand.name(QColor::HexArgb),
                                  (field.hasFocus() ? colours.brand : tokens.borderStrong).name(QColor::HexArgb));
    if (field.styleSheet() != style)
        field.setStyleSheet(style);
}

void styleStepBack(QPushButton& button)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPalette secondary = button.palette();
    if (secondary.color(QPalette::ButtonText) != colours.textSecondary) {
        secondary.setColor(QPalette::ButtonText, colours.textSecondary);
        button.setPalette(secondary);
    }
}

} // namespace venkal::voice_command_editor_look
