#include "app/design/feedback/venkal_dashboard_prompt_card_model.h"

#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"

namespace venkal {
namespace {

QColor promptCardWithOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

}  // namespace

QColor VenkalDashboardPromptCardModel::closeGlyphColour() const
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    return isHoveringDismiss ? palette.textPrimary : palette.textSecondary;
}

QColor VenkalDashboardPromptCardModel::closeBackdropColour() const
{
    return promptCardWithOpacity(VenkalColorTokens::current().bgCanvasPanel, closeBackdropOpacity());
}

QColor VenkalDashboardPromptCardModel::iconCircleColour()
{
    return promptCardWithOpacity(VenkalColorTokens::current().bgCanvasPanel, iconCircleOpacity);
}

QColor VenkalDashboardPromptCardModel::iconColour()
{
    return TarvoPalette::shared().current().textPrimary;
}

QColor VenkalDashboardPromptCardModel::eyebrowColour()
{
    return TarvoPalette::shared().current().textSecondary;
}

QColor VenkalDashboardPromptCardModel::titleColour()
{
    return TarvoPalette::shared().current().textPrimary;
}

VenkalBackgroundStyle VenkalDashboardPromptCardModel::background()
{
    return TarvoPalette::shared().tutorialCardBackground();
}

void VenkalDashboardPromptCardModel::runAccept() const
{
    if (accept)
        accept();
}

void VenkalDashboardPromptCardModel::runDismiss() const
{
    if (dismiss)
        dismiss();
}

}  // namespace venkal
