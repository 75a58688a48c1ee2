// The assistant accents' gradients follow the palette the appearance mode folds onto.
#include "app/assistants/agents/expression_agent.h"
#include "app/design/expression_agent_accent_colors.h"
#include "app/shell/tarvo_palette.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ExpressionAgentAccentColors, EachPaletteGroupHasItsPair)
{
    using Accent = ExpressionAgentAccent;
    using Mode = TarvoAppearanceMode;
    struct Case {
        Accent accent;
        Mode mode;
        QColor start;
        QColor end;
    };
    const TarvoPaletteValues& dark = TarvoPalette::dark();
    const Case cases[] = {
        { Accent::violet, Mode::light, QColor(123, 97, 255), QColor(91, 85, 231) },
        { Accent::cyan, Mode::peach, QColor(0, 194, 255), QColor(2, 132, 199) },
        { Accent::blue, Mode::mosaic, QColor(111, 156, 255), QColor(65, 105, 225) },
        { Accent::amber, Mode::atelier, QColor(245, 158, 11), QColor(183, 121, 31) },
        { Accent::violet, Mode::dark, dark.textSecondary, dark.textTertiary },
        { Accent::cyan, Mode::sunset, dark.textSecondary, dark.textTertiary },
        { Accent::blue, Mode::sunset, dark.textPrimary, dark.textSecondary },
        { Accent::amber, Mode::dark, dark.brand, dark.brandSoft },
        { Accent::violet, Mode::creative, QColor(51, 102, 204), QColor(23, 79, 180) },
        { Accent::cyan, Mode::creative, QColor(84, 89, 93), QColor(32, 33, 34) },
        { Accent::amber, Mode::creative, QColor(195, 163, 0), QColor(138, 118, 0) },
    };
    for (const Case& c : cases) {
        const auto pair = expression_agent_accent::colors(c.accent, c.mode);
        EXPECT_EQ(pair[0], c.start) << rawValue(c.accent).toStdString() << " " << appearance_mode::storedName(c.mode).toStdString();
        EXPECT_EQ(pair[1], c.end) << rawValue(c.accent).toStdString() << " " << appearance_mode::storedName(c.mode).toStdString();
    }
}

}  // namespace
}  // namespace venkal
