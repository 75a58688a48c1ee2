#include "app/design/expression_agent_accent_colors.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/shell/tarvo_palette.h"

namespace venkal::expression_agent_accent {

std::array<QColor, 2> colors(ExpressionAgentAccent accent, TarvoAppearanceMode mode)
{
    const TarvoAppearanceMode folded = TarvoPalette::folded(mode);
    if (folded == TarvoAppearanceMode::dark) {
        const TarvoPaletteValues& palette = TarvoPalette::dark();
        switch (accent) {
        case ExpressionAgentAccent::violet:
        case ExpressionAgentAccent::cyan:
            return { palette.textSecondary, palette.textTertiary };
        case ExpressionAgentAccent::blue:
            return { palette.textPrimary, palette.textSecondary };
        case ExpressionAgentAccent::amber:
            return { palette.brand, palette.brandSoft };
        }
    }
    const bool creative = folded == TarvoAppearanceMode::creative;
    switch (accent) {
    case ExpressionAgentAccent::violet:
        return creative ? std::array { QColor(51, 102, 204), QColor(23, 79, 180) }
                        : std::array { QColor(123, 97, 255), QColor(91, 85, 231) };
    case ExpressionAgentAccent::cyan:
        return creative ? std::array { QColor(84, 89, 93), QColor(32, 33, 34) }
                        : std::array { QColor(0, 194, 255), QColor(2, 132, 199) };
    case ExpressionAgentAccent::blue:
        return creative ? std::array { QColor(51, 102, 204), QColor(23, 79, 180) }
                        : std::array { QColor(111, 156, 255), QColor(65, 105, 225) };
    case ExpressionAgentAccent::amber:
        return creative ? std::array { QColor(195, 163, 0), QColor(138, 118, 0) }
                        : std::array { QColor(245, 158, 11), QColor(183, 121, 31) };
    }
    return { QColor(), QColor() };
}

std::array<QColor, 2> colors(ExpressionAgentAccent accent)
{
    return colors(accent, TarvoPalette::shared().mode());
}

}  // namespace venkal::expression_agent_accent
